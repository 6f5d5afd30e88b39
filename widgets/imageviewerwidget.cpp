/*
 * Wires one image viewer child into a container: commands leave the container as its own signals
 * and reach the viewer through connections, and the viewer's reports come back the same way. The
 * constructor makes the lasting connections, then has attachViewer and enableViewControls add the
 * rest. Turning the controls off cuts the zoom, scroll and fit connections, while methods that
 * call the viewer directly, such as slotZoom and closeImage, still reach it. A picture enters
 * through showImage, which also starts the cursor timer that the mouse handlers restart.
 */
#include "imageviewerwidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

ImageViewerWidget::ImageViewerWidget(QWidget *parent) : QWidget(parent), cursorTimer(this)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt delivers moves only while a button is held, and mouseMoveEvent could
    // not restart the cursor timer on plain hovering.
    setAttribute(Qt::WA_MouseTracking);
    m_layout.setContentsMargins(0, 0, 0, 0);
    m_layout.setSpacing(0);
    setLayout(&m_layout);

    viewer = new GraphicsImageViewer(this);
    m_layout.addWidget(viewer);
    // Stays hidden until attachViewer shows it, after the connections below are in place.
    viewer->hide();

    connect(viewer, &GraphicsImageViewer::scalingRequested, this, &ImageViewerWidget::scalingRequested);
    connect(viewer, &GraphicsImageViewer::scaleChanged, this, &ImageViewerWidget::onScaleChanged);
    connect(viewer, &GraphicsImageViewer::scaleRangeChanged, this, &ImageViewerWidget::onScaleRangeChanged);
    connect(viewer, &GraphicsImageViewer::playbackFinished, this,
            &ImageViewerWidget::onAnimationPlaybackFinished);
    connect(this, &ImageViewerWidget::setFilterNearest, viewer, &GraphicsImageViewer::setFilterNearest);
    connect(this, &ImageViewerWidget::setFilterBilinear, viewer, &GraphicsImageViewer::setFilterBilinear);

    attachViewer();
    enableViewControls();
    connect(&cursorTimer, &QTimer::timeout, this, &ImageViewerWidget::hideCursor);
}

ImageViewerWidget::~ImageViewerWidget() = default;

void ImageViewerWidget::attachViewer()
{
    // These connections are not unique ones, so a second call on an attached viewer would deliver
    // each report twice; showImage checks viewerDetached first for that reason.
    connect(viewer, &GraphicsImageViewer::durationChanged, this, &ImageViewerWidget::durationChanged);
    connect(viewer, &GraphicsImageViewer::frameChanged, this, &ImageViewerWidget::frameChanged);
    connect(viewer, &GraphicsImageViewer::animationPaused, this, &ImageViewerWidget::animationPaused);
    viewer->show();
    viewerDetached = false;
}

void ImageViewerWidget::enableViewControls()
{
    // Connecting twice would make every command run twice (a lock toggle would undo
    // itself), so this only runs while the controls are off.
    if (viewControlsEnabled)
        return;
    // The two lock connections survive disableViewControls, so a later enabling meets them again;
    // UniqueConnection makes that second connect do nothing.
    connect(this, &ImageViewerWidget::toggleLockZoom, viewer, &GraphicsImageViewer::toggleLockZoom,
            Qt::UniqueConnection);
    connect(this, &ImageViewerWidget::toggleLockView, viewer, &GraphicsImageViewer::toggleLockView,
            Qt::UniqueConnection);
    connect(this, &ImageViewerWidget::zoomIn, viewer, &GraphicsImageViewer::zoomIn);
    connect(this, &ImageViewerWidget::zoomOut, viewer, &GraphicsImageViewer::zoomOut);
    connect(this, &ImageViewerWidget::zoomInCursor, viewer, &GraphicsImageViewer::zoomInCursor);
    connect(this, &ImageViewerWidget::zoomOutCursor, viewer, &GraphicsImageViewer::zoomOutCursor);
    connect(this, &ImageViewerWidget::scrollUp, viewer, &GraphicsImageViewer::scrollUp);
    connect(this, &ImageViewerWidget::scrollDown, viewer, &GraphicsImageViewer::scrollDown);
    connect(this, &ImageViewerWidget::scrollLeft, viewer, &GraphicsImageViewer::scrollLeft);
    connect(this, &ImageViewerWidget::scrollRight, viewer, &GraphicsImageViewer::scrollRight);
    connect(this, &ImageViewerWidget::fitWindow, viewer, &GraphicsImageViewer::setFitWindow);
    connect(this, &ImageViewerWidget::fitWidth, viewer, &GraphicsImageViewer::setFitWidth);
    connect(this, &ImageViewerWidget::fitOriginal, viewer, &GraphicsImageViewer::setFitOriginal);
    connect(viewer, &GraphicsImageViewer::draggedOut, this, &ImageViewerWidget::draggedOut);
    viewer->enableControls();
    viewControlsEnabled = true;
}

