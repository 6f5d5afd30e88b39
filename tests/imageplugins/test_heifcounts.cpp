#include "heifboxreader.h"
#include "heiffixtures.h"
#include "heifhevcdecoder.h"
#include "heifdecoding.h"
#include "heifiohandler.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using pluginstest::readWith;

namespace {

using Limits = HeifBoxReader::Limits;

// A file and whether it is read, with its size when it is.
struct CountedFile
{
    const char *name;
    QByteArray data;
    QSize size; // invalid for a file that is refused
};

// NAL units handed to libde265 while the function runs.
template <typename Function> quint64 unitsDuring(Function &&function)
{
    const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
    function();
    return HeifHevcDecoder::nalUnitsDecoded() - before;
}

class HeifCounts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
        picture = coded(pluginstest::gradientImage(64, 64), QStringLiteral("p.heic"));
        ASSERT_EQ(picture.size, QSize(64, 64));
    }

    QByteArray encoded(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString file = dir.filePath(name);
        EXPECT_EQ(testutil::encodeHeic(image, file, extra), QString());
        return pluginstest::readFile(file);
    }

    heiffixture::CodedPicture coded(const QImage &image, const QString &name)
    {
        return heiffixture::codedPicture(encoded(image, name));
    }

    // Each file through Qt's reader (content test and read), the browser's thumbnail and a
    // scaled read to 160 x 120: all of them read it, or none does.
    void check(const std::vector<CountedFile> &files)
    {
        for (const CountedFile &file : files) {
            SCOPED_TRACE(file.name);
            const QString path = dir.filePath(QStringLiteral("counted-%1.heic").arg(&file - files.data()));
            {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(out.write(file.data), file.data.size());
            }
            const pluginstest::Reading reading = pluginstest::readEveryWay(path);
            EXPECT_EQ(reading.canRead, file.size.isValid());
            EXPECT_EQ(reading.size, file.size);
            EXPECT_EQ(reading.thumbnail.isValid(), file.size.isValid());
            QImage scaled;
            EXPECT_EQ(readWith<HeifIOHandler>(file.data, &scaled, QSize(160, 120)), file.size.isValid());
        }
    }

    // The picture as item 1 (properties 1 hvcC, 2 ispe) and what more is asked.
    heiffixture::File pictureFile() const
    {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size)};
        file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}};
        return file;
    }

    QTemporaryDir dir;
    heiffixture::CodedPicture picture; // 64 x 64
};

// One-byte Exif items, ids from 2, without properties or references.
void addMetadata(heiffixture::File *file, int count)
{
    for (int i = 0; i < count; ++i)
        file->items.append({uint32_t(2 + i), "Exif", {}, QByteArray(1, '\0'), false, {}});
}

} // namespace

