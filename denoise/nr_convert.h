#pragma once

// Row kernels that split an image layout into single-component planes (direction
// NR_SPLIT) and merge planes back into the layout (NR_MERGE). Each takes a
// rectangle as a pointer and pitch per buffer, a width in pixels and a height in
// rows; pitches count bytes unless noted. No allocation; thread-safe on distinct
// outputs.

#include "nr_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Packed 4:4:4, three bytes a pixel: plane c[k] = image[3k + c]. Does nothing
// unless both the image word (masked with 0xFFF0) and the plane word are 0x10.
void nr_convert_444(uint8_t *image, int32_t imagePitch, uint32_t imageLayout, uint8_t *plane0, int32_t pitch0,
                    uint8_t *plane1, int32_t pitch1, uint8_t *plane2, int32_t pitch2, uint32_t planeLayout,
                    int32_t width, int32_t height, int direction);

// YUYV (Y0 U Y1 V) to Y at full size and U, V at half width and half height: row
// pairs; the chroma of each pair's first row is split, and merging writes it into
// both rows. height / 2 pairs (an odd last row is left alone), width / 2 pixel pairs.
void nr_convert_yuyv_420(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction);

// UYVY (U Y0 V Y1) and YUYV row by row, U and V at half width and full height.
void nr_convert_uyvy_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction);
void nr_convert_yuyv_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                         int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                         int direction);

// 16-byte groups of 8 pixels (Y0..Y7, U0..U3, V0..V3); width / 8 groups a row.
void nr_convert_block_422(uint8_t *image, int32_t imagePitch, uint8_t *y, int32_t pitchY, uint8_t *u,
                          int32_t pitchU, uint8_t *v, int32_t pitchV, int32_t width, int32_t height,
                          int direction);

// Interleaved byte pairs: first[k] = pairs[2k], second[k] = pairs[2k + 1].
void nr_convert_pairs(uint8_t *pairs, int32_t pitchPairs, uint8_t *first, int32_t pitchFirst, uint8_t *second,
                      int32_t pitchSecond, int32_t pairCount, int32_t rows, int direction);

// One component of an interleaved image: plane[k] = image[index + k * step]. The
// layout word gives the bytes per sample (1 or 2, else -701 and nothing moves);
// pitches, step and index count samples of that size.
int nr_channel_copy(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch, int32_t width,
                    int32_t height, int32_t step, int32_t index, uint32_t layout, int direction);

// Luminance only. Block layout: the first 8 bytes of each 16-byte group (width / 8
// groups). Leading: bytes 0 and 1 of each 4-byte group. Swapped: byte 2 then
// byte 0 of each 4-byte group.
void nr_convert_luma_block(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                           int32_t width, int32_t height, int direction);
void nr_convert_luma_leading(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                             int32_t width, int32_t height, int direction);
void nr_convert_luma_swapped(uint8_t *image, int32_t imagePitch, uint8_t *plane, int32_t planePitch,
                             int32_t width, int32_t height, int direction);

#ifdef __cplusplus
}
#endif
