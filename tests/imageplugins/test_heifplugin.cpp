#include "dngwriter.h"
#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "heifdecoding.h"
#include "heifiohandler.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "qheifplugin.h"
#include "testutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <libde265/de265.h>
#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using pluginstest::PeakAllocation;
using pluginstest::readEveryWay;
using pluginstest::readFile;
using pluginstest::Reading;
using pluginstest::readWith;

namespace {

heif_error appendToArray(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// Encodes an RGB picture as HEIC with the given orientation, which libheif stores as irot
// and imir properties; heif-enc has no switch for them.
QByteArray encodeOriented(const QImage &picture, heif_orientation orientation)
{
#if defined(__SANITIZE_ADDRESS__)
    // x265 keeps a few blocks of its own for the life of the process.
    __lsan::ScopedDisabler encoderAllocations;
#endif
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    ok = ok && heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                 &image)
                       .code == heif_error_Ok;
    ok = ok && heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code ==
                   heif_error_Ok;
    if (ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
        heif_encoder_set_lossy_quality(encoder, 95);
        options->image_orientation = orientation;
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok;
    }
    heif_writer writer{1, &appendToArray};
    if (ok)
        ok = heif_context_write(context, &writer, &out).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? out : QByteArray();
}

class HeifPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    QByteArray encoded(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString file = dir.filePath(name);
        const QString error = testutil::encodeHeic(image, file, extra);
        EXPECT_EQ(error, QString());
        return readFile(file);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(HeifPlugin, Capabilities)
{
    QHeifPlugin plugin;
    EXPECT_EQ(plugin.capabilities(nullptr, "heic"), QImageIOPlugin::CanRead);
    EXPECT_EQ(plugin.capabilities(nullptr, "heif"), QImageIOPlugin::CanRead);
    for (const char *format : {"avif", "HEIC", "jpg", "dng"})
        EXPECT_EQ(plugin.capabilities(nullptr, format), QImageIOPlugin::Capabilities()) << format;

    // By content: HEVC-coded HEIF only; AVIF belongs to the AVIF plug-in.
    QBuffer heic;
    heic.setData(encoded(testutil::patternImage(32, 16), QStringLiteral("c.heic")));
    heic.open(QIODevice::ReadOnly);
    EXPECT_EQ(plugin.capabilities(&heic, QByteArray()), QImageIOPlugin::CanRead);
    EXPECT_EQ(heic.pos(), 0);
    const QString avifFile = dir.filePath(QStringLiteral("c.avif"));
    ASSERT_EQ(testutil::encodeAvif(testutil::patternImage(32, 16), avifFile), QString());
    QBuffer avif;
    avif.setData(readFile(avifFile));
    avif.open(QIODevice::ReadOnly);
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    QBuffer tiny;
    tiny.setData("ftyp");
    tiny.open(QIODevice::ReadOnly);
    for (QBuffer *other : {&avif, &dng, &tiny})
        EXPECT_EQ(plugin.capabilities(other, QByteArray()), QImageIOPlugin::Capabilities());
    EXPECT_EQ(plugin.capabilities(nullptr, QByteArray()), QImageIOPlugin::Capabilities());

    HeifIOHandler handler;
    handler.setDevice(&heic);
    EXPECT_TRUE(handler.canRead());
    EXPECT_EQ(handler.format(), QByteArray("heif"));
}

TEST_F(HeifPlugin, ReadsAlpha)
{
    const QImage source = testutil::alphaPattern(64, 48);
    QBuffer buffer;
    buffer.setData(encoded(source, QStringLiteral("alpha.heic")));
    buffer.open(QIODevice::ReadOnly);
    HeifIOHandler handler;
    handler.setDevice(&buffer);
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(64, 48));
    EXPECT_EQ(handler.option(QImageIOHandler::ImageFormat).toInt(), int(QImage::Format_RGBA8888));
    QImage image;
    ASSERT_TRUE(handler.read(&image));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(qAlpha(image.pixel(3, 10)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(24, 10)), 128, 8);
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 255);
    EXPECT_LE(testutil::maxChannelDifference(image, source), 24);
}

TEST_F(HeifPlugin, ReadsOpaqueAndScaled)
{
    const QImage source = pluginstest::gradientImage(64, 48);
    const QByteArray data = encoded(source, QStringLiteral("plain.heic"));
    QImage image;
    ASSERT_TRUE(readWith<HeifIOHandler>(data, &image));
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_FALSE(image.hasAlphaChannel());
    const int difference = testutil::maxChannelDifference(image, source);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 16);

    QImage scaled;
    ASSERT_TRUE(readWith<HeifIOHandler>(data, &scaled, QSize(20, 30)));
    EXPECT_EQ(scaled.size(), QSize(20, 30)) << "the scaled size is honoured exactly";
}

