#pragma once

// Eye-circle removal: lightens the dark circles under both eyes of every outlined
// face. Under each eye an eye-bag mask is warped onto the eye corners and a Laplacian
// pyramid of a rectangle around it is changed: the coarsest level pulled towards its
// blurred, brightened self (luma only brightens), chroma towards its blur, small
// luma blobs of the middle detail levels flattened. Nothing outside the rectangle
// changes. Works in place; one thread at a time per worker.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_worker.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_DEPOUCH_NO_OUTLINES = -1301, // the worker has no outline list
    FB_DEPOUCH_BAD_OUTLINE = -1302  // an outline of a point count other than 95, 24 or 16
};

// Eye geometry from the corners P0, P1: eye width, Q0 (beyond P0), Q1 and Q3 (0.3
// and 0.9 eye widths below the centre, along the normal), Q2 (beyond P1).
typedef struct fb_eye_geometry
{
    float width;
    int32_t points[8]; // Q0, Q1, Q2, Q3 as x, y pairs
} fb_eye_geometry;

// Work scales of one eye region.
typedef struct fb_depouch_class
{
    int32_t shift;    // mask at 1 / (1 << shift)
    int32_t rounding; // added before the shift
    int32_t maskWidth;
    int32_t maskHeight;
    int32_t lumaLevels;
    int32_t chromaLevels;
    int32_t margin; // level-0 margin on every side
} fb_depouch_class;

// 0, or -2 for a null worker.
int fb_depouch_set_strength(fb_worker *worker, int level);

// The feature entry: copies src into dst, then treats both eyes of every face whose
// four eye corners lie inside its rectangle (edges included). The reserved
// arguments are not read. -2 null worker, source or destination; -102 sizes differ;
// -101 formats differ (dst untouched for these three); -1301, -1302; -201; or a
// pyramid status. An eye whose rectangle or mask is empty is skipped.
int fb_depouch(fb_worker *worker, const fb_image *src, fb_image *dst, void *reserved, int reservedInt);

// Both eyes of one face; corners: P0, P1 of the first eye, then of the second.
int fb_depouch_face(void *mem, fb_image *image, const int32_t corners[8], int strength);

// One eye in the given region (right and bottom exclusive); points Q0 to Q3.
int fb_depouch_eye(void *mem, fb_image *image, int strength, fb_rect region, const int32_t points[8],
                   int firstEye);

// The region rectangle of the points Q0 to Q3 in a width × height image: edges on
// multiples of 16, right and bottom clamped to the image.
void fb_depouch_eye_rect(fb_rect *out, const int32_t points[8], int width, int height, int margin);

void fb_depouch_eye_geometry(fb_eye_geometry *out, int x0, int y0, int x1, int y1);
void fb_depouch_scale_class(fb_depouch_class *out, int width, int height);

#ifdef __cplusplus
}
#endif
