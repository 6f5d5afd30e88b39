// Gallery pages of the image viewers.
#include "gallerypages.h"
#include "graphicsimageviewer.h"
#include "testchart.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

const QSize kPageSize(1200, 800);

// A page holding one viewer with the 6000 x 4000 chart; `original` shows it at 1:1
// once the page has been laid out.
QWidget *chartViewerPage(bool original)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *viewer = new GraphicsImageViewer(page);
    layout->addWidget(viewer);
    viewer->showImage(std::make_unique<QPixmap>(QPixmap::fromImage(makeTestChart(6000, 4000))));
    QTimer::singleShot(0, viewer, [viewer, original] {
        if (original)
            viewer->setFitOriginal();
        else
            viewer->setFitWindow();
    });
    return page;
}

const GalleryPages::Registration fitted({QStringLiteral("viewer-fit"), kPageSize,
                                         [] { return chartViewerPage(false); }});
const GalleryPages::Registration oneToOne({QStringLiteral("viewer-1to1"), kPageSize,
                                           [] { return chartViewerPage(true); }});

} // namespace
