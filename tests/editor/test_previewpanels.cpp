// The AI Retouch, AI Cartoonization and AI Style Transfer panels on a shown editor page,
// with the stand-in networks where the application looks for them: previews, runs behind
// the waiting dialog, modes that replace each other, and rebuilds of the previews.
#include "baimageviewerwidget.h"
#include "iqaiframe.h"
#include "iqcartoonframe.h"
#include "iqmodelcipher.h"
#include "iqstyleframe.h"
#include "previewpanelfixture.h"
#include "qtoast.h"
#include "standinkit.h"

#include <QDir>
#include <QMutexLocker>
#include <QTransform>

#include <opencv2/core.hpp>

using namespace editortest;

namespace {

// What the stand-in network of mode gives for an 8-bit B, G, R picture.
cv::Mat expectedResult(int tool, int mode, const cv::Mat &bgr)
{
    if (mode == 0)
        return bgr.clone();
    if (tool == IQToolAIRetouch) {
        switch (mode) {
        case 1:
            return standin::expectPointwise(bgr, standin::kLowlight, standin::kUnit);
        case 2:
            return standin::expectDepthwise(bgr, standin::kDehaze, standin::kUnit);
        default:
            return standin::expectDepthwise(bgr, standin::kDenoise, standin::kUnit);
        }
    }
    if (mode == 1) {
        const bool small = bgr.cols <= 96 || bgr.rows <= 96;
        return standin::expectPointwise(bgr, small ? standin::kCartoon96 : standin::kCartoon512,
                                        standin::kSigned);
    }
    if (mode == 2)
        return standin::expectLifestyle(bgr, cv::BORDER_REPLICATE);
    return standin::expectPointwise(bgr, standin::kStyles[mode - 3], standin::kBytes);
}

// The portrait networks take a fixed square, so the picture is resized there and back.
double networkTolerance(int tool, int mode)
{
    return tool != IQToolAIRetouch && mode == 1 ? 2.0 : 1.0;
}

double maxDifference(const QImage &actual, const cv::Mat &expected)
{
    const cv::Mat a = bgrOf(actual);
    if (a.size() != expected.size())
        return 1e9;
    return cv::norm(a, expected, cv::NORM_INF);
}

class PreviewPanel : public ::testing::TestWithParam<PanelCase>
{
protected:
    // 120 × 84: previews of 96 × 67.
    QImage picture() const { return gradientPicture(120, 84); }

    void expectPreviews(PanelRig &rig, const char *when)
    {
        const PanelCase &c = GetParam();
        const QImage input = rig.previewInput();
        for (const int id : c.ids) {
            const QImage preview = rig.preview(id);
            ASSERT_FALSE(preview.isNull()) << when << ", id " << id;
            EXPECT_EQ(preview.size(), input.size()) << when << ", id " << id;
            EXPECT_LE(maxDifference(preview, expectedResult(c.tool, id, bgrOf(input))),
                      networkTolerance(c.tool, id))
                << when << ", id " << id;
        }
    }
};

TEST_P(PreviewPanel, DockMakesThePanelWithItsButtons)
{
    const PanelCase &c = GetParam();
    IQToolsFrame dock;
    IQProcessingFrame *frame = dock.frame(c.tool);
    ASSERT_NE(frame, nullptr);
    EXPECT_STREQ(frame->metaObject()->className(), c.className);
    auto *panel = qobject_cast<IQPreviewFrame *>(frame);
    ASSERT_NE(panel, nullptr);
    auto *group = panel->findChild<QButtonGroup *>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    ASSERT_EQ(group->buttons().size(), c.ids.size());
    for (int i = 0; i < c.ids.size(); ++i) {
        QAbstractButton *button = group->buttons().at(i);
        EXPECT_EQ(group->id(button), c.ids[i]);
        EXPECT_EQ(button->text(), c.captions[i]);
        EXPECT_EQ(button->size(), QSize(210, 56));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_FALSE(button->isChecked()) << "nothing is checked before an image is attached";
        EXPECT_EQ(panel->button(c.ids[i]), button);
    }
    EXPECT_EQ(panel->button(99), nullptr);
}

TEST_P(PreviewPanel, AttachChecksOriginalAndRendersThePreviewsWithoutARun)
{
    const PanelCase &c = GetParam();
    PanelRig rig(c, picture());
    ASSERT_NE(rig.panel, nullptr);
    QCoreApplication::processEvents();
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 0);
    EXPECT_TRUE(rig.panel->findChildren<QWaitingDialog *>().isEmpty());
    EXPECT_EQ(rig.checkedIds(), QList<int>{0});
    EXPECT_EQ(rig.panel->chosenMode(), 0);
    EXPECT_EQ(rig.previewInput().size(), QSize(96, 67));
    expectPreviews(rig, "attached");

