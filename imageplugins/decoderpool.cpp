/*
 * Hands decoding requests to separate worker processes and shares those among concurrent reads.
 * run() makes up to two tries: acquire() reserves memory and yields a worker, attempt() sets its
 * limits, sends the request and waits for two messages, and release() gives worker and reservation
 * back. acquire() and warmUp() both get new workers from start(). One mutex guards the idle
 * workers, busy ids, load, budget and start failures, and is not held while a worker is waited
 * for; m_freed wakes reads that may now go on. Each successful acquire() needs one release() with
 * the same byte count, or the budget stays partly used.
 */
#include "decoderpool.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace {

QString megabytes(qint64 bytes)
{
    // Divided as doubles so the result is rounded rather than cut down; 1610612736 bytes give
    // "1536".
    return QString::number(double(bytes) / double(1 << 20), 'f', 0);
}

} // namespace

DecoderPool &DecoderPool::instance()
{
    // Never destroyed: reads may still be under way on other threads while the program ends,
    // and the workers end with it.
    static DecoderPool *pool = new DecoderPool;
    return *pool;
}

// The budget is half the physical memory but at least 1 GiB: 16 GiB of memory give 8 GiB, and a
// small or unusable figure still gives 1 GiB. At least one idle worker may be kept.
DecoderPool::DecoderPool()
    : m_maxIdle(std::max(1, QThread::idealThreadCount())),
      m_budget(std::max<qint64>(WorkerProcess::physicalMemory() / 2, qint64(1) << 30))
{}

const char *DecoderPool::programName()
{
#if defined(Q_OS_WIN)
    return "glossmere-decoder.exe";
#else
    return "glossmere-decoder";
#endif
}

QString DecoderPool::findProgram()
{
    const QString name = QString::fromLatin1(programName());
    // The program's own folder comes first, so the variable only adds a second place to look and
    // cannot override a decoder found beside the program.
    QStringList folders{WorkerProcess::programFolder()};
    const QString configured = qEnvironmentVariable("GLOSSMERE_DECODER_DIR");
    if (!configured.isEmpty())
        folders << configured;
    for (const QString &folder : folders) {
        // An empty path would make QDir look in the current working directory.
        if (folder.isEmpty())
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QString();
}

std::vector<qint64> DecoderPool::workerPids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock, so the list returned is a snapshot that may be out of date as soon as
    // the caller has it.
    std::vector<qint64> pids = m_busyPids;
    for (const Worker &worker : m_idle)
        pids.push_back(worker.process->pid());
    return pids;
}

qint64 DecoderPool::memoryBudget() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_budget;
}

void DecoderPool::setMemoryBudget(qint64 bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With a budget of 0, reads whose allowance is above zero run one at a time, since a read
        // is admitted whenever no other is under way.
        m_budget = std::max<qint64>(bytes, 0);
    }
    // A larger budget may admit reads already waiting in acquire(), which test it again only when
    // woken.
    m_freed.notify_all();
}

DecoderPool::Load DecoderPool::load() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_load;
}

void DecoderPool::resetPeakLoad()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The peaks restart from what is under way now, not from 0, so they are never below the
    // current load.
    m_load.peakReads = m_load.reads;
    m_load.peakBytes = m_load.bytes;
}

void DecoderPool::warmUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only useful before the first read: with a read under way, a worker idle or a warm-up
        // already running there is nothing to gain from another.
        if (m_warming || m_load.reads > 0 || !m_idle.empty())
            return;
        // Set before the thread exists, so that a read arriving in between already sees it and
        // waits.
        m_warming = true;
    }
    std::thread([this] {
        Worker worker;
        QString why;
        // Called without the lock, which start() takes itself at its end.
        const bool started = start(findProgram(), &worker, &why);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Cleared on failure too, otherwise reads waiting in acquire() for the warm-up would
            // never go on.
            m_warming = false;
            if (started)
                m_idle.push_back(std::move(worker));
        }
        // Reads that waited for it take it, or start workers of their own now.
        m_freed.notify_all();
    }).detach();
}

