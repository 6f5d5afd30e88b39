#pragma once

// Single 8-bit planes: summed-area tables, the box-mean filter and resizing.
// Sample types FB_SAMPLE_U8 (0x10) and FB_SAMPLE_S8 (0x110). Thread-safe on
// distinct buffers.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Summed-area table of width × height samples: height + 1 rows of `stride` entries
// (stride ≥ width + 1); row 0 and column 0 are 0, entry (y + 1, x + 1) sums rows
// 0..y and columns 0..x. Sums (and squares, when given) are kept modulo 2^32. Nothing
// is written for a type other than 0x10 or 0x110.
void fb_integral_image(const uint8_t *src, int srcPitch, int type, int32_t *sums, int32_t *squares, int stride,
                       int width, int height);
// The same with sums kept modulo 2^16 (a window sum from four entries is the true
// sum modulo 2^16) and squares in 32 bits.
void fb_integral_image16(const uint8_t *src, int srcPitch, int type, int16_t *sums, int32_t *squares, int stride,
                         int width, int height);

// Box mean with a window of `window` samples over a width × height region, clipped
// windows at the border ((sum + area / 2) / area); interior pixels divide by
// window² rounding, or shift when the window is a power of two (truncating). src and
// dst may be the same region. Returns 0 without writing unless 1 ≤ window < width
// and window < height; -201 when the table cannot be allocated.
int fb_box_filter(void *mem, const uint8_t *src, int srcPitch, int srcType, uint8_t *dst, int dstPitch, int dstType,
                  int width, int height, int window);

enum
{
    FB_RESIZE_NEAREST = 0,
    FB_RESIZE_BILINEAR = 1
};

// Resizes an unsigned 8-bit plane; equal sizes copy. Nearest neighbour clamps the
// source column to srcWidth - 1.
void fb_plane_resize(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, uint8_t *dst, int dstPitch,
                     int dstWidth, int dstHeight, int type);

#ifdef __cplusplus
}
#endif
