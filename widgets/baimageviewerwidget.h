#pragma once

#include "graphicsimageviewer.h"

#include <QHBoxLayout>
#include <QWidget>

#include <memory>

// The editor's before/after pair: two viewers side by side, the before image on the
// left (hidden until asked for) and the after image on the right. While both images
// have the same pixel size a zoom or scroll in one is applied to the other. Commands
// sent to the pair reach the after viewer first, then the before viewer; the reported
// scale, range and fit mode are the after viewer's.
class BAImageViewerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BAImageViewerWidget(QWidget *parent = nullptr);
    // Takes ownership of both viewers.
    BAImageViewerWidget(GraphicsImageViewer *before, GraphicsImageViewer *after, QWidget *parent = nullptr);
    ~BAImageViewerWidget() override;

    GraphicsImageViewer *afterViewer() const;
    // False, and nothing changes, when either picture is null. The before picture is
    // shown as a deep copy.
    bool setImages(std::unique_ptr<QPixmap> before, std::unique_ptr<QPixmap> after);
    // setImages with one picture for both panes, held once at any device pixel ratio:
    // the before viewer's pixmap shares its pixels (copied only if either side were ever
    // changed).
    bool setSameImage(std::unique_ptr<QPixmap> pixmap);
    // With resetView the image is laid out anew, otherwise scale, scroll position and
    // fit mode stay.
    void setAfterImage(std::unique_ptr<QPixmap> pixmap, bool resetView);
    void setBeforeImage(std::unique_ptr<QPixmap> pixmap, bool resetView);
    void setBeforeVisible(bool visible);
    bool isBeforeVisible() const;
    double currentScale() const;
    double minScale() const;
    double maxScale() const;
    ImageFitMode fitMode() const;
    QImage afterImage() const;
    QImage beforeImage() const;

signals:
    void scalingRequested(QSize size, ScalingFilter filter);
    void zoom(double scale);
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

public slots:
    void setFitMode(ImageFitMode mode);
    void closeImage();
    void slotZoomIn();
    void slotZoomOut();
    void slotZoom(double scale);
    void showContextMenu();
    void hideContextMenu();
    void showContextMenu(QPoint pos);
    void onFullscreenModeChanged(bool mode);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void onScaleChanged(double scale);
    void onScaleRangeChanged(double minScale, double maxScale);
    void onPositionChanged(int x, int y);

private:
    void setUp(GraphicsImageViewer *before, GraphicsImageViewer *after);
    void connectViewer(GraphicsImageViewer *viewer);
    void connectForwarding();
    void connectPositions();
    void disconnectPositions();
    void updateSameSize();
    void forwardRelativeZoom(void (GraphicsImageViewer::*step)());

    QHBoxLayout m_layout;
    // Child widgets, deleted with the pair.
    GraphicsImageViewer *m_afterViewer = nullptr;
    GraphicsImageViewer *m_beforeViewer = nullptr;
    bool viewerDetached = true;
    bool viewControlsEnabled = false;
    bool fullscreen = false;
    bool beforeVisible = false;
    bool sameSize = false;
    // An after-viewer scale or range announcement was held back while hidden.
    bool announcementPending = false;
};
