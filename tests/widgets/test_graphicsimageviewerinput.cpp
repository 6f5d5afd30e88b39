// Mouse, wheel, pinch and key input of the viewer, sent through its viewport, and its
// animated scrolling.
#include "testutil.h"
#include "viewertesthelpers.h"

#include <QGestureEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPinchGesture>
#include <QSignalSpy>
#include <QTimeLine>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

using namespace viewertest;

namespace {

// Logical pixels, so the device size is this times the pixel ratio. kMiddle is the exact half, one
// pixel past the point the viewer zooms about, which is (1000 - 1) / 2 by (800 - 1) / 2, that is
// (499, 399).
const QSize kInputViewport(1000, 800);
const QPoint kMiddle(500, 400);
// Where the mouse hovers: reachable by the offscreen cursor at every scale factor.
const QPoint kInputHover(200, 150);

// The viewer's vertical or horizontal scroll animation: the one that is running.
QTimeLine *runningTimeLine(QWidget *viewer)
{
    // The time lines are children of the viewer, so they can be found by type. The first running
    // one wins, so a caller that needs a certain one must have the other at rest.
    for (QTimeLine *timeLine : viewer->findChildren<QTimeLine *>())
        if (timeLine->state() == QTimeLine::Running)
            return timeLine;
    // Null means that no scroll is running, which NothingHappensWithoutAnImage checks for.
    return nullptr;
}

// Moves a time line to its end. Its own timer is paused first: a tick arriving while
// the last frame processes events would put it back to an earlier frame.
void finish(QTimeLine *timeLine)
{
    timeLine->setPaused(true);
    // The last frame is delivered inside this call, so the scroll position can be compared right
    // after it, without waiting for the 150 ms to pass.
    timeLine->setCurrentTime(timeLine->duration());
}

// A window that records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    int keys = 0;

protected:
    // Qt hands a key press that a child ignores on to its parent, so a count of zero shows that
    // the viewer kept the key.
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

TEST(ViewerInput, LeftDragOnAFittingImageWatchesForADragOut)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(400, 300));
    QWidget *port = v->viewport();
    QSignalSpy out(v, &GraphicsImageViewer::draggedOut);
    const QPoint scroll = v->scroll();

    press(port, kMiddle, Qt::LeftButton);
    move(port, kMiddle + QPoint(10, 0), Qt::LeftButton);
    // The distance counts along each axis and from the press point. This move is 10 across and 10
    // down, about 14 in a straight line and 20 across from the previous move, and still announces
    // nothing; 11 along one axis does.
    move(port, kMiddle + QPoint(-10, 10), Qt::LeftButton);
    EXPECT_EQ(out.count(), 0);
    move(port, kMiddle + QPoint(11, 0), Qt::LeftButton);
    EXPECT_EQ(out.count(), 1);
    // Each further move beyond the threshold announces it again.
    move(port, kMiddle + QPoint(0, -12), Qt::LeftButton);
    EXPECT_EQ(out.count(), 2);
    release(port, kMiddle + QPoint(0, -12), Qt::LeftButton);
    // An image that fits has nothing to pan, so the drag leaves the view where it was.
    EXPECT_EQ(v->scroll(), scroll);

    // Moves without a held button do nothing.
    move(port, kMiddle + QPoint(40, 40), Qt::NoButton);
    // The pointer is 40 pixels from the old press point, well over the threshold, so an unchanged
    // count shows that the release ended the drag.
    EXPECT_EQ(out.count(), 2);
}

