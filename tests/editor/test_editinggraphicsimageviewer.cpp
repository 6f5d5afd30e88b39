// The result pane: face boxes at their places, in their colours, answering a real double
// click; the crop overlay put on and taken off.
#include "baimageviewerwidget.h"
#include "editortesthelpers.h"
#include "iqcropitem.h"
#include "iqgraphicsrectitem.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QWindow>

#include <cmath>

using namespace editortest;

namespace {

// The three colours differ by far more than the tolerance of near(), 47 or more in red alone, so a
// pixel can match only one of them.
const QColor kSelected(67, 156, 243);
const QColor kNormal(191, 191, 191);
const QColor kGround(20, 60, 20);

// deleteLater() only posts an event, and processEvents() does not deliver it at this level, so
// tests that check for deleted items send these events themselves. The null receiver means every
// object.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool near(QRgb pixel, const QColor &colour)
{
    // Each channel may be off by up to 8, which leaves room for blending at the edges of a line.
    return std::abs(qRed(pixel) - colour.red()) <= 8 && std::abs(qGreen(pixel) - colour.green()) <= 8 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 8;
}

// Pixels of a colour along the top side of a box in a grab of the viewport.
int countOnTopSide(const QImage &grab, const ProbeViewer *viewer, const IQGraphicsRectItem *box,
                   const QColor &colour)
{
    // View points are in logical units while the grab is read in device pixels, so both ends are
    // scaled by the ratio.
    const double ratio = grab.devicePixelRatio();
    const QRectF rect = box->rect();
    const QPointF from = viewer->viewPointOf(box, rect.topLeft()) * ratio;
    const QPointF to = viewer->viewPointOf(box, rect.topRight()) * ratio;
    int count = 0;
    // The first and last 3 columns are left out so that the vertical sides do not count. Five rows
    // around the side are searched, which makes the result a number of pixels, not of columns: a
    // line two pixels thick counts twice.
    for (int x = int(from.x()) + 3; x < int(to.x()) - 3; ++x)
        for (int y = int(from.y()) - 2; y <= int(from.y()) + 2; ++y)
            if (grab.rect().contains(x, y) && near(grab.pixel(x, y), colour))
                ++count;
    return count;
}

QPoint topSidePoint(const ProbeViewer *viewer, const IQGraphicsRectItem *box)
{
    const QRectF rect = box->rect();
    return viewer->viewPointOf(box, QPointF(rect.center().x(), rect.top())).toPoint();
}

// Two clicks through the window system, which turns the second press into a double click.
void doubleClick(QWidget *viewport, QPoint pos)
{
    // Only the top-level widget is sure to have a window handle, so the position is taken through
    // global coordinates from the viewport into that window.
    QWindow *window = viewport->window()->windowHandle();
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                       window->mapFromGlobal(viewport->mapToGlobal(pos)));
}

// An 800 × 600 picture in one colour with three face rectangles, none of them shown yet.
struct FaceScene
{
    FaceScene() : host(QSize(640, 480))
    {
        viewer = host.viewer;
        // The image has to come first: without one setFaceRects() makes no boxes, and showImage()
        // drops those already there.
        viewer->showImage(filled(800, 600, kGround));
        // The first rectangle is given by its corners, and QRect counts both: 100 to 199 and 50 to
        // 149 make it 100 × 100.
        viewer->setFaceRects(
            {QRect(QPoint(100, 50), QPoint(199, 149)), QRect(300, 200, 120, 90), QRect(550, 350, 150, 150)});
    }

    Host host;
    ProbeViewer *viewer = nullptr;
};

