#pragma once

// Level planes: one component with margins around its content (the window), so
// that filters and resampling kernels may read beyond the window without bounds
// tests. Transfers between fb_image pixels and such planes, margin mirroring, the
// split and merge of packed and semi-planar layouts, and per-sample arithmetic on
// 8-bit planes. Pitches count samples. Thread-safe on distinct buffers.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_level
{
    uint8_t *data;    // sample buffer, owned once allocated here
    uint32_t type;    // FB_SAMPLE_U8, FB_SAMPLE_S8 (detail planes) or FB_SAMPLE_U16
    int32_t width;    // buffer, margins included
    int32_t height;
    int32_t pitch;    // samples per row
    int32_t left, top, right, bottom; // margins; left and top place the window
    int32_t context_x, context_y;     // the window's first sample in the level's image
    int32_t image_width, image_height; // the whole image at this level
} fb_level;

// The five leading fields of fb_level: a sub-rectangle of a buffer, never owning.
typedef struct fb_plane_view
{
    uint8_t *data;
    uint32_t type;
    int32_t width;
    int32_t height;
    int32_t pitch;
} fb_plane_view;

enum
{
    FB_MERGE = 0, // planes to the packed image (store)
    FB_SPLIT = 1  // packed image to planes (load)
};

void fb_fill4(int32_t values[4], int value);

// Sets buffer size and type; without a buffer yet sets pitch = fb_align4(width) and
// allocates a cleared pitch × height block. A record with a buffer keeps it and its
// pitch. 0 or -201 (fields kept, data null).
int fb_level_alloc(void *mem, fb_level *level, uint32_t type, int width, int height);
// Context (0, 0), the image size, margins (null: zeros), then a buffer of
// margins + size.
int fb_level_create(void *mem, fb_level *level, uint32_t type, const int32_t margins[4], const int32_t size[2],
                    int imageWidth, int imageHeight);
// Margins (null: zeros) and a buffer of window size plus margins; context and image
// size untouched.
int fb_level_alloc_margins(void *mem, fb_level *level, uint32_t type, const int32_t margins[4], int width,
                           int height);
// Frees the buffer and clears the pointer; null is accepted.
void fb_level_free(void *mem, fb_level *level);
// Moves the window inside the buffer: margins left and top follow the context.
void fb_level_set_context(fb_level *level, int cx, int cy);
fb_plane_view *fb_level_content_view(fb_plane_view *out, const fb_level *level);

// Copies the window view's samples to or from the external buffer at pixel x, row y
// (externalPitch in samples). Step 1 copies rows; a larger step takes component
// `index` of every step-th sample. direction FB_SPLIT loads the level.
void fb_level_transfer(const fb_plane_view *window, uint8_t *external, int externalPitch, uint32_t externalType,
                       int step, int index, int x, int y, int direction);
// fb_level_transfer of the window at the level's context; nothing when the context
// lies at or beyond the image's width or height.
void fb_level_transfer_rect(fb_level *level, int direction, uint8_t *external, int externalPitch,
                            uint32_t externalType, int step, int index);
// plane[x] <-> external[index + x × step] on every row, for 1- and 2-byte samples;
// -701 for other sizes. Pitches in samples.
int fb_plane_deinterleave(uint8_t *external, int externalPitch, uint8_t *plane, int planePitch, int width,
                          int height, int step, int index, uint32_t type, int direction);

// Fills the buffer outside the area [left, right) × [top, bottom) by reflection
// without repeating the edge sample; rows are mirrored whole, after the columns, so
// corners come from the mirrored sides. Where the area is narrower than the band to
// fill, the horizontal (vertical) extent stops at 2 × right - left (2 × bottom -
// top). 1-byte samples only; reflections that would leave the buffer take its edge.
void fb_plane_mirror_edges(uint8_t *buffer, int width, int height, int pitch, uint32_t type, const fb_rect *area);
// fb_plane_mirror_edges over the level's valid area (its image samples, clipped to
// the buffer) widened by extraRight and extraBottom.
void fb_level_mirror_margins(fb_level *level, int extraRight, int extraBottom);

// Split (direction FB_SPLIT) and merge of packed rows. width counts luma samples
// (even; a multiple of 8 for the groups layout); planes[0..2] are Y, Cb, Cr.
void fb_split_yuyv(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3], int width,
                   int height, int direction);
void fb_split_yvyu_rev(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                       int width, int height, int direction);
void fb_split_uyvy(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3], int width,
                   int height, int direction);
void fb_split_yuv_groups(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                         int width, int height, int direction);
// Three-byte pixels: c0 c1 c2 to three planes in storage order; width in pixels.
void fb_split_packed3(uint8_t *packed, int packedPitch, uint8_t *const planes[3], const int32_t pitches[3],
                      int width, int height, int direction);
// Semi-planar chroma rows: first and second byte of each pair; width in pairs.
void fb_split_pairs(uint8_t *packed, int packedPitch, uint8_t *const planes[2], const int32_t pitches[2], int width,
                    int height, int direction);

// Luma alone: direction FB_SPLIT extracts, FB_MERGE writes back. width in pixels.
void fb_luma_from_groups(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                         int direction);
void fb_luma_from_yvyu_rev(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                           int direction);
void fb_luma_from_yyuv(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                       int direction);
// Computed luma; writing back adds the plane's change Y' - Y to each colour.
void fb_luma_from_rgb(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                      int direction);
void fb_luma_from_bgr(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                      int direction);
void fb_luma_from_rgb565(uint8_t *packed, int packedPitch, uint8_t *plane, int planePitch, int width, int height,
                         int direction);

// out = saturate(a - b) to -128..127; types 0x10, 0x10, 0x110, else -701.
int fb_plane_diff(const uint8_t *a, int pitchA, uint32_t typeA, const uint8_t *b, int pitchB, uint32_t typeB,
                  uint8_t *out, int pitchOut, uint32_t typeOut, int width, int height);
// out = saturate(a + detail) to 0..255; types 0x10, 0x110, 0x10, else -701.
int fb_plane_add_detail(const uint8_t *a, int pitchA, uint32_t typeA, const uint8_t *detail, int pitchD,
                        uint32_t typeD, uint8_t *out, int pitchOut, uint32_t typeOut, int width, int height);
// dst = saturate((gain × src + 128) >> 8) (gain 256 = 1, returns at once); types
// equal, 0x10 or 0x110, else -701. src and dst may be the same plane.
int fb_plane_gain(const uint8_t *src, int srcPitch, uint32_t srcType, uint8_t *dst, int dstPitch, uint32_t dstType,
                  int width, int height, int gain);

#ifdef __cplusplus
}

static_assert(sizeof(fb_level) == 56, "fb_level layout");
static_assert(offsetof(fb_level, type) == 8 && offsetof(fb_level, width) == 12 && offsetof(fb_level, height) == 16 &&
                  offsetof(fb_level, pitch) == 20,
              "fb_level plane fields");
static_assert(offsetof(fb_level, left) == 24 && offsetof(fb_level, bottom) == 36, "fb_level margins");
static_assert(offsetof(fb_level, context_x) == 40 && offsetof(fb_level, image_width) == 48 &&
                  offsetof(fb_level, image_height) == 52,
              "fb_level context and image size");
static_assert(sizeof(fb_plane_view) == 24 && offsetof(fb_plane_view, pitch) == 20,
              "fb_plane_view is the leading fields of fb_level");
#endif