TEST(ViewerInput, LeftDragPansALargeImagePixelForPixel)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    // Panning needs an image larger than the viewport. At scale 1 it covers 6000 x 4000 device
    // pixels, which at ratio 2 is still 3000 x 2000 logical pixels.
    v->setFitOriginal();
    QWidget *port = v->viewport();
    QSignalSpy out(v, &GraphicsImageViewer::draggedOut);
    const QPoint start = v->scroll();
    const QPointF grabbed = v->imagePointAt(kMiddle);

    press(port, kMiddle, Qt::LeftButton);
    move(port, kMiddle + QPoint(-20, -10), Qt::LeftButton);
    // The scroll values run against the mouse: moving 20 left and 10 up raises them by 20 and 10.
    EXPECT_EQ(v->scroll(), start + QPoint(20, 10));
    EXPECT_EQ(v->cursor().shape(), Qt::ClosedHandCursor);
    move(port, kMiddle + QPoint(35, 25), Qt::LeftButton);
    // The offset is the total since the press. The step from the last move is (55, 35), so the
    // scroll goes from +20 to -35 across and from +10 to -25 down, with no drift between steps.
    EXPECT_EQ(v->scroll(), start + QPoint(-35, -25));
    // The grabbed image point stays under the mouse.
    const QPointF under = v->viewPointOf(grabbed);
    EXPECT_NEAR(under.x(), kMiddle.x() + 35, 1.0);
    EXPECT_NEAR(under.y(), kMiddle.y() + 25, 1.0);
    release(port, kMiddle + QPoint(35, 25), Qt::LeftButton);
    EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(out.count(), 0);

    // Panning stops at the image edge.
    press(port, kMiddle, Qt::LeftButton);
    // 5000 pixels is more than the image extends past the left and top edges, so the view must
    // stop with the image corner in the viewport corner.
    move(port, kMiddle + QPoint(5000, 5000), Qt::LeftButton);
    release(port, kMiddle + QPoint(5000, 5000), Qt::LeftButton);
    EXPECT_EQ(v->imageArea().topLeft(), QPoint(0, 0));
}

TEST(ViewerInput, RightDragZoomsAfterTheThresholdAroundThePressPoint)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    // Half size leaves room to zoom both ways, and the image stays larger than the viewport (1500
    // x 1000 logical pixels at ratio 2). Centring a smaller image would move the press point off
    // its image point.
    v->zoom(0.5f);
    QWidget *port = v->viewport();
    const double dpr = pixelRatio(v);
    const double start = v->currentScale();
    const QPoint at(300, 200);
    const QPointF anchored = v->imagePointAt(at);

    press(port, at, Qt::RightButton);
    // Four pixels are below the threshold, so neither the scale nor the cursor may react yet.
    move(port, at + QPoint(0, -4), Qt::RightButton);
    EXPECT_EQ(v->currentScale(), start);
    EXPECT_NE(v->cursor().shape(), Qt::SizeVerCursor);
    // Five pixels up: the first step uses all five, 0.3 % per device pixel.
    move(port, at + QPoint(0, -5), Qt::RightButton);
    EXPECT_NEAR(v->currentScale() / start, 1 + 0.015 * dpr, 1e-5);
    EXPECT_EQ(v->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(v->fitMode(), FitFree);
    // Each further step is relative to the last position; down zooms out.
    const double mid = v->currentScale();
    move(port, at + QPoint(0, 15), Qt::RightButton);
    // From 5 above the press point to 15 below it is 20 pixels down, 20 x 0.003 = 0.06 for each
    // unit of the ratio. At ratio 1 the scale goes 0.5, 0.5075, 0.47705.
    EXPECT_NEAR(v->currentScale() / mid, 1 - 0.06 * dpr, 1e-5);
    // The press point stays over the same image point.
    const QPointF under = v->viewPointOf(anchored);
    EXPECT_NEAR(under.x(), at.x(), 1.0);
    EXPECT_NEAR(under.y(), at.y(), 1.0);
    release(port, at + QPoint(0, 15), Qt::RightButton);
    EXPECT_EQ(v->cursor().shape(), Qt::ArrowCursor);
}

