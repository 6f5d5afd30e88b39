/*
 * Runs one IQBatchThread to completion and hands back what its signals reported as a plain struct,
 * so tests need neither an event loop nor a signal spy. Parameters from levels go into runBatch,
 * and the helpers that list a folder and read a picture back then show what the batch left on
 * disk.
 */
#pragma once

#include "iqbatchthread.h"
#include "iqdenoiseparams.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>

#include <vector>

namespace batchtest {

// What one batch reported, in the order the thread said it.
struct BatchResult
{
    QStringList finished;
    QStringList failed;
    std::vector<int> progress;
    int finishedSignals = 0;
    bool modelUnavailable = false;
};

inline IQDenoiseParams levels(int luminance, int chrominance)
{
    IQDenoiseParams params;
    params.luminance = luminance;
    params.chrominance = chrominance;
    return params;
}

// Runs one batch to its end; the signals are taken in the batch thread.
inline BatchResult runBatch(const QStringList &files, int mode, const QString &outputDir,
                            const IQDenoiseParams &params = levels(50, 50))
{
    BatchResult result;
    IQBatchThread thread(files, params, mode, outputDir);
    // Direct connections run the lambdas in the emitting thread. Queued ones would wait for an
    // event loop that the caller, blocked in wait(), does not run. No lock is needed, as result is
    // read only after wait() has returned.
    QObject::connect(
        &thread, &IQBatchThread::batchProgress, &thread, [&](int index) { result.progress.push_back(index); },
        Qt::DirectConnection);
    QObject::connect(
        &thread, &IQBatchThread::batchFinished, &thread,
        [&](const QStringList &finished, const QStringList &failed) {
            result.finished = finished;
            result.failed = failed;
            ++result.finishedSignals;
        },
        Qt::DirectConnection);
    QObject::connect(
        &thread, &IQBatchThread::modelUnavailable, &thread, [&] { result.modelUnavailable = true; },
        Qt::DirectConnection);
    thread.start();
    thread.wait();
    return result;
}

// The entries of a folder by name, hidden ones and links included.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

inline QImage readImage(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

// Expected progress when every file reports its index once: indexes(3) gives 0, 1, 2, and a count
// of zero gives an empty list.
inline std::vector<int> indexes(int count)
{
    std::vector<int> all;
    for (int i = 0; i < count; ++i)
        all.push_back(i);
    return all;
}

} // namespace batchtest