TEST_F(HeifPlugin, UnreadableInput)
{
    QImage image;
    EXPECT_FALSE(readWith<HeifIOHandler>(QByteArray(), &image));
    EXPECT_FALSE(readWith<HeifIOHandler>(QByteArray("not a heif file at all"), &image));
    QBuffer png;
    testutil::patternImage(8, 8).save(&png, "PNG");
    EXPECT_FALSE(readWith<HeifIOHandler>(png.data(), &image));
    EXPECT_TRUE(image.isNull());

    HeifIOHandler noDevice;
    EXPECT_FALSE(noDevice.read(&image));
    EXPECT_EQ(noDevice.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
    EXPECT_FALSE(noDevice.canRead());
}

// The file's rotation and mirroring are applied once, by libheif, whether or not Qt's
// automatic orientation is on.
struct HeifOrientationCase
{
    heif_orientation orientation;
    const char *quadrants;
    QSize size;
};

void PrintTo(const HeifOrientationCase &c, std::ostream *os)
{
    *os << "orientation " << int(c.orientation);
}

class HeifOrientation : public HeifPlugin, public ::testing::WithParamInterface<HeifOrientationCase>
{};

TEST_P(HeifOrientation, AppliedOnce)
{
    const HeifOrientationCase &c = GetParam();
    const QByteArray data = encodeOriented(testutil::dngScene(QSize(64, 32)), c.orientation);
    ASSERT_FALSE(data.isEmpty());
    const QString file = dir.filePath(QStringLiteral("oriented.heic"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    QImageReader reader(file);
    EXPECT_EQ(reader.size(), c.size);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
    for (bool autoTransform : {true, false}) {
        const QImage image = pluginstest::readerImage(file, autoTransform);
        EXPECT_EQ(image.size(), c.size) << autoTransform;
        EXPECT_EQ(testutil::quadrantCode(image), QString::fromLatin1(c.quadrants)) << autoTransform;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, HeifOrientation,
    ::testing::Values(HeifOrientationCase{heif_orientation_normal, "RGBW", {64, 32}},
                      HeifOrientationCase{heif_orientation_flip_horizontally, "GRWB", {64, 32}},
                      HeifOrientationCase{heif_orientation_rotate_180, "WBGR", {64, 32}},
                      HeifOrientationCase{heif_orientation_rotate_90_cw, "BRWG", {32, 64}},
                      HeifOrientationCase{heif_orientation_rotate_270_cw, "GWRB", {32, 64}}));

// A scaled read that Qt shrinks by averaging shrinks from 32-bit pixels, converted a band at a
// time; every scaled read gives the pixels and the format of the full read shrunk with Qt's
// smooth scaling, within a level.
TEST_F(HeifPlugin, ScaledReadsMatchTheFullReadShrunk)
{
    struct Case
    {
        const char *name;
        QImage source;
        QStringList arguments;
        QSize scaled;
    };
    const Case cases[] = {
        {"opaque", pluginstest::photo(QSize(900, 600), false), {}, {160, 107}},
        {"alpha", pluginstest::photo(QSize(300, 200), true), {}, {75, 50}},
        // Stored and delivered premultiplied, which Qt scales as it is.
        {"premultiplied alpha",
         pluginstest::photo(QSize(300, 200), true).convertToFormat(QImage::Format_ARGB32_Premultiplied),
         {QStringLiteral("--premultiplied-alpha")},
         {75, 50}},
        // Shrunk to more than half, which Qt does by a filtered transform.
        {"alpha shrunk a little", pluginstest::photo(QSize(300, 200), true), {}, {200, 133}},
        {"enlarged", pluginstest::photo(QSize(300, 200), false), {}, {420, 280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = encoded(c.source, QStringLiteral("%1.heic").arg(&c - cases), c.arguments);
        const int difference = pluginstest::scaledReadDifference<HeifIOHandler>(data, c.scaled);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 1);
    }
}

TEST_F(HeifPlugin, ExifOrientationIsNotAppliedOnTop)
{
    // heif-enc copies a JPEG's Exif block, orientation 6 included, without rotation
    // properties: the picture is shown as stored.
    const QString jpeg = dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(testutil::dngScene(QSize(64, 32)).save(jpeg, "JPEG", 95));
    ASSERT_EQ(testutil::setExifOrientation(jpeg, 6), QString());
    const QString heic = dir.filePath(QStringLiteral("turned.heic"));
    ASSERT_EQ(testutil::runTool(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("95"), jpeg,
                                                             QStringLiteral("-o"), heic}),
              QString());
    const QImage image = pluginstest::readerImage(heic, true);
    EXPECT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(testutil::quadrantCode(image), QStringLiteral("RGBW"));
}

namespace {

void putU16(QByteArray &data, int at, int value)
{
    data[at] = char(value >> 8);
    data[at + 1] = char(value);
}

} // namespace

TEST_F(HeifPlugin, ImagesThatCannotBeDeliveredAreRefusedCheaply)
{
    // Opaque, so that the file holds no alpha image: the last size property is the primary's.
    const QByteArray plain =
        encoded(testutil::patternImage(64, 48, QImage::Format_RGB32), QStringLiteral("plain.heic"));
    ASSERT_FALSE(plain.isEmpty());

    // The coded image's item type becomes an overlay, whose data (the coded stream's first
    // bytes, here overwritten) states an 8000 x 6000 canvas: libheif would fill it before
    // failing or cutting it to the 64 x 48 it reports.
    QByteArray overlay = plain;
    const int type = overlay.indexOf("hvc1");
    const int payload = overlay.indexOf("mdat") + 4;
    ASSERT_GT(type, 0);
    ASSERT_GT(payload, 4);
    overlay.replace(type, 4, "iovl");
    overlay.replace(payload, 10, QByteArray(10, '\0')); // version, 16-bit fields, fill colour
    putU16(overlay, payload + 10, 8000);
    putU16(overlay, payload + 12, 6000);

    // A stated size that the decoded picture does not have.
    QByteArray misstated = plain;
    const int extent = misstated.lastIndexOf("ispe");
    ASSERT_GT(extent, 0);
    putU16(misstated, extent + 10, 193);
    putU16(misstated, extent + 14, 1072);

    struct Case
    {
        const char *name;
        QByteArray data;
        bool judgedBeforeDecoding; // the misstatement shows only in the decoded picture
    };
    for (const Case &c : {Case{"overlay canvas", overlay, true}, Case{"misstated size", misstated, false}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile.heic"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.data), c.data.size());
        }
        bool canRead = true;
        QImage image;
        const qint64 peak = PeakAllocation::during([&] {
            QImageReader reader(path);
            canRead = reader.canRead();
            image = QImageReader(path).read();
        });
        EXPECT_EQ(canRead, !c.judgedBeforeDecoding);
        EXPECT_TRUE(image.isNull());
        // Two readers, each with the file and its decoded 64 x 48 picture at most.
        EXPECT_LT(peak, 8 * 1024 * 1024) << peak;
    }

    // The untouched file reads as before, within the same bound.
    QImage image;
    const qint64 peak = PeakAllocation::during([&] { EXPECT_TRUE(readWith<HeifIOHandler>(plain, &image)); });
    EXPECT_EQ(image.size(), QSize(64, 48));
    EXPECT_LT(peak, 8 * 1024 * 1024) << peak;
}

// A picture whose parameter sets declare a far larger coded picture than its ispe states
// (the conformance window cropping it back) would have the decoder allocate and decode
// all of it; such files fail to decode before it does, whichever way the picture is used.
TEST_F(HeifPlugin, PicturesCodedFarLargerThanStatedAreRefusedCheaply)
{
    const QImage source = pluginstest::gradientImage(64, 64);
    const heiffixture::CodedPicture picture =
        heiffixture::codedPicture(encoded(source, QStringLiteral("coded.heic")));
    ASSERT_EQ(picture.size, QSize(64, 64));
    const QByteArray sps = heiffixture::nalUnitOf(picture.configuration, heiffixture::kSps);
    const QByteArray huge = heiffixture::resizedSps(sps, QSize(16384, 16384), picture.size);
    const heiffixture::SpsSize stated = heiffixture::readSps(huge);
    ASSERT_TRUE(stated.valid);
    EXPECT_EQ(stated.coded, QSize(16384, 16384));
    EXPECT_EQ(stated.shown, picture.size);

    heiffixture::CodedPicture large = picture;
    large.configuration = heiffixture::withSps(picture.configuration, huge);
    ASSERT_FALSE(large.configuration.isEmpty());
    // The same parameter set, and the picture parameter set that refers to it, sent again
    // within the coded data, where the decoder reads them too.
    const auto unit = [](const QByteArray &nal) {
        QByteArray length;
        for (int shift : {24, 16, 8, 0})
            length.append(char(nal.size() >> shift));
        return length + nal;
    };
    heiffixture::CodedPicture inBand = picture;
    inBand.data =
        unit(huge) + unit(heiffixture::nalUnitOf(picture.configuration, heiffixture::kPps)) + picture.data;

    const auto paddedBy = [&](int padding) {
        heiffixture::CodedPicture padded = picture;
        padded.configuration = heiffixture::codedAs(picture, picture.size + QSize(padding, padding));
        return padded;
    };
    heiffixture::CodedPicture croppedFar = picture;
    croppedFar.size = QSize(1024, 1024);
    croppedFar.configuration = heiffixture::withSps(
        picture.configuration, heiffixture::resizedSps(sps, QSize(1536, 1536), croppedFar.size));
    ASSERT_FALSE(croppedFar.configuration.isEmpty());

    struct Case
    {
        const char *name;
        heiffixture::Layout layout;
        QSize size; // of a readable file; invalid for a refused one
    };
    const Case cases[] = {
        {"picture", {picture, 0, 0, {}}, QSize(64, 64)},
        {"grid", {picture, 2, 2, {}}, QSize(128, 128)},
        {"picture with alpha", {picture, 0, 0, picture.configuration}, QSize(64, 64)},
        {"coded large", {large, 0, 0, {}}, QSize()},
        {"grid of tiles coded large", {large, 2, 2, {}}, QSize()},
        {"coded large within the data", {inBand, 0, 0, {}}, QSize()},
        {"alpha coded large", {picture, 0, 0, large.configuration}, QSize()},
        // An encoder pads a picture to whole coding blocks: a coding tree block (64 x 64 here)
        // at a side at most.
        {"coded a block larger at the right and bottom", {paddedBy(64), 0, 0, {}}, QSize(64, 64)},
        {"coded more than a block larger", {paddedBy(72), 0, 0, {}}, QSize()},
        {"shown 1024 x 1024, coded 1536 x 1536", {croppedFar, 0, 0, {}}, QSize()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = heiffixture::heicFile(c.layout);
        const QString path = dir.filePath(QStringLiteral("coded-%1.heic").arg(&c - cases));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(data), data.size());
        }
        bool canRead = false;
        QImage image;
        const qint64 peak = PeakAllocation::during([&] {
            canRead = QImageReader(path).canRead();
            image = QImageReader(path).read();
        });
        // What a picture costs shows where it is decoded.
        EXPECT_TRUE(canRead);
        EXPECT_EQ(image.isNull(), !c.size.isValid());
        if (c.size.isValid()) {
            EXPECT_EQ(image.size(), c.size);
        }
        EXPECT_LT(peak, 8 * 1024 * 1024) << peak;
        if (c.size == source.size() && c.layout.alphaConfiguration.isEmpty()) {
            EXPECT_LE(testutil::maxChannelDifference(image.convertToFormat(QImage::Format_RGB32), source),
                      16);
        }
        if (!c.layout.alphaConfiguration.isEmpty() && c.size.isValid()) {
            EXPECT_TRUE(image.hasAlphaChannel());
        }
    }
}

namespace {

// A crafted file and what becomes of it: refused by the content test, or let through and
// read at size, or let through and failing to decode (an invalid size).
struct CraftedFile
{
    const char *name;
    QByteArray data;
    bool refused;
    QSize size;
};

constexpr qint64 smallPeak = 8 * 1024 * 1024;
// A read of a 1024 x 1024 picture: the image converted once for the thumbnail.
constexpr qint64 boundedPeak = 16 * 1024 * 1024;

// Segments of zero data at these addresses after a first one, each with the entry points
// given (none when the list is shorter), dependent ones when asked.
QList<heiffixture::ZeroSegment> zeroSegments(const QList<int> &addresses, const QList<int> &entryPoints = {},
                                             bool dependent = false, int qp = 26, bool first = true)
{
    QList<heiffixture::ZeroSegment> segments;
    for (int i = first ? -1 : 0; i < addresses.size(); ++i) {
        heiffixture::ZeroSegment segment;
        segment.first = i < 0;
        segment.address = i < 0 ? 0 : addresses[i];
        segment.dependent = i >= 0 && dependent;
        segment.qp = qp;
        const int at = i + 1;
        segment.entryPoints = at < entryPoints.size() ? entryPoints[at] : 0;
        segments.append(segment);
    }
    return segments;
}

} // namespace

class HeifCrafted : public HeifPlugin
{
protected:
    void SetUp() override
    {
        HeifPlugin::SetUp();
        picture =
            heiffixture::codedPicture(encoded(pluginstest::gradientImage(64, 64), QStringLiteral("p.heic")));
        ASSERT_EQ(picture.size, QSize(64, 64));
        large = heiffixture::codedAs(picture, QSize(16384, 16384));
        ASSERT_FALSE(large.isEmpty());
    }

    // Each file through every way of reading it, within a small peak whatever it states.
    void check(const std::vector<CraftedFile> &files)
    {
        for (const CraftedFile &file : files) {
            SCOPED_TRACE(file.name);
            const QString path = dir.filePath(QStringLiteral("crafted-%1.heic").arg(&file - files.data()));
            {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(out.write(file.data), file.data.size());
            }
            const Reading reading = readEveryWay(path);
            EXPECT_EQ(reading.canRead, !file.refused);
            EXPECT_EQ(reading.size, file.size);
            EXPECT_EQ(reading.thumbnail.isValid(), file.size.isValid());
            EXPECT_LT(reading.peak, smallPeak) << reading.peak;
        }
    }

    // Each file through the reader and the browser's thumbnail, decoded by the worker within
    // its limits: read at its size, or refused, with little memory of the program's own.
    void checkBounded(const std::vector<CraftedFile> &files)
    {
        for (const CraftedFile &file : files) {
            SCOPED_TRACE(file.name);
            const QString path = dir.filePath(QStringLiteral("bounded-%1.heic").arg(&file - files.data()));
            {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(out.write(file.data), file.data.size());
            }
            const Reading reading = readEveryWay(path);
            EXPECT_TRUE(reading.canRead);
            if (reading.size.isValid()) {
                EXPECT_EQ(reading.size, file.size);
            }
            EXPECT_LT(reading.peak, boundedPeak) << reading.peak;
        }
    }

    heiffixture::CodedPicture picture; // 64 x 64
    QByteArray large;                  // its hvcC, coded 16384 x 16384
};

// The data of an item is named by extents of 64-bit offsets and lengths; one that wraps
// around or reaches past the file makes the file unreadable, wherever the check meets it.
TEST_F(HeifCrafted, ItemDataOutsideTheFileIsRefused)
{
    using Extents = QList<QPair<quint64, quint64>>;
    // A picture and an alpha picture over the same coded data, which lies at offset 0 of
    // mdat's body and ends the file; the alpha's extents stated again in an iloc box of their
    // own when given.
    const auto withAlphaAt = [&](const Extents &extents, const Extents &later = {}) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::alphaProperty()};
        file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                      {2, "hvc1", {1, 2, 3}, {}, false, extents}};
        file.references = {{"auxl", 2, {1}}};
        file.fieldBytes = 8;
        if (!later.isEmpty()) {
            file.laterLocations = {{2, "hvc1", {}, {}, false, later}};
            file.laterLocationsInOwnBox = true;
        }
        return heiffixture::heicFile(file);
    };
    const quint64 length = quint64(picture.data.size());
    ASSERT_GT(length, 8u);
    const quint64 half = length / 2;
    const Extents split{{0, half}, {half, length - half}};
    // The first extent's end wraps to just before its start: both together seem shorter
    // than the data.
    const Extents wrapping{{0, ~quint64(0) - half + 1}, {0, length}};
    // libheif reads the first iloc box and the last meta box; the check once read every
    // iloc box and the first meta box.
    check({
        {"alpha over the picture's data", withAlphaAt(split), false, QSize(64, 64)},
        {"an extent whose end wraps around", withAlphaAt(wrapping), true, QSize()},
        {"a wrapping extent in a second iloc box", withAlphaAt(split, wrapping), false, QSize(64, 64)},
        {"a wrapping extent in a meta box before another",
         withAlphaAt(wrapping) + heiffixture::topLevelBox(withAlphaAt(split), "meta"), true, QSize()},
        {"an extent past the file's end", withAlphaAt({{0, length + 100000}}), true, QSize()},
        {"an extent starting past the file's end", withAlphaAt({{100000, length}}), true, QSize()},
        {"an extent of all from the file's end on", withAlphaAt({{length, 0}}), true, QSize()},
    });
}

