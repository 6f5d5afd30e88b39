#pragma once

// 8-connected region labelling with bounding boxes, counts and centroids, and the
// selection of a face's regions in its work mask. Label images are 32-bit
// one-channel images of the value image's size. Thread-safe on distinct images.

#include "fra_image.h"
#include "fra_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// One region; arrays of them are released with free.
typedef struct fra_region
{
    int32_t label; // final number, 1..n
    int32_t left;  // bounding box, inclusive
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t count; // pixels counted in rows and columns 1 .. size - 2
    int32_t cx;    // centroid, integer division; 0 when count is 0
    int32_t cy;
} fra_region;

// Provisional label record: a root when parent equals its own number.
typedef struct fra_label_rec
{
    int32_t parent;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} fra_label_rec;

// Labels the pixels that differ from background (values of different non-background
// pixels join one region). The first row and column count as background during the
// call (values32 is restored before return); pixels of the last row and column keep
// their provisional numbers and are not counted. Each region's box covers all of
// its scanned pixels. The label limit (w h / 32 above 32,799 pixels, else 1,024)
// ends the labelling with 0 regions. Returns n >= 0 with *out a malloc'ed array of n
// regions (null when n is 0), FRA_E_NULL, or FRA_E_NOMEM.
int fra_label_regions(void *mem, fra_image *values32, int background, fra_image *labels32, fra_region **out);

// Union of two provisional labels: the smaller root wins, both paths point at it and
// the old roots' boxes merge into it. Returns the root.
int fra_union_bbox(fra_label_rec *recs, int a, int b);
// The same on a plain parent array, both paths compressed, no boxes.
int fra_union(int32_t *parents, int a, int b);

// Keeps one region of a 32-bit mask: the first region 1.8 times larger than the
// current choice, or of similar size (ratio above 0.8) and closer to the face's
// centre. Kept samples become 255, all others 0. *outBox gets its box. Returns the
// number of 255 samples; 0 (mask and box untouched) when there is no region or an
// argument is null.
int fra_keep_main_region(void *mem, fra_image *mask32, int background, fra_rect *outBox, const fra_rect *face);
// The row-table form: 64 instead of 0 for the samples not kept, the label limit from
// 32,767 pixels, centroids summed in single precision.
int fra_keep_main_region_rows(void *mem, fra_image *mask32, int background, fra_rect *outBox, const fra_rect *face);

// Keeps the face's main region (the candidate with most pixels inside the face
// rectangle) and the companions its type allows: 0 none, 1 regions just below it
// near its axis, 2 regions beside it not far above it; with a 16- or 95-point face
// also the small regions inside the outline's box. keyKind: 1 the points are the 16
// key points, 2 a 95-point outline, 0 neither. Thin strands are cut first and the
// mask's edges cleaned last. 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_select_face_region(void *mem, fra_image *mask8, int type, int keyKind, const fra_face_rec *face);

// Copies src into dst (unless they share pixels) and cuts runs in dst by
// fra_mask_cut_runs with a box from the face: keyKind 1 key points 12, 13 and 2, 14
// (length 5), 2 outline points 1, 17 and 21, 9 (length 5), 0 the rectangle raised by
// a fifth of its height (length 4); other kinds cut nothing. 0, or FRA_E_ARG for a
// null src, face or dst, sample blocks of different sizes, or null points with
// keyKind 1 or 2.
int fra_cut_face_strands(const fra_image *src, const fra_rect *face, int keyKind, const int32_t *points,
                         fra_image *dst);

// The 16 key points of a 95-point outline, clamped into width x height (a side below
// 2 gives 0). 0 or FRA_E_NULL.
int fra_outline_landmarks(const int32_t *pts95, int32_t *key16, int width, int height);

// Brings a rectangle (and a point, which may be null) of a face turned by angle
// degrees into the face's upright frame: 46..135, 136..225, 226..315; other angles
// (a negative one included, compared unsigned) leave them unchanged.
void fra_unrotate_rect(unsigned angle, int width, int height, fra_rect *r, int32_t *point);
int fra_unrotate_points(unsigned angle, int width, int height, int32_t *points, int count);

#ifdef __cplusplus
}
#endif
