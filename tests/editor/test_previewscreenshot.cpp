// The AI Retouch, AI Cartoonization and AI Style Transfer panels beside the editor page
// with a real photograph after one run, written to the output folder as
// panel_<name>_<ratio>x.png. Under Xvfb with QT_QPA_PLATFORM=xcb these are the on-screen
// pictures.
#include "previewpanelfixture.h"

#include <QFile>
#include <QPalette>

#include <algorithm>
#include <cmath>

using namespace editortest;

namespace {

// The main window's dark sheet and palette; the palette goes back when the test ends.
struct DarkTheme
{
    explicit DarkTheme(QWidget *window) : saved(QApplication::palette())
    {
        QApplication::setPalette(QPalette(QColor(0x22, 0x22, 0x22)));
        QFile sheet(QStringLiteral(":/qss/psblack.css"));
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
        window->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    ~DarkTheme() { QApplication::setPalette(saved); }

    const QPalette saved;
};

class PreviewPanelScreenshot : public ::testing::TestWithParam<PanelCase>
{};

TEST_P(PreviewPanelScreenshot, PanelBesideTheEditorAfterARun)
{
    const PanelCase &c = GetParam();
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    PanelRig rig(c, source);
    const DarkTheme theme(&rig.window);
    rig.window.resize(1200, 760);
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_TRUE(rig.clickAndWait(c.firstMode));
    QCoreApplication::processEvents();

    const QPixmap shot = rig.window.grab();
    const double ratio = shot.devicePixelRatio();
    EXPECT_TRUE(shot.save(testutil::outputPath(QStringLiteral("panel_%1_%2x.png").arg(c.name).arg(ratio))));

    const QImage image = shot.toImage();
    const auto pixelAt = [&](QWidget *widget, QPoint local) {
        return image.pixel((QPointF(widget->mapTo(&rig.window, local)) * ratio).toPoint());
    };
    for (const int id : c.ids) {
        PixmapTextButton *button = rig.button(id);
        ASSERT_TRUE(button->isVisible()) << id;
        // The thumbnail, half its 96-pixel size, 14 pixels from the left.
        const QRgb thumbnail = pixelAt(button, QPoint(14 + 24, button->height() / 2));
        EXPECT_GT(std::abs(qRed(thumbnail) - 0x22) + std::abs(qGreen(thumbnail) - 0x22) +
                      std::abs(qBlue(thumbnail) - 0x22),
                  30)
            << "no thumbnail on button " << id;
        // The blue border of the checked button only. The antialiased 1-pixel line on the
        // button's edge covers the top half of its first row, which at a ratio of 1.5 can
        // leave a quarter of a device row: the bluest device row of that logical row is
        // read, and a quarter of (67, 156, 243) over the grey fill is blue by 44 over red.
        const QPointF top = QPointF(button->mapTo(&rig.window, QPoint(button->width() / 2, 0))) * ratio;
        int blueOverRed = -255;
        for (int y = int(std::floor(top.y())); y < int(std::ceil(top.y() + ratio)); ++y) {
            const QRgb p = image.pixel(qRound(top.x()), y);
            blueOverRed = std::max(blueOverRed, qBlue(p) - qRed(p));
        }
        EXPECT_EQ(blueOverRed > 30, id == c.firstMode) << "border of button " << id << ": " << blueOverRed;
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, PreviewPanelScreenshot, ::testing::ValuesIn(panelCases()), panelCaseName);

} // namespace
