// The window as a new user meets it: photos imported from the start page through the file
// dialog, the browser's thumbnails and information panel right after that first import,
// the batch dialog's list, and the status bar through edits, reverts and menu hovering.
#include "fileinfoframe.h"
#include "iqbatchdenoisedialog.h"
#include "iqthumbsviewer.h"
#include "iqtoolindex.h"
#include "mainwindowfixture.h"
#include "modalanswerer.h"
#include "testutil.h"
#include "translationtestsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImageReader>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItem>
#include <QTimer>

using namespace mainwindowtest;
using testutil::ModalAnswerer;

namespace {

// Long enough that the information panel has to shorten it, which the layout test depends on.
const QString kLongName = QStringLiteral("holiday_2024_beach_sunset_panorama.jpg");

// Whether every row on screen has had its thumbnail decoded; false when none is on screen.
bool visibleThumbnailsLoaded(IQThumbsViewer *list, int expectedRows)
{
    const int first = list->firstVisibleRow();
    const int last = list->lastVisibleRow();
    // expectedRows is a lower bound. Rows 0 to 3 make 4, too few for 5, so a list that is still
    // being laid out counts as not loaded; with more rows on screen, all of them are checked.
    if (first < 0 || last - first + 1 < expectedRows)
        return false;
    for (int row = first; row <= last; ++row) {
        if (!list->standardItem(row)->data(IQThumbsViewer::ThumbLoadedRole).toBool())
            return false;
    }
    return true;
}

// In English, as start-up sets the window up, with five photos in a folder of the home.
class FirstUse : public MainWindowTest
{
protected:
    // Sources and names pair up by index; only building.jpg gets another name, the long one. The
    // files are copied before the tests run, so each test can import them from the photos folder.
    void beforeWindow() override
    {
        IQSettings::instance()->setLanguage(QLocale::English);
        translators = std::make_unique<translationtest::ScopedTranslators>();
        photos = homeDir() + QStringLiteral("/photos");
        ASSERT_TRUE(QDir().mkpath(photos));
        const QStringList sources{QStringLiteral("building.jpg"), QStringLiteral("butterfly.jpg"),
                                  QStringLiteral("fruits.jpg"), QStringLiteral("messi5.jpg"),
                                  QStringLiteral("smarties.png")};
        const QStringList names{kLongName, QStringLiteral("butterfly.jpg"), QStringLiteral("fruits.jpg"),
                                QStringLiteral("messi5.jpg"), QStringLiteral("smarties.png")};
        // QFile::copy does not overwrite, so a file left in the folder under one of these names
        // would fail the set-up.
        for (int i = 0; i < sources.size(); ++i)
            ASSERT_TRUE(QFile::copy(testutil::dataPath(sources[i]), photos + QLatin1Char('/') + names[i]));
        photoNames = names;
    }

    void TearDown() override
    {
        // The translators outlive the base class's tear-down, as they were installed before the
        // window was made.
        MainWindowTest::TearDown();
        translators.reset();
    }

    // The start page's Import button, the names typed into the file dialog.
    void importFromStartPage(const QStringList &names)
    {
        ASSERT_EQ(page(), MainWindow::StartPage);
        // Several names are entered as a file dialog expects them, each in quotes with a space
        // between: "a.jpg" "b.jpg". A single name is entered bare.
        QString typed;
        for (const QString &name : names)
            typed += QStringLiteral("\"%1\" ").arg(name);
        // Has to exist before the click, because the dialog is answered while the click is still
        // being handled; the count is checked as soon as mouseClick returns.
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_TRUE(dialog);
            dialog->setDirectory(photos);
            // This line edit belongs to Qt's own file dialog; a native one has no such child, and
            // the assertion would fail.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(names.size() == 1 ? names.first() : typed.trimmed());
            // QFileDialog declares accept() protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs and takes in the typed names.
            static_cast<QDialog *>(dialog)->accept();
        });
        // From here the import has to run to its end: one dialog answered, the browser page
        // current, and as many files listed as names were given.
        QTest::mouseClick(startPage()->findChild<QPushButton *>(QStringLiteral("importButn")),
                          Qt::LeftButton);
        ASSERT_EQ(answerer.answeredCount(), 1);
        ASSERT_EQ(page(), MainWindow::BrowserPage);
        ASSERT_EQ(browser()->allFiles().size(), names.size());
    }

    IQThumbsViewer *list() const { return browser()->findChild<IQThumbsViewer *>(); }

    std::unique_ptr<translationtest::ScopedTranslators> translators;
    QString photos;
    QStringList photoNames;
};

