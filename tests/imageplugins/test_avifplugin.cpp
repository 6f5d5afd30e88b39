#include "av1fixtures.h"
#include "avifdecoding.h"
#include "avifiohandler.h"
#include "dngwriter.h"
#include "heiffixtures.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "qavifplugin.h"
#include "testutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using pluginstest::readFile;
using pluginstest::readWith;

namespace {

class AvifPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    QString encodedFile(const QImage &image, const QString &name, const QStringList &extra = {})
    {
        const QString file = dir.filePath(name);
        EXPECT_EQ(testutil::encodeAvif(image, file, extra), QString());
        return file;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AvifPlugin, Capabilities)
{
    QAvifPlugin plugin;
    EXPECT_EQ(plugin.capabilities(nullptr, "avif"), QImageIOPlugin::CanRead);
    for (const char *format : {"heic", "AVIF", "webp"})
        EXPECT_EQ(plugin.capabilities(nullptr, format), QImageIOPlugin::Capabilities()) << format;

    QBuffer avif;
    avif.setData(readFile(encodedFile(testutil::patternImage(32, 16), QStringLiteral("c.avif"))));
    avif.open(QIODevice::ReadOnly);
    EXPECT_EQ(plugin.capabilities(&avif, QByteArray()), QImageIOPlugin::CanRead);
    EXPECT_EQ(avif.pos(), 0);
    const QString heicFile = dir.filePath(QStringLiteral("c.heic"));
    ASSERT_EQ(testutil::encodeHeic(testutil::patternImage(32, 16), heicFile), QString());
    QBuffer heic;
    heic.setData(readFile(heicFile));
    heic.open(QIODevice::ReadOnly);
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    for (QBuffer *other : {&heic, &dng})
        EXPECT_EQ(plugin.capabilities(other, QByteArray()), QImageIOPlugin::Capabilities());
    EXPECT_EQ(plugin.capabilities(nullptr, QByteArray()), QImageIOPlugin::Capabilities());

    AvifIOHandler handler;
    handler.setDevice(&avif);
    EXPECT_TRUE(handler.canRead());
    EXPECT_EQ(handler.format(), QByteArray("avif"));
}

TEST_F(AvifPlugin, ReadsAlphaOpaqueAndTenBit)
{
    const QImage alpha = testutil::alphaPattern(64, 48);
    const QImage opaque = pluginstest::gradientImage(64, 48);
    struct Case
    {
        const char *name;
        const QImage &source;
        QStringList extra;
        QImage::Format format;
    };
    for (const Case &c :
         {Case{"alpha", alpha, {}, QImage::Format_RGBA8888},
          Case{"opaque", opaque, {}, QImage::Format_RGB888},
          Case{"tenbit", opaque, {QStringLiteral("-d"), QStringLiteral("10")}, QImage::Format_RGB888},
          Case{"yuv420", opaque, {QStringLiteral("-y"), QStringLiteral("420")}, QImage::Format_RGB888}}) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(
            readFile(encodedFile(c.source, QString::fromLatin1(c.name) + QStringLiteral(".avif"), c.extra)));
        buffer.open(QIODevice::ReadOnly);
        AvifIOHandler handler;
        handler.setDevice(&buffer);
        EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(64, 48));
        EXPECT_EQ(handler.option(QImageIOHandler::ImageFormat).toInt(), int(c.format));
        QImage image;
        ASSERT_TRUE(handler.read(&image));
        EXPECT_EQ(image.format(), c.format);
        const int difference = testutil::maxChannelDifference(image, c.source);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 24);
    }
    QImage image;
    ASSERT_TRUE(readWith<AvifIOHandler>(readFile(dir.filePath(QStringLiteral("alpha.avif"))), &image));
    EXPECT_EQ(qAlpha(image.pixel(3, 10)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(24, 10)), 128, 8);
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 255);

    QImage scaled;
    ASSERT_TRUE(readWith<AvifIOHandler>(readFile(dir.filePath(QStringLiteral("opaque.avif"))), &scaled,
                                        QSize(30, 10)));
    EXPECT_EQ(scaled.size(), QSize(30, 10));
}

