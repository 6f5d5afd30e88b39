#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "heifdecoding.h"
#include "heifiohandler.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "picturegeometry.h"
#include "pluginstestsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>

using pluginstest::readWith;

namespace {

QByteArray propertyBox(const char *type, const QByteArray &body)
{
    QByteArray box;
    const int size = 8 + int(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        box.append(char(size >> shift));
    box.append(type, 4);
    return box + body;
}

QByteArray irot(int quarterTurns)
{
    return propertyBox("irot", QByteArray(1, char(quarterTurns)));
}

QByteArray imir(int axis)
{
    return propertyBox("imir", QByteArray(1, char(axis)));
}

// A clean aperture of width x height pixels, its centre offset by the fractions given.
QByteArray clap(int width, int height, int offsetX, int offsetXDen, int offsetY, int offsetYDen)
{
    QByteArray body;
    for (const int value : {width, 1, height, 1, offsetX, offsetXDen, offsetY, offsetYDen}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            body.append(char(uint32_t(value) >> shift));
    }
    return propertyBox("clap", body);
}

// A file of the picture (item 1), with these properties after its hvcC and ispe, and of the
// thumbnail (item 2) with its own, when one is given.
QByteArray transformedFile(const heiffixture::CodedPicture &picture, const QList<QByteArray> &transformations,
                           const heiffixture::CodedPicture *thumbnail = nullptr,
                           const QList<QByteArray> &thumbnailTransformations = {})
{
    heiffixture::File file;
    file.properties = {heiffixture::hvcCProperty(picture.configuration),
                       heiffixture::ispeProperty(picture.size)};
    QList<int> own{1, 2};
    for (const QByteArray &box : transformations) {
        file.properties.append(box);
        own.append(int(file.properties.size()));
    }
    file.items = {{1, "hvc1", own, picture.data, false, {}}};
    if (thumbnail) {
        file.properties.append(heiffixture::hvcCProperty(thumbnail->configuration));
        QList<int> its{int(file.properties.size())};
        file.properties.append(heiffixture::ispeProperty(thumbnail->size));
        its.append(int(file.properties.size()));
        for (const QByteArray &box : thumbnailTransformations) {
            file.properties.append(box);
            its.append(int(file.properties.size()));
        }
        file.items.append({2, "hvc1", its, thumbnail->data, false, {}});
        file.references = {{"thmb", 2, {1}}};
    }
    return heiffixture::heicFile(file);
}

QSize statedSize(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    HeifIOHandler handler;
    handler.setDevice(&buffer);
    return handler.option(QImageIOHandler::Size).toSize();
}

class HeifTransformations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    heiffixture::CodedPicture coded(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(testutil::encodeHeic(image, path, extra), QString());
        return heiffixture::codedPicture(pluginstest::readFile(path));
    }

    QString written(const QByteArray &data)
    {
        const QString path = dir.filePath(QStringLiteral("%1.heic").arg(++files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(data), data.size());
        return path;
    }

    QTemporaryDir dir;
    int files = 0;
};

// Rotations, mirrors and crops in the order of the item's properties, of a 192 x 128 picture
// and of its 96 x 64 thumbnail (the crops at half the size, each side rounded its own way).
struct TransformationCase
{
    const char *name;
    QList<QByteArray> boxes;
    QList<QByteArray> thumbnailBoxes;
};

const QList<TransformationCase> &transformationCases()
{
    static const QList<TransformationCase> cases{
        {"upright", {}, {}},
        {"irot 90", {irot(1)}, {irot(1)}},
        {"irot 180", {irot(2)}, {irot(2)}},
        {"irot 270", {irot(3)}, {irot(3)}},
        {"imir of the columns", {imir(1)}, {imir(1)}},
        {"irot 90, imir", {irot(1), imir(1)}, {irot(1), imir(1)}},
        {"irot 180, imir", {irot(2), imir(1)}, {irot(2), imir(1)}},
        {"irot 270, imir", {irot(3), imir(1)}, {irot(3), imir(1)}},
        {"imir of the rows", {imir(0)}, {imir(0)}},
        {"imir, then irot 90", {imir(1), irot(1)}, {imir(1), irot(1)}},
        // Upper bits of the rotation byte are not read.
        {"irot 90 with upper bits", {irot(0xfd)}, {irot(0xfd)}},
        // As heif-enc crops a picture coded at a larger size, centred.
        {"a centred crop", {clap(180, 120, -6, 1, -4, 1)}, {clap(90, 60, -3, 1, -2, 1)}},
        // The first column rounded down (56.5 to 56, 28.5 to 28), the first row to nearest
        // (34.5 to 35, 17.5 to 18).
        {"a crop off centre by half pixels", {clap(80, 60, 1, 2, 1, 2)}, {clap(40, 30, 1, 2, 1, 2)}},
        {"a crop, then irot 90", {clap(80, 60, 1, 2, 1, 2), irot(1)}, {clap(40, 30, 1, 2, 1, 2), irot(1)}},
        {"irot 90, then a crop", {irot(1), clap(60, 80, -5, 1, 7, 2)}, {irot(1), clap(30, 40, -5, 2, 7, 4)}},
        {"irot 270, imir, a crop",
         {irot(3), imir(1), clap(100, 72, 3, 1, -4, 1)},
         {irot(3), imir(1), clap(50, 36, 3, 2, -2, 1)}},
    };
    return cases;
}

} // namespace

// The handler turns, mirrors and crops as it delivers the picture, to the pixels libheif's
// own transformations give, for the primary image and for a thumbnail.
TEST_F(HeifTransformations, PixelsAreLibheifsOwnInEveryOrientationAndCrop)
{
    // 8-bit pictures come as planes, deeper ones as 8-bit samples that libheif interleaves.
    for (const int bits : {8, 10}) {
        SCOPED_TRACE(bits);
        const QStringList depth{QStringLiteral("-b"), QString::number(bits)};
        const heiffixture::CodedPicture picture = coded(pluginstest::photo(QSize(192, 128), false),
                                                        QStringLiteral("picture%1.heic").arg(bits), depth);
        ASSERT_FALSE(picture.data.isEmpty());
        // A scaled read to the thumbnail's size decodes it and keeps its pixels; it shows
        // another photo, so that it shows which was decoded.
        const heiffixture::CodedPicture thumbnail =
            coded(pluginstest::photo(QSize(96, 64), false).mirrored(true, true),
                  QStringLiteral("thumbnail%1.heic").arg(bits), depth);
        ASSERT_FALSE(thumbnail.data.isEmpty());

        for (const TransformationCase &c : transformationCases()) {
            SCOPED_TRACE(c.name);
            const QByteArray alone = transformedFile(picture, c.boxes);
            const QImage reference = heiffixture::libheifDecoded(alone);
            ASSERT_FALSE(reference.isNull());
            EXPECT_EQ(statedSize(alone), reference.size());
            QImage image;
            ASSERT_TRUE(readWith<HeifIOHandler>(alone, &image));
            EXPECT_EQ(image.format(), QImage::Format_RGB888);
            EXPECT_EQ(image, reference);
            // Through Qt's reader, with its automatic orientation on, too.
            const QString path = written(alone);
            EXPECT_EQ(pluginstest::readerImage(path, true), reference);

            const QByteArray withThumbnail = transformedFile(picture, c.boxes, &thumbnail, c.thumbnailBoxes);
            const QImage thumbnailReference = heiffixture::libheifDecoded(withThumbnail, 0);
            ASSERT_EQ(thumbnailReference.size(), reference.size() / 2);
            QImage scaled;
            ASSERT_TRUE(readWith<HeifIOHandler>(withThumbnail, &scaled, thumbnailReference.size()));
            EXPECT_EQ(scaled, thumbnailReference);
            QImageReader reader(written(withThumbnail));
            reader.setScaledSize(thumbnailReference.size());
            EXPECT_EQ(reader.read(), thumbnailReference);
        }
    }
}

// A scaled read of a file without a thumbnail shrinks the decoded planes before turning
// them: the full read shrunk, the right way up, within two levels (Qt rounds its two passes
// across and down the other way round for a turned picture).
TEST_F(HeifTransformations, ScaledReadsAreTheRightWayUp)
{
    const heiffixture::CodedPicture picture =
        coded(pluginstest::photo(QSize(192, 128), false), QStringLiteral("picture.heic"));
    ASSERT_FALSE(picture.data.isEmpty());
    for (const TransformationCase &c : transformationCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray data = transformedFile(picture, c.boxes);
        const QSize shown = statedSize(data);
        ASSERT_FALSE(shown.isEmpty());
        for (const int divisor : {3, 5}) {
            const QSize scaled = shown / divisor;
            SCOPED_TRACE(divisor);
            const int difference = pluginstest::scaledReadDifference<HeifIOHandler>(data, scaled);
            EXPECT_GE(difference, 0);
            EXPECT_LE(difference, c.boxes.isEmpty() ? 1 : 2);
        }
    }
}

// A scaled read to an eighth or less of the picture both ways decodes without libde265's
// loop filters, which it does not show; one to less of a shrink keeps them.
TEST_F(HeifTransformations, ScaledReadsFarBelowThePictureSkipTheLoopFilters)
{
    // At quality 20 the filters move many samples; at heif-enc's default of 50 the scaled
    // reads without them are furthest from the full read shrunk of any quality.
    const auto encoded = [&](const char *quality) {
        const QString path = dir.filePath(QStringLiteral("q%1.heic").arg(QLatin1String(quality)));
        EXPECT_EQ(testutil::encodeHeic(pluginstest::photo(QSize(1024, 768), false), path,
                                       {QStringLiteral("-q"), QLatin1String(quality)}),
                  QString());
        return pluginstest::readFile(path);
    };
    const QByteArray coarse = encoded("20");
    const QByteArray data = encoded("50");

    // The switch itself: libde265 gives other pixels without the filters.
    const auto decodedWith = [&](bool filters) {
        HeifHevcDecoder decoder(qint64(16) * 1024 * 768);
        decoder.setLoopFilters(filters);
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        QByteArray pixels;
        if (decoder.context() &&
            heif_context_read_from_memory_without_copy(decoder.context(), coarse.constData(),
                                                       size_t(coarse.size()), nullptr)
                    .code == heif_error_Ok &&
            heif_context_get_primary_image_handle(decoder.context(), &handle).code == heif_error_Ok &&
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                    .code == heif_error_Ok) {
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            pixels = QByteArray(reinterpret_cast<const char *>(plane), qsizetype(stride) * 768);
        }
        heif_image_release(image);
        heif_image_handle_release(handle);
        return pixels;
    };
    const quint64 before = HeifHevcDecoder::unfilteredPicturesDecoded();
    const QByteArray filtered = decodedWith(true);
    EXPECT_EQ(HeifHevcDecoder::unfilteredPicturesDecoded(), before);
    const QByteArray unfiltered = decodedWith(false);
    EXPECT_EQ(HeifHevcDecoder::unfilteredPicturesDecoded(), before + 1);
    ASSERT_FALSE(filtered.isEmpty());
    ASSERT_EQ(unfiltered.size(), filtered.size());
    EXPECT_NE(unfiltered, filtered);

    struct Case
    {
        QSize scaled;
        bool unfiltered;
        int levels; // from the full read shrunk
    };
    const Case cases[] = {
        {{128, 96}, true, 3},
        {{64, 48}, true, 2},
        {{129, 97}, false, 1},
        {{256, 192}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaled.width() << " x " << c.scaled.height());
        const quint64 start = HeifHevcDecoder::unfilteredPicturesDecoded();
        const int difference = pluginstest::scaledReadDifference<HeifDecoding>(data, c.scaled);
        // The full read and the scaled one.
        EXPECT_EQ(HeifHevcDecoder::unfilteredPicturesDecoded() - start, c.unfiltered ? 1u : 0u);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.levels);
    }
}

