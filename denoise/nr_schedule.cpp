/*
 * Splits an image into tiles, builds one job record per tile and drives the jobs through two
 * phases in batches. nr_run_tiles sizes the tiles, fills the records and hands them to runBatch,
 * which takes a whole batch through preparation before it lets any of its tiles finish. Errors
 * travel in each job's result rather than through the pool, and a failed batch or a non-zero
 * callback return ends the run.
 */
#include "nr_schedule.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t kBatch = NR_WORKER_COUNT;

// The first mode lands in the lowest byte: {1, 2, 3, 4} gives 0x04030201.
uint32_t wordOf(const uint8_t modes[4])
{
    return uint32_t(modes[0]) | uint32_t(modes[1]) << 8 | uint32_t(modes[2]) << 16 | uint32_t(modes[3]) << 24;
}

// Runs fn over count jobs on the pool, or on the calling thread without one.
void dispatch(nr_pool *pool, nr_job_fn fn, nr_tile_job **jobs, int32_t count)
{
    if (pool && nr_pool_worker_count(pool) > 0) {
        nr_pool_run(pool, fn, reinterpret_cast<void **>(jobs), count);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        fn(jobs[i]);
}

// If several jobs failed, the one with the lowest tile number is reported, whichever thread
// finished first.
int firstError(nr_tile_job **jobs, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (jobs[i]->result != NR_OK)
            return jobs[i]->result;
    return NR_OK;
}

void releaseTiles(nr_tile_job **jobs, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        nr_tile_release(jobs[i]->tile);
        jobs[i]->tile = nullptr;
    }
}

// Phase 1 then phase 2 of one batch; tile states of a batch that stops after
// phase 1 are released unfiltered.
int runBatch(nr_pool *pool, nr_tile_job **jobs, int32_t count)
{
    // Results are read straight after each dispatch, so this relies on nr_pool_run returning only
    // when its jobs are done.
    dispatch(pool, nr_tile_prepare_job, jobs, count);
    int status = firstError(jobs, count);
    if (status != NR_OK) {
        releaseTiles(jobs, count);
        return status;
    }
    dispatch(pool, nr_tile_finish_job, jobs, count);
    return firstError(jobs, count);
}

} // namespace

extern "C" {

int nr_tile_prepare_job(void *p)
{
    auto *job = static_cast<nr_tile_job *>(p);
    if (!job)
        return NR_ERR_ARGUMENT;
    // The rectangle is not clipped here: with 256-wide tiles on a 1000-wide image the fourth tile
    // spans 768 to 1024.
    job->result = nr_tile_prepare(job, job->memory, &job->src, job->x, job->y, job->x + job->tile_width,
                                  job->y + job->tile_height, job->number, job->profile, job->run);
    return job->result;
}

int nr_tile_finish_job(void *p)
{
    auto *job = static_cast<nr_tile_job *>(p);
    if (!job)
        return NR_ERR_ARGUMENT;
    job->result = job->tile ? nr_tile_finish(job->tile, &job->dst) : NR_ERR_ARGUMENT;
    job->tile = nullptr;
    return job->result;
}

int nr_run_tiles(void *memory, const nr_image *src, nr_image *dst, const nr_profile *workProfile,
                 const nr_run_record *run, nr_progress_fn progress, void *user)
{
    int status = NR_OK;
    nr_tile_job **jobs = nullptr;
    nr_tile_job *block = nullptr;
    int64_t n = 0;
    int32_t tw = 0, th = 0;
    if (!src || !dst || !workProfile || !run || src->width <= 0 || src->height <= 0) {
        status = NR_ERR_ARGUMENT;
    } else {
        nr_tile_size(src->width, src->height, NR_WORKER_COUNT, run->luma_levels, run->chroma_levels,
                     wordOf(run->luma_modes), wordOf(run->chroma_modes), src->format, &tw, &th);
        // Rounds up on both axes: width 1000 and tw 256 give (1000 + 255) / 256 = 4 columns. The
        // cap below also keeps n within the 32-bit counters used later.
        n = ((int64_t(src->width) + tw - 1) / tw) * ((int64_t(src->height) + th - 1) / th);
        if (n > INT32_MAX / int64_t(sizeof(nr_tile_job)))
            status = NR_ERR_MEMORY;
    }
    if (status == NR_OK) {
        jobs = static_cast<nr_tile_job **>(nr_alloc_zeroed(memory, size_t(n) * sizeof(nr_tile_job *)));
        block = static_cast<nr_tile_job *>(nr_alloc_zeroed(memory, size_t(n) * sizeof(nr_tile_job)));
        if (!jobs || !block)
            status = NR_ERR_MEMORY;
    }
    if (status == NR_OK) {
        int32_t i = 0;
        for (int32_t y = 0; y < dst->height && i < n; y += th) {
            for (int32_t x = 0; x < dst->width && i < n; x += tw, ++i) {
                nr_tile_job &job = block[i];
                jobs[i] = &job;
                job.memory = nullptr;
                job.src = *src;
                job.dst = *dst;
                job.tile_width = tw;
                job.tile_height = th;
                job.x = x;
                job.y = y;
                job.profile = workProfile;
                job.run = run;
                job.number = i;
            }
        }
        const int32_t step = int32_t(std::max<int64_t>(1, NR_WORKER_COUNT * 100 / n));
        int32_t percent = 0;
        int32_t k = 0;
        // With n = 10 the loop runs tiles 0-3 and 4-7, reporting 40 and 80 percent, and leaves k =
        // 8 for the short batch of two below. If n is a multiple of the batch size, that last
        // batch is empty.
        for (; status == NR_OK && k + kBatch <= n; k += kBatch) {
            status = runBatch(run->pool, jobs + k, kBatch);
            if (status == NR_OK && progress) {
                percent = std::min(100, percent + step);
                status = progress(percent, 0, user);
            }
        }
        if (status == NR_OK)
            status = runBatch(run->pool, jobs + k, int32_t(n - k));
    }
    nr_free(memory, block);
    nr_free(memory, jobs);
    // The return value is ignored here, so this closing call cannot change the status.
    if (progress)
        progress(100, 0, user);
    return status;
}

} // extern "C"
