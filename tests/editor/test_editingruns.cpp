// Tool runs that are queued or running while the image is reverted, closed, rotated or
// the tool changes. Results reach the page through queued connections in this thread.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqcropframe.h"
#include "qhistogramwidget.h"

#include <QSignalSpy>

using namespace editortest;

namespace {

// Handed to the runs that must still be busy when the test acts on the page; one that ended sooner
// would leave the case untested.
constexpr int kSlowMs = 250;

// Waits until the pool has picked the run up; began watches the page's imageProcessing,
// which reaches this thread queued.
void waitUntilRunning(const QSignalSpy &began)
{
    // ASSERT_TRUE returns from the function it stands in, hence the void return type. After a
    // timeout only this helper ends: the failure is recorded and the test goes on.
    ASSERT_TRUE(testutil::waitFor([&] { return began.count() > 0; }, 5000));
}

// The order matters: once the source is idle its results are posted, and only then can the event
// calls hand them to the page. Checks that something is ignored would prove nothing before that
// delivery.
void deliverResults(IQEngineDataSource &source)
{
    source.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(EditingRuns, RevertDuringARunNeverBringsTheEditBack)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    QSignalSpy processed(rig.page, &IQEditingFrame::imageProcessed);
    // Connected before the first run, so that its start cannot be missed.
    QSignalSpy began(rig.page, &IQEditingFrame::imageProcessing);

    rig.adjust()->run(std::make_shared<FillController>(qRgb(250, 0, 0), kSlowMs));
    rig.adjust()->run(std::make_shared<FillController>(qRgb(0, 250, 0), kSlowMs)); // dropped by restore
    waitUntilRunning(began);
    rig.page->restore();
    deliverResults(*source);

    EXPECT_EQ(processed.count(), 0);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_TRUE(samePixels(afterImage(rig.page), source->original()));
    // The working buffer is compared as well as the view, since an edit left only there would not
    // show in the line above.
    EXPECT_TRUE(samePixels(borrowedImage(*source->working()).convertToFormat(QImage::Format_ARGB32),
                           source->original()));
}

TEST(EditingRuns, ClosingDuringARunIgnoresItsResult)
{
    EditorRig rig;
    // Not const, unlike in the other tests, because the test gives up its own reference below.
    auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    QSignalSpy processed(rig.page, &IQEditingFrame::imageProcessed);
    QSignalSpy began(rig.page, &IQEditingFrame::imageProcessing);

    rig.adjust()->run(std::make_shared<FillController>(qRgb(250, 0, 0), kSlowMs));
    waitUntilRunning(began);
    rig.page->closeImage();
    deliverResults(*source);

    EXPECT_EQ(processed.count(), 0);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_FALSE(rig.page->viewers()->afterViewer()->hasImage());

    // The last holder going while a run is busy waits for it.
    rig.page->setDataSource(source);
    // The first run's entry is still in the spy and would end the next wait at once.
    began.clear();
    rig.adjust()->run(std::make_shared<FillController>(qRgb(0, 0, 250), kSlowMs));
    waitUntilRunning(began);
    rig.page->closeImage();
    source.reset();
    // With the source gone there is nothing to pass to deliverResults, so the events are delivered
    // directly.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_FALSE(rig.page->viewers()->afterViewer()->hasImage());
}

TEST(EditingRuns, ARotationDuringARunShowsTheEditInTheNewOrientation)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg"))); // 868 × 600
    rig.page->setDataSource(source);
    QSignalSpy began(rig.page, &IQEditingFrame::imageProcessing);

    rig.adjust()->run(std::make_shared<FillController>(qRgb(250, 0, 0), kSlowMs));
    waitUntilRunning(began);
    rig.page->rotateRight(); // waits for the run, then composes from its result
    deliverResults(*source);

    const QImage shown = afterImage(rig.page);
    // 868 × 600 turned a quarter is 600 × 868. The size proves the turn and the pixel below proves
    // the edit; neither shows both.
    EXPECT_EQ(shown.size(), QSize(600, 868)) << "the run's upright image must not come back";
    EXPECT_EQ(shown.pixel(3, 3), qRgb(250, 0, 0));
    // The edit stays an edit when the rotation is undone.
    rig.page->rotateLeft();
    EXPECT_TRUE(rig.page->isModified());
    EXPECT_EQ(afterImage(rig.page).size(), QSize(868, 600));
}