// Where a file states a box or an entry twice, the check reads the one libheif decodes:
// each pair in both orders, one of them a 16384 x 16384 picture.
TEST_F(HeifCrafted, StatementsMadeTwiceAreReadAsLibheifReadsThem)
{
    using heiffixture::File;
    // Properties: 1 the picture's hvcC, 2 its ispe, 3 its hvcC coded large, 4 the ispe of a
    // 2 x 2 grid.
    const auto base = [&] {
        File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::hvcCProperty(large),
                           heiffixture::ispeProperty(QSize(128, 128))};
        return file;
    };
    const auto primaries = [&](const QList<uint32_t> &order) {
        File file = base();
        file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                      {2, "hvc1", {3, 2}, picture.data, false, {}}};
        file.primaries = order;
        return heiffixture::heicFile(file);
    };
    // The picture's own data, or the data with the large parameter sets sent ahead.
    const QByteArray inBand = heiffixture::withParameterSets(picture, large);
    const auto locations = [&](bool largeFirst, bool ownBox) {
        File file = base();
        file.items = {{1, "hvc1", {1, 2}, largeFirst ? inBand : picture.data, false, {}}};
        file.laterLocations = {{1, "hvc1", {}, largeFirst ? picture.data : inBand, false, {}}};
        file.laterLocationsInOwnBox = ownBox;
        return heiffixture::heicFile(file);
    };
    const QByteArray honestGrid = heiffixture::gridDescriptor(2, 2, QSize(128, 128));
    const QByteArray largeGrid = heiffixture::gridDescriptor(2, 2, QSize(16384, 16384));
    const auto gridData = [&](bool largeFirst) {
        File file = base();
        file.items = {{1, "grid", {4}, largeFirst ? largeGrid : honestGrid, true, {}}};
        file.references = {{"dimg", 1, {}}};
        for (uint32_t tile = 2; tile <= 5; ++tile) {
            file.items.append({tile, "hvc1", {1, 2}, picture.data, false, {}});
            file.references[0].to.append(tile);
        }
        file.laterIdat = largeFirst ? honestGrid : largeGrid;
        return heiffixture::heicFile(file);
    };
    // The primary as an overlay of the picture on a large canvas, or as a coded picture
    // (whose data, the overlay's, does not decode).
    const auto types = [&](bool overlayFirst) {
        File file = base();
        file.items = {{1,
                       overlayFirst ? "iovl" : "hvc1",
                       {1, 2},
                       heiffixture::overlayDescriptor(QSize(16384, 16384)),
                       false,
                       {}},
                      {2, "hvc1", {1, 2}, picture.data, false, {}}};
        file.references = {{"dimg", 1, {2}}};
        file.laterInfos = {{1, overlayFirst ? "hvc1" : "iovl", {}, {}, false, {}}};
        return heiffixture::heicFile(file);
    };
    // Two meta boxes of the same size, the second after mdat: libheif reads the last.
    const auto metas = [&](bool largeLast) {
        File small = base();
        small.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}};
        File big = small;
        big.items[0].properties = {3, 2};
        const QByteArray first = heiffixture::heicFile(largeLast ? small : big);
        return first + heiffixture::topLevelBox(heiffixture::heicFile(largeLast ? big : small), "meta");
    };
    // The associations ahead of the properties they name.
    const auto associationsFirst = [&](int configuration) {
        File file = base();
        file.items = {{1, "hvc1", {configuration, 2}, picture.data, false, {}}};
        file.associationsFirst = true;
        return heiffixture::heicFile(file);
    };
    const QSize small(64, 64);
    check({
        {"pitm: the picture first", primaries({1, 2}), false, small},
        {"pitm: the large picture first", primaries({2, 1}), false, QSize()},
        {"iloc box: the picture's data first", locations(false, true), false, small},
        {"iloc box: the large data first", locations(true, true), false, QSize()},
        {"iloc entry: the picture's data first", locations(false, false), false, small},
        {"iloc entry: the large data first", locations(true, false), false, QSize()},
        {"idat: the grid's own canvas first", gridData(false), false, QSize(128, 128)},
        {"idat: the large canvas first", gridData(true), true, QSize()},
        {"infe: a coded picture first", types(false), false, QSize()},
        {"infe: an overlay first", types(true), true, QSize()},
        {"meta: the picture first", metas(true), true, QSize()},
        {"meta: the large picture first", metas(false), true, QSize()},
        {"ipma ahead of ipco: the picture", associationsFirst(1), false, small},
        {"ipma ahead of ipco: coded large", associationsFirst(3), false, QSize()},
    });
}

// libheif decodes an alpha image with its master at every level: an alpha picture's own
// alpha, each grid tile's alpha.
TEST_F(HeifCrafted, AuxiliaryPicturesAreChargedAtEveryDepth)
{
    using heiffixture::File;
    // Properties: 1 the picture's hvcC, 2 its ispe, 3 its hvcC coded large, 4 alpha, 5 the
    // ispe of a grid of two tiles side by side.
    const auto base = [&] {
        File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::hvcCProperty(large),
                           heiffixture::alphaProperty(), heiffixture::ispeProperty(QSize(128, 64))};
        return file;
    };
    // The picture, the alpha of it, the alpha of that alpha ... links alphas in all; the last
    // coded large when asked.
    const auto chain = [&](int links, bool largeLast) {
        File file = base();
        file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}};
        for (int k = 2; k <= links + 1; ++k) {
            file.items.append(
                {uint32_t(k), "hvc1", {k == links + 1 && largeLast ? 3 : 1, 2, 4}, picture.data, false, {}});
            file.references.append({"auxl", uint32_t(k), {uint32_t(k - 1)}});
        }
        return heiffixture::heicFile(file);
    };
    // Two alphas, each naming the other as its master.
    File cycle = base();
    cycle.items = {{1, "hvc1", {1, 2, 4}, picture.data, false, {}},
                   {2, "hvc1", {1, 2, 4}, picture.data, false, {}}};
    cycle.references = {{"auxl", 2, {1}}, {"auxl", 1, {2}}};
    // A grid of two tiles, the second with an alpha picture.
    const auto grid = [&](bool largeAlpha) {
        File file = base();
        file.items = {{1, "grid", {5}, heiffixture::gridDescriptor(1, 2, QSize(128, 64)), true, {}},
                      {2, "hvc1", {1, 2}, picture.data, false, {}},
                      {3, "hvc1", {1, 2}, picture.data, false, {}},
                      {4, "hvc1", {largeAlpha ? 3 : 1, 2, 4}, picture.data, false, {}}};
        file.references = {{"dimg", 1, {2, 3}}, {"auxl", 4, {3}}};
        return heiffixture::heicFile(file);
    };
    check({
        {"an alpha of an alpha", chain(2, false), false, QSize(64, 64)},
        {"an alpha of an alpha coded large", chain(2, true), false, QSize()},
        {"three alphas deep, the last coded large", chain(3, true), false, QSize()},
        {"alphas deeper than judged", chain(4, false), true, QSize()},
        {"alphas of each other", heiffixture::heicFile(cycle), true, QSize()},
        {"a grid with a tile's alpha", grid(false), false, QSize(128, 64)},
        {"a grid with a tile's alpha coded large", grid(true), false, QSize()},
    });
}

