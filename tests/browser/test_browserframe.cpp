/*
 * Drives a shown IQBrowserFrame through its public calls, mouse clicks and modal dialogs, then
 * checks the file list, the signals, the information panel and the stored folder. The fixture
 * writes small pictures into a folder under the test's home directory and hands their paths to the
 * page, either directly through appendFiles or through the real import dialog. Dialogs block the
 * call that opens them, so a ModalAnswerer is set up beforehand to fill in and close them. Signal
 * spies are created after the preparing steps where only later emissions should count.
 */
#include "fileinfoframe.h"
#include "iqbatchdenoisedialog.h"
#include "iqbatchdenoiseframe.h"
#include "iqbrowserframe.h"
#include "iqfileitem.h"
#include "iqimageplugins.h"
#include "iqsettings.h"
#include "iqthumbsviewer.h"
#include "modalanswerer.h"
#include "settingsfixture.h"
#include "testutil.h"

#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class BrowserFrame : public testutil::SettingsTest
{
protected:
    // The base class comes first because homeDir() is used right after it. The page is a member,
    // so it is already constructed by then; it is sized and shown here so that rows have a layout
    // the mouse clicks can hit.
    void SetUp() override
    {
        SettingsTest::SetUp();
        registerImagePlugins();
        folder = homeDir() + QStringLiteral("/photos");
        ASSERT_TRUE(QDir().mkpath(folder));
        page.resize(900, 600);
        page.show();
    }

    // Returns the path of a 60 x 40 picture, writing it only if the path does not exist yet, so
    // asking twice for a name is harmless. The data is PNG whatever suffix the name has.
    QString image(const QString &name)
    {
        const QString path = folder + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            EXPECT_TRUE(QImageWriter(path, "png").write(testutil::patternImage(60, 40)));
        return path;
    }

    // Paths come back in the order of the names, which the order checks rely on.
    QStringList images(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(image(name));
        return paths;
    }

    IQThumbsViewer *list() { return page.thumbsViewer(); }

    // In viewport coordinates, which is why the clicks are sent to list()->viewport() and not to
    // the list itself.
    QPoint rowCentre(int row) { return list()->visualRect(list()->model()->index(row, 0)).center(); }

    // Runs Import, choosing the names in the dialog (none: cancelled).
    void import(const QStringList &names, QString *startFolder = nullptr)
    {
        testutil::ModalAnswerer answerer([&](QWidget *widget) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            ASSERT_NE(dialog, nullptr);
            // Must be read before setDirectory() below replaces the folder the dialog opened with.
            if (startFolder)
                *startFolder = dialog->directory().absolutePath();
            if (names.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            // Several names go into the one edit field as "a.png" "b.png"; the quotes keep them
            // apart.
            QStringList quoted;
            for (const QString &name : names)
                quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
            // Looks up the line edit inside Qt's own dialog by its object name, so this depends on
            // the widget-based dialog, not a native one.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(quoted.join(QLatin1Char(' ')));
            // QFileDialog::accept() is protected while QDialog's is public; the call is virtual,
            // so the file dialog's version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        page.addFiles();
        EXPECT_TRUE(answerer.answered());
    }

    QString folder;
    IQBrowserFrame page;
};

TEST_F(BrowserFrame, ImportKeepsSupportedFilesAndStoresTheFolder)
{
    // Present on disk, so that the dialog accepts them; the text file is dropped.
    for (const char *name : {"notes.txt", "c.jpg"}) {
        // Both files stay empty, yet c.jpg is expected in the list: importing must not depend on
        // the picture being readable.
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList expected = images({"a.png", "b.png"}) << folder + QStringLiteral("/c.jpg");
    QSignalSpy counts(&page, &IQBrowserFrame::countChanged);
    QString start;

    import({"notes.txt", "a.png", "b.png", "c.jpg"}, &start);

    // Compared as QDir, so that different spellings of the same folder are equal.
    EXPECT_EQ(QDir(start), QDir(picturesDir()));
    EXPECT_EQ(page.allFiles(), expected);
    EXPECT_EQ(page.count(), 3);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().at(0).toInt(), 3);
    EXPECT_EQ(QDir(IQSettings::instance()->lastOpenDir()), QDir(folder));
}

TEST_F(BrowserFrame, FolderIsStoredEvenWhenNothingIsSupported)
{
    QFile file(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    import({});
    EXPECT_EQ(QDir(IQSettings::instance()->lastOpenDir()), QDir(picturesDir()))
        << "cancelled: nothing stored";

    import({"notes.txt"});
    EXPECT_EQ(page.count(), 0);
    EXPECT_EQ(QDir(IQSettings::instance()->lastOpenDir()), QDir(folder));

    QString start;
    import({}, &start);
    EXPECT_EQ(QDir(start), QDir(folder)) << "the next Import starts there";
}

TEST_F(BrowserFrame, AppendSkipsListedPathsAndKeepsTheOrder)
{
    // Deliberately not alphabetical, so a list that sorted its files would fail.
    const QStringList first = images({"b.png", "a.png", "c.png"});
    page.appendFiles(first);
    EXPECT_EQ(page.allFiles(), first);

    QSignalSpy counts(&page, &IQBrowserFrame::countChanged);
    page.appendFiles(first);
    EXPECT_EQ(page.allFiles(), first);
    EXPECT_TRUE(counts.isEmpty()) << "nothing added, nothing told";

    const QString d = image(QStringLiteral("d.png"));
    // The path already listed is skipped and both copies of d are added: 3 + 2 = 5 entries, the
    // base for the counts below.
    page.appendFiles({first.at(1), d, d});
    EXPECT_EQ(page.allFiles(), QStringList(first) << d << d) << "repeats inside one call are not compared";

    // A path differing only in case is the same file only where names ignore case.
    const QString upper = folder + QStringLiteral("/A.png");
    page.appendFiles({upper});
    const bool distinct = IQFileItem::pathCaseSensitivity() == Qt::CaseSensitive;
    EXPECT_EQ(page.count(), distinct ? 6 : 5);
}

TEST_F(BrowserFrame, BatchGetsTheSelectionLastSelectedFirstOrElseAllFiles)
{
    const QStringList files = images({"a.png", "b.png", "c.png", "d.png"});
    page.appendFiles(files);

    // Opens the batch dialog, copies its file list while it is still open, then cancels it.
    auto batchFiles = [&] {
        QStringList received;
        testutil::ModalAnswerer answerer([&](QWidget *widget) {
            auto *dialog = qobject_cast<IQBatchDenoiseDialog *>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), nullptr);
            received = dialog->frame()->files();
            dialog->reject();
        });
        page.batchDenoise();
        EXPECT_TRUE(answerer.answered());
        return received;
    };

    // Appending to the empty list selected its first row, which would otherwise be the batch
    // instead of all files.
    list()->clearSelection();
    EXPECT_EQ(page.selectedFiles(), QStringList());
    EXPECT_EQ(batchFiles(), files);

    // Rows are picked in the order 3, 1, 2, so the batch must list 2, 1, 3: neither row order nor
    // click order would pass.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(3));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    EXPECT_EQ(batchFiles(), (QStringList{files.at(2), files.at(1), files.at(3)}));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
}

TEST_F(BrowserFrame, SelectionDrivesTheInformationPanel)
{
    const QStringList files = images({"a.png", "b.png", "c.png"});
    page.appendFiles(files);
    // Adding to an empty list selects its first row.
    EXPECT_EQ(page.infoPanel()->currentFile(), files.at(0));

    QSignalSpy selections(&page, &IQBrowserFrame::selectionCountChanged);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    EXPECT_EQ(page.infoPanel()->currentFile(), files.at(2)) << "the most recently selected row";
    ASSERT_FALSE(selections.isEmpty());
    EXPECT_EQ(selections.last().at(0).toInt(), 2);

    list()->clearSelection();
    EXPECT_EQ(selections.last().at(0).toInt(), 0);
    EXPECT_TRUE(page.infoPanel()->currentFile().isEmpty());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
}

TEST_F(BrowserFrame, DoubleClickTriggersThatFile)
{
    const QStringList files = images({"a.png", "b.png", "c.png"});
    page.appendFiles(files);
    QSignalSpy triggered(&page, &IQBrowserFrame::fileTriggered);

    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));

    // Exactly one signal: the presses that make up a double click must not trigger the file a
    // second time.
    ASSERT_EQ(triggered.size(), 1);
    EXPECT_EQ(triggered.at(0).at(0).toString(), files.at(2));
}

TEST_F(BrowserFrame, RemovingTheLastItemsTellsCountZero)
{
    const QStringList files = images({"a.png", "b.png", "c.png"});
    page.appendFiles(files);
    QSignalSpy counts(&page, &IQBrowserFrame::countChanged);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(1));
    page.removeSelectedFiles();
    EXPECT_EQ(page.allFiles(), (QStringList{files.at(0), files.at(2)}));
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().at(0).toInt(), 2);

    list()->selectAll();
    page.removeSelectedFiles();
    EXPECT_EQ(counts.last().at(0).toInt(), 0);
    EXPECT_EQ(page.count(), 0);
    EXPECT_TRUE(page.infoPanel()->currentFile().isEmpty());

    // The count is already 0, so the single signal expected next shows that refreshCount() reports
    // even without a change.
    counts.clear();
    page.refreshCount();
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 0);

    // Importing a removed file again adds it again.
    page.appendFiles({files.at(1)});
    EXPECT_EQ(page.allFiles(), QStringList{files.at(1)});
}

} // namespace
