#pragma once

// Image records (fra_input) of the eight formats, their planes, resampling and the
// pixel conversions between B, G, R and the full-range BT.601 Y, Cb, Cr layouts of
// the library (JPEG coefficients in 15-bit fixed point; not the limited range of the
// engine's records).
//
// Plane layout as allocated here (round4(n) = (n + 3) / 4 * 4):
//   16, 32  one plane, pitch round4(3W), zero-filled
//   33      one plane, pitch round4(2W), zero-filled
//   48, 49  Y pitch round4(W); chroma pairs pitch round4(2 (W/2)), H/2 rows
//   50      Y pitch round4(W); U and V pitch round4(W/2), H/2 rows
//   64      Y pitch round4(W); chroma pairs pitch round4(2 (W/2)), H rows
//   65      Y pitch round4(W); U and V pitch round4(W/2), H rows
// Planes of 48..65 hold undefined bytes until written. Each plane is its own heap
// block owned by the record until fra_input_free. Functions are thread-safe on
// distinct records; mem is handed on, never used.

#include "fra.h"

#ifdef __cplusplus
extern "C" {
#endif

// One plane cut from a record: pitch round4(width), and the rectangle it stands for.
typedef struct fra_plane
{
    int32_t width;
    int32_t height;
    int32_t pitch;
    uint8_t *data;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} fra_plane;

// Number of planes of a format of the table above; 0 for any other code.
int fra_input_plane_count(int format);

// Sets format, size, pitches and planes; planes of size 0 are not allocated and
// unused plane slots become null. 0, FRA_E_NULL, FRA_E_FORMAT (record untouched),
// FRA_E_ARG (negative size or a pitch beyond 32 bits), FRA_E_NOMEM (the planes
// already made stay for fra_input_free).
int fra_input_alloc(void *mem, fra_input *rec, int format, int width, int height);
// Releases the planes of the format and nulls them; other formats or null: nothing.
void fra_input_free(void *mem, fra_input *rec);

// Copies plane by plane, row by row with each side's own pitch (the smaller pitch's
// bytes per row). 0, FRA_E_NULL (a record or a needed plane null), FRA_E_FORMAT
// (formats differ), FRA_E_ARG (width or height differ); formats outside the table:
// nothing, 0.
int fra_input_copy(const fra_input *src, fra_input *dst);

// Allocates dst and copies the rectangle r of src into it. Formats 16 and 32 take r
// as given; 33 widens it to whole pixel pairs (left and right rounded down to even;
// a width of 1 or less or an empty height is FRA_E_ARG). r must lie inside src, else
// FRA_E_ARG. Other formats: nothing, 0. Also FRA_E_NULL and fra_input_alloc's codes.
int fra_input_crop(void *mem, const fra_input *src, const fra_rect *r, fra_input *dst);

// Bilinear reduction of a format-16 record into dst's size (positions in 1/256
// pixel). Only when both are format 16 and dst is not larger than src in either
// direction; otherwise nothing, 0. 0, FRA_E_NULL, FRA_E_ARG (formats differ).
int fra_input_resize_bgr(const fra_input *src, fra_input *dst);

// Nearest-sample resize into dst's size (dst already allocated). 16 and 33 in
// 16.16 steps, 48, 49, 64 and 65 in 1/256 steps with the chroma taken whole.
// 0, FRA_E_NULL, FRA_E_ARG (formats differ), FRA_E_FORMAT (format 50).
int fra_input_resize(void *mem, const fra_input *src, fra_input *dst);
// YUYV: each destination pair takes the Y of both positions and the U, V of the
// source pair holding the second. 0, FRA_E_NULL.
int fra_input_resize_yuyv(const fra_input *src, fra_input *dst);
// Format 16; the same size copies the rows. 0, FRA_E_NULL, FRA_E_FORMAT.
int fra_input_resize_3byte(const fra_input *src, fra_input *dst);

// Keeps every stepX-th column of every stepY-th row (64 and 65 use stepX for rows
// as well) when the source is large enough, else nothing; 16 and 33 are resized as
// by fra_input_resize. 0, FRA_E_NULL, FRA_E_ARG (formats differ, a step below 1).
int fra_input_subsample(void *mem, const fra_input *src, fra_input *dst, int stepX, int stepY);

// width = right - left, height = bottom - top, pitch round4(width); the pixels are
// allocated when both sides are positive. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_plane_alloc(void *mem, fra_plane *p, const fra_rect *r);
// Releases the pixels, nulls data, sets width and pitch to 0. Null is accepted.
void fra_plane_free(void *mem, fra_plane *p);
// Formats 48 and 49 only (others: nothing, 0). component 0 is the luma plane, 1 and
// 2 the first and second byte of each chroma pair. toPlane != 0 copies the
// component's rectangle into p, else p into the rectangle. The rectangle must have
// p's size and lie inside the component's plane. 0, FRA_E_NULL, FRA_E_ARG
// (component outside 0..2), FRA_E_FACE_SIZE (rectangle does not fit).
int fra_plane_exchange(fra_input *rec, fra_plane *p, int component, int toPlane);
// Nearest-sample resize (1/256 steps). 0, FRA_E_NULL, FRA_E_ARG (a side of 0, or
// W / w != H / h).
int fra_plane_resize(const fra_plane *src, fra_plane *dst);

// Row conversions: source, source pitch, destination, destination pitch (bytes),
// width and height in pixels. Null pointers or empty sizes do nothing.
void fra_bgr_to_ycbcr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
void fra_ycbcr_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
// Pairs of pixels; the pair's Cb and Cr are the rounded means of the two pixels'.
// An odd last column is not converted.
void fra_bgr_to_yuyv(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
void fra_bgr_to_uyvy(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
// Each pixel of a pair with its own Y and the pair's U and V. Works from the last
// pair of the last row backwards, so dst may be src (with dstPitch >= srcPitch).
// An odd last column is not converted.
void fra_yuyv_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
void fra_uyvy_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
// 16-bit words in host byte order; back with the low bits 0.
void fra_bgr_to_rgb565(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
void fra_rgb_to_rgb565(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
void fra_rgb565_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);
// One Y byte per three-byte pixel, the first byte weighted as R.
void fra_rgb_to_gray(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height);

// Single pixels: 0x00RRGGBB -> 0x00YYUUVV (Y, Cb, Cr) and back; Y of R, G, B.
// A null out does nothing.
void fra_bgr_px_to_ycbcr(uint32_t rgb, uint32_t *out);
void fra_ycbcr_px_to_bgr(uint32_t yuv, uint32_t *out);
void fra_gray_px(int r, int g, int b, uint8_t *out);

#ifdef __cplusplus
}
#endif
