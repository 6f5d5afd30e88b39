// Gallery pages of the image viewers.
#include "baimageviewerwidget.h"
#include "gallerypages.h"
#include "graphicsimageviewer.h"
#include "imageviewerwidget.h"
#include "testchart.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Stays above the registrations that copy it, because objects in one file are initialised from top
// to bottom.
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
    // The zero timer fires only once control is back in the event loop, after the caller has sized
    // and shown the page. Passing the viewer as context drops the call if the viewer is destroyed
    // first.
    QTimer::singleShot(0, viewer, [viewer, original] {
        if (original)
            viewer->setFitOriginal();
        else
            viewer->setFitWindow();
    });
    return page;
}

// Falls back to a small chart when the photograph cannot be loaded, so the pages still have
// something to show. Both results are RGB32, the 32-bit layout that warmed() needs for its QRgb
// rows.
QImage samplePhoto()
{
    QImage photo(GalleryPages::samplePhoto(QStringLiteral("building.jpg")));
    return photo.isNull() ? makeTestChart(868, 600) : photo.convertToFormat(QImage::Format_RGB32);
}

// A stand-in for an edited result: warmer and with more contrast.
QImage warmed(QImage image)
{
    // The image came in by value and scanLine() detaches it, so the caller's picture keeps its
    // pixels.
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Stretches the distance from 128 by 5/4, adds the shift and clamps. A red of 200
            // becomes 90 + 128 + 18 = 236; a blue of 20 becomes -135 + 128 - 20 = -27 and is
            // clamped to 0.
            const auto curve = [](int v, int shift) {
                return std::clamp((v - 128) * 5 / 4 + 128 + shift, 0, 255);
            };
            row[x] = qRgb(curve(qRed(row[x]), 18), curve(qGreen(row[x]), 4), curve(qBlue(row[x]), -20));
        }
    }
    return image;
}

// warmed() keeps the pixel size, so the two panes count as equal in size and follow each other's
// zoom and scroll.
QWidget *pairPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pair = new BAImageViewerWidget(page);
    layout->addWidget(pair);
    const QImage photo = samplePhoto();
    pair->setImages(std::make_unique<QPixmap>(QPixmap::fromImage(photo)),
                    std::make_unique<QPixmap>(QPixmap::fromImage(warmed(photo))));
    pair->setBeforeVisible(true);
    return page;
}

// The browser's file-information preview: 160 pixels high, immune to the mouse.
QWidget *previewPage()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("background: #2b2b2b; color: #dddddd;"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Preview")));
    auto *preview = new ImageViewerWidget;
    preview->disableViewControls();
    preview->setFixedHeight(160);
    layout->addWidget(preview);
    // The stretch takes the spare height and keeps the label and preview at the top.
    layout->addStretch(1);
    preview->showImage(std::make_unique<QPixmap>(QPixmap::fromImage(samplePhoto())));
    preview->setExpandImage(false);
    return page;
}

// These objects register their pages before main() runs. Only the create functions are stored, so
// no widget is built until the application object exists and a page is wanted. The name is what
// --page matches and also the name of the saved PNG.
const GalleryPages::Registration pair({QStringLiteral("viewer-pair"), QSize(1400, 620), pairPage});
const GalleryPages::Registration preview({QStringLiteral("viewer-preview"), QSize(300, 220), previewPage});
const GalleryPages::Registration fitted({QStringLiteral("viewer-fit"), kPageSize,
                                         [] { return chartViewerPage(false); }});
const GalleryPages::Registration oneToOne({QStringLiteral("viewer-1to1"), kPageSize,
                                           [] { return chartViewerPage(true); }});

} // namespace
