/*
 * Checks how batches behave when the network resource is embedded but cannot be used: network mode
 * fails each file and flags the missing model, while classic mode works as usual. The thread tests
 * write three pictures in SetUp and run them through runBatch; the dialog test drives the whole
 * interface through startBatch, with its dialogs answered automatically, and compares the summary
 * text.
 */
#include "batch_dialog_support.h"
#include "batch_test_support.h"
#include "iqbatchdenoisedialog.h"
#include "iqbatchthread.h"
#include "settingsfixture.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace batchtest;

namespace {

class BatchWithoutModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sources.isValid());
        ASSERT_TRUE(output.isValid());
        for (const char *name : {"a.png", "b.jpg", "c.png"}) {
            const QString path = sources.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QImageWriter(path).write(testutil::patternImage(40, 30)));
            files.append(path);
        }
    }

    QTemporaryDir sources;
    QTemporaryDir output;
    QStringList files;
};

TEST_F(BatchWithoutModel, DamagedNetworkFailsEveryAiFileAndSaysSo)
{
    // Opening the resource first proves that it exists, so the failures below come from its
    // contents and not from a missing resource.
    QFile model(QString::fromLatin1(IQBatchThread::ModelResource));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly)) << "the damaged network is embedded";

    const BatchResult result = runBatch(files, 1, output.path());

    EXPECT_TRUE(result.modelUnavailable);
    EXPECT_TRUE(result.finished.isEmpty());
    EXPECT_EQ(result.failed, files);
    EXPECT_EQ(result.progress, indexes(3));
    // An output name claimed for a failed file and not given back would show here.
    EXPECT_TRUE(entries(output.path()).isEmpty());
}

TEST_F(BatchWithoutModel, ClassicModeDoesNotNeedTheNetwork)
{
    const BatchResult result = runBatch(files, 0, output.path());

    EXPECT_FALSE(result.modelUnavailable);
    EXPECT_EQ(result.finished, files);
    EXPECT_EQ(entries(output.path()), (QStringList{"a.png", "b.jpg", "c.png"}));
}

TEST_F(BatchWithoutModel, NetworkStepGivesNullInsteadOfThrowing)
{
    // The thread is never started; both steps are called directly in the test's own thread. A null
    // image is how the network step reports failure, so an exception escaping from it would fail
    // this test.
    const IQBatchThread thread(files, levels(0, 0), 1, output.path());
    EXPECT_TRUE(thread.networkDenoise(testutil::patternImage(40, 30)).isNull());
    EXPECT_FALSE(thread.classicDenoise(testutil::patternImage(40, 30)).isNull());
}

class BatchDialogWithoutModel : public testutil::SettingsTest
{};

TEST_F(BatchDialogWithoutModel, SummarySaysTheModelIsNotAvailable)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    const QString outDir = homeDir() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(outDir));
    QStringList files;
    for (const char *name : {"a.png", "b.png"}) {
        files.append(homeDir() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(QImageWriter(files.last()).write(testutil::patternImage(40, 30)));
    }

    // Both runs share outDir. The AI run must leave nothing there, or the classical run would have
    // to write a_1.png and the entry check at the end would fail.
    for (const char *radio : {"aiRadio", "classicalRadio"}) {
        SCOPED_TRACE(radio);
        IQBatchDenoiseDialog dialog(files);
        // Set before show(), so that the dialog is not itself the modal window the answerer
        // handles.
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        dialog.findChild<QRadioButton *>(QLatin1String(radio))->click();
        BatchDialogs dialogs;
        dialogs.folder = outDir;
        startBatch(dialog, dialogs);
        if (QLatin1String(radio) == QLatin1String("aiRadio"))
            EXPECT_EQ(dialogs.messageText, QStringLiteral("Process finished. 0 successed, 2 failed.\n"
                                                          "The AI noise reduction model is not available."));
        else
            EXPECT_EQ(dialogs.messageText, QStringLiteral("Process finished. 2 successed, 0 failed."));
    }
    EXPECT_EQ(entries(outDir), (QStringList{"a.png", "b.png"}));
    QCoreApplication::removeTranslator(&english);
}

} // namespace
