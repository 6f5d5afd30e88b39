#include "dngwriter.h"
#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "heifdecoding.h"
#include "heifiohandler.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "workertestsupport.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using pluginstest::readWith;
using testutil::Quadrant;

namespace {

heif_error appendEncoded(heif_context *, const void *data, size_t size, void *userData)
{
    static_cast<QByteArray *>(userData)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The picture as libheif's interleaved RGB or RGBA image; null on failure.
heif_image *heifImageOf(const QImage &picture)
{
    const bool alpha = picture.hasAlphaChannel();
    const QImage rgb = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image *image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image)
            .code != heif_error_Ok)
        return nullptr;
    if (heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8).code !=
        heif_error_Ok) {
        heif_image_release(image);
        return nullptr;
    }
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.bytesPerLine()));
    return image;
}

// A thumbnail for encodeWithThumbnails: libheif scales the picture (nearest neighbour) to
// fit a square of side bbox, with even sides, and stores it in the orientation.
struct ThumbnailPicture
{
    QImage picture;
    int bbox = 0;
    heif_orientation orientation = heif_orientation_normal;
};

// An HEIC file of the picture in the orientation (stored as irot and imir), with these
// thumbnails, as libheif writes them with x265; empty on failure.
QByteArray encodeWithThumbnails(const QImage &picture, heif_orientation orientation,
                                const std::vector<ThumbnailPicture> &thumbnails)
{
#if defined(__SANITIZE_ADDRESS__)
    // x265 keeps a few blocks of its own for the life of the process.
    __lsan::ScopedDisabler encoderAllocations;
#endif
    QByteArray out;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_encoding_options *options = heif_encoding_options_alloc();
    heif_image_handle *primary = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 95);
        heif_image *image = heifImageOf(picture);
        options->image_orientation = orientation;
        ok = image &&
             heif_context_encode_image(context, image, encoder, options, &primary).code == heif_error_Ok;
        heif_image_release(image);
    }
    for (const ThumbnailPicture &thumbnail : thumbnails) {
        if (!ok)
            break;
        heif_image *image = heifImageOf(thumbnail.picture);
        options->image_orientation = thumbnail.orientation;
        ok = image &&
             heif_context_encode_thumbnail(context, image, primary, encoder, options, thumbnail.bbox, nullptr)
                     .code == heif_error_Ok;
        heif_image_release(image);
    }
    heif_writer writer{1, &appendEncoded};
    if (ok)
        ok = heif_context_write(context, &writer, &out).code == heif_error_Ok;
    heif_image_handle_release(primary);
    heif_encoding_options_free(options);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? out : QByteArray();
}

QImage flat(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

const QRgb red = qRgb(220, 30, 30);
const QRgb green = qRgb(30, 200, 30);
const QRgb blue = qRgb(30, 30, 220);

// The colour class of a picture's centre; Other for a null picture.
Quadrant centreOf(const QImage &image)
{
    return image.isNull() ? Quadrant::Other
                          : testutil::classify(image.pixel(image.width() / 2, image.height() / 2));
}

const char *nameOf(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::Red:
        return "red";
    case Quadrant::Green:
        return "green";
    case Quadrant::Blue:
        return "blue";
    case Quadrant::White:
        return "white";
    case Quadrant::Other:
        break;
    }
    return "other";
}

// A scaled read through the handler, or the decoding in this process; null when it fails.
template <typename Reader = HeifIOHandler> QImage scaledRead(const QByteArray &data, QSize scaled)
{
    QImage image;
    return readWith<Reader>(data, &image, scaled) ? image : QImage();
}

// NAL units the plug-in's decoder hands to libde265 while the function runs.
template <typename Function> quint64 unitsDecodedDuring(Function &&function)
{
    const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
    function();
    return HeifHevcDecoder::nalUnitsDecoded() - before;
}

class HeifThumbnails : public workertest::WorkerTest
{
protected:
    // The coded picture of a flat picture that heif-enc wrote.
    heiffixture::CodedPicture codedFlat(QSize size, QRgb colour)
    {
        const QString path = dir.filePath(
            QStringLiteral("flat-%1x%2-%3.heic").arg(size.width()).arg(size.height()).arg(colour, 0, 16));
        EXPECT_EQ(testutil::encodeHeic(flat(size, colour), path), QString());
        const heiffixture::CodedPicture picture = heiffixture::codedPicture(pluginstest::readFile(path));
        EXPECT_EQ(picture.size, size);
        return picture;
    }
};

} // namespace

