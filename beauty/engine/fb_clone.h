#pragma once

// Seamless clone: pastes a source image into a destination inside a mask so that
// the result keeps the source's Laplacian and meets the destination on the mask's
// border. Each 4-connected part of the mask and each colour plane is solved on its
// own (fb_poisson.h). Mask bytes 65 to 192 are inside. The records handed to the
// setters and to fb_clone_apply carry a clone format code (table below) in their
// format field, not a format word. One context per thread.

#include "fb_image.h"
#include "fb_level.h"
#include "fb_mask.h"
#include "fb_poisson.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_clone_ctx
{
    void *mem;
    fb_image mask;     // 8-bit grey; record copy, the pixels stay the caller's
    fb_image source;   // the mask's size; record copy
    fb_mask component; // the component being cloned, with its bounding box
    int32_t mode;      // 0 full grid, 1 coarse grid up to about 50 cells a side, else paste
    int32_t S;         // horizontal grid factor
    int32_t U;         // vertical grid factor
    int32_t iterations;
    fb_poisson_system system;
    uint8_t *feather; // not used: width 0
    int32_t feather_width;
} fb_clone_ctx;

// Clone code of a format word (grey 1, 0x500013 2, YUYV 6, UYVY 7, 0x13 8, I422 9,
// I420 10, NV16 11, NV12 12, 0x24000013 13, I444 14, NV21 15); -1 for another word.
int fb_clone_format_code(uint32_t formatWord);
// Replaces the record's clone code by its format word; another code is kept.
void fb_clone_image_from_code(fb_image *image);

// Work-plane margins (columns, rows) around a component for a destination format:
// full-resolution chroma 1, 1; 4:2:0 2, 2; 4:2:2 2, 1.
void fb_clone_margins(uint32_t formatWord, int *mx, int *my);

// Grid factors and iteration count of a Q × R component box for a mode.
void fb_clone_grid(int mode, int Q, int R, int *S, int *U, int *iterations);

int fb_clone_create(void *mem, int mode, fb_clone_ctx **ctx);
// Releases the component mask, the Poisson system and the feather plane, then the
// record; null is accepted.
void fb_clone_destroy(fb_clone_ctx *ctx);
// Keep a copy of the record (not of the pixels); -200 for a null context.
int fb_clone_set_source(fb_clone_ctx *ctx, const fb_image *source);
int fb_clone_set_mask(fb_clone_ctx *ctx, const fb_image *mask);

// Clones source and mask placed with their top-left corner at (x, y) of `dst` into
// `out` (first a copy of `dst`; the same pixels may be passed as both). For formats
// from 0x20000000 up the column is rounded up to even, for 4:2:0 the row as well.
// Work-plane samples beyond the destination replicate its edge; writes are clipped
// to it. 0; -2 no mask or source pixels; -101 formats differ; -102 sizes of `dst` and
// `out` differ; -103 the source is smaller than a component's box; -201; or the
// status of the last component (-1201 when it has no inside pixel).
int fb_clone_apply(fb_clone_ctx *ctx, const fb_image *dst, int x, int y, fb_image *out, void *reserved1,
                   void *reserved2);

// Work plane of the destination's plane k over the rectangle at (x0, y0) of w × h
// samples; coordinates beyond the image take its edge, subsampled chroma repeats
// over the pixels of its group. -101 for a plane the format lacks.
int fb_plane_extract(const fb_image *image, int k, int x0, int y0, uint8_t *plane, int pitch, int w, int h);
// Writes the w × h plane back at (x0, y0) of plane k, clipped to the image;
// subsampled chroma takes the value of each group's top-left pixel. -101 likewise.
int fb_plane_insert(fb_image *image, int k, int x0, int y0, const uint8_t *plane, int pitch, int w, int h);

#ifdef __cplusplus
}
#endif
