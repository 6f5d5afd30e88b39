#pragma once

#include "qmovieproxy.h"

#include <QGraphicsView>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>

#include <memory>

class QGestureEvent;
class QGraphicsPixmapItem;
class QScrollBar;
class QTimeLine;
class QTimer;

// How a new image is fitted into the viewport.
enum ImageFitMode : int
{
    FitWindow = 0,   // the whole image in the viewport
    FitWidth = 1,    // the image width fills the viewport width
    FitOriginal = 2, // scale 1.0, one image pixel per device pixel
    FitFree = 3      // a scale set by zooming or by a lock
};

enum ScalingFilter : int
{
    FilterNearest = 0,
    FilterBilinear = 1
};

enum ViewLockMode : int
{
    LockNone = 0,
    LockZoom = 1, // new images keep the locked scale
    LockView = 2  // they also keep the view position
};

// Point that stays put when zoomTo changes the scale.
enum ZoomAnchor : int
{
    AnchorTop = 0,
    AnchorCenter = 1,
    AnchorCursor = 2
};

enum ImageScrolling : int
{
    ImageScrollingOn = 1
};

// Zooming image viewer over a private scene. The view itself is never transformed, so
// scene units are viewport pixels; the pixmap carries the viewer's device pixel ratio
// and scale 1.0 of the pixmap item shows one image pixel per device pixel.
class GraphicsImageViewer : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphicsImageViewer(QWidget *parent = nullptr);
    ~GraphicsImageViewer() override;

    virtual ImageFitMode fitMode() const;
    // The scaled image in viewport pixels.
    virtual QRect imageArea() const;
    virtual double currentScale() const;
    virtual QSize sourceSize() const;
    // Resets the view and lays the image out anew; a null picture clears the viewer.
    virtual void showImage(std::unique_ptr<QPixmap> pixmap);
    // Swaps the picture, keeping scale, scroll position, fit mode and item offset.
    virtual void replaceImage(std::unique_ptr<QPixmap> pixmap);
    virtual void showImageKeepAnimation(std::unique_ptr<QPixmap> pixmap);
    virtual void showAnimation(std::unique_ptr<QMovieProxy> source);
    virtual bool hasImage() const;
    // True when the image is not larger than the viewport in device pixels.
    virtual bool imageFits() const;
    virtual ScalingFilter scalingFilter() const;
    virtual QWidget *widget();

    QPixmap pixmap() const;
    QImage image() const;
    double minScale() const;
    double maxScale() const;
    bool hasAnimation() const;
    void enableControls();
    void disableControls();
    void removeSceneItem(QGraphicsItem *item);
    // Keeps an image smaller than the viewport centred along that axis.
    void centerIfSmaller();
    // Pulls the edge of an image larger than the viewport to the viewport edge.
    void snapToEdges();
    // Immediate scroll to scroll-bar values.
    void scrollTo(int x, int y);
    void scrollByPixels(int dx, int dy);

public slots:
    virtual void setFitMode(ImageFitMode mode);
    virtual void setFitOriginal();
    virtual void setFitWidth();
    virtual void setFitWindow();
    virtual void zoomIn();
    virtual void zoomOut();
    virtual void zoomInCursor();
    virtual void zoomOutCursor();
    virtual void zoom(float scale);
    virtual void readSettings();
    virtual void scrollUp();
    virtual void scrollDown();
    virtual void scrollLeft();
    virtual void scrollRight();
    virtual void startAnimation();
    virtual void stopAnimation();
    virtual void closeImage();
    virtual void setExpandImage(bool mode);
    virtual void show();
    virtual void hide();
    virtual void setFilterNearest();
    virtual void setFilterBilinear();
    virtual void setScalingFilter(ScalingFilter filter);
    void setLoopPlayback(bool mode);
    bool nextFrame();
    bool prevFrame();
    bool showAnimationFrame(int frame);
    void onFullscreenModeChanged(bool mode);
    void toggleLockZoom();
    bool lockZoomEnabled() const;
    void toggleLockView();
    bool lockViewEnabled() const;
    void setZoomStep(double step = 0.05);
    ImageScrolling imageScrolling() const;
    bool nativeMagnifyEvent(float delta, float deltaX, float deltaY);
    bool nativeSmartMagnifyEvent(float delta, float deltaX, float deltaY);
    bool nativeSwipeEvent(float delta, float deltaX, float deltaY);