// A scaled read decodes the smallest thumbnail at least as large as the scaled size in both
// directions, and the primary image when none is; the result has the scaled size exactly.
TEST_F(HeifThumbnails, ScaledReadsDecodeTheSmallestThumbnailCoveringTheScaledSize)
{
    const QSize size(64, 48);
    const QByteArray data = encodeWithThumbnails(
        flat(size, red), heif_orientation_normal,
        {{flat(size, green), 32, heif_orientation_normal}, {flat(size, blue), 16, heif_orientation_normal}});
    ASSERT_FALSE(data.isEmpty());
    const QByteArray without = encodeWithThumbnails(flat(size, red), heif_orientation_normal, {});
    ASSERT_FALSE(without.isEmpty());

    // The thumbnails are 32 x 24 (green) and 16 x 12 (blue).
    struct Case
    {
        QSize scaled;
        Quadrant source;
    };
    const Case cases[] = {
        {{16, 12}, Quadrant::Blue},  {{8, 6}, Quadrant::Blue},    {{1, 1}, Quadrant::Blue},
        {{17, 12}, Quadrant::Green}, {{16, 13}, Quadrant::Green}, {{32, 24}, Quadrant::Green},
        {{32, 6}, Quadrant::Green},  {{33, 24}, Quadrant::Red},   {{32, 25}, Quadrant::Red},
        {{48, 36}, Quadrant::Red},   {{64, 48}, Quadrant::Red},   {{128, 96}, Quadrant::Red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaled.width() << " x " << c.scaled.height());
        const QImage image = scaledRead(data, c.scaled);
        EXPECT_EQ(image.size(), c.scaled);
        EXPECT_STREQ(nameOf(centreOf(image)), nameOf(c.source));
        const QImage primary = scaledRead(without, c.scaled);
        EXPECT_EQ(primary.size(), c.scaled);
        EXPECT_STREQ(nameOf(centreOf(primary)), "red") << "a file without thumbnails";
    }

    QImage full;
    ASSERT_TRUE(readWith<HeifIOHandler>(data, &full));
    EXPECT_EQ(full.size(), size);
    EXPECT_STREQ(nameOf(centreOf(full)), "red");

    // libheif rounds a thumbnail's shorter side down to an even number: of a 150 x 64
    // panorama the thumbnail in a square of 32 is 32 x 12, not 32 x 13.65.
    const QByteArray rounded = encodeWithThumbnails(flat({150, 64}, red), heif_orientation_normal,
                                                    {{flat({150, 64}, green), 32, heif_orientation_normal}});
    ASSERT_FALSE(rounded.isEmpty());
    EXPECT_STREQ(nameOf(centreOf(scaledRead(rounded, {24, 10}))), "green");
    EXPECT_STREQ(nameOf(centreOf(scaledRead(rounded, {24, 13}))), "red");

    // The browser's thumbnail and its reader's stated size, which it scales from.
    const QString path = written(QStringLiteral("thumbnails.heic"), data);
    EXPECT_EQ(QImageReader(path).size(), size);
    const QImage item = IQImageFileItem(path).thumbnail({16, 16});
    EXPECT_EQ(item.size(), QSize(16, 12));
    EXPECT_STREQ(nameOf(centreOf(item)), "blue");
    EXPECT_STREQ(nameOf(centreOf(IQImageFileItem(path).thumbnail({120, 120}))), "red");
}

