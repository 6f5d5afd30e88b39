#pragma once

// Face region analysis: turns an image and a list of faces into one 8-bit
// face-region plane at a reduced scale of the image, in which the skin region of
// every face is non-zero and everything else is 0.
//
// This is the whole interface the beauty engine includes. Every operation returns
// 0 or one of the negative FRA_E_ codes below; nothing is thrown. The library keeps
// no global state: two contexts may be used from two threads at once, one context
// from one thread at a time. The caller's image planes and face arrays are only read
// during a call and nothing of them is kept.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Status codes shared by all operations of the library.
enum
{
    FRA_OK = 0,
    FRA_E_SIDE = -2,            // cached build: output plane or combined mask with a side below 1
    FRA_E_NOMEM = -201,         // out of memory
    FRA_E_SIZE_MISMATCH = -202, // two planes that must have the same size differ
    FRA_E_NO_SEED = -1001,      // skin growing found no skin-coloured seed in its prior
    FRA_E_FACE_SIZE = -4000,    // face below 1 pixel along its axis, or an image too small
    FRA_E_SCALE = -4001,        // a scale of 0, or a segmentation without foreground weight
    FRA_E_ARG = -4002,          // invalid size or argument
    FRA_E_NULL = -4003,         // a required pointer is null
    FRA_E_FORMAT = -4004,       // image format not accepted
    FRA_E_NO_FACES = -4005,     // no faces
    FRA_E_GRAPH_SIZE = -4007,   // max-flow graph of more than 81,920 nodes
    FRA_E_FACE_SLOTS = -4008,   // cached build: more than 20 faces, or a slot above 19
    FRA_E_MASK_SIZE = -4009,    // caller-supplied output plane of the wrong size
    FRA_E_NO_RECTS = -4010,     // face list without rectangles
    FRA_E_SEED_GRID = -4012     // skin-growing seed grid does not fit the work image
};

// Pixel formats of fra_input. The build operations accept 33, 48, 49, 50, 64 and
// 65; 16 and 32 are the library's own work formats and are refused as input.
enum
{
    FRA_FORMAT_BGR24 = 16,   // packed B, G, R; one plane
    FRA_FORMAT_YCBCR24 = 32, // packed full-range Y, Cb, Cr; one plane
    FRA_FORMAT_YUYV = 33,    // packed 4:2:2, Y0 U Y1 V per pixel pair; one plane
    FRA_FORMAT_NV21 = 48,    // 4:2:0, Y plane and interleaved V, U plane of half width and height
    FRA_FORMAT_NV12 = 49,    // 4:2:0, Y plane and interleaved U, V plane of half width and height
    FRA_FORMAT_I420 = 50,    // 4:2:0, Y, U and V planes
    FRA_FORMAT_NV16 = 64,    // 4:2:2, Y plane and interleaved chroma plane of half width, full height
    FRA_FORMAT_I422 = 65     // 4:2:2, Y, U and V planes
};

// Rectangle in pixels; width = right - left, height = bottom - top.
typedef struct fra_rect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} fra_rect;

// The image to analyse (never written by the library). Planes not used by the
// format are null; pitches are bytes from one row of a plane to the next.
typedef struct fra_input
{
    int32_t format;
    int32_t width;
    int32_t height;
    uint8_t *plane[4];
    int32_t pitch[4];
} fra_input;

// One face outline: count (x, y) pairs of int32. The library understands 95 points
// (the facial-outline layout), 16 key points and 4 points (two eye centres, then two
// mouth corners); a null pointer or a count of 0 means no outline.
typedef struct fra_outline
{
    const int32_t *points;
    int32_t count;
} fra_outline;

// The faces, owned by the caller and only read. rolls and outlines may be null
// (roll 0, no outline). Roll angles are whole degrees 0..359, counter-clockwise:
// at 90 the top of the head points to the left of the image.
typedef struct fra_faces
{
    const fra_rect *rects;
    const int32_t *rolls;
    const fra_outline *outlines;
    int32_t count;
} fra_faces;

