// The single-image container: command forwarding with the view controls on and off,
// relays that stay silent while hidden, and the cursor timer.
#include "imageviewerwidget.h"
#include "testutil.h"
#include "viewertesthelpers.h"

#include <QSignalSpy>
#include <QTimeLine>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace viewertest;

namespace {

// The 6000 x 4000 picture is proportionally wider than this window: 1000/6000 is less than
// 800/4000, so the width is the tighter limit of a fit.
const QSize kViewerSize(1000, 800);

// A shown window with one container filling it, showing the 6000 x 4000 picture.
struct ContainerHost
{
    // The window is shown and exposed before the picture is set, so the picture meets a container
    // that is laid out and visible. The checks are EXPECT because gtest allows no ASSERT in a
    // constructor; a failure here is recorded and the test runs on.
    ContainerHost()
    {
        window.resize(kViewerSize);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        container = new ImageViewerWidget;
        // Adding the container to the layout makes it a child of window, which then deletes it;
        // container and viewer are borrowed pointers.
        layout->addWidget(container);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
        viewer = container->findChild<GraphicsImageViewer *>();
        EXPECT_TRUE(container->showImage(picture(6000, 4000)));
    }

    // A scroll counts as started as soon as a time line below the viewer runs, so a test can check
    // right after the command without waiting for the picture to move. It does not tell directions
    // apart.
    bool scrolling() const
    {
        for (QTimeLine *timeLine : viewer->findChildren<QTimeLine *>())
            if (timeLine->state() == QTimeLine::Running)
                return true;
        return false;
    }

    // The search stops at direct children so that a timer deeper down, such as one inside the
    // viewer, is not taken for the container's own.
    QTimer *cursorTimer() const
    {
        return container->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    }

    QWidget window;
    ImageViewerWidget *container = nullptr;
    GraphicsImageViewer *viewer = nullptr;
};

struct Forwarding
{
    const char *name;
    void (ImageViewerWidget::*signal)();
    // Whether the command reached the viewer, from a freshly fitted state.
    std::function<bool(ContainerHost &)> reached;
    // True if the command must still get through while the view controls are off.
    bool afterDisable;
};

// A fitted picture sits at minScale. The 10% margin absorbs rounding and is still below one zoomIn
// step, which multiplies the scale by 1.2.
bool zoomedIn(ContainerHost &h)
{
    return h.viewer->currentScale() > h.viewer->minScale() * 1.1;
}

// Each predicate must be false after resetViewer, or its row proves nothing. That is why fitWindow
// has no row: the reset state already is FitWindow, so the test checks it separately after a zoom.
const Forwarding kForwarding[] = {
    {"zoomIn", &ImageViewerWidget::zoomIn, zoomedIn, false},
    {"zoomInCursor", &ImageViewerWidget::zoomInCursor, zoomedIn, false},
    {"fitOriginal", &ImageViewerWidget::fitOriginal,
     [](ContainerHost &h) { return h.viewer->fitMode() == FitOriginal; }, false},
    {"fitWidth", &ImageViewerWidget::fitWidth,
     [](ContainerHost &h) { return h.viewer->fitMode() == FitWidth; }, false},
    {"scrollUp", &ImageViewerWidget::scrollUp, [](ContainerHost &h) { return h.scrolling(); }, false},
    {"scrollDown", &ImageViewerWidget::scrollDown, [](ContainerHost &h) { return h.scrolling(); }, false},
    {"scrollLeft", &ImageViewerWidget::scrollLeft, [](ContainerHost &h) { return h.scrolling(); }, false},
    {"scrollRight", &ImageViewerWidget::scrollRight, [](ContainerHost &h) { return h.scrolling(); }, false},
    {"toggleLockZoom", &ImageViewerWidget::toggleLockZoom,
     [](ContainerHost &h) { return h.viewer->lockZoomEnabled(); }, true},
    {"toggleLockView", &ImageViewerWidget::toggleLockView,
     [](ContainerHost &h) { return h.viewer->lockViewEnabled(); }, true},
    {"setFilterNearest", &ImageViewerWidget::setFilterNearest,
     [](ContainerHost &h) { return h.viewer->scalingFilter() == FilterNearest; }, true},
};

// The locks can just be toggled, so each is queried first; a blind toggle would switch on a lock
// that was off. The scroll rows follow each other without a wait, so the reset must also leave no
// time line running, which the ASSERT_FALSE in the loop checks.
void resetViewer(ContainerHost &h)
{
    // Commands from earlier rows are undone directly on the viewer.
    if (h.viewer->lockZoomEnabled())
        h.viewer->toggleLockZoom();
    if (h.viewer->lockViewEnabled())
        h.viewer->toggleLockView();
    h.viewer->setFilterBilinear();
    h.viewer->setFitWindow();
}

} // namespace