// A thumbnail that does not show the picture as the primary image does, cannot be decoded
// or costs more than its own size allows is passed over for the primary image.
TEST_F(HeifThumbnails, ThumbnailsThatCannotServeLeaveThePrimaryImage)
{
    // A primary image whose budget would cover the thumbnails coded large below; the
    // thumbnail has a quarter of its area, the most a thumbnail that is used may have.
    const heiffixture::CodedPicture primary = codedFlat({1280, 960}, red);
    const heiffixture::CodedPicture thumbnail = codedFlat({640, 480}, green);
    const heiffixture::CodedPicture square = codedFlat({480, 480}, green);
    const heiffixture::CodedPicture primarySized = codedFlat({1280, 960}, green);
    const heiffixture::CodedPicture larger = codedFlat({642, 482}, green);
    ASSERT_FALSE(primary.data.isEmpty());
    ASSERT_FALSE(thumbnail.data.isEmpty());
    ASSERT_FALSE(square.data.isEmpty());
    ASSERT_FALSE(primarySized.data.isEmpty());
    ASSERT_FALSE(larger.data.isEmpty());

    struct Pictures
    {
        heiffixture::CodedPicture thumbnail;
        QSize stated;       // of the thumbnail's ispe
        bool alpha = false; // both images with an alpha picture, or the primary image alone
        bool thumbnailAlpha = false;
        bool premultiplied = false; // the alpha of the primary image, of the thumbnail
        bool thumbnailPremultiplied = false;
    };
    // Items: 1 the primary image, 2 the thumbnail, 3 and 4 their alpha pictures (the colour
    // picture's data again).
    const auto file = [&](const Pictures &p) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(primary.configuration),
                              heiffixture::ispeProperty(primary.size),
                              heiffixture::hvcCProperty(p.thumbnail.configuration),
                              heiffixture::ispeProperty(p.stated), heiffixture::alphaProperty()};
        crafted.items = {{1, "hvc1", {1, 2}, primary.data, false, {}},
                         {2, "hvc1", {3, 4}, p.thumbnail.data, false, {}}};
        crafted.references = {{"thmb", 2, {1}}};
        if (p.alpha) {
            crafted.items.append({3, "hvc1", {1, 2, 5}, primary.data, false, {}});
            crafted.references.append({"auxl", 3, {1}});
        }
        if (p.thumbnailAlpha) {
            crafted.items.append({4, "hvc1", {3, 4, 5}, p.thumbnail.data, false, {}});
            crafted.references.append({"auxl", 4, {2}});
        }
        if (p.premultiplied)
            crafted.references.append({"prem", 1, {3}});
        if (p.thumbnailPremultiplied)
            crafted.references.append({"prem", 2, {4}});
        return heiffixture::heicFile(crafted);
    };
    // Coded far larger than the thumbnail states, or wider than its size limit (its longer side
    // and a margin of 512), within the primary image's.
    const auto codedAs = [&](QSize coded) {
        heiffixture::CodedPicture large = thumbnail;
        large.configuration = heiffixture::codedAs(thumbnail, coded);
        EXPECT_FALSE(large.configuration.isEmpty());
        return large;
    };
    heiffixture::CodedPicture cutShort = thumbnail;
    cutShort.data.chop(8);

    struct Case
    {
        const char *name;
        QByteArray data;
        Quadrant source;
        bool thumbnailReachesLibde265;
    };
    const Case cases[] = {
        {"a thumbnail that serves", file({thumbnail, thumbnail.size}), Quadrant::Green, true},
        {"coded far larger than stated", file({codedAs({1150, 1150}), thumbnail.size}), Quadrant::Red, false},
        {"coded wider than its size limit", file({codedAs({1400, 480}), thumbnail.size}), Quadrant::Red,
         false},
        {"its data cut short", file({cutShort, thumbnail.size}), Quadrant::Red, false},
        // Coded larger than stated by less than a coding tree block, as cameras code thumbnails:
        // read cropped to its stated size.
        {"coded a little larger than stated", file({thumbnail, {638, 478}}), Quadrant::Green, true},
        {"coded a block wider than stated", file({thumbnail, {576, 432}}), Quadrant::Red, false},
        // Of more than a quarter of the primary image's area, even by a little: not decoded,
        // nor is one as large as the primary image, whose failure would double the read.
        {"larger than a quarter of the primary image", file({larger, larger.size}), Quadrant::Red, false},
        {"as large as the primary image, its decoded picture another size", file({primarySized, {1278, 958}}),
         Quadrant::Red, false},
        {"another aspect", file({square, square.size}), Quadrant::Red, false},
        {"opaque, of a picture with alpha", file({thumbnail, thumbnail.size, true, false}), Quadrant::Red,
         false},
        {"with alpha, of a picture with alpha", file({thumbnail, thumbnail.size, true, true}),
         Quadrant::Green, true},
        {"with alpha, of a picture with premultiplied alpha",
         file({thumbnail, thumbnail.size, true, true, true, false}), Quadrant::Red, false},
        {"with premultiplied alpha, of such a picture",
         file({thumbnail, thumbnail.size, true, true, true, true}), Quadrant::Green, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage full;
        const quint64 fullUnits =
            unitsDecodedDuring([&] { ASSERT_TRUE(readWith<HeifDecoding>(c.data, &full)); });
        EXPECT_STREQ(nameOf(centreOf(full)), "red");
        QImage image;
        const quint64 units = unitsDecodedDuring([&] { image = scaledRead<HeifDecoding>(c.data, {16, 12}); });
        EXPECT_EQ(image.size(), QSize(16, 12));
        EXPECT_STREQ(nameOf(centreOf(image)), nameOf(c.source));
        EXPECT_EQ(image.hasAlphaChannel(), full.hasAlphaChannel());
        if (c.source == Quadrant::Red) {
            // The primary image decoded as by a full read, after whatever the thumbnail cost.
            EXPECT_EQ(units > fullUnits, c.thumbnailReachesLibde265) << units << " " << fullUnits;
            EXPECT_GE(units, fullUnits);
        }
    }
}

