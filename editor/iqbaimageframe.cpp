#include "iqbaimageframe.h"

#include "baimageviewerwidget.h"

#include <QLayout>
#include <QPixmap>

IQBAImageFrame::IQBAImageFrame(QWidget *parent) : QFrame(parent) {}

IQBAImageFrame::~IQBAImageFrame()
{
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

void IQBAImageFrame::showImages(const QImage &before, const QImage &after)
{
    if (!viewerPair)
        return;
    viewerPair->setImages(std::make_unique<QPixmap>(QPixmap::fromImage(before)),
                          std::make_unique<QPixmap>(QPixmap::fromImage(after)));
}

void IQBAImageFrame::showAfterImage(const QImage &image, bool resetView)
{
    if (!viewerPair)
        return;
    viewerPair->setAfterImage(std::make_unique<QPixmap>(QPixmap::fromImage(image)), resetView);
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
    if (hasAfterImage())
        viewerPair->slotZoom(scale);
}
