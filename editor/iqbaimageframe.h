#pragma once

#include <QFrame>
#include <QImage>

class BAImageViewerWidget;
class QLayout;

// A frame that owns a before/after pair of viewers, relays the pair's zoom signals and
// offers the zoom commands. GUI thread only.
class IQBAImageFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQBAImageFrame(QWidget *parent = nullptr);
    ~IQBAImageFrame() override;

    // Builds the pair into layout once; nothing for a null layout.
    virtual void createViewers(QLayout *layout);
    // Both panes anew, with the view reset. Nothing without a pair.
    void showImages(const QImage &before, const QImage &after);
    // The result pane; with resetView false it keeps its zoom and position. ready, when
    // not null, is image as pixmapReadyImage made it.
    void showAfterImage(const QImage &image, bool resetView, const QImage &ready = QImage());

    BAImageViewerWidget *viewers() const { return viewerPair; }

signals:
    void scaleChanged(double scale);
    void scaleRangeChanged(double, double);

public slots:
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();
    void zoom(double scale);

protected:
    // Adds the pair to layout and relays its zoom signals while the result pane shows an image.
    void installViewers(BAImageViewerWidget *pair, QLayout *layout);
    bool hasAfterImage() const;
    // The pixmap of image, from ready when it is image made ready (see pixmapReadyImage).
    QPixmap pixmapOf(const QImage &image, const QImage &ready) const;

    // The pixmaps' opaque format, read in the GUI thread at construction; any thread may
    // read it afterwards.
    const QImage::Format pixmapFormat;

    BAImageViewerWidget *viewerPair = nullptr;
    QLayout *viewerLayout = nullptr;
};
