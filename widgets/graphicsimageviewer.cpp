/*
 * Shows one picture on a fixed-size scene and fits, zooms, pans and scrolls it. showImage sends a
 * picture through layoutImage, which centres it in the scene, computes the scale range and then
 * applies a fit mode or a lock. Zooming changes the item's scale through setScale, while the view
 * moves by its hidden scroll bars, mostly through centerOnScene, with centerIfSmaller and
 * snapToEdges correcting the result. The mouse handlers share dragState, and a resize refits
 * according to m_fitMode. The range has to be current before a scale is set, because setScale
 * clamps to it.
 */
#include "graphicsimageviewer.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGestureEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QPointer>
#include <QScrollBar>
#include <QTimeLine>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Far larger than a usual picture, so the scroll bars have room on every side of it and their
// range does not depend on the image.
constexpr double kSceneSize = 200000.0;
const QColor kBackground(0x22, 0x22, 0x22);

Qt::TransformationMode filterMode(ScalingFilter filter)
{
    return filter == FilterBilinear ? Qt::SmoothTransformation : Qt::FastTransformation;
}

} // namespace

bool GraphicsImageViewer::mouseButtonHeld = false;

GraphicsImageViewer::GraphicsImageViewer(QWidget *parent) : QGraphicsView(parent)
{
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // The viewport is not erased before painting; the scene's background brush has to cover
    // whatever the picture leaves free.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(false);
    grabGesture(Qt::PinchGesture);

    m_devicePixelRatio = metricDevicePixelRatio();

    scrollTimeLineX = new QTimeLine(1000, this);
    scrollTimeLineY = new QTimeLine(1000, this);
    for (QTimeLine *timeLine : {scrollTimeLineX, scrollTimeLineY}) {
        timeLine->setEasingCurve(QEasingCurve::OutSine);
        // Replaces the 1000 ms given to the constructor.
        timeLine->setDuration(scrollDuration);
        timeLine->setUpdateInterval(scrollUpdateInterval);
        connect(timeLine, &QTimeLine::finished, this, &GraphicsImageViewer::onScrollTimelineFinished);
    }

    animationTimer = new QTimer(this);
    animationTimer->setSingleShot(true);
    scalingTimer = new QTimer(this);
    scalingTimer->setSingleShot(true);
    // Each resize restarts this single-shot timer, so the scaled copy is requested 80 ms after the
    // last one instead of at every step.
    scalingTimer->setInterval(80);

    zoomDragThreshold = int(m_devicePixelRatio * 4);

    pixmapItem = new QGraphicsPixmapItem;
    pixmapItem->setTransformationMode(Qt::SmoothTransformation);
    pixmapItem->setScale(1.0);
    // Hidden, but still in use: the scroll-bar values are the view position that all panning and
    // centring works on.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_scene = new QGraphicsScene(this);
    m_scene->setSceneRect(0, 0, kSceneSize, kSceneSize);
    m_scene->setBackgroundBrush(kBackground);
    m_scene->addItem(pixmapItem);
    setFrameShape(QFrame::NoFrame);
    setScene(m_scene);

    connect(scrollTimeLineX, &QTimeLine::frameChanged, this, &GraphicsImageViewer::scrollToX);
    connect(scrollTimeLineY, &QTimeLine::frameChanged, this, &GraphicsImageViewer::scrollToY);
    connect(animationTimer, &QTimer::timeout, this, &GraphicsImageViewer::onAnimationTimer,
            Qt::UniqueConnection);
    connect(scalingTimer, &QTimer::timeout, this, &GraphicsImageViewer::requestScaling);
    const auto reportPosition = [this] {
        emit positionChanged(horizontalScrollBar()->value(), verticalScrollBar()->value());
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, reportPosition);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, reportPosition);

    // Has to come last: it reaches the timers, the time lines, the scene and the pixmap item.
    // Being a virtual call in a constructor, it runs this class's version and no override.
    readSettings();
}

GraphicsImageViewer::~GraphicsImageViewer()
{
    stopScrollTimeLines();
}

// ---- queries

ImageFitMode GraphicsImageViewer::fitMode() const
{
    return m_fitMode;
}

// The corners are the exact image edges, and QRect counts its right and bottom as inside. An image
// 800 wide at the left viewport edge gives left 0, right 800 and a width() of 801, so take right -
// left for the extent, as snapToEdges does.
QRect GraphicsImageViewer::imageArea() const
{
    const QRectF r = pixmapItem->sceneBoundingRect();
    return QRect(mapFromScene(r.topLeft()), mapFromScene(r.bottomRight()));
}

double GraphicsImageViewer::currentScale() const
{
    return pixmapItem->scale();
}

// In image pixels, not divided by the device pixel ratio.
QSize GraphicsImageViewer::sourceSize() const
{
    return hasImage() ? m_pixmap->size() : QSize(0, 0);
}

bool GraphicsImageViewer::hasImage() const
{
    return m_pixmap && !m_pixmap->isNull();
}

