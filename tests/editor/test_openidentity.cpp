// Opening a picture, attaching Adjust and running it show and deliver the same bytes as
// the direct way: pixmaps made by QPixmap::fromImage of the picture, a controller given
// its copies in the GUI thread and run in the caller's thread, and the histogram of that
// controller's display image.
#include "adjustpanelfixture.h"
#include "baimageviewerwidget.h"
#include "iqlargeblock.h"
#include "iqpixmapimage.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <cstring>

using namespace editortest;

namespace {

// A picture's pane image as a pixmap made directly from it holds it.
QImage paneImageOf(const QImage &image)
{
    return QPixmap::fromImage(image).toImage();
}

bool sameBytes(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const qsizetype row = qsizetype(a.width()) * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(row)) != 0)
            return false;
    }
    return true;
}

// The picture as the image read thread delivers it; translucent corners when asked.
std::shared_ptr<CountingSource> opened(bool translucent)
{
    QImage image = readPicture(testutil::dataPath(QStringLiteral("fruits.jpg")))
                       .convertToFormat(QImage::Format_ARGB32);
    if (translucent) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                image.setPixel(x, y, qRgba(10, 20, 30, 0));
    }
    return openImage<CountingSource>(image);
}

// The direct way: a source of its own, the controller's copies made in this thread.
QImage directResult(const QImage &original, const QImage &mask, const IQAdjustParams &adjust,
                    const IQDehazeParams &dehaze, const IQImageTransform &transform)
{
    IQEngineDataSource source;
    source.setImage(QString(), original, mask);
    source.setTransform(transform);
    auto controller = std::make_shared<IQCVEngineController>();
    controller->setData(source.working(), source.mask());
    // The masks as they were once built, with the source.
    controller->dehazeEngine()->buildMasks();
    controller->setAdjustParams(adjust);
    controller->setDehazeParams(dehaze);
    QImage result;
    QObject context;
    QObject::connect(&source, &IQEngineDataSource::runFinished, &context,
                     [&result](QImage image, int) { result = image; });
    source.runSync(controller);
    return result;
}

QList<double> directHistogram(const IQEngineDataSource &source, const IQImageTransform &transform)
{
    IQCVEngineController controller;
    controller.setData(source.working(), source.mask());
    QHistogramWidget widget;
    widget.setImage(controller.displayImage(transform));
    return widget.bins();
}

} // namespace

TEST(OpenIdentity, PanesHistogramsAndResultsMatchTheDirectWay)
{
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "translucent" : "opaque");
        AdjustRig rig(opened(translucent));
        const QImage original = rig.source->original();
        auto *pair = rig.page->viewers();
        ASSERT_NE(pair, nullptr);
        // One picture for both panes, the bytes a pixmap of it holds.
        EXPECT_TRUE(sameBytes(pair->afterImage(), paneImageOf(original)));
        EXPECT_TRUE(sameBytes(pair->beforeImage(), paneImageOf(original)));
        EXPECT_EQ(rig.histogram()->bins(), directHistogram(*rig.source, rig.source->transform()));

        // Every step of the engine at once, with highlights and shadows.
        const struct
        {
            const char *key;
            int value;
        } entries[] = {{EXPOSURE_NAME, 35},  {CONTRAST_NAME, 20},      {SATURATION_NAME, -15},
                       {VIBRANCE_NAME, 40},  {TEMPERATURE_NAME, 7200}, {TINT_NAME, -20},
                       {SHARPNESS_NAME, 60}, {VIGNETTING_NAME, 45},    {HIGHLIGHT_NAME, -30},
                       {SHADOW_NAME, 25}};
        for (const auto &entry : entries) {
            rig.enter(entry.key, entry.value);
            if (std::strcmp(entry.key, VIGNETTING_NAME) == 0) {
                // The attach and every control but highlights and shadows built no mask.
                rig.settle();
                const auto adjust = std::dynamic_pointer_cast<IQCVEngineController>(rig.lastRun().controller);
                ASSERT_NE(adjust, nullptr);
                EXPECT_FALSE(adjust->dehazeEngine()->hasMasks());
            }
        }
        rig.settle();
        ASSERT_FALSE(rig.results.empty());
        const RunCall &last = rig.lastRun();
        EXPECT_TRUE(
            std::dynamic_pointer_cast<IQCVEngineController>(last.controller)->dehazeEngine()->hasMasks());
        const QImage expected =
            directResult(original, rig.source->mask(), last.adjust, last.dehaze, rig.source->transform());
        ASSERT_FALSE(expected.isNull());
        EXPECT_TRUE(sameBytes(rig.results.back(), expected));
        EXPECT_TRUE(sameBytes(pair->afterImage(), paneImageOf(expected)));
        EXPECT_TRUE(sameBytes(pair->beforeImage(), paneImageOf(original)));
        QHistogramWidget histogram;
        histogram.setImage(expected);
        EXPECT_EQ(rig.histogram()->bins(), histogram.bins());
    }
}

