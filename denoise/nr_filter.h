#pragma once

// The per-level block filter: filters one work plane of one pyramid level in
// place, block by block in raster order. A block whose surroundings are flat
// against the local noise level becomes a smooth estimate (its window mean, or the
// coarser level enlarged by two); any other block becomes the weighted mean of the
// similar blocks in a small search window. A keep factor blends part of the
// unfiltered samples back. The level's mode byte selects block size, search
// pattern and flatness test.
//
// Planes are NR_PLANE_U8 or NR_PLANE_S8 with borders (margins) of at least 8
// samples: the filter reads and writes up to 8 samples beyond the inner rectangle.
// Results depend on the raster order (later blocks see filtered earlier ones), so
// one plane is filtered by one thread; distinct planes may run in parallel.

#include "nr_plane.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NR_FILTER_WORK_BYTES 4096
#define NR_WEIGHT_TABLE_LENGTH 64

// Noise values of a level on the grid of the coarsest luminance level: value of
// grid position (gx, gy) at plane sample (left + gx, top + gy); level inner
// coordinates map to the grid by >> shift_x and >> shift_y.
typedef struct nr_noise_map
{
    nr_plane plane;  // NR_PLANE_U8
    int32_t band;    // band number of the curve the values come from (s), 0..3
    int32_t shift_x; // halvings between the filtered level and the grid
    int32_t shift_y;
} nr_noise_map;

// What the caller hands over for one plane of one level.
typedef struct nr_level_params
{
    int32_t keep;            // 0..256: share of the unfiltered samples kept; 256 leaves the plane
    int32_t plane;           // 0 luminance, any other value chrominance
    int32_t level;           // 0 = finest
    int32_t mode;            // the level's mode byte
    int32_t flag;            // filter flag of the run (not used by this filter)
    const nr_plane *coarser; // next coarser Gaussian level (luminance below the top), or null
    const nr_plane *edges;   // edge map on the noise map's grid, or null
} nr_level_params;

// Settings derived from the mode byte.
typedef struct nr_block_params
{
    int32_t keep;
    int32_t distance_scale; // T
    int32_t block_size;     // B: 8 or 4
    int32_t flat_factor;    // F, 0 = no flatness test
    int32_t search_radius;  // Rs
    int32_t extension;      // Re: steps of the extension search
    const nr_plane *coarser;
    const nr_plane *edges;
} nr_block_params;

typedef struct nr_weight_table
{
    const uint8_t *weights;
    int32_t length;
} nr_weight_table;

// Filters src into dst (the same plane in the pipeline). 0; -801 for a mode byte
// whose high nibble is not 0, 1 or 2; -201 when the work block cannot be
// allocated; -2 for null records, margins below 8, a noise map, edge map or
// coarser level that does not cover the grid positions the blocks read, a band
// number outside 0..3, or a distinct dst of another geometry. A keep factor of 256
// leaves src as it is (a distinct dst receives a copy of the whole plane); a high
// nibble of 0 returns 0 and leaves the planes as they are; planes of another
// layout word are not filtered.
int nr_level_filter(void *memory, const nr_plane *src, const nr_noise_map *map, const nr_level_params *params,
                    nr_plane *dst);

// Derives the block settings from the level's parameters and the noise map's band
// number s. 0, -801 for a high nibble other than 1 or 2.
int nr_block_params_derive(const nr_level_params *params, int32_t band, nr_block_params *out);

// The block loop over the inner rectangle. The geometry must already be checked
// as nr_level_filter does. 0 or -201.
int nr_level_filter_plane(void *memory, const nr_plane *src, const nr_noise_map *map,
                          const nr_block_params *params, nr_plane *dst);

// Flat test and flat estimate of one block at src (top-left sample). coarse points
// at the coarser level's sample at the block's coarse position, or is null.
// threshold is t: flat when the window variance is at most t (at most t / 4 on the
// coarser level). Returns 1 when the block is flat (and written where an estimate
// applies), 0 when it is not.
int nr_flat_block(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t blockSize,
                  const uint8_t *coarse, int32_t coarsePitch, int32_t keep, uint32_t layout,
                  int32_t threshold);

