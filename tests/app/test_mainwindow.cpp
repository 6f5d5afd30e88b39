/*
 * Drives the main window through its actions, buttons, mouse and drop events and checks the
 * visible result: page, toolbars, titles, status text and dialogs. Importing photos leads from the
 * start page to the browser, opening one leads to the editor, and Thumbnails leads back, with a
 * save prompt if there are edits. Calls that open a modal dialog block, so a ModalAnswerer with
 * its handlers is created before the triggering line. Some tests emit widget signals by hand to
 * reach the window's reactions alone. The last test compares pixels of the window on screen.
 */
#include "baimageviewerwidget.h"
#include "iqbaseenginecontroller.h"
#include "iqbgrdata.h"
#include "iqenginedatasource.h"
#include "iqidentity.h"
#include "iqlanguagetable.h"
#include "iqweblinks.h"
#include "mainwindowfixture.h"
#include "modalanswerer.h"
#include "orbenv.h"
#include "qdoubleslider.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>

using namespace mainwindowtest;

namespace {

// A tool that paints the whole picture red.
class PaintRed : public IQBaseEngineController
{
public:
    // Fills the buffer as packed rows of 3 bytes per pixel in the order blue, green, red, so 255
    // in the third byte is pure red. For an 868 pixel wide picture the second row starts at byte
    // 2604.
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        // Both sides are widened before multiplying, so a large picture cannot overflow int.
        for (size_t i = 0; i < size_t(dst->width) * size_t(dst->height); ++i) {
            uchar *pixel = dst->data + i * 3;
            pixel[0] = 0;
            pixel[1] = 0;
            pixel[2] = 255;
        }
        return 0;
    }
};

// Looks at the centre pixel alone. A null image counts as not red, so the function can be polled
// before a picture has arrived.
bool isRed(const QImage &image)
{
    return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) == qRgb(255, 0, 0);
}

