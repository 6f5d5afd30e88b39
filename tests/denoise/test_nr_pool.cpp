/*
 * Drives the engine's worker pool, and the events, locks and threads beside it, through their C
 * functions and with real threads. A dispatch hands the workers a table of pointers; runJob notes
 * in its Job how often and on which thread it ran, and the test reads those notes as soon as the
 * dispatch returns. Leaked threads are found by comparing /proc/self/task with a count taken
 * before the pool existed, so those checks need Linux and no unrelated thread starting or ending
 * meanwhile. Failed starts are forced through a hook that outlives the test unless FailAfter
 * resets it.
 */
#include "nr_engine.h"
#include "nr_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace {

// Threads of this process, from /proc/self/task.
int threadCount()
{
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int n = 0;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            ++n;
    closedir(dir);
    return n;
}

// The thread count once it is expected, or after 5 s: a joined thread can stay listed in
// /proc/self/task for a moment after it has ended.
int settledThreadCount(int expected)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int n = threadCount();
    while (n != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = threadCount();
    }
    return n;
}

struct Job
{
    // Both fields are atomic because a worker writes what the test thread reads. That also makes
    // Job immovable, so a vector of them must be built at its final size.
    std::atomic<int> runs{0};
    std::atomic<std::thread::id> thread{};
};

int runJob(void *p)
{
    auto *job = static_cast<Job *>(p);
    job->runs.fetch_add(1);
    job->thread.store(std::this_thread::get_id());
    return 7; // ignored by the pool
}

struct Pool
{
    nr_pool *pool = nullptr;
    int status = 0;
    // A constructor cannot use ASSERT, which returns from the function, so the result is kept for
    // the test to check before it uses the pool.
    Pool() { status = nr_pool_create(nullptr, &pool); }
    ~Pool() { nr_pool_destroy(pool); }
};

// Resets the thread-start hook however the test ends.
struct FailAfter
{
    // That many starts succeed and the next one fails: 0 fails the very first, 2 lets two workers
    // start. -1 switches the hook off.
    explicit FailAfter(int count) { nr_thread_fail_after(count); }
    ~FailAfter() { nr_thread_fail_after(-1); }
};

TEST(WorkerPool, EveryJobRunsExactlyOnceOverManyDispatches)
{
    Pool p;
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(nr_pool_worker_count(p.pool), 4);
    constexpr int kMaxJobs = 13;
    std::vector<Job> jobs(kMaxJobs);
    void *table[kMaxJobs];
    for (int i = 0; i < kMaxJobs; ++i)
        table[i] = &jobs[i];
    std::set<std::thread::id> workers;
    for (int d = 0; d < 10000; ++d) {
        const int count = d % (kMaxJobs + 1); // 0 .. 13: none, fewer and more jobs than workers
        for (Job &j : jobs)
            j.runs = 0;
        // The checks below read the records without waiting, so the dispatch must not return
        // before its last job has ended.
        nr_pool_run(p.pool, runJob, table, count);
        for (int i = 0; i < kMaxJobs; ++i)
            ASSERT_EQ(jobs[i].runs.load(), i < count ? 1 : 0) << "dispatch " << d << " job " << i;
        // The thread ids are not reset between dispatches, so beyond count they would be left over
        // from an earlier one.
        for (int i = 0; i < count; ++i)
            workers.insert(jobs[i].thread.load());
        for (int w = 0; w < 4; ++w)
            ASSERT_EQ(nr_pool_worker_state(p.pool, w), NR_WORKER_IDLE);
    }
    EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u) << "jobs run on the workers only";
    EXPECT_GE(workers.size(), 2u);
    EXPECT_LE(workers.size(), 4u);
}

