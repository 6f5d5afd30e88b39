/*
 * Runs tables of jobs on a fixed set of threads and blocks the caller until they are done. A
 * dispatch resets a shared job index, fills in each worker's job fields, marks it busy and signals
 * its event; workers then draw indices under the pool lock until none is left and report idle.
 * Worker states travel through one mutex and condition, which start-up, dispatch and shutdown wait
 * on. Start-up walks each worker from running to idle, and shutdown expects idle workers, requests
 * the stop, joins the threads and only then frees the records.
 */
#include "nr_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// The flag remembers a signal sent before the wait begins, so that wake-up is not lost. It is no
// counter: two signals before one wait release a single wait.
struct nr_event
{
    std::mutex mutex;
    std::condition_variable wake;
    int32_t signalled = 0;
};

struct nr_lock
{
    // Kept so that the lock can be freed without the caller passing the allocator again.
    void *memory = nullptr;
    std::mutex mutex;
};

// Job fields are written by the dispatcher while the worker is idle and read by the
// worker after its event wait, whose mutex orders them.
struct nr_worker
{
    std::atomic<int32_t> state{NR_WORKER_STOP};
    nr_event *event = nullptr;
    int32_t number = 0;
    const nr_job_fn *functions = nullptr;
    int32_t stride = 0;
    void **jobs = nullptr;
    int32_t count = 0;
    int32_t *next = nullptr;
    nr_lock *lock = nullptr;
    nr_pool *pool = nullptr;
    nr_thread thread = 0;
};

struct nr_pool
{
    nr_worker *workers = nullptr;
    int32_t count = 0;
    // Next job index to hand out, shared by all workers through their next pointers and guarded by
    // the pool lock.
    int32_t next = 0;
    void *memory = nullptr;
    nr_lock *lock = nullptr;
    // Every state change is stored under this mutex and announced on the condition,
    // so waiting for a state never polls.
    std::mutex stateMutex;
    std::condition_variable stateChanged;
};

namespace {

// Thread starts still allowed before they begin to fail; -1 switches the limit off.
std::atomic<int32_t> g_threadFailAfter{-1};

// The store happens under the mutex because a waiter tests the state and falls asleep under it. A
// store between those two steps would otherwise go unnoticed and the waiter would sleep on.
void setState(nr_worker &w, int32_t state)
{
    {
        std::lock_guard<std::mutex> guard(w.pool->stateMutex);
        w.state.store(state, std::memory_order_release);
    }
    w.pool->stateChanged.notify_all();
}

void waitState(nr_pool &pool, const nr_worker &w, int32_t state)
{
    std::unique_lock<std::mutex> lock(pool.stateMutex);
    pool.stateChanged.wait(lock, [&] { return w.state.load(std::memory_order_acquire) == state; });
}

// Each wake-up takes at most one job. After a job the worker signals its own event, so the next
// pass goes through the same stop check and lookup; the pass that finds nothing has used up that
// signal, and the worker turns idle with a clear flag.
void *workerMain(void *arg)
{
    nr_worker &w = *static_cast<nr_worker *>(arg);
    setState(w, NR_WORKER_RUNNING);
    for (;;) {
        nr_event_wait(w.event, -1);
        if (w.state.load(std::memory_order_acquire) == NR_WORKER_STOP)
            break;
        nr_job_fn fn = nullptr;
        void *job = nullptr;
        bool found = false;
        {
            // The guard covers just the lookup and the index step. It is released before the job
            // runs, so that jobs can overlap.
            std::unique_lock<std::mutex> guard;
            if (w.lock)
                guard = std::unique_lock<std::mutex>(w.lock->mutex);
            if (w.next && *w.next < w.count) {
                const int32_t i = *w.next;
                // A stride of 0 makes the index 0 for every job; a stride of 1 makes it the job
                // number.
                fn = w.functions ? w.functions[int64_t(i) * w.stride] : nullptr;
                job = w.jobs ? w.jobs[i] : nullptr;
                *w.next = i + 1;
                found = true;
            }
        }
        // A null function lands here too. Its index is already used up, so no other worker takes
        // that job.
        if (!found || !fn) {
            setState(w, NR_WORKER_IDLE);
            continue;
        }
        fn(job);
        // Look for the next job at once instead of going back to sleep.
        nr_event_signal(w.event);
    }
    setState(w, NR_WORKER_EXITED);
    return nullptr;
}

// Count is the number of constructed records, started or not. The threads must have been joined,
// since they use these records; the null pointer afterwards lets nr_pool_init start the pool anew.
void freeWorkers(nr_pool &pool, int32_t count)
{
    if (!pool.workers)
        return;
    for (int32_t i = 0; i < count; ++i) {
        nr_event_destroy(pool.memory, pool.workers[i].event);
        pool.workers[i].~nr_worker();
    }
    nr_free(pool.memory, pool.workers);
    pool.workers = nullptr;
}

// Stops the running workers among the first `count` (each at least started) and
// joins them.
void stopWorkers(nr_pool &pool, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        nr_worker &w = pool.workers[i];
        if (!w.thread)
            continue;
        // A worker that has not reported yet would overwrite the stop request.
        waitState(pool, w, NR_WORKER_IDLE);
        // The state goes first and the signal second, because the worker looks at its state once
        // the event wakes it.
        setState(w, NR_WORKER_STOP);
        nr_event_signal(w.event);
    }
    for (int32_t i = 0; i < count; ++i) {
        nr_worker &w = pool.workers[i];
        if (!w.thread)
            continue;
        // The exit report alone is not enough to free anything: the thread still notifies the
        // pool's condition after storing it. The join waits for that to end.
        waitState(pool, w, NR_WORKER_EXITED);
        nr_thread_join(w.thread);
        w.thread = 0;
    }
}

