#pragma once

// Whole-image skin map: every pixel of an image reduced to a plane takes the skin
// likelihood of its colour from fra_skin_table. mem is handed on, never used.

#include "fra.h"

#ifdef __cplusplus
extern "C" {
#endif

// The image (formats 33, 48, 49, 50, 64, 65) reduced to the plane and looked up in
// the skin table with each pixel's Y and its pair's U and V. A plane with pixels
// must have the pitch of its width rounded up to 4 and the image's proportions
// (W / width == H / height); without pixels one is allocated (the caller releases
// it with free) at the image size divided by the smallest f >= 2 that brings it to
// at most 262,144 pixels. 0, FRA_E_NULL, FRA_E_FORMAT, FRA_E_ARG (an image side
// below 1, or its planes), FRA_E_MASK_SIZE, FRA_E_NOMEM.
int fra_skin_map(void *mem, const fra_input *image, fra_mask *plane);

// The same, blended with the context's previous map of the same size
// (fra_mask_blend_prev); the context then keeps the blended map.
int fra_skin_map_cached(fra_context *ctx, const fra_input *image, fra_mask *plane);

#ifdef __cplusplus
}
#endif