DecoderPool::Waited DecoderPool::await(WorkerProcess &process, int deadlineMs, QByteArray *message,
                                       WorkerProcess::Descriptor *descriptor)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    const Clock::time_point deadline = begun + std::chrono::milliseconds(deadlineMs);
    // Progress is measured as growth of the worker's processor time; worked is when growth was
    // last seen, and starts at the beginning of the wait.
    double spent = process.processorSeconds();
    Clock::time_point worked = begun;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            process.kill();
            return Waited::Late;
        }
        // The cast drops fractions of a millisecond, so 1 is added: with 0.4 ms left the wait is 1
        // ms, not 0. Long waits are cut into slices of watchMs, so that the worker is looked at
        // between them.
        const qint64 left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        switch (process.receive(int(std::min<qint64>(watchMs, left)), message, descriptor)) {
        case WorkerProcess::Received::Message:
            return Waited::Message;
        case WorkerProcess::Received::Closed:
        case WorkerProcess::Received::Failed:
            return Waited::Closed;
        case WorkerProcess::Received::TimedOut:
            break;
        }
        const double seconds = process.processorSeconds();
        const Clock::time_point after = Clock::now();
        // Any growth restarts the stall clock. Without growth for stallMs the worker is stopped
        // only if it is also not runnable: one that merely waits for a core on a busy machine is
        // left alone until the deadline.
        if (seconds > spent) {
            spent = seconds;
            worked = after;
        } else if (after - worked >= std::chrono::milliseconds(stallMs) && !process.runnable()) {
            process.kill();
            return Waited::Stalled;
        }
    }
}

// On failure why holds the reason and worker->process is empty. The caller must not hold m_mutex:
// it is locked at the end here, and the wait for the worker can last startTimeoutMs.
bool DecoderPool::start(const QString &program, Worker *worker, QString *why)
{
    if (program.isEmpty()) {
        *why = QStringLiteral("the decoder %1 is neither beside the program nor in GLOSSMERE_DECODER_DIR")
                   .arg(QString::fromLatin1(programName()));
        return false;
    }
    worker->process = WorkerProcess::start(program, why);
    if (!worker->process)
        return false;
    QByteArray hello;
    const Waited waited = await(*worker->process, startTimeoutMs, &hello, nullptr);
    if (waited != Waited::Message || !DecoderProtocol::decodedReady(hello, &worker->sanitized)) {
        worker->process->kill();
        const QString ending = worker->process->ending();
        // A stalled or late worker was killed by await(), so its ending would only tell of that
        // kill; the cause of the wait's end is named instead.
        const QString how = waited == Waited::Stalled ? QStringLiteral(": it stopped working")
                            : waited == Waited::Late
                                ? QStringLiteral(": it was not ready within %1 s").arg(startTimeoutMs / 1000)
                            : ending.isEmpty() ? QString()
                                               : QStringLiteral(": it ") + ending;
        *why = QStringLiteral("the decoder %1 did not start%2").arg(program, how);
        worker->process.reset();
        return false;
    }
    // Its limits count from the address space it holds once it has started.
    worker->baseline = worker->process->addressSpace();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Remembered for run(), which has to size a reservation before it knows which worker it will
    // get.
    m_sanitized = worker->sanitized;
    return true;
}

bool DecoderPool::acquire(Worker *worker, qint64 bytes, bool fresh, QString *why)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Admitted while the allowances under way stay within the budget; one read always is.
    m_freed.wait(lock, [&] { return m_load.reads == 0 || m_load.bytes + bytes <= m_budget; });
    // Counted before a worker is at hand, so that reads admitted meanwhile see this one's share.
    // With a budget of 8 GiB and 7 GiB under way, a read of 2 GiB waits; one of 10 GiB waits until
    // no other read is left.
    ++m_load.reads;
    m_load.bytes += bytes;
    m_load.peakReads = std::max(m_load.peakReads, m_load.reads);
    m_load.peakBytes = std::max(m_load.peakBytes, m_load.bytes);
    // Runs with the lock held, so the worker goes from idle or new to busy without another thread
    // seeing it in neither list.
    const auto admitted = [&](Worker taken) {
        m_busyPids.push_back(taken.process->pid());
        *worker = std::move(taken);
        return true;
    };
    // Undoes the admission above, also with the lock held. The caller gets no worker then and must
    // not call release().
    const auto refused = [&](const QString &reason) {
        --m_load.reads;
        m_load.bytes -= bytes;
        *why = reason;
        m_freed.notify_all();
        return false;
    };
    // A fresh worker is asked for on the second try, where another idle one might turn out gone as
    // well. The loop repeats because a warmed-up worker may be taken by another read before this
    // one wakes.
    while (!fresh) {
        while (!m_idle.empty()) {
            // Taken from the back, so the worker used last is used first again.
            Worker idle = std::move(m_idle.back());
            m_idle.pop_back();
            // One that died while idle (the kernel takes the largest process when memory runs
            // out) is dropped.
            if (idle.process->alive())
                return admitted(std::move(idle));
        }
        // A worker that is warming up is waited for rather than another started.
        if (!m_warming)
            break;
        m_freed.wait(lock, [&] { return !m_warming || !m_idle.empty(); });
    }
    const QString program = findProgram();
    // Failures are kept by path, so a decoder found elsewhere is tried at once. After a failure at
    // 0 s, a read at 12 s is refused with the same reason, and one at 31 s tries again.
    const auto failed = m_startFailures.find(program);
    if (failed != m_startFailures.end() &&
        std::chrono::steady_clock::now() - failed->second.when < std::chrono::milliseconds(startRetryMs))
        return refused(failed->second.reason);
    // Starting can take seconds and locks the mutex itself; other reads can finish or take idle
    // workers meanwhile.
    lock.unlock();
    // A new worker, started outside the lock.
    Worker started;
    QString failure;
    const bool ok = start(program, &started, &failure);
    lock.lock();
    if (!ok) {
        m_startFailures[program] = StartFailure{failure, std::chrono::steady_clock::now()};
        return refused(failure);
    }
    m_startFailures.erase(program);
    return admitted(std::move(started));
}