bool GraphicsImageViewer::imageFits() const
{
    if (!hasImage())
        return true;
    // Compares the unscaled picture, whatever the current scale; scaledImageFits is the test for
    // what is on screen. At ratio 2 a viewport of 800 x 600 takes a picture of up to 1600 x 1200.
    const double dpr = metricDevicePixelRatio();
    return dpr * viewport()->width() >= m_pixmap->width() && dpr * viewport()->height() >= m_pixmap->height();
}

ScalingFilter GraphicsImageViewer::scalingFilter() const
{
    return m_scalingFilter;
}

QWidget *GraphicsImageViewer::widget()
{
    return this;
}

QPixmap GraphicsImageViewer::pixmap() const
{
    return hasImage() ? *m_pixmap : QPixmap();
}

QImage GraphicsImageViewer::image() const
{
    return hasImage() ? m_pixmap->toImage() : QImage();
}

double GraphicsImageViewer::minScale() const
{
    return m_minScale;
}

double GraphicsImageViewer::maxScale() const
{
    return m_maxScale;
}

bool GraphicsImageViewer::hasAnimation() const
{
    return animationSource != nullptr;
}

void GraphicsImageViewer::enableControls()
{
    controlsEnabled = true;
}

void GraphicsImageViewer::disableControls()
{
    controlsEnabled = false;
}

void GraphicsImageViewer::removeSceneItem(QGraphicsItem *item)
{
    // The viewer's own picture item is refused, since the other methods use it unchecked.
    // Ownership of a removed item passes to the caller.
    if (item && item != pixmapItem)
        m_scene->removeItem(item);
}

// ---- image lifecycle

void GraphicsImageViewer::clearImage()
{
    // A scroll still running would move the view again after it is centred below.
    stopScrollTimeLines();
    pixmapItem->setPixmap(QPixmap());
    // Set on the item directly, so there is no clamping to the old range and no scaleChanged.
    pixmapItem->setScale(1.0);
    m_pixmap.reset();
    stopAnimation();
    animationSource.reset();
    centerOnScene(m_scene->sceneRect().center());
    viewport()->update();
}

void GraphicsImageViewer::closeImage()
{
    clearImage();
}

void GraphicsImageViewer::showImage(std::unique_ptr<QPixmap> pixmap)
{
    clearImage();
    if (pixmap && !pixmap->isNull())
        layoutImage(std::move(pixmap));
}

// Unlike showImage, a null picture changes nothing here, and neither a running scroll nor
// animationSource is touched.
void GraphicsImageViewer::showImageKeepAnimation(std::unique_ptr<QPixmap> pixmap)
{
    if (!pixmap || pixmap->isNull())
        return;
    pixmapItem->setPixmap(QPixmap());
    pixmapItem->setScale(1.0);
    m_pixmap.reset();
    centerOnScene(m_scene->sceneRect().center());
    viewport()->update();
    layoutImage(std::move(pixmap));
}

// Makes no scaling request, so a picture handed in as the answer to scalingRequested does not set
// off another one. The scale range is not recomputed either.
void GraphicsImageViewer::replaceImage(std::unique_ptr<QPixmap> pixmap)
{
    if (!pixmap || pixmap->isNull())
        return;
    // Without a picture this is the invalid size -1 x -1, which differs from any real one, so the
    // first picture repaints the whole viewport.
    const QSize previous = m_pixmap ? m_pixmap->size() : QSize();
    m_pixmap = std::shared_ptr<QPixmap>(std::move(pixmap));
    // The ratio must be set before the item gets its copy: it decides the item's extent. 1600
    // image pixels at ratio 2 take 800 scene units.
    m_pixmap->setDevicePixelRatio(m_devicePixelRatio);
    pixmapItem->setPixmap(*m_pixmap);
    pixmapItem->update();
    if (m_pixmap->size() != previous)
        viewport()->update();
}

void GraphicsImageViewer::showAnimation(std::unique_ptr<QMovieProxy>) {}

void GraphicsImageViewer::layoutImage(std::unique_ptr<QPixmap> pixmap)
{
    m_pixmap = std::shared_ptr<QPixmap>(std::move(pixmap));
    m_pixmap->setDevicePixelRatio(m_devicePixelRatio);
    pixmapItem->setPixmap(*m_pixmap);
    pixmapItem->setTransformationMode(filterMode(m_scalingFilter));
    pixmapItem->setVisible(true);

    const QRectF sceneRect = m_scene->sceneRect();
    // Puts the middle of the picture on the middle of the scene. 1600 pixels at ratio 2 start at
    // 100000 - 400 = 99600 and end at 100400.
    pixmapItem->setOffset(sceneRect.width() / 2 - m_pixmap->width() / (2 * m_devicePixelRatio),
                          sceneRect.height() / 2 - m_pixmap->height() / (2 * m_devicePixelRatio));
    // Scaling around its own centre keeps the picture in the middle of the scene at every scale.
    // centerIfSmaller and zoomTo rely on this when they use the scene centre as the image centre.
    pixmapItem->setTransformOriginPoint(pixmapItem->boundingRect().center());

    // Must precede the zooming below, which clamps to this range and reads fitScale.
    updateScaleRange();
    // With keepFitMode set, a mode other than FitFree carries over to the next picture; otherwise
    // each one starts in the default mode.
    if (!keepFitMode || m_fitMode == FitFree)
        m_fitMode = defaultFitMode;

    // A lock overrides the fit mode. The position can only be restored once the scale is set, as
    // it is a fraction of the scaled picture.
    if (lockMode != LockNone) {
        m_fitMode = FitFree;
        zoomTo(float(lockedScale));
        if (lockMode == LockView)
            restoreViewPosition();
    } else {
        applyFitMode();
    }
    // The fit-window and fit-width paths may set the scale without asking for a scaled copy, so
    // the request is made here.
    requestScaling();
    viewport()->update();
}