// libheif 1.15's parse goes over every item's locations, references and properties for each
// item; a file stating more than an honest one ever does is refused before it parses it.
TEST_F(HeifCounts, CountsPastTheLimitsAreRefusedBeforeLibheifParses)
{
    const QSize read(64, 64);
    const QSize refused;
    std::vector<CountedFile> files;
    const auto add = [&](const char *name, const heiffixture::File &file, QSize size,
                         const QList<QByteArray> &after = {}) {
        QByteArray data = heiffixture::heicFile(file);
        for (const QByteArray &box : after)
            data += box;
        files.push_back({name, data, size});
    };

    // Items: each of infe, iloc and ipma entries counts.
    for (const int items : {Limits::items, Limits::items + 1}) {
        heiffixture::File file = pictureFile();
        addMetadata(&file, items - 1);
        add(items > Limits::items ? "items past the limit" : "items at the limit", file,
            items > Limits::items ? refused : read);
    }
    const auto restated = [&](int more) {
        QList<heiffixture::Item> items;
        for (int i = 0; i < more; ++i)
            items.append({2, "Exif", {}, QByteArray(1, '\0'), false, {}});
        return items;
    };
    {
        heiffixture::File file = pictureFile();
        addMetadata(&file, 1);
        file.laterInfos = restated(Limits::items - 1);
        add("infe entries past the limit", file, refused);
        file.laterInfos.clear();
        file.laterLocations = restated(Limits::items - 1);
        add("iloc entries past the limit", file, refused);
        file.laterLocations.clear();
        file.laterAssociations = restated(Limits::items - 1);
        add("ipma entries past the limit", file, refused);
        file.laterAssociations = restated(Limits::items - 2);
        add("ipma entries at the limit", file, read);
    }

    // References, and the items they name in all.
    for (const int references : {Limits::references, Limits::references + 1}) {
        heiffixture::File file = pictureFile();
        addMetadata(&file, 1);
        for (int i = 0; i < references; ++i)
            file.references.append({"cdsc", 2, {1}});
        add(references > Limits::references ? "references past the limit" : "references at the limit", file,
            references > Limits::references ? refused : read);
    }
    for (const int targets : {Limits::referenceTargets, Limits::referenceTargets + 2}) {
        heiffixture::File file = pictureFile();
        addMetadata(&file, 1);
        // A kind of reference libheif does not act on.
        for (int i = 0; i < 2; ++i)
            file.references.append({"zzzz", 2, QList<uint32_t>(targets / 2, 1)});
        add(targets > Limits::referenceTargets ? "reference targets past the limit"
                                               : "reference targets at the limit",
            file, targets > Limits::referenceTargets ? refused : read);
    }

    // Thumbnails of one image (each as large as it, so never decoded).
    for (const int thumbnails : {Limits::thumbnails, Limits::thumbnails + 1}) {
        heiffixture::File file = pictureFile();
        for (int i = 0; i < thumbnails; ++i) {
            const uint32_t id = uint32_t(2 + i);
            file.items.append({id, "hvc1", {1, 2}, picture.data, false, {}});
            file.references.append({"thmb", id, {1}});
        }
        add(thumbnails > Limits::thumbnails ? "thumbnails past the limit" : "thumbnails at the limit", file,
            thumbnails > Limits::thumbnails ? refused : read);
    }

    // Properties, and properties associated with one item.
    for (const int properties : {Limits::properties, Limits::properties + 1}) {
        heiffixture::File file = pictureFile();
        while (file.properties.size() < properties)
            file.properties.append(heiffixture::plainBox("zzzz", {}));
        add(properties > Limits::properties ? "properties past the limit" : "properties at the limit", file,
            properties > Limits::properties ? refused : read);
    }
    for (const int associations : {Limits::associationsPerItem, Limits::associationsPerItem + 1}) {
        heiffixture::File file = pictureFile();
        file.properties.append(heiffixture::plainBox("zzzz", {}));
        while (file.items[0].properties.size() < associations)
            file.items[0].properties.append(3);
        add(associations > Limits::associationsPerItem ? "associations past the limit"
                                                       : "associations at the limit",
            file, associations > Limits::associationsPerItem ? refused : read);
    }

    // Extents of one item (empty ones, which name no data).
    for (const int extents : {Limits::extentsPerItem, Limits::extentsPerItem + 1}) {
        heiffixture::File file = pictureFile();
        file.items.append({2, "Exif", {}, {}, false, QList<QPair<quint64, quint64>>(extents, {0, 0})});
        add(extents > Limits::extentsPerItem ? "extents past the limit" : "extents at the limit", file,
            extents > Limits::extentsPerItem ? refused : read);
    }

    // Children of meta (hdlr, pitm, iinf, iloc, iprp and more) and of the file (ftyp, meta,
    // mdat and more).
    for (const int children : {Limits::childrenPerBox, Limits::childrenPerBox + 1}) {
        heiffixture::File file = pictureFile();
        while (file.moreMetaBoxes.size() + 5 < children)
            file.moreMetaBoxes.append(heiffixture::plainBox("free", {}));
        add(children > Limits::childrenPerBox ? "children of meta past the limit"
                                              : "children of meta at the limit",
            file, children > Limits::childrenPerBox ? refused : read);
        add(children > Limits::childrenPerBox ? "boxes of the file past the limit"
                                              : "boxes of the file at the limit",
            pictureFile(), children > Limits::childrenPerBox ? refused : read,
            QList<QByteArray>(children - 3, heiffixture::plainBox("free", {})));
    }
    check(files);
}

