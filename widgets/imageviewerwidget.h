#pragma once

#include "graphicsimageviewer.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

#include <memory>

// Holds one GraphicsImageViewer behind a simpler outside: takes pixmaps, relays the
// viewer's scale signals while visible and turns its own parameterless signals into
// calls of the viewer's slots. With the view controls off (the browser's preview) the
// viewer reacts to no mouse input.
class ImageViewerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImageViewerWidget(QWidget *parent = nullptr);
    ~ImageViewerWidget() override;

    // False, and nothing changes, for a null picture.
    bool showImage(std::unique_ptr<QPixmap> pixmap);
    void setExpandImage(bool mode);
    void disableViewControls();
    void enableViewControls();

signals:
    void scalingRequested(QSize size, ScalingFilter filter);
    void zoomIn();
    void zoomOut();
    void zoomInCursor();
    void zoomOutCursor();
    void scrollUp();
    void scrollDown();
    void scrollLeft();
    void scrollRight();
    void fitWindow();
    void fitWidth();
    void fitOriginal();
    void toggleTransparencyGrid();
    void draggedOut();
    void setFilterNearest();
    void setFilterBilinear();
    void playbackFinished();
    void toggleLockZoom();
    void toggleLockView();
    void scaleChanged(double scale);
    void scaleRangeChanged(double minScale, double maxScale);
    void animationPaused(bool paused);
    void frameChanged(int frame, QImage image);
    void durationChanged(int nextFrameDelay, int frames);

public slots:
    void stopPlayback();
    void setFitMode(ImageFitMode mode);
    void closeImage();
    void hideCursor();
    void showCursor();
    void hideCursorTimed(bool restartTimer);
    void slotZoomIn();
    void slotZoomOut();
    void slotZoom(double scale);
    void pauseResumePlayback();
    void frameStep();
    void frameStepBack();
    void seek(int pos);
    void startPlayback();
    void showContextMenu();
    void hideContextMenu();
    void showContextMenu(QPoint pos);
    void onFullscreenModeChanged(bool mode);
    void setLoopPlayback(bool mode);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private slots:
    void onScaleChanged(double scale);
    void onScaleRangeChanged(double minScale, double maxScale);
    void onAnimationPlaybackFinished();

private:
    void attachViewer();

    QHBoxLayout m_layout;
    // Child widget, deleted with the container.
    GraphicsImageViewer *viewer = nullptr;
    bool viewerDetached = true;
    bool viewControlsEnabled = false;
    // Repeating; its timeout changes nothing on screen, the cursor is never hidden.
    QTimer cursorTimer;
    int cursorHideDelay = 1000;
    bool fullscreen = false;
};