// ---- scale range

double GraphicsImageViewer::metricDevicePixelRatio() const
{
    // The metric is an integer holding the ratio times a fixed factor of 65536, which preserves
    // fractional ratios: 81920 / 65536 = 1.25.
    return metric(QPaintDevice::PdmDevicePixelRatioScaled) / QPaintDevice::devicePixelRatioFScale();
}

void GraphicsImageViewer::computeFitScale()
{
    // An empty viewport (not laid out yet) has no fit scale; keep the last one rather
    // than a scale of 0.
    if (!hasImage() || viewport()->width() <= 0 || viewport()->height() <= 0)
        return;
    // The smaller ratio lets both sides fit: 1600 x 900 in a viewport of 800 x 600 at ratio 1
    // gives 0.5 and 0.667, so 0.5. Single precision matters: setScale stores a float too, and the
    // exact comparisons of currentScale() with fitScale depend on both being rounded alike.
    const double dpr = metricDevicePixelRatio();
    const float scaleW = float(dpr * viewport()->width() / m_pixmap->width());
    const float scaleH = float(dpr * viewport()->height() / m_pixmap->height());
    fitScale = std::min(scaleW, scaleH);
    if (expandImage && fitScale > fitCap)
        fitScale = fitCap;
}

void GraphicsImageViewer::updateScaleRange()
{
    // The lower limit is 1.0 for a picture that fits unscaled and the fit scale for a larger one,
    // so zooming out stops there.
    computeFitScale();
    m_minScale = imageFits() ? 1.0 : fitScale;
    // Keeps a locked scale reachable: locked at 0.25 with a fit scale of 0.5, the limit drops to
    // 0.25 instead of the lock being clamped up.
    if (lockMode != LockNone && lockedScale < m_minScale)
        m_minScale = lockedScale;
    emit scaleRangeChanged(m_minScale, m_maxScale);
}

void GraphicsImageViewer::setScale(float scale)
{
    if (!hasImage())
        return;
    // The minimum is applied last and would win if the limits ever crossed.
    const float clamped = float(std::max(std::min(double(scale), m_maxScale), m_minScale));
    const bool changed = pixmapItem->scale() != double(clamped);
    pixmapItem->setScale(clamped);
    // Has to follow the scale change, because the mode depends on whether the item is now
    // enlarged.
    pixmapItem->setTransformationMode(currentTransformationMode());
    pixmapItem->setVisible(true);
    // The view repaints an item's old extent only as far as it tracked it; a scale change
    // with the scroll that follows it can leave parts of the old picture standing.
    if (changed)
        viewport()->update();
    // Sent even if the clamped scale equals the old one.
    emit scaleChanged(clamped);
}

// ---- fit modes

void GraphicsImageViewer::setFitMode(ImageFitMode mode)
{
    // The request at the end of this method replaces the delayed one.
    if (scalingTimer->isActive())
        scalingTimer->stop();
    stopScrollTimeLines();
    m_fitMode = mode;
    applyFitMode();
    requestScaling();
}

void GraphicsImageViewer::setFitOriginal()
{
    setFitMode(FitOriginal);
}

void GraphicsImageViewer::setFitWidth()
{
    setFitMode(FitWidth);
    requestScaling();
}

void GraphicsImageViewer::setFitWindow()
{
    setFitMode(FitWindow);
    requestScaling();
}

void GraphicsImageViewer::applyFitMode()
{
    switch (m_fitMode) {
    case FitWindow:
        applyFitWindow();
        break;
    case FitWidth:
        applyFitWidth();
        break;
    case FitOriginal:
        zoomTo(1.0f);
        break;
    case FitFree:
        break;
    }
}

void GraphicsImageViewer::applyFitWindow()
{
    if (!hasImage())
        return;
    // A small picture is shown at 1.0 unless enlarging is allowed; fitScale may be above 1 here.
    if (imageFits() && !expandImage) {
        zoomTo(1.0f);
        return;
    }
    // Uses the value stored by the last updateScaleRange, so a change of picture, viewport size or
    // expandImage has to run that first.
    if (currentScale() != fitScale)
        setScale(float(fitScale));
    centerOnImage();
}

