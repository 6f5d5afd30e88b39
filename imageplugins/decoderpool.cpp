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

DecoderPool::DecoderPool() : m_maxWorkers(std::max(1, QThread::idealThreadCount())) {}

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
    QStringList folders{WorkerProcess::programFolder()};
    const QString configured = qEnvironmentVariable("GLOSSMERE_DECODER_DIR");
    if (!configured.isEmpty())
        folders << configured;
    for (const QString &folder : folders) {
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
    std::vector<qint64> pids = m_busyPids;
    for (const Worker &worker : m_idle)
        pids.push_back(worker.process->pid());
    return pids;
}

void DecoderPool::warmUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_warming || m_busy > 0 || !m_idle.empty())
            return;
        m_warming = true;
        ++m_busy;
    }
    std::thread([this] {
        Worker worker;
        QString why;
        const bool started = start(&worker, &why);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_warming = false;
            if (started)
                m_busyPids.push_back(worker.process->pid());
        }
        release(std::move(worker), started);
        // Reads that waited for it may start workers of their own now.
        m_freed.notify_all();
    }).detach();
}

bool DecoderPool::start(Worker *worker, QString *why)
{
    const QString program = findProgram();
    if (program.isEmpty()) {
        *why = QStringLiteral("the decoder %1 is neither beside the program nor in GLOSSMERE_DECODER_DIR")
                   .arg(QString::fromLatin1(programName()));
        return false;
    }
    worker->process = WorkerProcess::start(program, why);
    if (!worker->process)
        return false;
    QByteArray hello;
    if (worker->process->receive(startTimeoutMs, &hello, nullptr) != WorkerProcess::Received::Message ||
        !DecoderProtocol::decodedReady(hello, &worker->sanitized)) {
        const QString ending = worker->process->ending();
        *why = QStringLiteral("the decoder %1 did not start%2")
                   .arg(program, ending.isEmpty() ? QString() : QStringLiteral(": it ") + ending);
        worker->process.reset();
        return false;
    }
    // Its limits count from the address space it holds once it has started.
    worker->baseline = worker->process->addressSpace();
    return true;
}

bool DecoderPool::acquire(Worker *worker, QString *why)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A worker that is warming up is waited for rather than another started.
        m_freed.wait(lock, [&] {
            return !m_idle.empty() || (!m_warming && m_busy + int(m_idle.size()) < m_maxWorkers);
        });
        ++m_busy;
        if (!m_idle.empty()) {
            *worker = std::move(m_idle.back());
            m_idle.pop_back();
            m_busyPids.push_back(worker->process->pid());
            return true;
        }
    }
    // A new worker, started outside the lock.
    const bool started = start(worker, why);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!started) {
        --m_busy;
        m_freed.notify_one();
        return false;
    }
    m_busyPids.push_back(worker->process->pid());
    return true;
}

void DecoderPool::release(Worker worker, bool reusable)
{
    if (reusable && worker.process) {
        const qint64 held = worker.process->addressSpace();
        reusable = held >= 0 && worker.baseline >= 0 && held <= worker.baseline + reuseSlack;
    }
    const qint64 pid = worker.process ? worker.process->pid() : -1;
    if (!reusable && worker.process)
        worker.process->kill();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busyPids.erase(std::remove(m_busyPids.begin(), m_busyPids.end(), pid), m_busyPids.end());
    --m_busy;
    if (reusable)
        m_idle.push_back(std::move(worker));
    m_freed.notify_one();
}

DecoderPool::Result DecoderPool::run(const DecoderProtocol::Request &request, int file,
                                     const DecoderLimits::Allowance &honest)
{
    Result result;
    Worker worker;
    if (!acquire(&worker, &result.reason))
        return result;
    const DecoderLimits::Allowance allowance =
        worker.sanitized ? DecoderLimits::forSanitizedWorker(honest) : honest;
    WorkerProcess &process = *worker.process;
    const qint64 peakBefore = process.peakAddressSpace();
    const double secondsBefore = process.processorSeconds();
    const qint64 held = process.addressSpace();
    if (!process.limit(allowance.seconds, allowance.bytes)) {
        result.reason = QStringLiteral("the decoder's limits cannot be set");
        release(std::move(worker), false);
        return result;
    }
    const auto ended = [&] {
        const QString ending = process.ending();
        if (process.stoppedAtTimeLimit())
            return QStringLiteral(
                       "the decoder took more than its %1 s of processor time (stopped after %2 s)")
                .arg(allowance.seconds, 0, 'f', 2)
                .arg(process.processorSeconds() - std::max(secondsBefore, 0.0), 0, 'f', 2);
        return ending.isEmpty() ? QStringLiteral("the decoder stopped answering")
                                : QStringLiteral("the decoder %1").arg(ending);
    };
    if (!process.send(DecoderProtocol::encoded(request), file)) {
        result.reason = ended();
        release(std::move(worker), false);
        return result;
    }
    QByteArray message;
    switch (process.receive(allowance.deadlineMs, &message, &result.pixels)) {
    case WorkerProcess::Received::Message:
        break;
    case WorkerProcess::Received::TimedOut:
        process.kill();
        result.reason =
            QStringLiteral("the decoder did not finish within %1 s").arg(allowance.deadlineMs / 1000.0);
        release(std::move(worker), false);
        return result;
    case WorkerProcess::Received::Closed:
    case WorkerProcess::Received::Failed:
        result.reason = ended();
        release(std::move(worker), false);
        return result;
    }
    if (!DecoderProtocol::decoded(message, &result.answer) || result.answer.kind != request.kind ||
        (!result.answer.refused && request.kind == DecoderProtocol::Kind::Read && !result.pixels.isValid())) {
        result.reason = QStringLiteral("the decoder answered nonsense");
        result.pixels.reset();
        release(std::move(worker), false);
        return result;
    }
    const QString memoryLimit =
        QStringLiteral("it needed more than its limit of %1 MiB of memory").arg(megabytes(allowance.bytes));
    if (result.answer.outOfMemory) {
        // Its last words: the worker is ending.
        result.reason = QStringLiteral("the decoder ran out of memory: ") + memoryLimit;
        release(std::move(worker), false);
        return result;
    }
    if (result.answer.refused) {
        result.reason =
            result.answer.reason.isEmpty() ? QStringLiteral("the decoder refused it") : result.answer.reason;
        // An allocation that failed at the worker's memory limit.
        const qint64 peak = process.peakAddressSpace();
        if (peak > peakBefore && held >= 0 && peak >= held + allowance.bytes - (qint64(4) << 20))
            result.reason += QStringLiteral("; ") + memoryLimit;
    }
    result.ok = !result.answer.refused;
    release(std::move(worker), true);
    return result;
}
