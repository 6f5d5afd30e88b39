#pragma once

// What the tests of the decoding workers share: the plug-ins' log, a worker's processor
// time and status, files to read, and the check of a refused metadata read.

#include "decoderlimits.h"
#include "decoderpool.h"
#include "heiffixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "processortime.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <unistd.h>

namespace workertest {

// The plug-ins' messages while an object lives.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return m_lines;
    }
    QStringList linesAbout(const QString &file) const { return lines().filter(file); }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker lock(&mutex());
        if (current() && context.category && QByteArray(context.category) == "glossmere.imageplugins")
            current()->m_lines << message;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

inline QString statusLine(qint64 pid, const char *key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return QString::fromLatin1(line.mid(int(qstrlen(key)))).trimmed();
    }
    return QString();
}

// The processor time each worker has spent, by process id.
inline std::map<qint64, double> workerTimes()
{
    std::map<qint64, double> times;
    for (const qint64 pid : DecoderPool::instance().workerPids())
        times[pid] = processorSeconds(pid);
    return times;
}

// The worker decoding a read that runs on another thread until finished: the one whose
// processor time goes up from before; -1 when the read ends first or none does within a minute.
inline qint64 decodingWorker(const std::map<qint64, double> &before, const std::atomic<bool> &finished)
{
    const auto start = std::chrono::steady_clock::now();
    while (!finished && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        for (const qint64 pid : DecoderPool::instance().workerPids()) {
            const auto known = before.find(pid);
            if (processorSeconds(pid) > (known == before.end() ? 0.0 : known->second) + 0.3)
                return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// A folder for the files a test writes, and their writing.
class WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    QString written(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(data), data.size());
        return path;
    }

    QString encodedHeic(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(testutil::encodeHeic(image, path, extra), QString());
        return path;
    }

    QString encodedAvif(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(testutil::encodeAvif(image, path, extra), QString());
        return path;
    }

    // A 256 x 256 HEIC whose picture parameter set is sent count times ahead of its picture:
    // libde265 builds its tables over the whole picture again for each.
    QString repeatedPictureSets(int count, const QString &name)
    {
        const heiffixture::CodedPicture picture = heiffixture::codedPicture(pluginstest::readFile(
            encodedHeic(pluginstest::gradientImage(256, 256), name + QStringLiteral(".source.heic"))));
        EXPECT_EQ(picture.size, QSize(256, 256));
        return written(name, heiffixture::heicFile(heiffixture::Layout{
                                 heiffixture::withRepeatedPictureSet(picture, count), 0, 0, {}}));
    }

    QTemporaryDir dir;
};

// The panel's Exif read of a crafted file, which a worker refuses: no rows, within the file's
// allowance (a sanitized worker's when sanitized) and the tests' wait bound, with the program's
// heap not growing; the refusal, for passing the limit named (a phrase of the reason), logged
// once, and a second read of the file answered without a request.
inline void expectMetadataRefused(const QString &path, bool sanitized, const QString &limit)
{
    LogCapture log;
    const DecoderLimits::Allowance honest = DecoderLimits::metadata(QFileInfo(path).size());
    const DecoderLimits::Allowance allowance = sanitized ? DecoderLimits::forSanitizedWorker(honest) : honest;
    IQDocumentInfo info(path);
    QMap<QString, QString> rows;
    const auto start = std::chrono::steady_clock::now();
    const qint64 peak = pluginstest::PeakAllocation::during([&] { rows = info.exifData(); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(rows.isEmpty()) << rows.keys().join(' ').toStdString();
    EXPECT_LT(seconds, allowance.seconds + testutil::waitBound(3000) / 1000.0);
    EXPECT_LT(peak, 1 << 20);
    const qint64 requests = DecoderPool::instance().load().requests;
    EXPECT_TRUE(IQDocumentInfo(path).exifData().isEmpty());
    EXPECT_EQ(DecoderPool::instance().load().requests, requests);
    const QStringList said = log.linesAbout(path);
    ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("'s metadata is not read: ")) &&
                said.first().contains(limit))
        << said.first().toStdString();
}

} // namespace workertest