TEST_F(FirstUse, TheFirstImportFromTheStartPageLoadsEveryVisibleThumbnail)
{
    importFromStartPage(photoNames);
    // Thumbnails arrive after the import has returned, so they are polled for; the row range in
    // the message tells a list without visible rows from one with undecoded pictures.
    EXPECT_TRUE(testutil::waitFor([&] { return visibleThumbnailsLoaded(list(), 5); }, 10000))
        << "rows " << list()->firstVisibleRow() << " to " << list()->lastVisibleRow();
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(list()->standardItem(row)->data(Qt::ToolTipRole).toString().isEmpty());
    }

    // The browser as it looks now; on a real display also the whole screen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(testutil::outputPath(QStringLiteral("firstimport_browser.png"))));
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            testutil::outputPath(QStringLiteral("firstimport_screen.png")));
}

TEST_F(FirstUse, TheBatchDialogShowsAThumbnailForEachOfItsFiles)
{
    importFromStartPage(photoNames);
    list()->selectAll();
    ASSERT_EQ(browser()->selectedFiles().size(), 5);
    // Polled from a timer rather than waited for in one handler: the dialog's list loads
    // from the event loop the handler would sit in.
    bool opened = false;
    // Stays at -1 if no list was ever seen, which is different from a list that is there but
    // empty.
    int count = -1;
    bool loaded = false;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null while no modal widget is up or another kind is; the next tick, 20 ms later, looks
        // again.
        auto *dialog = qobject_cast<IQBatchDenoiseDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The time limit counts from the first tick that sees the dialog, so a slow opening does
        // not use up the loading time.
        if (!opened) {
            opened = true;
            clock.start();
        }
        auto *files = dialog->findChild<IQThumbsViewer *>();
        if (!files) {
            // Without a list there is nothing to wait for; closing the dialog lets trigger()
            // return, and count and loaded then fail the test.
            dialog->reject();
            return;
        }
        count = files->count();
        loaded = visibleThumbnailsLoaded(files, 5);
        // Closes the dialog on success and on timeout alike, as the test would otherwise hang in
        // trigger(). loaded keeps the result of the last tick.
        if (loaded || clock.elapsed() > testutil::waitBound(10000))
            dialog->reject();
    });
    poll.start();
    // The dialog runs its own event loop inside this call, so the timer has to be running already.
    // It is stopped right after, and the results are read only then.
    action(QStringLiteral("Batch Noise Reduction"))->trigger();
    poll.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(loaded);
}

TEST_F(FirstUse, TheInformationPanelIsLaidOutWhenFirstFilledWhileHidden)
{
    importFromStartPage({kLongName});
    auto *panel = browser()->findChild<FileInfoFrame *>();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->currentFile(), photos + QLatin1Char('/') + kLongName);
    QGridLayout *grid = nullptr;
    for (QGridLayout *candidate : panel->findChildren<QGridLayout *>()) {
        // The grid is recognised by its 13 rows, so adding a row to the panel means changing this
        // number and the loop bound below.
        if (candidate->rowCount() == 13)
            grid = candidate;
    }
    ASSERT_TRUE(grid);
    // Column 0 holds a row's name and column 1 its value. Both must be filled with labels in all
    // 13 rows, since the item is used without a check.
    const auto cell = [&](int row, int column) {
        return qobject_cast<QLabel *>(grid->itemAtPosition(row, column)->widget());
    };
    QLabel *name = cell(0, 1);
    QCoreApplication::processEvents();

    const auto expectLaidOut = [&] {
        const QFontMetrics metrics(name->font());
        // The file name has to be shortened with an ellipsis (U+2026) to fit the label, with the
        // full name kept in the tool tip.
        EXPECT_NE(name->text(), kLongName);
        EXPECT_TRUE(name->text().contains(QChar(0x2026))) << name->text().toStdString();
        EXPECT_EQ(name->toolTip(), kLongName);
        EXPECT_LE(metrics.horizontalAdvance(name->text()), name->width()) << "on one line";
        // A second line would need at least two line spacings: with a spacing of 16 the height
        // must stay below 32.
        EXPECT_LT(name->height(), 2 * metrics.lineSpacing()) << "on one line";
        for (int row = 0; row < 13; ++row) {
            SCOPED_TRACE(cell(row, 0)->text().toStdString());
            QLabel *label = cell(row, 0);
            QLabel *value = cell(row, 1);
            EXPECT_GE(label->width(), label->sizeHint().width()) << "row name squeezed";
            // Maps the value's right edge into the panel's coordinates, so that margins and
            // widgets in between are counted.
            EXPECT_LE(value->mapTo(panel, QPoint(value->width(), 0)).x(), panel->width())
                << "value cut off on the right";
            // Compares with the height the text needs at the width it was given, which catches
            // wrapped lines that were cut off.
            EXPECT_GE(value->height(), value->heightForWidth(value->width())) << "value clipped";
        }
    };
    {
        SCOPED_TRACE("first import");
        expectLaidOut();
    }
    const QString firstText = name->text();

    // The same file selected again, twice.
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        // Cleared first, so that selecting row 0 is a real change of selection and the panel is
        // filled again.
        list()->clearSelection();
        list()->selectRow(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(name->text(), firstText);
        expectLaidOut();
    }
}

