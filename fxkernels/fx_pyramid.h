#pragma once

// Pyramid steps on packed single-channel planes: a plane of width w and height h holds
// w x h values, rows pitch values apart (bytes, or int16 values for residuals). A level
// halves the size rounding up: ((w + 1) >> 1) x ((h + 1) >> 1). Integer arithmetic with
// plain shifts; sizes <= 0 process nothing. Each returns 1, or 0 when a row buffer cannot
// be allocated. Thread-safe (no state).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 3 x 3 binomial (1 2 1) average centred on every second pixel into a plane of the
// halved size. Where the window leaves the image it is cut to two rows (columns) of
// equal weight: output row 0 uses input rows 0 and 1, and for an odd height the last
// output row the last two input rows; likewise for columns.
int fx_pyr_down(const uint8_t *src, int srcPitch, int width, int height, uint8_t *dst, int dstPitch);

// Enlarges a plane of the halved size into dst of width x height by averaging
// neighbours; the missing neighbour past the last source row or column is the pixel itself.
int fx_pyr_up(uint8_t *dst, int dstPitch, int width, int height, const uint8_t *src, int srcPitch);

// out = up + residual, clamped to 0..255. out may be up.
int fx_pyr_add(const int16_t *residual, const uint8_t *up, uint8_t *out, int pitch, int width, int height);

// In place: every value not in the first or last row or column becomes its 3 x 3
// binomial sum divided by 256 (horizontal (a + 2b + c) >> 4, then vertical the same),
// which smooths the detail and reduces it to about a sixteenth. Borders keep their values.
int fx_smooth_residual(int16_t *plane, int pitch, int width, int height);

// In place: the same shape normalised (each pass divided by 4), interior only.
int fx_smooth_plane(uint8_t *plane, int pitch, int width, int height);

#ifdef __cplusplus
}
#endif
