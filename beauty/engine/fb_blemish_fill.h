#pragma once

// Plane helpers of the blemish detection and repair on 8-bit planes: the bounded
// 4-connected flood fill, nearest-neighbour resizing of masks, 3 × 3 dilation of one
// value and value marking. Pitches in bytes. Thread-safe on distinct planes.

#include "fb_common.h"
#include "fk_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Value that marks pixels waiting on the fill's stack.
enum
{
    FB_FILL_WAITING = 254
};

// Fills the 4-connected set of pixels equal to `value` around the seed with
// `newValue`, using `buffer` (capacity points) as its stack; waiting pixels hold
// 254. New pixels stop being taken once processed + waiting + 3 would reach the
// capacity; pixels already taken are still written. Returns the number of pixels
// written (also stored in *count when given) and, in *box when given, their
// bounding box relative to the seed (right and bottom one past; zero when nothing
// was written). Nothing is written for a seed outside the plane or not holding
// `value`, for value 254, or for newValue equal to value.
int fb_flood_fill(uint8_t *plane, int pitch, int width, int height, fk_point *buffer, int capacity, int *count,
                  int value, int newValue, fb_rect *box, int seedX, int seedY);

// Nearest-neighbour resize with step ((source size << 16) + 0x8000) / target size
// per axis and the source index clamped to the last pixel; equal sizes copy.
void fb_mask_resize_nearest(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, uint8_t *dst,
                            int dstPitch, int dstWidth, int dstHeight);

// A fresh plane of 255 receives `value` on the 3 × 3 neighbourhood of every pixel
// holding it at least one pixel from the border; the result replaces the plane, so
// every other value becomes 255. 0 or -201 (plane unchanged).
int fb_dilate_value(void *mem, uint8_t *plane, int pitch, int width, int height, int value);

// dst := newValue wherever src holds value.
void fb_mark_value(const uint8_t *src, int srcPitch, int value, uint8_t *dst, int dstPitch, int width, int height,
                   int newValue);

#ifdef __cplusplus
}
#endif
