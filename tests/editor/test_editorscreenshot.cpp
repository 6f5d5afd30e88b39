// The editor page and its dock with a real photograph, written to the output folder:
// editor_before_after_<ratio>x.png (a tool result beside the original) and
// editor_crop_<ratio>x.png (the Crop panel with a 16:9 crop). Under Xvfb with
// QT_QPA_PLATFORM=xcb these are the on-screen pictures.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqcropframe.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPalette>

using namespace editortest;

namespace {

// A warm, faded tone: every pixel changes, so the panes differ visibly.
class WarmTone : public IQBaseEngineController
{
public:
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        for (size_t i = 0; i < size_t(dst->width) * size_t(dst->height); ++i) {
            uchar *p = dst->data + i * 3;
            const int grey = (p[0] + p[1] * 2 + p[2]) / 4;
            p[2] = uchar(std::min(255, grey + 40));
            p[1] = uchar(std::min(255, grey + 15));
            p[0] = uchar(std::max(0, grey - 20));
        }
        return 0;
    }
};

// The main window's theme: the dark sheet, and the application palette made from the
// colour of its first rule; the palette goes back when the test ends.
struct Theme
{
    explicit Theme(QWidget *window) : saved(QApplication::palette())
    {
        QFile sheet(QStringLiteral(":/qss/psblack.css"));
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
        window->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QApplication::setPalette(QPalette(QColor(0x22, 0x22, 0x22)));
    }
    ~Theme() { QApplication::setPalette(saved); }

    const QPalette saved;
};

QImage paneGrab(GraphicsImageViewer *viewer)
{
    return viewer->viewport()->grab().toImage();
}

TEST(Screenshot, EditorBeforeAndAfterSideBySide)
{
    EditorRig rig(QSize(1400, 700));
    const Theme theme(&rig.window);
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    rig.page->setDataSource(source);
    rig.runAndWait(std::make_shared<WarmTone>(), source);
    rig.page->toggleBeforeAndAfter();
    ASSERT_TRUE(rig.page->isBeforeVisible());
    QCoreApplication::processEvents();

    const QPixmap shot = rig.window.grab();
    EXPECT_TRUE(shot.save(
        testutil::outputPath(QStringLiteral("editor_before_after_%1x.png").arg(shot.devicePixelRatio()))));

    // Both panes show the photograph; their pixels differ.
    BAImageViewerWidget *pair = rig.page->viewers();
    GraphicsImageViewer *after = pair->afterViewer();
    const auto viewers = pair->findChildren<GraphicsImageViewer *>();
    ASSERT_EQ(viewers.size(), 2);
    GraphicsImageViewer *before = viewers[0] == after ? viewers[1] : viewers[0];
    EXPECT_TRUE(before->isVisible());
    EXPECT_LT(before->mapTo(&rig.window, QPoint()).x(), after->mapTo(&rig.window, QPoint()).x());
    const QImage left = paneGrab(before);
    const QImage right = paneGrab(after);
    // The panes split the width, one pixel apart at most.
    EXPECT_LE(std::abs(before->width() - after->width()), 1);
    const QPoint centre(left.width() / 2, left.height() / 2);
    EXPECT_NE(left.pixel(centre), right.pixel(centre));
    const QRgb warm = right.pixel(centre);
    EXPECT_GT(qRed(warm), qBlue(warm));
}

TEST(Screenshot, EditorCropPanel)
{
    EditorRig rig(QSize(1400, 700));
    const Theme theme(&rig.window);
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    rig.page->setDataSource(source);
    rig.choose(IQToolCrop);
    rig.dock->frame(IQToolCrop)
        ->findChild<QComboBox *>(QStringLiteral("comboBox"))
        ->setCurrentIndex(IQCropRatio16x9);
    QCoreApplication::processEvents();
    const QPixmap shot = rig.window.grab();
    EXPECT_TRUE(
        shot.save(testutil::outputPath(QStringLiteral("editor_crop_%1x.png").arg(shot.devicePixelRatio()))));
    EXPECT_EQ(rig.page->resultViewer()->cropRect(), QRect(0, 0, 868, 488));
}

} // namespace
