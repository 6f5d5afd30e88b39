#pragma once

// 8-bit mask planes with the bounding rectangle of their marked pixels: allocation,
// copy, fill, bounds, connected-region extraction, the face's central components,
// growing and blurring. Rectangles are fb_rect (right and bottom one past). Mask
// values run 0 (outside) to 255; the region iterator uses bit 0 as its taken mark,
// so regions carry even values. Not thread-safe on one mask.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_mask
{
    uint8_t *data; // row 0
    int32_t pitch; // bytes per row; fb_align4(width) when allocated here
    int32_t width;
    int32_t height;
    int32_t left, top, right, bottom; // bounding rectangle of the marked pixels
} fb_mask;

// Sets pitch, size and a zero rectangle and allocates a cleared block of pitch ×
// height bytes. 0, or -201 with only data (null) set.
int fb_mask_alloc(void *mem, fb_mask *mask, int width, int height);
// Frees the block and clears the pointer; null is accepted.
void fb_mask_free(void *mem, fb_mask *mask);
// -102 when the sizes differ; 0 at once for the same record; copies width bytes of
// every row and the rectangle when the blocks differ (nothing when they are shared).
int fb_mask_copy(const fb_mask *src, fb_mask *dst);
// Sets width bytes of every row; the rectangle is kept.
void fb_mask_fill(fb_mask *mask, int value);
// Rectangle of the non-zero pixels; a right (bottom) edge equal to the width
// (height) becomes width - 1 (height - 1). An empty mask gets (0, 0, 0, 0).
void fb_mask_bounds(fb_mask *mask);
// Rectangle of the pixels that differ from background, offset by the plane's own
// left and top; an all-background plane gives an empty one (top == bottom).
fb_rect *fb_plane_trim_bounds(fb_rect *out, const fb_mask *plane, int background);

// Region iterator. Scans src from row *row within its rectangle for a non-zero even
// pixel, floods its 4-connected set of non-zero even pixels (up to 4 pixels outside
// the rectangle, never outside the plane) into dst (filled with 0 first; same size
// as src), marks them in src with bit 0 and returns the pixel count; *sum receives
// the sum of values, *row the row where the region started, dst's rectangle the
// region's clipped to src's. 0 when none is left. Call again from *row until 0,
// then fb_mask_clear_marks(src).
int fb_mask_next_region(void *mem, fb_mask *src, fb_mask *dst, int *row, int *sum);
// Clears bit 0 inside the rectangle grown by 4 and clipped to the plane.
void fb_mask_clear_marks(fb_mask *mask);

// Keeps in dst (same size as src) the components of src (values above 14, within
// the face's circle) that reach the central ellipse of the face rectangle. 0 (also
// for a face narrower or lower than 4 pixels, with dst empty), -201, or -1003 when
// no component reaches the ellipse.
int fb_mask_keep_central(void *mem, const fb_mask *src, fb_mask *dst, const fb_rect *face);

// Copies src into dst (when they differ and their sizes agree), grows dst's
// rectangle by window / 2 within the plane and box-filters that sub-region in place.
int fb_mask_grow_blur(void *mem, const fb_mask *src, fb_mask *dst, int window);

void fb_rect_clamp(fb_rect *r, int left, int top, int right, int bottom);
void fb_rect_union(fb_rect *out, const fb_rect *a, const fb_rect *b);

#ifdef __cplusplus
}

static_assert(sizeof(fb_mask) == 40, "fb_mask layout");
static_assert(offsetof(fb_mask, pitch) == 8 && offsetof(fb_mask, width) == 12 && offsetof(fb_mask, height) == 16,
              "fb_mask plane fields");
static_assert(offsetof(fb_mask, left) == 20 && offsetof(fb_mask, top) == 24 && offsetof(fb_mask, right) == 28 &&
                  offsetof(fb_mask, bottom) == 32,
              "fb_mask rectangle");
#endif