void releaseLock(nr_pool &pool)
{
    if (!pool.lock)
        return;
    void *memory = pool.lock->memory;
    pool.lock->~nr_lock();
    nr_free(memory, pool.lock);
    pool.lock = nullptr;
}

struct ThreadStart
{
    void *(*start)(void *);
    void *arg;
};

} // namespace

extern "C" {

nr_event *nr_event_create(void)
{
    void *block = nr_alloc(nullptr, sizeof(nr_event));
    if (!block)
        return nullptr;
    return new (block) nr_event();
}

int nr_event_destroy(void *memory, nr_event *event)
{
    if (!event)
        return NR_ERR_ARGUMENT;
    event->~nr_event();
    nr_free(memory, event);
    return NR_OK;
}

int nr_event_signal(nr_event *event)
{
    if (!event)
        return NR_ERR_ARGUMENT;
    {
        std::lock_guard<std::mutex> guard(event->mutex);
        event->signalled = 1;
    }
    event->wake.notify_one();
    return NR_OK;
}

int nr_event_wait(nr_event *event, int32_t timeout)
{
    if (!event)
        return NR_ERR_ARGUMENT;
    std::unique_lock<std::mutex> lock(event->mutex);
    // A set flag skips this exit whatever the timeout is, and the wait below then returns at once
    // and clears it.
    if (!event->signalled && timeout != -1)
        return NR_OK;
    event->wake.wait(lock, [&] { return event->signalled != 0; });
    event->signalled = 0;
    return NR_OK;
}

int nr_lock_create(void *memory, nr_lock **out)
{
    if (!out)
        return NR_ERR_ARGUMENT;
    *out = nullptr;
    void *block = nr_alloc(memory, sizeof(nr_lock));
    if (!block)
        return NR_ERR_MEMORY;
    nr_lock *lock = new (block) nr_lock();
    lock->memory = memory;
    *out = lock;
    return NR_OK;
}

int nr_lock_destroy(nr_lock *lock)
{
    if (!lock)
        return -1;
    void *memory = lock->memory;
    lock->~nr_lock();
    nr_free(memory, lock);
    return NR_OK;
}

int nr_lock_acquire(nr_lock *lock)
{
    if (!lock)
        return -1;
    lock->mutex.lock();
    return NR_OK;
}

int nr_lock_release(nr_lock *lock)
{
    if (!lock)
        return -1;
    lock->mutex.unlock();
    return NR_OK;
}

int nr_pool_create(void *memory, nr_pool **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    void *block = nr_alloc(memory, sizeof(nr_pool));
    if (!block)
        return NR_ERR_MEMORY;
    nr_pool *pool = new (block) nr_pool();
    pool->memory = memory;
    *out = pool;
    // The record was handed out before this call, so the caller holds it even when the start-up
    // fails.
    return nr_pool_init(memory, pool);
}

int nr_pool_init(void *memory, nr_pool *pool)
{
    if (!pool)
        return -1;
    // A second call on a running pool changes nothing.
    if (pool->workers)
        return NR_OK;
    pool->memory = memory;
    if (nr_lock_create(memory, &pool->lock) != NR_OK)
        return NR_ERR_MEMORY;
    void *block = nr_alloc(memory, sizeof(nr_worker) * NR_WORKER_COUNT);
    if (!block) {
        releaseLock(*pool);
        return NR_ERR_MEMORY;
    }
    pool->workers = static_cast<nr_worker *>(block);
    for (int32_t i = 0; i < NR_WORKER_COUNT; ++i) {
        // All records are constructed before the first thread starts, so the clean-up can treat
        // them alike; those never started have a zero thread handle and are skipped by
        // stopWorkers.
        nr_worker *w = new (&pool->workers[i]) nr_worker();
        w->number = i;
        w->pool = pool;
    }
    int32_t started = 0;
    int status = NR_OK;
    for (; started < NR_WORKER_COUNT; ++started) {
        nr_worker &w = pool->workers[started];
        w.event = nr_event_create();
        if (w.event)
            w.thread = nr_thread_create(workerMain, &w);
        if (!w.event || !w.thread) {
            status = NR_ERR_MEMORY;
            break;
        }
    }
    // Each worker reports that it runs before it is marked idle.
    for (int32_t i = 0; i < started; ++i) {
        nr_worker &w = pool->workers[i];
        // Marking the worker idle earlier would let its own running report overwrite the idle
        // state, and later waits for idle would not end.
        waitState(*pool, w, NR_WORKER_RUNNING);
        setState(w, NR_WORKER_IDLE);
    }
    if (status != NR_OK) {
        // If the third thread fails, started is 2: those two are idle by now, which stopWorkers
        // needs, and get joined before the records go.
        stopWorkers(*pool, started);
        freeWorkers(*pool, NR_WORKER_COUNT);
        releaseLock(*pool);
        return status;
    }
    pool->count = NR_WORKER_COUNT;
    return NR_OK;
}

void nr_pool_run_table(nr_pool *pool, const nr_job_fn *functions, int32_t stride, void **jobs, int32_t count)
{
    if (!pool || !pool->workers || pool->count <= 0)
        return;
    {
        std::lock_guard<std::mutex> guard(pool->lock->mutex);
        pool->next = 0;
    }
    for (int32_t i = 0; i < pool->count; ++i) {
        nr_worker &w = pool->workers[i];
        w.stride = stride ? 1 : 0;
        w.count = count > 0 ? count : 0;
        // Busy must be stored before the signal. If it came later, a quick worker could already
        // have reported idle, and the wait below would hang on the overwritten state. The job
        // fields may follow it, as the worker reads them after the signal.
        setState(w, NR_WORKER_BUSY);
        w.functions = functions;
        w.jobs = jobs;
        w.next = &pool->next;
        w.lock = pool->lock;
        nr_event_signal(w.event);
    }
    // An idle worker stays idle until the next dispatch, so waiting for them one after the other
    // is enough.
    for (int32_t i = 0; i < pool->count; ++i)
        waitState(*pool, pool->workers[i], NR_WORKER_IDLE);
}

void nr_pool_run(nr_pool *pool, nr_job_fn fn, void **jobs, int32_t count)
{
    // The table may live on the stack since the call below returns after the workers have finished
    // with it.
    nr_job_fn table[1] = {fn};
    nr_pool_run_table(pool, table, 0, jobs, count);
}

void nr_pool_run_each(nr_pool *pool, const nr_job_fn *functions, void **jobs, int32_t count)
{
    nr_pool_run_table(pool, functions, 1, jobs, count);
}

void nr_pool_stop(nr_pool *pool)
{
    if (!pool || !pool->workers)
        return;
    stopWorkers(*pool, pool->count);
    freeWorkers(*pool, NR_WORKER_COUNT);
    releaseLock(*pool);
    pool->count = 0;
}

void nr_pool_destroy(nr_pool *pool)
{
    if (!pool)
        return;
    nr_pool_stop(pool);
    void *memory = pool->memory;
    pool->~nr_pool();
    nr_free(memory, pool);
}

int32_t nr_pool_worker_count(const nr_pool *pool)
{
    return pool ? pool->count : 0;
}

int32_t nr_pool_worker_state(const nr_pool *pool, int32_t worker)
{
    if (!pool || !pool->workers || worker < 0 || worker >= NR_WORKER_COUNT)
        return 0;
    return pool->workers[worker].state.load(std::memory_order_acquire);
}

nr_thread nr_thread_create(void *(*start)(void *), void *arg)
{
    if (!start)
        return 0;
    // A limit of 2 lets two starts through and stops at 0, where it stays. On a lost exchange,
    // left is reloaded and tested again, so concurrent starts cannot take the same slot.
    int32_t left = g_threadFailAfter.load();
    while (left >= 0) {
        if (left == 0)
            return 0;
        if (g_threadFailAfter.compare_exchange_weak(left, left - 1))
            break;
    }
    try {
        // The handle is the address of this heap object. The start routine and its argument are
        // copied into the thread, so nothing refers to this stack frame.
        auto *thread = new std::thread([s = ThreadStart{start, arg}] { s.start(s.arg); });
        return reinterpret_cast<nr_thread>(thread);
    } catch (const std::system_error &) {
        return 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

void *nr_thread_join(nr_thread thread)
{
    if (!thread)
        return nullptr;
    auto *t = reinterpret_cast<std::thread *>(thread);
    if (t->joinable())
        t->join();
    // The handle is dead from here on, so each one may be joined once.
    delete t;
    return nullptr;
}

void nr_thread_fail_after(int32_t count)
{
    g_threadFailAfter.store(count < 0 ? -1 : count);
}

} // extern "C"