TEST_F(AvifPlugin, UnreadableInput)
{
    QImage image;
    EXPECT_FALSE(readWith<AvifIOHandler>(QByteArray(), &image));
    EXPECT_FALSE(readWith<AvifIOHandler>(QByteArray(64, 'x'), &image));
    EXPECT_FALSE(readWith<AvifIOHandler>(testutil::makeDng(), &image));
    EXPECT_TRUE(image.isNull());
    AvifIOHandler noDevice;
    EXPECT_FALSE(noDevice.read(&image));
    EXPECT_EQ(noDevice.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
}

// Crop, rotation and mirroring from the file are applied here, once, whether or not Qt's
// automatic orientation is on.
struct AvifTransformCase
{
    const char *name;
    QStringList arguments;
    const char *quadrants;
    QSize size;
};

void PrintTo(const AvifTransformCase &c, std::ostream *os)
{
    *os << c.name;
}

class AvifTransform : public AvifPlugin, public ::testing::WithParamInterface<AvifTransformCase>
{};

TEST_P(AvifTransform, AppliedOnce)
{
    const AvifTransformCase &c = GetParam();
    const QString file = encodedFile(testutil::dngScene(QSize(64, 32)), QString::fromLatin1(c.name) + ".avif",
                                     QStringList{QStringLiteral("-y"), QStringLiteral("444")} + c.arguments);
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
    Properties, AvifTransform,
    ::testing::Values(
        AvifTransformCase{"none", {}, "RGBW", {64, 32}},
        // irot turns anticlockwise in quarter turns.
        AvifTransformCase{"irot1", {QStringLiteral("--irot"), QStringLiteral("1")}, "GWRB", {32, 64}},
        AvifTransformCase{"irot2", {QStringLiteral("--irot"), QStringLiteral("2")}, "WBGR", {64, 32}},
        AvifTransformCase{"irot3", {QStringLiteral("--irot"), QStringLiteral("3")}, "BRWG", {32, 64}},
        AvifTransformCase{"imir0", {QStringLiteral("--imir"), QStringLiteral("0")}, "BWRG", {64, 32}},
        AvifTransformCase{"imir1", {QStringLiteral("--imir"), QStringLiteral("1")}, "GRWB", {64, 32}},
        // Rotation first, then mirroring.
        AvifTransformCase{
            "irot1imir0",
            {QStringLiteral("--irot"), QStringLiteral("1"), QStringLiteral("--imir"), QStringLiteral("0")},
            "RBGW",
            {32, 64}},
        // The crop comes before the rotation: the right half, then turned.
        AvifTransformCase{"crop", {QStringLiteral("--crop"), QStringLiteral("32,0,32,32")}, "GGWW", {32, 32}},
        // From the top left corner: the matrix stays the identity, the size does not.
        AvifTransformCase{"cropcorner", {QStringLiteral("--crop"), QStringLiteral("0,0,32,32")}, "RRBB", {32, 32}},
        AvifTransformCase{"cropirot3",
                          {QStringLiteral("--crop"), QStringLiteral("32,0,32,32"), QStringLiteral("--irot"),
                           QStringLiteral("3")},
                          "WGWG",
                          {32, 32}}),
    [](const ::testing::TestParamInfo<AvifTransformCase> &info) { return std::string(info.param.name); });

namespace {

// A clean aperture of size at the centre of the picture.
QByteArray clapProperty(QSize size)
{
    QByteArray body;
    for (uint32_t value : {uint32_t(size.width()), 1u, uint32_t(size.height()), 1u, 0u, 1u, 0u, 1u})
        for (int shift : {24, 16, 8, 0})
            body.append(char(value >> shift));
    QByteArray box;
    for (int shift : {24, 16, 8, 0})
        box.append(char((body.size() + 8) >> shift));
    return box + "clap" + body;
}

// A crafted file and what becomes of it: read at size, or refused (an invalid size) within
// peak, by default the small peak of the HEIF tests.
struct AvifCraftedFile
{
    const char *name;
    heiffixture::File file;
    QSize size;
    qint64 peak = 8 * 1024 * 1024;
    QByteArray data = {}; // the file itself, in place of file
};

} // namespace

class AvifCrafted : public AvifPlugin
{
protected:
    void SetUp() override
    {
        AvifPlugin::SetUp();
        QImage flat(256, 256, QImage::Format_RGB32);
        flat.fill(qRgb(100, 100, 100));
        const QStringList monochrome{QStringLiteral("-y"), QStringLiteral("400")};
        tile = heiffixture::codedAv1Picture(readFile(encodedFile(
            flat, QStringLiteral("tile.avif"),
            monochrome + QStringList{QStringLiteral("-a"), QStringLiteral("enable-restoration=0")})));
        small = heiffixture::codedAv1Picture(readFile(
            encodedFile(pluginstest::gradientImage(64, 64), QStringLiteral("small.avif"), monochrome)));
        deep = heiffixture::codedAv1Picture(readFile(encodedFile(
            flat, QStringLiteral("deep.avif"),
            {QStringLiteral("-d"), QStringLiteral("10"), QStringLiteral("-y"), QStringLiteral("444"),
             QStringLiteral("-a"), QStringLiteral("enable-restoration=0")})));
        ASSERT_EQ(tile.size, QSize(256, 256));
        ASSERT_EQ(small.size, QSize(64, 64));
        ASSERT_EQ(deep.size, QSize(256, 256));
    }

    // The flat tile repeated over a frame of that size.
    QByteArray frame(QSize size)
    {
        const QByteArray data = av1fixture::tiledFrame(tile.data, size);
        EXPECT_EQ(av1fixture::frameSize(data), size);
        return data;
    }

    // Properties: 1 the tile's av1C, 2 ispe 64 x 64, 3 auxC alpha, 4 ispe 128 x 128, 5 the
    // small picture's av1C, 6 ispe 512 x 512, 7 ispe 4096 x 4096, 8 a 64 x 64 clean aperture,
    // 9 ispe 2048 x 256, 10 ispe 768 x 768, 11 ispe 768 x 512, 12 ispe 256 x 256, 13 lsel of
    // layer 1, 14 the deep tile's av1C, 15 ispe 1024 x 1024.
    heiffixture::File file(const QList<heiffixture::Item> &items,
                           const QList<heiffixture::Reference> &references = {})
    {
        heiffixture::File crafted;
        crafted.properties = {heiffixture::av1CProperty(tile.configuration),
                              heiffixture::ispeProperty(QSize(64, 64)),
                              heiffixture::alphaProperty(),
                              heiffixture::ispeProperty(QSize(128, 128)),
                              heiffixture::av1CProperty(small.configuration),
                              heiffixture::ispeProperty(QSize(512, 512)),
                              heiffixture::ispeProperty(QSize(4096, 4096)),
                              clapProperty(QSize(64, 64)),
                              heiffixture::ispeProperty(QSize(2048, 256)),
                              heiffixture::ispeProperty(QSize(768, 768)),
                              heiffixture::ispeProperty(QSize(768, 512)),
                              heiffixture::ispeProperty(QSize(256, 256)),
                              QByteArray("\0\0\0\x0alsel\0\x01", 10),
                              heiffixture::av1CProperty(deep.configuration),
                              heiffixture::ispeProperty(QSize(1024, 1024))};
        crafted.items = items;
        crafted.references = references;
        return crafted;
    }
    heiffixture::File picture(const QByteArray &data, const QList<int> &properties)
    {
        return file({{1, "av01", properties, data, false, {}}});
    }
    // A small picture whose alpha picture is data.
    heiffixture::File withAlpha(const QByteArray &data, const QList<int> &properties)
    {
        return file({{1, "av01", {5, 2}, small.data, false, {}}, {2, "av01", properties, data, false, {}}},
                    {{"auxl", 2, {1}}});
    }
    // A 128 x 128 grid of four tiles of data; with an alpha grid of four tiles of alphaData
    // when that is given.
    heiffixture::File grid(const QByteArray &data, const QList<int> &properties,
                           const QByteArray &alphaData = {}, const QList<int> &alphaProperties = {})
    {
        QList<heiffixture::Item> items;
        QList<heiffixture::Reference> references;
        const auto addGrid = [&](uint32_t id, const QList<int> &gridProperties, const QByteArray &tileData,
                                 const QList<int> &tileProperties) {
            items.append(
                {id, "grid", gridProperties, heiffixture::gridDescriptor(2, 2, QSize(128, 128)), true, {}});
            heiffixture::Reference inputs{"dimg", id, {}};
            for (uint32_t tile = id + 1; tile < id + 5; ++tile) {
                items.append({tile, "av01", tileProperties, tileData, false, {}});
                inputs.to.append(tile);
            }
            references.append(inputs);
        };
        addGrid(1, {4}, data, properties);
        if (!alphaData.isEmpty()) {
            addGrid(6, {4, 3}, alphaData, alphaProperties);
            references.append({"auxl", 6, {1}});
        }
        return file(items, references);
    }

    // Each file through Qt's reader and the browser's thumbnail; a refused one within its peak
    // whatever its frames code (a readable one holds a dav1d decoder with its threads for each
    // frame).
    void check(const std::vector<AvifCraftedFile> &files)
    {
        for (const AvifCraftedFile &crafted : files) {
            SCOPED_TRACE(crafted.name);
            const QByteArray data = crafted.data.isEmpty() ? av1fixture::avifFile(crafted.file) : crafted.data;
            const QString path = dir.filePath(QStringLiteral("crafted-%1.avif").arg(&crafted - files.data()));
            {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                ASSERT_EQ(out.write(data), data.size());
            }
            const pluginstest::Reading reading = pluginstest::readEveryWay(path);
            EXPECT_TRUE(reading.canRead);
            EXPECT_EQ(reading.size, crafted.size);
            EXPECT_EQ(reading.thumbnail.isValid(), crafted.size.isValid());
            if (!crafted.size.isValid()) {
                EXPECT_LT(reading.peak, crafted.peak) << reading.peak;
            }
        }
    }

    // The tile sent as these frames, in a full sequence header with that operating point.
    QByteArray frames(const QList<av1fixture::Frame> &list, uint32_t operatingPointIdc)
    {
        const QByteArray data = av1fixture::tiledFrames(tile.data, tile.size, list, operatingPointIdc);
        EXPECT_FALSE(data.isEmpty());
        return data;
    }
    // A grid of columns x rows items of data on the canvas that property canvas states.
    // With shared set, every tile's extent names the first tile's data.
    heiffixture::File manyTiles(int columns, int rows, const QByteArray &data, const QList<int> &properties,
                                QSize canvas, int canvasProperty, bool shared = false)
    {
        QList<heiffixture::Item> items{
            {1, "grid", {canvasProperty}, heiffixture::gridDescriptor(rows, columns, canvas), true, {}}};
        heiffixture::Reference inputs{"dimg", 1, {}};
        for (uint32_t id = 2; id < uint32_t(columns * rows + 2); ++id) {
            if (shared && id > 2)
                items.append({id, "av01", properties, {}, false, {{0, quint64(data.size())}}});
            else
                items.append({id, "av01", properties, data, false, {}});
            inputs.to.append(id);
        }
        return file(items, {inputs});
    }

    heiffixture::CodedPicture tile;  // 256 x 256, flat grey, monochrome
    heiffixture::CodedPicture small; // 64 x 64, monochrome
    heiffixture::CodedPicture deep;  // 256 x 256, flat grey, 10-bit 4:4:4
};

// dav1d decodes whatever frame the data codes, however small the picture the file states: a
// frame with a side longer than four times the shown picture's longest side (and 1024) is
// refused before it is decoded; a smaller one is decoded within the worker's limits, as the
// upper layers of a layered picture are, and the picture read at the size its item states.
TEST_F(AvifCrafted, FramesFarLargerThanShownAreRefusedCheaply)
{
    check({
        {"frame coded 16384 x 16384", picture(frame({16384, 16384}), {1, 2}), QSize()},
        {"alpha coded 16384 x 16384", withAlpha(frame({16384, 16384}), {1, 2, 3}), QSize()},
        {"grid tiles coded 4096 x 4096", grid(frame({4096, 4096}), {1, 2}), QSize()},
        {"64 x 64 crop of a 4096 x 4096 frame", picture(frame({4096, 4096}), {1, 7, 8}), QSize()},
        {"64 x 64 crop of a 2048 x 256 frame", picture(frame({2048, 256}), {1, 9, 8}), QSize()},
        // Larger than their items, within the sides.
        {"grid tiles coded 768 x 768", grid(frame({768, 768}), {1, 2}), QSize(128, 128), 16 * 1024 * 1024},
        {"alpha coded 1024 x 1024", withAlpha(frame({1024, 1024}), {1, 2, 3}), QSize(64, 64), 16 * 1024 * 1024},
        {"768 x 768 picture coded 1792 x 1792", picture(frame({1792, 1792}), {1, 10}), QSize(768, 768),
         16 * 1024 * 1024},
        {"alpha grid tiles coded 256 x 768", grid(small.data, {5, 2}, frame({256, 768}), {1, 2}), QSize(128, 128),
         16 * 1024 * 1024},
        // The same layouts coded as stated.
        {"frame as stated", picture(frame({512, 512}), {1, 6}), QSize(512, 512)},
        {"768 x 768 frame as stated", picture(frame({768, 768}), {1, 10}), QSize(768, 768)},
        {"64 x 64 crop of a 512 x 512 frame", picture(frame({512, 512}), {1, 6, 8}), QSize(64, 64)},
        {"picture with alpha", withAlpha(small.data, {5, 2, 3}), QSize(64, 64)},
        {"grid", grid(small.data, {5, 2}), QSize(128, 128)},
        {"grid with an alpha grid", grid(small.data, {5, 2}, small.data, {5, 2}), QSize(128, 128)},
    });
}

// dav1d decodes every frame of a sample until it has the one libavif takes, hidden frames
// and layers held back included. A still picture holds one frame in each spatial layer, and
// the layer that libavif or the operating point takes; any other sample is refused before
// a frame is decoded.
TEST_F(AvifCrafted, SamplesOfMoreThanOneFrameALayerAreRefused)
{
    using av1fixture::Frame;
    const Frame hidden{false};
    const Frame shown{true};
    const Frame headerAndTiles{false, -1, true};
    const Frame layer0{true, 0, true};
    const Frame layer1{true, 1};
    const uint32_t layers01 = 0x301; // spatial layers 0 and 1 of temporal layer 0
    check({
        {"key frames hidden before the shown one", picture(frames({hidden, hidden, shown}, 0), {1, 12}), QSize()},
        {"hidden as a frame header and a tile group", picture(frames({headerAndTiles, {true, -1, true}}, 0), {1, 12}),
         QSize()},
        {"frames held back for a spatial layer that never comes", picture(frames({layer0, layer0, layer0}, layers01), {1, 12}),
         QSize()},
        {"a spatial layer of the operating point missing", picture(frames({layer0}, layers01), {1, 12}), QSize()},
        {"a selected layer after others of a layer", picture(frames({layer0, layer0, layer1}, 0), {1, 12, 13}), QSize()},
        {"a selected layer missing", picture(frames({layer0}, 0), {1, 12, 13}), QSize()},
        {"hidden frames in an alpha picture",
         file({{1, "av01", {1, 12}, tile.data, false, {}}, {2, "av01", {1, 12, 3}, frames({hidden, shown}, 0), false, {}}},
              {{"auxl", 2, {1}}}),
         QSize()},
        // The same frame alone, and one in each layer.
        {"a full sequence header", picture(frames({shown}, 0), {1, 12}), QSize(256, 256)},
        {"two spatial layers", picture(frames({layer0, layer1}, layers01), {1, 12}), QSize(256, 256)},
        {"a layer selected", picture(frames({layer0, layer1}, layers01), {1, 12, 13}), QSize(256, 256)},
    });
}

// A frame larger than its item states, or of a heavier format than its av1C states, is read
// at the size its item states.
TEST_F(AvifCrafted, FramesLargerThanTheirItemAreReadAtItsSize)
{
    check({
        {"512 x 512 picture coded 768 x 768", picture(frame({768, 768}), {1, 6}), QSize(512, 512)},
        {"64 x 64 grid tiles coded 256 x 256", grid(frame({256, 256}), {1, 2}), QSize(128, 128)},
        {"10-bit 4:4:4 frame behind an 8-bit 4:0:0 av1C", picture(deep.data, {1, 12}), QSize(256, 256)},
        {"10-bit 4:4:4 frame as its av1C states", picture(deep.data, {14, 12}), QSize(256, 256)},
        // libavif scales a smaller frame up to the size stated.
        {"512 x 512 picture coded 256 x 256", picture(tile.data, {1, 6}), QSize(512, 512)},
    });
}

// libavif opens a dav1d decoder for every tile and keeps all of them open: a grid of more
// tiles than its canvas holds of a phone's is refused before any is opened. Tiles may share
// their data, as libavif writes identical tiles.
TEST_F(AvifCrafted, GridsOfManySmallTilesAreRefused)
{
    check({
        {"512 x 512 grid of 64 tiles of 64 x 64", manyTiles(8, 8, small.data, {5, 2}, {512, 512}, 6), QSize()},
        {"64 tiles naming one tile's data", manyTiles(8, 8, small.data, {5, 2}, {512, 512}, 6, true), QSize()},
        {"16 tiles naming one tile's data", manyTiles(4, 4, small.data, {5, 2}, {256, 256}, 12, true),
         QSize(256, 256)},
        {"16 tiles of their own", manyTiles(4, 4, small.data, {5, 2}, {256, 256}, 12), QSize(256, 256)},
        {"1024 x 1024 grid of 16 tiles of 256 x 256", manyTiles(4, 4, tile.data, {1, 12}, {1024, 1024}, 15),
         QSize(1024, 1024), 8 * 1024 * 1024},
    });
}

// libavif makes a record of every sample of every track when it parses an image sequence,
// though one frame is read: a file stating more samples than it has bytes for is refused
// before a record is made; a sequence as avifenc writes it reads its first frame.
TEST_F(AvifCrafted, SequencesStatingMoreSamplesThanTheirBytesAreRefused)
{
    QStringList more;
    for (int i = 1; i < 3; ++i) {
        const QString png = dir.filePath(QStringLiteral("frame%1.png").arg(i));
        ASSERT_TRUE(pluginstest::photo(QSize(64, 64), true).mirrored(i == 1, i == 2).save(png));
        more << png;
    }
    const QByteArray sequence =
        readFile(encodedFile(pluginstest::photo(QSize(64, 64), true), QStringLiteral("sequence.avif"), more));
    const QByteArray restated = av1fixture::restatedSequence(sequence, 5000, 100);
    ASSERT_FALSE(restated.isEmpty());
    check({
        {"500,000 samples in 5000 chunks over the same 100", {}, QSize(), 8 * 1024 * 1024, restated},
        {"three frames as avifenc writes them", {}, QSize(64, 64), 8 * 1024 * 1024, sequence},
    });
}

// Every alpha item that libavif could take for the picture is read before decoding; a real
// picture has one, and one with more than AvifDecoding::Limits::alphaItems is refused.
TEST_F(AvifCrafted, PicturesWithManyAlphaItemsAreRefused)
{
    const auto alphas = [&](int count) {
        QList<heiffixture::Item> items{{1, "av01", {5, 2}, small.data, false, {}}};
        QList<heiffixture::Reference> references;
        for (uint32_t id = 2; id < uint32_t(count + 2); ++id) {
            items.append({id, "av01", {5, 2, 3}, small.data, false, {}});
            references.append({"auxl", id, {1}});
        }
        return file(items, references);
    };
    check({
        {"17 alpha items", alphas(AvifDecoding::Limits::alphaItems + 1), QSize()},
        {"two alpha items", alphas(2), QSize(64, 64)},
    });
}

// The repeated tiles make a frame that decodes to the tile's picture everywhere.
TEST_F(AvifCrafted, TiledFrameDecodesToItsTile)
{
    QImage image;
    ASSERT_TRUE(readWith<AvifIOHandler>(av1fixture::avifFile(picture(frame({768, 512}), {1, 11})), &image));
    ASSERT_EQ(image.size(), QSize(768, 512));
    QImage grey(image.size(), QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    EXPECT_LE(testutil::maxChannelDifference(image.convertToFormat(QImage::Format_RGB32), grey), 2);
}

// Grids as avifenc and phones write them, with and without an alpha grid, read whole: the
// frame budget is shared by every tile of both, and the decoders' threads by the decoders.
TEST_F(AvifPlugin, GridsRead)
{
    struct Case
    {
        QSize size;
        const char *grid;
        bool alpha;
    };
    for (const Case &c : {Case{{256, 192}, "2x2", false}, Case{{256, 192}, "2x2", true},
                          Case{{2048, 1536}, "4x3", true}, Case{{4032, 3024}, "3x2", true}}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 in %3, alpha %4")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(QLatin1String(c.grid))
                         .arg(c.alpha)
                         .toStdString());
        const QImage source = pluginstest::photo(c.size, c.alpha);
        QImage image;
        ASSERT_TRUE(readWith<AvifIOHandler>(
            readFile(encodedFile(source, QStringLiteral("grid%1.avif").arg(c.size.width()),
                                 {QStringLiteral("-g"), QLatin1String(c.grid)})),
            &image));
        EXPECT_EQ(image.size(), source.size());
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        EXPECT_LE(testutil::maxChannelDifference(image, source), 40);
    }
}

// A scaled read that Qt shrinks by averaging decodes to 32-bit pixels and shrinks them after
// the crop and before the rotation; every scaled read gives the pixels and the format of the
// full read shrunk with Qt's smooth scaling, within a level.
TEST_F(AvifPlugin, ScaledReadsMatchTheFullReadShrunk)
{
    // A camera-size photo: written as JPEG, which avifenc reads far faster than PNG.
    const QString jpeg = dir.filePath(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(pluginstest::photo(QSize(4032, 3024), false).save(jpeg, "JPEG", 90));
    const QString camera = dir.filePath(QStringLiteral("camera.avif"));
    ASSERT_EQ(
        testutil::runTool(QStringLiteral("avifenc"),
                          {QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("-j"),
                           QStringLiteral("2"), QStringLiteral("-y"), QStringLiteral("420"), jpeg, camera}),
        QString());
    const QImage opaque = pluginstest::photo(QSize(300, 200), false);
    const QImage alpha = pluginstest::photo(QSize(300, 200), true);
    struct Case
    {
        const char *name;
        QByteArray data;
        QSize full;
        QSize scaled;
    };
    const Case cases[] = {
        {"camera size", readFile(camera), {4032, 3024}, {160, 120}},
        {"alpha", readFile(encodedFile(alpha, QStringLiteral("a.avif"))), {300, 200}, {75, 50}},
        {"turned",
         readFile(
             encodedFile(opaque, QStringLiteral("t.avif"), {QStringLiteral("--irot"), QStringLiteral("1")})),
         {200, 300},
         {50, 75}},
        {"cropped and mirrored",
         readFile(
             encodedFile(alpha, QStringLiteral("c.avif"),
                         {QStringLiteral("-y"), QStringLiteral("444"), QStringLiteral("--crop"),
                          QStringLiteral("10,20,200,120"), QStringLiteral("--imir"), QStringLiteral("1")})),
         {200, 120},
         {50, 30}},
        // Opaque pictures are converted and shrunk a band of rows at a time.
        {"opaque, cropped and turned",
         readFile(encodedFile(opaque, QStringLiteral("o.avif"),
                              {QStringLiteral("-y"), QStringLiteral("420"), QStringLiteral("--crop"),
                               QStringLiteral("10,20,200,120"), QStringLiteral("--irot"), QStringLiteral("3")})),
         {120, 200},
         {30, 50}},
        {"opaque 4:4:4, cropped at odd offsets",
         readFile(encodedFile(opaque, QStringLiteral("p.avif"),
                              {QStringLiteral("-y"), QStringLiteral("444"), QStringLiteral("--crop"),
                               QStringLiteral("11,21,201,121")})),
         {201, 121},
         {50, 30}},
        // Shrunk to more than half, which Qt does by a filtered transform.
        {"shrunk a little", readFile(encodedFile(opaque, QStringLiteral("e.avif"))), {300, 200}, {160, 107}},
        {"enlarged", readFile(encodedFile(opaque, QStringLiteral("e.avif"))), {300, 200}, {420, 280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSize full;
        const int difference = pluginstest::scaledReadDifference<AvifIOHandler>(c.data, c.scaled, &full);
        EXPECT_EQ(full, c.full);
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, 1);
    }
}
