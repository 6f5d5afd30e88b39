/*
 * Turns images into pixmaps for a before/after viewer pair and passes zoom commands and signals
 * between the pair and the frame's users. The pair is made once by createViewers; until then the
 * image and zoom calls do nothing. Zoom signals are relayed only while the result pane holds an
 * image.
 */
#include "iqbaimageframe.h"

#include "baimageviewerwidget.h"
#include "iqpixmapimage.h"

#include <QLayout>
#include <QPixmap>

IQBAImageFrame::IQBAImageFrame(QWidget *parent) : QFrame(parent), pixmapFormat(opaquePixmapFormat()) {}

IQBAImageFrame::~IQBAImageFrame()
{
    // Deleting the pair also removes it from its parent widget, so it is not deleted twice; null
    // is fine if no pair was made.
    delete viewerPair;
}

void IQBAImageFrame::createViewers(QLayout *layout)
{
    if (viewerPair || !layout)
        return;
    installViewers(new BAImageViewerWidget(), layout);
}

void IQBAImageFrame::installViewers(BAImageViewerWidget *pair, QLayout *layout)
{
    viewerPair = pair;
    viewerLayout = layout;
    layout->addWidget(pair);
    connect(pair, &BAImageViewerWidget::scaleChanged, this, [this](double scale) {
        if (hasAfterImage())
            emit scaleChanged(scale);
    });
    connect(pair, &BAImageViewerWidget::scaleRangeChanged, this, [this](double minimum, double maximum) {
        if (hasAfterImage())
            emit scaleRangeChanged(minimum, maximum);
    });
}

bool IQBAImageFrame::hasAfterImage() const
{
    return viewerPair && viewerPair->afterViewer()->hasImage();
}

QPixmap IQBAImageFrame::pixmapOf(const QImage &image, const QImage &ready) const
{
    const QImage made = ready.isNull() ? pixmapReadyImage(image, pixmapFormat) : ready;
    // A prepared image counts only if its size matches: for an 800x600 image, a 400x300 one is
    // ignored and the image itself is converted.
    return QPixmap::fromImage(!made.isNull() && made.size() == image.size() ? made : image);
}

void IQBAImageFrame::showImages(const QImage &before, const QImage &after)
{
    if (!viewerPair)
        return;
    // The same picture in both panes is converted and held once.
    if (!after.isNull() && before.cacheKey() == after.cacheKey()) {
        // Equal cache keys mean shared pixel data; separate copies with equal pixels take the
        // two-pixmap path below.
        viewerPair->setSameImage(std::make_unique<QPixmap>(pixmapOf(after, QImage())));
        return;
    }
    viewerPair->setImages(std::make_unique<QPixmap>(pixmapOf(before, QImage())),
                          std::make_unique<QPixmap>(pixmapOf(after, QImage())));
}

void IQBAImageFrame::showAfterImage(const QImage &image, bool resetView, const QImage &ready)
{
    if (!viewerPair)
        return;
    viewerPair->setAfterImage(std::make_unique<QPixmap>(pixmapOf(image, ready)), resetView);
}

void IQBAImageFrame::zoomIn()
{
    if (viewerPair)
        viewerPair->slotZoomIn();
}

void IQBAImageFrame::zoomOut()
{
    if (viewerPair)
        viewerPair->slotZoomOut();
}

void IQBAImageFrame::zoomFit()
{
    if (viewerPair)
        viewerPair->setFitMode(FitWindow);
}

void IQBAImageFrame::zoomActual()
{
    if (viewerPair)
        viewerPair->setFitMode(FitOriginal);
}

void IQBAImageFrame::zoom(double scale)
{
    // Also covers a missing pair, since hasAfterImage tests it first.
    if (hasAfterImage())
        viewerPair->slotZoom(scale);
}
