// Runs of the three tools without a waiting dialog (Adjust, Face Clean, Face Mosaic) with
// the real panels that are running or queued when the image is reverted, rotated or
// closed or the tool changes: one run held at the pool's gate, the next one waiting in
// the queue. The panel's histogram follows what the page shows.
#include "acceptancefixture.h"
#include "iqadjustingframe.h"
#include "iqfaceframe.h"
#include "iqfacemaskframe.h"
#include "qsliderwidget.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSpinBox>

#include <functional>

using namespace acceptancetest;

namespace {

QSpinBox *rowSpin(ToolRig &rig, int tool, const char *key)
{
    for (QSliderWidget *row : rig.panel(tool)->findChildren<QSliderWidget *>()) {
        if (row->propertyName == QLatin1String(key))
            return row->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"));
    }
    ADD_FAILURE() << "no row " << key;
    return nullptr;
}

void clickCheckBox(ToolRig &rig, int tool, const char *name)
{
    auto *box = rig.panel(tool)->findChild<QCheckBox *>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Exposure 30, then 60.
QImage adjusted(const IQBGRData &original, int step)
{
    return borrowedImage(*exposureRun(original, QImage(), nullptr, step == 1 ? 30 : 60)).copy();
}

// Skin Soften 30, then 60.
QImage softened(const IQBGRData &original, int step)
{
    return borrowedImage(*softenRun(original, QImage(), nullptr, step == 1 ? 30 : 60)).copy();
}

// Mosaic on face 1, then its strength High.
QImage pixelated(const IQBGRData &original, int step)
{
    return borrowedImage(*mosaicRun(original, QImage(), nullptr, step == 1 ? 0 : 2)).copy();
}

struct StaleTool
{
    const char *name;
    int tool;
    // The panel's change number step (1 or 2), through its real controls.
    std::function<void(ToolRig &, int step)> change;
    // What change step gives on the original.
    std::function<QImage(const IQBGRData &, int step)> result;
};

void PrintTo(const StaleTool &t, std::ostream *os)
{
    *os << t.name;
}

const StaleTool kTools[] = {
    {"Adjust", IQToolAdjust,
     [](ToolRig &rig, int step) { rowSpin(rig, IQToolAdjust, EXPOSURE_NAME)->setValue(step == 1 ? 30 : 60); },
     adjusted},
    {"FaceClean", IQToolFaceClean,
     [](ToolRig &rig, int step) {
         rowSpin(rig, IQToolFaceClean, SKINSOFTEN_NAME)->setValue(step == 1 ? 30 : 60);
     },
     softened},
    {"FaceMosaic", IQToolFaceMosaic,
     [](ToolRig &rig, int step) { clickCheckBox(rig, IQToolFaceMosaic, step == 1 ? "mosaicChck" : "highChck"); },
     pixelated},
};

class StaleResults : public ::testing::TestWithParam<StaleTool>
{
protected:
    void SetUp() override
    {
        // 1280 × 640 with two faces: a quarter turn changes the shown size.
        source = openImage<GatedSource>(matrixPhoto());
        rig.open(source);
        if (tool().tool != IQToolAdjust)
            rig.choose(tool().tool);
        ASSERT_EQ(rig.dock->currentFrame(), tool().tool);
        rig.settle();
        originalBins = rig.histogramBins(tool().tool);
        ASSERT_EQ(originalBins.size(), 256);
        processed = std::make_unique<QSignalSpy>(rig.page, &IQEditingFrame::imageProcessed);
    }

    const StaleTool &tool() const { return GetParam(); }

    // Change 1 held running at the gate, change 2 queued behind it.
    void holdOneRunAndQueueAnother()
    {
        source->closeGate();
        tool().change(rig, 1);
        ASSERT_TRUE(GatedSource::waitCount(source->entered, 1));
        tool().change(rig, 2);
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
    std::unique_ptr<QSignalSpy> processed;
};

TEST_P(StaleResults, RevertNeverShowsTheEditInThePaneOrTheHistogram)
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
        EXPECT_EQ(rig.histogramBins(tool().tool), originalBins) << "the histogram shows a dropped result";
    }
}

TEST_P(StaleResults, ClosingDeliversNothing)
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

TEST_P(StaleResults, AfterARotationOnlyTheNewOrientationIsShown)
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
    const QImage expected = editortest::turned(tool().result(*source->originalBgr(), 2), 90);
    EXPECT_TRUE(sameShown(rig.shown(), expected, QStringLiteral("stale_rotation")));
    QHistogramWidget drawn;
    drawn.setImage(expected);
    EXPECT_EQ(rig.histogramBins(tool().tool), drawn.bins());
}

TEST_P(StaleResults, TheNextToolStartsFromTheQueuedRun)
{
    holdOneRunAndQueueAnother();
    source->openGate();
    rig.choose(IQToolAIRetouch);
    rig.settle();

    const QImage expected = tool().result(*source->originalBgr(), 2);
    EXPECT_TRUE(sameShown(rig.shown(), expected, QStringLiteral("stale_switch_pane")));
    const auto next = controllerOf(rig.panel(IQToolAIRetouch));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->source(), nullptr);
    EXPECT_TRUE(
        sameShown(borrowedImage(*next->source()).copy(), expected, QStringLiteral("stale_switch_source")));
    EXPECT_TRUE(rig.page->isModified());
}

INSTANTIATE_TEST_SUITE_P(RunsWithoutADialog, StaleResults, ::testing::ValuesIn(kTools),
                         [](const ::testing::TestParamInfo<StaleTool> &info) { return std::string(info.param.name); });

} // namespace