    QHistogramWidget expected;
    expected.setImage(rig.source->original());
    const QList<double> attached = rig.histogramBins();
    EXPECT_EQ(attached, expected.bins());

    // A turn renders them again from the turned image; the histogram counts the turned
    // image the page shows.
    rig.page->rotateRight();
    ASSERT_EQ(rig.previewInput().size(), QSize(67, 96));
    expectPreviews(rig, "turned");
    QHistogramWidget turned;
    turned.setImage(rig.source->original().transformed(QTransform().rotate(90)));
    EXPECT_EQ(rig.histogramBins(), turned.bins());
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 0);
}

TEST_P(PreviewPanel, EachModeRunsFromTheSourceBehindTheWaitingDialog)
{
    const PanelCase &c = GetParam();
    PanelRig rig(c, picture());
    ASSERT_NE(rig.panel, nullptr);
    const cv::Mat source = bgrOf(rig.source->original());

    rig.watch->arm();
    ASSERT_TRUE(rig.clickAndWait(c.firstMode));
    ASSERT_EQ(rig.watch->results.size(), 1u);
    // Seen from inside the dialog's loop while the run was held.
    ASSERT_TRUE(rig.watch->sawDialog) << "no waiting dialog during the run";
    EXPECT_EQ(rig.watch->seenParent, rig.panel);
    EXPECT_TRUE(rig.watch->seenVisible);
    EXPECT_TRUE(rig.watch->seenFlags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(int(rig.watch->seenFlags & Qt::WindowType_Mask), int(Qt::Dialog));
    EXPECT_TRUE(!rig.watch->seen || rig.watch->seen->isHidden()) << "closed at runFinished";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.panel->findChildren<QWaitingDialog *>().isEmpty());

    const RunResult first = rig.watch->results[0];
    EXPECT_EQ(first.code, 0);
    EXPECT_LE(maxDifference(first.image, expectedResult(c.tool, c.firstMode, source)),
              networkTolerance(c.tool, c.firstMode));
    EXPECT_TRUE(samePixels(rig.page->viewers()->afterImage(), first.image)) << "the page shows the result";
    QHistogramWidget histogram;
    histogram.setImage(first.image);
    EXPECT_EQ(rig.histogramBins(), histogram.bins());
    EXPECT_EQ(rig.panel->chosenMode(), c.firstMode);
    EXPECT_TRUE(rig.window.findChildren<QToast *>().isEmpty()) << "a model notice after a good run";

    // The second mode works on the image as attached, not on the first result.
    ASSERT_TRUE(rig.clickAndWait(c.secondMode));
    ASSERT_EQ(rig.watch->results.size(), 2u);
    EXPECT_LE(maxDifference(rig.watch->results[1].image, expectedResult(c.tool, c.secondMode, source)),
              networkTolerance(c.tool, c.secondMode));

    // The checked button again: nothing.
    QTest::mouseClick(rig.button(c.secondMode), Qt::LeftButton);
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 2);
    EXPECT_EQ(rig.checkedIds(), QList<int>{c.secondMode});

    // Original gives the image back through a run.
    ASSERT_TRUE(rig.clickAndWait(0));
    ASSERT_EQ(rig.watch->results.size(), 3u);
    EXPECT_EQ(maxDifference(rig.watch->results[2].image, source), 0.0);

    // Revert checks Original again without a run, from the reverted image.
    ASSERT_TRUE(rig.clickAndWait(c.firstMode));
    rig.page->restore();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.checkedIds(), QList<int>{0});
    EXPECT_EQ(rig.panel->chosenMode(), 0);
    rig.source->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.watch->began, 4);
    expectPreviews(rig, "reverted");
}