void ImageViewerWidget::disableViewControls()
{
    // Mirrors enableViewControls: a connection added there but not cut here would be doubled by an
    // off and on cycle, and one zoomIn would then zoom twice.
    if (!viewControlsEnabled)
        return;
    // The lock forwardings stay.
    disconnect(this, &ImageViewerWidget::zoomIn, viewer, &GraphicsImageViewer::zoomIn);
    disconnect(this, &ImageViewerWidget::zoomOut, viewer, &GraphicsImageViewer::zoomOut);
    disconnect(this, &ImageViewerWidget::zoomInCursor, viewer, &GraphicsImageViewer::zoomInCursor);
    disconnect(this, &ImageViewerWidget::zoomOutCursor, viewer, &GraphicsImageViewer::zoomOutCursor);
    disconnect(this, &ImageViewerWidget::scrollUp, viewer, &GraphicsImageViewer::scrollUp);
    disconnect(this, &ImageViewerWidget::scrollDown, viewer, &GraphicsImageViewer::scrollDown);
    disconnect(this, &ImageViewerWidget::scrollLeft, viewer, &GraphicsImageViewer::scrollLeft);
    disconnect(this, &ImageViewerWidget::scrollRight, viewer, &GraphicsImageViewer::scrollRight);
    disconnect(this, &ImageViewerWidget::fitWindow, viewer, &GraphicsImageViewer::setFitWindow);
    disconnect(this, &ImageViewerWidget::fitWidth, viewer, &GraphicsImageViewer::setFitWidth);
    disconnect(this, &ImageViewerWidget::fitOriginal, viewer, &GraphicsImageViewer::setFitOriginal);
    disconnect(viewer, &GraphicsImageViewer::draggedOut, this, &ImageViewerWidget::draggedOut);
    viewer->disableControls();
    viewControlsEnabled = false;
}

bool ImageViewerWidget::showImage(std::unique_ptr<QPixmap> pixmap)
{
    // Checked before anything is touched, so a rejected picture leaves the current one, its
    // animation and the timer as they were.
    if (!pixmap || pixmap->isNull())
        return false;
    if (viewerDetached)
        attachViewer();
    else if (viewer->hasAnimation())
        viewer->stopAnimation();
    // Ownership moves to the viewer here; pixmap is empty afterwards and must not be used again.
    viewer->showImage(std::move(pixmap));
    // A countdown already running is left alone, so a quick series of pictures does not keep
    // pushing the timeout back.
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorHideDelay);
    return true;
}

void ImageViewerWidget::setExpandImage(bool mode)
{
    viewer->setExpandImage(mode);
}

// ---- relays

void ImageViewerWidget::onScaleChanged(double scale)
{
    // isVisible is also false while a parent is hidden. Changes in that time are dropped, not
    // queued, so a listener hears nothing until the next change after showing.
    if (isVisible())
        emit scaleChanged(scale);
}

void ImageViewerWidget::onScaleRangeChanged(double minScale, double maxScale)
{
    if (isVisible())
        emit scaleRangeChanged(minScale, maxScale);
}

void ImageViewerWidget::onAnimationPlaybackFinished()
{
    if (!viewerDetached)
        emit playbackFinished();
}

// ---- commands

void ImageViewerWidget::setFitMode(ImageFitMode mode)
{
    // Emits the container's own signals instead of calling the viewer, so a mode set while the
    // view controls are off does not reach it. FitFree asks for no particular fit and emits
    // nothing.
    switch (mode) {
    case FitWindow:
        emit fitWindow();
        break;
    case FitWidth:
        emit fitWidth();
        break;
    case FitOriginal:
        emit fitOriginal();
        break;
    case FitFree:
        break;
    }
}