// libheif's decoder decodes every coded picture of an item's data and of its hvcC.
TEST_F(HeifCrafted, EveryCodedPictureOfAnItemIsCharged)
{
    // Each picture coded and shown 384 x 384: once is within what a small picture may cost,
    // eight times is not.
    const heiffixture::CodedPicture stated = heiffixture::statedAs(picture, QSize(384, 384));
    const QByteArray wide = stated.configuration;
    ASSERT_FALSE(wide.isEmpty());
    const QList<QByteArray> units = heiffixture::nalUnits(picture.data);
    ASSERT_FALSE(units.isEmpty());
    const auto file = [&](const QByteArray &configuration, int copies) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(configuration),
                              heiffixture::ispeProperty(stated.size)};
        crafted.items = {{1, "hvc1", {1, 2}, picture.data.repeated(copies), false, {}}};
        return heiffixture::heicFile(crafted);
    };
    QList<QByteArray> sevenMore;
    for (int i = 0; i < 7; ++i)
        sevenMore += units;
    check({
        {"one picture", file(wide, 1), false, QSize(384, 384)},
        {"eight pictures", file(wide, 8), false, QSize()},
        {"seven more pictures in the hvcC", file(heiffixture::withArray(wide, sevenMore), 1), false, QSize()},
    });
}

// The item locations as libheif 1.15 reads them: fields of sizes other than 4 and 8 bytes
// are not read at all, versions above 2 are read as 2, and version 1 has no extent index.
// Each layout once over the picture's data and once over data whose parameter sets declare
// a 16384 x 16384 coded picture, cropped back to 64 x 64.
TEST_F(HeifCrafted, ItemLocationsAreReadAsLibheifReadsThem)
{
    const QByteArray inBand = heiffixture::withParameterSets(picture, large);
    const auto file = [&](const heiffixture::Locations &layout, bool largeData, bool inIdat = false) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                              heiffixture::ispeProperty(picture.size)};
        crafted.items = {{1, "hvc1", {1, 2}, largeData ? inBand : picture.data, inIdat, {}}};
        crafted.locations = layout;
        return heiffixture::heicFile(crafted);
    };
    struct Layout
    {
        const char *name;
        heiffixture::Locations layout;
        bool inIdat;
    };
    const Layout layouts[] = {
        {"a base offset of 2 bytes", {1, 4, 4, 2, 0}, false},
        {"a base offset of 12 bytes", {1, 4, 4, 12, 0}, false},
        {"an offset of 12 bytes into idat", {1, 12, 4, 0, 0}, true},
        {"version 3", {3, 4, 4, 0, 4}, false},
        {"version 255", {255, 4, 4, 4, 8}, false},
        {"version 1 with an index size of 4", {1, 4, 4, 0, 4}, false},
        {"version 1 with an index size of 8", {1, 4, 4, 0, 8}, false},
    };
    std::vector<CraftedFile> files;
    for (const Layout &l : layouts) {
        files.push_back({l.name, file(l.layout, false, l.inIdat), false, QSize(64, 64)});
        files.push_back({l.name, file(l.layout, true, l.inIdat), false, QSize()});
    }
    check(files);
}

// libheif reads the references of iref one after another, whatever size each reference box
// states: a box that states the next one as part of itself hides nothing.
TEST_F(HeifCrafted, ReferencesHiddenByAStatedSizeAreFollowed)
{
    QByteArray exif("\0\0\0\0MM\0\x2a\0\0\0\x08", 12);
    // Properties: 1 the picture's hvcC, 2 its ispe, 3 its hvcC coded large, 4 alpha.
    const auto base = [&] {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::hvcCProperty(large),
                           heiffixture::alphaProperty()};
        return file;
    };
    // An alpha picture, its reference after an Exif item's that hides it.
    const auto alpha = [&](bool largeAlpha) {
        heiffixture::File file = base();
        file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}},
                      {2, "hvc1", {largeAlpha ? 3 : 1, 2, 4}, picture.data, false, {}},
                      {3, "Exif", {}, exif, false, {}}};
        file.references = {{"cdsc", 3, {1}, true}, {"auxl", 2, {1}}};
        return heiffixture::heicFile(file);
    };
    // An overlay of one picture, whose inputs are hidden likewise.
    const auto overlay = [&](bool largeInput) {
        heiffixture::File file = base();
        file.items = {{1, "iovl", {2}, heiffixture::overlayDescriptor(picture.size), false, {}},
                      {2, "hvc1", {largeInput ? 3 : 1, 2}, picture.data, false, {}},
                      {3, "Exif", {}, exif, false, {}}};
        file.references = {{"cdsc", 3, {1}, true}, {"dimg", 1, {2}}};
        return heiffixture::heicFile(file);
    };
    // libheif finds the hidden alpha.
    heif_context *context = heif_context_alloc();
    const QByteArray hidden = alpha(false);
    ASSERT_EQ(heif_context_read_from_memory_without_copy(context, hidden.constData(), size_t(hidden.size()),
                                                         nullptr)
                  .code,
              heif_error_Ok);
    heif_image_handle *handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    EXPECT_TRUE(heif_image_handle_has_alpha_channel(handle));
    heif_image_handle_release(handle);
    heif_context_free(context);

    check({
        {"a hidden alpha", alpha(false), false, QSize(64, 64)},
        {"a hidden alpha coded large", alpha(true), false, QSize()},
        {"an overlay's hidden input", overlay(false), false, QSize(64, 64)},
        {"an overlay's hidden input coded large", overlay(true), false, QSize()},
    });
}

// AV1 pictures are not decoded, whatever brand the file has: here under heic, a frame of
// 2048 x 2048 samples stated as 64 x 64.
TEST_F(HeifCrafted, Av1PicturesAreRefused)
{
    const auto av1 = [&](int side) {
        const QString path = dir.filePath(QStringLiteral("av1-%1.avif").arg(side));
        EXPECT_EQ(testutil::encodeAvif(pluginstest::gradientImage(side, side), path), QString());
        return heiffixture::codedAv1Picture(readFile(path));
    };
    const auto file = [&](const heiffixture::CodedPicture &coded) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::av1CProperty(coded.configuration),
                              heiffixture::ispeProperty(picture.size)};
        crafted.items = {{1, "av01", {1, 2}, coded.data, false, {}}};
        return heiffixture::heicFile(crafted);
    };
    const heiffixture::CodedPicture small = av1(64);
    const heiffixture::CodedPicture wide = av1(2048);
    ASSERT_EQ(small.size, QSize(64, 64));
    ASSERT_EQ(wide.size, QSize(2048, 2048));
    check({
        {"an AV1 picture of the stated size", file(small), false, QSize()},
        {"an AV1 frame far larger than stated", file(wide), false, QSize()},
    });
}

// NAL units reach libde265 only once the pictures they code have been charged: none of a
// picture over the budget, all of those within it.
TEST_F(HeifCrafted, PicturesOverTheBudgetNeverReachLibde265)
{
    const auto passed = [](const QByteArray &data) {
        const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
        QImage image;
        readWith<HeifDecoding>(data, &image);
        return HeifHevcDecoder::nalUnitsDecoded() - before;
    };
    heiffixture::CodedPicture codedLarge = picture;
    codedLarge.configuration = large;
    heiffixture::CodedPicture inBand = picture;
    inBand.data = heiffixture::withParameterSets(picture, large);
    const quint64 honest = passed(heiffixture::heicFile({picture, 0, 0, {}}));
    EXPECT_GE(honest, quint64(heiffixture::nalUnits(picture.data).size()) + 3) << "parameter sets and data";
    EXPECT_EQ(passed(heiffixture::heicFile({codedLarge, 0, 0, {}})), 0u);
    EXPECT_EQ(passed(heiffixture::heicFile({inBand, 0, 0, {}})), 0u);
    EXPECT_EQ(passed(heiffixture::heicFile({codedLarge, 2, 2, {}})), 0u);
    // The picture goes through, its alpha coded large does not.
    EXPECT_EQ(passed(heiffixture::heicFile({picture, 0, 0, large})), honest);
}

// Everything decoded to deliver one image draws on one budget, the bytes of the coded
// pictures its item graph names, on whichever of libheif's threads a tile is decoded: a 2 x 2
// grid one of whose tiles holds a second picture goes past it, though that tile alone would
// fit; two images decoded at once each have their own.
TEST_F(HeifCrafted, EachImageHasOneBudget)
{
    const auto grid = [&](bool extraPicture) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::ispeProperty(QSize(128, 128))};
        file.items = {{1, "grid", {3}, heiffixture::gridDescriptor(2, 2, {128, 128}), true, {}}};
        file.references = {{"dimg", 1, {}}};
        for (uint32_t t = 2; t <= 5; ++t) {
            const QByteArray data = extraPicture && t == 5 ? picture.data + picture.data : picture.data;
            file.items.append({t, "hvc1", {1, 2}, data, false, {}});
            file.references[0].to.append(t);
        }
        return heiffixture::heicFile(file);
    };
    const QByteArray honest = grid(false);
    const QByteArray extra = grid(true);
    QImage image;
    EXPECT_TRUE(readWith<HeifDecoding>(honest, &image));
    EXPECT_EQ(image.size(), QSize(128, 128));
    EXPECT_FALSE(readWith<HeifDecoding>(extra, &image));
    check({{"a tile with a second picture", extra, false, QSize()}});
    std::atomic<int> read{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                QImage image;
                if (readWith<HeifDecoding>(honest, &image) && image.size() == QSize(128, 128))
                    ++read;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(read.load(), 24);
}