// The style previews decrypt six model files, whose key is derived once for the process:
// a rebuild or another visit to the tool derives none, and still shows every mode.
TEST_P(PreviewPanel, RebuildsAndVisitsDeriveNoModelKey)
{
    const PanelCase &c = GetParam();
    const int before = IQModelCipher::keyDerivations();
    PanelRig rig(c, picture());
    ASSERT_NE(rig.panel, nullptr);
    EXPECT_LE(IQModelCipher::keyDerivations() - before, 1) << "attach";
    const int attached = IQModelCipher::keyDerivations();

    rig.page->rotateRight();
    expectPreviews(rig, "turned");
    rig.choose(IQToolCrop);
    rig.choose(c.tool);
    expectPreviews(rig, "visited again");
    EXPECT_EQ(IQModelCipher::keyDerivations(), attached);
}

// A rebuild of the previews sets every mode on the shared controller; the run that was
// waiting meanwhile still runs the mode that was chosen.
TEST_P(PreviewPanel, ChosenModeSurvivesAPreviewRebuildWhileTheRunWaits)
{
    const PanelCase &c = GetParam();
    PanelRig rig(c, picture());
    ASSERT_NE(rig.panel, nullptr);
    const cv::Mat source = bgrOf(rig.source->original());
    {
        // The run cannot start while the page holds the image's lock.
        QMutexLocker locker(&rig.source->mutex());
        QTest::mouseClick(rig.button(c.firstMode), Qt::LeftButton);
        rig.page->rotateRight();
        EXPECT_EQ(rig.watch->began, 0);
    }
    ASSERT_TRUE(rig.watch->waitForResults(1));
    const RunResult result = rig.watch->results[0];
    EXPECT_EQ(result.code, 0);
    EXPECT_LE(maxDifference(result.image, turnedRight(expectedResult(c.tool, c.firstMode, source))),
              networkTolerance(c.tool, c.firstMode))
        << "the run did not take mode " << c.firstMode;
}

TEST_P(PreviewPanel, PreviewsOfATransparentPictureCarryItsMask)
{
    const PanelCase &c = GetParam();
    // Transparent left quarter, saved and read back as a PNG.
    QImage picture = gradientPicture(120, 84).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgba(10, 20, 30, 0));
    }
    const QString path =
        QDir(testutil::outputPath(QString())).filePath(QStringLiteral("transparent_%1.png").arg(c.name));
    ASSERT_TRUE(picture.save(path));
    PanelRig rig(c, openFile(path));
    ASSERT_NE(rig.panel, nullptr);
    ASSERT_FALSE(rig.source->mask().isNull());

    const auto alphaAt = [&](int id, QPointF relative) {
        const QImage preview = rig.preview(id);
        return qAlpha(preview.pixel(int(relative.x() * (preview.width() - 1)),
                                    int(relative.y() * (preview.height() - 1))));
    };
    for (const int id : c.ids) {
        EXPECT_TRUE(rig.preview(id).hasAlphaChannel()) << id;
        EXPECT_EQ(alphaAt(id, {0.05, 0.5}), 0) << id;
        EXPECT_EQ(alphaAt(id, {0.6, 0.5}), 255) << id;
    }

    // Cut to the right half and turned: the transparent part is gone, the mask follows
    // the picture; cut to the left half and turned a half: transparent on the right.
    IQImageTransform transform = rig.source->transform();
    transform.crop = QRect(60, 0, 60, 84);
    transform.rotation = 90;
    rig.source->setTransform(transform);
    EXPECT_EQ(rig.preview(0).size(), QSize(96, 68));
    for (const int id : c.ids)
        EXPECT_EQ(alphaAt(id, {0.05, 0.05}), 255) << id;
    transform.crop = QRect(0, 0, 60, 84);
    transform.rotation = 180;
    rig.source->setTransform(transform);
    for (const int id : c.ids) {
        EXPECT_EQ(alphaAt(id, {0.95, 0.5}), 0) << id;
        EXPECT_EQ(alphaAt(id, {0.05, 0.5}), 255) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, PreviewPanel, ::testing::ValuesIn(panelCases()), panelCaseName);

} // namespace