void ImageViewerWidget::closeImage()
{
    viewer->closeImage();
    // Also stops the countdown that showImage or a mouse move may have left running.
    showCursor();
}

void ImageViewerWidget::slotZoomIn()
{
    emit zoomIn();
}

void ImageViewerWidget::slotZoomOut()
{
    emit zoomOut();
}

void ImageViewerWidget::slotZoom(double scale)
{
    // Calls the viewer directly, so unlike slotZoomIn and slotZoomOut it also works with the view
    // controls off.
    viewer->zoom(float(scale));
}

void ImageViewerWidget::onFullscreenModeChanged(bool mode)
{
    viewer->onFullscreenModeChanged(mode);
    fullscreen = mode;
}

void ImageViewerWidget::setLoopPlayback(bool mode)
{
    viewer->setLoopPlayback(mode);
}

// ---- cursor timer

void ImageViewerWidget::hideCursor()
{
    // The timer repeats by default; stopping it in its own timeout makes each start fire just
    // once.
    cursorTimer.stop();
}

void ImageViewerWidget::showCursor()
{
    cursorTimer.stop();
    // Only a blank cursor is replaced, so another shape set on the widget survives.
    if (cursor().shape() == Qt::BlankCursor)
        setCursor(Qt::ArrowCursor);
}

void ImageViewerWidget::hideCursorTimed(bool restartTimer)
{
    // Starting a running QTimer begins its interval anew. With calls at 0 and 600 ms and a delay
    // of 1000, the timeout comes at 1600 if restartTimer is true and at 1000 if it is false.
    if (restartTimer || !cursorTimer.isActive())
        cursorTimer.start(cursorHideDelay);
}

// ---- animation (no source is ever loaded)

void ImageViewerWidget::stopPlayback()
{
    if (!viewerDetached && viewer->hasAnimation())
        viewer->stopAnimation();
}

void ImageViewerWidget::startPlayback()
{
    if (!viewerDetached && viewer->hasAnimation())
        viewer->startAnimation();
}

void ImageViewerWidget::pauseResumePlayback() {}

void ImageViewerWidget::frameStep()
{
    if (!viewer->hasAnimation())
        return;
    // Playback is stopped first so that it cannot advance past the frame stepped to; it is not
    // resumed here.
    viewer->stopAnimation();
    viewer->nextFrame();
}

void ImageViewerWidget::frameStepBack()
{
    if (!viewer->hasAnimation())
        return;
    viewer->stopAnimation();
    viewer->prevFrame();
}

void ImageViewerWidget::seek(int pos)
{
    if (!viewer->hasAnimation())
        return;
    // As with the single steps, a seek ends playback and leaves the chosen frame standing.
    viewer->stopAnimation();
    viewer->showAnimationFrame(pos);
}

// ---- context menu (none is shown)

void ImageViewerWidget::showContextMenu()
{
    // The cursor position is in screen coordinates and is converted to this widget's own before
    // the other overload gets it.
    showContextMenu(mapFromGlobal(QCursor::pos()));
}

void ImageViewerWidget::hideContextMenu() {}

void ImageViewerWidget::showContextMenu(QPoint) {}

// ---- Qt handlers

void ImageViewerWidget::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event is passed on to the parent widget, which can then act on the press.
    event->ignore();
}

void ImageViewerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // showCursor stops the timer, so the start has to come after it.
    showCursor();
    cursorTimer.start(cursorHideDelay);
    event->ignore();
}

void ImageViewerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!viewControlsEnabled)
        return;
    // Moves with the left or right button held count as a drag and leave cursor and timer alone;
    // other moves begin a new countdown.
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        showCursor();
        cursorTimer.start(cursorHideDelay);
    }
    event->ignore();
}

void ImageViewerWidget::keyPressEvent(QKeyEvent *event)
{
    // Accepting keeps the key from travelling on to the parent widget.
    event->accept();
}

bool ImageViewerWidget::focusNextPrevChild(bool)
{
    // Returning false tells Qt that focus did not move, so Tab and Backtab stay here and arrive in
    // keyPressEvent like other keys.
    return false;
}
