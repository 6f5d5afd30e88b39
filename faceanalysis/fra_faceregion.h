#pragma once

// The region of one face inside its small work image: a geometric prior from the
// face's outline or rectangle, a skin-colour seed grown by colour statistics, a
// min-cut segmentation, smoothing, region selection, hole filling and, for YUYV
// work images, a graded extension above the eyes decided by the face's colours.
//
// Work images are fra_input of format 33 (packed YUYV); 16 (B, G, R) and 32
// (Y, Cb, Cr) are taken where stated. Masks are 8-bit one-channel fra_image of the
// work image's size, distances 32-bit one-channel. Key points are the 16-point
// layout: 0 and 3 the corners of the first eye, 1 and 2 two points of the first
// eyebrow, 4 and 7 the corners of the second eye, 5 and 6 two points of the second
// eyebrow, 8 to 11 the outer lip line (left corner, upper middle, right corner,
// lower middle), 12 and 13 the contour at cheek height, 14 the chin, 15 the middle
// of the nose base. Axes records are as in fra_shapes.h.
//
// mem is handed on, never used; memory from malloc. Thread-safe on distinct images.

#include "fra.h"
#include "fra_image.h"
#include "fra_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Means and squared-deviation limits of the three channels.
typedef struct fra_color_bounds
{
    int32_t mean[3];
    int32_t limit[3];
} fra_color_bounds;

// The face's work mask: 255 for the face region, 0 outside, values between only in
// the head extension. plain != 0 draws no inner shape and skips the head extension.
// 0, FRA_E_NULL, FRA_E_NOMEM, FRA_E_ARG (a 16- or 95-point face whose cheek points
// coincide), or the code of a called step; after a failure the mask is in an
// intermediate state.
int fra_face_region_build(void *mem, const fra_input *work, const fra_face_rec *face, fra_image *mask8, int plain);

// The steps of the build, one by one.

// Outline kind of a face: 2 for 95 points, 1 for 16, 3 for 4, 0 for none or any
// other count (a null point array counts as none).
int fra_face_outline_kind(const fra_face_rec *face);
// The 16 key points of a 16- or 95-point face, clamped into width x height.
// 0, FRA_E_NULL, FRA_E_ARG (another outline kind).
int fra_face_key_points(const fra_face_rec *face, int width, int height, int32_t key16[32]);
// The ellipse of a 4-point face (eye centres, mouth corners) and of a face without
// outline (its rectangle and roll), as axes records.
void fra_face_four_point_axes(const int32_t pts4[8], int32_t axes[6]);
void fra_face_rect_axes(const fra_face_rec *face, int32_t axes[6]);
// The prior: 16 or 95 points leave 0 and draw the neck disk and the face ellipse
// (margins 0.2) with 200; 4 points and no outline fill 100 and draw their ellipse
// with 200. key16 is needed for 16 and 95 points. 0, FRA_E_NULL, FRA_E_ARG.
int fra_face_prior(const fra_face_rec *face, const int32_t *key16, fra_image *prior8);
// Signed city-block distance to the prior's boundary (pixels above 100 with an
// eight-neighbour at 100 or less, outermost rows and columns excluded): negative
// above 100, positive elsewhere, 2^30 where no boundary exists. 0, FRA_E_NULL,
// FRA_E_ARG (sizes or depths).
int fra_prior_distance(const fra_image *prior8, fra_image *dist32);

// Mouth centre plus 128 pixels away from the eyes; the radius is 128.
int fra_outline_neck_disk(const int32_t pts16[32], int32_t centre[2], int32_t *radius);
// The ellipse across the cheek points 12 and 13, centred on the eye-nose centre's
// foot on that line, reaching towards the chin. FRA_E_ARG when 12 and 13 coincide.
int fra_outline_face_ellipse(const int32_t pts16[32], int32_t axes[6], float marginAcross, float marginAlong);

// Skin seed of the face into mask8 (cleared first): its shape, pruned by the shape's
// colour statistics, then grown in a band on the head side and one on the chin side.
// Formats 16, 32 and 33. 0, FRA_E_NULL, FRA_E_ARG, or a colour operation's code.
int fra_skin_seed(void *mem, const fra_input *work, const fra_face_rec *face, fra_image *mask8);
// Its first step: the seed shape with 255 into a cleared mask and its box (left,
// top inclusive; right, bottom exclusive). 0, FRA_E_NULL.
int fra_skin_seed_shape(const fra_face_rec *face, fra_image *mask8, fra_rect *box);
// Sets 255 in area (clamped into the image) where every channel's squared deviation
// from the mean is within its limit; YUYV needs Y > 15 and uses "<=", the 3-byte
// form "<". 0, FRA_E_NULL, FRA_E_FORMAT (YUYV: not 33; 3-byte: not 16 or 32).
int fra_color_grow_yuyv(const fra_input *work, const fra_rect *area, const fra_color_bounds *b, fra_image *mask8);
int fra_color_grow_3byte(const fra_input *work, const fra_rect *area, const fra_color_bounds *b, fra_image *mask8);

// Sets to 255 every region of samples other than 255 - a whose box lies more than
// one pixel inside every edge. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_mask_fill_holes(void *mem, fra_image *mask32, int a);

// The head extension's disk, cut on the chin side, as 255 in a cleared h8 of the
// work size; *box gets the cut box (right, bottom exclusive; empty when the roll is
// not within 14 degrees of an axis). 0, FRA_E_NULL.
int fra_head_extension_area(const fra_face_rec *face, fra_image *h8, fra_rect *box);
// The extension itself on a YUYV work image. 0, FRA_E_NULL, FRA_E_FORMAT, FRA_E_NOMEM.
int fra_head_extension(void *mem, const fra_input *work, const fra_face_rec *face, fra_image *mask8);

#ifdef __cplusplus
}
#endif
