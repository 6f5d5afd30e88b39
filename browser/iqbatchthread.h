#pragma once

#include "iqdenoiseparams.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QThread>

// The worker of batch noise reduction: reads every file in turn, denoises it with the noise
// reduction engine (mode 0) or the AI denoise network (mode 1) and writes the result into the
// output folder under a name that is free at that moment, never over an existing entry.
// Created in the GUI thread, started once, and deleted by its owner after finished(); every
// reader, writer, denoiser and network is made inside run() for one file, so nothing but the
// signals is shared with other threads. There is no cancellation.
class IQBatchThread : public QThread
{
    Q_OBJECT
public:
    // The embedded denoise network, read by the constructor whatever the mode.
    static const char ModelResource[];

    IQBatchThread(const QStringList &files, const IQDenoiseParams &params, int mode,
                  const QString &outputDir);
    ~IQBatchThread() override;

    // One picture each; a null result means the picture could not be processed. Safe to call
    // from any thread.
    QImage classicDenoise(const QImage &source) const;
    QImage networkDenoise(const QImage &source) const;

    // Output base and suffix for a source path: the base name up to the first dot and the
    // source suffix when the image writer knows that suffix exactly as written; otherwise the
    // full file name and "png".
    static void outputName(const QString &sourcePath, QString *base, QString *suffix);
    // "dir/base.suffix" for n = 0, "dir/base_n.suffix" after.
    static QString candidateName(const QString &dir, const QString &base, int n, const QString &suffix);

signals:
    // Once, after the last file: the input paths written and those that failed, in order.
    void batchFinished(QStringList finishedFileList, QStringList errorFileList);
    // After each file, successful or not, with its 0-based position in the list.
    void batchProgress(int index);
    // In AI mode, before the first file, when the embedded network is missing or cannot be
    // built; every file then fails.
    void modelUnavailable();

protected:
    void run() override;

private:
    // Decode, denoise and write one file; false when any step fails.
    bool processFile(const QString &path, bool networkUsable) const;
    bool isModelUsable() const;

    QStringList files;
    IQDenoiseParams params;
    QString outputDir;
    int mode = 0;
    QByteArray modelBytes;
};
