#pragma once

// Label-mask operations of shine removal. Each works inside the mask's bounding
// rectangle, which fb_mask_flood_fill rewrites to the region it filled, so a caller
// sets the rectangle before each call. Luma planes are fb_plane_view windows read at
// (x·f, y·f) with f = luma width / mask width. Not thread-safe on one mask.

#include "fb_common.h"
#include "fb_level.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// Samples below threshold become 0, the others 128; returns how many became 128.
int fb_mask_binarize(fb_mask *mask, int threshold);

// Mean (truncated) of the luma samples above 100 at the mask samples equal to label;
// 0 when there is none.
int fb_mask_mean_luma(const fb_plane_view *luma, const fb_mask *mask, int label);

// Samples equal to label whose luma exceeds threshold become newLabel.
void fb_mask_mark_brighter(const fb_plane_view *luma, fb_mask *mask, int label, int newLabel, int threshold);

// Samples equal to label become brighter when their luma exceeds threshold, else other.
void fb_mask_split_brighter(const fb_plane_view *luma, fb_mask *mask, int label, int brighter, int threshold,
                            int other);

// 8-connected scan-line fill from (x, y) of the samples equal to oldValue. Returns
// the number filled and sets the rectangle to their bounds (right and bottom one
// past). spanStack holds stackSize int32 (two per pending span); a span is pushed
// only while there is room, so a full stack leaves part of a region unfilled.
int fb_mask_flood_fill(fb_mask *mask, int x, int y, int oldValue, int newValue, int32_t *spanStack,
                       int stackSize);

void fb_mask_relabel(fb_mask *mask, int oldValue, int newValue);

// Over every sample equal to label and each of its four neighbours: skin counts
// neighbours equal to skin, other those neither skin nor label, edge those outside
// the mask. Non-zero when edge + other < skin / 8.
int fb_blob_surrounded(const fb_mask *mask, int skin, int label);

// With k = strength × 65536 / 100 and e = (weight × k) >> 16:
// target = (saved × (256 - e) + e × target) >> 8 over the whole target window.
void fb_plane_blend_weighted(const uint8_t *weights, int weightPitch, fb_plane_view *target,
                             const uint8_t *saved, int savedPitch, int strength);

#ifdef __cplusplus
}
#endif