TEST(ViewerInput, ZoomDragOnAVeryLargeViewportDrawsFastUntilRelease)
{
    struct Case
    {
        // The two sizes differ by a single pixel of width, which pins the limit: 1920 x 1080 still
        // draws smoothly during the drag, anything wider does not.
        QSize viewport;
        Qt::TransformationMode whileDragging;
    } cases[] = {{{1920, 1080}, Qt::SmoothTransformation}, {{1921, 1080}, Qt::FastTransformation}};
    for (const Case &c : cases) {
        Host<> host(c.viewport);
        ProbeViewer *v = host.viewer;
        v->showImage(picture(6000, 4000));
        QWidget *port = v->viewport();
        press(port, kMiddle, Qt::RightButton);
        // Twenty pixels are well past the five that start a zoom, so the drag is really under way
        // when the transformation mode is read.
        move(port, kMiddle + QPoint(0, -20), Qt::RightButton);
        EXPECT_GT(v->currentScale(), v->fitScale);
        EXPECT_EQ(v->pixmapItem->transformationMode(), c.whileDragging) << c.viewport.width();
        release(port, kMiddle + QPoint(0, -20), Qt::RightButton);
        EXPECT_EQ(v->pixmapItem->transformationMode(), Qt::SmoothTransformation);
    }
}

TEST(ViewerInput, APressTakenByASceneItemStartsNoDrag)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    QWidget *port = v->viewport();
    // A movable item accepts a press of either button, but Qt moves it with the left one only. The
    // right-button round therefore tests the viewer alone and leaves the item in place.
    auto *handle = new QGraphicsRectItem(QRectF(-25, -25, 50, 50));
    handle->setFlag(QGraphicsItem::ItemIsMovable);
    handle->setPos(v->mapToScene(kMiddle));
    v->scene()->addItem(handle);
    const QPoint scroll = v->scroll();
    const double scale = v->currentScale();

    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // The position is read again for each button because the left drag has already moved the
        // item by (-60, -60); a press at kMiddle would miss it the second time.
        const QPoint on = v->mapFromScene(handle->pos());
        press(port, on, button);
        move(port, on + QPoint(-40, -40), button);
        move(port, on + QPoint(-60, -60), button);
        release(port, on + QPoint(-60, -60), button);
        EXPECT_EQ(v->scroll(), scroll);
        EXPECT_EQ(v->currentScale(), scale);
    }
    // The item itself was dragged.
    const QPoint moved = v->mapFromScene(handle->pos()) - (kMiddle - QPoint(60, 60));
    EXPECT_LE(moved.manhattanLength(), 2);
    // The item outlives its removal and belongs to the test from here on, hence the delete.
    v->removeSceneItem(handle);
    delete handle;
}

TEST(ViewerInput, OneWheelEventIsOneZoomStep)
{
    // Only the sign of the vertical delta counts: 15 and 360 both give one step of 1.2. A purely
    // horizontal delta and the begin and end phases of a scroll give a factor of 1.0, that is no
    // zoom.
    struct Case
    {
        QPoint delta;
        Qt::ScrollPhase phase;
        float factor;
    } cases[] = {
        {{0, 15}, Qt::NoScrollPhase, 1.2f},   {{0, 360}, Qt::NoScrollPhase, 1.2f},
        {{0, -120}, Qt::NoScrollPhase, 0.8f}, {{0, -15}, Qt::ScrollUpdate, 0.8f},
        {{120, 0}, Qt::NoScrollPhase, 1.0f},  {{0, 120}, Qt::ScrollBegin, 1.0f},
        {{0, 120}, Qt::ScrollEnd, 1.0f},
    };
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    for (const Case &c : cases) {
        v->setFitOriginal();
        // The event has to be taken even in the cases that do not zoom.
        EXPECT_TRUE(sendWheel(v->viewport(), kMiddle, c.delta, c.phase));
        EXPECT_EQ(v->currentScale(), double(float(c.factor * 1.0))) << c.delta.x() << "," << c.delta.y();
    }
}

