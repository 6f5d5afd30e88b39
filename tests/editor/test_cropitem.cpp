// The crop overlay driven the way a user drives it: real mouse drags on the viewer's
// viewport, at zoom 1 and at the fit zoom (ctest runs them again at a device pixel ratio
// of 2), checked against the rectangle it reports.
#include "editortesthelpers.h"
#include "iqcenterrectitem.h"
#include "iqcornerrectitem.h"
#include "iqcropitem.h"
#include "iqcroplineitem.h"

#include <QGraphicsScene>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace editortest;

namespace {

// Each row of the drag table runs in both modes, since the conversion from mouse movement to image
// pixels depends on the zoom.
enum ZoomMode
{
    ZoomOne,
    ZoomFit
};

// Rectangles and movement are in image pixels, so one row serves every zoom and device pixel
// ratio; the test converts the movement to viewport pixels itself.
struct CropDragCase
{
    const char *name;
    QSize image;
    QRect start; // handed to setCropRect, image pixels
    bool fixedRatio;
    int handle;
    QPoint move;    // image pixels
    QRect expected; // the last report
    // The result is set by a limit (image border, minimum, ratio), not by how far the
    // mouse went, so it holds whatever the rounding of the movement to viewport pixels.
    bool limited;
};

// GoogleTest finds this overload by argument type and prints the name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const CropDragCase &c, std::ostream *os)
{
    *os << c.name;
}

const QSize kWide(1000, 600);
const QSize kFullHd(1920, 1080);
// Both sides are shorter than the 200 pixel minimum for drags, so no drag can meet that minimum
// inside the image. The rows using it still expect the whole image to be reported.
const QSize kSmall(150, 120);

// Unless the ratio is fixed, an edge drag leaves the opposite edge alone: a left edge dragged to
// 950 stops at 1000 − 200 = 800. With a fixed ratio the dependent side follows: 1440 wide at 16:9
// is 810 high. A limit on that side stops the drag: with the top at 280 only 800 rows remain, so
// the width ends at 800 × 16 ÷ 9 = 1422 and the left edge at 1600 − 1422 = 178. Where the start
// lies partly outside, it is first moved in: 800, 500 becomes 600, 300.
const CropDragCase kCropDrags[] = {
    {"LeftEdgeIn",
     kWide,
     {0, 0, 1000, 600},
     false,
     IQCropItem::LeftEdge,
     {100, 0},
     {100, 0, 900, 600},
     false},
    {"LeftEdgePastRightStops200Before",
     kWide,
     {0, 0, 1000, 600},
     false,
     IQCropItem::LeftEdge,
     {950, 0},
     {800, 0, 200, 600},
     true},
    {"RightEdgePastLeftStops200After",
     kWide,
     {100, 0, 900, 600},
     false,
     IQCropItem::RightEdge,
     {-900, 0},
     {100, 0, 200, 600},
     true},
    {"TopEdgeDown",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::TopEdge,
     {0, 50},
     {100, 150, 600, 350},
     false},
    {"BottomEdgeStopsAtImage",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::BottomEdge,
     {0, 300},
     {100, 100, 600, 500},
     true},
    {"TopEdgeStopsAtImage",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::TopEdge,
     {0, -300},
     {100, 0, 600, 500},
     true},
    {"TopEdgeStops200AboveBottom",
     kWide,
     {0, 0, 1000, 600},
     false,
     IQCropItem::TopEdge,
     {0, 500},
     {0, 400, 1000, 200},
     true},
    {"LeftEdgeAtZeroStaysAtZero",
     kWide,
     {0, 0, 500, 300},
     false,
     IQCropItem::LeftEdge,
     {-50, 0},
     {0, 0, 500, 300},
     true},
    {"TopLeftCornerIn",
     kWide,
     {0, 0, 1000, 600},
     false,
     IQCropItem::TopLeftCorner,
     {100, 50},
     {100, 50, 900, 550},
     false},
    {"BottomRightCornerStopsAtMinimum",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::BottomRightCorner,
     {-700, -500},
     {100, 100, 200, 200},
     true},
    {"BottomLeftCornerStopsAtImageCorner",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::BottomLeftCorner,
     {-300, 300},
     {0, 100, 700, 500},
     true},
    {"InsideMoves",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::Inside,
     {100, 50},
     {200, 150, 600, 400},
     false},
    {"InsideStopsAtImage",
     kWide,
     {100, 100, 600, 400},
     false,
     IQCropItem::Inside,
     {1000, 1000},
     {400, 200, 600, 400},
     true},
    {"WholeImageDoesNotMove",
     kWide,
     {0, 0, 1000, 600},
     false,
     IQCropItem::Inside,
     {-100, 80},
     {0, 0, 1000, 600},
     true},
    {"PartlyOutsideMovedInThenRightEdge",
     kWide,
     {800, 500, 400, 300},
     false,
     IQCropItem::RightEdge,
     {-100, 0},
     {600, 300, 300, 300},
     false},
    {"Ratio16x9LeftEdgeMovesBottom",
     kFullHd,
     {320, 180, 1280, 720},
     true,
     IQCropItem::LeftEdge,
     {-160, 0},
     {160, 180, 1440, 810},
     false},
    {"Ratio16x9LeftEdgeStopsWhereBottomMeetsImage",
     kFullHd,
     {320, 280, 1280, 720},
     true,
     IQCropItem::LeftEdge,
     {-320, 0},
     {178, 280, 1422, 800},
     true},
    {"Ratio16x9TopEdgeMovesRight",
     kFullHd,
     {320, 180, 1280, 720},
     true,
     IQCropItem::TopEdge,
     {0, -90},
     {320, 90, 1440, 810},
     false},
    {"Ratio16x9TopEdgeStopsWhereRightMeetsImage",
     kFullHd,
     {600, 300, 1280, 720},
     true,
     IQCropItem::TopEdge,
     {0, -300},
     {600, 278, 1320, 743},
     true},
    {"Ratio16x9BottomRightCornerStopsAtImageBottom",
     kFullHd,
     {100, 100, 1280, 720},
     true,
     IQCropItem::BottomRightCorner,
     {600, 600},
     {100, 100, 1742, 980},
     true},
    {"Ratio16x9TopLeftCornerStopsAtImageTop",
     kFullHd,
     {600, 300, 1280, 720},
     true,
     IQCropItem::TopLeftCorner,
     {-700, -400},
     {67, 0, 1813, 1020},
     true},
    {"SmallImageLeftEdgePushedOutReportStaysInside",
     kSmall,
     {0, 0, 150, 120},
     false,
     IQCropItem::LeftEdge,
     {20, 0},
     {0, 0, 150, 120},
     true},
    {"SmallImageTopLeftCornerPushedOutReportsZero",
     kSmall,
     {0, 0, 150, 120},
     false,
     IQCropItem::TopLeftCorner,
     {30, 30},
     {0, 0, 150, 120},
     true},
};

// Where a press grabs a handle: the middle of an edge, well inside a corner square, the
// middle of the inside.
QPointF grabPoint(const QGraphicsItem *handle, int position)
{
    // Relies on the four edges coming first in the handle numbering, with BottomEdge the last of
    // them; the cast to a line item is valid only for those. The result is in the handle's own
    // coordinates, which viewPointOf turns into a viewport point.
    if (position <= IQCropItem::BottomEdge) {
        const QLineF line = static_cast<const IQCropLineItem *>(handle)->line();
        return line.center();
    }
    const QRectF rect = static_cast<const QGraphicsRectItem *>(handle)->rect();
    if (position == IQCropItem::Inside)
        return rect.center();
    return rect.topLeft() + QPointF(rect.width() / 4, rect.height() / 4);
}

// The handles stand where the crop rectangle (the inside handle) puts them.
void expectLaidOut(const IQCropItem *overlay)
{
    // The inside handle carries the crop rectangle: its position is the top left corner and its
    // rect gives the size. The other handles are checked against it in the same coordinates.
    const auto *inside = static_cast<const IQCenterRectItem *>(overlay->handle(IQCropItem::Inside));
    const QRectF crop(inside->pos(), inside->rect().size());
    const auto lineOf = [overlay](int position) {
        return static_cast<const IQCropLineItem *>(overlay->handle(position));
    };
    // The tolerance absorbs floating point error from the ratio arithmetic. A NaN coordinate makes
    // both comparisons false, so it fails the check instead of slipping through.
    const auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3;
    };
    EXPECT_TRUE(near(lineOf(IQCropItem::LeftEdge)->pos(), crop.topLeft()));
    EXPECT_TRUE(near(lineOf(IQCropItem::RightEdge)->pos(), crop.topRight()));
    EXPECT_TRUE(near(lineOf(IQCropItem::TopEdge)->pos(), crop.topLeft()));
    EXPECT_TRUE(near(lineOf(IQCropItem::BottomEdge)->pos(), crop.bottomLeft()));
    // Each line is drawn from its item's own origin, so the end point p2 holds the length of the
    // edge.
    EXPECT_TRUE(near(lineOf(IQCropItem::LeftEdge)->line().p2(), QPointF(0, crop.height())));
    EXPECT_TRUE(near(lineOf(IQCropItem::TopEdge)->line().p2(), QPointF(crop.width(), 0)));
    EXPECT_TRUE(near(overlay->handle(IQCropItem::TopLeftCorner)->pos(), crop.topLeft()));
    EXPECT_TRUE(near(overlay->handle(IQCropItem::TopRightCorner)->pos(), crop.topRight()));
    EXPECT_TRUE(near(overlay->handle(IQCropItem::BottomLeftCorner)->pos(), crop.bottomLeft()));
    EXPECT_TRUE(near(overlay->handle(IQCropItem::BottomRightCorner)->pos(), crop.bottomRight()));
}