TEST(EditingRuns, ARunQueuedAfterARotationIsShown)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    rig.page->setDataSource(source);
    // No run is busy here, so the turn is already in place when the run starts.
    rig.page->rotateRight();
    rig.runAndWait(std::make_shared<FillController>(qRgb(0, 0, 250), 30), source);
    EXPECT_EQ(afterImage(rig.page).size(), QSize(600, 868));
    EXPECT_EQ(afterImage(rig.page).pixel(3, 3), qRgb(0, 0, 250));
    EXPECT_TRUE(rig.page->isModified());
}

TEST(EditingRuns, SwitchingToolsKeepsThePreviousToolsLastResult)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    QSignalSpy began(rig.page, &IQEditingFrame::imageProcessing);

    // One run busy, the next queued: the queued one holds the latest values.
    rig.adjust()->run(std::make_shared<FillController>(qRgb(250, 0, 0), kSlowMs));
    waitUntilRunning(began);
    // Kept in a variable so that its run counter can be read after the tool change.
    auto last = std::make_shared<FillController>(qRgb(0, 250, 0), kSlowMs);
    rig.adjust()->run(last);
    rig.choose(IQToolCrop);

    // Read without deliverResults: the queued run must have been carried out, exactly once, by the
    // time choose returns.
    EXPECT_EQ(last->runs.load(), 1);
    EXPECT_TRUE(rig.page->isModified());
    EXPECT_TRUE(rig.page->isCropping());
    EXPECT_EQ(afterImage(rig.page).pixel(3, 3), qRgb(0, 250, 0));
    EXPECT_EQ(afterImage(rig.page).size(), source->original().size());
    // The Crop panel started from that result.
    const auto *histogram = rig.dock->frame(IQToolCrop)->findChild<QHistogramWidget *>();
    ASSERT_NE(histogram, nullptr);
    const QList<double> bins = histogram->bins();
    ASSERT_EQ(bins.size(), 256);
    // qGray weighs red, green and blue 11:16:5 out of 32, so this green gives 250 * 16 / 32 = 125.
    // A single-coloured image puts every pixel in that one bin.
    EXPECT_EQ(bins[qGray(qRgb(0, 250, 0))], 1.0);

    // Whatever the two runs still have queued arrives now and must not replace the green image
    // with the red one.
    deliverResults(*source);
    EXPECT_EQ(afterImage(rig.page).pixel(3, 3), qRgb(0, 250, 0));
    EXPECT_EQ(rig.page->resultViewer()->cropRect(), source->original().rect());
    rig.choose(IQToolAdjust);
    EXPECT_EQ(afterImage(rig.page).pixel(3, 3), qRgb(0, 250, 0));
}

TEST(EditingRuns, ReplacingTheImageIgnoresTheOldImagesRuns)
{
    EditorRig rig;
    const auto first = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    const auto second = openFile(testutil::dataPath(QStringLiteral("messi5.jpg")));
    rig.page->setDataSource(first);
    QSignalSpy began(rig.page, &IQEditingFrame::imageProcessing);
    rig.adjust()->run(std::make_shared<FillController>(qRgb(250, 0, 0), kSlowMs));
    waitUntilRunning(began);
    rig.page->setDataSource(second);
    // Waits on the replaced source, because the busy run belongs to that one.
    deliverResults(*first);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_TRUE(samePixels(afterImage(rig.page), second->original()));
    EXPECT_EQ(rig.adjust()->source(), second);

    // A result that ended before the switch but is delivered after it.
    rig.adjust()->run(std::make_shared<FillController>(qRgb(0, 0, 250)));
    // Waiting lets the run end but delivers no events in this thread, so its result is still
    // pending when the image is replaced.
    second->waitForDone();
    rig.page->setDataSource(first);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_TRUE(samePixels(afterImage(rig.page), first->original()));
}

} // namespace
