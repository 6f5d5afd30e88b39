// The main window at 1600 × 1000 with a portrait opened in the editor and Face Clean
// current after a few changes, written to the output folder as
// mainwindow_faceclean.png. Under Xvfb with QT_QPA_PLATFORM=xcb this is the on-screen
// picture.
#include "iqenginedatasource.h"
#include "iqfaceframe.h"
#include "iqtoolsframe.h"
#include "mainwindowfixture.h"
#include "qsliderwidget.h"
#include "testutil.h"
#include "translationtestsupport.h"

#include <QImage>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

using namespace mainwindowtest;

namespace {

class FaceCleanScreenshot : public MainWindowTest
{
protected:
    // The size is given in pixels, not points, so the text does not grow or shrink with the
    // screen's resolution and the picture stays comparable between machines.
    void beforeWindow() override
    {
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
        // The base class goes first, while the translators and the font are still in place; the
        // saved font comes back last.
        MainWindowTest::TearDown();
        translators.reset();
        QApplication::setFont(savedFont);
    }

    QFont savedFont;
    std::unique_ptr<translationtest::ScopedTranslators> translators;
};

TEST_F(FaceCleanScreenshot, PanelBesideARetouchedPortrait)
{
    // messi5.jpg enlarged, so that the face kit finds its face.
    const QString portrait = testutil::outputPath(QStringLiteral("portrait_faceclean.jpg"));
    ASSERT_TRUE(QImage(testutil::dataPath(QStringLiteral("messi5.jpg")))
                    .scaled(1920, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(portrait, "JPG", 95));
    window->resize(1600, 1000);
    // A window system may apply a resize later than the call, so the size is waited for before
    // anything is opened.
    ASSERT_TRUE(testutil::waitFor([this] { return window->size() == QSize(1600, 1000); }));
    browser()->appendFiles({portrait});
    pages()->setCurrentIndex(MainWindow::BrowserPage);
    QCoreApplication::processEvents();
    action(QStringLiteral("Edit"))->trigger();
    ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));

    tools()->toolButton(IQToolFaceClean)->click();
    auto *panel = qobject_cast<IQFaceFrame *>(tools()->frame(IQToolFaceClean));
    ASSERT_NE(panel, nullptr);
    // The faces are searched for on the job thread.
    ASSERT_TRUE(testutil::waitFor(
        [panel] { return !panel->findChild<QWidget *>(QStringLiteral("faceWidget"))->isHidden(); }, 60000))
        << "no face found";

    // Created only after the face was found, so pictures processed before the changes are not
    // counted.
    QSignalSpy shown(editor(), &IQEditingFrame::imageProcessed);
    // Goes through the spin box inside the named slider widget, as a typed value would. The names
    // must exist in the panel, since the results of findChild are used unchecked.
    const auto enter = [panel](const char *widget, int value) {
        panel->findChild<QSliderWidget *>(QLatin1String(widget))
            ->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"))
            ->setValue(value);
    };
    enter("skinSoftenWidget", 80);
    enter("skinBrightnessWidget", 60);
    enter("skinShineWidget", 40);
    ASSERT_TRUE(testutil::waitFor([&] { return shown.count() >= 1; }, 30000));
    // The wait above ends with the first processed picture, which may not yet show all three
    // changes; this pause leaves time for later ones before the window is grabbed.
    testutil::settle(1500);

    QCoreApplication::processEvents();
    const QPixmap shot = window->grab();
    EXPECT_TRUE(shot.save(testutil::outputPath(QStringLiteral("mainwindow_faceclean.png"))));
    // A grabbed pixmap is measured in device pixels: at a ratio of 2 it has 3200 × 2000.
    EXPECT_EQ(shot.size(), QSize(1600, 1000) * window->devicePixelRatio());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(editor()->isModified());
}

} // namespace