// Block matching of one block at src into dst: copies a patch around the block
// into the work block, searches the candidates, weighs them by distance and writes
// the weighted mean blended with the keep factor. Reads the plane only through the
// patch. Nothing happens for a work block smaller than NR_FILTER_WORK_BYTES, a
// search radius above 4 or a layout other than NR_PLANE_U8 and NR_PLANE_S8.
void nr_block_match(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, uint32_t layout,
                    int32_t blockSize, int32_t extension, int32_t searchRadius, int32_t keep,
                    int32_t strength, int32_t distanceScale, const nr_weight_table *table, uint8_t *work,
                    int32_t workSize);

// Distance of two 8 x 8 windows: (sum of absolute differences)^2 >> 6, of unsigned
// (NR_PLANE_U8) or signed (NR_PLANE_S8) samples; 0 for any other layout word.
int32_t nr_block_distance(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB,
                          uint32_t layout);

// Sum S and spread 64 * sum(v^2) - S^2 (4096 times the variance) of an 8 x 8
// window of unsigned or signed samples.
void nr_block_stats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *spread, uint32_t layout);

// The 64-entry weight table, indexed by the scaled block distance.
int nr_weight_table_get(nr_weight_table *table);
void nr_weight_table_release(nr_weight_table *table);

// Related block operations outside the filter path.

// Appends (dx, dy, distance) to a candidate list of `count` entries (offsets as
// x, y pairs) and returns the new entry's index.
int32_t nr_candidate_push(int32_t *offsets, int32_t *distances, int32_t *count, int32_t dx, int32_t dy,
                          int32_t distance);

// 8 x 8 distance from the SADs of the four 4 x 4 quarters, Q their total: 2^31 - 1
// when 32 x the smallest quarter is below the largest, else
// (Q^2 >> 6) * (largest + 1) / (2 * smallest + 2).
int32_t nr_block_distance_balanced(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB,
                                   uint32_t layout);
// The same with both quarter SADs divided by 4 first when the largest exceeds 1024.
int32_t nr_block_distance_balanced_fast(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB,
                                        uint32_t layout);

// Blends an 8 x 8 unsigned block towards a second one by f = d * 2^17 / c (Q17):
// each byte a + (((b - a) * f + 2^16) >> 17). In place (dst == a) it does nothing
// for f < 1024 and copies the second block for f > 128,000. c <= 0 does nothing.
void nr_block_blend(uint8_t *dst, int32_t dstPitch, const uint8_t *a, int32_t pitchA, const uint8_t *b,
                    int32_t pitchB, int32_t d, int32_t c);

// SADs of an 8 x 8 unsigned block against itself shifted by one row, one column or
// one diagonal step (down-right, or down-left for the second diagonal); the block
// must have one more row and column around it. With `halves` null the result is
// SAD^2 >> 6; otherwise the plain SADs of the two halves (top and bottom for the
// vertical shift, left and right otherwise) are stored and their total returned.
int32_t nr_block_shift_sad_vertical(const uint8_t *block, int32_t pitch, int32_t *halves);
int32_t nr_block_shift_sad_horizontal(const uint8_t *block, int32_t pitch, int32_t *halves);
int32_t nr_block_shift_sad_diagonal(const uint8_t *block, int32_t pitch, int32_t *halves);
int32_t nr_block_shift_sad_antidiagonal(const uint8_t *block, int32_t pitch, int32_t *halves);

// Copies `rows` rows of `words` 32-bit words; pitches in words.
void nr_copy_words(uint32_t *dst, int32_t dstPitch, const uint32_t *src, int32_t srcPitch, int32_t words,
                   int32_t rows);

#ifdef __cplusplus
}
#endif