TEST(EditingViewerFaces, BoxesAreGrownAndMappedOntoTheImage)
{
    FaceScene scene;
    ProbeViewer *viewer = scene.viewer;
    ASSERT_EQ(viewer->faceItems().size(), 3);
    // Each box grows by 2 pixels on every side: (100, 50) with 100 × 100 becomes (98, 48) with 104
    // × 104, and 120 × 90 becomes 124 × 94.
    EXPECT_EQ(viewer->faceRects().at(0), QRect(98, 48, 104, 104));
    EXPECT_EQ(viewer->faceRects().at(1), QRect(298, 198, 124, 94));

    // A box is a child of the pixmap item and uses its coordinates: image pixel times units per
    // pixel, plus the offset of the pixmap. faceRects() stays in image pixels.
    const double s = viewer->unitsPerPixel();
    const QPointF offset = viewer->pixmapItem->offset();
    const IQGraphicsRectItem *first = viewer->faceItems().at(0);
    EXPECT_EQ(first->parentItem(), viewer->pixmapItem);
    EXPECT_EQ(first->rect(), QRectF(98 * s + offset.x(), 48 * s + offset.y(), 104 * s, 104 * s));
    // Where the image shows pixel (98, 48), whatever the zoom.
    const QPointF corner = viewer->viewPointOf(first, first->rect().topLeft());
    const QPointF pixel = viewer->viewPointOf(viewer->pixmapItem, offset + QPointF(98, 48) * s);
    EXPECT_NEAR(corner.x(), pixel.x(), 1e-6);
    EXPECT_NEAR(corner.y(), pixel.y(), 1e-6);
    // New boxes start hidden but already take left presses and hover events, so showing them needs
    // no further setup.
    for (const IQGraphicsRectItem *box : viewer->faceItems()) {
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->acceptedMouseButtons(), Qt::LeftButton);
        EXPECT_TRUE(box->acceptHoverEvents());
    }
}

TEST(EditingViewerFaces, SelectedBoxIsBlueAndTheOthersGrey)
{
    FaceScene scene;
    ProbeViewer *viewer = scene.viewer;
    // Taken before the boxes are shown, to prove that the grey counted later comes from them and
    // not from the picture.
    QImage hidden = viewer->viewport()->grab().toImage();
    EXPECT_EQ(countOnTopSide(hidden, viewer, viewer->faceItems().at(0), kNormal), 0);

    viewer->showFaceItems(true, 2);
    const QImage grab = viewer->viewport()->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        const IQGraphicsRectItem *box = viewer->faceItems().at(i);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->isFaceSelected(), i == 2);
        const int blue = countOnTopSide(grab, viewer, box, kSelected);
        const int grey = countOnTopSide(grab, viewer, box, kNormal);
        // The drawn colour only needs a lower bound, as the broken line does not fill the side.
        // The other colour must be missing altogether, so a box drawn partly in each would fail.
        if (i == 2) {
            EXPECT_GT(blue, 20) << i;
            EXPECT_EQ(grey, 0) << i;
        } else {
            EXPECT_EQ(blue, 0) << i;
            EXPECT_GT(grey, 20) << i;
        }
    }
    // Dash-dot: the side has gaps showing the image.
    EXPECT_GT(countOnTopSide(grab, viewer, viewer->faceItems().at(0), kGround), 5);

    viewer->showFaceItems(false, 0);
    for (const IQGraphicsRectItem *box : viewer->faceItems())
        EXPECT_FALSE(box->isVisible());
}

// Double clicks made through the window system: press, release, press, release.
TEST(EditingViewerFaces, ARealDoubleClickReportsTheBoxIndex)
{
    FaceScene scene;
    ProbeViewer *viewer = scene.viewer;
    // Hidden items get no mouse events, so the boxes are shown first. Box 0 starts out selected
    // and is not clicked, so the selection must move away from it.
    viewer->showFaceItems(true, 0);
    QSignalSpy clicks(viewer, &EditingGraphicsImageViewer::faceItemDoubleClicked);

    doubleClick(viewer->viewport(), topSidePoint(viewer, viewer->faceItems().at(2)));
    doubleClick(viewer->viewport(), topSidePoint(viewer, viewer->faceItems().at(1)));
    ASSERT_EQ(clicks.size(), 2);
    // The first value is the index of the box, in the order the rectangles were given.
    EXPECT_EQ(clicks.at(0), (QList<QVariant>{2, 1}));
    EXPECT_EQ(clicks.at(1), (QList<QVariant>{1, 1}));
    // Selection follows the last double click alone: box 1 is selected, and box 2 has lost it
    // again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viewer->faceItems().at(i)->isFaceSelected(), i == 1);

    // Outside every box nothing is reported.
    doubleClick(viewer->viewport(), QPoint(5, 5));
    EXPECT_EQ(clicks.size(), 2);
}