void GraphicsImageViewer::applyFitWidth()
{
    if (!hasImage())
        return;
    // A viewport 800 wide at ratio 1 shows a picture 1600 wide at 0.5. One 100 wide would get 8,
    // which fitCap cuts to 4, or 1.0 when enlarging is off.
    float scale = float(m_devicePixelRatio * viewport()->width() / m_pixmap->width());
    if (!expandImage && scale > 1.0f)
        scale = 1.0f;
    if (scale > fitCap)
        scale = float(fitCap);
    if (currentScale() != scale)
        setScale(scale);
    centerIfSmaller();
    // Shows the top of a tall picture: this scrolls to the top of the scene, far above the
    // picture, and snapToEdges then brings the picture's upper edge to the top of the viewport.
    if (scaledImageSize().height() > viewport()->height())
        centerOnScene(QPointF(viewportCenterInScene().x(), 0));
    snapToEdges();
}

void GraphicsImageViewer::applyZoomFitRule()
{
    // Zooming that ends exactly on the fit scale counts as FitWindow again, so later resizes refit
    // the picture. With a fit scale of 0.5, zooming out from 0.55 by 0.2 aims at 0.44, is clamped
    // to 0.5 and gets there.
    m_fitMode = currentScale() == fitScale ? FitWindow : FitFree;
}

// ---- zooming

void GraphicsImageViewer::setZoomAnchorPoint(QPoint viewPos)
{
    anchorViewPos = viewPos;
    // Item coordinates do not change with the scale, so after zooming the same image point can be
    // found again.
    anchorImagePos = pixmapItem->mapFromScene(mapToScene(viewPos));
}

void GraphicsImageViewer::zoomAtAnchor(float scale)
{
    if (double(scale) == currentScale())
        return;
    // Taken before scaling, but still valid after it, since setScale changes the item and does not
    // scroll the view.
    const QPointF center = viewportCenterInScene();
    setScale(scale);
    const QPointF moved = sceneToViewport(pixmapItem->mapToScene(anchorImagePos));
    // Moves the view by as much as the anchored point has drifted. A point held at x 100 that
    // lands at 140 shifts the centre by +40, which brings it back to 100.
    centerOnScene(
        QPointF(center.x() - (anchorViewPos.x() - moved.x()), center.y() - (anchorViewPos.y() - moved.y())));
    requestScaling();
}

void GraphicsImageViewer::zoomIn()
{
    if (!hasImage())
        return;
    setZoomAnchorPoint(viewportCenter());
    // Steps are factors of the current scale, so they do not cancel out: with a step of 0.2, in
    // and out again gives 1.2 * 0.8 = 0.96 of the start.
    zoomAtAnchor(float((1 + zoomStep) * currentScale()));
    centerIfSmaller();
    snapToEdges();
    applyZoomFitRule();
}

void GraphicsImageViewer::zoomOut()
{
    if (!hasImage())
        return;
    setZoomAnchorPoint(viewportCenter());
    zoomAtAnchor(float((1 - zoomStep) * currentScale()));
    centerIfSmaller();
    snapToEdges();
    applyZoomFitRule();
}

void GraphicsImageViewer::zoom(float scale)
{
    if (!hasImage())
        return;
    setZoomAnchorPoint(viewportCenter());
    zoomAtAnchor(scale);
    centerIfSmaller();
    snapToEdges();
    applyZoomFitRule();
}

void GraphicsImageViewer::zoomInCursor()
{
    if (!hasImage())
        return;
    // A call that comes while the pointer is elsewhere, such as from a shortcut, zooms around the
    // viewport centre instead.
    if (testAttribute(Qt::WA_UnderMouse)) {
        setZoomAnchorPoint(cursorInViewport());
        zoomAtAnchor(float((1 + zoomStep) * currentScale()));
    } else {
        zoomIn();
    }
    applyZoomFitRule();
    centerIfSmaller();
    snapToEdges();
}

void GraphicsImageViewer::zoomOutCursor()
{
    if (!hasImage())
        return;
    if (testAttribute(Qt::WA_UnderMouse)) {
        setZoomAnchorPoint(cursorInViewport());
        zoomAtAnchor(float((1 - zoomStep) * currentScale()));
    } else {
        zoomOut();
    }
    applyZoomFitRule();
    centerIfSmaller();
    snapToEdges();
}

// Leaves m_fitMode alone; the callers have set it.
void GraphicsImageViewer::zoomTo(float scale)
{
    if (!hasImage())
        return;
    switch (zoomAnchor) {
    case AnchorCenter:
        setZoomAnchorPoint(viewportCenter());
        zoomAtAnchor(scale);
        centerIfSmaller();
        break;
    case AnchorCursor:
        setZoomAnchorPoint(cursorInViewport());
        zoomAtAnchor(scale);
        centerIfSmaller();
        break;
    case AnchorTop:
        setScale(scale);
        centerIfSmaller();
        // Same detour over the top of the scene as in applyFitWidth; the snapToEdges below
        // completes it.
        if (scaledImageSize().height() > viewport()->height())
            centerOnScene(QPointF(m_scene->sceneRect().center().x(), 0));
        break;
    }
    snapToEdges();
}

// Assigns fixed values that replace the member defaults, such as a zoom step of 0.2 for 0.05.
// Calling it on a viewer in use also drops the current zoom, as it ends by applying the default
// fit mode.
void GraphicsImageViewer::readSettings()
{
    fitCap = 4.0;
    expandImage = true;
    smoothAnimation = true;
    smoothUpscaling = true;
    keepFitMode = false;
    zoomStep = 0.2;
    defaultFitMode = FitWindow;
    zoomAnchor = AnchorCenter;
    onFullscreenModeChanged(fullscreen);
    if (hasImage())
        updateScaleRange();
    setScalingFilter(FilterBilinear);
    setFitMode(defaultFitMode);
}