// The third pass shows that enabling restores what disabling cut. Passes 0 and 2 expect the same
// results.
TEST(ImageViewerWidget, ForwardsCommandsUntilViewControlsAreDisabled)
{
    ContainerHost h;
    for (int pass = 0; pass < 3; ++pass) {
        // Controls on, off, then on again.
        if (pass == 1)
            h.container->disableViewControls();
        if (pass == 2)
            h.container->enableViewControls();
        const bool on = pass != 1;
        for (const Forwarding &f : kForwarding) {
            resetViewer(h);
            ASSERT_FALSE(f.reached(h)) << f.name;
            // The parentheses are needed because a call binds tighter than ->*. The signal is
            // emitted on the container, and the predicate then looks at the viewer.
            emit(h.container->*f.signal)();
            // In pass 1, zoomIn expects false || false, so the viewer must not change, while
            // toggleLockZoom expects false || true and must get through.
            EXPECT_EQ(f.reached(h), on || f.afterDisable) << f.name << " pass " << pass;
        }
        // fitWindow undoes a zoom made on the viewer.
        resetViewer(h);
        // The zoom takes the viewer out of FitWindow. Without it the mode would match whether or
        // not the signal arrived.
        h.viewer->zoom(2.0f);
        emit h.container->fitWindow();
        EXPECT_EQ(h.viewer->fitMode() == FitWindow, on) << "fitWindow pass " << pass;

        // slotZoom calls the viewer directly, whatever the controls.
        resetViewer(h);
        h.container->slotZoom(2.0);
        EXPECT_EQ(h.viewer->currentScale(), 2.0);

        // The viewer's drag-out is relayed only with the controls on.
        QSignalSpy out(h.container, &ImageViewerWidget::draggedOut);
        // The spy is new in each pass, so counts do not carry over. A count of exactly 1 in pass 2
        // also rules out a second connection left by enabling again.
        emit h.viewer->draggedOut();
        EXPECT_EQ(out.count(), on ? 1 : 0);
    }
}

TEST(ImageViewerWidget, DisabledControlsMakeThePreviewImmuneToTheMouse)
{
    ContainerHost h;
    h.container->disableViewControls();
    h.container->setExpandImage(false);
    QWidget *port = h.viewer->viewport();
    const double scale = h.viewer->currentScale();
    const QRect area = h.viewer->imageArea();
    // A wheel turn, a right-button drag and a left-button drag go to the viewport, where a scroll
    // area gets its mouse input. Scale and image area must both come out unchanged.
    sendWheel(port, QPoint(100, 100), QPoint(0, 120));
    press(port, QPoint(100, 100), Qt::RightButton);
    move(port, QPoint(100, 40), Qt::RightButton);
    release(port, QPoint(100, 40), Qt::RightButton);
    press(port, QPoint(100, 100), Qt::LeftButton);
    move(port, QPoint(300, 300), Qt::LeftButton);
    release(port, QPoint(300, 300), Qt::LeftButton);
    EXPECT_EQ(h.viewer->currentScale(), scale);
    EXPECT_EQ(h.viewer->imageArea(), area);

    // Mouse moves no longer touch the cursor timer.
    h.cursorTimer()->stop();
    // With the controls on, a move without a button restarts this timer. It was stopped by hand
    // first, so an active timer here could come only from the move.
    move(h.container, QPoint(10, 10), Qt::NoButton);
    EXPECT_FALSE(h.cursorTimer()->isActive());
}

// Repeated calls must not stack connections. Both commands below would show it: a doubled zoomIn
// would scale by 1.44 instead of 1.2, and a doubled toggle would end unlocked.
TEST(ImageViewerWidget, DisablingTwiceOrEnablingTwiceIsHarmless)
{
    ContainerHost h;
    h.container->enableViewControls();
    h.container->disableViewControls();
    h.container->disableViewControls();
    h.container->enableViewControls();
    h.container->enableViewControls();
    const double fitted = h.viewer->currentScale();
    emit h.container->zoomIn();
    EXPECT_FLOAT_EQ(float(h.viewer->currentScale()), float(float(fitted * 1.2)));
    emit h.container->toggleLockZoom();
    EXPECT_TRUE(h.viewer->lockZoomEnabled());
}