namespace {

// dngScene with its white quadrant dark, so that a picture made from it shows where it
// came from: its quadrant code has '?' where dngScene's has 'W'.
QImage darkCornerScene(QSize size)
{
    QImage scene = testutil::dngScene(size);
    for (int y = size.height() / 2; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            scene.setPixel(x, y, qRgb(40, 40, 40));
    return scene;
}

struct TurnedThumbnailCase
{
    heif_orientation picture;
    heif_orientation thumbnail;
    bool used; // a thumbnail turned another way than the picture has another aspect
};

void PrintTo(const TurnedThumbnailCase &c, std::ostream *os)
{
    *os << "picture " << int(c.picture) << ", thumbnail " << int(c.thumbnail);
}

class HeifTurnedThumbnails : public HeifThumbnails, public ::testing::WithParamInterface<TurnedThumbnailCase>
{};

} // namespace

// A thumbnail is shown turned and mirrored as the full read is, whether Qt's automatic
// orientation is on or off.
TEST_P(HeifTurnedThumbnails, ShownAsTheFullRead)
{
    const TurnedThumbnailCase &c = GetParam();
    const QByteArray data = encodeWithThumbnails(testutil::dngScene(QSize(64, 32)), c.picture,
                                                 {{darkCornerScene(QSize(64, 32)), 32, c.thumbnail}});
    ASSERT_FALSE(data.isEmpty());
    const QString path = written(QStringLiteral("turned.heic"), data);
    for (const bool autoTransform : {true, false}) {
        SCOPED_TRACE(autoTransform);
        const QImage full = pluginstest::readerImage(path, autoTransform);
        ASSERT_FALSE(full.isNull());
        QImageReader reader(path);
        reader.setAutoTransform(autoTransform);
        reader.setScaledSize(full.size() / 2);
        const QImage scaled = reader.read();
        EXPECT_EQ(scaled.size(), full.size() / 2);
        QString expected = testutil::quadrantCode(full);
        if (c.used)
            expected.replace(QLatin1Char('W'), QLatin1Char('?'));
        EXPECT_EQ(testutil::quadrantCode(scaled), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, HeifTurnedThumbnails,
    ::testing::Values(
        TurnedThumbnailCase{heif_orientation_normal, heif_orientation_normal, true},
        TurnedThumbnailCase{heif_orientation_flip_horizontally, heif_orientation_flip_horizontally, true},
        TurnedThumbnailCase{heif_orientation_rotate_180, heif_orientation_rotate_180, true},
        TurnedThumbnailCase{heif_orientation_rotate_90_cw, heif_orientation_rotate_90_cw, true},
        TurnedThumbnailCase{heif_orientation_rotate_270_cw, heif_orientation_rotate_270_cw, true},
        TurnedThumbnailCase{heif_orientation_rotate_90_cw, heif_orientation_normal, false}));

// A thumbnail draws on a budget of its own, the pictures its item names: one whose data holds
// more is never decoded, and the primary image is, on its own whole budget.
TEST_F(HeifThumbnails, AThumbnailSpendsWhatItsItemNames)
{
    const heiffixture::CodedPicture primary = codedFlat({512, 384}, red);
    const heiffixture::CodedPicture thumbnail = codedFlat({256, 192}, green);
    ASSERT_FALSE(primary.data.isEmpty());
    ASSERT_FALSE(thumbnail.data.isEmpty());
    // The thumbnail's item holding its picture that many times, each charged.
    const auto file = [&](int pictures) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(primary.configuration),
                              heiffixture::ispeProperty(primary.size),
                              heiffixture::hvcCProperty(thumbnail.configuration),
                              heiffixture::ispeProperty(thumbnail.size)};
        crafted.items = {{1, "hvc1", {1, 2}, primary.data, false, {}},
                         {2, "hvc1", {3, 4}, thumbnail.data.repeated(pictures), false, {}}};
        crafted.references = {{"thmb", 2, {1}}};
        return heiffixture::heicFile(crafted);
    };
    const quint64 primaryUnits = unitsDecodedDuring([&] {
        QImage image;
        ASSERT_TRUE(readWith<HeifDecoding>(file(1), &image));
    });
    struct Case
    {
        int pictures;
        Quadrant source;
    };
    for (const Case &c : {Case{1, Quadrant::Green}, Case{2, Quadrant::Red}, Case{6, Quadrant::Red}}) {
        SCOPED_TRACE(c.pictures);
        QImage image;
        const quint64 units = unitsDecodedDuring([&] { image = scaledRead<HeifDecoding>(file(c.pictures), {128, 96}); });
        EXPECT_EQ(image.size(), QSize(128, 96));
        EXPECT_STREQ(nameOf(centreOf(image)), nameOf(c.source));
        if (c.source == Quadrant::Red) {
            EXPECT_EQ(units, primaryUnits) << "the thumbnail never reaches libde265";
        }
    }
}
