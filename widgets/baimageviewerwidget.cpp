/*
 * Keeps two image viewers in step through signals in both directions. The pair's own signals serve
 * as commands: emitting one runs the connected slots of the viewers in the order of connection.
 * Scale and position changes come back from the viewers to the on...Changed slots, which apply
 * them to the other viewer while sameSize holds and the pair is visible. Those slots block signals
 * or cut connections while they do so, or the two viewers would answer each other. A hidden pair
 * only notes that the after viewer has changed and announces its values in showEvent.
 */
#include "baimageviewerwidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

BAImageViewerWidget::BAImageViewerWidget(QWidget *parent) : QWidget(parent)
{
    setUp(new GraphicsImageViewer(this), new GraphicsImageViewer(this));
}

BAImageViewerWidget::BAImageViewerWidget(GraphicsImageViewer *before, GraphicsImageViewer *after,
                                         QWidget *parent)
    : QWidget(parent)
{
    setUp(before, after);
}

BAImageViewerWidget::~BAImageViewerWidget() = default;

void BAImageViewerWidget::setUp(GraphicsImageViewer *before, GraphicsImageViewer *after)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    m_layout.setContentsMargins(1, 1, 1, 1);
    m_layout.setSpacing(1);
    // The layout is a member, so it is destroyed, and leaves the widget's child list, before the
    // QWidget base deletes the remaining children.
    setLayout(&m_layout);

    m_beforeViewer = before;
    // Reparenting is what takes ownership of a viewer handed in from outside.
    m_beforeViewer->setParent(this);
    m_layout.addWidget(m_beforeViewer, 1);
    connectViewer(m_beforeViewer);

    m_afterViewer = after;
    m_afterViewer->setParent(this);
    m_layout.addWidget(m_afterViewer, 1);
    connectViewer(m_afterViewer);

    // connectViewer() left both viewers hidden; the before viewer stays so unless beforeVisible is
    // set.
    m_afterViewer->show();
    if (beforeVisible)
        m_beforeViewer->show();
    // Until this is cleared currentScale() answers 1.0 instead of asking the after viewer.
    viewerDetached = false;

    connectForwarding();
}

void BAImageViewerWidget::connectViewer(GraphicsImageViewer *viewer)
{
    // Small images are never enlarged in the pair; one that fits is shown at 1.0.
    viewer->setExpandImage(false);
    // A signal connected to a signal: requests from either viewer leave the pair unchanged,
    // without telling which viewer sent them.
    connect(viewer, &GraphicsImageViewer::scalingRequested, this, &BAImageViewerWidget::scalingRequested);
    connect(viewer, &GraphicsImageViewer::scaleChanged, this, &BAImageViewerWidget::onScaleChanged);
    connect(viewer, &GraphicsImageViewer::scaleRangeChanged, this, &BAImageViewerWidget::onScaleRangeChanged);
    connect(viewer, &GraphicsImageViewer::positionChanged, this, &BAImageViewerWidget::onPositionChanged);
    connect(this, &BAImageViewerWidget::setFilterNearest, viewer, &GraphicsImageViewer::setFilterNearest);
    connect(this, &BAImageViewerWidget::setFilterBilinear, viewer, &GraphicsImageViewer::setFilterBilinear);
    viewer->hide();
}

void BAImageViewerWidget::connectForwarding()
{
    // The after viewer's connections come first, so every command reaches it first.
    for (GraphicsImageViewer *viewer : {m_afterViewer, m_beforeViewer}) {
        connect(this, &BAImageViewerWidget::toggleLockZoom, viewer, &GraphicsImageViewer::toggleLockZoom);
        connect(this, &BAImageViewerWidget::toggleLockView, viewer, &GraphicsImageViewer::toggleLockView);
        connect(this, &BAImageViewerWidget::zoom, viewer, &GraphicsImageViewer::zoom);
        connect(this, &BAImageViewerWidget::scrollUp, viewer, &GraphicsImageViewer::scrollUp);
        connect(this, &BAImageViewerWidget::scrollDown, viewer, &GraphicsImageViewer::scrollDown);
        connect(this, &BAImageViewerWidget::scrollLeft, viewer, &GraphicsImageViewer::scrollLeft);
        connect(this, &BAImageViewerWidget::scrollRight, viewer, &GraphicsImageViewer::scrollRight);
        connect(this, &BAImageViewerWidget::fitWindow, viewer, &GraphicsImageViewer::setFitWindow);
        connect(this, &BAImageViewerWidget::fitWidth, viewer, &GraphicsImageViewer::setFitWidth);
        connect(this, &BAImageViewerWidget::fitOriginal, viewer, &GraphicsImageViewer::setFitOriginal);
        connect(viewer, &GraphicsImageViewer::draggedOut, this, &BAImageViewerWidget::draggedOut);
        viewer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        viewer->enableControls();
    }
    // Relative steps are sent once; see forwardRelativeZoom.
    connect(this, &BAImageViewerWidget::zoomIn, this,
            [this] { forwardRelativeZoom(&GraphicsImageViewer::zoomIn); });
    connect(this, &BAImageViewerWidget::zoomOut, this,
            [this] { forwardRelativeZoom(&GraphicsImageViewer::zoomOut); });
    connect(this, &BAImageViewerWidget::zoomInCursor, this,
            [this] { forwardRelativeZoom(&GraphicsImageViewer::zoomInCursor); });
    connect(this, &BAImageViewerWidget::zoomOutCursor, this,
            [this] { forwardRelativeZoom(&GraphicsImageViewer::zoomOutCursor); });
    viewControlsEnabled = true;
}

