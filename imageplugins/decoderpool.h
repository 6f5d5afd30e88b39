#pragma once

#include "decoderlimits.h"
#include "decoderprotocol.h"
#include "workerprocess.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// The program's decoding workers: each started when a read first needs it and kept for the
// next, one for each read under way up to the cores the process may use; a read beyond them
// waits for one to come free. Every request is sent under the limits of its allowance; a
// worker that passes one, crashes, answers nonsense or does not answer by the deadline is
// stopped, its read refused, and the next read gets a fresh one. Thread-safe.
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
    };
    // Sends the request with the file to a worker and waits for its answer. A refusal the
    // worker gives is a result that is not ok, with its reason, as is every failure. The
    // allowance is an unsanitized worker's.
    Result run(const DecoderProtocol::Request &request, int file, const DecoderLimits::Allowance &allowance);

    // Starts a worker in the background for the first read, which waits for it rather than
    // starting another.
    void warmUp();

    // Workers that may decode at once.
    int maxWorkers() const { return m_maxWorkers; }
    // Workers started and not yet stopped, and their process ids.
    std::vector<qint64> workerPids() const;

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

private:
    DecoderPool();
    struct Worker
    {
        std::unique_ptr<WorkerProcess> process;
        qint64 baseline = -1; // address space once it had started
        bool sanitized = false;
    };
    // Starts a worker and waits until it is ready.
    bool start(Worker *worker, QString *why);
    bool acquire(Worker *worker, QString *why);
    void release(Worker worker, bool reusable);

    const int m_maxWorkers;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<Worker> m_idle;
    std::vector<qint64> m_busyPids;
    int m_busy = 0;
    bool m_warming = false;
};
