#pragma once

// Status codes, layout words and the allocator hook shared by every part of the
// noise reduction library. Plain C interface; no state.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum nr_status
{
    NR_OK = 0,
    NR_ERR_ARGUMENT = -2,   // null record or context, bad geometry
    NR_ERR_FORMAT = -101,   // pixel format or layout refused
    NR_ERR_MISMATCH = -103, // records differ, or a size the layout cannot hold
    NR_ERR_MEMORY = -201,
    NR_ERR_MODE = -401,
    NR_ERR_SAMPLES = -701, // planes of the wrong sample kind
    NR_ERR_FILTER = -801
};

// Direction flag of the split and merge kernels.
enum nr_direction
{
    NR_MERGE = 0, // planes to image
    NR_SPLIT = 1  // image to planes
};

// Layout words. Bits 0-3 components, 4-7 bytes per sample, 8 signed samples,
// 28 planar or semi-planar; the class is the word masked with NR_CLASS_MASK.
enum
{
    NR_LAYOUT_444 = 0x13u,
    NR_LAYOUT_YUYV = 0x20000013u,
    NR_LAYOUT_UYVY = 0x21000013u,
    NR_LAYOUT_I420 = 0x50000013u,
    NR_LAYOUT_NV12 = 0x51000013u,
    NR_LAYOUT_NV21 = 0x52800013u,

    NR_PLANE_U8 = 0x10u, // work plane of unsigned samples
    NR_PLANE_S8 = 0x110u // work plane of signed samples (Laplacian levels)
};

#define NR_CLASS_MASK 0xef000000u
#define NR_CLASS_444 0x00000000u
#define NR_CLASS_YUYV 0x20000000u
#define NR_CLASS_UYVY 0x21000000u
#define NR_CLASS_BLOCK_422 0x22000000u
#define NR_CLASS_I420 0x40000000u
#define NR_CLASS_NV12 0x41000000u
#define NR_CLASS_NV21 0x42000000u
#define NR_PLANAR_BIT 0x10000000u
#define NR_SIGNED_BIT 0x100u

// Most pyramid levels of any plane (the estimation uses one level more than
// filtering, which uses at most four).
#define NR_MAX_LEVELS 5

static inline uint32_t nr_layout_class(uint32_t word)
{
    return word & NR_CLASS_MASK;
}
static inline int nr_layout_components(uint32_t word)
{
    return (int)(word & 0xfu);
}
static inline int nr_layout_sample_bytes(uint32_t word)
{
    return (int)((word >> 4) & 0xfu);
}
static inline int nr_layout_is_signed(uint32_t word)
{
    return (word & NR_SIGNED_BIT) != 0;
}
static inline int nr_layout_is_planar(uint32_t word)
{
    return (word & NR_PLANAR_BIT) != 0;
}

// YUYV and every 4:2:0 layout: chroma at half width and half height.
static inline int nr_layout_is_420(uint32_t word)
{
    return nr_layout_class(word) == NR_CLASS_YUYV || (word & 0xe0000000u) == 0x40000000u;
}

// The other packed 4:2:2 layouts: chroma at half width, full height.
static inline int nr_layout_is_422(uint32_t word)
{
    return (word & 0xe0000000u) == 0x20000000u && nr_layout_class(word) != NR_CLASS_YUYV;
}

// Chroma subsampling shifts of a layout (0 or 1 on each axis).
static inline void nr_layout_subsampling(uint32_t word, int *shiftX, int *shiftY)
{
    const int is420 = nr_layout_is_420(word);
    *shiftX = is420 || nr_layout_is_422(word);
    *shiftY = is420;
}

// The allocator hook: every allocation of the library passes the memory handle
// given at context creation. Any handle, null included, means the plain heap.
void *nr_alloc(void *memory, size_t bytes);
void *nr_alloc_zeroed(void *memory, size_t bytes);
void nr_free(void *memory, void *block); // null is accepted

#ifdef __cplusplus
}
#endif