// Crops, turns and mirrorings are applied by libheif one pass each over the picture, level
// by level: a clean aperture may crop no more than a coding tree block's padding from a side,
// and a picture is turned, mirrored and cropped at most once on its way to the image.
TEST_F(HeifCounts, CropsAndTurnsCostAtMostOnePass)
{
    const heiffixture::CodedPicture large =
        coded(pluginstest::gradientImage(256, 256), QStringLiteral("l.heic"));
    ASSERT_EQ(large.size, QSize(256, 256));
    // Properties: 1 hvcC, 2 ispe, 3 auxC alpha, 4 the clap asked for, 5 irot, 6 imir, 7 another
    // irot, 8 a clap of one pixel.
    const auto file = [&](QSize aperture, QPoint offset, QList<int> own, QList<int> identity = {},
                          bool alpha = false) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(large.configuration),
                              heiffixture::ispeProperty(large.size),
                              heiffixture::alphaProperty(),
                              heiffixture::clapProperty(aperture, offset),
                              heiffixture::irotProperty(1),
                              heiffixture::imirProperty(0),
                              heiffixture::irotProperty(2),
                              heiffixture::clapProperty(QSize(255, 255))};
        crafted.items = {{1, "hvc1", QList<int>{1, 2} + own, large.data, false, {}}};
        if (!identity.isEmpty()) {
            // Ahead of the picture, so that its empty extent lies within the file.
            crafted.items.prepend({2, "iden", QList<int>{2} + identity, {}, false, {}});
            crafted.references.append({"dimg", 2, {1}});
            crafted.primaries = {2};
        }
        if (alpha) {
            crafted.items.append({3, "hvc1", {1, 2, 3, 8}, large.data, false, {}});
            crafted.references.append({"auxl", 3, {1}});
        }
        return heiffixture::heicFile(crafted);
    };
    const QSize any(256, 256);
    check({
        {"one pixel cropped, as heif-enc crops an odd side", file({255, 255}, {}, {8}), {255, 255}},
        {"a coding tree block cropped from each side", file({128, 128}, {}, {4}), {128, 128}},
        {"all of it from the top left", file({192, 192}, {32, 32}, {4}), {192, 192}},
        {"more than a coding tree block from each side", file({126, 126}, {}, {4}), {}},
        {"a coding tree block and a sample from each side", file({125, 125}, {}, {4}), {}},
        {"a picture cropped far below its size", file({16, 16}, {-100, -100}, {4}), {}},
        {"more than a coding tree block from one side", file({192, 192}, {33, 0}, {4}), {}},
        {"an aperture beyond the picture", file({256, 256}, {8, 0}, {4}), {}},
        {"turned, mirrored and cropped", file({128, 128}, {}, {5, 6, 4}), {128, 128}},
        {"turned twice", file(any, {}, {5, 7}), {}},
        {"turned by an identity and turned", file(any, {}, {5}, {7}), {}},
        {"mirrored by an identity and turned", file(any, {}, {5}, {6}), {256, 256}},
        {"cropped by an identity and cropped", file({128, 128}, {}, {8}, {4}), {}},
        {"cropped with its alpha, each by one pixel", file({255, 255}, {}, {8}, {}, true), {255, 255}},
    });
}

// libheif lays a grid's tiles out at their own sizes and cuts them at the canvas: tiles that
// overhang it by a tile or more, leave part of it bare or differ in size are refused.
TEST_F(HeifCounts, GridTilesOverhangTheirCanvasByLessThanATile)
{
    // Properties: 1 hvcC, 2 ispe of a tile, 3 ispe of the canvas, 4 another tile size.
    const auto grid = [&](QSize canvas, bool mixed = false) {
        heiffixture::File file;
        file.properties = {heiffixture::hvcCProperty(picture.configuration),
                           heiffixture::ispeProperty(picture.size), heiffixture::ispeProperty(canvas),
                           heiffixture::ispeProperty(QSize(64, 48))};
        file.items = {{1, "grid", {3}, heiffixture::gridDescriptor(2, 2, canvas), true, {}}};
        file.references = {{"dimg", 1, {}}};
        for (uint32_t t = 2; t <= 5; ++t) {
            file.items.append({t, "hvc1", {1, mixed && t == 5 ? 4 : 2}, picture.data, false, {}});
            file.references[0].to.append(t);
        }
        return heiffixture::heicFile(file);
    };
    check({
        {"tiles covering the canvas", grid({128, 128}), {128, 128}},
        {"overhanging it by all but a sample", grid({65, 65}), {65, 65}},
        {"overhanging it by a whole tile across", grid({64, 128}), {}},
        {"overhanging it by a whole tile down", grid({128, 64}), {}},
        {"leaving part of it bare", grid({129, 128}), {}},
        {"of two sizes", grid({128, 112}, true), {}},
    });
}