void GraphicsImageViewer::setExpandImage(bool mode)
{
    expandImage = mode;
    // The cap on fitScale depends on expandImage, so the range comes before the refit.
    if (hasImage())
        updateScaleRange();
    applyFitMode();
    requestScaling();
}

void GraphicsImageViewer::setZoomStep(double step)
{
    // A fraction of the current scale. From 1 upwards the target of zoomOut is zero or negative,
    // and setScale raises it to the minimum.
    zoomStep = step;
}

// ---- positioning

QPoint GraphicsImageViewer::viewportCenter() const
{
    // A whole pixel for use as a zoom anchor: 399 for a width of 800. Centring needs the exact
    // viewportCenterInScene() instead.
    return QPoint((viewport()->width() - 1) / 2, (viewport()->height() - 1) / 2);
}

QPoint GraphicsImageViewer::cursorInViewport() const
{
    // May lie outside the viewport when the pointer does.
    return viewport()->mapFromGlobal(QCursor::pos());
}

// The exact centre of the viewport, so that centring on it leaves the view where it is.
QPointF GraphicsImageViewer::viewportCenterInScene() const
{
    return QPointF(mapToScene(QPoint(0, 0))) + QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0);
}

QPointF GraphicsImageViewer::sceneToViewport(const QPointF &scenePos) const
{
    // A plain subtraction is enough because the view is not transformed, and unlike mapFromScene
    // it keeps the fractions zoomAtAnchor needs.
    return scenePos - QPointF(mapToScene(QPoint(0, 0)));
}

// QGraphicsView::centerOn truncates the scroll value; the half pixel makes it round,
// so centring on viewportCenterInScene() is exact and repeated calls never drift.
void GraphicsImageViewer::centerOnScene(const QPointF &scenePos)
{
    centerOn(scenePos + QPointF(0.5, 0.5));
}

QSize GraphicsImageViewer::scaledImageSize() const
{
    const QRectF r = pixmapItem->sceneBoundingRect();
    // Rounding hides the error of the single-precision scale: 1500 units at 800 / 1500 come to
    // about 800.00004, which must still count as fitting into 800.
    return QSize(qRound(r.width()), qRound(r.height()));
}

bool GraphicsImageViewer::scaledImageFits() const
{
    const QSize scaled = scaledImageSize();
    return viewport()->width() >= scaled.width() && viewport()->height() >= scaled.height();
}

void GraphicsImageViewer::centerOnImage()
{
    centerOnScene(pixmapItem->sceneBoundingRect().center());
}

void GraphicsImageViewer::centerIfSmaller()
{
    if (!hasImage())
        return;
    // Starting from the exact centre leaves an axis on which the picture is larger where it is.
    QPointF center = viewportCenterInScene();
    const QSize scaled = scaledImageSize();
    if (viewport()->width() >= scaled.width())
        center.setX(m_scene->sceneRect().center().x());
    if (viewport()->height() >= scaled.height())
        center.setY(m_scene->sceneRect().center().y());
    centerOnScene(center);
}

// The counterpart of centerIfSmaller for an axis that the picture fills. In a viewport 800 wide,
// edges at 30 and 1030 give dx = 30, closing the gap on the left; edges at -300 and 700 give dx =
// 700 - 800 = -100, closing the one on the right.
void GraphicsImageViewer::snapToEdges()
{
    const QRect area = imageArea();
    const int left = area.left();
    const int top = area.top();
    const int right = area.right();
    const int bottom = area.bottom();
    const int width = viewport()->width();
    const int height = viewport()->height();
    const QPointF center = viewportCenterInScene();
    int dx = 0;
    int dy = 0;
    if (right - left > width - 1) {
        if (left > 0)
            dx = left;
        else if (right <= width - 1)
            dx = right - width;
    }
    if (bottom - top > height - 1) {
        if (top > 0)
            dy = top;
        else if (bottom <= height - 1)
            dy = bottom - height;
    }
    centerOnScene(QPointF(center.x() + dx, center.y() + dy));
}

// ---- view locks

void GraphicsImageViewer::toggleLockZoom()
{
    if (!hasImage())
        return;
    // There is one lockMode for both locks, so switching one on ends the other. Unlocking keeps
    // the current scale and FitFree.
    if (lockMode == LockZoom) {
        lockMode = LockNone;
    } else {
        lockMode = LockZoom;
        lockedScale = pixmapItem->scale();
        // Stops the next resize from refitting the picture and losing the locked scale.
        m_fitMode = FitFree;
    }
}

bool GraphicsImageViewer::lockZoomEnabled() const
{
    return lockMode == LockZoom;
}

void GraphicsImageViewer::toggleLockView()
{
    if (!hasImage())
        return;
    if (lockMode == LockView) {
        lockMode = LockNone;
    } else {
        lockMode = LockView;
        lockedScale = pixmapItem->scale();
        m_fitMode = FitFree;
        rememberViewPosition();
    }
}