signals:
    // Asks for a smoother copy of the image at the given device-pixel size.
    void scalingRequested(QSize size, ScalingFilter filter);
    void scaleChanged(double scale);
    void scaleRangeChanged(double minScale, double maxScale);
    void sourceSizeChanged(QSize size);
    void imageAreaChanged(QRect area);
    void draggedOut();
    void playbackFinished();
    void animationPaused(bool paused);
    void frameChanged(int frame, QImage image);
    void durationChanged(int nextFrameDelay, int frames);
    // Either scroll bar moved; the values of both.
    void positionChanged(int x, int y);

protected slots:
    void onAnimationTimer();

protected:
    virtual bool gestureEvent(QGestureEvent *event);
    // Clamped to the scale range and rounded to single precision.
    virtual void setScale(float scale);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Owned by the viewer; the scene owns pixmapItem.
    QGraphicsScene *m_scene = nullptr;
    QGraphicsPixmapItem *pixmapItem = nullptr;
    double m_minScale = double(0.01f);
    double m_maxScale = 10.0;
    double fitScale = 0.125;
    ImageFitMode m_fitMode = FitWindow;

private slots:
    void requestScaling();
    void scrollToX(int x);
    void scrollToY(int y);
    void onScrollTimelineFinished();

private:
    enum DragState : int
    {
        Idle,
        WatchDragOut,
        Panning,
        ZoomDragging,
        Wheel
    };
    using FrameHook = void (*)(QImage &frame, void *userData);

    void clearImage();
    void layoutImage(std::unique_ptr<QPixmap> pixmap);
    void computeFitScale();
    void updateScaleRange();
    void applyFitWindow();
    void applyFitWidth();
    void applyFitMode();
    void applyZoomFitRule();
    void setZoomAnchorPoint(QPoint viewPos);
    void zoomAtAnchor(float scale);
    void zoomTo(float scale);
    QSize scaledImageSize() const;
    bool scaledImageFits() const;
    void centerOnImage();
    void rememberViewPosition();
    void restoreViewPosition();
    Qt::TransformationMode currentTransformationMode() const;
    void scrollAnimated(int dx, int dy);
    void animateAxis(QTimeLine *timeLine, QScrollBar *bar, bool forward);
    void scrollFrame(QScrollBar *bar, int value);
    void stopScrollTimeLines();

    double metricDevicePixelRatio() const;
    QPoint viewportCenter() const;
    QPoint cursorInViewport() const;
    QPointF viewportCenterInScene() const;
    QPointF sceneToViewport(const QPointF &scenePos) const;
    void centerOnScene(const QPointF &scenePos);

    // Shared by every viewer: a press on one of them may start a drag.
    static bool mouseButtonHeld;

    std::shared_ptr<QPixmap> m_pixmap;
    std::unique_ptr<QMovieProxy> animationSource;
    QTimer *animationTimer = nullptr;
    QTimer *scalingTimer = nullptr;
    QPoint lastMousePos;
    QPoint pressPos;
    bool expandImage = true;
    bool smoothAnimation = true;
    bool smoothUpscaling = true;
    bool fastWhileDragging = false;
    bool keepFitMode = false;
    bool loopPlayback = false;
    bool fullscreen = false;
    DragState dragState = Idle;
    int scrollUpdateInterval = 7;
    int scrollStep = 220;
    double scrollAcceleration = 1.3;
    int scrollDuration = 150;
    float scalingMaxScale = 1.0f;
    int largeViewportArea = 1920 * 1080;
    int zoomDragThreshold = 4;
    int dragOutThreshold = 10;
    double zoomStep = 0.05;
    double m_devicePixelRatio = 1.0;
    double fitCap = 4.0;
    double lockedScale = 1.0;
    double viewPosX = 0.0;
    double viewPosY = 0.0;
    ViewLockMode lockMode = LockNone;
    FrameHook frameHook = nullptr;
    void *frameHookData = nullptr;
    QPointF anchorImagePos;
    QPoint anchorViewPos;
    ImageFitMode defaultFitMode = FitWindow;
    ZoomAnchor zoomAnchor = AnchorCenter;
    ScalingFilter m_scalingFilter = FilterBilinear;
    bool controlsEnabled = true;
    QTimeLine *scrollTimeLineX = nullptr;
    QTimeLine *scrollTimeLineY = nullptr;

    // Re-entry guards around processEvents.
    bool inShowEvent = false;
    bool inScrollFrame = false;
};
