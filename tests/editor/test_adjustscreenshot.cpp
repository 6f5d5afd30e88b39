// The Adjust panel beside the editor page with a real photograph after a few changes,
// written to the output folder as panel_Adjust_<ratio>x.png. Under Xvfb with
// QT_QPA_PLATFORM=xcb this is the on-screen picture.
#include "adjustpanelfixture.h"
#include "editinggraphicsimageviewer.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTranslator>

using namespace editortest;

namespace {

TEST(AdjustPanelScreenshot, PanelBesideAnAdjustedPhoto)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    const QPalette saved = QApplication::palette();
    // The palette first: it reaches the panel's scroll area only before the sheet is applied.
    QApplication::setPalette(QPalette(QColor(0x22, 0x22, 0x22)));
    const QString path = testutil::dataPath(QStringLiteral("building.jpg"));
    {
        AdjustRig rig(openImage<CountingSource>(readPicture(path), path), {IQToolFilters}, QSize(1200, 900));
        QFile sheet(QStringLiteral(":/qss/psblack.css"));
        ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
        rig.window.setStyleSheet(QString::fromUtf8(sheet.readAll()));

        rig.enter(EXPOSURE_NAME, 35);
        rig.enter(TEMPERATURE_NAME, 7200);
        rig.enter(VIGNETTING_NAME, 60);
        rig.enter(SATURATION_NAME, 25);
        rig.settle();
        ASSERT_FALSE(rig.results.empty());
        QCoreApplication::processEvents();

        const QPixmap shot = rig.window.grab();
        const double ratio = shot.devicePixelRatio();
        EXPECT_TRUE(shot.save(testutil::outputPath(QStringLiteral("panel_Adjust_%1x.png").arg(ratio))));

        const QImage image = shot.toImage();
        const auto pixelAt = [&](QWidget *widget, QPoint local) {
            return image.pixel((QPointF(widget->mapTo(&rig.window, local)) * ratio).toPoint());
        };
        // Every group title is on screen, in the panel's column.
        for (const char *action : {"adjust", "colorFilter", "denoise"}) {
            QToolBoxWidget *group = rig.group(action);
            EXPECT_TRUE(group->isVisible()) << action;
            EXPECT_GE(group->mapTo(&rig.window, QPoint()).x(), rig.panel->mapTo(&rig.window, QPoint()).x());
        }
        // The histogram draws light bars on its dark ground.
        QHistogramWidget *histogram = rig.histogram();
        bool bar = false;
        for (int x = 0; x < histogram->width() && !bar; x += 2)
            bar = qGray(pixelAt(histogram, QPoint(x, histogram->height() - 2))) > 150;
        EXPECT_TRUE(bar);
        // The adjusted photo fills the result pane.
        QWidget *viewer = rig.page->resultViewer()->viewport();
        const QRgb centre = pixelAt(viewer, viewer->rect().center());
        EXPECT_NE(centre, qRgb(0x22, 0x22, 0x22)) << "no photo in the result pane";
        // The scroll area carries the dark palette, not a light default.
        auto *scroll = rig.panel->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        const QRgb ground = pixelAt(
            scroll->viewport(), QPoint(scroll->viewport()->width() - 3, scroll->viewport()->height() - 3));
        EXPECT_LT(qGray(ground), 100);
    }
    QApplication::setPalette(saved);
}

} // namespace