bool GraphicsImageViewer::lockViewEnabled() const
{
    return lockMode == LockView;
}

void GraphicsImageViewer::rememberViewPosition()
{
    // The + 1 below makes up for viewportCenter() rounding down: 399 becomes 400 for a width of
    // 800. With the picture's left edge at -200 and a width of 1000 the result is (400 + 200) /
    // 1000 = 0.6, a fraction that also applies to pictures of other sizes.
    const QPointF center = mapToScene(viewportCenter());
    const QRectF r = pixmapItem->sceneBoundingRect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    viewPosX = std::clamp((center.x() + 1 - r.left()) / r.width(), 0.0, 1.0);
    viewPosY = std::clamp((center.y() + 1 - r.top()) / r.height(), 0.0, 1.0);
}

void GraphicsImageViewer::restoreViewPosition()
{
    const QRectF r = pixmapItem->sceneBoundingRect();
    centerOnScene(QPointF(r.left() + r.width() * viewPosX, r.top() + r.height() * viewPosY));
    // The next picture may be smaller or shaped differently, so the remembered point can leave
    // gaps that need closing.
    centerIfSmaller();
    snapToEdges();
}

// ---- scaling quality

Qt::TransformationMode GraphicsImageViewer::currentTransformationMode() const
{
    // Speed during a zoom drag comes before the chosen filter; mouseReleaseEvent restores the
    // filter.
    if (fastWhileDragging)
        return Qt::FastTransformation;
    if (pixmapItem->scale() > 1.0 && !smoothUpscaling)
        return Qt::FastTransformation;
    return filterMode(m_scalingFilter);
}

void GraphicsImageViewer::setScalingFilter(ScalingFilter filter)
{
    if (filter == m_scalingFilter)
        return;
    m_scalingFilter = filter;
    pixmapItem->setTransformationMode(currentTransformationMode());
    if (filter == FilterNearest && hasImage())
        pixmapItem->setVisible(true);
    requestScaling();
}

void GraphicsImageViewer::setFilterNearest()
{
    setScalingFilter(FilterNearest);
}

void GraphicsImageViewer::setFilterBilinear()
{
    setScalingFilter(FilterBilinear);
}

void GraphicsImageViewer::requestScaling()
{
    // From scale 1.0 upwards no reduced copy is needed.
    if (!hasImage() || animationSource || currentScale() >= scalingMaxScale)
        return;
    // The signal wants device pixels, hence the ratio: 1600 image pixels at ratio 2 and scale 0.5
    // cover 400 scene units, so 800 pixels are requested.
    const QSize scaled = scaledImageSize();
    emit scalingRequested(
        QSize(qRound(scaled.width() * m_devicePixelRatio), qRound(scaled.height() * m_devicePixelRatio)),
        m_scalingFilter);
}

// ---- small slots

void GraphicsImageViewer::show()
{
    setAttribute(Qt::WA_MouseTracking, false);
    QGraphicsView::show();
    setAttribute(Qt::WA_MouseTracking, true);
}

void GraphicsImageViewer::hide()
{
    setAttribute(Qt::WA_MouseTracking, false);
    QGraphicsView::hide();
}

void GraphicsImageViewer::onFullscreenModeChanged(bool mode)
{
    fullscreen = mode;
    m_scene->setBackgroundBrush(kBackground);
}

ImageScrolling GraphicsImageViewer::imageScrolling() const
{
    return ImageScrollingOn;
}

// ---- animation (no source is ever supplied)

void GraphicsImageViewer::startAnimation() {}

void GraphicsImageViewer::stopAnimation() {}

void GraphicsImageViewer::setLoopPlayback(bool mode)
{
    loopPlayback = mode;
}

bool GraphicsImageViewer::nextFrame()
{
    return false;
}

bool GraphicsImageViewer::prevFrame()
{
    return false;
}

bool GraphicsImageViewer::showAnimationFrame(int)
{
    return false;
}

void GraphicsImageViewer::onAnimationTimer() {}

// ---- Qt handlers

bool GraphicsImageViewer::event(QEvent *event)
{
    // QWidget has no separate handler for gestures, so they are picked out here.
    if (event->type() == QEvent::Gesture)
        return gestureEvent(static_cast<QGestureEvent *>(event));
    return QGraphicsView::event(event);
}

void GraphicsImageViewer::resizeEvent(QResizeEvent *event)
{
    // The base class adjusts the scroll bars to the new viewport first; the positioning below
    // depends on them.
    QGraphicsView::resizeEvent(event);
    // Without a visible parent the picture is not refitted.
    if (!parentWidget() || !parentWidget()->isVisible())
        return;
    stopScrollTimeLines();
    if (hasImage())
        updateScaleRange();
    switch (m_fitMode) {
    case FitWindow:
        applyFitWindow();
        break;
    case FitWidth:
        applyFitWidth();
        break;
    // These scales do not depend on the viewport size, so only the position is corrected.
    case FitOriginal:
    case FitFree:
        centerIfSmaller();
        snapToEdges();
        break;
    }
    viewport()->update();
    scalingTimer->start();
    if (lockMode == LockView)
        rememberViewPosition();
}

