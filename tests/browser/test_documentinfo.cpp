#include "browser_test_support.h"
#include "dngwriter.h"
#include "hostilefixtures.h"
#include "imagefixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"

#include <QDir>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using browsertest::jpegBytes;
using browsertest::writeFile;
using metadatafixture::pngChunk;

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray pngBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    browsertest::halvesImage(8, 8).save(&buffer, "PNG");
    return bytes;
}

// A PNG with chunks inserted after the signature and IHDR (33 bytes).
QByteArray pngWith(const QByteArray &chunks)
{
    QByteArray png = pngBytes();
    return png.insert(33, chunks);
}

QByteArray acTL()
{
    return pngChunk("acTL", be32(2) + be32(0));
}

// RIFF header, then a first chunk with the given tag; a "VP8X" chunk carries the flags byte.
QByteArray webpBytes(const QByteArray &tag, quint8 flags, const QByteArray &form = "WEBP")
{
    QByteArray chunk = tag + le32(10);
    chunk.append(char(flags)).append(QByteArray(9, '\0'));
    return "RIFF" + le32(quint32(4 + chunk.size())) + form + chunk;
}

// Content that no MIME type claims and that is no text.
QByteArray unknownBytes()
{
    return QByteArray("\x00\x13\x37\x00\xfe\xed\x01\x02\x00\x99\x42\x00", 12);
}

class DocumentInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // A small JPEG with the given exiv2 commands applied.
    QString exifJpeg(const QString &name, const QStringList &commands) const
    {
        const QString path = write(name, jpegBytes(browsertest::halvesImage(16, 8)));
        const QString error = browsertest::setExif(path, commands);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    // A JPEG of Make "Canon", Model "EOS R5" and ExposureTime 1/250, at least 64 x 64 so that
    // heif-enc writes it as one picture (a smaller one becomes a grid, whose iloc layout
    // Exiv2 0.27 does not read).
    QString cameraJpeg() const
    {
        const QString path =
            write(QStringLiteral("camera.jpg"), jpegBytes(browsertest::halvesImage(128, 64)));
        const QString error = browsertest::setExif(
            path, {QStringLiteral("set Exif.Image.Make Canon"), QStringLiteral("set Exif.Image.Model EOS R5"),
                   QStringLiteral("set Exif.Photo.ExposureTime 1/250")});
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    // The JPEG made a HEIC by heif-enc, which copies its Exif.
    QString cameraHeic() const
    {
        const QString path = dir.filePath(QStringLiteral("phone.heic"));
        const QString error =
            testutil::runTool(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("50"),
                                                           cameraJpeg(), QStringLiteral("-o"), path});
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

// "label=text" for each row, for comparisons that print readably.
QStringList rowTexts(const QMap<QString, QString> &rows)
{
    QStringList texts;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        texts << row.key() + QLatin1Char('=') + row.value();
    return texts;
}

const QStringList cameraRows{QStringLiteral("ExposureTime=1/250 sec"), QStringLiteral("Make=Canon"),
                             QStringLiteral("Model=EOS R5")};

} // namespace

TEST_F(DocumentInfo, DetectsFormatAndKind)
{
    const bool apngReadable = QImageReader::supportedImageFormats().contains("apng");
    struct Case
    {
        const char *name;
        std::function<QByteArray()> content;
        const char *format;
        int kind;
    };
    const Case cases[] = {
        {"photo.jpg", [] { return jpegBytes(browsertest::halvesImage(16, 8)); }, "jpg", 1},
        {"picture.png", pngBytes, "png", 1},
        {"animated.png", [] { return pngWith(acTL()); }, apngReadable ? "apng" : "png", apngReadable ? 2 : 1},
        // The animation chunk behind a long text chunk, beyond the first 120 characters.
        {"late.png", [] { return pngWith(pngChunk("tEXt", "Comment\0" + QByteArray(200, 'x')) + acTL()); },
         "png", 1},
        {"still.gif", browsertest::gifBytes, "gif", 2},
        {"picture.bmp",
         [] {
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             browsertest::halvesImage(8, 4).save(&buffer, "BMP");
             return bytes;
         },
         "bmp", 1},
        {"animated.webp", [] { return webpBytes("VP8X", 0x12); }, "webp", 2},
        {"still.webp", [] { return webpBytes("VP8X", 0x10); }, "webp", 1},
        {"simple.webp", [] { return webpBytes("VP8 ", 0x12); }, "webp", 1},
        {"notes.TXT", [] { return QByteArray("Shopping list\n"); }, "txt", 1},
        {"photo.JFIF", unknownBytes, "jpg", 1},
        {"IMG.NEF", unknownBytes, "raw", 1},
        {"IMG.NRW", unknownBytes, "nrw", 1},
        {"photo.dng", [] { return testutil::makeDng(); }, "raw", 1},
        {"noext", unknownBytes, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQDocumentInfo info(write(QString::fromLatin1(c.name), c.content()));
        EXPECT_EQ(info.format(), QLatin1String(c.format));
        EXPECT_EQ(info.kind(), c.kind);
        EXPECT_TRUE(info.mimeType().isValid());
    }

    // A RIFF file that is no WebP by content but named like one: animated by its flags where
    // the MIME database calls it "audio/x-riff", else named by its suffix alone.
    IQDocumentInfo riff(write(QStringLiteral("other.webp"), webpBytes("VP8X", 0x12, "ABCD")));
    EXPECT_EQ(riff.format(), QLatin1String("webp"));
    EXPECT_EQ(riff.kind(), riff.mimeType().name() == QLatin1String("audio/x-riff") ? 2 : 1);
}

TEST_F(DocumentInfo, FolderAndMissingFileAreNotDetected)
{
    for (const QString &path : {dir.path(), dir.filePath(QStringLiteral("missing.jpg"))}) {
        SCOPED_TRACE(path.toStdString());
        IQDocumentInfo info(path);
        EXPECT_EQ(info.kind(), 0);
        EXPECT_TRUE(info.format().isEmpty());
        EXPECT_EQ(info.transformation(), 0);
        EXPECT_FALSE(info.mimeType().isValid());
        EXPECT_EQ(info.imageSize(), QSize(0, 0));
        EXPECT_TRUE(info.exifData().isEmpty());
    }
}

TEST_F(DocumentInfo, AnimationTests)
{
    EXPECT_TRUE(IQDocumentInfo::isAnimatedPng(write(QStringLiteral("a.png"), pngWith(acTL()))));
    EXPECT_FALSE(IQDocumentInfo::isAnimatedPng(write(QStringLiteral("b.png"), pngBytes())));
    EXPECT_FALSE(IQDocumentInfo::isAnimatedPng(dir.filePath(QStringLiteral("missing.png"))));

    EXPECT_TRUE(IQDocumentInfo::isAnimatedWebp(write(QStringLiteral("a.webp"), webpBytes("VP8X", 0x02))));
    EXPECT_FALSE(IQDocumentInfo::isAnimatedWebp(write(QStringLiteral("b.webp"), webpBytes("VP8X", 0xfd))));
    // Too short to hold the flags byte, or even the first tag.
    EXPECT_FALSE(
        IQDocumentInfo::isAnimatedWebp(write(QStringLiteral("c.webp"), webpBytes("VP8X", 0x02).left(20))));
    EXPECT_FALSE(IQDocumentInfo::isAnimatedWebp(write(QStringLiteral("d.webp"), QByteArray("RIFF"))));
    EXPECT_FALSE(IQDocumentInfo::isAnimatedWebp(dir.filePath(QStringLiteral("missing.webp"))));

    EXPECT_EQ(IQDocumentInfo::rawMimeTypes().size(), 13);
    EXPECT_EQ(IQDocumentInfo::rawMimeTypes().first(), QLatin1String("image/x-adobe-dng"));
    EXPECT_EQ(IQDocumentInfo::rawMimeTypes().last(), QLatin1String("image/x-panasonic-raw"));
}

TEST_F(DocumentInfo, StoredSizeAndOrientation)
{
    // A quarter turn: the reader reports the turn, the size stays the stored one.
    const QString turned = write(QStringLiteral("turned.jpg"), jpegBytes(browsertest::halvesImage(40, 20)));
    const QString error = testutil::setExifOrientation(turned, 6);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    IQDocumentInfo info(turned);
    EXPECT_EQ(info.transformation(), int(QImageIOHandler::TransformationRotate90));
    EXPECT_EQ(info.imageSize(), QSize(40, 20));
    EXPECT_EQ(info.size(), QFileInfo(turned).size());
    EXPECT_EQ(info.absolutePath(), QFileInfo(turned).absolutePath());

    IQDocumentInfo gif(write(QStringLiteral("one.gif"), browsertest::gifBytes()));
    EXPECT_EQ(gif.imageSize(), QSize(1, 1));
    EXPECT_EQ(gif.transformation(), 0);

    // Named like a JPEG, but unreadable.
    IQDocumentInfo broken(write(QStringLiteral("broken.jpg"), unknownBytes()));
    EXPECT_EQ(broken.format(), QLatin1String("jpg"));
    EXPECT_EQ(broken.transformation(), 0);
    EXPECT_EQ(broken.imageSize(), QSize(0, 0));
}

TEST_F(DocumentInfo, ExifTexts)
{
    struct Case
    {
        const char *command;
        const char *label;
        const char *text; // nullptr: missing from the map
    };
    const Case cases[] = {
        {"set Exif.Image.Make Canon", "Make", "Canon"},
        {"set Exif.Image.Model EOS R5", "Model", "EOS R5"},
        {"set Exif.Image.DateTime 2021:03:04 05:06:07", "Date/Time", "2021:03:04 05:06:07"},
        {"set Exif.Photo.ExposureTime 1/250", "ExposureTime", "1/250 sec"},
        {"set Exif.Photo.ExposureTime 2/3", "ExposureTime", "1/2 sec"},
        {"set Exif.Photo.ExposureTime 5/2", "ExposureTime", "3 sec"},
        {"set Exif.Photo.ExposureTime 10/1", "ExposureTime", "10 sec"},
        {"set Exif.Photo.ExposureTime 1/1", "ExposureTime", "1 sec"},
        {"set Exif.Photo.ExposureTime 0/1", "ExposureTime", "0 sec"},
        {"set Exif.Photo.ExposureTime 1/0", "ExposureTime", nullptr},
        {"set Exif.Photo.ExposureTime 0/0", "ExposureTime", nullptr},
        {"set Exif.Photo.FNumber 28/10", "F Number", "F/2.8"},
        {"set Exif.Photo.FNumber 11/1", "F Number", "F/11"},
        {"set Exif.Photo.FNumber 185/100", "F Number", "F/1.85"},
        {"set Exif.Photo.FNumber 0/1", "F Number", "F/0"},
        {"set Exif.Photo.FNumber 28/0", "F Number", nullptr},
        {"set Exif.Photo.FNumber Ascii wide open", "F Number", nullptr},
        {"set Exif.Photo.FocalLength 185/10", "Focal Length", "18.5 mm"},
        {"set Exif.Photo.FocalLength 1200/1", "Focal Length", "1.2e+03 mm"},
        {"set Exif.Photo.FocalLength 0/5", "Focal Length", "0 mm"},
        {"set Exif.Photo.FocalLength 0/0", "Focal Length", nullptr},
        {"set Exif.Photo.ISOSpeedRatings 400", "ISO Speed ratings", "400"},
        {"set Exif.Photo.Flash 16", "Flash", "16"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        IQDocumentInfo info(
            exifJpeg(QStringLiteral("exif%1.jpg").arg(index++), {QString::fromLatin1(c.command)}));
        const QMap<QString, QString> exif = info.exifData();
        if (c.text) {
            EXPECT_EQ(exif.value(QLatin1String(c.label)), QLatin1String(c.text));
            EXPECT_EQ(exif.size(), 1) << exif.keys().join(' ').toStdString();
        } else {
            EXPECT_TRUE(exif.isEmpty()) << exif.value(QLatin1String(c.label)).toStdString();
        }
    }
}

TEST_F(DocumentInfo, ExifReadOnceAndFailuresAreEmpty)
{
    const QString path = exifJpeg(QStringLiteral("camera.jpg"), {QStringLiteral("set Exif.Image.Make Nikon"),
                                                                 QStringLiteral("set Exif.Photo.Flash 0")});
    IQDocumentInfo info(path);
    const QMap<QString, QString> first = info.exifData();
    EXPECT_EQ(first.value(QStringLiteral("Make")), QLatin1String("Nikon"));
    EXPECT_EQ(first.value(QStringLiteral("Flash")), QLatin1String("0"));
    // Read once: the second call does not go back to the (now missing) file.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(info.exifData(), first);

    // No Exif, a damaged Exif block (Exiv2 throws), a format Exiv2 does not know.
    const QString plain = write(QStringLiteral("plain.jpg"), jpegBytes(browsertest::halvesImage(16, 8)));
    const QString damaged =
        exifJpeg(QStringLiteral("damaged.jpg"), {QStringLiteral("set Exif.Image.Make Canon")});
    ASSERT_TRUE(browsertest::damageExifByteOrder(damaged));
    const QString text = write(QStringLiteral("notes.txt"), "no pictures here\n");
    for (const QString &file : {plain, damaged, text}) {
        SCOPED_TRACE(file.toStdString());
        IQDocumentInfo other(file);
        EXPECT_TRUE(other.exifData().isEmpty());
    }
    // The damaged file is still a readable JPEG.
    IQDocumentInfo damagedInfo(damaged);
    EXPECT_EQ(damagedInfo.format(), QLatin1String("jpg"));
    EXPECT_EQ(damagedInfo.imageSize(), QSize(16, 8));
}

// The rows of a camera's Exif block in each kind of file that carries one, as the panel showed
// them when it read them with Exiv2 in the program: a JPEG's APP1 segment, a PNG's eXIf chunk
// or ImageMagick's raw profile, a WebP's EXIF chunk, a TIFF's and raw files' directories, a
// CR3's Canon boxes, a HEIC's and an AVIF's Exif item. Exiv2 0.27 finds none in a HEIC or
// AVIF whose iloc box gives base offsets (libheif's of a grid, or offsets moved into a base of
// 4 or 8 bytes): libheif's or libavif's Exif block gives its rows.
TEST_F(DocumentInfo, ExifOfEachKindOfFile)
{
    using namespace metadatafixture;
    const QStringList phoneRows{QStringLiteral("Date/Time=2023:06:14 18:02:11"),
                                QStringLiteral("ExposureTime=1/50 sec"),
                                QStringLiteral("F Number=F/2.4"),
                                QStringLiteral("Flash=16"),
                                QStringLiteral("Focal Length=1.55 mm"),
                                QStringLiteral("ISO Speed ratings=62"),
                                QStringLiteral("Make=Apple"),
                                QStringLiteral("Model=iPhone 12 mini")};
    // The phone's rows of another make and model.
    const auto madeBy = [&](const QString &make, const QString &model) {
        QStringList rows = phoneRows;
        rows[6] = QStringLiteral("Make=") + make;
        rows[7] = QStringLiteral("Model=") + model;
        return rows;
    };
    Camera nikon;
    nikon.make = "NIKON CORPORATION";
    nikon.model = "NIKON Z 6_2";
    Camera canon;
    canon.make = "Canon";
    canon.model = "Canon EOS R5";
    const QByteArray phoneJpeg =
        withExifSegment(jpegBytes(browsertest::halvesImage(128, 64)), phoneExif(Camera(), 30000));
    // The file an encoder writes of a JPEG, copying its Exif.
    const auto encoded = [&](const QString &program, const QByteArray &jpeg, const QString &name) {
        const QString source = write(name + QStringLiteral(".jpg"), jpeg);
        const QString path = dir.filePath(name);
        const QStringList arguments =
            program == QLatin1String("heif-enc")
                ? QStringList{QStringLiteral("-q"), QStringLiteral("50"), source, QStringLiteral("-o"), path}
                : QStringList{QStringLiteral("-s"), QStringLiteral("10"), source, path};
        const QString error = testutil::runTool(program, arguments);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    };
    const heiffixture::CodedPicture picture = hostilefixture::smallPicture();
    ASSERT_FALSE(picture.data.isEmpty());
    heiffixture::Locations fromBase4;
    fromBase4.baseSize = 4;
    fromBase4.fromBase = true;
    heiffixture::Locations fromBase8 = fromBase4;
    fromBase8.baseSize = 8;
    struct Case
    {
        const char *name;
        std::function<QString()> make; // the file's path
        QStringList rows;
    };
    const Case cases[] = {
        {"heif-enc", [&] { return cameraHeic(); }, cameraRows},
        // avifenc copies a JPEG's Exif too.
        {"avifenc",
         [&] {
             const QString path = dir.filePath(QStringLiteral("phone.avif"));
             const QString error = testutil::runTool(
                 QStringLiteral("avifenc"), {QStringLiteral("-s"), QStringLiteral("10"), cameraJpeg(), path});
             EXPECT_TRUE(error.isEmpty()) << error.toStdString();
             return path;
         },
         cameraRows},
        {"CR3",
         [&] {
             return write(QStringLiteral("IMG_0001.CR3"),
                          canonRawFile(canonMetadata("Canon", "EOS R5", 1, 250)));
         },
         cameraRows},
        {"phone JPEG", [&] { return write(QStringLiteral("IMG_0002.JPG"), phoneJpeg); }, phoneRows},
        {"PNG eXIf",
         [&] {
             return write(QStringLiteral("exif.png"),
                          pngFile({pngChunk("eXIf", cameraExif())}));
         },
         phoneRows},
        {"PNG raw profile",
         [&] {
             return write(QStringLiteral("profile.png"),
                          pngFile({pngRawProfile("exif", QByteArray("Exif\0\0", 6) + cameraExif())}));
         },
         phoneRows},
        {"WebP",
         [&] {
             return write(QStringLiteral("exif.webp"), webpFile({{"EXIF", cameraExif()}}));
         },
         phoneRows},
        {"TIFF", [&] { return write(QStringLiteral("exif.tif"), cameraTiffFile()); }, phoneRows},
        {"DNG", [&] { return write(QStringLiteral("exif.dng"), dngFile()); }, phoneRows},
        {"NEF", [&] { return write(QStringLiteral("exif.nef"), nefFile(nikon, 4000)); },
         madeBy(QStringLiteral("NIKON CORPORATION"), QStringLiteral("NIKON Z 6_2"))},
        {"CR2", [&] { return write(QStringLiteral("exif.cr2"), cr2File(canon, 4000)); },
         madeBy(QStringLiteral("Canon"), QStringLiteral("Canon EOS R5"))},
        {"CR3 of a camera",
         [&] { return write(QStringLiteral("IMG_0003.CR3"), canonRawFile(canonCameraMetadata(canon))); },
         madeBy(QStringLiteral("Canon"), QStringLiteral("Canon EOS R5"))},
        {"phone HEIC",
         [&] { return encoded(QStringLiteral("heif-enc"), phoneJpeg, QStringLiteral("phone2.heic")); },
         phoneRows},
        {"phone AVIF",
         [&] { return encoded(QStringLiteral("avifenc"), phoneJpeg, QStringLiteral("phone2.avif")); },
         phoneRows},
        // A phone's Exif block with a thumbnail of its own, larger than a JPEG segment.
        {"HEIC of a 190 KB Exif block",
         [&] {
             return write(QStringLiteral("large.heic"), heicWithExif(picture, phoneExif(Camera(), 190000)));
         },
         phoneRows},
        // heif-enc writes a picture smaller than 64 x 64 as a grid of one tile.
        {"HEIC grid",
         [&] {
             return encoded(QStringLiteral("heif-enc"),
                            withExifSegment(jpegBytes(browsertest::halvesImage(16, 8)), cameraExif()),
                            QStringLiteral("grid.heic"));
         },
         phoneRows},
        {"HEIC of 4-byte base offsets",
         [&] { return write(QStringLiteral("base4.heic"), heicWithExif(picture, cameraExif(), fromBase4)); },
         phoneRows},
        {"HEIC of 8-byte base offsets",
         [&] { return write(QStringLiteral("base8.heic"), heicWithExif(picture, cameraExif(), fromBase8)); },
         phoneRows},
        {"AVIF of 4-byte base offsets",
         [&] {
             return write(QStringLiteral("base4.avif"),
                          avifWithExif(hostilefixture::av1Tile(), cameraExif(), fromBase4));
         },
         phoneRows},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQDocumentInfo info(c.make());
        EXPECT_EQ(rowTexts(info.exifData()).join(QStringLiteral("; ")).toStdString(),
                  c.rows.join(QStringLiteral("; ")).toStdString());
    }
}

// Exiv2 picks a file's reader in ImageFactory::open from settings it keeps in globals: the
// process's first Exif reads, made by several threads at once, each find a HEIC's Exif. The
// reads run in a process of their own, which only they have read Exif in.
TEST_F(DocumentInfo, FirstExifReadsOfSeveralThreads)
{
    const QString heic = cameraHeic();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int readers = 8;
            std::atomic<int> waiting{readers};
            std::atomic<int> found{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < readers; ++i) {
                threads.emplace_back([&] {
                    IQDocumentInfo info(heic);
                    // All start their read together.
                    --waiting;
                    while (waiting > 0)
                        std::this_thread::yield();
                    if (rowTexts(info.exifData()) == cameraRows)
                        ++found;
                });
            }
            for (std::thread &thread : threads)
                thread.join();
            std::exit(found == readers ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
