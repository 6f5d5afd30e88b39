#include "decoderpool.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "qtformatfixtures.h"
#include "testutil.h"

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What Qt's own readers make of a file in a process of their own, as the program read it
// before its workers did.
QImage referenceRead(const QString &path, QSize scaled, bool autoTransform)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("pixels"));
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(GLOSSMERE_QT_REFERENCE_READER),
                 {path, QString::number(scaled.width()), QString::number(scaled.height()),
                  QString::number(autoTransform ? 1 : 0), out});
    if (!reader.waitForFinished(60000))
        return QImage();
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QList<QByteArray> header = file.readLine().trimmed().split(' ');
    if (header.size() != 5)
        return QImage();
    QImage image(header[0].toInt(), header[1].toInt(), QImage::Format(header[2].toInt()));
    if (image.isNull() || image.bytesPerLine() != header[3].toInt())
        return QImage();
    for (int y = 0; y < image.height(); ++y)
        file.read(reinterpret_cast<char *>(image.scanLine(y)), image.bytesPerLine());
    return image;
}

// Whether a read gives the reference's pixels in its format (a palette's converted to ARGB32 or
// RGB32, as the worker delivers it).
::testing::AssertionResult samePixels(const QImage &read, const QImage &reference)
{
    if (reference.isNull())
        return ::testing::AssertionFailure() << "the reference read failed";
    if (read.isNull())
        return ::testing::AssertionFailure() << "the read failed";
    if (read.size() != reference.size())
        return ::testing::AssertionFailure() << "size " << read.width() << "x" << read.height() << ", expected "
                                             << reference.width() << "x" << reference.height();
    if (read.format() != reference.format())
        return ::testing::AssertionFailure() << "format " << read.format() << ", expected " << reference.format();
    const QImage &expected = reference;
    for (int y = 0; y < read.height(); ++y) {
        if (std::memcmp(read.constScanLine(y), expected.constScanLine(y),
                        size_t(read.width()) * size_t(read.depth() / 8)) != 0) {
            int x = 0;
            while (read.pixel(x, y) == expected.pixel(x, y))
                ++x;
            return ::testing::AssertionFailure()
                   << "pixel " << x << "," << y << " is " << std::hex << read.pixel(x, y) << ", expected "
                   << expected.pixel(x, y) << std::dec << " (format " << read.format() << " from "
                   << reference.format() << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class QtReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }
    QString written(const qtformatfixture::Sample &sample)
    {
        const QString path = dir.filePath(QString::fromLatin1(sample.name).replace(' ', '_') + '.' +
                                          QString::fromLatin1(sample.suffix));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sample.bytes);
        return path;
    }
    QTemporaryDir dir;
};

// Each honest kind, through the reader (full size, turned as the file says) and the thumbnail
// path (decoded at the thumbnail's size where the reader can), gives what Qt's reader gives in
// the program, and is read by a worker.
TEST_F(QtReaders, GiveThePixelsOfQtsOwnReadersFromAWorker)
{
    for (const qtformatfixture::Sample &sample : qtformatfixture::honestSamples()) {
        SCOPED_TRACE(sample.name);
        ASSERT_FALSE(sample.bytes.isEmpty());
        const QString path = written(sample);
        const qint64 requests = DecoderPool::instance().load().requests;

        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize stored = reader.size();
        const QImage full = reader.read();
        EXPECT_TRUE(samePixels(full, referenceRead(path, QSize(-1, -1), true)));
        const QImage asStored = referenceRead(path, QSize(-1, -1), false);
        EXPECT_EQ(stored, asStored.size());
        EXPECT_GE(DecoderPool::instance().load().requests, requests + 2);

        const QImage thumbnail = IQImageFileItem(path).thumbnail(QSize(160, 160));
        EXPECT_TRUE(samePixels(thumbnail, referenceRead(path, stored.scaled(160, 160, Qt::KeepAspectRatio), true)));
        // Not turned: as stored.
        QImageReader plain(path);
        plain.setAutoTransform(false);
        EXPECT_TRUE(samePixels(plain.read(), asStored));
    }
}

} // namespace
