#include "avifiohandler.h"
#include "dngwriter.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "pluginstestsupport.h"
#include "qavifplugin.h"
#include "testutil.h"

#include <QBuffer>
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
        AvifTransformCase{"cropirot3",
                          {QStringLiteral("--crop"), QStringLiteral("32,0,32,32"), QStringLiteral("--irot"),
                           QStringLiteral("3")},
                          "WGWG",
                          {32, 32}}),
    [](const ::testing::TestParamInfo<AvifTransformCase> &info) { return std::string(info.param.name); });