TEST(ViewerInput, WheelZoomsAtTheCursor)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    const QPoint at = kInputHover;
    hover(v->viewport(), at);
    // The anchor depends on whether the mouse is over the viewer, so without this the checks below
    // would compare against the wrong point.
    ASSERT_TRUE(v->underMouse());
    const QPointF anchored = v->imagePointAt(at);
    sendWheel(v->viewport(), at, QPoint(0, 120));
    EXPECT_FLOAT_EQ(float(v->currentScale()), 1.2f);
    QPointF under = v->viewPointOf(anchored);
    EXPECT_NEAR(under.x(), at.x(), 1.0);
    EXPECT_NEAR(under.y(), at.y(), 1.0);

    // With the mouse elsewhere the zoom is anchored at the viewport centre.
    QCursor::setPos(host.window.mapToGlobal(QPoint(2000, 2000)));
    // The viewer learns that the mouse has left through events, so they must be processed first.
    // The result is checked by the assertion that follows.
    testutil::waitFor([v] { return !v->underMouse(); }, 1000);
    ASSERT_FALSE(v->underMouse());
    const QPoint centre((kInputViewport.width() - 1) / 2, (kInputViewport.height() - 1) / 2);
    const QPointF middle = v->imagePointAt(centre);
    v->zoomInCursor();
    under = v->viewPointOf(middle);
    EXPECT_NEAR(under.x(), centre.x(), 1.0);
    EXPECT_NEAR(under.y(), centre.y(), 1.0);
}

TEST(ViewerInput, PinchZoomsOneStepPerScaleChange)
{
    struct Case
    {
        // The total scale factor gives only the direction: 1.5 becomes a step of 1.2 and 0.6 a
        // step of 0.8. A total of exactly 1.0 is handled without zooming, while a rotation, or a
        // pinch with the mouse elsewhere, is left unhandled.
        QPinchGesture::ChangeFlags flags;
        qreal total;
        bool overViewer;
        bool handled;
        float factor;
    } cases[] = {
        {QPinchGesture::ScaleFactorChanged, 1.5, true, true, 1.2f},
        {QPinchGesture::ScaleFactorChanged | QPinchGesture::CenterPointChanged, 0.6, true, true, 0.8f},
        {QPinchGesture::ScaleFactorChanged, 1.0, true, true, 1.0f},
        {QPinchGesture::RotationAngleChanged, 1.5, true, false, 1.0f},
        {QPinchGesture::ScaleFactorChanged, 1.5, false, false, 1.0f},
    };
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    for (const Case &c : cases) {
        if (c.overViewer)
            hover(v->viewport(), kInputHover);
        else
            QCursor::setPos(host.window.mapToGlobal(QPoint(3000, 3000)));
        testutil::waitFor([&] { return v->underMouse() == c.overViewer; }, 1000);
        // Back to scale 1.0 for each case, so that the resulting scale equals the factor.
        v->setFitOriginal();
        QPinchGesture pinch;
        pinch.setChangeFlags(c.flags);
        pinch.setTotalChangeFlags(c.flags);
        pinch.setTotalScaleFactor(c.total);
        QGestureEvent event({&pinch});
        event.setAccepted(false);
        QApplication::sendEvent(v, &event);
        // A gesture event keeps an accepted flag for each gesture, so the pinch is asked about and
        // not the event.
        EXPECT_EQ(event.isAccepted(&pinch), c.handled) << c.total;
        EXPECT_EQ(v->currentScale(), double(c.factor)) << c.total;
    }
}

TEST(ViewerInput, KeysAreSwallowedAndChangeNothing)
{
    KeyRecorder window;
    window.resize(kInputViewport);
    // The parent has to be the recording window, which also deletes the viewer.
    auto *v = new ProbeViewer(&window);
    v->setGeometry(QRect(QPoint(), kInputViewport));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    const QPoint scroll = v->scroll();
    for (int key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Home, Qt::Key_Plus, Qt::Key_A}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // The event starts out ignored, so it can end up accepted only if a handler accepts it.
        // Down, Page Down and Right would otherwise scroll a plain scroll area.
        event.setAccepted(false);
        QApplication::sendEvent(v, &event);
        EXPECT_TRUE(event.isAccepted());
    }
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(v->scroll(), scroll);
    EXPECT_EQ(v->currentScale(), 1.0);
    EXPECT_EQ(v->focusPolicy(), Qt::NoFocus);
}

