#pragma once

// Shine removal: finds specular highlights on the skin of a face, inside its face
// mask and outside the mouth, on a label mask at half the image resolution, splits
// them into blobs by repeated thresholding and flattens each accepted blob through a
// two-level Laplacian pyramid of its box: coarse luma pulled towards the skin's
// brightness, chroma towards the blob's rim. Works in place; one thread at a time
// per worker.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_level.h"
#include "fb_mask.h"
#include "fb_worker.h"
#include "fk_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Label-mask values.
enum
{
    FB_SHINE_OUTSIDE = 0,    // outside the face mask, or inside the mouth
    FB_SHINE_REJECTED = 64,  // rejected by the classification pass
    FB_SHINE_SKIN = 128,     // face skin, not a candidate
    FB_SHINE_DONE = 198,     // finished blob (classification: accepted)
    FB_SHINE_CANDIDATE = 200 // brighter than the face threshold
};

enum
{
    FB_SHINE_REGION_STACK = 1024
};

// 0, or -2 for a null worker; the first (correction strength) and second (blob
// size limit) levels.
int fb_shine_set_strength(fb_worker *worker, int level);
int fb_shine_set_strength2(fb_worker *worker, int level);

// The feature entry: copies src into dst, prepares the worker's face (its face mask)
// and removes shine on dst. -2 null worker or image, -102 sizes differ, -101 formats
// differ (dst untouched for these three); the preparation's status; -1003 without
// a mask scale; else fb_shine_face's status.
int fb_shine_remove(fb_worker *worker, const fb_image *src, fb_image *dst);

// One face with its face mask (image scale 2^n of the mask) and outline (95 or 16
// points give the mouth; any other count none). 0; -1003 empty mask; -101 a format
// without a luma rule; -2 an empty face box; -201; or a pyramid status.
int fb_shine_face(void *mem, fb_image *image, const fb_mask *faceMask, int s1, int s2,
                  const fk_point *outline, int pointCount);

// Clears every sample of the label mask strictly inside the quadrilateral (clockwise
// on screen, y down) by more than the margin 19 of each edge's cross product.
void fb_shine_exclude_mouth(fb_mask *labels, const fk_point quad[4]);

// The classification pass over the copy of the label mask: blobs larger than 100 /
// 4096 of the mask are split at their own mean brightness; the others become 198
// when surrounded by skin, else 64. spanStack as in fb_mask_flood_fill.
void fb_shine_classify(const fb_plane_view *luma, fb_mask *labels, int threshold, int32_t *spanStack,
                       int stackSize);

// Chroma of the labelled samples pulled towards the rim mean: c = (3c + 5R) >> 3.
// region: the label mask with its rectangle set to the blob box (nothing for 16
// samples or fewer); it is resized to the chroma plane by nearest neighbour.
int fb_shine_chroma_smooth(void *mem, fb_plane_view *chroma, const fb_mask *region, int label);

// Limits the detail blocks of the box's selected samples (label, ring excluded) to
// ±a, a the mean |d| of the blocks' top-left samples (doubled when 2a < max / 2).
// region: the label mask with its rectangle set to the blob box; block = detail
// width / box width.
void fb_shine_limit_detail(fb_plane_view *detail, const fb_mask *region, int label);

#ifdef __cplusplus
}
#endif
