#pragma once

// Helpers of the face-region builders that no build path calls: scratch buffers,
// face-shape painters, a colour extension above and below a face, a contour
// painter, a mask transfer, a region comparison, a colour clip of a B, G, R image
// and a distance band marker. Masks are 8-bit one-channel fra_image (255 inside),
// distances 32-bit one-channel. Boxes are left, top inclusive, right, bottom
// exclusive unless stated. mem is handed on, never used; thread-safe on distinct
// images.

#include "fra.h"
#include "fra_image.h"
#include "fra_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FRA_SCRATCH_BYTES = 16384
};

// Two scratch buffers of FRA_SCRATCH_BYTES each, made and released together.
typedef struct fra_scratch_pair
{
    uint8_t *first;
    uint8_t *second;
} fra_scratch_pair;

// 0, FRA_E_NULL, FRA_E_NOMEM (neither buffer is then kept).
int fra_scratch_pair_alloc(void *mem, fra_scratch_pair *pair);
// Releases both and nulls them. 0 or FRA_E_NULL.
int fra_scratch_pair_free(void *mem, fra_scratch_pair *pair);

// A face-shape box: full rows from top to split, then a part bounded by the
// parabola that spans the box's width at split and has its vertex at the middle of
// the last row (bottom - 1).
typedef struct fra_outline_box
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t split;
} fra_outline_box;

// Clears the mask, then paints the box (clamped into the mask) with 255.
// 0, FRA_E_NULL.
int fra_paint_outline_box(fra_image *mask8, const fra_outline_box *box);
// The same with split a fifth of the height below top.
int fra_paint_face_shape(fra_image *mask8, const fra_rect *box);
// The shape in the part of r from 0.4 to 0.85 of its height and 1/6 to 0.85 of its
// width.
int fra_paint_face_shape_rect(fra_image *mask8, const fra_rect *r);
// The shape in the box given by the 255 pixels of src (n of them): columns from the
// first whose running count from the left exceeds n (1 - 52428 / 65536) to the first
// exceeding n 52428 / 65536; rows from the first whose running count from the top
// exceeds n (1 - 58982 / 65536) to the first exceeding n 55705 / 65536 (both ends
// included). A src without 255 pixels only clears the mask. 0, FRA_E_NULL,
// FRA_E_ARG (sizes differ).
int fra_paint_face_shape_profiles(fra_image *mask8, const fra_image *src8);

// Sets 255 where every squared channel deviation from the statistics of the mask's
// 255 pixels is below 6, 3 and 3 times the variances, in the band below regionBox as
// tall as rect (regionBox's columns), and below 6, 2 and 2 times in a band above
// the face over its columns: a fifth of the face's height tall, ending at its top
// for a face without outline, at its highest eyebrow point for 16 or 95 points.
// Formats 16, 32 and 33. 0, FRA_E_NULL, FRA_E_FORMAT, or the statistics' code.
int fra_color_extend(const fra_input *work, fra_image *mask8, const fra_rect *regionBox, const fra_rect *rect,
                     const fra_face_rec *face);

// Moves each pair k, 18 - k of a 19-point contour towards each other by a twentieth
// of their distance and fills with 255 the pixels between the row of point 1 and
// the contour from point 1 to point 17, over the columns from point 1 to point 17.
// 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_paint_contour(void *mem, fra_image *mask8, const int32_t contour19[38]);

// out becomes src shifted sideways so that the mean column of its 255 pixels meets
// the middle of the widest run of columns in which target has no 255 pixel, with
// 128 where a copy eroded with radius 5 is 255. An empty src or a target without a
// free column leaves out cleared. 0, FRA_E_NULL, FRA_E_ARG (sizes), FRA_E_NOMEM.
int fra_mask_transfer(void *mem, const fra_image *src8, const fra_image *target8, fra_image *out8);

// Aligns other's 255 pixels with mask's by their centroids, then adds to mask (255)
// every region where the two differ whose box lies within face and covers less
// than a fifth of its area. 0, FRA_E_NULL, FRA_E_ARG (sizes), FRA_E_NOMEM.
int fra_mask_add_differences(void *mem, fra_image *mask8, const fra_image *other8, const fra_rect *face);

// out = mask eroded with radius 2, then clipped by the Y, Cb, Cr colours of the
// B, G, R image (fra_mask_color_clip type 2). 0, FRA_E_NULL, FRA_E_FORMAT (not 16),
// FRA_E_ARG (sizes), FRA_E_NOMEM, or the clip's code.
int fra_mask_clip_bgr(void *mem, const fra_input *bgr, const fra_image *mask8, fra_image *out8);

// 128 where -a <= d <= a, 255 where d < -a, 0 elsewhere. 0, FRA_E_NULL, FRA_E_ARG.
int fra_mask_distance_band(const fra_image *dist32, fra_image *out8, int a);

#ifdef __cplusplus
}
#endif
