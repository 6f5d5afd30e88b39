#pragma once

// 2x resampling of 8-bit planes for the Laplacian pyramids: 3 × 3 binomial
// reduction, bilinear expansion with rounding, and the in-place expand-add and
// expand-diff with truncating halves. Full-resolution sample (2x, 2y) corresponds to
// half-resolution sample (x, y); rectangles are x0, x1, y0, y1 (exclusive ends) in
// the coordinates of the plane they name, and the pointers sit at the common origin.
// Taps that would pass the source's last column or row take that column or row, so
// an odd last column is written with its left neighbour's expansion and an odd last
// row with the expansion of the row above. Thread-safe on distinct buffers.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Half-resolution samples x0 ≤ x < x1, y0 ≤ y < y1 from a srcWidth × srcHeight source.
void fb_reduce2x(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, int x0, int x1, int y0, int y1,
                 uint8_t *dst, int dstPitch);
// Full-resolution samples of [X0, X1) × [Y0, Y1) from the half-resolution source.
void fb_expand2x(uint8_t *dst, int dstPitch, int X0, int X1, int Y0, int Y1, const uint8_t *src, int srcPitch,
                 int srcWidth, int srcHeight);
// rect = {X0, Y0, X1, Y1}. Signed detail samples become saturate(expansion + detail).
void fb_expand_add(uint8_t *detail, int pitch, const int32_t rect[4], const uint8_t *src, int srcPitch, int srcWidth,
                   int srcHeight);
// Unsigned samples become the signed saturate(full - expansion).
void fb_expand_diff(uint8_t *full, int pitch, const int32_t rect[4], const uint8_t *src, int srcPitch, int srcWidth,
                    int srcHeight);

// Wrappers: run their kernel for sample type 0x10 and a non-empty rectangle; 0.
int fb_reduce2x_rect(void *mem, const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, int x0, int x1, int y0,
                     int y1, uint8_t *dst, int dstPitch, uint32_t type);
int fb_expand2x_rect(uint8_t *dst, int dstPitch, int X0, int X1, int Y0, int Y1, const uint8_t *src, int srcPitch,
                     int srcWidth, int srcHeight, uint32_t type);
int fb_expand_add_rect(void *mem, uint8_t *plane, int pitch, int X0, int X1, int Y0, int Y1, const uint8_t *src,
                       int srcPitch, int srcWidth, int srcHeight, uint32_t type);
int fb_expand_diff_rect(void *mem, uint8_t *plane, int pitch, int X0, int X1, int Y0, int Y1, const uint8_t *src,
                        int srcPitch, int srcWidth, int srcHeight, uint32_t type);

#ifdef __cplusplus
}
#endif
