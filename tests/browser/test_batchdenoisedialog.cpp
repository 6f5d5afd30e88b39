/*
 * Drives the batch noise reduction dialog as a user would and checks its controls, file list,
 * progress window, summary message and remembered folder. Tests that run a batch show the dialog
 * non-modally and press Start through startBatch, which answers the folder picker and the message
 * from a BatchDialogs record. That record and a ProgressWatcher then hold what was shown. Both
 * must exist before Start is pressed, since the dialogs come and go inside that call.
 */
#include "batch_dialog_support.h"
#include "batch_test_support.h"
#include "iqbatchdenoisedialog.h"
#include "iqbatchdenoiseframe.h"
#include "iqimageplugins.h"
#include "iqsettings.h"
#include "iqthumbsviewer.h"
#include "qsliderwidget.h"
#include "settingsfixture.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace batchtest;

namespace {

class BatchDenoiseDialog : public testutil::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        registerImagePlugins();
        // The interface keys shown as their English texts.
        ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
        QCoreApplication::installTranslator(&english);
        sources = homeDir() + QStringLiteral("/sources");
        outDir = homeDir() + QStringLiteral("/out");
        ASSERT_TRUE(QDir().mkpath(sources));
        ASSERT_TRUE(QDir().mkpath(outDir));
    }

    void TearDown() override
    {
        QCoreApplication::removeTranslator(&english);
        SettingsTest::TearDown();
    }

    QString writeImage(const QString &name, int width = 64, int height = 48)
    {
        const QString path = sources + QLatin1Char('/') + name;
        EXPECT_TRUE(QImageWriter(path).write(testutil::patternImage(width, height)));
        return path;
    }

    // Gives the file a picture's name but plain text as contents, so it can be listed and handed
    // to a batch but fails when decoded.
    QString writeBroken(const QString &name)
    {
        const QString path = sources + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        return path;
    }

    // Shown without its application modality, which would make it the modal dialog the
    // answerer waits on.
    static void show(IQBatchDenoiseDialog &dialog)
    {
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
    }

    // Finds a widget by object name at any depth below root, so the names must match those set by
    // the dialog; the message names the one that was not found.
    template <typename T> static T *part(QWidget *root, const char *name)
    {
        T *widget = root->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QTranslator english;
    QString sources;
    QString outDir;
};

TEST_F(BatchDenoiseDialog, ModeTogglesTheLevelsAndTheNote)
{
    IQBatchDenoiseDialog dialog({writeImage(QStringLiteral("a.png"))});
    show(dialog);
    IQBatchDenoiseFrame *frame = dialog.frame();
    auto *classical = part<QRadioButton>(frame, "classicalRadio");
    auto *ai = part<QRadioButton>(frame, "aiRadio");
    auto *luminance = part<QSliderWidget>(frame, "luminanceWidget");
    auto *chrominance = part<QSliderWidget>(frame, "chrominanceWidget");
    auto *note = part<QLabel>(frame, "aiLabel");

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Batch Noise Reduction"));
    EXPECT_EQ(part<QPushButton>(frame, "startButn")->text(), QStringLiteral("Start"));
    EXPECT_EQ(part<QPushButton>(frame, "cancelButn")->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(classical->isChecked());
    EXPECT_EQ(frame->mode(), 0);
    EXPECT_EQ(luminance->value(), 0);
    EXPECT_EQ(chrominance->value(), 0);

    struct Step
    {
        QRadioButton *button;
        int mode;
    };
    // The last step clicks AI while it is already selected: a radio button stays checked then, and
    // mode, sliders and note must not flip back.
    for (const Step &step : {Step{ai, 1}, Step{classical, 0}, Step{ai, 1}, Step{ai, 1}}) {
        SCOPED_TRACE(step.mode);
        QTest::mouseClick(step.button, Qt::LeftButton);
        EXPECT_EQ(frame->mode(), step.mode);
        EXPECT_EQ(luminance->isEnabled(), step.mode == 0);
        EXPECT_EQ(chrominance->isEnabled(), step.mode == 0);
        // isVisible() is true only when the whole chain of parents is shown, which is why the
        // dialog had to be shown first.
        EXPECT_EQ(note->isVisible(), step.mode == 1);
    }
}

TEST_F(BatchDenoiseDialog, ListsTheGivenFilesAndSkipsListedOnes)
{
    const QString a = writeImage(QStringLiteral("a.png"), 40, 30);
    const QString b = writeImage(QStringLiteral("b.png"), 40, 30);
    const QString c = writeImage(QStringLiteral("c.png"), 40, 30);
    // A path repeated in one list is listed each time; later calls skip listed paths.
    IQBatchDenoiseDialog dialog({a, b, a});
    IQBatchDenoiseFrame *frame = dialog.frame();
    auto *list = part<IQThumbsViewer>(frame, "listView");
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);

    // b is already listed and is skipped, c is new, so the count goes from 3 to 4.
    EXPECT_TRUE(frame->appendFiles({b, c}));
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(frame->files(), (QStringList{a, b, a})) << "a batch processes the given list";
}

