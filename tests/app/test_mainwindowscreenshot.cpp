// The main window at 1600 × 1000 on each page, written to the output folder:
// mainwindow_start.png, mainwindow_browser.png and mainwindow_editor.png, the Filters panel
// beside a filtered photo, mainwindow_filters.png, and Face Mosaic with two faces,
// mainwindow_facemosaic.png. Under Xvfb with QT_QPA_PLATFORM=xcb these are the on-screen
// pictures.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "iqeffectenginecontroller.h"
#include "iqeffectframe.h"
#include "iqenginedatasource.h"
#include "iqfacemaskframe.h"
#include "iqgraphicsrectitem.h"
#include "mainwindowfixture.h"
#include "pixmaptextbutton.h"
#include "testutil.h"
#include "translationtestsupport.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QListView>
#include <QPixmap>

using namespace mainwindowtest;

namespace {

// In English, in the application's font, as start-up sets them up before the window.
class MainWindowScreenshot : public MainWindowTest
{
protected:
    // Font and language are both process-wide state, so they are set before the window is built
    // and its widgets take their text and metrics from them.
    void beforeWindow() override
    {
        // Kept so that TearDown() can put it back; without it, later tests in the same process
        // would run with 13-pixel Arial.
        savedFont = QApplication::font();
        QFont font;
        font.setFamily(QStringLiteral("Arial"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        IQSettings::instance()->setLanguage(QLocale::English);
        translators = std::make_unique<translationtest::ScopedTranslators>();
    }

    void TearDown() override
    {
        // The set-up is undone in reverse order: the base fixture first, then the translators,
        // then the font.
        MainWindowTest::TearDown();
        translators.reset();
        QApplication::setFont(savedFont);
    }

    // Handles pending events first, so that queued layout and page changes are in the picture. The
    // image returned holds the same pixels that were saved, so a test can check what was written.
    // A failed save is recorded with EXPECT, and the caller still gets its image.
    QImage shoot(const QString &name)
    {
        QCoreApplication::processEvents();
        const QPixmap shot = window->grab();
        EXPECT_TRUE(shot.save(testutil::outputPath(name)));
        return shot.toImage();
    }

    QFont savedFont;
    std::unique_ptr<translationtest::ScopedTranslators> translators;
};

// Each colour channel must lie below 0x40: (63, 63, 63) is dark and (64, 0, 0) is not. Alpha is
// ignored.
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 0x40 && qGreen(pixel) < 0x40 && qBlue(pixel) < 0x40;
}

TEST_F(MainWindowScreenshot, EachPageAt1600x1000)
{
    window->resize(1600, 1000);
    // Under a real window system a resize may take effect later, so the size is waited for before
    // a picture is taken.
    ASSERT_TRUE(testutil::waitFor([this] { return window->size() == QSize(1600, 1000); }));

    const QImage start = shoot(QStringLiteral("mainwindow_start.png"));
    // The grabbed picture is counted in device pixels: at a ratio of 2 it is 3200 × 2000.
    EXPECT_EQ(start.size(), QSize(1600, 1000) * window->devicePixelRatio());
    // The point comes from the picture's own size, so it marks the same spot at every device pixel
    // ratio; at a ratio of 1 it is (400, 500).
    EXPECT_TRUE(isDark(start.pixel(start.width() / 4, start.height() / 2)));

    importPhotos({QStringLiteral("building.jpg"), QStringLiteral("butterfly.jpg"),
                  QStringLiteral("fruits.jpg"), QStringLiteral("messi5.jpg"),
                  QStringLiteral("smarties.png")});
    auto *list = browser()->findChild<QListView *>();
    ASSERT_TRUE(list);
    // Let the thumbnails decode.
    testutil::settle(1500);
    shoot(QStringLiteral("mainwindow_browser.png"));

    openInEditor(QStringLiteral("building.jpg"));
    testutil::settle(500);
    const QImage edited = shoot(QStringLiteral("mainwindow_editor.png"));
    // The photograph fills the middle: not the dark background.
    const QPoint middle =
        editor()->mapTo(window.get(), editor()->rect().center()) * window->devicePixelRatio();
    // The centre was mapped to the window in logical pixels and then scaled to match the picture:
    // (800, 500) becomes (1600, 1000) at a ratio of 2.
    EXPECT_FALSE(isDark(edited.pixel(middle)));
}

} // namespace

// The Filters panel beside the photo it filtered: mainwindow_filters.png.
TEST_F(MainWindowScreenshot, FiltersPanelBesideAFilteredPhoto)
{
    window->resize(1600, 1000);
    ASSERT_TRUE(testutil::waitFor([this] { return window->size() == QSize(1600, 1000); }));
    importPhotos({QStringLiteral("fruits.jpg")});
    openInEditor(QStringLiteral("fruits.jpg"));
    tools()->toolButton(IQToolFilters)->click();
    auto *panel = qobject_cast<IQEffectFrame *>(tools()->frame(IQToolFilters));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    // Previews still being made would be missing from the picture, so they must all be finished
    // before the click.
    ASSERT_TRUE(testutil::waitFor([panel] { return !panel->previewsPending(); }, 20000));
    // This copy keeps its pixels when the viewer moves on to another image, which makes it the
    // reference for the wait below.
    const QImage before = editor()->viewers()->afterImage();

    QTest::mouseClick(panel->button(IQEffectEngineController::EffectLomo), Qt::LeftButton);
    // Both conditions are needed. No modal dialog may be open yet right after the click, and a
    // changed image alone could leave a dialog active when the picture is taken.
    ASSERT_TRUE(testutil::waitFor(
        [&] { return !QApplication::activeModalWidget() && editor()->viewers()->afterImage() != before; },
        20000));
    testutil::settle(500);
    const QImage shot = shoot(QStringLiteral("mainwindow_filters.png"));
    EXPECT_EQ(shot.size(), QSize(1600, 1000) * window->devicePixelRatio());
    EXPECT_TRUE(panel->button(IQEffectEngineController::EffectLomo)->isChecked());
}

TEST_F(MainWindowScreenshot, FaceMosaicWithOneFacePixelatedAndTheOtherBlurred)
{
    window->resize(1600, 1000);
    ASSERT_TRUE(testutil::waitFor([this] { return window->size() == QSize(1600, 1000); }));
    // Two faces for the face kit's detector: the footballer twice.
    const QImage messi(testutil::dataPath(QStringLiteral("messi5.jpg")));
    // A new QImage starts with undefined pixels; the two draws below cover the left and the right
    // half completely.
    QImage pair(messi.width() * 2, messi.height(), QImage::Format_RGB32);
    QPainter painter(&pair);
    painter.drawImage(0, 0, messi);
    painter.drawImage(messi.width(), 0, messi.mirrored(true, false));
    painter.end();
    const QString path = testutil::outputPath(QStringLiteral("two_faces.png"));
    ASSERT_TRUE(pair.save(path));
    browser()->appendFiles({path});
    pages()->setCurrentIndex(MainWindow::BrowserPage);
    QCoreApplication::processEvents();
    action(QStringLiteral("Edit"))->trigger();
    ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));

    tools()->toolButton(IQToolFaceMosaic)->click();
    auto *panel = qobject_cast<IQFaceMaskFrame *>(tools()->frame(IQToolFaceMosaic));
    ASSERT_NE(panel, nullptr);
    // The faces are searched for on the job thread.
    testutil::waitFor([panel] { return panel->faceMasks().size() == 2; }, 60000);
    // The result of the wait is not checked; after a time-out this line stops the test and reports
    // how many faces were found.
    ASSERT_EQ(panel->faceMasks().size(), 2);
    // Waits for the job that the click started and then delivers its queued results, so that each
    // click works on the finished outcome of the one before.
    auto click = [&](const char *name) {
        panel->findChild<QCheckBox *>(QLatin1String(name))->click();
        editor()->currentDataSource()->waitForDone();
        QCoreApplication::processEvents();
    };
    click("mosaicChck");
    click("highChck");
    // Faces count from 0, so this is the second one. The types expected below, 1 for the first
    // face and 2 for the second, show that a choice changes the selected face only.
    panel->selectFace(1);
    click("glassChck");
    click("highChck");
    testutil::settle(300);
    const QList<IQGraphicsRectItem *> &boxes = editor()->resultViewer()->faceItems();
    // Must hold before boxes[0] and boxes[1] are read, as an index past the end is not allowed.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0]->isVisible() && boxes[1]->isVisible());
    EXPECT_EQ(panel->faceMasks()[0].type, 1);
    EXPECT_EQ(panel->faceMasks()[1].type, 2);
    shoot(QStringLiteral("mainwindow_facemosaic.png"));
}
