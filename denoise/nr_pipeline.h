#pragma once

// The processing driver and the two phases of tile work. nr_run turns the
// context's settings into a run record, prepares the per-call workspace, makes
// sure a noise profile is available, scales its curves and hands the image to the
// tile scheduler, which calls nr_tile_prepare (decompose the tile, fill its noise
// and edge maps) and nr_tile_finish (filter every level, rebuild, write) for each
// tile on the context's workers.
//
// Each tile's result depends only on the source inside the tile and its margins;
// a destination that shares pixels with the source is processed from an
// unprocessed copy of it, so in place equals out of place.

#include "nr_filter.h"
#include "nr_pool.h"
#include "nr_profile.h"
#include "nr_pyramid.h"

#ifdef __cplusplus
extern "C" {
#endif

struct nr_context;
struct nr_tile_job;

// Progress callback: percent (rising, at most 100), 0, the caller's value. A
// non-zero return stops the run and becomes its result.
typedef int (*nr_progress_fn)(int percent, int reserved, void *user);

// Working bytes of one tile are kept at or below this.
#define NR_TILE_BUDGET 3661824
// Minimum border of the filtering pyramids (the filter reads 8 samples beyond the core).
#define NR_TILE_BORDER 8

// Mode words: byte i is the mode byte of pyramid level i.
#define NR_MODE4_WORD 0x20202222u
#define NR_MODE6_WORD 0x21222226u

// Per-worker scratch of the workspace.
typedef struct nr_slot
{
    nr_noise_map maps[3][4]; // per plane and level; plane.data null when the level's mode byte is 0
    nr_plane edges;          // edge map on the grid of the coarsest luminance level
    uint8_t *luma_copy;      // unfiltered luminance core, when the luminance is left as it is
    int32_t luma_copy_pitch;
} nr_slot;

// Per-call buffers, allocated by nr_workspace_prepare and released by
// nr_workspace_free. The record remembers what it was made for, so any way out
// frees exactly what was allocated.
typedef struct nr_workspace
{
    int32_t slot_count; // NR_WORKER_COUNT once prepared
    int32_t luma_levels, chroma_levels;
    int32_t tile_width, tile_height;
    nr_slot slots[NR_WORKER_COUNT];
    nr_profile profile; // per-call copy of the noise profile
} nr_workspace;

// Read-only by every tile of a call.
typedef struct nr_run_record
{
    int32_t luma_curve[4];    // curve scales, 256 = x1
    int32_t luma_strength[4]; // strength x 256 / 100
    int32_t luma_detail[4];   // 256 + detail x 256 / 100
    int32_t chroma_curve[4];
    int32_t chroma_strength[4];
    int32_t chroma_detail[4];
    int32_t luma_levels;   // L: 2, 3 or 4
    int32_t chroma_levels; // C: 0..4
    int32_t reserved;      // 1
    uint8_t luma_modes[4]; // mode byte per level, adjusted for L
    uint8_t chroma_modes[4];
    int32_t filter_flag;
    int32_t luma_still; // every luminance keep factor is 256: the luminance stays exactly as it was
    nr_workspace *workspace;
    nr_pool *pool;
} nr_run_record;

// One tile from phase 1 to phase 2 of a batch.
typedef struct nr_tile_state
{
    void *memory;
    nr_tile_pyramid pyramid;
    nr_slot *slot;
    int32_t luma_levels, chroma_levels;
    const nr_run_record *run;
    int32_t number;
    int32_t status;
} nr_tile_state;

// Noise reduction of src into dst (records made by nr_image_from_offscreen or
// carrying layout words; same size and format, else -2). dst may be src. 0, -2,
// -101, -201, an estimation or tile error, or the callback's stop value. A size
// that is 0 after the layout's evenness rule copies src into dst and returns 0.
int nr_run(struct nr_context *ctx, nr_image *src, nr_image *dst, nr_progress_fn progress, void *user);

// Fills curve scales, strengths and detail scales of the run record from the
// context's settings (mode 6 sets the detail scale of level 0 to 256).
void nr_run_fill(const struct nr_context *ctx, nr_run_record *run);

// The mode word with the coarsest of `levels` levels taking byte 3.
uint32_t nr_mode_word_for_levels(uint32_t word, int32_t levels);

// Keep factor of a strength: 256 - strength, limited to 0..256.
int32_t nr_keep_factor(int32_t strength);

// Tile size for a W x H image: split into up to `workers` parts by the smallest
// factors (the height when it is not below the width), rounded up to 2^max(L, C),
// shrunk by that step until nr_tile_bytes fits NR_TILE_BUDGET, limited to W x H.
void nr_tile_size(int32_t width, int32_t height, int32_t workers, int32_t lumaLevels, int32_t chromaLevels,
                  uint32_t lumaWord, uint32_t chromaWord, uint32_t layout, int32_t *tileWidth,
                  int32_t *tileHeight);

// Estimated working bytes of one tile (64-bit).
int64_t nr_tile_bytes(int32_t tileWidth, int32_t tileHeight, int32_t lumaLevels, int32_t chromaLevels,
                      uint32_t lumaWord, uint32_t chromaWord, int32_t margin, uint32_t layout);

// Phase 1 on a worker: pyramid of the tile (x0, y0, x1, y1) (clipped to src), noise
// maps, edge map and detail scaling. The new tile state goes into job->tile also
// when this fails. 0, -2, -201 or a kernel error.
int nr_tile_prepare(struct nr_tile_job *job, void *memory, const nr_image *src, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1, int32_t number, const nr_profile *workProfile,
                    const nr_run_record *run);

// Phase 2 on a worker: filters and rebuilds every level and writes the tile's core
// into dst. Returns the tile's status or the first filter error (nothing written
// then); always frees the tile state.
int nr_tile_finish(nr_tile_state *tile, nr_image *dst);

// Frees a tile state and its pyramid without filtering; null is accepted.
void nr_tile_release(nr_tile_state *tile);

// Both phases of one tile in a row on the calling thread.
int nr_tile_run(const nr_image *src, nr_image *dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t number, const nr_profile *workProfile, const nr_run_record *run);

// Per-call buffers for src: per slot an edge map and the noise maps of the levels
// whose mode byte is not 0, and (keepLuma) a copy area for the luminance core.
// 0, -2, -201 (everything released).
int nr_workspace_prepare(void *memory, nr_workspace *ws, const nr_image *src, int32_t lumaLevels,
                         int32_t chromaLevels, uint32_t lumaWord, uint32_t chromaWord, int32_t keepLuma);
// Releases what the workspace holds and zeroes it; a zeroed record is accepted.
void nr_workspace_free(void *memory, nr_workspace *ws);

// Bytes of the coarsest level's edge map of a tile plus 16,384.
int64_t nr_tile_edge_bytes(int32_t tileWidth, int32_t tileHeight, int32_t lumaLevels);

// Fills the edge map from a coarsest luminance level of the same geometry:
// min(255, |Dyy| + |Dxx|) of the [1 2 1; -2 -4 -2; 1 2 1] kernels, 0 on the
// outermost rows and columns.
void nr_edge_map_fill(const nr_plane *coarsest, nr_plane *edges);

// Fills a noise map over the coarsest level's inner rectangle plus 4 samples on
// every side: curve[v >> (8 - log2 length)] of the coarsest sample v.
void nr_noise_map_fill(const nr_plane *coarsest, const nr_band *band, nr_noise_map *map);

#ifdef __cplusplus
}
#endif