TEST(OpenIdentity, AttachAfterACropAndTurnCountsTheDirectHistogram)
{
    AdjustRig rig(opened(true));
    const QSize size = rig.source->original().size();
    IQImageTransform transform = rig.source->transform();
    transform.rotation = 270;
    transform.crop = QRect(size.width() / 3, 5, size.width() / 2, size.height() - 20);
    rig.source->setTransform(transform);
    rig.choose(IQToolFilters);
    rig.choose(IQToolAdjust);
    EXPECT_EQ(rig.histogram()->bins(), directHistogram(*rig.source, transform));

    rig.page->restore();
    EXPECT_EQ(rig.histogram()->bins(), directHistogram(*rig.source, IQImageTransform()));
}

TEST(OpenIdentity, ReadyPixmapPicturesHoldWhatFromImageMakes)
{
    const QImage photo = readPicture(testutil::dataPath(QStringLiteral("fruits.jpg")));
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(3, 3, qRgba(1, 2, 3, 128));
    const QImage::Format format = opaquePixmapFormat();
    for (const QImage &image : {photo.convertToFormat(QImage::Format_BGR888),
                                photo.convertToFormat(QImage::Format_ARGB32), translucent,
                                photo.convertToFormat(QImage::Format_RGB888)}) {
        SCOPED_TRACE(image.format());
        const QImage ready = pixmapReadyImage(image, format);
        if (ready.isNull())
            continue; // the pixmap is made from the image itself
        const QPixmap pixmap = QPixmap::fromImage(ready);
        EXPECT_TRUE(sameBytes(pixmap.toImage(), paneImageOf(image)));
        EXPECT_EQ(pixmap.toImage().constBits(), ready.constBits()) << "nothing converted again";
    }
    EXPECT_TRUE(pixmapReadyImage(translucent, format).isNull());
    if (format == QImage::Format_RGB32) {
        EXPECT_FALSE(pixmapReadyImage(photo.convertToFormat(QImage::Format_BGR888), format).isNull());
        EXPECT_FALSE(pixmapReadyImage(photo.convertToFormat(QImage::Format_ARGB32), format).isNull());
    }
}

// A block made ahead takes the converted picture when it has its size and format and no
// other image shares it; otherwise a new one does, with the same bytes.
TEST(OpenIdentity, APreparedBlockTakesTheReadyPictureWhenItFits)
{
    const QImage::Format format = opaquePixmapFormat();
    if (format != QImage::Format_RGB32)
        GTEST_SKIP() << "pixmaps of this screen keep format " << format;
    QImage picture =
        readPicture(testutil::dataPath(QStringLiteral("fruits.jpg"))).convertToFormat(QImage::Format_BGR888);
    picture.setDotsPerMeterX(2835);
    const QImage expected = paneImageOf(picture);
    const QSize size = picture.size();
    QImage sharing(size, QImage::Format_RGB32);
    const QImage other = sharing;
    struct
    {
        const char *name;
        QImage target;
        bool taken;
    } cases[] = {
        {"fits", largeImage(size, QImage::Format_RGB32), true},
        {"shared", sharing, false},
        {"another size", QImage(size + QSize(1, 0), QImage::Format_RGB32), false},
        {"another format", QImage(size, QImage::Format_ARGB32), false},
        {"none", QImage(), false},
    };
    sharing = QImage();
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage target = std::move(c.target);
        const uchar *bits = target.constBits();
        const QImage ready = pixmapReadyImage(picture, format, std::move(target));
        EXPECT_EQ(ready.constBits() == bits, c.taken);
        EXPECT_TRUE(sameBytes(ready, expected));
        EXPECT_EQ(ready.dotsPerMeterX(), 2835);
    }
}

// An opaque ARGB32 picture is shown from its own pixels: no second full-size copy, and the
// pane keeps the bytes it was given whatever later happens to the picture.
TEST(OpenIdentity, OpaquePicturesShareTheirPixelsWithThePane)
{
    const QImage::Format format = opaquePixmapFormat();
    if (format != QImage::Format_RGB32)
        GTEST_SKIP() << "pixmaps of this screen keep format " << format;
    const QImage photo = readPicture(testutil::dataPath(QStringLiteral("fruits.jpg")));
    const QImage expected = paneImageOf(photo.convertToFormat(QImage::Format_ARGB32));
    QPixmap pixmap;
    QImage ready;
    {
        QImage picture = photo.convertToFormat(QImage::Format_ARGB32);
        picture.setDotsPerMeterX(2835);
        ready = pixmapReadyImage(picture, format);
        ASSERT_FALSE(ready.isNull());
        EXPECT_EQ(ready.constBits(), picture.constBits()) << "no copy";
        EXPECT_EQ(ready.dotsPerMeterX(), 2835);
        pixmap = QPixmap::fromImage(ready);
        EXPECT_EQ(pixmap.toImage().constBits(), picture.constBits());
        // A change to the picture leaves the pane's pixels alone.
        picture.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_NE(picture.constBits(), ready.constBits());
    }
    // The picture is gone; the pane and the view still hold its pixels.
    EXPECT_TRUE(sameBytes(pixmap.toImage(), expected));
    EXPECT_TRUE(sameBytes(ready, expected));
    // Writing to the view detaches it too.
    QImage written = ready;
    written.setPixel(1, 1, qRgb(4, 5, 6));
    EXPECT_TRUE(sameBytes(pixmap.toImage(), expected));
}