// Clean apertures whose rounding libheif's 32-bit fractions cannot compute, or that leave
// nothing, give no geometry; the picture is then not read.
TEST(PictureGeometry, CleanAperturesLibheifCannotComputeAreRefused)
{
    const auto body = [](const QByteArray &box) { return box.mid(8); };
    struct Case
    {
        const char *name;
        QSize decoded;
        QList<QByteArray> boxes;
        QSize size; // empty for none
    };
    const Case cases[] = {
        {"a centred crop", {400, 300}, {clap(200, 100, 0, 1, 0, 1)}, {200, 100}},
        // (40000 - 1) / 2 taken to the offset's denominator of 65535 leaves 32 bits.
        {"an offset whose sum overflows", {40001, 10}, {clap(200, 10, 1, 65535, 0, 1)}, {}},
        {"the same offset on a narrow picture", {401, 10}, {clap(200, 10, 1, 65535, 0, 1)}, {200, 10}},
        {"an aperture wholly left of the picture", {400, 300}, {clap(10, 10, -1000, 1, 0, 1)}, {}},
        {"a zero denominator", {400, 300}, {clap(10, 10, 0, 0, 0, 1)}, {}},
        {"a cut-short aperture", {400, 300}, {propertyBox("clap", QByteArray(31, '\0'))}, {}},
        {"an empty rotation", {400, 300}, {propertyBox("irot", QByteArray())}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PictureGeometry::Property> properties;
        for (const QByteArray &box : c.boxes) {
            const QByteArray type = box.mid(4, 4);
            properties.emplace_back(uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
                                        uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3])),
                                    body(box));
        }
        const PictureGeometry geometry = PictureGeometry::following(c.decoded, properties);
        EXPECT_EQ(geometry.isValid(), !c.size.isEmpty());
        if (geometry.isValid()) {
            EXPECT_EQ(geometry.size(), c.size);
        }
    }
}
