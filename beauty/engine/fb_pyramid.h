#pragma once

// Laplacian pyramids of a rectangle (the window) of an image, one plane pyramid per
// image plane (Y, Cb, Cr), so chroma may have fewer levels than luma. Level 0 is the
// finest; detail plane i belongs to level i and, in the shared mode the features
// use, lives inside level i's buffer (building overwrites each Gaussian level but
// the coarsest with its detail samples). Order of use: create (or reshape),
// optionally set_roi, load_image(1), build, the caller's work, collapse, load_image(0),
// free. One thread at a time per pyramid.

#include "fb_image.h"
#include "fb_level.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_plane_pyramid
{
    int32_t count;    // levels L
    int32_t capacity; // level records in the block (the first set-up's L)
    int32_t shared;   // detail planes share their level's buffer
    int32_t reserved;
    fb_level *levels;  // L levels, then L - 1 detail records in the same cleared block
    fb_level *details;
    int64_t *bytes; // bytes allocated for each level buffer (after the records)
} fb_plane_pyramid;

typedef struct fb_pyramid
{
    int32_t planes; // 1, or the image's component count
    fb_plane_pyramid *plane; // plane 0 is the luma
} fb_pyramid;

// Sets up a cleared (or reshaped) pyramid for a width × height image of `format`:
// window size (null: the whole image), level margins and detail margins (left, top,
// right, bottom; null: zeros). One plane when chromaLevels ≤ 0, else the format's
// component count; plane 0 gets lumaLevels levels, the others chromaLevels. Chroma
// planes convert size, window and margins by the sampling class; detail margins are
// kept. 0 or -201 (what was allocated stays for fb_pyramid_free).
int fb_pyramid_create(void *mem, fb_pyramid *pyramid, uint32_t format, int width, int height,
                      const int32_t window[2], const int32_t margins[4], const int32_t detailMargins[4],
                      int lumaLevels, int chromaLevels, int shareDetail);
// The same set-up on a pyramid that already holds buffers: existing ones stay in use
// and must be large enough (sizes within the first set-up's).
int fb_pyramid_reshape(void *mem, fb_pyramid *pyramid, uint32_t format, int width, int height,
                       const int32_t window[2], const int32_t margins[4], const int32_t detailMargins[4],
                       int lumaLevels, int chromaLevels, int shareDetail);
// Places the window (x, y, w, h) in an imageWidth × imageHeight image, scaled per
// plane; a window running past the image's right or bottom edge is cut there.
// Returns 1.
int fb_pyramid_set_roi(fb_pyramid *pyramid, int x, int y, int w, int h, int imageWidth, int imageHeight);
// load 1: copies the image into level 0 of every plane (the window with every margin
// sample inside the image) and mirrors the rest; load 0: stores each level 0's window
// back. Formats without a transfer are left alone. Returns 0.
int fb_pyramid_load_image(fb_pyramid *pyramid, fb_image *image, int load);
// Gaussian levels and detail planes of one plane (regions: null).
int fb_pyramid_build(void *mem, fb_plane_pyramid *plane, const void *regions);
int fb_pyramid_build_all(void *mem, fb_pyramid *pyramid);
// Level k - 1 = detail k - 1 + expand(level k), from the coarsest level to level 0.
int fb_pyramid_collapse(void *mem, fb_plane_pyramid *plane);
// One reduction step (tile: null).
int fb_level_reduce(void *mem, fb_level *coarse, const void *tile, const fb_level *fine);
// detail = saturate(fine - expand(coarse)) over the detail's samples inside the image.
int fb_level_make_detail(void *mem, fb_level *detail, const void *tile, const fb_level *fine,
                         const fb_level *coarse);
// target = saturate(detail + expand(coarse)) over the target's samples inside the image.
int fb_level_collapse_step(void *mem, fb_level *target, const fb_level *detail, const fb_level *coarse);
// The collapse step onto a target with the detail's geometry over the level's buffer.
int fb_level_subview_apply(void *mem, const fb_level *level, const fb_level *detail, const fb_level *coarse);
// Frees every buffer and array and clears the record; null is accepted.
void fb_pyramid_free(void *mem, fb_pyramid *pyramid);
// Margins of a chroma plane: halved in x for 4:2:2, in x and y for 4:2:0; null: zeros.
void fb_rect_for_plane(int32_t out[4], const int32_t in[4], uint32_t format);

#ifdef __cplusplus
}
#endif
