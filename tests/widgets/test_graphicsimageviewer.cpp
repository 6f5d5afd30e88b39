// The viewer's scale model, fitting, centring and snapping. The whole program also
// runs with QT_SCALE_FACTOR=2, so expectations are given for any device pixel ratio.
#include "viewertesthelpers.h"

#include <QGraphicsScene>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace viewertest;

namespace {

const QSize kViewport(1000, 800);

// A scale that depends on the device pixel ratio r the test runs at. The viewport is
// 1000 x 800 logical pixels, 1000r x 800r device pixels.
using AtRatio = double (*)(double r);

double one(double)
{
    return 1.0;
}

double four(double)
{
    return 4.0;
}

// 100 x 100 device pixels: 800r / 100 down.
double smallFit(double r)
{
    return 8 * r;
}

// One device pixel wider than the viewport.
double tooWideFit(double r)
{
    return 1000 * r / (1000 * r + 1);
}

// 6000 x 4000: 1000r / 6000 across, 800r / 4000 down.
double chartFit(double r)
{
    return r / 6;
}

// 500 x 4000: 800r / 4000 down.
double tallFit(double r)
{
    return r / 5;
}

struct FitCase
{
    const char *name;
    // Image size in logical pixels times the ratio, plus extra device pixels.
    QSize logical;
    QSize extra;
    bool expand;
    AtRatio fit, min, shown;
};

const FitCase kFitCases[] = {
    // Fit scale 8r capped to 4; it fits, so the range starts at 1.
    {"small expanded", {0, 0}, {100, 100}, true, four, one, four},
    {"small not expanded", {0, 0}, {100, 100}, false, smallFit, one, one},
    // Exactly the viewport in device pixels still fits.
    {"exact fit", {1000, 800}, {0, 0}, true, one, one, one},
    {"exact fit not expanded", {1000, 800}, {0, 0}, false, one, one, one},
    {"one pixel too wide", {1000, 800}, {1, 0}, true, tooWideFit, tooWideFit, tooWideFit},
    {"6000 x 4000 chart", {0, 0}, {6000, 4000}, true, chartFit, chartFit, chartFit},
    {"tall", {0, 0}, {500, 4000}, true, tallFit, tallFit, tallFit},
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ViewerFit : public ::testing::TestWithParam<FitCase>
{};

} // namespace

TEST_P(ViewerFit, FitScaleRangeAndShownScale)
{
    const FitCase &c = GetParam();
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    const double dpr = pixelRatio(v);
    v->setExpandImage(c.expand);
    QSignalSpy range(v, &GraphicsImageViewer::scaleRangeChanged);

    v->showImage(picture(int(c.logical.width() * dpr) + c.extra.width(),
                         int(c.logical.height() * dpr) + c.extra.height()));

    EXPECT_EQ(v->fitScale, double(float(c.fit(dpr))));
    EXPECT_EQ(v->minScale(), double(float(c.min(dpr))));
    EXPECT_EQ(v->maxScale(), 10.0);
    EXPECT_FLOAT_EQ(float(v->currentScale()), float(c.shown(dpr)));
    EXPECT_EQ(v->fitMode(), FitWindow);
    ASSERT_EQ(range.count(), 1);
    EXPECT_EQ(range.at(0).at(0).toDouble(), v->minScale());

    // Fitted images are centred along both axes (to a pixel).
    const QRect area = v->imageArea();
    EXPECT_LE(std::abs(area.left() - (kViewport.width() - 1 - area.right())), 2)
        << area.left() << "," << area.right();
    EXPECT_LE(std::abs(area.top() - (kViewport.height() - 1 - area.bottom())), 2)
        << area.top() << "," << area.bottom();
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerFit, ::testing::ValuesIn(kFitCases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(Viewer, FitWidthPutsATallImageAtTheTopCentredAcross)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    // 1000r device pixels across 400: 2.5r, capped to 4 when expanded and to 1.0 otherwise.
    const double across = 2.5 * pixelRatio(v);
    struct Case
    {
        bool expand;
        double scale;
    } cases[] = {{true, std::min(across, 4.0)}, {false, std::min(across, 1.0)}};
    for (const Case &c : cases) {
        v->setExpandImage(c.expand);
        v->showImage(picture(400, 4000));
        v->setFitWidth();
        EXPECT_EQ(v->fitMode(), FitWidth);
        EXPECT_EQ(v->currentScale(), double(float(c.scale))) << c.expand;
        const QRect area = v->imageArea();
        EXPECT_EQ(area.top(), 0) << c.expand;
        EXPECT_LE(std::abs(area.left() - (kViewport.width() - area.right())), 1) << c.expand;
        // A second fit leaves the view where it is.
        const QPoint scroll = v->scroll();
        v->setFitWidth();
        EXPECT_EQ(v->scroll(), scroll);
    }
}

TEST(Viewer, FitOriginalShowsOneImagePixelPerDevicePixel)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    const QPoint anchor((kViewport.width() - 1) / 2, (kViewport.height() - 1) / 2);
    const QPointF anchored = v->imagePointAt(anchor);
    EXPECT_NEAR(anchored.x(), 3000, 6 * pixelRatio(v) / v->fitScale);
    v->setFitOriginal();
    EXPECT_EQ(v->currentScale(), 1.0);
    EXPECT_EQ(v->fitMode(), FitOriginal);
    // 6000 device pixels are 6000 / ratio logical (= viewport) pixels.
    EXPECT_EQ(v->imageArea().width() - 1, qRound(6000 / pixelRatio(v)));
    // Zoomed about the viewport centre: the image point there stays.
    const QPointF after = v->imagePointAt(anchor);
    EXPECT_NEAR(after.x(), anchored.x(), pixelRatio(v));
    EXPECT_NEAR(after.y(), anchored.y(), pixelRatio(v));
}

TEST(Viewer, ZoomIsClampedToTheScaleRangeAndFollowsTheFitModeRule)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    QSignalSpy scales(v, &GraphicsImageViewer::scaleChanged);