TEST(ImageViewerWidget, RelaysScaleSignalsOnlyWhileVisible)
{
    // The spies are created after the host has shown its picture, so signals from that first fit
    // are not counted.
    ContainerHost h;
    QSignalSpy scales(h.container, &ImageViewerWidget::scaleChanged);
    QSignalSpy ranges(h.container, &ImageViewerWidget::scaleRangeChanged);
    QSignalSpy requests(h.container, &ImageViewerWidget::scalingRequested);

    h.container->slotZoom(0.5);
    ASSERT_EQ(scales.count(), 1);
    EXPECT_EQ(scales.at(0).at(0).toDouble(), 0.5);
    EXPECT_EQ(requests.count(), 1);

    h.window.hide();
    h.container->slotZoom(0.75);
    h.container->showImage(picture(3000, 2000));
    // The viewer keeps working while hidden and has fitted the new picture. The unchanged counts
    // below therefore mean that the relay was silent, not that nothing happened.
    EXPECT_EQ(h.viewer->currentScale(), h.viewer->minScale());
    EXPECT_EQ(scales.count(), 1);
    EXPECT_EQ(ranges.count(), 0);

    h.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window, testutil::waitBound(5000)));
    // Showing the window again may itself have produced signals, so counting starts afresh.
    scales.clear();
    h.container->slotZoom(0.9);
    EXPECT_EQ(scales.count(), 1);
}

TEST(ImageViewerWidget, ShowImageAndFitModeCommands)
{
    ContainerHost h;
    EXPECT_FALSE(h.container->showImage(nullptr));
    EXPECT_FALSE(h.container->showImage(std::make_unique<QPixmap>()));
    // Neither the null pointer nor the null pixmap replaced the picture already shown.
    EXPECT_EQ(h.viewer->sourceSize(), QSize(6000, 4000));

    QSignalSpy fitWindow(h.container, &ImageViewerWidget::fitWindow);
    QSignalSpy fitWidth(h.container, &ImageViewerWidget::fitWidth);
    QSignalSpy fitOriginal(h.container, &ImageViewerWidget::fitOriginal);
    // setFitMode works by emitting the container's own command signals. FitFree has no such
    // signal, so it must emit none of the three.
    h.container->setFitMode(FitFree);
    EXPECT_EQ(fitWindow.count() + fitWidth.count() + fitOriginal.count(), 0);
    h.container->setFitMode(FitWidth);
    h.container->setFitMode(FitOriginal);
    h.container->setFitMode(FitWindow);
    EXPECT_EQ(fitWindow.count(), 1);
    EXPECT_EQ(fitWidth.count(), 1);
    EXPECT_EQ(fitOriginal.count(), 1);

    h.container->closeImage();
    EXPECT_FALSE(h.viewer->hasImage());
    EXPECT_FALSE(h.cursorTimer()->isActive());
}

TEST(ImageViewerWidget, CursorTimerStopsAfterItsFirstTimeoutAndTheCursorStays)
{
    ContainerHost h;
    QTimer *timer = h.cursorTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    // The timer is a repeating one, so its stop after one timeout comes from the handling of the
    // timeout, not from the timer itself.
    EXPECT_FALSE(timer->isSingleShot());
    QSignalSpy timeouts(timer, &QTimer::timeout);
    // start(20) also replaces the 1000 ms interval. Left running, the timer could fire about seven
    // times in the 150 ms wait, so a count of 1 shows that it was stopped.
    timer->start(20);
    QTest::qWait(150);
    EXPECT_EQ(timeouts.count(), 1);
    EXPECT_FALSE(timer->isActive());
    EXPECT_NE(h.container->cursor().shape(), Qt::BlankCursor);

    // A move without a held button and a release restart it; a drag does not.
    move(h.container, QPoint(10, 10), Qt::LeftButton);
    EXPECT_FALSE(timer->isActive());
    move(h.container, QPoint(10, 10), Qt::NoButton);
    EXPECT_TRUE(timer->isActive());
    // hideCursor stops the timer, which leaves it idle so that the release below can be seen to
    // restart it.
    h.container->hideCursor();
    EXPECT_FALSE(timer->isActive());
    release(h.container, QPoint(10, 10), Qt::LeftButton);
    EXPECT_TRUE(timer->isActive());
}