// A relative step on both viewers would be applied twice while the scale
// synchronisation makes the before viewer follow the after viewer: it goes to the
// before viewer only when nothing carries the after viewer's step across.
void BAImageViewerWidget::forwardRelativeZoom(void (GraphicsImageViewer::*step)())
{
    (m_afterViewer->*step)();
    // With equal sizes and a visible pair, the after viewer's scaleChanged has already brought the
    // before viewer along in onScaleChanged(). That slot returns early for a hidden pair and moves
    // nothing when sizes differ, so in those cases the step is sent directly.
    if (!(sameSize && isVisible()))
        (m_beforeViewer->*step)();
}

// Connections are not unique in Qt, so each call must follow a disconnectPositions(); a second
// connection would run the slot twice per scroll. The first connection is made in connectViewer().
void BAImageViewerWidget::connectPositions()
{
    for (GraphicsImageViewer *viewer : {m_afterViewer, m_beforeViewer})
        connect(viewer, &GraphicsImageViewer::positionChanged, this, &BAImageViewerWidget::onPositionChanged);
}

void BAImageViewerWidget::disconnectPositions()
{
    for (GraphicsImageViewer *viewer : {m_afterViewer, m_beforeViewer})
        disconnect(viewer, &GraphicsImageViewer::positionChanged, this,
                   &BAImageViewerWidget::onPositionChanged);
}

// ---- synchronisation

void BAImageViewerWidget::onScaleChanged(double scale)
{
    // sender() is meaningful only when a viewer's signal invoked this slot, so it must not be
    // called directly.
    const bool fromAfter = sender() == m_afterViewer;
    // Nothing is synchronised or announced while hidden. A change in the after viewer is
    // remembered for showEvent; one in the before viewer is not, since the announced values are
    // the after viewer's.
    if (!isVisible()) {
        if (fromAfter)
            announcementPending = true;
        return;
    }
    // The follower zooms about its centre; its own scale and position signals stay
    // silent, and the sender's scroll that follows reaches it through onPositionChanged.
    const bool afterBlocked = m_afterViewer->blockSignals(true);
    const bool beforeBlocked = m_beforeViewer->blockSignals(true);
    if (sameSize) {
        GraphicsImageViewer *follower = fromAfter ? m_beforeViewer : m_afterViewer;
        follower->zoom(float(scale));
        follower->viewport()->update();
    }
    // Puts back the earlier state instead of plain false, so a block set further up the call chain
    // stays in force.
    m_afterViewer->blockSignals(afterBlocked);
    m_beforeViewer->blockSignals(beforeBlocked);
    // A scale coming from the before viewer is announced only while that viewer can be seen.
    if (fromAfter || m_beforeViewer->isVisible())
        emit scaleChanged(scale);
}

void BAImageViewerWidget::onScaleRangeChanged(double minScale, double maxScale)
{
    // The pair reports a single range, the after viewer's, so the before viewer's is dropped.
    if (sender() != m_afterViewer)
        return;
    if (!isVisible()) {
        announcementPending = true;
        return;
    }
    emit scaleRangeChanged(minScale, maxScale);
}

void BAImageViewerWidget::onPositionChanged(int x, int y)
{
    if (!isVisible())
        return;
    // Read before disconnecting: Qt no longer guarantees sender() once the slot is disconnected
    // from the signal that called it.
    QObject *from = sender();
    // Scrolling the other viewer would make it report its own position and call back here. Cutting
    // both connections for the duration ends that loop; they are restored below even when the
    // sizes differ and nothing was scrolled.
    disconnectPositions();
    if (sameSize) {
        if (from == m_afterViewer)
            m_beforeViewer->scrollTo(x, y);
        else if (from == m_beforeViewer)
            m_afterViewer->scrollTo(x, y);
    }
    connectPositions();
}

// A pair shown again after a new image arrived while it was hidden announces the
// after viewer's values, so a zoom slider never keeps the previous image's.
void BAImageViewerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!announcementPending)
        return;
    // Cleared before the image check, so a pair shown without an image drops the held-back
    // announcement.
    announcementPending = false;
    if (!m_afterViewer->hasImage())
        return;
    // The range goes first, so a listener such as a slider has its new limits before the value
    // arrives.
    emit scaleRangeChanged(m_afterViewer->minScale(), m_afterViewer->maxScale());
    emit scaleChanged(m_afterViewer->currentScale());
}

// ---- images

void BAImageViewerWidget::updateSameSize()
{
    // Reads the sizes from the viewers, so it must run after the new picture has been handed over.
    sameSize = m_afterViewer->sourceSize() == m_beforeViewer->sourceSize();
}