    v->zoom(0.001f);
    EXPECT_EQ(v->currentScale(), v->minScale());
    ASSERT_EQ(scales.count(), 1);
    EXPECT_EQ(scales.last().at(0).toDouble(), v->minScale());
    // The clamped scale is the fit scale, so the viewer is back in fit-window mode.
    EXPECT_EQ(v->fitMode(), FitWindow);

    v->zoom(50.0f);
    EXPECT_EQ(v->currentScale(), 10.0);
    EXPECT_EQ(scales.last().at(0).toDouble(), 10.0);
    EXPECT_EQ(v->fitMode(), FitFree);

    // Zooming to the current scale changes nothing and asks for no scaling, but still
    // decides the fit mode.
    v->zoom(float(v->fitScale));
    QSignalSpy requests(v, &GraphicsImageViewer::scalingRequested);
    scales.clear();
    v->setFitMode(FitFree);
    requests.clear();
    v->zoom(float(v->fitScale));
    EXPECT_EQ(scales.count(), 0);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(v->fitMode(), FitWindow);

    // zoomIn then zoomOut with the 0.2 step: 1.0 x 1.2 x 0.8.
    v->setFitOriginal();
    v->zoomIn();
    EXPECT_FLOAT_EQ(float(v->currentScale()), 1.2f);
    EXPECT_EQ(v->fitMode(), FitFree);
    v->zoomOut();
    EXPECT_FLOAT_EQ(float(v->currentScale()), 0.96f);
}

TEST(Viewer, ScalesPassThroughSinglePrecision)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    QSignalSpy scales(v, &GraphicsImageViewer::scaleChanged);
    v->zoom(0.7f);
    EXPECT_EQ(v->currentScale(), double(0.7f));
    EXPECT_EQ(scales.last().at(0).toDouble(), double(0.7f));
}

TEST(Viewer, CentringAndSnappingAreIdempotent)
{
    // Even and odd viewport sizes: rounding must never move the view by a pixel.
    for (QSize viewport : {QSize(1000, 800), QSize(999, 777), QSize(640, 481)}) {
        Host<> host(viewport);
        ProbeViewer *v = host.viewer;
        v->showImage(picture(6000, 4000));
        for (float scale : {float(v->fitScale), 0.37f, 1.0f, 2.5f}) {
            v->zoom(scale);
            const QPoint before = v->scroll();
            for (int i = 0; i < 5; ++i) {
                v->centerIfSmaller();
                v->snapToEdges();
                v->setFitMode(FitFree);
            }
            EXPECT_EQ(v->scroll(), before) << viewport.width() << "x" << viewport.height() << " @" << scale;
        }
        // Repeated fitting lands on the same position.
        v->setFitWindow();
        const QPoint fitted = v->scroll();
        for (int i = 0; i < 5; ++i)
            v->setFitWindow();
        EXPECT_EQ(v->scroll(), fitted);
    }
}