TEST(WorkerPool, FunctionTables)
{
    Pool p;
    ASSERT_EQ(p.status, 0);
    std::vector<Job> jobs(9);
    void *table[9];
    for (int i = 0; i < 9; ++i)
        table[i] = &jobs[i];

    // One function per job; a null entry stops the worker that takes it, and that
    // job does not run, while the others still run once each.
    nr_job_fn each[9];
    for (nr_job_fn &f : each)
        f = runJob;
    each[2] = nullptr;
    nr_pool_run_each(p.pool, each, table, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(jobs[i].runs.load(), i == 2 ? 0 : 1) << i;

    // Stride 0: entry 0 serves every job, whatever follows it.
    for (Job &j : jobs)
        j.runs = 0;
    // With a stride of 1, job 1 would read the null entry, so nine runs prove that the index is
    // not advanced.
    nr_job_fn first[2] = {runJob, nullptr};
    nr_pool_run_table(p.pool, first, 0, table, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(jobs[i].runs.load(), 1) << i;

    // Nothing to run: every worker looks, finds nothing and is idle again.
    nr_pool_run(p.pool, runJob, table, 0);
    nr_pool_run(p.pool, runJob, table, -3);
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(nr_pool_worker_state(p.pool, w), NR_WORKER_IDLE);
    nr_pool_run(nullptr, runJob, table, 9);
    // The counters were not reset, so 1 means that the counts 0 and -3 and the null pool added no
    // run.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(jobs[i].runs.load(), 1) << i;
}

TEST(WorkerPool, CreateDestroyCyclesLeaveNoThreads)
{
    const int baseline = threadCount();
    ASSERT_GT(baseline, 0);
    {
        Pool p;
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(threadCount(), baseline + 4);
        nr_pool_stop(p.pool);
        EXPECT_EQ(settledThreadCount(baseline), baseline) << "stop joins the workers";
        EXPECT_EQ(nr_pool_worker_count(p.pool), 0);
        Job job;
        void *table[1] = {&job};
        nr_pool_run(p.pool, runJob, table, 1);
        EXPECT_EQ(job.runs.load(), 0) << "a stopped pool runs nothing";
    }
    for (int i = 0; i < 1000; ++i) {
        nr_pool *pool = nullptr;
        ASSERT_EQ(nr_pool_create(nullptr, &pool), 0);
        nr_pool_destroy(pool);
    }
    // One thread leaked per cycle would show as 1000 extra. Waiting here also gives the exact
    // count below a settled start.
    EXPECT_EQ(settledThreadCount(baseline), baseline);

    nr_context *ctx = nullptr;
    ASSERT_EQ(nr_create(&ctx), 0);
    EXPECT_EQ(threadCount(), baseline + 4);
    nr_destroy(ctx);
    EXPECT_EQ(settledThreadCount(baseline), baseline);
}

TEST(WorkerPool, FailedThreadStartUnwinds)
{
    const int baseline = threadCount();
    for (int started = 0; started < 4; ++started) {
        FailAfter hook(started);
        nr_pool *pool = nullptr;
        EXPECT_EQ(nr_pool_create(nullptr, &pool), NR_ERR_MEMORY) << started;
        // Unlike nr_create further down, a failed pool creation leaves a record behind that the
        // caller has to destroy.
        ASSERT_NE(pool, nullptr) << "the record is handed out for destruction";
        EXPECT_EQ(nr_pool_worker_count(pool), 0);
        EXPECT_EQ(settledThreadCount(baseline), baseline) << started << " started workers are joined";
        nr_pool_destroy(pool);
    }
    {
        FailAfter hook(2);
        nr_context *ctx = reinterpret_cast<nr_context *>(1);
        EXPECT_EQ(nr_create(&ctx), NR_ERR_MEMORY);
        EXPECT_EQ(ctx, nullptr);
    }
    EXPECT_EQ(settledThreadCount(baseline), baseline);
    EXPECT_EQ(nr_pool_create(nullptr, nullptr), -1);
    EXPECT_EQ(nr_pool_init(nullptr, nullptr), -1);
}

TEST(WorkerPool, EventsLocksAndThreads)
{
    EXPECT_EQ(nr_event_signal(nullptr), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_event_wait(nullptr, -1), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_event_destroy(nullptr, nullptr), NR_ERR_ARGUMENT);
    nr_event *event = nr_event_create();
    ASSERT_NE(event, nullptr);
    // Nothing has signalled yet, so a result of 0 does not tell whether the flag was set.
    EXPECT_EQ(nr_event_wait(event, 0), 0) << "any timeout but -1 returns at once";
    EXPECT_EQ(nr_event_signal(event), 0);
    EXPECT_EQ(nr_event_wait(event, -1), 0) << "a set flag returns at once";
    // The wait cleared the flag: a blocking wait now needs another signal.
    auto waiter = std::async(std::launch::async, [event] { return nr_event_wait(event, -1); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    nr_event_signal(event);
    EXPECT_EQ(waiter.get(), 0);
    EXPECT_EQ(nr_event_destroy(nullptr, event), 0);

    EXPECT_EQ(nr_lock_create(nullptr, nullptr), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_lock_acquire(nullptr), -1);
    EXPECT_EQ(nr_lock_release(nullptr), -1);
    EXPECT_EQ(nr_lock_destroy(nullptr), -1);
    nr_lock *lock = nullptr;
    ASSERT_EQ(nr_lock_create(nullptr, &lock), 0);
    EXPECT_EQ(nr_lock_acquire(lock), 0);
    EXPECT_EQ(nr_lock_release(lock), 0);
    EXPECT_EQ(nr_lock_destroy(lock), 0);

    int value = 0;
    nr_thread t = nr_thread_create(
        [](void *arg) -> void * {
            *static_cast<int *>(arg) = 42;
            return nullptr;
        },
        &value);
    ASSERT_NE(t, 0u);
    // The join orders the thread's write before the read of value. Its null result proves nothing,
    // since joining 0 gives null as well.
    EXPECT_EQ(nr_thread_join(t), nullptr);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(nr_thread_join(0), nullptr);
    EXPECT_EQ(nr_thread_create(nullptr, nullptr), 0u);
    {
        FailAfter hook(0);
        EXPECT_EQ(nr_thread_create([](void *) -> void * { return nullptr; }, nullptr), 0u);
    }
}

} // namespace