// A grid as phones write it (48 tiles of 512 x 512 cut to 4032 x 3024, with an alpha picture,
// a depth picture, a thumbnail with its own alpha, and Exif) is within every limit and reads
// as libheif decodes it.
TEST_F(HeifCounts, PhoneGridsRead)
{
    const QSize canvas(4032, 3024);
    const heiffixture::CodedPicture tile =
        coded(pluginstest::gradientImage(512, 512), QStringLiteral("t.heic"));
    const heiffixture::CodedPicture small =
        coded(pluginstest::gradientImage(320, 240), QStringLiteral("s.heic"));
    QImage flatGrey(canvas, QImage::Format_Grayscale8);
    flatGrey.fill(200);
    const heiffixture::CodedPicture alpha = coded(flatGrey, QStringLiteral("a.heic"));
    ASSERT_EQ(tile.size, QSize(512, 512));
    ASSERT_EQ(small.size, QSize(320, 240));
    ASSERT_EQ(alpha.size, canvas);
    // Properties: 1 hvcC of a tile, 2 ispe of a tile, 3 ispe of the canvas, 4 auxC alpha, 5 hvcC
    // of the small picture, 6 its ispe, 7 auxC depth, 8 irot, 9 hvcC of the alpha picture.
    heiffixture::File file;
    file.properties = {heiffixture::hvcCProperty(tile.configuration),
                       heiffixture::ispeProperty(tile.size),
                       heiffixture::ispeProperty(canvas),
                       heiffixture::alphaProperty(),
                       heiffixture::hvcCProperty(small.configuration),
                       heiffixture::ispeProperty(small.size),
                       heiffixture::depthProperty(),
                       heiffixture::irotProperty(0),
                       heiffixture::hvcCProperty(alpha.configuration)};
    file.items = {{1, "grid", {3, 8}, heiffixture::gridDescriptor(6, 8, canvas), true, {}},
                  {2, "hvc1", {9, 3, 4}, alpha.data, false, {}},
                  {3, "hvc1", {5, 6}, small.data, false, {}},
                  {4, "hvc1", {5, 6, 4}, small.data, false, {}},
                  {5, "hvc1", {5, 6, 7}, small.data, false, {}},
                  {6, "Exif", {}, QByteArray("\0\0\0\0MM\0\x2a\0\0\0\x08", 12), false, {}}};
    file.references = {{"dimg", 1, {}},  {"auxl", 2, {1}}, {"thmb", 3, {1}},
                       {"auxl", 4, {3}}, {"auxl", 5, {1}}, {"cdsc", 6, {1}}};
    for (uint32_t id = 10; id < 10 + 48; ++id) {
        file.items.append({id, "hvc1", {1, 2}, tile.data, false, {}});
        file.references[0].to.append(id);
    }
    const QByteArray data = heiffixture::heicFile(file);

    QImage image;
    ASSERT_TRUE(readWith<HeifIOHandler>(data, &image));
    EXPECT_EQ(image.size(), canvas);
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image, heiffixture::libheifDecoded(data));
    // A scaled read decodes the thumbnail and its alpha alone.
    QImage scaled;
    const quint64 units = unitsDuring([&] {
        ASSERT_TRUE(readWith<HeifDecoding>(data, &scaled, {160, 120}));
    });
    EXPECT_EQ(scaled.size(), QSize(160, 120));
    EXPECT_LE(units, 2 * (quint64(heiffixture::nalUnits(small.data).size()) + 3));
    EXPECT_GT(units, 0u);
}

// A monochrome picture is decoded once, by a read and by a scaled read alike, to the pixels
// libheif gives.
TEST_F(HeifCounts, MonochromePicturesAreDecodedOnce)
{
    const QByteArray grey =
        encoded(pluginstest::gradientImage(64, 48).convertToFormat(QImage::Format_Grayscale8),
                QStringLiteral("grey.heic"));
    const QByteArray colour = encoded(pluginstest::gradientImage(64, 48), QStringLiteral("colour.heic"));
    ASSERT_FALSE(grey.isEmpty());
    ASSERT_FALSE(colour.isEmpty());
    // What one decode hands libde265: its parameter sets and data, as libheif pushes them.
    const auto once = [](const QByteArray &data) {
        const HeifHevcDecoder decoder(qint64(64) << 20);
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        const quint64 units = unitsDuring([&] {
            EXPECT_EQ(heif_context_read_from_memory_without_copy(decoder.context(), data.constData(),
                                                                 size_t(data.size()), nullptr)
                          .code,
                      heif_error_Ok);
            EXPECT_EQ(heif_context_get_primary_image_handle(decoder.context(), &handle).code, heif_error_Ok);
            EXPECT_EQ(
                heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                    .code,
                heif_error_Ok);
        });
        heif_image_release(image);
        heif_image_handle_release(handle);
        return units;
    };
    for (const QByteArray *data : {&grey, &colour}) {
        SCOPED_TRACE(data == &grey ? "monochrome" : "colour");
        const quint64 expected = once(*data);
        ASSERT_GT(expected, 0u);
        QImage image;
        EXPECT_EQ(unitsDuring([&] { ASSERT_TRUE(readWith<HeifDecoding>(*data, &image)); }), expected);
        EXPECT_EQ(image, heiffixture::libheifDecoded(*data));
        QImage scaled;
        EXPECT_EQ(unitsDuring([&] {
                      ASSERT_TRUE(readWith<HeifDecoding>(*data, &scaled, {32, 24}));
                  }),
                  expected);
        EXPECT_EQ(scaled.size(), QSize(32, 24));
    }
}