TEST(Viewer, SnappingPullsTheImageEdgeToTheViewportEdge)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    const QSize scene(200000, 200000);

    v->scrollTo(0, 0); // far outside the image, above and left of it
    EXPECT_EQ(v->imageArea().topLeft(), QPoint(0, 0));
    v->scrollTo(scene.width(), scene.height()); // far below and right of it
    EXPECT_EQ(v->imageArea().right(), kViewport.width());
    EXPECT_EQ(v->imageArea().bottom(), kViewport.height());

    // Narrower than the viewport but taller: centred across, snapped vertically.
    v->showImage(picture(500, 4000));
    v->setFitOriginal();
    v->scrollTo(0, 0);
    const QRect area = v->imageArea();
    EXPECT_EQ(area.top(), 0);
    EXPECT_LE(std::abs(area.left() - (kViewport.width() - area.right())), 1);
}

TEST(Viewer, ReplaceImageKeepsTheView)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(filled(3000, 2000, Qt::red));
    v->zoom(0.9f);
    v->scrollByPixels(-123, 57);
    const QPoint scroll = v->scroll();
    const QRect area = v->imageArea();
    const double scale = v->currentScale();
    QSignalSpy scales(v, &GraphicsImageViewer::scaleChanged);
    QSignalSpy positions(v, &GraphicsImageViewer::positionChanged);

    v->replaceImage(filled(3000, 2000, Qt::blue));

    EXPECT_EQ(v->scroll(), scroll);
    EXPECT_EQ(v->imageArea(), area);
    EXPECT_EQ(v->currentScale(), scale);
    EXPECT_EQ(v->fitMode(), FitFree);
    EXPECT_EQ(scales.count(), 0);
    EXPECT_EQ(positions.count(), 0);
    EXPECT_EQ(v->image().pixelColor(10, 10), QColor(Qt::blue));

    // A null picture is not a replacement.
    v->replaceImage(nullptr);
    v->replaceImage(std::make_unique<QPixmap>());
    EXPECT_EQ(v->image().pixelColor(10, 10), QColor(Qt::blue));
}

TEST(Viewer, ANewImageStartsInFitWindowAndANullPictureClears)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    v->showImage(picture(3000, 3000));
    EXPECT_EQ(v->fitMode(), FitWindow);
    EXPECT_EQ(v->currentScale(), v->fitScale);
    EXPECT_EQ(v->sourceSize(), QSize(3000, 3000));
    EXPECT_DOUBLE_EQ(v->pixmap().devicePixelRatio(), pixelRatio(v));

    for (int kind = 0; kind < 2; ++kind) {
        v->showImage(picture(300, 200));
        v->showImage(kind == 0 ? nullptr : std::make_unique<QPixmap>());
        EXPECT_FALSE(v->hasImage());
        EXPECT_TRUE(v->imageFits());
        EXPECT_EQ(v->sourceSize(), QSize(0, 0));
        EXPECT_TRUE(v->pixmap().isNull());
        EXPECT_TRUE(v->image().isNull());
        EXPECT_EQ(v->currentScale(), 1.0);
    }
    // The scene keeps its one pixmap item across images; it alone deletes it.
    EXPECT_EQ(v->scene()->items().size(), 1);
    EXPECT_EQ(v->scene()->items().first(), v->pixmapItem);
}