// A box that let the press pass would leave it to an item below that takes presses; the
// scene then turns the double click into a press for the box, which never sees it.
TEST(EditingViewerFaces, ABoxOverAnItemTakingPressesStillGetsTheDoubleClick)
{
    FaceScene scene;
    ProbeViewer *viewer = scene.viewer;
    // The crop spans the whole picture, so the overlay also lies where the box will be. Setting
    // the face rectangles afterwards replaces the three boxes of the scene with one.
    viewer->beginCrop(QRect(0, 0, 800, 600));
    viewer->setFaceRects({QRect(300, 200, 120, 90)});
    // Index -1 selects no box, so a selected box at the end can only come from the double click.
    viewer->showFaceItems(true, -1);
    QSignalSpy clicks(viewer, &EditingGraphicsImageViewer::faceItemDoubleClicked);
    // beginCrop() reports its rectangle at once, so this spy is created after it. It must stay
    // empty: the presses on the box may not move the crop.
    QSignalSpy crops(viewer, &EditingGraphicsImageViewer::cropRectChanged);

    doubleClick(viewer->viewport(), topSidePoint(viewer, viewer->faceItems().at(0)));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0), (QList<QVariant>{0, 1}));
    EXPECT_TRUE(viewer->faceItems().at(0)->isFaceSelected());
    EXPECT_TRUE(crops.isEmpty());
}

TEST(EditingViewerFaces, ShowImageDropsTheBoxesReplaceImageKeepsThem)
{
    FaceScene scene;
    ProbeViewer *viewer = scene.viewer;
    viewer->replaceImage(filled(800, 600, Qt::black));
    EXPECT_EQ(viewer->faceItems().size(), 3);
    EXPECT_EQ(viewer->faceItems().at(0)->scene(), viewer->scene());

    // QPointer turns null when the object is destroyed, so the deletion can be observed without
    // touching a dead item.
    QPointer<IQGraphicsRectItem> box = viewer->faceItems().at(0);
    viewer->showImage(filled(640, 480, Qt::black));
    EXPECT_TRUE(viewer->faceItems().isEmpty());
    EXPECT_TRUE(viewer->faceRects().isEmpty());
    // The box leaves the scene straight away but is destroyed only once the deferred deletions
    // have been delivered.
    EXPECT_EQ(box->scene(), nullptr);
    flushDeletions();
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(viewer->pixmapItem->childItems().size(), 0);
}

TEST(EditingViewerFaces, NoBoxesFromAnEmptyListOrWithoutAnImage)
{
    FaceScene scene;
    // An empty list is the way to clear the boxes: the three from the scene go, and so do their
    // rectangles.
    scene.viewer->setFaceRects({});
    EXPECT_TRUE(scene.viewer->faceItems().isEmpty());
    EXPECT_TRUE(scene.viewer->faceRects().isEmpty());

    Host empty(QSize(320, 240));
    empty.viewer->setFaceRects({QRect(10, 10, 50, 50)});
    EXPECT_TRUE(empty.viewer->faceItems().isEmpty());
    // Without an image the rectangles are not remembered either, so the list is empty along with
    // the items.
    EXPECT_TRUE(empty.viewer->faceRects().isEmpty());
    flushDeletions();
    EXPECT_EQ(scene.viewer->pixmapItem->childItems().size(), 0);
}

