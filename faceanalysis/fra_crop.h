#pragma once

// Cut-and-scale of an input record into a face's work image, the conversions
// between the library's pixel formats, plane copies between records and images, and
// the small memory routines. Formats and plane layouts as in fra_input.h; the
// chroma planes of 50 and 65 are both addressed with the Cb plane's pitch.
// Functions are thread-safe on distinct records; mem is handed on, never used.

#include "fra_image.h"
#include "fra_input.h"

#ifdef __cplusplus
extern "C" {
#endif

// Allocates dst in src's format and fills it with the rectangle r of src reduced by
// factor (> 0). The caller releases dst with fra_input_free.
//   33: the rectangle is clamped into the image; the size is the clamped extent / factor
//       (truncated). Steps are 16.16 with the right and bottom edges clamped to the last
//       column and row; each output pair takes the Y of both positions and the chroma
//       of the source pair holding the second. An odd output width keeps its zero last
//       column.
//   48, 49, 50, 64, 65: size (r extent) / factor, no clamping; nearest samples in 8.8
//       steps rounded to the nearest sample, indices clamped to each plane; 48 and 49
//       start their luma at even coordinates.
//   16: the whole source is reduced by factor, then r / factor is cut out of it.
// 0; FRA_E_NULL (src, r or dst null, or a needed plane null); FRA_E_ARG (factor not
// above 0, or a result side below 1); fra_input_alloc's and fra_input_crop's codes.
// Other formats (32 among them): 0 and dst left alone.
int fra_input_crop_scale(void *mem, const fra_input *src, float factor, const fra_rect *r, fra_input *dst);

// Converts src into dst (allocated by the caller in the target format, same size).
// Equal formats are copied. Pairs: 16 <-> 32, 16 <-> 33, 32 <-> 33, and 48, 49, 50,
// 64, 65 -> 32 and 33; an odd last column (or, for 4:2:0 sources, row) is not
// converted. Every other pair: 0 and dst left alone. 0, FRA_E_NULL, FRA_E_ARG (sizes
// differ).
int fra_input_convert(const fra_input *src, fra_input *dst);

// Copy the image's pitch x height bytes from or into the record's first plane.
// 0, FRA_E_NULL, FRA_E_ARG (width, height or pitch differ).
int fra_input_to_image(const fra_input *rec, fra_image *img);
int fra_image_to_input(const fra_image *img, fra_input *rec);

// New format-16 record of (width / step) x (height / step) holding every step-th pixel
// of every step-th row of a 3-byte record. 0, FRA_E_NULL, FRA_E_ARG (step <= 0, or src
// not 3 bytes a pixel), FRA_E_NOMEM.
int fra_bgr_subsample(void *mem, int step, const fra_input *src, fra_input *dst);

// malloc and free; the library itself calls the C allocator directly.
void *fra_malloc(void *mem, int size);
void fra_free(void *mem, void *block);
// (n + 3) rounded down to a multiple of 4.
int fra_align4(int n);
// Lengths below 1 or null blocks do nothing.
void fra_memcpy(void *dst, const void *src, int length);
void fra_memset(void *block, int value, int length);
// rowBytes of each of rows rows, each side with its own pitch; nothing when dst is
// src.
void fra_copy_plane(uint8_t *dst, int dstPitch, const uint8_t *src, int srcPitch, int rowBytes, int rows);

#ifdef __cplusplus
}
#endif