// The size of the edited picture follows crop, rotation and revert; neither the photo count
// nor the size gives way to the status tips of a hovered menu.
TEST_F(FirstUse, TheStatusBarFollowsTheEditsAndOutlastsMenuHovering)
{
    // Opened from the title row's Menu button, whose menu runs in its own event loop;
    // each entry is hovered in turn. What the status bar showed meanwhile is noted.
    QStringList shownWhileOpen;
    const auto hoverHelpMenu = [&] {
        QToolButton *menuButton = button("titleRightBar", QStringLiteral("Menu"));
        ASSERT_TRUE(menuButton && menuButton->menu());
        QMenu *help = menuButton->menu();
        shownWhileOpen.clear();
        // Queued before the menu opens and run by the menu's own event loop, because showMenu()
        // does not return while the menu is up.
        QTimer::singleShot(0, help, [&, help] {
            testutil::waitFor([help] { return help->isVisible(); });
            for (QAction *item : help->actions()) {
                if (item->isSeparator())
                    continue;
                QTest::mouseMove(help, help->actionGeometry(item).center());
                help->setActiveAction(item);
                QCoreApplication::processEvents();
                shownWhileOpen.append(statusText());
            }
            // Ends the menu's event loop, so that showMenu() below returns.
            help->hide();
        });
        menuButton->showMenu();
        QCoreApplication::processEvents();
        // With nothing noted, the callers' comparison of filtered and total size would pass as 0
        // against 0.
        ASSERT_FALSE(shownWhileOpen.isEmpty());
    };

    importFromStartPage(photoNames.mid(0, 2));
    EXPECT_EQ(statusText(), QStringLiteral("2 Photo(s)"));
    hoverHelpMenu();
    // Equal sizes mean that each noted text contained the photo count; a single status tip in its
    // place would make the filtered list shorter.
    EXPECT_EQ(shownWhileOpen.filter(QStringLiteral("2 Photo(s)")).size(), shownWhileOpen.size())
        << shownWhileOpen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(statusText(), QStringLiteral("2 Photo(s)"));

    const QSize stored = QImageReader(photos + QLatin1Char('/') + kLongName).size();
    // The editor is expected to open the picture with its width rounded up to a multiple of 4 and
    // its height unchanged: 450 becomes 453 / 4 * 4 = 452, while 448 stays 448.
    const QSize opened((stored.width() + 3) / 4 * 4, stored.height());
    const auto sizeText = [](QSize size) {
        return QStringLiteral("%1 x %2 Pix").arg(size.width()).arg(size.height());
    };
    list()->clearSelection();
    list()->selectRow(0);
    action(QStringLiteral("Edit"))->trigger();
    ASSERT_TRUE(testutil::waitFor([this] { return page() == MainWindow::EditorPage; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(), sizeText(opened));

    tools()->toolButton(IQToolCrop)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor()->isCropping());
    editor()->setCropRect(QRect(0, 0, 300, 400), false);
    // Changing to another tool is what ends the crop; the new size is looked for only after this
    // click. 300 is a multiple of 4 already, so no rounding blurs the result.
    tools()->toolButton(IQToolAdjust)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(), sizeText({300, 400})) << "after the crop";
    hoverHelpMenu();
    EXPECT_EQ(shownWhileOpen.filter(sizeText({300, 400})).size(), shownWhileOpen.size())
        << shownWhileOpen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(statusText(), sizeText({300, 400})) << "after hovering the menu";

    action(QStringLiteral("Revert to Original"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(), sizeText(opened)) << "after the revert of a crop";

    action(QStringLiteral("Rotate Right"))->trigger();
    QCoreApplication::processEvents();
    // A quarter turn swaps the sides of the opened size, so 452 x 600 would read 600 x 452.
    EXPECT_EQ(statusText(), sizeText(opened.transposed())) << "after a rotation";
    action(QStringLiteral("Revert to Original"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(statusText(), sizeText(opened)) << "after the revert of a rotation";
}

} // namespace