// libheif's size limit bounds each side of a canvas, not its area: a canvas within it is
// composed at whatever size the derived image's data states, so the plug-in judges canvases
// against the image it delivers itself.
TEST_F(HeifCrafted, TheSizeLimitBoundsCanvasSidesOnly)
{
    const auto grid = [&](QSize canvas) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size),
                           heiffixture::ispeProperty(QSize(128, 128))};
        file.items = {{1, "grid", {3}, heiffixture::gridDescriptor(2, 2, canvas), true, {}}};
        file.references = {{"dimg", 1, {}}};
        for (uint32_t t = 2; t <= 5; ++t) {
            file.items.append({t, "hvc1", {1, 2}, picture.data, false, {}});
            file.references[0].to.append(t);
        }
        return heiffixture::heicFile(file);
    };
    const auto overlay = [&](QSize canvas) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size)};
        file.items = {{1, "iovl", {2}, heiffixture::overlayDescriptor(canvas), true, {}},
                      {2, "hvc1", {1, 2}, picture.data, false, {}}};
        file.references = {{"dimg", 1, {2}}};
        return heiffixture::heicFile(file);
    };
    // The size libheif composes with a limit of 1000, or an invalid size when it refuses.
    const auto composed = [](const QByteArray &data) {
        heif_context *context = heif_context_alloc();
        heif_context_set_maximum_image_size_limit(context, 1000);
        QSize size;
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        if (heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()),
                                                       nullptr)
                    .code == heif_error_Ok &&
            heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                    .code == heif_error_Ok)
            size = QSize(heif_image_get_width(image, heif_channel_interleaved),
                         heif_image_get_height(image, heif_channel_interleaved));
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
        return size;
    };
    // A grid within an identity or an overlay: the derived image inside is bounded too.
    const auto nested = [&](const char *outer, QSize canvas) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size),
                           heiffixture::ispeProperty(QSize(128, 128))};
        const bool overlaid = std::strcmp(outer, "iovl") == 0;
        file.items = {{1,
                       outer,
                       {3},
                       overlaid ? heiffixture::overlayDescriptor(QSize(128, 128)) : QByteArray(),
                       true,
                       {}},
                      {2, "grid", {3}, heiffixture::gridDescriptor(2, 2, canvas), true, {}}};
        file.references = {{"dimg", 1, {2}}, {"dimg", 2, {}}};
        for (uint32_t t = 3; t <= 6; ++t) {
            file.items.append({t, "hvc1", {1, 2}, picture.data, false, {}});
            file.references[1].to.append(t);
        }
        return heiffixture::heicFile(file);
    };
    EXPECT_EQ(composed(grid(QSize(999, 999))), QSize(999, 999));
    EXPECT_EQ(composed(overlay(QSize(999, 999))), QSize(999, 999));
    EXPECT_EQ(composed(nested("iden", QSize(999, 999))), QSize(999, 999));
    EXPECT_EQ(composed(nested("iovl", QSize(999, 999))), QSize(128, 128));
    for (const QSize canvas : {QSize(1000, 64), QSize(64, 1000)}) {
        EXPECT_FALSE(composed(grid(canvas)).isValid()) << canvas.width();
        EXPECT_FALSE(composed(overlay(canvas)).isValid()) << canvas.width();
        EXPECT_FALSE(composed(nested("iden", canvas)).isValid()) << canvas.width();
        EXPECT_FALSE(composed(nested("iovl", canvas)).isValid()) << canvas.width();
    }
    check({
        {"a grid's canvas within the limit", grid(QSize(4000, 4000)), true, QSize()},
        {"an overlay's canvas within the limit", overlay(QSize(4000, 4000)), true, QSize()},
    });

    // A wide image: libheif's limit on its decoding context follows the longer side, so a
    // canvas nearly as tall as it is wide passes it, and only its area tells.
    const auto wide = [&](QSize canvas) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size),
                           heiffixture::ispeProperty(QSize(64 * 16, 64))};
        file.items = {{1, "grid", {3}, heiffixture::gridDescriptor(1, 16, canvas), true, {}}};
        file.references = {{"dimg", 1, {}}};
        for (uint32_t t = 2; t <= 17; ++t) {
            file.items.append({t, "hvc1", {1, 2}, picture.data, false, {}});
            file.references[0].to.append(t);
        }
        return heiffixture::heicFile(file);
    };
    check({
        {"a wide grid", wide(QSize(1024, 64)), false, QSize(1024, 64)},
        {"a wide grid's canvas nearly as tall as it is wide", wide(QSize(1024, 1500)), true, QSize()},
    });
}

// libheif copies the data of every metadata item while it parses a file, once for each
// of its extents; extents that name the file over and over are refused before it does.
TEST_F(HeifCrafted, ExtentsNamingTheFileOverAndOverAreRefused)
{
    // Exif data (an offset to the TIFF header, then the header) padded to 64 KiB.
    QByteArray run("\0\0\0\0MM\0\x2a\0\0\0\x08", 12);
    run.append(QByteArray(65536 - run.size(), '\0'));
    const quint64 runAt = quint64(picture.data.size()); // after the picture's data
    // The picture, one Exif item holding the run, and more Exif items each naming it with 32
    // extents (of length 0, which name nothing).
    const auto file = [&](int more, quint64 length) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                              heiffixture::ispeProperty(picture.size)};
        crafted.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}, {2, "Exif", {}, run, false, {}}};
        crafted.references = {{"cdsc", 2, {1}}};
        for (int i = 0; i < more; ++i) {
            const uint32_t id = uint32_t(3 + i);
            crafted.items.append(
                {id, "Exif", {}, {}, false, QList<QPair<quint64, quint64>>(32, {runAt, length})});
            crafted.references.append({"cdsc", id, {1}});
        }
        return heiffixture::heicFile(crafted);
    };
    check({
        {"one Exif item", file(0, 0), false, QSize(64, 64)},
        {"64 more, each naming it 32 times", file(64, quint64(run.size())), true, QSize()},
        {"64 more, each of 32 empty extents", file(64, 0), false, QSize(64, 64)},
    });
}

namespace {

// The largest difference of one byte of a row between two images of one size and format.
int largestByteDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return 256;
    const int bytes = a.width() * a.depth() / 8;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < bytes; ++x)
            largest = std::max(largest, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return largest;
}

// A 16-bit ramp, with alpha when asked, for files of 10 bits.
QImage deepImage(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y,
                                QColor::fromRgba64(quint16(2000 + x * 60000 / width),
                                                   quint16(60000 - y * 50000 / height),
                                                   quint16(30000 + (x - y) * 100),
                                                   alpha ? quint16(x * 65535 / (width - 1)) : 65535));
    return image;
}

} // namespace

