// Adjust runs with the real panel that are running or queued when the image is reverted,
// rotated or closed or the tool changes: one run held at the pool's gate, the next one
// waiting in the queue. The panel's histogram follows what the page shows.
#include "acceptancefixture.h"
#include "iqadjustingframe.h"
#include "iqcvenginecontroller.h"
#include "qsliderwidget.h"

#include <QSignalSpy>
#include <QSpinBox>

using namespace acceptancetest;

namespace {

QImage adjusted(const IQBGRData &original, int exposure)
{
    IQCVEngineController controller;
    controller.setData(&original, QImage());
    IQAdjustParams adjust;
    adjust.exposure = exposure;
    IQDehazeParams dehaze;
    dehaze.highlight = 0;
    dehaze.shadow = 0;
    dehaze.hazeRadius = 0;
    controller.setAdjustParams(adjust);
    controller.setDehazeParams(dehaze);
    const auto result = original.clone();
    EXPECT_EQ(controller.process(result.get(), nullptr), 0);
    return borrowedImage(*result).copy();
}

class StaleAdjust : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 868 × 600: a quarter turn changes the shown size.
        source = openImage<GatedSource>(
            editortest::readPicture(testutil::dataPath(QStringLiteral("building.jpg"))));
        rig.open(source);
        ASSERT_EQ(rig.dock->currentFrame(), int(IQToolAdjust));
        rig.settle();
        originalBins = rig.histogramBins(IQToolAdjust);
        ASSERT_EQ(originalBins.size(), 256);
        spin = nullptr;
        for (QSliderWidget *row : rig.panel(IQToolAdjust)->findChildren<QSliderWidget *>()) {
            if (row->propertyName == QLatin1String(EXPOSURE_NAME))
                spin = row->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"));
        }
        ASSERT_NE(spin, nullptr);
        processed = std::make_unique<QSignalSpy>(rig.page, &IQEditingFrame::imageProcessed);
    }

    // Exposure 30 held running at the gate, exposure 60 queued behind it.
    void holdOneRunAndQueueAnother()
    {
        source->closeGate();
        spin->setValue(30);
        ASSERT_TRUE(GatedSource::waitCount(source->entered, 1));
        spin->setValue(60);
    }

    void deliver()
    {
        source->openGate();
        rig.settle();
    }

    // Whether any image the page has shown since SetUp has size.
    bool everShownOfSize(QSize size) const
    {
        for (const QList<QVariant> &args : *processed) {
            if (args.at(0).value<QImage>().size() == size)
                return true;
        }
        return false;
    }

    ToolRig rig;
    std::shared_ptr<GatedSource> source;
    QList<double> originalBins;
    QSpinBox *spin = nullptr;
    std::unique_ptr<QSignalSpy> processed;
};

TEST_F(StaleAdjust, RevertNeverShowsTheEditInThePaneOrTheHistogram)
{
    struct
    {
        const char *name;
        bool bothEndedBeforeRevert; // the results wait in the event queue when Revert comes
    } cases[] = {{"one running, one queued", false}, {"both ended, not yet delivered", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        holdOneRunAndQueueAnother();
        if (c.bothEndedBeforeRevert) {
            const int before = source->finished.load();
            source->openGate();
            ASSERT_TRUE(GatedSource::waitCount(source->finished, before + 2));
        } else {
            source->openGate();
        }
        rig.page->restore();
        processed->clear();
        rig.settle();

        EXPECT_EQ(processed->count(), 0) << "a dropped result reached the page";
        EXPECT_FALSE(rig.page->isModified());
        EXPECT_TRUE(editortest::samePixels(rig.shown(), source->original()));
        EXPECT_EQ(rig.histogramBins(IQToolAdjust), originalBins) << "the histogram shows a dropped result";
        EXPECT_EQ(spin->value(), 0);
    }
}

TEST_F(StaleAdjust, ClosingDeliversNothing)
{
    holdOneRunAndQueueAnother();
    source->openGate();
    rig.page->closeImage();
    processed->clear();
    rig.settle();
    EXPECT_EQ(processed->count(), 0);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_FALSE(rig.page->viewers()->afterViewer()->hasImage());
}

TEST_F(StaleAdjust, AfterARotationOnlyTheNewOrientationIsShown)
{
    const QSize upright = source->original().size();
    holdOneRunAndQueueAnother();
    // The held run ends with the upright image; its result waits in the event queue.
    source->allow(1);
    ASSERT_TRUE(GatedSource::waitCount(source->finished, 1));
    processed->clear();
    rig.page->rotateRight();
    deliver();

    EXPECT_FALSE(everShownOfSize(upright)) << "the upright result was shown after the turn";
    EXPECT_TRUE(rig.page->isModified());
    const QImage expected = editortest::turned(adjusted(*source->originalBgr(), 60), 90);
    EXPECT_TRUE(sameShown(rig.shown(), expected, QStringLiteral("stale_rotation")));
    QHistogramWidget drawn;
    drawn.setImage(expected);
    EXPECT_EQ(rig.histogramBins(IQToolAdjust), drawn.bins());
}

TEST_F(StaleAdjust, TheNextToolStartsFromTheQueuedRun)
{
    holdOneRunAndQueueAnother();
    source->openGate();
    rig.choose(IQToolAIRetouch);
    rig.settle();

    const QImage expected = adjusted(*source->originalBgr(), 60);
    EXPECT_TRUE(sameShown(rig.shown(), expected, QStringLiteral("stale_switch_pane")));
    const auto next = controllerOf(rig.panel(IQToolAIRetouch));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->source(), nullptr);
    EXPECT_TRUE(
        sameShown(borrowedImage(*next->source()).copy(), expected, QStringLiteral("stale_switch_source")));
    EXPECT_TRUE(rig.page->isModified());
}

} // namespace
