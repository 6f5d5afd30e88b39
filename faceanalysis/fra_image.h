#pragma once

// Work images and mask planes. An fra_image is a plane of 8-bit or 32-bit samples
// with one to three interleaved channels; masks are 8-bit one-channel images
// (0..255), label and distance images 32-bit one-channel images of int32. Every
// operation here walks rows by pitch, so views without a row table are accepted
// wherever an image is read or written in place.
//
// The mem arguments are the caller's memory handle: handed on, never used; memory
// comes from malloc and free. Functions are thread-safe on distinct images.

#include "fra.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fra_image
{
    int32_t width;
    int32_t height;
    int32_t pitch;    // bytes per row, see fra_image_pitch
    int32_t size;     // height * pitch, the bytes of the sample block
    int32_t channels; // 1, 2 or 3
    int32_t depth;    // bits per sample, 8 or 32
    uint8_t *data;
    uint8_t **rows; // row i at data + i * pitch; null for views
} fra_image;

// Per output pixel, raster order: the source position (x, y) it takes.
typedef struct fra_point_grid
{
    int32_t width;
    int32_t height;
    const int32_t *points; // width * height (x, y) pairs
} fra_point_grid;

// Pitch rule: with b = width * channels * depth bits, b / 8 when that is a multiple
// of 4, else (b / 32) * 4 + 4. 100 px 8-bit -> 100, 101 -> 104, 10 px x 3 -> 32.
// -1 when the pitch does not fit in 32 bits or an argument is negative.
int32_t fra_image_pitch(int width, int height, int depth, int channels);

// New image with zero-filled samples and its row table; null for a negative size,
// a depth other than 8 or 32, channels outside 1..4, a block beyond 32-bit sizes or
// an allocation failure. A side of 0 gives an empty image.
fra_image *fra_image_create(void *mem, int width, int height, int depth, int channels);
// Releases samples, row table and record and nulls *img; null or *img null: nothing.
// Views must not be released through this.
void fra_image_free(void *mem, fra_image **img);
// New image with the size, depth and channels of src and a byte copy of its
// samples; null when src or its data is null or on allocation failure.
fra_image *fra_image_clone(void *mem, const fra_image *src);
// dst takes over the six int32 fields of src and gets a new (not cleared) sample
// block holding a copy of src's, and a new row table; its old blocks are released.
// 0, FRA_E_NULL (either null, or src without samples), FRA_E_NOMEM (dst is then
// left without samples). dst == src does nothing.
int fra_image_copy(void *mem, fra_image *dst, const fra_image *src);

// The first channel of each 8-bit pixel becomes one int32 sample. Nothing happens
// unless both have the same width and height (and depths 8 and 32).
void fra_image_widen(const fra_image *src8, fra_image *dst32);
// 255 where the 8-bit sample is above t; other int32 samples keep their value.
void fra_image_widen_threshold(const fra_image *src8, fra_image *dst32, uint8_t t);
// Each int32 sample, truncated to its low 8 bits, into the first channel of dst8.
void fra_image_narrow(const fra_image *src32, fra_image *dst8);

// Views: no pixels are copied and the view owns nothing.
// 8-bit one-channel header over the mask's pixels, no row table; a null mask gives
// an all-zero header.
void fra_image_view_of_mask(fra_image *out, const fra_mask *m);
// The same for any record laid out as fra_mask.
void fra_image_view_of_record(fra_image *out, const void *maskLayout);
// Data, pitch, width and height of the image, valid area 0; a null image gives data
// null and zero sizes. The _keep form leaves the valid area untouched.
void fra_mask_view_of_image(fra_mask *out, const fra_image *img);
void fra_mask_view_of_image_keep(fra_mask *out, const fra_image *img);

// Allocates height * pitch bytes (not cleared), pitch = width rounded up to a
// multiple of 4, valid area 0. 0, FRA_E_NULL, FRA_E_ARG (a side below 1 or a plane
// beyond 32-bit sizes), FRA_E_NOMEM.
int fra_mask_create(void *mem, fra_mask *m, int width, int height);
// Releases the pixels and nulls data; the other fields stay. Null is accepted.
void fra_mask_free(void *mem, fra_mask *m);
// width bytes of each row (each side with its own pitch) and the valid area.
// 0; FRA_E_SIZE_MISMATCH when widths or heights differ; FRA_E_NULL. A copy onto
// itself or between headers over the same pixels does nothing.
int fra_mask_copy(const fra_mask *src, fra_mask *dst);
// width bytes of every row set to value.
void fra_mask_fill(fra_mask *m, int value);

// Quarter turns of W x H images, any channel count: 90 clockwise (output H x W,
// out(x, y) = src(y, H - 1 - x)), 180, and 270 = counter-clockwise (out(x, y) =
// src(W - 1 - y, x)). The image held in *dst is replaced (it may be src).
// 0, FRA_E_ARG (src or dst null), FRA_E_NOMEM (*dst then unchanged).
int fra_image_rotate90(void *mem, const fra_image *src, fra_image **dst);
int fra_image_rotate180(void *mem, const fra_image *src, fra_image **dst);
int fra_image_rotate270(void *mem, const fra_image *src, fra_image **dst);

// Size of the box holding a w x h image turned by angle degrees, measured between
// outer pixel centres: angle 0 gives (w - 1) x (h - 1). 0 or FRA_E_NULL.
int fra_rotated_size(int w, int h, int angle, int *outW, int *outH);

// Free rotation by angle degrees into a new *dst of fra_rotated_size; pixels from
// outside the source are 255 in every byte. *map becomes a 32-bit two-channel image
// of the source size holding for each source pixel the output pixel (x, y) that
// took it last, 0 where none did. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_image_rotate_any(void *mem, const fra_image *src, int angle, fra_image **dst, fra_image **map);

// Normalises angle into 0..360, then a quarter turn when it lies within tolerance
// of 90, 180 or 270 (*map untouched), else fra_image_rotate_any. Returns the status
// of the rotation it calls, FRA_E_NULL for any null pointer.
int fra_image_rotate(void *mem, const fra_image *src, int angle, fra_image **dst, fra_image **map, int tolerance);

// *dst becomes a new image of the grid's size taking, per grid entry, the source
// pixel at the clamped position; then interior pixels whose first byte is not 255
// become 255 when at least three of their four neighbours are (raster order, in
// place). 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_image_remap(void *mem, const fra_point_grid *grid, const fra_image *src, fra_image **dst);

// Bilinear resizes of 8-bit images into the size of dst: one channel with 1/128
// steps, three channels with 1/128 steps, three channels with 1/256 steps. Nothing
// happens when a side of either image is 0 or the channel counts do not fit.
void fra_image_resize_c1(const fra_image *src, fra_image *dst);
void fra_image_resize_c3(const fra_image *src, fra_image *dst);
void fra_image_resize_c3_fine(const fra_image *src, fra_image *dst);

// The context's pool slot: slices of a pass run one after another on the calling
// thread.
int fra_pool_open(void *mem, void **pool); // 0; the slot is left as it is
void fra_pool_close(void *pool);           // nothing
int fra_pool_size(void);                   // 4 slices
void fra_pool_run(void *pool, void (*task)(void *), void **items, int count);

#ifdef __cplusplus
}
#endif
