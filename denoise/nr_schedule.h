#pragma once

// Tile scheduling: the image is cut into tiles in row-major order and the tiles run
// on the worker pool in batches of four, phase 1 of a batch before its phase 2.
// Batches start at multiples of four, so the tiles of a batch use four different
// workspace slots (tile number mod 4).

#include "nr_pipeline.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nr_tile_job
{
    nr_tile_state *tile; // made by phase 1, consumed by phase 2
    void *memory;        // null: the plain heap
    nr_image src;        // layout word and planes
    nr_image dst;
    int32_t tile_width, tile_height;
    int32_t x, y;
    const nr_profile *profile; // per-call copy, scaled
    const nr_run_record *run;
    int32_t number;
    int32_t result;
} nr_tile_job;

// Runs every tile of src into dst. 0; -201 when the job arrays cannot be
// allocated; the first non-zero tile result; or the callback's non-zero return.
// With a callback: after each full batch the percentage rises by max(1, 400 / n)
// (at most 100), and on every way out it is called once more with 100.
int nr_run_tiles(void *memory, const nr_image *src, nr_image *dst, const nr_profile *workProfile,
                 const nr_run_record *run, nr_progress_fn progress, void *user);

// Pool job functions over an nr_tile_job; the result goes into job->result.
int nr_tile_prepare_job(void *job);
int nr_tile_finish_job(void *job);

#ifdef __cplusplus
}
#endif