TEST_F(BatchDenoiseDialog, BatchShowsProgressToTheEndAndReportsTheCounts)
{
    // b.jpg cannot be decoded, which gives the 3 and 1 of the summary and leaves no b.jpg in the
    // output folder.
    const QStringList files{writeImage(QStringLiteral("a.png")), writeBroken(QStringLiteral("b.jpg")),
                            writeImage(QStringLiteral("c.jpg")), writeImage(QStringLiteral("d.bmp"))};
    IQBatchDenoiseDialog dialog(files);
    show(dialog);
    IQBatchDenoiseFrame *frame = dialog.frame();
    // Two different values, so swapped sliders would show in the params() checks.
    part<QSliderWidget>(frame, "luminanceWidget")->setValue(30);
    part<QSliderWidget>(frame, "chrominanceWidget")->setValue(60);

    // Until its result message is closed, neither the close button, Cancel, Escape nor Start
    // does anything.
    auto tryToLeave = [&] {
        // Called by the answerer while the result message is open, when the batch still counts as
        // running. Each attempt must leave the dialog visible, and the rejected spy must stay at
        // zero.
        EXPECT_TRUE(frame->isRunning());
        EXPECT_FALSE(dialog.close());
        part<QPushButton>(frame, "cancelButn")->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.reject();
        // Calls the slot by name, so a disabled Start button cannot hide whether a second start is
        // ignored.
        QMetaObject::invokeMethod(frame, "on_startButn_clicked");
        EXPECT_TRUE(dialog.isVisible());
    };
    BatchDialogs dialogs;
    dialogs.folder = outDir;
    dialogs.whileMessageOpen = tryToLeave;
    // Installed before Start, as it learns of the progress dialog only from its show and hide
    // events.
    ProgressWatcher progress;
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    startBatch(dialog, dialogs);

    EXPECT_EQ(dialogs.pickers, 1);
    EXPECT_EQ(QDir(dialogs.pickerStart), QDir(picturesDir()));
    EXPECT_EQ(QDir(IQSettings::instance()->lastBatchDir()), QDir(outDir));
    EXPECT_EQ(progress.shownCount, 1);
    EXPECT_EQ(progress.parent, frame);
    EXPECT_EQ(progress.title, QStringLiteral("Batch Noise Reduction"));
    EXPECT_EQ(progress.label, QStringLiteral("Processing..."));
    EXPECT_EQ(progress.modality, Qt::WindowModal);
    EXPECT_FALSE(progress.flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(progress.minimumWidth, 480);
    EXPECT_EQ(progress.maximumWidth, 480);
    EXPECT_EQ(progress.buttons, 0) << "no cancel button";
    EXPECT_EQ(progress.closedCount, 1);
    // Files with an error count as well: four files give 4 of 4, although only three were written.
    EXPECT_EQ(progress.valueAtClose, 4);
    EXPECT_EQ(progress.maximumAtClose, 4);
    EXPECT_EQ(dialogs.messages, 1);
    EXPECT_EQ(dialogs.messageTitle, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(dialogs.messageText, QStringLiteral("Process finished. 3 successed, 1 failed."));
    EXPECT_EQ(dialogs.messageButtons, QMessageBox::Ok);
    EXPECT_EQ(frame->params().luminance, 30);
    EXPECT_EQ(frame->params().chrominance, 60);
    EXPECT_EQ(entries(outDir), (QStringList{"a.png", "c.jpg", "d.bmp"}));
    EXPECT_EQ(rejected.size(), 0);
    EXPECT_TRUE(dialog.isVisible());

    // Idle again: a second batch processes the same files under new names, then Cancel closes.
    dialogs = BatchDialogs();
    dialogs.folder = outDir;
    startBatch(dialog, dialogs);
    EXPECT_EQ(dialogs.messageText, QStringLiteral("Process finished. 3 successed, 1 failed."));
    // The first run's outputs are kept: a.png is taken, so the second run writes a_1.png. b.jpg
    // fails again and gets no entry.
    EXPECT_EQ(entries(outDir), (QStringList{"a.png", "a_1.png", "c.jpg", "c_1.jpg", "d.bmp", "d_1.bmp"}));
    part<QPushButton>(frame, "cancelButn")->click();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BatchDenoiseDialog, CancelledPickerStartsNothing)
{
    IQBatchDenoiseDialog dialog({writeImage(QStringLiteral("a.png"))});
    show(dialog);
    BatchDialogs dialogs; // no folder: the picker is cancelled
    ProgressWatcher progress;

    startBatch(dialog, dialogs);

    EXPECT_EQ(dialogs.pickers, 1);
    EXPECT_EQ(dialogs.messages, 0);
    EXPECT_EQ(progress.closedCount, 0);
    EXPECT_FALSE(dialog.frame()->isRunning());
    // A cancelled choice is not stored; the setting still gives the pictures folder it starts
    // with.
    EXPECT_EQ(QDir(IQSettings::instance()->lastBatchDir()), QDir(picturesDir()));
    EXPECT_TRUE(entries(outDir).isEmpty());
    // Escape closes an idle dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BatchDenoiseDialog, EmptyListStillAsksAndReportsNothingDone)
{
    IQBatchDenoiseDialog dialog({});
    show(dialog);
    BatchDialogs dialogs;
    dialogs.folder = outDir;
    ProgressWatcher progress;

    startBatch(dialog, dialogs);

    EXPECT_EQ(dialogs.pickers, 1);
    // The watcher starts both numbers at -1, so a 0 also proves that a progress dialog was hidden
    // again even though there was nothing to process.
    EXPECT_EQ(progress.valueAtClose, 0);
    EXPECT_EQ(progress.maximumAtClose, 0);
    EXPECT_EQ(dialogs.messageText, QStringLiteral("Process finished. 0 successed, 0 failed."));
}

TEST_F(BatchDenoiseDialog, ChosenFolderIsOfferedFirstAlsoAfterARestart)
{
    const QString a = writeImage(QStringLiteral("a.png"), 40, 30);
    {
        IQBatchDenoiseDialog dialog({a});
        show(dialog);
        BatchDialogs dialogs;
        dialogs.folder = outDir;
        startBatch(dialog, dialogs);
        ASSERT_EQ(dialogs.messages, 1);
    }
    // The first dialog is destroyed by now, so the folder can reach the second one only through
    // the settings.
    IQSettings::reopen();
    IQBatchDenoiseDialog dialog({a});
    show(dialog);
    BatchDialogs dialogs;
    // No folder is set, so the picker is rejected; its start folder is noted before that, which is
    // all this run needs.
    startBatch(dialog, dialogs);
    EXPECT_EQ(QDir(dialogs.pickerStart), QDir(outDir));
}

TEST_F(BatchDenoiseDialog, IsAWindowOfItsOwnWithOrWithoutParent)
{
    QWidget parent;
    // A plain child widget with a parent would be embedded in it, so both cases are checked for a
    // real window with the same flags, modality and minimum size.
    for (QWidget *owner : {static_cast<QWidget *>(nullptr), &parent}) {
        SCOPED_TRACE(owner ? "with parent" : "without parent");
        IQBatchDenoiseDialog dialog({}, owner);
        EXPECT_TRUE(dialog.isWindow());
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowTitleHint);
        EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.minimumSize(), QSize(800, 480));
        EXPECT_EQ(dialog.layoutDirection(), Qt::LeftToRight);
    }
}

} // namespace