// A viewer set up for one zoom: at zoom 1 the whole image is in view; at the fit zoom the
// image fills the viewport's height with room on both sides.
struct CropScene
{
    CropScene(QSize image, ZoomMode zoom) : host(viewportFor(image, zoom))
    {
        viewer = host.viewer;
        viewer->showImage(picture(image.width(), image.height()));
        // The image is shown before the zoom is chosen, so the zoom applies to this image.
        if (zoom == ZoomOne)
            viewer->setFitOriginal();
        else
            viewer->setFitWindow();
    }

    // Static because it runs in the initializer list, before host and viewer exist. The size has
    // to be known by then, as the fit zoom follows from it.
    static QSize viewportFor(QSize image, ZoomMode zoom)
    {
        // Widget sizes are in device independent pixels: at a ratio of 2 an image 1000 pixels wide
        // takes 500 of them.
        const double s = 1.0 / qApp->devicePixelRatio();
        if (zoom == ZoomOne)
            return QSize(int(image.width() * s) + 60, int(image.height() * s) + 60);
        // These factors keep the fit zoom away from 1, which the drag test insists on. At ratio 1
        // a 1000 × 600 image gets a viewport of about 645 × 258, so the height decides and the
        // scale is about 0.43; the small image is enlarged about 1.7 times instead. The extra
        // factor 1.5 on the width makes the room at the sides.
        const double k = image.width() >= 1000 ? 0.43 : 1.7;
        return QSize(int(1.5 * k * image.width() * s), int(k * image.height() * s));
    }

