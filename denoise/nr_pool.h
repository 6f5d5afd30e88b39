#pragma once

// The worker pool of a noise reduction context: four threads that run the jobs of
// one dispatch at a time. A dispatch hands every worker the same job table; each
// worker takes the next free job index under the pool lock, so a worker may run
// several jobs of a dispatch and another none. The dispatcher returns when every
// worker is idle again, so job tables and records may live on its stack.
//
// One dispatching thread per pool. Idle workers block on their own event; the
// dispatcher, start-up and shutdown wait on the pool's state condition. Shutdown
// joins the threads.

#include "nr_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NR_WORKER_COUNT 4

// Worker state words; a word holds exactly one of them.
enum nr_worker_state
{
    NR_WORKER_RUNNING = 1, // thread started
    NR_WORKER_IDLE = 2,
    NR_WORKER_BUSY = 4, // work handed over
    NR_WORKER_STOP = 8, // created and not yet running, later the stop request
    NR_WORKER_EXITED = 16
};

// A job function; its return value is ignored, a job's record is its only output.
typedef int (*nr_job_fn)(void *job);

// One-waiter auto-reset event.
typedef struct nr_event nr_event;
typedef struct nr_lock nr_lock;
typedef struct nr_pool nr_pool;

// A new event (flag clear), or null when allocation fails.
nr_event *nr_event_create(void);
// 0, -2 for null.
int nr_event_destroy(void *memory, nr_event *event);
// Sets the flag and wakes the waiter. 0, -1 when the wake-up fails, -2 for null.
int nr_event_signal(nr_event *event);
// Clears a set flag and returns. Otherwise a timeout of -1 blocks until the flag is
// set (and clears it); any other timeout returns at once. 0, -1, -2 for null.
int nr_event_wait(nr_event *event, int32_t timeout);

// 0, or -201 with *out null.
int nr_lock_create(void *memory, nr_lock **out);
// -1 for a null lock, else 0.
int nr_lock_destroy(nr_lock *lock);
int nr_lock_acquire(nr_lock *lock);
int nr_lock_release(nr_lock *lock);

// Allocates a pool and starts its workers. *out receives the record also when the
// start-up failed (release it with nr_pool_destroy). 0; -1 for a null out pointer;
// -201 when the record, the lock, the workers or a thread cannot be made.
int nr_pool_create(void *memory, nr_pool **out);
// Starts the workers of a constructed record: 0, -1 for null, -201. A start-up that
// fails stops and joins the workers already started and leaves no thread behind.
int nr_pool_init(void *memory, nr_pool *pool);

// Runs fn over jobs[0 .. count - 1] and returns when all are done; null pool or
// count <= 0 runs nothing (the workers still look for work).
void nr_pool_run(nr_pool *pool, nr_job_fn fn, void **jobs, int32_t count);
// The same with functions[i] for job i. A null entry ends the dispatch for the
// worker that takes it (that job does not run; the other workers go on).
void nr_pool_run_each(nr_pool *pool, const nr_job_fn *functions, void **jobs, int32_t count);
// stride 0: functions[0] serves every job; 1: functions[i] serves job i.
void nr_pool_run_table(nr_pool *pool, const nr_job_fn *functions, int32_t stride, void **jobs, int32_t count);

// Stops and joins the workers and releases the lock and the worker records. The
// pool must be idle; a stopped pool runs nothing.
void nr_pool_stop(nr_pool *pool);
// nr_pool_stop, then frees the record; null is accepted.
void nr_pool_destroy(nr_pool *pool);

// Worker count (4 while running, 0 when stopped) and one worker's state word.
int32_t nr_pool_worker_count(const nr_pool *pool);
int32_t nr_pool_worker_state(const nr_pool *pool, int32_t worker);

// Thin thread wrappers: a handle, or 0 when the thread cannot be started; join
// waits for a non-zero handle and returns null.
typedef uintptr_t nr_thread;
nr_thread nr_thread_create(void *(*start)(void *), void *arg);
void *nr_thread_join(nr_thread thread);

// Test hook: after `count` more successful thread starts, every start fails until
// the hook is reset with -1 (the default).
void nr_thread_fail_after(int32_t count);

#ifdef __cplusplus
}
#endif
