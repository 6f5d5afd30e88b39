#pragma once

#include "decoderlimits.h"
#include "decoderprotocol.h"
#include "workerprocess.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The program's decoding workers: each started when a read first needs it and kept for the
// next, up to the cores the process may use. A read that finds every worker busy gets one of
// its own, as long as the memory allowances of the reads under way stay within the pool's
// budget (one read is always admitted); beyond it, a read waits for others to end. Every
// request is sent under the limits of its allowance; a worker that passes one, crashes, stops
// working, answers nonsense or does not answer by the deadline is stopped, its read refused,
// and the next read gets a fresh one. A worker found gone before it took a request is
// replaced and the request sent again. Thread-safe.
class DecoderPool
{
public:
    static DecoderPool &instance();

    struct Result
    {
        bool ok = false;
        DecoderProtocol::Answer answer;
        WorkerProcess::Descriptor pixels; // of a read
        // Why not: the worker's reason, or what became of the worker.
        QString reason;
        // Whether the reason is the file's: the worker refused it, it passed a limit, crashed,
        // stopped working or answered nonsense; not when no worker could be had or the machine
        // gave it no time to finish.
        bool aboutFile = false;
        // The address space the request was allowed.
        qint64 bytesAllowed = 0;
    };
    // Sends the request with the file to a worker and waits for its answer. A refusal the
    // worker gives is a result that is not ok, with its reason, as is every failure. The
    // allowance is an unsanitized worker's.
    Result run(const DecoderProtocol::Request &request, int file, const DecoderLimits::Allowance &allowance);

    // Starts a worker in the background for the first read, which waits for it rather than
    // starting another.
    void warmUp();

    // Workers kept for the next read once theirs is done.
    int maxIdleWorkers() const { return m_maxIdle; }
    // Workers started and not yet stopped, and their process ids.
    std::vector<qint64> workerPids() const;

    // The address space the reads under way may be allowed together: half the machine's
    // memory.
    qint64 memoryBudget() const;
    void setMemoryBudget(qint64 bytes);
    struct Load
    {
        int reads = 0;     // under way
        qint64 bytes = 0;  // their allowances
        int peakReads = 0; // the most at once since the peak was last reset
        qint64 peakBytes = 0;
        qint64 requests = 0;       // taken by workers, since the program started
        double allowedSeconds = 0; // their processor allowances, added up
    };
    Load load() const;
    void resetPeakLoad();

    // The decoder program's name, and where it was found: beside the running program, or in
    // the folder GLOSSMERE_DECODER_DIR names; empty when it is in neither.
    static const char *programName();
    static QString findProgram();

    // A worker is started again once its address space has grown this much past what it held
    // when it started. The arenas a 24-megapixel read leaves reserved come to about 130 MiB
    // and stay (resident: a few MiB), and a new worker pays for its first pages again, which
    // doubled the time of each full read when such a worker was replaced.
    static constexpr qint64 reuseSlack = qint64(512) << 20;
    // How long a new worker may take to start, on a busy machine.
    static constexpr int startTimeoutMs = 10000;
    // After a decoder program failed to start, reads are refused for this long rather than
    // each trying it again.
    static constexpr int startRetryMs = 30000;
    // A worker that spends no processor time for this long while no thread of it can run
    // waits instead of working, and is stopped.
    static constexpr int stallMs = 3000;
    // How often a waiting read looks at its worker.
    static constexpr int watchMs = 50;

private:
    DecoderPool();
    struct Worker
    {
        std::unique_ptr<WorkerProcess> process;
        qint64 baseline = -1; // address space once it had started
        bool sanitized = false;
    };
    enum class Waited
    {
        Message,
        Closed,
        Stalled,
        Late
    };
    // Waits for the worker's next message, stopping a worker that stalls or is late.
    static Waited await(WorkerProcess &process, int deadlineMs, QByteArray *message,
                        WorkerProcess::Descriptor *descriptor);
    // Starts a worker of program and waits until it is ready.
    bool start(const QString &program, Worker *worker, QString *why);
    // A worker for a read whose allowance is bytes, once the budget admits it: an idle one,
    // unless fresh, or a new one.
    bool acquire(Worker *worker, qint64 bytes, bool fresh, QString *why);
    void release(Worker worker, bool reusable, qint64 bytes);
    // One try of the request; false, with the result untouched, when the worker was found gone
    // before it took the request.
    bool attempt(Worker worker, const DecoderProtocol::Request &request, int file,
                 const DecoderLimits::Allowance &allowance, qint64 reserved, Result *result);

    const int m_maxIdle;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<Worker> m_idle;
    std::vector<qint64> m_busyPids;
    bool m_warming = false;
    bool m_sanitized = false; // the workers, once one has started
    qint64 m_budget = 0;
    Load m_load;
    struct StartFailure
    {
        QString reason;
        std::chrono::steady_clock::time_point when;
    };
    std::map<QString, StartFailure> m_startFailures; // by program
};