// Every resource the shell names, at the size it is drawn for.
TEST(MainWindowResources, EveryNamedResourceLoads)
{
    // Resource paths are case-sensitive, so the mixed spellings have to match the resource names
    // exactly.
    const char *const toolbarIcons[] = {"icon_add",
                                        "icon_remove",
                                        "icon_remove_disable",
                                        "icon_batch",
                                        "icon_batch_disable",
                                        "icon_grid",
                                        "icon_saveas",
                                        "icon_ba",
                                        "icon_ba_pressed",
                                        "Icon_BAN",
                                        "Icon_BAC",
                                        "Icon_BAD",
                                        "rotate-left",
                                        "rotate-left-D",
                                        "rotate-right",
                                        "rotate-right-D",
                                        "icon_actual_size",
                                        "icon_fitin",
                                        "icon-close",
                                        "icon-maximize",
                                        "icon-minus",
                                        "icon-menu",
                                        "icon_expand"};
    for (const char *name : toolbarIcons) {
        SCOPED_TRACE(name);
        const QImage normal(QStringLiteral(":/cg/icon/%1.png").arg(QLatin1String(name)));
        // Qt uses the @2x file on high-resolution screens. It is loaded here by name, and size()
        // counts its pixels, so it must measure 32 x 32 for a 16 x 16 icon.
        const QImage large(QStringLiteral(":/cg/icon/%1@2x.png").arg(QLatin1String(name)));
        EXPECT_EQ(normal.size(), QSize(16, 16));
        EXPECT_EQ(large.size(), QSize(32, 32));
        EXPECT_TRUE(normal.hasAlphaChannel());
    }

    // An empty size is an invalid QSize, and such an entry is checked for loading only.
    const struct
    {
        const char *path;
        QSize size;
    } others[] = {
        {":/cg/icon/icon_retouch_24.png", {40, 40}},
        {":/cg/icon/icon_retouch.png", {192, 192}},
        {":/cg/icon/icon_loading.png", {}},
        {":/cg/icon/icon_loading_error.png", {}},
        {":/cg/icon/restore_small.png", {16, 16}},
        {":/cg/icon/Icon_ex.png", {}},
        {":/cg/icon/Icon_ret.png", {}},
        {":/cg/icon/CK_OnOff1.png", {}},
        {":/cg/icon/CK_OnOff2.png", {}},
    };
    for (const auto &resource : others) {
        SCOPED_TRACE(resource.path);
        const QImage image(QString::fromLatin1(resource.path));
        ASSERT_FALSE(image.isNull());
        if (resource.size.isValid())
            EXPECT_EQ(image.size(), resource.size);
    }
    // Eight tools in two states make 16 files, such as "adjust_N.png" and "adjust_H.png".
    for (const char *tool : {"adjust", "face", "mosaic", "filters", "style", "crop", "ai", "cartoon"}) {
        for (const char *state : {"N", "H"}) {
            const QString path =
                QStringLiteral(":/cg/icon/%1_%2.png").arg(QLatin1String(tool), QLatin1String(state));
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }

    // The title icon is named without its suffix; the reader finds it.
    EXPECT_EQ(QPixmap(QStringLiteral(":/cg/icon/icon_retouch_24")).size(), QSize(40, 40));

    QFile sheet(QStringLiteral(":/qss/psblack.css"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The sheet has to begin with this rule in exactly this spelling, which is 28 bytes long. The
    // window's palette is expected to match its colour.
    EXPECT_EQ(sheet.read(28), QByteArray("QPalette{background:#222222}"));
}

TEST_F(MainWindowTest, StartsOnTheStartPageWithOnlyTheTitleRowShown)
{
    EXPECT_EQ(page(), MainWindow::StartPage);
    EXPECT_TRUE(startPage()->isVisible());
    for (const char *bar : {"browserToolBar", "editToolBar", "editorToolBar", "viewToolBar"})
        EXPECT_FALSE(toolBar(bar)->isVisible()) << bar;
    for (const char *bar : {"titleLeftBar", "titleRightBar"})
        EXPECT_TRUE(toolBar(bar)->isVisible()) << bar;
    EXPECT_FALSE(dock()->isVisible());
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_TRUE(window->statusBar()->isSizeGripEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere"));
    EXPECT_EQ(titleLabel()->text(), window->windowTitle());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->minimumSize(), QSize(960, 600));
    EXPECT_TRUE(window->acceptDrops());

    // The title row above a break, the four functional toolbars in the second row.
    EXPECT_TRUE(window->toolBarBreak(toolBar("browserToolBar")));
    EXPECT_FALSE(window->toolBarBreak(toolBar("titleRightBar")));

    // Actions are looked up by their text, so ids such as IDS_BEFORE_AFTER are matched as they
    // stand. An empty key sequence means that the action must have no shortcut.
    const struct
    {
        const char *text;
        bool enabled;
        QKeySequence shortcut;
    } actions[] = {
        {"Import", true, QKeySequence::Open},
        {"Remove", false, QKeySequence::Delete},
        {"Batch Noise Reduction", false, {}},
        {"Edit", true, {}},
        {"Thumbnails", true, {}},
        {"Save As", true, QKeySequence::SaveAs},
        {"Revert to Original", true, {}},
        {"View Original", true, {}},
        {"IDS_BEFORE_AFTER", true, {}},
        {"Rotate Left", true, {}},
        {"Rotate Right", true, {}},
        {"IDS_MENU_ACTUALSIZE", true, {}},
        {"IDS_MENU_FITIN", true, {}},
    };
    for (const auto &expected : actions) {
        SCOPED_TRACE(expected.text);
        QAction *act = action(QString::fromLatin1(expected.text));
        ASSERT_TRUE(act);
        EXPECT_EQ(act->isEnabled(), expected.enabled);
        EXPECT_EQ(act->shortcut(), expected.shortcut);
    }
    // Asks for the icon's disabled mode, which has to use its own picture and not one that Qt
    // greys out from the normal icon.
    EXPECT_TRUE(showsIcon(action(QStringLiteral("Remove"))->icon(),
                          QStringLiteral(":/cg/icon/icon_remove_disable.png"), QIcon::Disabled));
    EXPECT_TRUE(showsIcon(action(QStringLiteral("Rotate Left"))->icon(),
                          QStringLiteral(":/cg/icon/rotate-left-D.png"), QIcon::Disabled));
}

TEST_F(MainWindowTest, AppliesTheStyleSheetAndThePaletteOfItsFirstRule)
{
    QFile file(QStringLiteral(":/qss/psblack.css"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file must be applied unchanged, not just the rule that the palette is taken from.
    EXPECT_EQ(qApp->styleSheet(), QString::fromLatin1(file.readAll()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#222222")));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), QColor(QStringLiteral("#222222")));
    // Pages that the sheet leaves alone still paint dark.
    const QImage shot = startPage()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(QStringLiteral("#222222")));
}

// Which toolbars and dock show, and the editor actions' states, for each page and tool.
TEST_F(MainWindowTest, ShowsThePartsOfTheCurrentPageAndTool)
{
    struct Expected
    {
        const char *step;
        // The toolbars switch in pairs: editorBars covers editorToolBar and viewToolBar,
        // browserBars covers browserToolBar and editToolBar.
        bool dock, editorBars, browserBars;
        bool beforeAfter, rotate;
        // The steps below expect Icon_BAN while the before picture is hidden, Icon_BAC while it is
        // shown and Icon_BAD while the action is disabled.
        const char *beforeAfterIcon;
    };
    const auto check = [this](const Expected &expected) {
        SCOPED_TRACE(expected.step);
        EXPECT_EQ(dock()->isVisible(), expected.dock);
        EXPECT_EQ(toolBar("editorToolBar")->isVisible(), expected.editorBars);
        EXPECT_EQ(toolBar("viewToolBar")->isVisible(), expected.editorBars);
        EXPECT_EQ(toolBar("browserToolBar")->isVisible(), expected.browserBars);
        EXPECT_EQ(toolBar("editToolBar")->isVisible(), expected.browserBars);
        EXPECT_EQ(action(QStringLiteral("IDS_BEFORE_AFTER"))->isEnabled(), expected.beforeAfter);
        EXPECT_EQ(action(QStringLiteral("Rotate Left"))->isEnabled(), expected.rotate);
        EXPECT_EQ(action(QStringLiteral("Rotate Right"))->isEnabled(), expected.rotate);
        EXPECT_TRUE(action(QStringLiteral("View Original"))->isEnabled());
        EXPECT_TRUE(
            showsIcon(action(QStringLiteral("IDS_BEFORE_AFTER"))->icon(),
                      QStringLiteral(":/cg/icon/%1.png").arg(QLatin1String(expected.beforeAfterIcon))));
        EXPECT_TRUE(toolBar("titleLeftBar")->isVisible());
    };

    // Both editor actions are already enabled here although no picture is open; it is the Crop
    // tool that disables them, not the page.
    check({"start page", false, false, false, true, true, "Icon_BAN"});
    importPhotos({QStringLiteral("building.jpg"), QStringLiteral("fruits.jpg")});
    check({"browser", false, false, true, true, true, "Icon_BAN"});

    openInEditor(QStringLiteral("butterfly.jpg"));
    check({"editor, Adjust", true, true, false, true, true, "Icon_BAN"});
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);

    action(QStringLiteral("IDS_BEFORE_AFTER"))->trigger();
    ASSERT_TRUE(editor()->isBeforeVisible());
    check({"editor, before shown", true, true, false, true, true, "Icon_BAC"});

    // Crop editing shows the result alone.
    tools()->toolButton(IQToolCrop)->click();
    check({"editor, Crop", true, true, false, false, false, "Icon_BAD"});
    // Disabled: a trigger does not toggle the panes.
    action(QStringLiteral("IDS_BEFORE_AFTER"))->trigger();
    EXPECT_FALSE(editor()->isBeforeVisible());

    tools()->toolButton(IQToolAdjust)->click();
    // Leaving Crop enables the action again but does not bring back the before picture that was
    // visible earlier, hence the plain icon.
    check({"editor, back to Adjust", true, true, false, true, true, "Icon_BAN"});
    action(QStringLiteral("IDS_BEFORE_AFTER"))->trigger();
    check({"editor, before shown again", true, true, false, true, true, "Icon_BAC"});
    action(QStringLiteral("IDS_BEFORE_AFTER"))->trigger();
    check({"editor, before hidden", true, true, false, true, true, "Icon_BAN"});

    // Rotation stays disabled off the editor when the editor was left on Crop.
    tools()->toolButton(IQToolCrop)->click();
    action(QStringLiteral("Thumbnails"))->trigger();
    ASSERT_EQ(page(), MainWindow::BrowserPage);
    check({"browser after Crop", false, false, true, false, false, "Icon_BAD"});
}

TEST_F(MainWindowTest, SelectionAndCountEnableTheBrowserCommands)
{
    QAction *remove = action(QStringLiteral("Remove"));
    QAction *batch = action(QStringLiteral("Batch Noise Reduction"));
    QAction *edit = action(QStringLiteral("Edit"));

    // Adding files selects the first row.
    importPhotos(
        {QStringLiteral("building.jpg"), QStringLiteral("fruits.jpg"), QStringLiteral("messi5.jpg")});
    EXPECT_EQ(statusText(), QStringLiteral("3 Photo(s)"));
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    auto *list = browser()->findChild<QListView *>();
    ASSERT_TRUE(list);
    list->clearSelection();
    // Lets pending events run, so that the window has reacted to the selection change before its
    // actions are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(batch->isEnabled());
    EXPECT_FALSE(edit->isEnabled());

    // Adding files to an unselected list selects its first row again.
    importPhotos({QStringLiteral("butterfly.jpg")});
    EXPECT_EQ(statusText(), QStringLiteral("4 Photo(s)"));
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    // The count alone enables batch processing of every file.
    emit browser()->selectionCountChanged(0);
    emit browser()->countChanged(4);
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // A count of 0 alone is enough to leave the browser and clear the status text, although the
    // list still holds files.
    emit browser()->countChanged(0);
    EXPECT_FALSE(batch->isEnabled());
    EXPECT_EQ(page(), MainWindow::StartPage);
    EXPECT_EQ(statusText(), QString());
}

TEST_F(MainWindowTest, RemovingTheLastPhotoReturnsToTheStartPage)
{
    importPhotos({QStringLiteral("building.jpg")});
    ASSERT_EQ(statusText(), QStringLiteral("1 Photo(s)"));
    action(QStringLiteral("Remove"))->trigger();
    // Polls the count because the removal need not be complete when trigger() returns.
    ASSERT_TRUE(testutil::waitFor([this] { return browser()->count() == 0; }));
    EXPECT_EQ(page(), MainWindow::StartPage);
    EXPECT_EQ(statusText(), QString());
    EXPECT_FALSE(action(QStringLiteral("Remove"))->isEnabled());
}

TEST_F(MainWindowTest, EditOpensTheEarliestSelectedPhotoAndThumbnailsGoesBack)
{
    importPhotos({QStringLiteral("building.jpg"), QStringLiteral("fruits.jpg")});
    openInEditor();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere - building.jpg"));
    EXPECT_EQ(titleLabel()->text(), window->windowTitle());
    // The status bar changes its meaning with the page: the size of the picture in the editor, the
    // number of photos in the browser.
    EXPECT_EQ(statusText(), QStringLiteral("868 x 600 IDS_PIX"));
    ASSERT_TRUE(editor()->currentDataSource());

    action(QStringLiteral("Thumbnails"))->trigger();
    EXPECT_EQ(page(), MainWindow::BrowserPage);
    // Going back releases the editor's data source, and the file name leaves the title with it.
    EXPECT_FALSE(editor()->currentDataSource());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere"));
    EXPECT_EQ(statusText(), QStringLiteral("2 Photo(s)"));
}

// The browser lists the selection from the latest pick back to the earliest; Edit opens
// the earliest.
TEST_F(MainWindowTest, EditOfThreeSelectedPhotosOpensTheFirstPicked)
{
    importPhotos(
        {QStringLiteral("building.jpg"), QStringLiteral("fruits.jpg"), QStringLiteral("messi5.jpg")});
    auto *list = browser()->findChild<QListView *>();
    ASSERT_TRUE(list);
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list. A failed ASSERT leaves just this lambda.
    const auto pick = [list](int row, Qt::KeyboardModifiers modifiers) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        ASSERT_TRUE(rect.isValid()) << row;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    };
    // Picks fruits.jpg, then building.jpg, then messi5.jpg. The selection lists them in reverse,
    // so Edit has to take its last entry, which is neither the first row nor the first in the
    // list.
    pick(1, Qt::NoModifier);
    pick(0, Qt::ControlModifier);
    pick(2, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(browser()->selectedFiles(), (QStringList{testutil::dataPath(QStringLiteral("messi5.jpg")),
                                                       testutil::dataPath(QStringLiteral("building.jpg")),
                                                       testutil::dataPath(QStringLiteral("fruits.jpg"))}));
    action(QStringLiteral("Edit"))->trigger();
    ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere - fruits.jpg"));
    EXPECT_EQ(statusText(), QStringLiteral("512 x 480 IDS_PIX"));
}

TEST_F(MainWindowTest, AnUnreadableFileShowsAToastAndStaysInTheBrowser)
{
    const QString broken = workDir() + QStringLiteral("/broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closed before the browser reads the file, so that the text is on disk.
    file.close();
    browser()->appendFiles({broken});
    pages()->setCurrentIndex(MainWindow::BrowserPage);
    // Stands in for the user's action in the list and asks the window to open the file.
    emit browser()->fileTriggered(broken);
    QCoreApplication::processEvents();
    EXPECT_EQ(page(), MainWindow::BrowserPage);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere"));
    bool toast = false;
    // The toast is found by its text among the window's labels, so the wording here must match the
    // message.
    for (QLabel *label : window->findChildren<QLabel *>())
        toast |= label->text() ==
                 QStringLiteral("The current file cannot be opened. It is either damaged or unsupported.");
    EXPECT_TRUE(toast);
}

TEST_F(MainWindowTest, EditorCommandsReachTheEditor)
{
    openInEditor();
    // Held for the whole test, so the rotation can be read straight from the source that the
    // commands act on.
    const auto source = editor()->currentDataSource();
    ASSERT_TRUE(source);

    action(QStringLiteral("Rotate Right"))->trigger();
    // Rotation is kept within one turn: right gives 90, one step left gives 0 and another gives
    // 270 instead of -90.
    EXPECT_EQ(source->transform().rotation, 90);
    action(QStringLiteral("Rotate Left"))->trigger();
    action(QStringLiteral("Rotate Left"))->trigger();
    EXPECT_EQ(source->transform().rotation, 270);
    ASSERT_TRUE(editor()->isModified());

    action(QStringLiteral("Revert to Original"))->trigger();
    EXPECT_EQ(source->transform().rotation, 0);
    EXPECT_FALSE(editor()->isModified());

    // The zoom commands and the editor's scale reach the percent field and the slider.
    action(QStringLiteral("IDS_MENU_ACTUALSIZE"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(zoomPercent()->text(), QStringLiteral("100 %"));
    action(QStringLiteral("IDS_MENU_FITIN"))->trigger();
    QCoreApplication::processEvents();
    // This works because building.jpg, at 868 x 600, does not come out at exactly 100 % when
    // fitted into this window.
    EXPECT_NE(zoomPercent()->text(), QStringLiteral("100 %"));

    auto *slider = window->findChild<QDoubleSlider *>(QStringLiteral("zoomSlider"));
    QSignalSpy scales(editor(), &IQBAImageFrame::scaleChanged);
    // Even with false as the second argument the slider passes its value on, as the scale reported
    // by the editor shows.
    slider->setValue(2.0, false);
    ASSERT_FALSE(scales.isEmpty());
    // The slider counts in steps of 1/10000, so the scale is compared with a tolerance.
    EXPECT_NEAR(scales.last().at(0).toDouble(), 2.0, 1e-3);
    EXPECT_EQ(zoomPercent()->text(), QStringLiteral("200 %"));
}

TEST_F(MainWindowTest, ZoomDisplayTruncatesAndDoesNotEchoToTheEditor)
{
    auto *slider = window->findChild<QDoubleSlider *>(QStringLiteral("zoomSlider"));
    QSignalSpy echoed(slider, qOverload<double>(&QDoubleSlider::valueChanged));

    emit editor()->scaleRangeChanged(0.25, 8.0);
    EXPECT_EQ(zoomPercent()->text(), QStringLiteral("25 %"));
    // The slider holds the scale as an integer times 10000: 0.25 becomes 2500 and 8.0 becomes
    // 80000.
    EXPECT_EQ(slider->minimum(), 2500);
    EXPECT_EQ(slider->maximum(), 80000);

    emit editor()->scaleChanged(0.755);
    // A scale of 0.755 is 75.5 percent. The text cuts this to 75 while the slider keeps the full
    // 7550.
    EXPECT_EQ(zoomPercent()->text(), QStringLiteral("75 %"));
    EXPECT_EQ(slider->value(), 7550);
    // The slider must follow the editor silently. A valueChanged here would send the scale back to
    // the editor that has just reported it.
    EXPECT_TRUE(echoed.isEmpty());
}

TEST_F(MainWindowTest, ViewOriginalShowsTheOriginalWhileHeld)
{
    openInEditor();
    const auto source = editor()->currentDataSource();
    // Paints the result red, so that it can be told from the original with one pixel.
    source->run(std::make_shared<PaintRed>());
    source->waitForDone();
    // The tool being done does not mean that the viewer shows its result yet, so the picture
    // itself is polled.
    ASSERT_TRUE(testutil::waitFor([this] { return isRed(editor()->viewers()->afterImage()); }));
    EXPECT_EQ(statusText(), QStringLiteral("868 x 600 IDS_PIX"));

    QAction *viewOriginal = action(QStringLiteral("View Original"));
    QToolButton *held = button("viewToolBar", QStringLiteral("View Original"));
    QSignalSpy clicked(held, &QToolButton::clicked);
    QTest::mousePress(held, Qt::LeftButton);
    EXPECT_TRUE(showsIcon(viewOriginal->icon(), QStringLiteral(":/cg/icon/icon_ba_pressed.png")));
    // While the button is held, the viewer for the result shows the original in its place.
    EXPECT_FALSE(isRed(editor()->viewers()->afterImage()));

    // Released away from the button: the button still gets the release.
    QTest::mouseRelease(held, Qt::LeftButton, {}, QPoint(-40, 10));
    EXPECT_TRUE(showsIcon(viewOriginal->icon(), QStringLiteral(":/cg/icon/icon_ba.png")));
    EXPECT_TRUE(isRed(editor()->viewers()->afterImage()));
    EXPECT_FALSE(held->isDown());
    // A release outside the button is no click, so the original has to be switched by press and
    // release. With clicked alone the viewer would stay on the original.
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(MainWindowTest, TheSavePromptKeepsTheEditorOrTheWindowOnCancel)
{
    openInEditor();
    action(QStringLiteral("Rotate Right"))->trigger();
    ASSERT_TRUE(editor()->isModified());

    // Shared by both prompts below, which must look the same whether the user goes back or closes
    // the window.
    const auto cancel = [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Corvane AI Glossmere"));
        EXPECT_EQ(box->text(), QStringLiteral("IDS_SAVE_PROMPT"));
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Save));
        box->button(QMessageBox::Cancel)->click();
    };
    {
        QGuiApplication::setApplicationDisplayName(productDisplayName());
        // Each answerer lives in its own block, so it is gone before the next one is created for
        // the next prompt.
        testutil::ModalAnswerer answerer(cancel);
        action(QStringLiteral("Thumbnails"))->trigger();
        EXPECT_TRUE(answerer.answered());
    }
    EXPECT_EQ(page(), MainWindow::EditorPage);
    EXPECT_TRUE(editor()->isModified());
    {
        testutil::ModalAnswerer answerer(cancel);
        // close() returns false when the window ignores the close event, which is how Cancel keeps
        // it open.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(answerer.answered());
    }
    EXPECT_TRUE(window->isVisible());
    {
        testutil::ModalAnswerer answerer([](QWidget *modal) {
            // Discard leaves the editor at once: no second handler is given for a Save As dialog.
            qobject_cast<QMessageBox *>(modal)->button(QMessageBox::Discard)->click();
        });
        action(QStringLiteral("Thumbnails"))->trigger();
    }
    EXPECT_EQ(page(), MainWindow::BrowserPage);
}

// Save in the prompt whose Save As writes nothing: the editor keeps the image and its edit,
// whether the user was going back to the browser or closing the window.
TEST_F(MainWindowTest, ASaveThatWritesNothingKeepsTheEdit)
{
    using Handler = testutil::ModalAnswerer::Handler;
    const QString outDir = workDir() + QStringLiteral("/out");
    openInEditor();
    action(QStringLiteral("Rotate Right"))->trigger();
    ASSERT_TRUE(editor()->isModified());
    const auto source = editor()->currentDataSource();

    // The handlers answer the dialogs in the order in which they open: first the save prompt, then
    // Save As, then the error box if writing fails.
    const Handler save = [](QWidget *modal) { clickMessageBox(modal, QMessageBox::Save); };
    const Handler cancelDialog = [](QWidget *dialog) {
        // The class is compared by its name at run time, so the test needs no more of the dialog
        // than its QDialog interface.
        ASSERT_STREQ(dialog->metaObject()->className(), "IQExportDialog");
        qobject_cast<QDialog *>(dialog)->reject();
    };
    // Accepted; the folder goes before the file is written.
    const Handler folderGone = [outDir](QWidget *dialog) {
        saveAsWith(dialog, QStringLiteral("photo"), QStringLiteral("PNG"));
        QDir(outDir).removeRecursively();
    };
    const Handler writeFailed = [](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Cannot write "))) << box->text().toStdString();
        clickMessageBox(modal, QMessageBox::Ok);
    };

    const struct
    {
        const char *name;
        bool close;
        QList<Handler> handlers;
    } cases[] = {
        {"back, Save As cancelled", false, {save, cancelDialog}},
        {"back, writing fails", false, {save, folderGone, writeFailed}},
        {"close, Save As cancelled", true, {save, cancelDialog}},
        {"close, writing fails", true, {save, folderGone, writeFailed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Made again in each round, because the handler for a failed write deletes the folder.
        ASSERT_TRUE(QDir().mkpath(outDir));
        // Points Save As at the work folder, so that the files land where the checks below look
        // for them.
        IQSettings::instance()->setLastSaveDir(outDir);
        {
            testutil::ModalAnswerer answerer(c.handlers);
            if (c.close)
                EXPECT_FALSE(window->close());
            else
                action(QStringLiteral("Thumbnails"))->trigger();
            // Equal counts prove that the whole chain of dialogs appeared, including the error box
            // after a failed write.
            EXPECT_EQ(answerer.answeredCount(), c.handlers.size());
        }
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(page(), MainWindow::EditorPage);
        // The same source object, still turned by 90 degrees, shows that the picture was neither
        // reloaded nor reset. The four rounds run on this one edit.
        EXPECT_EQ(editor()->currentDataSource(), source);
        EXPECT_TRUE(editor()->isModified());
        EXPECT_EQ(source->transform().rotation, 90);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Corvane AI Glossmere - building.jpg"));
        EXPECT_FALSE(QFileInfo::exists(outDir + QStringLiteral("/photo.png")));
    }

    // A save that writes goes on to the browser.
    ASSERT_TRUE(QDir().mkpath(outDir));
    {
        testutil::ModalAnswerer answerer(QList<Handler>{save, [](QWidget *dialog) {
                                                            saveAsWith(dialog, QStringLiteral("photo"),
                                                                       QStringLiteral("PNG"));
                                                        }});
        action(QStringLiteral("Thumbnails"))->trigger();
        EXPECT_EQ(answerer.answeredCount(), 2);
    }
    EXPECT_EQ(page(), MainWindow::BrowserPage);
    // The saved picture carries the rotation: 868 x 600 turned by 90 degrees is 600 x 868.
    EXPECT_EQ(QImageReader(outDir + QStringLiteral("/photo.png")).size(), QSize(600, 868));
}

// Commands that open a dialog: each one's dialog appears and is cancelled.
TEST_F(MainWindowTest, DialogCommandsOpenTheirDialogs)
{
    // Reports the class name of an unexpected dialog and still rejects it, so that a wrong dialog
    // does not block the test.
    const auto expectFileDialog = [](QWidget *modal) {
        EXPECT_TRUE(qobject_cast<QFileDialog *>(modal)) << modal->metaObject()->className();
        qobject_cast<QDialog *>(modal)->reject();
    };
    {
        testutil::ModalAnswerer answerer(expectFileDialog);
        // The click has to pass through the start page's own signal once before the window opens
        // the dialog.
        QSignalSpy selected(startPage(), &IQWizardFrame::select_file);
        QTest::mouseClick(startPage()->findChild<QPushButton *>(QStringLiteral("importButn")),
                          Qt::LeftButton);
        EXPECT_EQ(selected.size(), 1);
        EXPECT_EQ(answerer.answeredCount(), 1);
    }
    // Cancelling the file dialog imports nothing, so the start page stays.
    EXPECT_EQ(page(), MainWindow::StartPage);

    importPhotos({QStringLiteral("building.jpg")});
    {
        testutil::ModalAnswerer answerer(expectFileDialog);
        action(QStringLiteral("Import"))->trigger();
        EXPECT_EQ(answerer.answeredCount(), 1);
    }
    {
        testutil::ModalAnswerer answerer([](QWidget *modal) {
            // Only the class of the dialog is checked here before it is cancelled.
            EXPECT_STREQ(modal->metaObject()->className(), "IQBatchDenoiseDialog");
            qobject_cast<QDialog *>(modal)->reject();
        });
        action(QStringLiteral("Batch Noise Reduction"))->trigger();
        EXPECT_EQ(answerer.answeredCount(), 1);
    }

    openInEditor();
    {
        testutil::ModalAnswerer answerer([](QWidget *modal) {
            EXPECT_STREQ(modal->metaObject()->className(), "IQExportDialog");
            qobject_cast<QDialog *>(modal)->reject();
        });
        action(QStringLiteral("Save As"))->trigger();
        EXPECT_EQ(answerer.answeredCount(), 1);
    }
}

// QDesktopServices calls its handler by slot name, so this has to be a QObject with a
// moc-generated meta object. As the class is defined in a source file, the .moc include further
// down is needed to link it.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(MainWindowTest, TheHelpMenuHoldsLanguagesLinksAndAbout)
{
    QToolButton *menuButton = button("titleRightBar", QStringLiteral("Menu"));
    ASSERT_TRUE(menuButton);
    EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
    QMenu *help = menuButton->menu();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title(), QStringLiteral("IDS_HELP"));

    QStringList entries;
    // Separators are written as "-" so that the comparison also covers the grouping.
    for (QAction *entry : help->actions())
        entries.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Language"), QStringLiteral("-"),
                                    QStringLiteral("IDS_MENU_ONLINE_HELP"), QStringLiteral("IDS_MENU_FAQ"),
                                    QStringLiteral("IDS_MENU_CCS"), QStringLiteral("-"),
                                    QStringLiteral("IDS_ABOUT")}));
    // The indices count separators as well: 2 to 4 are the web links and 6 is the About entry.
    EXPECT_EQ(help->actions()[2]->shortcut(), QKeySequence(QKeySequence::HelpContents));
    EXPECT_EQ(help->actions()[6]->menuRole(), QAction::AboutRole);

    QMenu *languages = help->actions()[0]->menu();
    ASSERT_TRUE(languages);
    EXPECT_EQ(languages->actions().size(), 16);

    UrlCatcher catcher;
    // Collects the https links instead of opening a browser. The handler is removed again right
    // after the three triggers, while the catcher still exists.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    help->actions()[2]->trigger();
    help->actions()[3]->trigger();
    help->actions()[4]->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    IQWebLinks *links = OrbEnv::instance()->webLinks();
    // The order matters: the entries must lead to the guide, the FAQ and the support page, one
    // after the other.
    EXPECT_EQ(catcher.urls,
              (QList<QUrl>{QUrl(links->guideLink()), QUrl(links->faqLink()), QUrl(links->supportLink())}));

    // Set before the About entry is triggered, because the text of the box contains it. The value
    // is application-wide and is cleared at the end for other tests.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    help->actions()[6]->trigger();
    QMessageBox *box = nullptr;
    // The About box does not block, so no answerer is used; the test finds it among the window's
    // children.
    ASSERT_TRUE(testutil::waitFor([&] { return (box = window->findChild<QMessageBox *>()) != nullptr; }));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Corvane AI Glossmere"));
    EXPECT_TRUE(box->text().contains(QStringLiteral("Version: 1.2.3")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("/support")));
    EXPECT_TRUE(box->text().contains(copyrightLine()));
    box->close();
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(MainWindowTest, ChoosingALanguageStoresItAndAsksToRestart)
{
    QMenu *languages = button("titleRightBar", QStringLiteral("Menu"))->menu()->actions()[0]->menu();
    QAction *german = nullptr;
    for (QAction *entry : languages->actions()) {
        // The actions are told apart by the language value in their data, because their texts are
        // native names.
        if (entry->data().toInt() == QLocale::German)
            german = entry;
    }
    ASSERT_TRUE(german);
    testutil::ModalAnswerer answerer([](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        // Cancel still stores the language but does not restart, so the window and the test
        // process stay alive.
        box->button(QMessageBox::Cancel)->click();
    });
    german->trigger();
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(IQSettings::instance()->language(), int(QLocale::German));
    EXPECT_TRUE(german->isChecked());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TitleButtonsCloseRestoreAndMinimize)
{
    // The same action toggles: the first trigger maximises the window and the second restores it.
    action(QStringLiteral("Restore"))->trigger();
    EXPECT_TRUE(window->isMaximized());
    action(QStringLiteral("Restore"))->trigger();
    EXPECT_FALSE(window->isMaximized());

    action(QStringLiteral("Minimize"))->trigger();
    // The window state is a set of flags, so the bit is tested on its own.
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    // Brought back before the button sizes and positions are read and Close is clicked.
    window->showNormal();

    for (const char *name : {"Close", "Restore", "Minimize", "Menu"}) {
        QToolButton *title = button("titleRightBar", QString::fromLatin1(name));
        ASSERT_TRUE(title) << name;
        EXPECT_EQ(title->size(), QSize(24, 24)) << name;
    }
    // Laid out right to left: Close at the right end.
    EXPECT_GT(button("titleRightBar", QStringLiteral("Close"))->x(),
              button("titleRightBar", QStringLiteral("Menu"))->x());

    // Without edits the window closes at once; no answerer is installed here, so a save prompt
    // would block the test.
    QTest::mouseClick(button("titleRightBar", QStringLiteral("Close")), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, TheTitleRowMovesTheWindowButItsButtonsDoNot)
{
    QSignalSpy moves(window.get(), &QFramelessWindow::moveRequested);
    QToolButton *minimize = button("titleRightBar", QStringLiteral("Minimize"));
    QTest::mousePress(minimize, Qt::LeftButton);
    QTest::mouseRelease(minimize, Qt::LeftButton);
    auto *icon = window->findChild<QLabel *>(QStringLiteral("titleIconLabel"));
    QTest::mousePress(icon, Qt::LeftButton);
    QTest::mouseRelease(icon, Qt::LeftButton);
    EXPECT_TRUE(moves.isEmpty());
    // The click on Minimize has minimised the window. It has to be on screen again before a drag
    // can be measured.
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), testutil::waitBound(5000)));

    // The title label passes the press through; the window follows the drag.
    const QPoint start = window->pos();
    // The press at (5, 5) and the move to (45, 25) differ by (40, 20), which is the distance the
    // window must travel.
    QTest::mousePress(titleLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(moves.size(), 1);
    QTest::mouseMove(titleLabel(), QPoint(45, 25));
    // These are label coordinates, and the label has moved with the window. The release therefore
    // happens at a new screen position and must not move the window a second time.
    QTest::mouseRelease(titleLabel(), Qt::LeftButton, {}, QPoint(45, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 20));

    // So does the empty part of the title-right bar.
    QToolBar *right = toolBar("titleRightBar");
    const QPoint empty(right->width() / 3, right->height() / 2);
    // Makes sure that the chosen point hits the bar itself; over a button the press would not ask
    // for a move.
    ASSERT_FALSE(right->childAt(empty));
    QTest::mousePress(right, Qt::LeftButton, {}, empty);
    QTest::mouseRelease(right, Qt::LeftButton, {}, empty);
    EXPECT_EQ(moves.size(), 2);
}

TEST_F(MainWindowTest, TheDockFloatsAndDocksAgain)
{
    openInEditor();
    auto *floatButton = dock()->findChild<QPushButton *>(QStringLiteral("dockFloatButton"));
    ASSERT_TRUE(floatButton);
    // The dock can float but not be closed, and when docked it goes to the right side alone.
    EXPECT_FALSE(dock()->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(dock()->allowedAreas(), Qt::RightDockWidgetArea);
    auto *title = dock()->titleBarWidget()->findChild<QLabel *>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Histogram"));

    // One button serves both ways: the first click takes the dock out and the second puts it back
    // in its old area.
    floatButton->click();
    EXPECT_TRUE(dock()->isFloating());
    floatButton->click();
    EXPECT_FALSE(dock()->isFloating());
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock()->widget(), tools());
}

// A drop of URLs: only supported files join the browser, nothing lands on the editor.
TEST_F(MainWindowTest, DropsAddSupportedFilesOutsideTheEditor)
{
    const auto drop = [this](const QList<QUrl> &urls) {
        // Lives until both events have been handled, since the events only point to it.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        const bool accepted = enter.isAccepted();
        // As in a real drag, the drop follows only if the window has accepted the enter event.
        if (accepted) {
            QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &dropped);
        }
        QCoreApplication::processEvents();
        return accepted;
    };
    const QUrl photo = QUrl::fromLocalFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    const QUrl text = QUrl::fromLocalFile(workDir() + QStringLiteral("/notes.txt"));
    {
        // The text file really exists, so it is turned away because of its type and not because it
        // is missing.
        QFile notes(text.toLocalFile());
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("a text file");
    }
    const QUrl folder = QUrl::fromLocalFile(workDir());
    // One supported file is enough to accept the drag. Of the four URLs the text file, the folder
    // and the remote address are then left out.
    ASSERT_TRUE(drop({text, photo, folder, QUrl(QStringLiteral("https://example.invalid/x.jpg"))}));
    EXPECT_EQ(page(), MainWindow::BrowserPage);
    EXPECT_EQ(browser()->allFiles(), QStringList{photo.toLocalFile()});

    openInEditor();
    // Over the editor the drag is refused at the enter event, so no drop is sent. The count stays
    // at fruits.jpg and the picture opened by openInEditor(); an added messi5.jpg would make it 3.
    EXPECT_FALSE(drop({QUrl::fromLocalFile(testutil::dataPath(QStringLiteral("messi5.jpg")))}));
    EXPECT_EQ(browser()->count(), 2);
}

} // namespace

#include "test_mainwindow.moc"
#include "testutil.h"

// Zoomed far in with the slider, then fitted with a click on the fit button: the viewer
// shows the picture on the background, with nothing of the zoomed picture left around it.
TEST_F(MainWindowTest, FittingAfterAZoomRepaintsAroundThePicture)
{
    openInEditor(QStringLiteral("fruits.jpg"));
    auto *slider = window->findChild<QDoubleSlider *>(QStringLiteral("zoomSlider"));
    ASSERT_TRUE(slider);
    // Zooms in steps and lets each one be painted, so that there is an enlarged picture that could
    // be left behind.
    for (double at : {1.5, 2.5, 4.7, 6.8, 8.3, 9.1}) {
        slider->setValue(at, false);
        testutil::settle(30);
    }
    QToolButton *fit = nullptr;
    // widgetForAction() returns null for a toolbar without this action, so the loop ends with the
    // button of the bar that has it.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *w = bar->widgetForAction(action(QStringLiteral("IDS_MENU_FITIN"))))
            fit = qobject_cast<QToolButton *>(w);
    ASSERT_TRUE(fit);
    QTest::mouseClick(fit, Qt::LeftButton);
    testutil::settle(100);

    // The window's backing store as it stands, not painted anew.
    GraphicsImageViewer *viewer = editor()->viewers()->afterViewer();
    // At scale 1.0 the 512 x 480 picture leaves background around it, which is the area examined
    // below.
    ASSERT_EQ(viewer->currentScale(), 1.0);
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    // The grab is in device pixels and widget positions are logical. With a ratio of 2, a point at
    // (10, 120) in the window is read at (20, 240).
    const double ratio = shown.width() / double(window->width());
    // Two pixels more on each side keep a blended or rounded picture edge from being counted as a
    // leftover.
    const QRect picture = viewer->imageArea().adjusted(-2, -2, 2, 2);
    int stray = 0;
    for (int y = 0; y < viewer->viewport()->height(); ++y)
        for (int x = 0; x < viewer->viewport()->width(); ++x) {
            const QPoint at = viewer->viewport()->mapTo(window.get(), QPoint(x, y)) * ratio;
            // Adds 1 for a pixel outside the picture that differs from the style sheet's
            // background colour #222222. A single leftover pixel fails the test.
            stray += !picture.contains(x, y) && shown.pixel(at) != qRgb(0x22, 0x22, 0x22);
        }
    EXPECT_EQ(stray, 0);
}