TEST(ViewerInput, DisabledControlsIgnoreDragsWheelAndPinch)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    v->disableControls();
    QWidget *port = v->viewport();
    const QPoint scroll = v->scroll();
    // The mouse is over the viewer, so the wheel and the pinch cannot be turned down merely
    // because it is elsewhere.
    hover(port, kInputHover);

    press(port, kMiddle, Qt::LeftButton);
    move(port, kMiddle + QPoint(-50, -50), Qt::LeftButton);
    release(port, kMiddle + QPoint(-50, -50), Qt::LeftButton);
    press(port, kMiddle, Qt::RightButton);
    move(port, kMiddle + QPoint(0, -50), Qt::RightButton);
    release(port, kMiddle + QPoint(0, -50), Qt::RightButton);
    EXPECT_TRUE(sendWheel(port, kMiddle, QPoint(0, 120)));
    // Disabled controls report the pinch as not handled, unlike a viewer without an image, which
    // takes it and does nothing.
    EXPECT_FALSE(v->nativeMagnifyEvent(0.5f, 0, 0));

    EXPECT_EQ(v->scroll(), scroll);
    EXPECT_EQ(v->currentScale(), 1.0);

    v->enableControls();
    sendWheel(port, kMiddle, QPoint(0, 120));
    EXPECT_FLOAT_EQ(float(v->currentScale()), 1.2f);
}

TEST(ViewerInput, NothingHappensWithoutAnImage)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    QWidget *port = v->viewport();
    QSignalSpy scales(v, &GraphicsImageViewer::scaleChanged);
    QSignalSpy requests(v, &GraphicsImageViewer::scalingRequested);
    QSignalSpy out(v, &GraphicsImageViewer::draggedOut);
    QSignalSpy positions(v, &GraphicsImageViewer::positionChanged);
    const QPoint scroll = v->scroll();
    // The mode is recorded and not assumed, since only its staying the same matters here.
    const ImageFitMode mode = v->fitMode();
    hover(port, kInputHover);

    press(port, kMiddle, Qt::LeftButton);
    move(port, kMiddle + QPoint(-50, -50), Qt::LeftButton);
    release(port, kMiddle + QPoint(-50, -50), Qt::LeftButton);
    press(port, kMiddle, Qt::RightButton);
    move(port, kMiddle + QPoint(0, -50), Qt::RightButton);
    release(port, kMiddle + QPoint(0, -50), Qt::RightButton);
    sendWheel(port, kMiddle, QPoint(0, 120));
    v->zoomIn();
    v->zoomOutCursor();
    v->zoom(3.0f);
    v->scrollDown();
    v->scrollRight();
    EXPECT_EQ(runningTimeLine(v), nullptr);
    EXPECT_TRUE(v->nativeMagnifyEvent(1.0f, 0, 0));

    EXPECT_EQ(v->currentScale(), 1.0);
    EXPECT_EQ(scales.count(), 0);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(out.count(), 0);
    EXPECT_EQ(positions.count(), 0);
    EXPECT_EQ(v->scroll(), scroll);
    EXPECT_EQ(v->fitMode(), mode);
    EXPECT_FALSE(v->hasImage());
}

