#pragma once

// The noise reduction context: its allocator handle, the worker pool, the kept
// noise profile and its export block, the settings that the level setters change
// and the per-call workspace. One calling thread at a time.

#include "nr_pipeline.h"
#include "nr_pool.h"
#include "nr_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

// Settings of one plane kind (luminance or chrominance).
typedef struct nr_plane_settings
{
    int32_t threshold;            // noise-curve scale, 50 = x1
    int32_t strength;             // percentage of attenuation
    int32_t detail;               // percentage by which curves and Laplacian levels are raised
    int32_t threshold_offsets[4]; // added per pyramid level 0..3
    int32_t strength_offsets[4];
    int32_t detail_offsets[4];
} nr_plane_settings;

typedef struct nr_context
{
    void *memory;           // allocator handle passed to every allocation
    nr_pool *pool;          // four workers, made by nr_create_ex
    nr_profile profile;     // kept profile, used by the next run
    uint32_t *export_block; // NR_PROFILE_WORDS words
    int32_t mode;           // filter mode, 4 or 6
    nr_plane_settings luma;
    nr_plane_settings chroma;
    int32_t last_luma_levels; // level counts of the last run, for releasing its workspace
    int32_t last_chroma_levels;
    nr_workspace workspace; // buffers of one nr_process call, empty between calls
    nr_hist_set *stats;     // histograms of the accumulating estimation, or null
} nr_context;

// Sets the default settings: mode 6; luminance threshold 50, strength 80, detail
// 20; chrominance threshold 50, strength 90, detail 20; every offset 0 except the
// detail offset of level 3, -20. Nothing else changes.
void nr_context_set_defaults(nr_context *ctx);

// Initialises a record: zeroes it, keeps the memory handle, sets the defaults,
// creates the kept profile's tables (profile empty) and the export block; no pool.
// 0, -2, -201; on failure everything built so far is released.
int nr_context_init(void *memory, nr_context *ctx);

// Releases what nr_context_init, the accumulating estimation and a call's
// workspace allocated and zeroes the record (the pool is not touched); null is
// accepted.
void nr_context_release(nr_context *ctx);

#ifdef __cplusplus
}
#endif