// Honest files decode to the same pixels as with libheif's own decoder.
TEST_F(HeifPlugin, PixelsAreLibheifsOwn)
{
    const QByteArray opaque = encoded(pluginstest::gradientImage(64, 48), QStringLiteral("opaque.heic"));
    const heiffixture::CodedPicture tile =
        heiffixture::codedPicture(encoded(pluginstest::gradientImage(64, 64), QStringLiteral("tile.heic")));
    struct Case
    {
        const char *name;
        QByteArray data;
        QSize size;
    };
    const Case cases[] = {
        {"8 bits", opaque, {64, 48}},
        {"8 bits, a size the coded picture is cropped to",
         encoded(pluginstest::gradientImage(65, 47), QStringLiteral("odd.heic")),
         {65, 47}},
        {"8 bits, BT.709 at limited range",
         encoded(pluginstest::gradientImage(64, 48), QStringLiteral("limited.heic"),
                 {QStringLiteral("--matrix_coefficients"), QStringLiteral("1"),
                  QStringLiteral("--full_range_flag"), QStringLiteral("0")}),
         {64, 48}},
        // Coded without chroma; decoded a second time as interleaved samples.
        {"8 bits, monochrome",
         encoded(pluginstest::gradientImage(64, 48).convertToFormat(QImage::Format_Grayscale8),
                 QStringLiteral("grey.heic")),
         {64, 48}},
        {"8 bits with alpha",
         encoded(testutil::alphaPattern(64, 48), QStringLiteral("alpha.heic")),
         {64, 48}},
        {"10 bits",
         encoded(deepImage(64, 48, false), QStringLiteral("deep.heic"),
                 {QStringLiteral("-b"), QStringLiteral("10")}),
         {64, 48}},
        {"10 bits with alpha",
         encoded(deepImage(64, 48, true), QStringLiteral("deepalpha.heic"),
                 {QStringLiteral("-b"), QStringLiteral("10")}),
         {64, 48}},
        {"10 bits, 4:4:4",
         encoded(deepImage(64, 48, false), QStringLiteral("deepfull.heic"),
                 {QStringLiteral("-b"), QStringLiteral("10"), QStringLiteral("-p"),
                  QStringLiteral("chroma=444")}),
         {64, 48}},
        // Above the small images' floor: the planes and the alpha's take most of the budget.
        {"10 bits, 4:4:4 with alpha",
         encoded(deepImage(640, 480, true), QStringLiteral("deepfullalpha.heic"),
                 {QStringLiteral("-b"), QStringLiteral("10"), QStringLiteral("-p"),
                  QStringLiteral("chroma=444")}),
         {640, 480}},
        // Above the floor: a picture and its alpha take 2 of the 2.5 pictures the decoder may
        // decode.
        {"12 bits, 4:4:4 with alpha, 1280 x 960",
         encoded(deepImage(1280, 960, true), QStringLiteral("deepfullalpha12.heic"),
                 {QStringLiteral("-b"), QStringLiteral("12"), QStringLiteral("-p"),
                  QStringLiteral("chroma=444")}),
         {1280, 960}},
        {"8 bits, monochrome, 1280 x 960",
         encoded(pluginstest::gradientImage(1280, 960).convertToFormat(QImage::Format_Grayscale8),
                 QStringLiteral("greylarge.heic")),
         {1280, 960}},
        {"a grid", heiffixture::heicFile({tile, 2, 2, {}}), {128, 128}},
        // A wavefront stream, as x265 writes it, large enough for libde265's worker threads.
        {"a megapixel", encoded(pluginstest::gradientImage(1024, 1024), QStringLiteral("mega.heic")),
         {1024, 1024}},
        {"rotated",
         encodeOriented(testutil::dngScene(QSize(64, 32)), heif_orientation_rotate_90_cw),
         {32, 64}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
        QImage image;
        ASSERT_TRUE(readWith<HeifDecoding>(c.data, &image));
        EXPECT_GT(HeifHevcDecoder::nalUnitsDecoded(), before) << "decoded by the plug-in's decoder";
        const QImage reference = heiffixture::libheifDecoded(c.data);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(largestByteDifference(image, reference), 0);
    }
}

// ipma states 16-bit item ids in version 0 and 32-bit ones from version 1 on: the picture
// reads to the same pixels whichever it states, with an id past 16 bits too (then in infe,
// pitm, iloc and iref also), and its properties are judged: coded large, it is not read.
TEST_F(HeifCrafted, AssociationsOfBothVersionsAreRead)
{
    // Properties: 1 the picture's hvcC, 2 its ispe, 3 its hvcC coded large, 4 alpha.
    const auto file = [&](int version, uint32_t id, int configuration, bool alpha = false) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                              heiffixture::ispeProperty(picture.size), heiffixture::hvcCProperty(large),
                              heiffixture::alphaProperty()};
        crafted.items = {{id, "hvc1", {configuration, 2}, picture.data, false, {}}};
        if (alpha) {
            crafted.items.append({id + 1, "hvc1", {configuration, 2, 4}, picture.data, false, {}});
            crafted.references = {{"auxl", id + 1, {id}}};
        }
        crafted.primaries = {id};
        crafted.associationsVersion = version;
        crafted.wideIds = id + 1 > 0xffff;
        crafted.locations.version = crafted.wideIds ? 2 : 1;
        return heiffixture::heicFile(crafted);
    };
    constexpr uint32_t wide = 0x12345;
    struct Stated
    {
        const char *name;
        int version;
        uint32_t id;
        bool alpha;
    };
    const Stated statements[] = {
        {"version 0", 0, 1, false},
        {"version 1", 1, 1, false},
        {"version 1 with an alpha", 1, 1, true},
        {"version 1, ids past 16 bits", 1, wide, false},
        {"version 1, ids past 16 bits with an alpha", 1, wide, true},
    };
    const QByteArray plain = file(0, 1, 1);
    QImage expected;
    ASSERT_TRUE(readWith<HeifDecoding>(plain, &expected));
    ASSERT_EQ(largestByteDifference(expected, heiffixture::libheifDecoded(plain)), 0);
    std::vector<CraftedFile> files;
    for (const Stated &s : statements) {
        SCOPED_TRACE(s.name);
        const QByteArray data = file(s.version, s.id, 1, s.alpha);
        const QImage reference = heiffixture::libheifDecoded(data);
        ASSERT_FALSE(reference.isNull()) << "libheif reads it";
        EXPECT_EQ(reference.hasAlphaChannel(), s.alpha);
        QImage image;
        ASSERT_TRUE(readWith<HeifDecoding>(data, &image));
        EXPECT_EQ(largestByteDifference(image, reference), 0);
        if (!s.alpha) {
            EXPECT_EQ(largestByteDifference(image, expected), 0);
        }
        files.push_back({s.name, data, false, picture.size});
        files.push_back({s.name, file(s.version, s.id, 3, s.alpha), false, QSize()});
    }
    check(files);
}

namespace {

// A device that fails by throwing once the first bytes have been peeked at.
class ThrowingBuffer : public QBuffer
{
protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (pos() > 0 || maxSize > 256)
            throw std::runtime_error("the device failed");
        return QBuffer::readData(data, maxSize);
    }
};

} // namespace

TEST_F(HeifPlugin, ExceptionsWithinReadingReportTheFileUnreadable)
{
    const QByteArray data = encoded(pluginstest::gradientImage(32, 32), QStringLiteral("t.heic"));
    ThrowingBuffer device;
    device.setData(data);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    ASSERT_TRUE(HeifIOHandler::canRead(&device)) << "the first bytes are read";
    HeifIOHandler handler;
    handler.setDevice(&device);
    EXPECT_FALSE(handler.canRead());
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
    QImage image;
    EXPECT_FALSE(handler.read(&image));
    EXPECT_TRUE(image.isNull());
}

namespace {

// NAL units handed to libde265 while data is read once.
quint64 unitsPassed(const QByteArray &data)
{
    const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
    QImage image;
    readWith<HeifDecoding>(data, &image);
    return HeifHevcDecoder::nalUnitsDecoded() - before;
}

// Slice segment NAL units of an item's coded data.
int sliceSegments(const QByteArray &data)
{
    int slices = 0;
    for (const QByteArray &nal : heiffixture::nalUnits(data))
        slices += !nal.isEmpty() && (uint8_t(nal[0]) >> 1 & 0x3f) < 32;
    return slices;
}

} // namespace

// libde265 makes up every reference picture a picture names that the stream does not hold,
// at the full coded size and uncharged; an image is decoded alone, so a picture naming any
// is refused before libde265 sees it, whatever its type and the list naming it.
TEST_F(HeifCrafted, PicturesNamingReferencePicturesAreRefused)
{
    // Coded and shown 960 x 960: within what the image may cost once, far beyond it 17 times.
    const QSize coded(960, 960);
    const QSize shown(960, 960);
    struct Type
    {
        const char *name;
        int type;
    };
    const Type types[] = {{"TRAIL_R", 1}, {"CRA", 21}, {"BLA_W_LP", 16}};
    // The lists of the reference picture set: short-term pictures before and after the
    // picture, long-term ones, each used by the picture or only kept for later pictures.
    struct List
    {
        const char *name;
        int before;
        int after;
        int longTerm;
        bool used;
    };
    const List lists[] = {
        {"short-term before, used", 16, 0, 0, true}, {"short-term after, used", 0, 16, 0, true},
        {"short-term, kept", 16, 0, 0, false},       {"one short-term, kept", 1, 0, 0, false},
        {"long-term, used", 0, 0, 16, true},         {"long-term, kept", 0, 0, 16, false},
    };
    const auto file = [&](int type, const List &list) {
        heiffixture::SliceHeader header;
        header.type = type;
        header.before = list.before;
        header.after = list.after;
        header.longTerm = list.longTerm;
        header.used = list.used;
        return heiffixture::restatedFile(picture, coded, shown, {header}, list.longTerm > 0);
    };
    std::vector<std::string> names;
    std::vector<CraftedFile> refused;
    for (const Type &t : types) {
        // The same picture naming none is decoded.
        const QByteArray none = file(t.type, {"", 0, 0, 0, true});
        ASSERT_FALSE(none.isEmpty()) << t.name;
        EXPECT_GT(unitsPassed(none), 0u) << t.name;
        for (const List &list : lists) {
            names.push_back(std::string(t.name) + ": " + list.name);
            refused.push_back({nullptr, file(t.type, list), false, QSize()});
        }
    }
    for (size_t i = 0; i < refused.size(); ++i) {
        refused[i].name = names[i].c_str();
        ASSERT_FALSE(refused[i].data.isEmpty()) << names[i];
        EXPECT_EQ(unitsPassed(refused[i].data), 0u) << names[i];
    }
    check(refused);
    // An IDR picture states no reference pictures.
    EXPECT_GT(unitsPassed(heiffixture::restatedFile(picture, coded, shown, {{}})), 0u);
}

