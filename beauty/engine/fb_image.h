#pragma once

// The beauty engine's image record: one 64-byte layout, shared with the face kit,
// for packed and planar YCbCr images. The memory wrappers and the row copier live
// here too. Functions are thread-safe on distinct records.
//
// Packed records keep their pitch in pitch[0] and their pixels (and allocation
// base) in `data`. Planar records keep the allocation base in `data` until they are
// bound; binding a three-plane record writes the pitches of planes 2 and 3 over it
// (pitch_hi), so a bound record must never be freed. The accessors bind private
// copies; only fb_image_offset stores a bound record back, and such a view is never
// freed. C++ callers use fb::ImageBuffer (owning) and fb::ImageView (bound view).

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_image
{
    int32_t width;
    int32_t height;
    uint32_t format; // format word
    uint32_t reserved;
    int32_t pitch[2]; // packed: pitch[0] is the row pitch; planar: planes 0 and 1
    union {
        uint8_t *data;       // packed: first pixel; planar before binding: allocation base
        int32_t pitch_hi[2]; // planar three-plane after binding: pitches of planes 2 and 3
    };
    uint8_t *plane[4]; // planar after binding; plane 3 is never set or read
} fb_image;

// The engine's plane descriptor: the same layout with an internal format code (0-10)
// in place of the format word.
typedef struct fb_image_desc
{
    int32_t width;
    int32_t height;
    uint32_t code;
    uint32_t reserved;
    int32_t pitch[2];
    union {
        uint8_t *data;
        int32_t pitch_hi[2];
    };
    uint8_t *plane[4];
} fb_image_desc;

// Memory handle: null (always, in this program) takes the C heap; otherwise it
// points to an fb_allocator whose functions serve every allocation and release made
// with that handle (tests count and refuse allocations through one).
typedef struct fb_allocator
{
    void *(*alloc)(void *user, size_t size);
    void (*release)(void *user, void *ptr);
    void *user;
} fb_allocator;

void *fb_mem_alloc(void *mem, int size);
// A cleared block (large ones come zeroed from the system without a pass over them).
void *fb_mem_calloc(void *mem, int size);
void fb_mem_free(void *mem, void *ptr);
void fb_mem_copy(void *dst, const void *src, int n);
void fb_mem_set(void *buf, int value, int n);

// n rounded up to a multiple of 4.
static inline int fb_align4(int n) { return (n + 3) & ~3; }

// Copies `rows` rows of `rowBytes` bytes; nothing when dst == src or rows is 0.
void fb_copy_rows(uint8_t *dst, int dstPitch, const uint8_t *src, int srcPitch, int rowBytes, int rows);

// Fills size and format, sets pitch[0] and allocates an uncleared pixel block into
// `data`. Plane pointers are left as they were (clear the record first). -101 for a
// packed family other than 4:2:2 or an unknown planar family (nothing allocated),
// -201 on allocation failure (data null).
int fb_image_alloc(void *mem, fb_image *image, uint32_t format, int width, int height);

// Frees the block named by `data` and clears it; null is accepted. Never call it on
// a bound three-plane record or a view.
void fb_image_free(void *mem, fb_image *image);

// Derives plane pointers and pitches of a planar record from its allocation base.
// Nothing for packed records or when plane[0] is already set. -101 unknown family.
int fb_image_bind_planes(fb_image *image);

// Copies every pixel. 0 at once for the same record; -101 when the format words
// differ and -102 when the sizes differ, with dst untouched.
int fb_image_copy(const fb_image *src, fb_image *dst);

// Turns the record into a view whose pixel (0, 0) is the former pixel (x, y);
// planar records are bound first. Width and height are left to the caller.
int fb_image_offset(fb_image *image, int x, int y);

// The pixel as Y << 16 | Cb << 8 | Cr (grey: sample << 16); 0 for a format without
// a rule. Coordinates are not checked in release builds.
uint32_t fb_image_get_pixel(const fb_image *image, int x, int y);

// Copies the descriptor and replaces its internal code by the format word (0 for a
// code outside 0-10).
void fb_image_wrap(fb_image *dst, const fb_image_desc *src);

#ifdef __cplusplus
}

static_assert(sizeof(fb_image) == 64, "fb_image is a shared 64-byte layout");
static_assert(offsetof(fb_image, width) == 0 && offsetof(fb_image, height) == 4, "size fields");
static_assert(offsetof(fb_image, format) == 8, "format word");
static_assert(offsetof(fb_image, pitch) == 16, "pitches of planes 0 and 1");
static_assert(offsetof(fb_image, data) == 24 && offsetof(fb_image, pitch_hi) == 24, "pointer or pitches 2 and 3");
static_assert(offsetof(fb_image, plane) == 32, "plane pointers");
static_assert(sizeof(fb_image_desc) == 64 && offsetof(fb_image_desc, code) == 8 &&
                  offsetof(fb_image_desc, data) == 24 && offsetof(fb_image_desc, plane) == 32,
              "fb_image_desc shares the fb_image layout");
#endif
