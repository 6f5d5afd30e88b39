#include "dngwriter.h"
#include "heiffixtures.h"
#include "heifiohandler.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "qheifplugin.h"
#include "testutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The sanitizer's allocation hooks; GCC ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                        void (*)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *pointer);
#else
#include <sys/resource.h>
#endif

using pluginstest::readFile;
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

// The rise of the bytes held on the heap while a function runs, at its highest.
class PeakAllocation
{
public:
    template <typename Function>
    static qint64 during(Function &&function)
    {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        EXPECT_TRUE(installed);
        held() = 0;
        highest() = 0;
        tracking() = true;
        function();
        tracking() = false;
        return highest();
#else
        // Without the sanitizer's hooks: the rise of the peak resident size, which shows
        // a large allocation once it is touched.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        function();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        return qint64(after.ru_maxrss - before.ru_maxrss) * 1024;
#endif
    }

private:
#if defined(__SANITIZE_ADDRESS__)
    static std::atomic<bool> &tracking()
    {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<qint64> &held()
    {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static std::atomic<qint64> &highest()
    {
        static std::atomic<qint64> bytes{0};
        return bytes;
    }
    static void onMalloc(const volatile void *, size_t size)
    {
        if (!tracking())
            return;
        const qint64 now = held() += qint64(size);
        qint64 seen = highest();
        while (now > seen && !highest().compare_exchange_weak(seen, now)) {
        }
    }
    static void onFree(const volatile void *pointer)
    {
        if (tracking())
            held() -= qint64(__sanitizer_get_allocated_size(pointer));
    }
#endif
};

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
// all of it; such files are refused before decoding, whichever way the picture is used.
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
        EXPECT_EQ(canRead, c.size.isValid());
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