// libde265 decodes an independent or dependent slice segment however little data it holds:
// without wavefront or tiles to the picture's end, in them to the end of the last row or tile
// its entry points name. Nothing in a segment tells such data from an encoder's, so every
// segment reaches libde265, and the worker's processor limit bounds what they cost; segments
// out of order are refused.
TEST_F(HeifCrafted, SliceSegmentsReachLibde265InOrderOnly)
{
    // A picture coded and shown 1024 x 1024: 16 x 16 coding tree blocks of 64 x 64.
    const QSize size(1024, 1024);
    const QByteArray wavefront = heiffixture::withWavefront(picture.configuration, true);
    const QByteArray plain = heiffixture::withWavefront(picture.configuration, false);
    const QByteArray tiles =
        heiffixture::withWavefront(heiffixture::withTiles(picture.configuration, 2, 2), false);
    const QByteArray dependable = heiffixture::withDependentSlices(plain);
    ASSERT_FALSE(wavefront.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_FALSE(dependable.isEmpty());
    const auto evenly = [](int count, int step = 1) {
        QList<int> addresses;
        for (int s = 1; s <= count; ++s)
            addresses.append(s * 256 / (count + 1) / step * step);
        return addresses;
    };
    QList<int> rowStarts;
    QList<int> toTheEnd{15};
    for (int row = 1; row < 16; ++row) {
        rowStarts.append(16 * row);
        toTheEnd.append(15 - row);
    }
    struct Case
    {
        const char *name;
        const QByteArray &configuration;
        QList<heiffixture::ZeroSegment> segments;
        bool decoded;
    };
    const Case cases[] = {
        // Each to the picture's end.
        {"a segment at the last quarter: 1.25 pictures", plain, zeroSegments({192}), true},
        {"one block more", plain, zeroSegments({191}), true},
        {"a segment at the middle", plain, zeroSegments({128}), true},
        {"segments at the second and last blocks: 2 pictures", plain, zeroSegments({1, 255}), true},
        {"segments at the second and third blocks: 3 pictures", plain, zeroSegments({1, 2}), true},
        {"a segment at the last block", plain, zeroSegments({255}), true},
        {"a segment at every block", plain, zeroSegments(evenly(255)), true},
        {"a segment at the address of the one before", plain, zeroSegments({64, 64}), false},
        {"a segment before the one before", plain, zeroSegments({128, 64}), false},
        {"segments without a first", plain, zeroSegments({64, 128}, {}, false, 26, false), false},
        // Wavefront: to the end of the rows the entry points name.
        {"a segment at each row, each to its row's end", wavefront, zeroSegments(rowStarts), true},
        {"a segment at every block, each to its row's end", wavefront, zeroSegments(evenly(255)), true},
        {"one segment with entry points to the picture's end", wavefront, zeroSegments({}, {15}), true},
        {"a segment at each row, each with entry points to the picture's end", wavefront,
         zeroSegments(rowStarts, toTheEnd), true},
        {"three segments with entry points to the picture's end: 2.6 pictures", wavefront,
         zeroSegments({32, 64}, {15, 13, 11}), true},
        // 2 x 2 tiles of 8 x 8 blocks: to the end of the last tile the entry points name.
        {"a segment at each tile", tiles, zeroSegments({8, 128, 136}), true},
        {"the first tile's second row, then the next tiles", tiles, zeroSegments({16, 8, 136}), true},
        {"one segment with entry points to every tile", tiles, zeroSegments({}, {3}), true},
        {"segments at the first blocks with entry points to every tile", tiles,
         zeroSegments({1, 2}, {3, 3, 3}), true},
        // Dependent segments go on with the state of the one before, and are decoded as far.
        {"a dependent segment at the last quarter", dependable, zeroSegments({192}, {}, true), true},
        {"a dependent segment at the middle", dependable, zeroSegments({128}, {}, true), true},
        {"a dependent segment at every block", dependable, zeroSegments(evenly(255), {}, true), true},
        {"a dependent segment before the one before", dependable, zeroSegments({128, 64}, {}, true), false},
    };
    std::vector<CraftedFile> refused;
    std::vector<CraftedFile> decoded;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = heiffixture::zeroSegmentsFile(c.configuration, size, c.segments);
        ASSERT_FALSE(data.isEmpty());
        (c.decoded ? decoded : refused).push_back({c.name, data, false, c.decoded ? size : QSize()});
    }
    for (const CraftedFile &file : decoded)
        EXPECT_GT(unitsPassed(file.data), 0u) << file.name;
    for (const CraftedFile &file : refused)
        EXPECT_EQ(unitsPassed(file.data), 0u) << file.name;
    check(refused);
    checkBounded(decoded);
}

// At slice QP 0 the zeros of a segment split every block and code residuals in each, and
// 4:4:4 at 12 bits and 4:0:0 cost more for each luma sample: a picture decoded several times
// over by such segments reaches libde265 all the same and is read or refused within the
// worker's limits, through the reader, the thumbnail and a scaled read alike. Decoded once, as
// an encoder writes a picture, it reads.
TEST_F(HeifCrafted, SegmentsOfZerosAtQpZeroAreBoundedInEveryFormat)
{
    const heiffixture::CodedPicture full = heiffixture::codedPicture(encoded(
        deepImage(64, 64, false), QStringLiteral("full.heic"),
        {QStringLiteral("-b"), QStringLiteral("12"), QStringLiteral("-p"), QStringLiteral("chroma=444")}));
    const heiffixture::CodedPicture grey = heiffixture::codedPicture(
        encoded(pluginstest::gradientImage(64, 64).convertToFormat(QImage::Format_Grayscale8),
                QStringLiteral("grey.heic")));
    ASSERT_EQ(heiffixture::sliceFields(full.configuration).chroma, 3);
    ASSERT_EQ(heiffixture::sliceFields(grey.configuration).chroma, 0);
    ASSERT_EQ(heiffixture::sliceFields(picture.configuration).chroma, 1);
    // 1024 x 1024: 16 rows of 16 blocks. Ten segments at rows spread evenly, each reaching the
    // picture's end: 5.6 pictures' worth.
    const QSize size(1024, 1024);
    QList<int> addresses;
    QList<int> entryPoints{15};
    QList<int> rowStarts;
    for (int s = 1; s < 10; ++s) {
        const int row = s * 16 / 10;
        addresses.append(16 * row);
        entryPoints.append(15 - row);
    }
    for (int row = 1; row < 16; ++row)
        rowStarts.append(16 * row);
    struct Format
    {
        const char *name;
        const heiffixture::CodedPicture &coded;
    };
    for (const Format &format :
         {Format{"4:2:0, 8 bits", picture}, Format{"4:4:4, 12 bits", full}, Format{"4:0:0, 8 bits", grey}}) {
        SCOPED_TRACE(format.name);
        const QByteArray wavefront = heiffixture::withWavefront(format.coded.configuration, true);
        const QByteArray plain = heiffixture::withWavefront(format.coded.configuration, false);
        const QByteArray entryPointsToTheEnd =
            heiffixture::zeroSegmentsFile(wavefront, size, zeroSegments(addresses, entryPoints, false, 0));
        const QByteArray toTheEnd =
            heiffixture::zeroSegmentsFile(plain, size, zeroSegments(addresses, {}, false, 0));
        const QByteArray once =
            heiffixture::zeroSegmentsFile(wavefront, size, zeroSegments(rowStarts, {}, false, 0));
        ASSERT_FALSE(entryPointsToTheEnd.isEmpty());
        ASSERT_FALSE(toTheEnd.isEmpty());
        ASSERT_FALSE(once.isEmpty());
        checkBounded({{"wavefront, entry points to the end", entryPointsToTheEnd, false, size},
                      {"without wavefront", toTheEnd, false, size}});
        for (const QByteArray *data : {&entryPointsToTheEnd, &toTheEnd}) {
            QImage image;
            if (readWith<HeifIOHandler>(*data, &image, QSize(160, 120))) {
                EXPECT_EQ(image.size(), QSize(160, 120));
            }
            EXPECT_GT(unitsPassed(*data), 0u);
        }
        QImage image;
        EXPECT_TRUE(readWith<HeifIOHandler>(once, &image, QSize(160, 120)));
        EXPECT_EQ(image.size(), QSize(160, 120));
    }
}

namespace {

// The luma plane libde265 decodes from the parameter sets of configuration and the NAL units
// of data, on that many worker threads (none: on the calling thread alone); null on failure.
QImage lumaOf(const QByteArray &configuration, const QList<QByteArray> &data, int threads)
{
    de265_decoder_context *context = de265_new_decoder();
    if (!context)
        return QImage();
    if (threads > 0)
        de265_start_worker_threads(context, threads);
    QList<QByteArray> units;
    for (int type : {32, heiffixture::kSps, heiffixture::kPps})
        units.append(heiffixture::nalUnitOf(configuration, type));
    units += data;
    for (const QByteArray &nal : units)
        de265_push_NAL(context, nal.constData(), int(nal.size()), 0, nullptr);
    de265_flush_data(context);
    // libde265 goes on reporting more to do while a picture waits to be taken.
    const de265_image *picture = nullptr;
    int more = 1;
    while (!picture && more && de265_isOK(de265_decode(context, &more)))
        picture = de265_get_next_picture(context);
    if (!picture)
        picture = de265_get_next_picture(context);
    QImage luma;
    if (picture) {
        int stride = 0;
        const uint8_t *plane = de265_get_image_plane(picture, 0, &stride);
        luma = QImage(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                      QImage::Format_Grayscale8);
        for (int y = 0; plane && y < luma.height(); ++y)
            std::memcpy(luma.scanLine(y), plane + qint64(y) * stride, size_t(luma.width()));
    }
    de265_free_decoder(context);
    return luma;
}

// Pixels of rows [first, end) that differ between two luma planes of one size.
int differingPixels(const QImage &a, const QImage &b, int first, int end)
{
    int differing = 0;
    for (int y = first; y < end; ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.constScanLine(y)[x] != b.constScanLine(y)[x];
    return differing;
}

} // namespace

// The decoder charges a wavefront segment only to the end of the rows its entry points name:
// libde265 on worker threads, as the decoder runs it, decodes each entry point's row as a
// task that ends with the row, even where the data goes on coding the rows below. On the
// calling thread alone it would decode them.
TEST_F(HeifPlugin, WavefrontSegmentsEndWithTheirEntryPoints)
{
    // 256 x 256 in blocks of 16 x 16: one slice of 16 rows, with 15 entry points.
    const heiffixture::CodedPicture coded =
        heiffixture::codedPicture(encoded(pluginstest::gradientImage(256, 256), QStringLiteral("rows.heic"),
                                          {QStringLiteral("-p"), QStringLiteral("x265:ctu=16")}));
    const QList<QByteArray> units = heiffixture::nalUnits(coded.data);
    QList<QByteArray> slices;
    QList<QByteArray> cut;
    for (const QByteArray &nal : units) {
        if (nal.isEmpty() || (uint8_t(nal[0]) >> 1 & 0x3f) >= 32)
            continue;
        slices.append(nal);
        cut.append(heiffixture::withoutEntryPoints(coded.configuration, nal));
        ASSERT_FALSE(cut.back().isEmpty());
    }
    ASSERT_EQ(slices.size(), 1);
    // The cut picture first: libde265 leaves the rows it does not decode as its allocator
    // found them, which could be the whole picture's just freed.
    const QImage firstRow = lumaOf(coded.configuration, cut, 1);
    ASSERT_EQ(firstRow.size(), QSize(256, 256));
    const QImage whole = lumaOf(coded.configuration, slices, 1);
    ASSERT_EQ(whole.size(), QSize(256, 256));
    // The first row of blocks, but for the lines the filters of its lower edge reach.
    EXPECT_EQ(differingPixels(firstRow, whole, 0, 12), 0);
    EXPECT_GT(differingPixels(firstRow, whole, 32, 256), 256 * 224 / 2);
    EXPECT_EQ(differingPixels(lumaOf(coded.configuration, cut, 0), whole, 0, 256), 0);
}

// Honest pictures of several slices, as heif-enc writes them, read as libheif's own decoder
// reads them.
TEST_F(HeifPlugin, MultiSlicePicturesRead)
{
    // Coding tree blocks of 16 x 16: 12 rows, and 64 rows above the small images' floor,
    // where slices reaching the picture's end would be charged 6.5 pictures for 12 slices.
    for (const QSize size : {QSize(256, 192), QSize(1536, 1024)}) {
        const QImage source = pluginstest::gradientImage(size.width(), size.height());
        for (int slices : {4, 8, 12}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, %3 slices")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(slices)
                             .toStdString());
            const QByteArray data =
                encoded(source, QStringLiteral("slices.heic"),
                        {QStringLiteral("-p"), QStringLiteral("x265:ctu=16"), QStringLiteral("-p"),
                         QStringLiteral("x265:slices=%1").arg(slices)});
            const heiffixture::CodedPicture coded = heiffixture::codedPicture(data);
            ASSERT_EQ(sliceSegments(coded.data), slices);
            QImage image;
            ASSERT_TRUE(readWith<HeifIOHandler>(data, &image));
            EXPECT_EQ(image.size(), source.size());
            EXPECT_EQ(largestByteDifference(image, heiffixture::libheifDecoded(data)), 0);
        }
    }
}