void DecoderPool::release(Worker worker, bool reusable, qint64 bytes)
{
    // Measured before the lock is taken. A worker that started with 100 MiB of address space is
    // kept up to 612 MiB; if either figure is negative, it is not kept.
    if (reusable && worker.process) {
        const qint64 held = worker.process->addressSpace();
        reusable = held >= 0 && worker.baseline >= 0 && held <= worker.baseline + reuseSlack;
    }
    // Read before the worker may be moved into the idle list, after which its process pointer is
    // empty.
    const qint64 pid = worker.process ? worker.process->pid() : -1;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_busyPids.erase(std::remove(m_busyPids.begin(), m_busyPids.end(), pid), m_busyPids.end());
    --m_load.reads;
    m_load.bytes -= bytes;
    // Decided under the lock, so that several reads ending together cannot fill the list past
    // m_maxIdle.
    reusable = reusable && int(m_idle.size()) < m_maxIdle;
    if (reusable)
        m_idle.push_back(std::move(worker));
    lock.unlock();
    m_freed.notify_all();
    // A worker not kept is stopped outside the lock (its destructor reaps it).
    if (!reusable && worker.process)
        worker.process->kill();
}

// The allowance is fitted to the worker actually acquired, while reserved stays the figure
// acquire() counted, so that release() subtracts exactly what was added even where the two differ.
DecoderPool::Result DecoderPool::run(const DecoderProtocol::Request &request, int file,
                                     const DecoderLimits::Allowance &honest)
{
    Result result;
    // A request whose worker turned out gone before it took it goes once more to a fresh one.
    for (int tries = 0; tries < 2; ++tries) {
        bool sanitized = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            sanitized = m_sanitized;
        }
        const qint64 reserved = (sanitized ? DecoderLimits::forSanitizedWorker(honest) : honest).bytes;
        Worker worker;
        if (!acquire(&worker, reserved, tries > 0, &result.reason))
            return result;
        const DecoderLimits::Allowance allowance =
            worker.sanitized ? DecoderLimits::forSanitizedWorker(honest) : honest;
        // False means that the worker was gone before it took the request; every other outcome,
        // refusals included, is final and not tried again.
        if (attempt(std::move(worker), request, file, allowance, reserved, &result))
            return result;
    }
    result.reason = QStringLiteral("the decoder ended before it took the request");
    return result;
}