TEST(Viewer, OneDebouncedScalingRequestAfterRapidResizes)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    QSignalSpy requests(v, &GraphicsImageViewer::scalingRequested);
    QSignalSpy ranges(v, &GraphicsImageViewer::scaleRangeChanged);

    for (int step = 1; step <= 6; ++step)
        host.resize(QSize(kViewport.width() - 7 * step, kViewport.height() - 5 * step));
    EXPECT_EQ(ranges.count(), 6);
    EXPECT_EQ(requests.count(), 0);

    ASSERT_TRUE(testutil::waitFor([&] { return requests.count() > 0; }, 2000));
    QTest::qWait(150);
    ASSERT_EQ(requests.count(), 1);
    // The target size is the shown size in device pixels, with the current filter.
    const QSize target = requests.at(0).at(0).toSize();
    const QRect area = v->imageArea();
    EXPECT_NEAR(target.width(), area.width() * pixelRatio(v), 2 * pixelRatio(v));
    EXPECT_NEAR(target.height(), area.height() * pixelRatio(v), 2 * pixelRatio(v));
    EXPECT_EQ(requests.at(0).at(1).value<ScalingFilter>(), FilterBilinear);
    // The image follows the viewport in fit-window mode.
    EXPECT_EQ(v->currentScale(), v->fitScale);
}

TEST(Viewer, ScaleRangeIsAnnouncedOnEveryResizeEvenWhenUnchanged)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(100, 100));
    QSignalSpy ranges(v, &GraphicsImageViewer::scaleRangeChanged);
    host.resize(QSize(990, 800));
    host.resize(QSize(980, 790));
    ASSERT_EQ(ranges.count(), 2);
    EXPECT_EQ(ranges.at(0), ranges.at(1));
    // At scale 4 no smoother copy is needed.
    QSignalSpy requests(v, &GraphicsImageViewer::scalingRequested);
    QTest::qWait(150);
    EXPECT_EQ(requests.count(), 0);
}

TEST(Viewer, ScalingRequestsOnlyBelowScaleOne)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    QSignalSpy requests(v, &GraphicsImageViewer::scalingRequested);
    v->showImage(picture(6000, 4000));
    EXPECT_GE(requests.count(), 1);
    requests.clear();
    v->setFitOriginal();
    v->zoom(3.0f);
    v->setFilterNearest();
    EXPECT_EQ(requests.count(), 0);
    v->zoom(0.5f);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(1).value<ScalingFilter>(), FilterNearest);
    EXPECT_EQ(v->pixmapItem->transformationMode(), Qt::FastTransformation);
    v->setFilterBilinear();
    EXPECT_EQ(v->pixmapItem->transformationMode(), Qt::SmoothTransformation);
}

TEST(Viewer, LockZoomKeepsTheScaleForTheNextImage)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->toggleLockZoom(); // nothing without an image
    EXPECT_FALSE(v->lockZoomEnabled());
    v->showImage(picture(6000, 4000));
    v->zoom(0.75f);
    v->toggleLockZoom();
    EXPECT_TRUE(v->lockZoomEnabled());
    v->showImage(picture(4000, 3000));
    EXPECT_EQ(v->currentScale(), double(0.75f));
    EXPECT_EQ(v->fitMode(), FitFree);
    v->toggleLockView();
    EXPECT_TRUE(v->lockViewEnabled());
    EXPECT_FALSE(v->lockZoomEnabled());
    v->toggleLockView();
    v->showImage(picture(4000, 3000));
    EXPECT_EQ(v->currentScale(), v->fitScale);
}

TEST(Viewer, LockViewKeepsTheRelativePosition)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    v->scrollTo(v->scroll().x() - 1000, v->scroll().y() + 500);
    const QPointF before = v->imagePointAt(QPoint(499, 399));
    v->toggleLockView();
    v->showImage(picture(6000, 4000));
    const QPointF after = v->imagePointAt(QPoint(499, 399));
    EXPECT_NEAR(after.x(), before.x(), 2.0);
    EXPECT_NEAR(after.y(), before.y(), 2.0);
}

TEST(Viewer, AnEmptyViewportNeverGivesAZeroOrInfiniteScale)
{
    Host<> host(kViewport);
    ProbeViewer *v = host.viewer;
    host.viewer->resize(0, 0);
    v->showImage(picture(6000, 4000));
    EXPECT_GT(v->fitScale, 0.0);
    EXPECT_TRUE(std::isfinite(v->fitScale));
    EXPECT_GT(v->currentScale(), 0.0);
    EXPECT_TRUE(std::isfinite(v->currentScale()));
    // Once laid out the image is fitted as usual.
    host.viewer->resize(kViewport);
    EXPECT_EQ(v->fitScale, double(float(pixelRatio(v) * kViewport.width() / 6000)));
    EXPECT_EQ(v->currentScale(), v->fitScale);
}