TEST(ViewerInput, AnimatedScrollEndsOneStepAwayAndExtendsWhenRepeated)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    const QPoint start = v->scroll();

    v->scrollDown();
    QTimeLine *timeLine = runningTimeLine(v);
    ASSERT_NE(timeLine, nullptr);
    EXPECT_EQ(timeLine->duration(), 150);
    EXPECT_EQ(timeLine->startFrame(), start.y());
    EXPECT_EQ(timeLine->endFrame(), start.y() + 220);
    // A second step while the first runs continues from the first target, faster.
    v->scrollDown();
    // The second step is 1.3 times the first, 220 x 1.3 = 286, and is added to the first target
    // and not to the current position: 506 in all.
    EXPECT_EQ(timeLine->endFrame(), start.y() + 220 + 286);
    finish(timeLine);
    EXPECT_EQ(v->scroll(), start + QPoint(0, 506));
    EXPECT_NE(timeLine->state(), QTimeLine::Running);

    // A step the other way restarts from the current position.
    const QPoint here = v->scroll();
    v->scrollDown();
    v->scrollUp();
    EXPECT_EQ(timeLine->startFrame(), here.y());
    // No events run between the two calls, so the view is still at its old position. The pending
    // step down is dropped, not offset: the end is 220 above, where adding to the old target would
    // give no movement.
    EXPECT_EQ(timeLine->endFrame(), here.y() - 220);
    finish(timeLine);
    EXPECT_EQ(v->scroll(), here - QPoint(0, 220));

    // Left and right run on their own time line, here driven by its timer.
    const QPoint across = v->scroll();
    v->scrollRight();
    QTimeLine *horizontal = runningTimeLine(v);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_NE(horizontal, timeLine);
    ASSERT_TRUE(testutil::waitFor([&] { return horizontal->state() != QTimeLine::Running; }, 2000));
    EXPECT_EQ(v->scroll(), across + QPoint(220, 0));
}

TEST(ViewerInput, ScrollFramesDoNotNestEventProcessing)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    v->scrollDown();
    QTimeLine *timeLine = runningTimeLine(v);
    ASSERT_NE(timeLine, nullptr);

    // Frames arriving while a frame still processes events: each tick posts the next
    // one before it moves the time line, so an unguarded frame handler would recurse.
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    // Depth grows only if a tick runs inside another one's setCurrentTime(), that is when the
    // frame handler processes events. The 41st tick returns before posting another, which ends the
    // chain.
    std::function<void()> tick = [&] {
        if (++ticks > 40)
            return;
        deepest = std::max(deepest, ++depth);
        QTimer::singleShot(0, v, tick);
        // At most 40 x 3 = 120 ms, short of the 150 ms duration, so the ticks themselves never
        // finish the time line.
        timeLine->setCurrentTime(ticks * 3);
        --depth;
    };
    QTimer::singleShot(0, v, tick);
    // Waiting for the last tick also means that none is left pending with references to these
    // local variables.
    ASSERT_TRUE(testutil::waitFor([&] { return ticks > 40; }, 3000));
    // One nested tick is allowed, the one that arrives while a frame processes events. Its own
    // frame must not process events again, or the depth would keep growing.
    EXPECT_LE(deepest, 2);
}

TEST(ViewerInput, AnimatedScrollStopsAtTheImageEdge)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    v->scrollTo(0, 200000); // bottom edge
    const QPoint bottom = v->scroll();
    v->scrollDown();
    // The step starts a time line even at the edge, with the view held back as its frames arrive.
    finish(runningTimeLine(v));
    EXPECT_EQ(v->scroll(), bottom);
    // The area is one pixel larger than the shown image, and QRect::bottom() is top + height - 1,
    // so a flush edge reads 800 and not 799. At ratio 1: -3200 + 4001 - 1 = 800.
    EXPECT_EQ(v->imageArea().bottom(), kInputViewport.height());

    // An image narrower than the viewport stays centred across.
    v->showImage(picture(500, 6000));
    v->setFitOriginal();
    const QPoint centred = v->scroll();
    v->scrollRight();
    finish(runningTimeLine(v));
    EXPECT_EQ(v->scroll().x(), centred.x());
}

TEST(ViewerInput, PositionChangedReportsBothScrollValues)
{
    Host<> host(kInputViewport);
    ProbeViewer *v = host.viewer;
    v->showImage(picture(6000, 4000));
    v->setFitOriginal();
    QSignalSpy positions(v, &GraphicsImageViewer::positionChanged);
    v->scrollByPixels(30, 0);
    ASSERT_GE(positions.count(), 1);
    // Only the horizontal value moved, yet the signal carries the unchanged vertical one too. The
    // last signal is compared because a single scroll may send more than one.
    EXPECT_EQ(QPoint(positions.last().at(0).toInt(), positions.last().at(1).toInt()), v->scroll());
}