// Takes over the worker and releases it exactly once on each path. release() may destroy the
// process or pass it to another read, so process must not be used after it.
bool DecoderPool::attempt(Worker worker, const DecoderProtocol::Request &honestRequest, int file,
                          const DecoderLimits::Allowance &allowance, qint64 reserved, Result *result)
{
    DecoderProtocol::Request request = honestRequest;
    request.seconds = allowance.seconds;
    result->bytesAllowed = allowance.bytes;
    WorkerProcess &process = *worker.process;
    // Taken before the request, to tell later whether this request or an earlier one on the same
    // worker raised the peak.
    const qint64 peakBefore = process.peakAddressSpace();
    const double secondsBefore = process.processorSeconds();
    const qint64 held = process.addressSpace();
    // Drops pixels that may have arrived already and gives the worker up for good. It returns
    // true, so run() does not try again.
    const auto refuse = [&](const QString &reason, bool aboutFile) {
        result->reason = reason;
        result->aboutFile = aboutFile;
        result->pixels.reset();
        release(std::move(worker), false, reserved);
        return true;
    };
    if (!process.limit(allowance.seconds, allowance.bytes)) {
        // A dead worker is no fault of the request, so another try is allowed; a live one that
        // will not take its limits ends the read instead, as nothing runs without them.
        if (!process.alive()) {
            release(std::move(worker), false, reserved);
            return false;
        }
        return refuse(QStringLiteral("the decoder's limits cannot be set"), false);
    }
    // A worker that ends before it says it took the request never had it.
    QByteArray message;
    if (!process.send(DecoderProtocol::encoded(request), file)) {
        release(std::move(worker), false, reserved);
        return false;
    }
    const Waited taking = await(process, startTimeoutMs, &message, nullptr);
    if (taking == Waited::Closed) {
        release(std::move(worker), false, reserved);
        return false;
    }
    const auto ended = [&] {
        const QString ending = process.ending();
        if (process.stoppedAtTimeLimit())
            return QStringLiteral(
                       "the decoder took more than its %1 s of processor time (stopped after %2 s)")
                .arg(allowance.seconds, 0, 'f', 2)
                .arg(process.processorSeconds() - std::max(secondsBefore, 0.0), 0, 'f', 2);
        // The processor time shown in the text above is this request's alone, because a reused
        // worker has already spent time on earlier ones.
        return ending.isEmpty() ? QStringLiteral("the decoder stopped answering")
                                : QStringLiteral("the decoder %1").arg(ending);
    };
    // Why a wait ended without a message.
    const auto failed = [&](Waited waited, int deadlineMs) {
        switch (waited) {
        case Waited::Message:
            break;
        case Waited::Closed: {
            // How it ended is known once it is reaped. Stopped from outside (the kernel's
            // out-of-memory killer, a user): nothing is known of the file.
            const QString reason = ended();
            // The reason was made first, since the worker's ending has to be known before asking
            // who stopped it.
            return refuse(reason, !process.stoppedByKill());
        }
        case Waited::Stalled:
            return refuse(QStringLiteral("the decoder stopped working: it spent no processor time for %1 s")
                              .arg(stallMs / 1000.0),
                          true);
        case Waited::Late:
            return refuse(QStringLiteral("the decoder did not finish within %1 s").arg(deadlineMs / 1000.0),
                          false);
        }
        return true;
    };
    if (taking != Waited::Message)
        return failed(taking, startTimeoutMs);
    if (!DecoderProtocol::decodedTaken(message, request.kind))
        return refuse(QStringLiteral("the decoder answered nonsense"), true);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted only once the worker has confirmed it, so a request sent a second time is not
        // counted twice.
        ++m_load.requests;
        m_load.allowedSeconds += allowance.seconds;
    }
    const Waited answering = await(process, allowance.deadlineMs, &message, &result->pixels);
    if (answering != Waited::Message)
        return failed(answering, allowance.deadlineMs);
    DecoderProtocol::Answer &answer = result->answer;
    // The answer must be of the kind asked for, and a read that was not refused must have brought
    // its pixels along.
    if (!DecoderProtocol::decoded(message, &answer) || answer.kind != request.kind ||
        (!answer.refused && request.kind == DecoderProtocol::Kind::Read && !result->pixels.isValid()))
        return refuse(QStringLiteral("the decoder answered nonsense"), true);
    const QString memoryLimit =
        QStringLiteral("it needed more than its limit of %1 MiB of memory").arg(megabytes(allowance.bytes));
    if (answer.outOfMemory) {
        // Its last words: the worker is ending.
        return refuse(QStringLiteral("the decoder ran out of memory: ") + memoryLimit, true);
    }
    // A refusal is a proper answer: the worker is still in order and may be kept, unlike after
    // refuse().
    if (answer.refused) {
        result->reason = answer.reason.isEmpty() ? QStringLiteral("the decoder refused it") : answer.reason;
        result->aboutFile = true;
        // An allocation that failed at the worker's memory limit.
        const qint64 peak = process.peakAddressSpace();
        // The limit counts from what was held before, with 4 MiB of margin: holding 200 MiB with
        // 1024 MiB allowed, a new peak of 1220 MiB or more adds the note on memory.
        if (peak > peakBefore && held >= 0 && peak >= held + allowance.bytes - (qint64(4) << 20))
            result->reason += QStringLiteral("; ") + memoryLimit;
    }
    result->ok = !answer.refused;
    release(std::move(worker), true, reserved);
    return true;
}