// Each picture is charged the bytes libde265 allocates for it (samples above 8 bits take two
// bytes, 4:4:4 chroma planes the full size), and an image's budget is the same bytes of the
// pictures its items name: a picture reads at every depth and chroma format, and its data
// holding a second picture does not.
TEST_F(HeifCrafted, DeepSamplesAreChargedTheirBytes)
{
    const auto deep = [&](bool full) {
        QStringList options{QStringLiteral("-b"), QStringLiteral("12")};
        if (full)
            options << QStringLiteral("-p") << QStringLiteral("chroma=444");
        return heiffixture::codedPicture(encoded(deepImage(64, 64, false), QStringLiteral("deep.heic"), options));
    };
    const heiffixture::CodedPicture full = deep(true);
    const heiffixture::CodedPicture subsampled = deep(false);
    ASSERT_EQ(full.size, QSize(64, 64));
    ASSERT_EQ(subsampled.size, QSize(64, 64));
    const auto twice = [](heiffixture::CodedPicture coded) {
        coded.data = coded.data.repeated(2);
        return coded;
    };
    std::vector<CraftedFile> refused;
    for (const auto &[name, coded] : {std::pair<const char *, const heiffixture::CodedPicture &>{"8 bits, 4:2:0", picture},
                                      {"12 bits, 4:2:0", subsampled},
                                      {"12 bits, 4:4:4", full}}) {
        SCOPED_TRACE(name);
        const QByteArray once = heiffixture::heicFile({coded, 0, 0, {}});
        const QByteArray two = heiffixture::heicFile({twice(coded), 0, 0, {}});
        EXPECT_GT(unitsPassed(once), 0u);
        EXPECT_EQ(unitsPassed(two), 0u);
        refused.push_back({name, two, false, QSize()});
    }
    check(refused);
}

// libheif reads an extent of length 0 as no bytes and joins all of an item's extents: a
// descriptor behind an empty extent is the one it composes.
TEST_F(HeifCrafted, CanvasesAreReadFromAllExtentsJoined)
{
    const auto overlay = [&](QSize decoyCanvas, QSize canvas) {
        const QByteArray decoy = heiffixture::overlayDescriptor(decoyCanvas);
        const QByteArray real = heiffixture::overlayDescriptor(canvas);
        const quint64 at = quint64(picture.data.size());
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size),
                           heiffixture::ispeProperty(QSize(256, 256))};
        file.items = {
            {1, "iovl", {3}, {}, false, {{at, 0}, {at + quint64(decoy.size()), quint64(real.size())}}},
            {2, "hvc1", {1, 2}, picture.data, false, {}},
            {3, "zzzz", {}, decoy + real, false, {}}};
        file.references = {{"dimg", 1, {2}}};
        return heiffixture::heicFile(file);
    };
    const auto grid = [&](QSize canvas) {
        // The descriptor split over two extents with an empty one between them.
        const QByteArray descriptor = heiffixture::gridDescriptor(1, 1, canvas);
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::ispeProperty(QSize(64, 64))};
        const quint64 at = quint64(picture.data.size());
        file.items = {
            {1, "grid", {3}, {}, false, {{at, 3}, {at + 3, 0}, {at + 3, quint64(descriptor.size() - 3)}}},
            {2, "hvc1", {1, 2}, picture.data, false, {}},
            {3, "zzzz", {}, descriptor, false, {}}};
        file.references = {{"dimg", 1, {2}}};
        return heiffixture::heicFile(file);
    };
    // The picture's own data behind an empty extent.
    heiffixture::File split;
    split.properties = {heiffixture::hvcCProperty(picture.configuration),
                        heiffixture::ispeProperty(picture.size)};
    split.items = {{1, "hvc1", {1, 2}, {}, false, {{0, 0}, {0, quint64(picture.data.size())}}},
                   {2, "zzzz", {}, picture.data, false, {}}};
    check({
        {"an overlay of its stated size", overlay(QSize(16383, 16383), QSize(256, 256)), false,
         QSize(256, 256)},
        {"an overlay's canvas behind an empty extent", overlay(QSize(256, 256), QSize(16383, 16383)), true,
         QSize()},
        {"a grid of its stated size", grid(QSize(64, 64)), false, QSize(64, 64)},
        {"a grid's canvas split by an empty extent", grid(QSize(16000, 16000)), true, QSize()},
        {"a picture behind an empty extent", heiffixture::heicFile(split), false, QSize(64, 64)},
    });
}

// A decoding waits for a decoder of its process a bounded time and then fails, whatever the
// other decodings do.
TEST_F(HeifPlugin, AReadWaitsForADecoderABoundedTime)
{
    const QByteArray data = encoded(pluginstest::gradientImage(64, 48), QStringLiteral("wait.heic"));
    std::vector<std::unique_ptr<HeifHevcDecoder>> held;
    for (int i = 0; i < HeifHevcDecoder::maxConcurrent; ++i) {
        held.push_back(std::make_unique<HeifHevcDecoder>(qint64(4) << 20));
        ASSERT_NE(held.back()->context(), nullptr);
    }
    QImage image;
    EXPECT_FALSE(readWith<HeifDecoding>(data, &image));
    // One released, the same read goes through; a decoder freed while a read waits is taken.
    held.pop_back();
    EXPECT_TRUE(readWith<HeifDecoding>(data, &image));
    EXPECT_EQ(image.size(), QSize(64, 48));
    held.push_back(std::make_unique<HeifHevcDecoder>(qint64(4) << 20));
    std::thread release([&] { held.pop_back(); });
    const HeifHevcDecoder waiting(qint64(4) << 20);
    release.join();
    EXPECT_NE(waiting.context(), nullptr);
}

// libde265 drops the units of layers above the first unread; the decoder charges and judges
// none of them. (Through the handler this file is refused by the size limit on the decoding
// context: Debian's libheif 1.15.1 checks the coded size the parameter sets in the data
// state, whatever their layer.)
TEST_F(HeifCrafted, UnitsOfHigherLayersAreNotCharged)
{
    QByteArray layered = heiffixture::nalUnitOf(large, heiffixture::kSps);
    ASSERT_FALSE(layered.isEmpty());
    layered[1] = char(uint8_t(layered[1]) | 1 << 3); // nuh_layer_id 1
    heiffixture::CodedPicture withLayer = picture;
    withLayer.data = heiffixture::lengthPrefixed(layered) + picture.data;
    const QByteArray data = heiffixture::heicFile({withLayer, 0, 0, {}});
    // A small image's budget.
    const HeifHevcDecoder decoder(qint64(4) << 20);
    ASSERT_NE(decoder.context(), nullptr);
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    ASSERT_EQ(heif_context_read_from_memory_without_copy(decoder.context(), data.constData(),
                                                         size_t(data.size()), nullptr)
                  .code,
              heif_error_Ok);
    ASSERT_EQ(heif_context_get_primary_image_handle(decoder.context(), &handle).code, heif_error_Ok);
    EXPECT_EQ(
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
        heif_error_Ok);
    EXPECT_EQ(heif_image_get_width(image, heif_channel_interleaved), 64);
    heif_image_release(image);
    heif_image_handle_release(handle);
}