bool BAImageViewerWidget::setImages(std::unique_ptr<QPixmap> before, std::unique_ptr<QPixmap> after)
{
    if (!before || before->isNull() || !after || after->isNull())
        return false;
    // Taken before the next line moves the after picture away, and before the viewers can report a
    // scale or position that the synchronisation would judge by this flag.
    sameSize = after->size() == before->size();
    m_afterViewer->showImage(std::move(after));
    m_beforeViewer->showImage(std::make_unique<QPixmap>(before->copy()));
    return true;
}

bool BAImageViewerWidget::setSameImage(std::unique_ptr<QPixmap> pixmap)
{
    if (!pixmap || pixmap->isNull())
        return false;
    // One picture for both panes, so no comparison is needed.
    sameSize = true;
    m_afterViewer->showImage(std::move(pixmap));
    // A handle taken before the after viewer gave the picture its device pixel ratio
    // would be detached into a full copy by that; this one already carries the ratio.
    m_beforeViewer->showImage(std::make_unique<QPixmap>(m_afterViewer->pixmap()));
    return true;
}

void BAImageViewerWidget::setAfterImage(std::unique_ptr<QPixmap> pixmap, bool resetView)
{
    if (!pixmap || pixmap->isNull())
        return;
    if (resetView)
        m_afterViewer->showImage(std::move(pixmap));
    else
        m_afterViewer->replaceImage(std::move(pixmap));
    updateSameSize();
}

void BAImageViewerWidget::setBeforeImage(std::unique_ptr<QPixmap> pixmap, bool resetView)
{
    if (!pixmap || pixmap->isNull())
        return;
    if (resetView)
        m_beforeViewer->showImage(std::move(pixmap));
    else
        m_beforeViewer->replaceImage(std::move(pixmap));
    updateSameSize();
}

void BAImageViewerWidget::setBeforeVisible(bool visible)
{
    m_afterViewer->show();
    m_beforeViewer->setVisible(visible);
    // Brings the before pane to the part of the picture the after pane shows. With different sizes
    // the positions do not correspond, and the pane keeps its own.
    if (visible && sameSize)
        m_beforeViewer->scrollTo(m_afterViewer->horizontalScrollBar()->value(),
                                 m_afterViewer->verticalScrollBar()->value());
    beforeVisible = visible;
}

void BAImageViewerWidget::closeImage()
{
    m_afterViewer->closeImage();
    m_beforeViewer->closeImage();
}

// ---- reported values

GraphicsImageViewer *BAImageViewerWidget::afterViewer() const
{
    return m_afterViewer;
}

bool BAImageViewerWidget::isBeforeVisible() const
{
    return beforeVisible;
}

double BAImageViewerWidget::currentScale() const
{
    return viewerDetached ? 1.0 : m_afterViewer->currentScale();
}

double BAImageViewerWidget::minScale() const
{
    return m_afterViewer->minScale();
}

double BAImageViewerWidget::maxScale() const
{
    return m_afterViewer->maxScale();
}

ImageFitMode BAImageViewerWidget::fitMode() const
{
    return m_afterViewer->fitMode();
}

QImage BAImageViewerWidget::afterImage() const
{
    return m_afterViewer->image();
}

QImage BAImageViewerWidget::beforeImage() const
{
    return m_beforeViewer->image();
}

// ---- commands

void BAImageViewerWidget::setFitMode(ImageFitMode mode)
{
    // Each fit mode goes out as a command signal and so reaches both viewers. FitFree names no
    // layout to apply, so nothing is sent and the scale stays.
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

// The slots here only emit the matching command signal, so calling a slot and emitting the signal
// take the same path. Relative steps then pass through forwardRelativeZoom(), while an absolute
// scale goes to both viewers.
void BAImageViewerWidget::slotZoomIn()
{
    emit zoomIn();
}

void BAImageViewerWidget::slotZoomOut()
{
    emit zoomOut();
}

void BAImageViewerWidget::slotZoom(double scale)
{
    emit zoom(scale);
}

void BAImageViewerWidget::onFullscreenModeChanged(bool mode)
{
    // Passed on by direct calls, as the pair has no signal for it.
    m_afterViewer->onFullscreenModeChanged(mode);
    m_beforeViewer->onFullscreenModeChanged(mode);
    fullscreen = mode;
}

void BAImageViewerWidget::showContextMenu()
{
    showContextMenu(mapFromGlobal(QCursor::pos()));
}

void BAImageViewerWidget::hideContextMenu() {}

void BAImageViewerWidget::showContextMenu(QPoint) {}

// ---- Qt handlers

void BAImageViewerWidget::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event travels on to the parent widget; the move and release handlers do the
    // same.
    event->ignore();
}

void BAImageViewerWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}

void BAImageViewerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void BAImageViewerWidget::keyPressEvent(QKeyEvent *event)
{
    // Accepting stops the key here, so it does not reach the parent widget.
    event->accept();
}

bool BAImageViewerWidget::focusNextPrevChild(bool)
{
    // Reports that no focus change took place, so Tab does not move the focus and goes to
    // keyPressEvent() like other keys.
    return false;
}