// libheif hands the decoder an item's hvcC before its data and takes the picture's size from
// its ispe: a configuration coding a picture of another size, cropped or not, is refused
// before any of it reaches libde265, for the image's alpha and a grid's tiles, and for the
// image itself when it is coded larger by a coding tree block or more. (Less, as cameras code
// thumbnails, reads cropped: RealWorldPlugins.CameraThumbnailsCodedLargerServeScaledReads.)
TEST_F(HeifCounts, PicturesCodedAtAnotherSizeThanTheirItemNeverReachLibde265)
{
    const QByteArray sps = heiffixture::nalUnitOf(picture.configuration, heiffixture::kSps);
    const auto codedAt = [&](QSize coded, QSize shown) {
        return heiffixture::withSps(picture.configuration, heiffixture::resizedSps(sps, coded, shown));
    };
    const QByteArray uncropped = codedAt({128, 128}, {128, 128});
    const QByteArray padded = codedAt({72, 72}, {64, 64});
    ASSERT_FALSE(uncropped.isEmpty());
    ASSERT_FALSE(padded.isEmpty());
    // Properties: 1 the picture's hvcC, 2 ispe, 3 auxC alpha, 4 another hvcC, 5 the grid's ispe.
    const auto file = [&](const QByteArray &configuration, bool grid, bool alphaOnly) {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::hvcCProperty(picture.configuration),
                              heiffixture::ispeProperty(picture.size), heiffixture::alphaProperty(),
                              heiffixture::hvcCProperty(configuration), heiffixture::ispeProperty({128, 128})};
        if (grid) {
            crafted.items = {{1, "grid", {5}, heiffixture::gridDescriptor(2, 2, {128, 128}), true, {}}};
            crafted.references = {{"dimg", 1, {}}};
            for (uint32_t t = 2; t <= 5; ++t) {
                crafted.items.append({t, "hvc1", {t == 5 ? 4 : 1, 2}, picture.data, false, {}});
                crafted.references[0].to.append(t);
            }
        } else {
            crafted.items = {{1, "hvc1", {alphaOnly ? 1 : 4, 2}, picture.data, false, {}},
                             {2, "hvc1", {alphaOnly ? 4 : 1, 2, 3}, picture.data, false, {}}};
            crafted.references = {{"auxl", 2, {1}}};
        }
        return heiffixture::heicFile(crafted);
    };
    // The coded data led by a parameter set of another id and size, which no picture names.
    const auto unit = [](const QByteArray &nal) {
        QByteArray length;
        for (int shift : {24, 16, 8, 0})
            length.append(char(nal.size() >> shift));
        return length + nal;
    };
    const QByteArray otherSet = heiffixture::windowedSps(sps, {128, 128}, 0, 0, 0, 0, 1);
    ASSERT_FALSE(otherSet.isEmpty());
    heiffixture::CodedPicture led = picture;
    led.data = unit(otherSet) + picture.data;
    const QByteArray ledByOther = heiffixture::heicFile(heiffixture::Layout{led, 0, 0, {}});
    const std::vector<CountedFile> files = {
        {"as stated", file(picture.configuration, false, false), {64, 64}},
        {"cropped back to its size by the encoder's padding", file(padded, false, false), {64, 64}},
        {"coded twice as large, not cropped", file(uncropped, false, false), {}},
        {"its alpha coded larger", file(uncropped, false, true), {}},
        {"a grid's tile coded larger", file(uncropped, true, false), {}},
        {"a grid as stated", file(picture.configuration, true, false), {128, 128}},
    };
    for (const CountedFile &f : files) {
        SCOPED_TRACE(f.name);
        QImage image;
        const quint64 units = unitsDuring([&] { readWith<HeifDecoding>(f.data, &image); });
        if (!f.size.isValid()) {
            EXPECT_EQ(units, 0u);
        }
    }
    check(files);
    // Refused by the decoder, before libde265 sees any of it.
    QImage image;
    EXPECT_EQ(unitsDuring([&] { EXPECT_FALSE(readWith<HeifDecoding>(ledByOther, &image)); }), 0u);
    EXPECT_EQ(unitsDuring([&] { EXPECT_FALSE(readWith<HeifDecoding>(ledByOther, &image, QSize(16, 16))); }),
              0u);
}