    // Image pixels per viewport pixel.
    double pixelsPerViewPixel() const { return 1.0 / (viewer->currentScale() * viewer->unitsPerPixel()); }

    Host host;
    // Points at the viewer of host, so it is valid only as long as this scene.
    ProbeViewer *viewer = nullptr;
};

class CropDrag : public ::testing::TestWithParam<std::tuple<CropDragCase, ZoomMode>>
{};

TEST_P(CropDrag, ReportsTheDraggedRectangle)
{
    const CropDragCase &c = std::get<0>(GetParam());
    const ZoomMode zoom = std::get<1>(GetParam());
    CropScene scene(c.image, zoom);
    ProbeViewer *viewer = scene.viewer;
    // Makes sure the two modes really differ; a fit zoom that happened to be 1 would only repeat
    // the exact case.
    if (zoom == ZoomOne) {
        ASSERT_DOUBLE_EQ(viewer->currentScale(), 1.0);
    } else {
        ASSERT_NE(viewer->currentScale(), 1.0);
    }

    // With fixedRatio set, the proportions of the start rectangle are the ones kept, so 1280 × 720
    // fixes 16:9.
    viewer->setCropRect(c.start, c.fixedRatio);
    IQCropItem *overlay = viewer->cropItem();
    ASSERT_TRUE(overlay);
    QGraphicsItem *handle = overlay->handle(c.handle);
    ASSERT_TRUE(handle);
    // Read back after placement, because a start rectangle partly outside the image has already
    // been moved in. This is the rectangle the drag really begins from.
    const QRect placed = viewer->cropRect();

    const double perView = scene.pixelsPerViewPixel();
    // Only whole viewport pixels can be dragged. At a scale of 0.43 a move of 160 image pixels is
    // 68.8 viewport pixels, rounded to 69, which amounts to about 160.5 image pixels.
    const QPoint by(qRound(c.move.x() / perView), qRound(c.move.y() / perView));
    const auto from = pressPointFor(viewer, handle, viewer->viewPointOf(handle, grabPoint(handle, c.handle)));
    ASSERT_TRUE(from) << "handle " << c.handle << " cannot be grabbed";

    // The spy starts after setCropRect, so it holds reports from the drag alone.
    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);
    drag(viewer->viewport(), *from, by);

    // At zoom 1 without a device pixel ratio every viewport pixel is an image pixel and
    // the result is exact. Otherwise the movement is rounded to viewport pixels and the
    // report to whole item units.
    const double unit = 1.0 / viewer->unitsPerPixel();
    int tolerance = 0;
    if (perView != 1.0 || unit != 1.0) {
        const double moveError =
            std::max(std::abs(by.x() * perView - c.move.x()), std::abs(by.y() * perView - c.move.y()));
        // One item unit covers the rounding of the report. The error of the movement is added only
        // where the mouse distance decides the result: with a unit of 1 and an error of 0.47, a
        // free drag is allowed 2 pixels and a limited one 1.
        tolerance = int(std::ceil(unit + (c.limited ? 0.0 : moveError)));
    }
    // A drag that changes nothing may send no report, so the current rectangle stands in. When
    // there are reports, the last must equal what the viewer now holds.
    const QRect actual = reports.isEmpty() ? viewer->cropRect() : reports.last().at(0).toRect();
    EXPECT_EQ(actual, viewer->cropRect());
    EXPECT_LE(std::abs(actual.left() - c.expected.left()), tolerance) << actual.left();
    EXPECT_LE(std::abs(actual.top() - c.expected.top()), tolerance) << actual.top();
    EXPECT_LE(std::abs(actual.width() - c.expected.width()), tolerance) << actual.width();
    EXPECT_LE(std::abs(actual.height() - c.expected.height()), tolerance) << actual.height();
    // A report is demanded only if the rectangle should have changed. Dragging the whole image by
    // its inside, for example, ends where it began.
    if (c.expected != placed) {
        EXPECT_FALSE(reports.isEmpty());
    }
    expectLaidOut(overlay);
}