// The output plane. data null asks the library to allocate; pitch is at least the
// width. The valid area is set to 0 when the library allocates a plane.
typedef struct fra_mask
{
    uint8_t *data;
    int32_t pitch;
    int32_t width;
    int32_t height;
    int32_t valid_left;
    int32_t valid_top;
    int32_t valid_width;
    int32_t valid_height;
} fra_mask;

// Analyser context; made by fra_create, released by fra_destroy.
typedef struct fra_context fra_context;

// Makes a context. mem is the caller's memory handle: kept and handed on, never
// used (all memory comes from the C heap). 0 or FRA_E_NOMEM; *out is set only on
// success.
int fra_create(void *mem, fra_context **out);

// Releases the context and everything it holds, including a plane that
// fra_build_mask allocated; null is accepted.
void fra_destroy(fra_context *ctx);

// Builds the face-region plane for all faces afresh. A caller-supplied plane must
// have sides of at least 1, image width / mask width == image height / mask height
// (integer division) and a pitch of at least its width, else FRA_E_MASK_SIZE with
// the plane untouched. The plane is cleared before any face is drawn, so after a
// later failure it holds the faces finished so far.
int fra_build_mask(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask);

// The same for at most 20 faces, with per-face state kept in ctx between calls for
// a sequence of related images. A call with no faces clears the kept state.
int fra_build_mask_cached(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask);

#ifdef __cplusplus
}
#endif

// The records cross the library's edge: their layout is fixed.
#ifdef __cplusplus
#define FRA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define FRA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

FRA_STATIC_ASSERT(sizeof(fra_rect) == 16 && offsetof(fra_rect, left) == 0 && offsetof(fra_rect, top) == 4 &&
                      offsetof(fra_rect, right) == 8 && offsetof(fra_rect, bottom) == 12,
                  "fra_rect layout");
FRA_STATIC_ASSERT(offsetof(fra_input, format) == 0 && offsetof(fra_input, width) == 4 &&
                      offsetof(fra_input, height) == 8 && offsetof(fra_input, plane) < offsetof(fra_input, pitch) &&
                      sizeof(((fra_input *)0)->plane) == 4 * sizeof(uint8_t *) &&
                      sizeof(((fra_input *)0)->pitch) == 16,
                  "fra_input layout");
FRA_STATIC_ASSERT(offsetof(fra_outline, points) == 0 && offsetof(fra_outline, count) == sizeof(void *),
                  "fra_outline layout");
FRA_STATIC_ASSERT(offsetof(fra_faces, rects) == 0 && offsetof(fra_faces, rolls) == sizeof(void *) &&
                      offsetof(fra_faces, outlines) == 2 * sizeof(void *) &&
                      offsetof(fra_faces, count) == 3 * sizeof(void *),
                  "fra_faces layout");
FRA_STATIC_ASSERT(offsetof(fra_mask, data) == 0 && offsetof(fra_mask, pitch) == sizeof(void *) &&
                      offsetof(fra_mask, width) == sizeof(void *) + 4 &&
                      offsetof(fra_mask, height) == sizeof(void *) + 8 &&
                      offsetof(fra_mask, valid_left) == sizeof(void *) + 12 &&
                      offsetof(fra_mask, valid_height) == sizeof(void *) + 24,
                  "fra_mask layout");
#if UINTPTR_MAX == 0xffffffffffffffffu
FRA_STATIC_ASSERT(sizeof(fra_input) == 64 && offsetof(fra_input, plane) == 16 && offsetof(fra_input, pitch) == 48,
                  "fra_input size on 64-bit targets");
FRA_STATIC_ASSERT(sizeof(fra_outline) == 16 && sizeof(fra_faces) == 32 && sizeof(fra_mask) == 40,
                  "record sizes on 64-bit targets");
#endif
#undef FRA_STATIC_ASSERT
