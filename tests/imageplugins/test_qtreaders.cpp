#include "decoderpool.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "qtformatfixtures.h"
#include "testutil.h"
#include "workertestsupport.h"

#include <QBuffer>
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
        // The Exif samples state their turns, which the read applies.
        const bool turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
        EXPECT_EQ(reader.transformation() != QImageIOHandler::TransformationNone,
                  QByteArray(sample.name).contains("Exif"));
        EXPECT_EQ(full.size(), turned ? stored.transposed() : stored);
        EXPECT_TRUE(samePixels(full, referenceRead(path, QSize(-1, -1), true)));
        const QImage asStored = referenceRead(path, QSize(-1, -1), false);
        EXPECT_EQ(stored, asStored.size());
        EXPECT_EQ(stored, QSize(301, 203));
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

namespace {

// A small JPEG whose frame header states size instead: its data ends long before.
QByteArray jpegStating(QSize size)
{
    QByteArray file = qtformatfixture::written(qtformatfixture::picture(QSize(64, 64), false), "jpeg", 80);
    const int frame = int(file.indexOf(QByteArray("\xff\xc0", 2)));
    if (frame < 0)
        return QByteArray();
    file[frame + 5] = char(size.height() >> 8);
    file[frame + 6] = char(size.height() & 0xff);
    file[frame + 7] = char(size.width() >> 8);
    file[frame + 8] = char(size.width() & 0xff);
    return file;
}

} // namespace

// Panoramas longer than the 16384 pixels a HEIF side may have read; a file stating more than
// 536 megapixels is refused at its probe, saying so, before its picture is decoded.
TEST_F(QtReaders, ReadPanoramasAndRefuseWhatNoCameraMakes)
{
    const QString panorama = written({"panorama", "jpg", qtformatfixture::written(
                                                          qtformatfixture::picture(QSize(20000, 90), false), "jpeg", 85)});
    QImageReader reader(panorama);
    EXPECT_EQ(reader.read().size(), QSize(20000, 90));
    // A line one pixel wide, and a single pixel.
    for (const QSize narrow : {QSize(1, 500), QSize(1, 1)}) {
        const QImage picture = qtformatfixture::picture(narrow, false);
        const QByteArray name = "narrow " + QByteArray::number(narrow.height());
        const QString path = written({name.constData(), "png", qtformatfixture::written(picture, "png")});
        EXPECT_EQ(QImageReader(path).read().convertToFormat(picture.format()), picture) << narrow.height();
    }

    for (const QSize stated : {QSize(65000, 65000), QSize(32769, 16384)}) {
        SCOPED_TRACE(stated.width());
        workertest::LogCapture log;
        const QByteArray name = "stated " + QByteArray::number(stated.width());
        const QString path = written({name.constData(), "jpg", jpegStating(stated)});
        QImageReader huge(path);
        EXPECT_FALSE(huge.size().isValid());
        EXPECT_TRUE(huge.read().isNull());
        const QStringList said = log.linesAbout(path);
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said.first().contains(QStringLiteral("%1 x %2 pixels").arg(stated.width()).arg(stated.height())))
            << said.first().toStdString();
    }
}

// The program's own icons are read by Qt's readers in the program, as before: no worker.
TEST_F(QtReaders, LeaveTheProgramsResourcesToQtInTheProgram)
{
    const qint64 requests = DecoderPool::instance().load().requests;
    const QImage icon(QStringLiteral(":/cg/icon/icon_loading.png"));
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(DecoderPool::instance().load().requests, requests);
    // The same bytes from a file go to a worker.
    QFile resource(QStringLiteral(":/cg/icon/icon_loading.png"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QString path = written({"icon", "png", resource.readAll()});
    EXPECT_EQ(QImage(path).convertToFormat(icon.format()), icon);
    EXPECT_GT(DecoderPool::instance().load().requests, requests);
}

// A file named for one of the five formats and holding another (a PPM, an ICO, an XPM, an
// XBM, an SVG, a PNG) is read by a worker as Qt's readers would read it, by its contents; a HEIC named
// .jpg is left to its own plug-in, and bytes that are no image to any reader are refused.
TEST_F(QtReaders, ReadMisnamedFilesInAWorkerByTheirContents)
{
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(200, 30, 20));
    const auto saved = [&](const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(red.save(&buffer, format)) << format;
        return bytes;
    };
    const qtformatfixture::Sample misnamed[] = {
        {"a PPM", "jpg", saved("ppm")},
        {"an ICO", "jpg", saved("ico")},
        {"an XPM", "tif", saved("xpm")},
        {"an XBM", "webp", saved("xbm")},
        {"an SVG", "jpg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='40' height='30' fill='red'/></svg>"},
        {"a PNG", "jpg", saved("png")},
    };
    for (const qtformatfixture::Sample &sample : misnamed) {
        SCOPED_TRACE(sample.name);
        const QString path = written(sample);
        const qint64 requests = DecoderPool::instance().load().requests;
        QImageReader reader(path);
        reader.setAutoTransform(true);
        EXPECT_TRUE(samePixels(reader.read(), referenceRead(path, QSize(-1, -1), true)));
        EXPECT_GT(DecoderPool::instance().load().requests, requests);
    }

    QFile honest(testutil::dataPath(QStringLiteral("honest/heic-10bit.heic")));
    ASSERT_TRUE(honest.open(QIODevice::ReadOnly));
    const QString heic = written({"a HEIC", "jpg", honest.readAll()});
    QImageReader heicReader(heic);
    EXPECT_FALSE(heicReader.read().isNull());
    EXPECT_EQ(heicReader.format(), QByteArray("heif"));
    workertest::LogCapture log;
    const QString nothing = written({"text", "png", QByteArray(300, 'x')});
    EXPECT_TRUE(QImage(nothing).isNull());
    // Not taken for an image at all: no worker is asked, nothing is logged.
    EXPECT_TRUE(log.linesAbout(nothing).isEmpty());
}