void GraphicsImageViewer::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    if (!inShowEvent) {
        // Handling pending events lets outstanding layout work run before the zoom below. It may
        // also show the viewer again, which the flag keeps from nesting, or delete it, after which
        // no member may be touched.
        QPointer<GraphicsImageViewer> self(this);
        inShowEvent = true;
        QCoreApplication::processEvents();
        if (!self)
            return;
        inShowEvent = false;
    }
    if (m_fitMode == FitOriginal)
        zoomTo(1.0f);
}

// ---- mouse, wheel, gesture and key input

void GraphicsImageViewer::mousePressEvent(QMouseEvent *event)
{
    if (!controlsEnabled || !hasImage()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // Scene items (face rectangles, crop handles) get the press first.
    QGraphicsView::mousePressEvent(event);
    if (event->isAccepted())
        return;
    // pressPos stays at the start of the drag for the thresholds, while lastMousePos follows the
    // pointer.
    pressPos = lastMousePos = event->position().toPoint();
    // Fixes the point that stays put for the whole zoom drag.
    if (event->button() == Qt::RightButton)
        setZoomAnchorPoint(pressPos);
    mouseButtonHeld = true;
}

void GraphicsImageViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!controlsEnabled || !hasImage()) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
    // Moves count only after a press that no scene item took, and not while a wheel step is being
    // carried out.
    if (!mouseButtonHeld || dragState == Wheel)
        return;
    const QPoint pos = event->position().toPoint();

    if (event->buttons() & Qt::LeftButton) {
        if (dragState == Idle) {
            // The first move decides what the drag is: a picture that fits has nothing to pan, so
            // it can only be dragged out.
            if (!hasImage() || scaledImageFits()) {
                dragState = WatchDragOut;
            } else {
                dragState = Panning;
                if (cursor().shape() != Qt::ClosedHandCursor)
                    setCursor(Qt::ClosedHandCursor);
            }
        }
        if (dragState == WatchDragOut) {
            // More than 10 pixels on either axis: 10 is not enough, 11 is.
            if (std::abs(pressPos.x() - pos.x()) > dragOutThreshold ||
                std::abs(pressPos.y() - pos.y()) > dragOutThreshold) {
                dragState = Idle;
                emit draggedOut();
            }
        } else if (dragState == Panning && hasImage() && !scaledImageFits()) {
            // The old position minus the new one makes the picture follow the pointer: 10 pixels
            // to the right scroll by -10.
            scrollByPixels(lastMousePos.x() - pos.x(), lastMousePos.y() - pos.y());
            lastMousePos = pos;
            if (lockMode == LockView)
                rememberViewPosition();
        }
        return;
    }

    if (event->buttons() & Qt::RightButton) {
        // About four logical pixels at any ratio before a zoom drag starts.
        if (dragState != ZoomDragging &&
            std::abs(pressPos.y() - pos.y()) <= zoomDragThreshold / m_devicePixelRatio)
            return;
        if (cursor().shape() != Qt::SizeVerCursor)
            setCursor(Qt::SizeVerCursor);
        dragState = ZoomDragging;
        // Only viewports larger than 1920 x 1080 drop to fast scaling. The product is taken in 64
        // bits so that it cannot overflow.
        if (qint64(viewport()->width()) * viewport()->height() > largeViewportArea)
            fastWhileDragging = true;
        // 0.3 % per device pixel of movement; up zooms in.
        const float step = float(lastMousePos.y() - pos.y()) * 0.003f;
        // Moving up 10 pixels at ratio 2 gives 0.03 * 2 + 1 = 1.06 times the current scale.
        const float target = float((step * m_devicePixelRatio + 1) * currentScale());
        m_fitMode = FitFree;
        lastMousePos = pos;
        zoomAtAnchor(target);
        centerIfSmaller();
        snapToEdges();
        if (currentScale() == fitScale)
            m_fitMode = FitWindow;
        return;
    }

    event->ignore();
}

void GraphicsImageViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the controls check, so disabling the controls during a drag cannot leave the
    // shared flag set.
    mouseButtonHeld = false;
    if (!controlsEnabled) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    unsetCursor();
    if (fastWhileDragging) {
        fastWhileDragging = false;
        pixmapItem->setTransformationMode(currentTransformationMode());
    }
    // No drag took place, so the scene gets the release and, being ignored, it goes on to the
    // parent. A release that ends a drag stops here.
    if (!hasImage() || dragState == Idle) {
        QGraphicsView::mouseReleaseEvent(event);
        event->ignore();
    }
    dragState = Idle;
}

// One event is one zoom step at the cursor, whatever the size of its delta.
void GraphicsImageViewer::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // The begin and end phases only frame a scroll and must not cause a zoom step.
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd || !controlsEnabled)
        return;
    dragState = Wheel;
    const int delta = event->angleDelta().y();
    if (delta > 0)
        zoomInCursor();
    else if (delta < 0)
        zoomOutCursor();
    dragState = Idle;
}