QList<IQCropItem *> overlaysOf(const ProbeViewer *viewer)
{
    // Searches the children of the pixmap item and does not ask cropItem(), so an overlay the
    // viewer no longer points to is found too. Other children fail the cast and are skipped.
    QList<IQCropItem *> found;
    for (QGraphicsItem *child : viewer->pixmapItem->childItems())
        if (auto *overlay = dynamic_cast<IQCropItem *>(child))
            found.append(overlay);
    return found;
}

TEST(EditingViewerCrop, BeginCropTwiceLeavesOneOverlayThatReportsAtOnce)
{
    Host host(QSize(640, 480));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(800, 600));
    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);

    viewer->beginCrop(QRect(0, 0, 800, 600));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().at(0).toRect(), QRect(0, 0, 800, 600));
    IQCropItem *first = viewer->cropItem();
    // Leaves the overlay with a smaller rectangle and a different flag, so the second beginCrop()
    // has something to reset.
    viewer->setCropRect(QRect(0, 0, 400, 300), true);
    viewer->beginCrop(QRect(100, 100, 300, 200));
    // The same pointer means the overlay was reused and not replaced, which holds while the image
    // keeps its size.
    EXPECT_EQ(viewer->cropItem(), first);
    EXPECT_EQ(overlaysOf(viewer).size(), 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isRatioFixed());
    EXPECT_EQ(reports.last().at(0).toRect(), QRect(100, 100, 300, 200));
    EXPECT_EQ(viewer->cropRect(), QRect(100, 100, 300, 200));
}

// After a revert of a rotated image the shown picture has other dimensions; an overlay
// kept from before would measure the new rectangle against the old image.
TEST(EditingViewerCrop, BeginCropOnAnImageOfAnotherSizeRebuildsTheOverlay)
{
    Host host(QSize(640, 480));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(800, 600));
    viewer->beginCrop(QRect(0, 0, 800, 600));
    // The image changes from 800 × 600 to 600 × 800 while the overlay is still up, and the spy is
    // created only afterwards, so its reports belong to the second beginCrop().
    viewer->showImage(picture(600, 800));
    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);
    viewer->beginCrop(QRect(0, 0, 600, 800));

    ASSERT_EQ(overlaysOf(viewer).size(), 1);
    // The overlay must span the new pixmap, since the crop rectangle is measured against that
    // area.
    EXPECT_EQ(viewer->cropItem()->rect(), viewer->pixmapItem->boundingRect());
    EXPECT_EQ(viewer->cropRect(), QRect(0, 0, 600, 800));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().at(0).toRect(), QRect(0, 0, 600, 800));
}

TEST(EditingViewerCrop, RemoveCropItemTakesTheOverlayOffAndStopsReports)
{
    Host host(QSize(640, 480));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(800, 600));
    // Removing with no overlay present must do nothing, and cropRect() then returns a null
    // rectangle.
    viewer->removeCropItem();
    EXPECT_EQ(viewer->cropItem(), nullptr);
    EXPECT_EQ(viewer->cropRect(), QRect());

    viewer->beginCrop(QRect(0, 0, 800, 600));
    // Created after beginCrop() to leave out its first report; taking the overlay off must not
    // send one of its own.
    QSignalSpy reports(viewer, &EditingGraphicsImageViewer::cropRectChanged);
    viewer->removeCropItem();
    EXPECT_EQ(viewer->cropItem(), nullptr);
    EXPECT_TRUE(overlaysOf(viewer).isEmpty());
    EXPECT_TRUE(reports.isEmpty());

    // A new crop gets a new, connected overlay.
    viewer->beginCrop(QRect(10, 20, 300, 200));
    EXPECT_EQ(overlaysOf(viewer).size(), 1);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().at(0).toRect(), QRect(10, 20, 300, 200));
}

bool hasWholeSceneUpdate(const QSignalSpy &changes, const QRectF &sceneRect)
{
    // Each emission carries a list of regions. Only one exactly equal to the scene rectangle
    // counts, so several partial updates do not add up to a whole one.
    for (const QList<QVariant> &change : changes)
        if (change.at(0).value<QList<QRectF>>().contains(sceneRect))
            return true;
    return false;
}

