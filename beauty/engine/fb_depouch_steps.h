#pragma once

// The per-level steps of eye-circle removal: the coarsest-level pull towards the
// blurred (for luma: brightened) surroundings, and the flattening of small dark and
// bright blobs in a detail plane. Masks are fb_mask with their bounding rectangle;
// planes are fb_plane_view windows. Thread-safe on distinct buffers.

#include "fb_common.h"
#include "fb_level.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// Brightening curve of the coarsest luma level for the mean luma M of the masked
// area: gamma 0.92 up to 105, 0.88 up to 160, else 0.80. 256 entries.
const uint8_t *fb_depouch_curve(int meanLuma);

// 8-connected blob filter of a spot mask (255 marks) over its bounding rectangle:
// blobs of at most 4 samples become 0, larger ones 128. The flood's visited list
// holds (bottom - top) × (right - left) / 2 entries and stops growing when full.
// 0, or -201 when the list cannot be allocated.
int fb_mask_drop_specks(void *mem, fb_mask *marks);

// With e = strength × 256 / 100, every signed detail sample f inside the weight
// mask's bounding rectangle whose spot mark is non-zero becomes
// ((t × e + f × (256 - e) + 128) >> 8) with t = (f × 256 - f × w + 128) >> 8.
// detail, weights and spots share coordinates; pitch counts samples.
void fb_detail_attenuate(int8_t *detail, int pitch, int strength, const fb_mask *weights,
                         const fb_mask *spots);

// The coarsest-level step on a plane window with the eye's work mask (any size; it is
// sampled by nearest neighbour on a 16.16 grid). Samples under the mask move towards
// the window's 12-sample box mean; for luma that mean goes through the brightening
// curve first and a sample brighter than it is kept. strength 0 to 100.
// 0 or -201.
int fb_depouch_residual(void *mem, const fb_plane_view *plane, int strength, const fb_mask *weights,
                        int luma);

// The spot step on a signed detail plane: the work mask resampled to the plane,
// dark (-2 or below) and bright (3 or above) blobs of more than 4 samples under it
// attenuated by weight and strength. 0 or -201.
int fb_depouch_spots(void *mem, const fb_plane_view *detail, int strength, const fb_mask *work);

#ifdef __cplusplus
}
#endif