void GraphicsImageViewer::keyPressEvent(QKeyEvent *event)
{
    // Accepted without action, so QGraphicsView does not scroll on arrow keys and the parent does
    // not receive the key.
    event->accept();
}

bool GraphicsImageViewer::gestureEvent(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    if (!testAttribute(Qt::WA_UnderMouse) || !(pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)) {
        // Gestures count as accepted unless ignored explicitly.
        event->ignore(pinch);
        return false;
    }
    event->accept();
    event->accept(pinch);
    // A factor of 1.3 is passed as 0.3 and one of 0.8 as -0.2, but only the sign counts: each
    // change is one zoom step.
    if (pinch->totalScaleFactor() != 1.0)
        nativeMagnifyEvent(float(pinch->totalScaleFactor() - 1), 0, 0);
    return true;
}

bool GraphicsImageViewer::nativeMagnifyEvent(float delta, float, float)
{
    if (controlsEnabled) {
        if (delta > 0)
            zoomInCursor();
        else if (delta < 0)
            zoomOutCursor();
    }
    return controlsEnabled;
}

bool GraphicsImageViewer::nativeSmartMagnifyEvent(float, float, float)
{
    if (controlsEnabled) {
        // Switches between the whole picture and scale 1.0. FitWidth is left as it is.
        if (m_fitMode == FitOriginal || m_fitMode == FitFree)
            setFitWindow();
        else if (m_fitMode == FitWindow)
            setFitOriginal();
    }
    return controlsEnabled;
}

bool GraphicsImageViewer::nativeSwipeEvent(float, float, float)
{
    return true;
}

// ---- scrolling

void GraphicsImageViewer::scrollUp()
{
    scrollAnimated(0, -scrollStep);
}

void GraphicsImageViewer::scrollDown()
{
    scrollAnimated(0, scrollStep);
}

void GraphicsImageViewer::scrollLeft()
{
    scrollAnimated(-scrollStep, 0);
}

void GraphicsImageViewer::scrollRight()
{
    scrollAnimated(scrollStep, 0);
}

void GraphicsImageViewer::scrollAnimated(int dx, int dy)
{
    if (!hasImage())
        return;
    if (dx != 0)
        animateAxis(scrollTimeLineX, horizontalScrollBar(), dx > 0);
    if (dy != 0)
        animateAxis(scrollTimeLineY, verticalScrollBar(), dy > 0);
    // Records the position at the start of the scroll; onScrollTimelineFinished records the final
    // one.
    if (lockMode == LockView)
        rememberViewPosition();
}

// A step in the direction of a running scroll extends it, faster; any other starts
// from the current position.
void GraphicsImageViewer::animateAxis(QTimeLine *timeLine, QScrollBar *bar, bool forward)
{
    const int value = bar->value();
    int target = forward ? value + scrollStep : value - scrollStep;
    const int end = timeLine->endFrame();
    // Example: a step from 1000 runs to 1220. Another one at 1100 adds 220 * 1.3 = 286 to the old
    // end and runs to 1506 in the same time. A step back at 1100 starts afresh and runs to 880.
    if (timeLine->state() == QTimeLine::Running && (forward ? end >= value : end <= value)) {
        const int extended = int(scrollStep * scrollAcceleration);
        target = forward ? end + extended : end - extended;
    }
    timeLine->stop();
    timeLine->setFrameRange(value, target);
    timeLine->start();
}

void GraphicsImageViewer::scrollToX(int x)
{
    scrollFrame(horizontalScrollBar(), x);
}

void GraphicsImageViewer::scrollToY(int y)
{
    scrollFrame(verticalScrollBar(), y);
}

void GraphicsImageViewer::scrollFrame(QScrollBar *bar, int value)
{
    bar->setValue(value);
    // The time line may run past the edge of the picture; these two calls hold the view there.
    centerIfSmaller();
    snapToEdges();
    viewport()->update();
    // Painting every frame; a frame that arrives while events are being processed
    // only moves the view.
    if (inScrollFrame)
        return;
    // An event handled here may delete the viewer, so the flag is reset only if it still exists.
    QPointer<GraphicsImageViewer> self(this);
    inScrollFrame = true;
    QCoreApplication::processEvents();
    if (self)
        inScrollFrame = false;
}

void GraphicsImageViewer::onScrollTimelineFinished()
{
    if (lockMode == LockView)
        rememberViewPosition();
}

void GraphicsImageViewer::stopScrollTimeLines()
{
    for (QTimeLine *timeLine : {scrollTimeLineX, scrollTimeLineY}) {
        // stop() does not emit finished(), so a scroll cut short does not record a position for
        // the view lock.
        if (timeLine && timeLine->state() == QTimeLine::Running)
            timeLine->stop();
    }
}

void GraphicsImageViewer::scrollTo(int x, int y)
{
    // A running scroll would otherwise overwrite the new position with its next frame.
    stopScrollTimeLines();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    centerIfSmaller();
    snapToEdges();
    if (lockMode == LockView)
        rememberViewPosition();
}

void GraphicsImageViewer::scrollByPixels(int dx, int dy)
{
    scrollTo(horizontalScrollBar()->value() + dx, verticalScrollBar()->value() + dy);
}