TEST(EditingViewerCrop, ZoomingWithTheOverlayShownRepaintsTheWholeScene)
{
    Host host(QSize(640, 480));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(picture(1600, 1200));
    QSignalSpy changes(viewer->scene(), &QGraphicsScene::changed);
    viewer->zoomIn();
    // The scene collects its changes and sends them when events are processed, so the spy would
    // see nothing without this call.
    QCoreApplication::processEvents();
    // The plain zoom is the reference: no full repaint without an overlay, so the one expected
    // below is tied to the overlay.
    EXPECT_FALSE(hasWholeSceneUpdate(changes, viewer->scene()->sceneRect()));

    viewer->beginCrop(QRect(0, 0, 1600, 1200));
    QCoreApplication::processEvents();
    // Putting the overlay on causes updates of its own, which must not be taken for those of the
    // zoom.
    changes.clear();
    viewer->zoomIn();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasWholeSceneUpdate(changes, viewer->scene()->sceneRect()));
    // The overlay scales with the image and still covers the same pixels.
    EXPECT_EQ(viewer->cropRect(), QRect(0, 0, 1600, 1200));
}

} // namespace

namespace {

// As the editor page holds it: the result pane on the right of the before/after pair.
TEST(EditingViewerInPair, PairCallsKeepOrDropTheBoxesAndDragsReachTheOverlay)
{
    QWidget window;
    window.resize(900, 400);
    auto *result = new ProbeViewer;
    auto *pair = new BAImageViewerWidget(new GraphicsImageViewer, result, &window);
    pair->setGeometry(window.rect());
    window.show();
    // The press further down needs a window that is on screen and laid out, so the test stops here
    // if it is not exposed in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));

    ASSERT_TRUE(pair->setImages(picture(1000, 600), picture(1000, 600)));
    result->setFaceRects({QRect(100, 100, 200, 200)});
    // The flag decides over the boxes: false keeps them, as replaceImage() does, and true drops
    // them, as showImage() does.
    pair->setAfterImage(picture(1000, 600), false);
    EXPECT_EQ(result->faceItems().size(), 1);
    pair->setAfterImage(picture(1000, 600), true);
    EXPECT_TRUE(result->faceItems().isEmpty());
    // The boxes are put back so that setImages() has some to drop.
    result->setFaceRects({QRect(100, 100, 200, 200)});
    ASSERT_TRUE(pair->setImages(picture(1000, 600), picture(1000, 600)));
    EXPECT_TRUE(result->faceItems().isEmpty());

    result->beginCrop(QRect(0, 0, 1000, 600));
    QSignalSpy reports(result, &EditingGraphicsImageViewer::cropRectChanged);
    QGraphicsItem *edge = result->cropItem()->handle(IQCropItem::RightEdge);
    // The cast relies on the edge handles being line items, whose middle is a point on the line
    // itself.
    const QLineF line = static_cast<QGraphicsLineItem *>(edge)->line();
    const auto from = pressPointFor(result, edge, result->viewPointOf(edge, line.center()));
    // There may be no point at which a press reaches the edge, so the result is checked before it
    // is dereferenced.
    ASSERT_TRUE(from);
    // Pulls the right edge 100 view pixels to the left. The other three sides must stay, so the
    // top left corner and the height of 600 are exact, while the new width depends on the scale
    // and is only required to be below 1000.
    drag(result->viewport(), *from, QPoint(-100, 0));
    ASSERT_FALSE(reports.isEmpty());
    const QRect last = reports.last().at(0).toRect();
    EXPECT_EQ(last.topLeft(), QPoint(0, 0));
    EXPECT_LT(last.width(), 1000);
    EXPECT_EQ(last.height(), 600);
    // Delivers the deletions still pending for the dropped boxes while the window and its viewers
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
