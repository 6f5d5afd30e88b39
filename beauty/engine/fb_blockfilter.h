#pragma once

// Edge-preserving block smoothing of one 8-bit level plane (unsigned Gaussian level
// or signed detail plane), in place and block by block in raster order: each block
// becomes a weighted mean of its neighbourhood's shifted copies, weighted by their
// dissimilarity through a 64-entry table, then blended with the unfiltered block so
// that `keep` / 256 of the detail survives. A weight plane made from the face mask
// scales the dissimilarity; blocks under weight 0 stay unchanged.
//
// Later blocks read the results of earlier ones, so a plane must be filtered by one
// thread in raster order; distinct planes may run concurrently. The neighbourhood
// of a block is read from a snapshot clipped to the level's buffer (edge samples
// repeated), so a plane needs no more than its 8-sample margins.

#include "fb_common.h"
#include "fb_level.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_ERR_SMOOTH_FLAGS = -800 // flags without the filter bit
};

// Smoothing flags of one level: 0x10 enables the filter, 0x04 selects the narrow
// search (radius 1 with 2 refinement steps) over the wide one (radius 3).
enum
{
    FB_SMOOTH_ENABLE = 0x10,
    FB_SMOOTH_NARROW = 0x04
};

// Weights by mask cell: content origin (4, 4), rx × ry plane samples per cell.
typedef struct fb_weight_plane
{
    uint8_t *data;
    int32_t pitch;
    int32_t width; // cells, borders included
    int32_t height;
    int32_t rx; // level samples per cell, 1 or more
    int32_t ry;
} fb_weight_plane;

// One level's request from the band pass.
typedef struct fb_smooth_level
{
    int32_t keep;            // 0 to 256: the fraction of detail kept, in 1/256
    int32_t plane;           // 0 luma
    int32_t level;           // 0 the finest
    int32_t flags;           // one byte, FB_SMOOTH_*
    const fb_level *coarser; // next coarser Gaussian level, or null (not read)
} fb_smooth_level;

// Filter parameters derived from a request.
typedef struct fb_smooth_params
{
    int32_t keep;
    int32_t h;    // threshold
    int32_t v;    // block size, 8 or 4
    int32_t flat; // flat factor, always 0
    int32_t R;    // search radius
    int32_t Q;    // refinement steps
    const fb_level *coarser;
} fb_smooth_params;

// The dissimilarity weight table: 64 entries from 16 down to 0.
typedef struct fb_weight_table
{
    const uint8_t *data;
    int32_t length;
} fb_weight_table;

enum
{
    FB_SMOOTH_SCRATCH_BYTES = 4096
};

// Sets the handle to the table and length 64. Returns 0.
int fb_smooth_weights_table(void *mem, fb_weight_table *out);
// Clears the handle.
void fb_smooth_weights_release(void *mem, fb_weight_table *table);

// (Σ over the 8 × 8 window of |a - b|)² >> 6; samples unsigned for 0x10, signed for
// 0x110; 0 for any other type. Pitches in samples.
int fb_block_sad(const uint8_t *a, int pitchA, const uint8_t *b, int pitchB, uint32_t type);

// Table index of a candidate: (c × cost + 8192) >> 14 with c = (h × 256 + S / 2) / S,
// in 64 bits and saturated to INT32_MAX; an index of 64 or more drops the candidate.
// S of 0 or less gives INT32_MAX.
int fb_smooth_weight_index(int h, int S, int cost);

// Fills the smoothing parameters of a request (the table of block sizes, radii and
// thresholds by plane, level and flags). 0, or -800 for flags without 0x10.
int fb_smooth_derive(const fb_smooth_level *request, fb_smooth_params *out);

// The block grid of a smoothing run over part of a larger content: the content whose
// grid is used (its size decides the starting offsets and the loop ends, and its top-left
// block reads weight-plane cell (4, 4)), where that content starts in the smoothed level's
// content coordinates, and the content rows [firstRow, endRow) whose blocks run (a block
// runs when it meets them).
typedef struct fb_smooth_grid
{
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
    int32_t firstRow;
    int32_t endRow;
} fb_smooth_grid;

// Smooths the level: 0 at once for keep 256 or flags 0; -800 for flags without
// 0x10 (nothing changed); else fb_smooth_blocks' status. src and dst may be the
// same level (the system's use).
int fb_smooth_setup(void *mem, const fb_level *src, const fb_weight_plane *weights,
                    const fb_smooth_level *request, fb_level *dst);

// fb_smooth_setup on the level in place, with the blocks of a grid (null: the level's
// own content, every row).
int fb_smooth_setup_grid(void *mem, fb_level *level, const fb_weight_plane *weights,
                         const fb_smooth_level *request, const fb_smooth_grid *grid);

// The block loop in place over the blocks of the grid that meet its rows; the weight
// plane is the grid's. 0, or -201 when the scratch cannot be allocated (nothing changed).
int fb_smooth_grid_blocks(void *mem, fb_level *level, const fb_weight_plane *weights,
                          const fb_smooth_params *params, const fb_smooth_grid *grid);

// The block loop over the level's content. When src and dst differ, src's content
// with 8 samples more on every side is first copied into dst, and the blocks then
// run in place on dst (the result is the one-level result). 0, or -201 when the scratch
// cannot be allocated (nothing changed).
int fb_smooth_blocks(void *mem, const fb_level *src, const fb_weight_plane *weights,
                     const fb_smooth_params *params, fb_level *dst);

// Filters the v × v block at src (dst: where its result goes; may be src). The
// 8 × 8 window is centred on the block; the neighbourhood reaches R + Q samples
// beyond it. bounds: the readable buffer relative to the block's top-left sample
// (reads outside it take the nearest edge sample), or null for no clipping. The
// scratch holds at least FB_SMOOTH_SCRATCH_BYTES; a request that would not fit it
// (R + Q above 8) leaves the block unchanged.
void fb_smooth_block(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, uint32_t type, int v,
                     int Q, int R, int keep, int S, int h, const fb_weight_table *table, uint8_t *scratch,
                     int scratchSize, const fb_rect *bounds);

#ifdef __cplusplus
}
#endif
