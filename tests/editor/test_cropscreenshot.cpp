// A 1920 × 1080 photograph in the result pane with a 16:9 crop overlay, written to the
// output folder (crop_overlay_<ratio>x.png); under Xvfb with QT_QPA_PLATFORM=xcb this is
// the on-screen picture. The shading and the handles are checked in the grab.
#include "editortesthelpers.h"
#include "iqcropitem.h"

#include <QImageReader>

#include <cmath>

using namespace editortest;

namespace {

QImage fullHdPhoto()
{
    QImageReader reader(testutil::dataPath(QStringLiteral("building.jpg")));
    reader.setAutoTransform(true);
    const QImage photo = reader.read().convertToFormat(QImage::Format_RGB32);
    const QImage scaled = photo.scaled(1920, 1080, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - 1920) / 2, (scaled.height() - 1080) / 2, 1920, 1080);
}

bool within(int actual, double expected, double tolerance)
{
    return std::abs(actual - expected) <= tolerance;
}

TEST(Screenshot, CropOverlayOnAFullHdPhoto)
{
    const QImage photo = fullHdPhoto();
    ASSERT_EQ(photo.size(), QSize(1920, 1080));
    Host host(QSize(1280, 760));
    ProbeViewer *viewer = host.viewer;
    viewer->showImage(std::make_unique<QPixmap>(QPixmap::fromImage(photo)));
    viewer->setFitWindow();
    const QImage plain = viewer->viewport()->grab().toImage();

    viewer->setCropRect(QRect(240, 135, 1440, 810), true);
    ASSERT_EQ(viewer->cropRect(), QRect(240, 135, 1440, 810));
    const QPixmap shot = viewer->viewport()->grab();
    const double ratio = shot.devicePixelRatio();
    EXPECT_TRUE(shot.save(testutil::outputPath(QStringLiteral("crop_overlay_%1x.png").arg(ratio))));

    const QImage image = shot.toImage();
    const double s = viewer->unitsPerPixel();
    const QPointF offset = viewer->pixmapItem->offset();
    const auto grabPoint = [&](QPointF imagePixel) {
        return (viewer->viewPointOf(viewer->pixmapItem, offset + imagePixel * s) * ratio).toPoint();
    };

    // Outside the crop the picture is darkened by rgba(49, 49, 49, 192); inside it is not.
    const double alpha = 192.0 / 255.0;
    for (const QPointF outside : {QPointF(100, 60), QPointF(1850, 1000), QPointF(960, 60)}) {
        const QPoint p = grabPoint(outside);
        const QRgb before = plain.pixel(p);
        const QRgb after = image.pixel(p);
        EXPECT_TRUE(within(qRed(after), qRed(before) * (1 - alpha) + 49 * alpha, 3)) << outside.x();
        EXPECT_TRUE(within(qGreen(after), qGreen(before) * (1 - alpha) + 49 * alpha, 3)) << outside.x();
        EXPECT_TRUE(within(qBlue(after), qBlue(before) * (1 - alpha) + 49 * alpha, 3)) << outside.x();
    }
    for (const QPointF inside : {QPointF(960, 540), QPointF(400, 300), QPointF(1500, 800)}) {
        const QPoint p = grabPoint(inside);
        EXPECT_EQ(image.pixel(p), plain.pixel(p)) << inside.x();
    }
    // A disc on each corner and the edges in light grey.
    const QColor grey(Qt::lightGray);
    for (const QPointF handle :
         {QPointF(240, 135), QPointF(1680, 945), QPointF(960, 135), QPointF(240, 540)}) {
        const QRgb pixel = image.pixel(grabPoint(handle));
        EXPECT_TRUE(within(qRed(pixel), grey.red(), 6) && within(qGreen(pixel), grey.green(), 6) &&
                    within(qBlue(pixel), grey.blue(), 6))
            << handle.x() << "," << handle.y() << " " << std::hex << pixel;
    }
}

} // namespace