// The zoom suffix keeps the names unique, as GoogleTest requires: the same row gives
// LeftEdgeIn_Zoom1 and LeftEdgeIn_Fit.
std::string dragName(const ::testing::TestParamInfo<CropDrag::ParamType> &info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == ZoomOne ? "_Zoom1" : "_Fit");
}

INSTANTIATE_TEST_SUITE_P(Table, CropDrag,
                         ::testing::Combine(::testing::ValuesIn(kCropDrags),
                                            ::testing::Values(ZoomOne, ZoomFit)),
                         dragName);

} // namespace

namespace {

// reported and keptSize differ when the rectangle is larger than the image: 1200 × 700 is kept on
// the overlay but reported as 1000 × 600.
struct PlacementCase
{
    const char *name;
    QRect given;
    QRect reported;
    QSizeF keptSize; // of the crop rectangle, image pixels
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class CropPlacement : public ::testing::TestWithParam<PlacementCase>
{};

// setCropRect moves the rectangle into the image but keeps its size, even one that does
// not fit; only the report is clamped.
TEST_P(CropPlacement, MovesInsideKeepingTheSize)
{
    const PlacementCase &c = GetParam();
    Host host(QSize(700, 500));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(1000, 600));
    // Connected before setCropRect, since placing the rectangle is itself what sends the report.
    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);
    viewer->setCropRect(c.given, false);

    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().at(0).toRect(), c.reported);
    const auto *inside =
        static_cast<const IQCenterRectItem *>(viewer->cropItem()->handle(IQCropItem::Inside));
    // The handle's rect is in item units; dividing by the units per pixel gives image pixels at
    // any device pixel ratio.
    EXPECT_EQ(inside->rect().size() / viewer->unitsPerPixel(), c.keptSize);
    expectLaidOut(viewer->cropItem());
}

// A rectangle is shifted by just enough to fit: with a width of 400 the largest left is 1000 − 400
// = 600. The 200 pixel minimum belongs to dragging, so 50 × 40 is left as given.
const PlacementCase kPlacements[] = {
    {"Inside", {100, 50, 400, 300}, {100, 50, 400, 300}, {400, 300}},
    {"PartlyOutsideRightBottom", {800, 500, 400, 300}, {600, 300, 400, 300}, {400, 300}},
    {"PartlyOutsideLeftTop", {-80, -30, 400, 300}, {0, 0, 400, 300}, {400, 300}},
    {"LargerThanImageSticksTopLeft", {-50, -50, 1200, 700}, {0, 0, 1000, 600}, {1200, 700}},
    {"BelowMinimumIsKept", {10, 10, 50, 40}, {10, 10, 50, 40}, {50, 40}},
};

INSTANTIATE_TEST_SUITE_P(Table, CropPlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CropOverlay, CoversThePixmapAndStartsWithTheWholeImage)
{
    Host host(QSize(700, 500));
    host.viewer->showImage(picture(1000, 600));
    // Declared after host, so it is destroyed first, while the pixmap item it was built on still
    // exists.
    IQCropItem overlay(host.viewer->pixmapItem);
    EXPECT_EQ(overlay.rect(), host.viewer->pixmapItem->boundingRect());
    EXPECT_EQ(overlay.imageCropRect(), QRectF(0, 0, 1000, 600));
    EXPECT_FALSE(overlay.isRatioFixed());
    expectLaidOut(&overlay);
}

TEST(CropOverlay, EveryDragStepReportsOnce)
{
    Host host(QSize(1100, 700));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(1000, 600));
    viewer->setFitOriginal();
    viewer->setCropRect(QRect(100, 100, 400, 300), false);
    QGraphicsItem *inside = viewer->cropItem()->handle(IQCropItem::Inside);
    const auto from =
        pressPointFor(viewer, inside, viewer->viewPointOf(inside, grabPoint(inside, IQCropItem::Inside)));
    ASSERT_TRUE(from);

    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);
    // Four steps of 10 viewport pixels each. One report per step is expected, with none merged and
    // none sent twice.
    drag(viewer->viewport(), *from, QPoint(40, 0), 4);
    ASSERT_EQ(reports.size(), 4);
    // Each step moves the rectangle on from where the press started.
    int lastLeft = 100;
    for (const QList<QVariant> &report : reports) {
        const QRect rect = report.at(0).toRect();
        EXPECT_GT(rect.left(), lastLeft);
        EXPECT_EQ(rect.size(), QSize(400, 300));
        lastLeft = rect.left();
    }
    // The scale is 1 here, so only the units per pixel matter: 40 viewport pixels lead to 140 at
    // one unit per pixel and to 180 at half a unit.
    EXPECT_EQ(reports.last().at(0).toRect().left(), 100 + qRound(40 / viewer->unitsPerPixel()));
}

// Freeing the ratio keeps the stored numbers but no longer applies them.
TEST(CropOverlay, AFreeRatioNoLongerMovesTheDependentSide)
{
    CropScene scene(kFullHd, ZoomOne);
    ProbeViewer *viewer = scene.viewer;
    viewer->setCropRect(QRect(320, 180, 1280, 720), true);
    EXPECT_TRUE(viewer->cropItem()->isRatioFixed());
    // The same rectangle is set again, so that only the ratio flag changes between the two calls.
    viewer->setCropRect(QRect(320, 180, 1280, 720), false);
    EXPECT_FALSE(viewer->cropItem()->isRatioFixed());

    QGraphicsItem *edge = viewer->cropItem()->handle(IQCropItem::LeftEdge);
    const auto from =
        pressPointFor(viewer, edge, viewer->viewPointOf(edge, grabPoint(edge, IQCropItem::LeftEdge)));
    ASSERT_TRUE(from);
    // 150 image pixels are whole viewport pixels at the usual ratios (1, 1.25, 1.5, 2, 3).
    drag(viewer->viewport(), *from, QPoint(qRound(-150 / scene.pixelsPerViewPixel()), 0));
    // The right edge stays at 1600, so the width is 1600 − 170 = 1430. A ratio still in force
    // would have raised the height to about 804 instead of leaving it at 720.
    EXPECT_EQ(viewer->cropRect(), QRect(170, 180, 1430, 720));
}

// A ratio fixed from an empty rectangle has no proportions to keep (0 : 0 would divide
// by zero and put the handles at NaN); the rectangle then resizes freely.
TEST(CropOverlay, ARatioFromAnEmptyRectangleKeepsNothing)
{
    CropScene scene(kWide, ZoomOne);
    ProbeViewer *viewer = scene.viewer;
    viewer->setCropRect(QRect(100, 100, 0, 0), true);
    // With an empty rectangle all four corners stand on the same point, so the press must find a
    // spot that really grabs this one.
    QGraphicsItem *corner = viewer->cropItem()->handle(IQCropItem::BottomRightCorner);
    const auto from = pressPointFor(
        viewer, corner, viewer->viewPointOf(corner, grabPoint(corner, IQCropItem::BottomRightCorner)));
    ASSERT_TRUE(from);
    const int by = qRound(300 / scene.pixelsPerViewPixel());
    drag(viewer->viewport(), *from, QPoint(by, by));
    // Both sides grow by the full 300, which is above the drag minimum, so neither a ratio nor a
    // limit shapes the result.
    EXPECT_EQ(viewer->cropRect(), QRect(100, 100, 300, 300));
    expectLaidOut(viewer->cropItem());
}

} // namespace
