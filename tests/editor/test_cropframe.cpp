// The Crop panel on a shown editor page: ratios, the read-only fields, Restore, and
// leaving and coming back.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqcropframe.h"
#include "iqcropitem.h"
#include "iqgeometry.h"
#include "pixmapbutton.h"
#include "qhistogramwidget.h"

#include <QComboBox>
#include <QLineEdit>

using namespace editortest;

namespace {

// The overlay keeps its size in whole item units; at a device pixel ratio of 2 an odd
// pixel size comes out one pixel larger. Exact at ratio 1.
void expectCrop(const QRect &actual, const QRect &expected, double devicePixelRatio)
{
    if (devicePixelRatio == 1.0) {
        EXPECT_EQ(actual, expected);
        return;
    }
    // The top left corner must match exactly at any ratio; only the width and height get one pixel
    // of slack, so a crop that is merely shifted still fails.
    EXPECT_EQ(actual.topLeft(), expected.topLeft());
    EXPECT_LE(std::abs(actual.width() - expected.width()), 1) << actual.width();
    EXPECT_LE(std::abs(actual.height() - expected.height()), 1) << actual.height();
}

// An editor page showing a pattern image with the Crop panel open. imageSize is the size before
// turning; the crop rectangles that the tests pass in and read back through the panel and the
// viewer are in pixels of the turned image, while source->transform().crop is in unturned pixels.
struct CropRig : EditorRig
{
    CropRig(QSize imageSize, int turns)
    {
        source = openImage(testutil::patternImage(imageSize.width(), imageSize.height()));
        page->setDataSource(source);
        for (int i = 0; i < turns; ++i)
            page->rotateRight();
        // Crop is chosen after the turns, so the panel attaches to an image that is already turned
        // and its first crop has the turned size.
        choose(IQToolCrop);
        panel = static_cast<IQCropFrame *>(dock->frame(IQToolCrop));
        combo = panel->findChild<QComboBox *>(QStringLiteral("comboBox"));
    }

    QString field(const char *name) const
    {
        return panel->findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    // The crop as the four line edits show it. toInt() gives 0 for text that is not a number, so
    // an empty field reads as 0.
    QRect fields() const
    {
        return QRect(field("xPosEdit").toInt(), field("yPosEdit").toInt(), field("widthEdit").toInt(),
                     field("heightEdit").toInt());
    }
    QRect shownCrop() const { return page->resultViewer()->cropRect(); }
    double ratio() const { return page->resultViewer()->devicePixelRatioF(); }
    // ASSERT_NE needs a function returning void, and its failure leaves only this helper: the
    // calling test goes on.
    void restoreButton() const
    {
        auto *button = panel->findChild<PixmapButton *>(QStringLiteral("actionButn"));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    std::shared_ptr<IQEngineDataSource> source;
    IQCropFrame *panel = nullptr;
    QComboBox *combo = nullptr;
};

TEST(CropFrame, RatioListHoldsTheTenRatios)
{
    IQCropFrame panel;
    QComboBox *combo = panel.findChild<QComboBox *>(QStringLiteral("comboBox"));
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    // The order matters as much as the texts, because the other tests pass IQCropRatio constants
    // as combo box indexes.
    EXPECT_EQ(texts,
              (QStringList{"Free", "Square", "3:2", "2:3", "4:3", "3:4", "7:5", "5:7", "16:9", "16:10"}));
    EXPECT_EQ(panel.width(), 240);
    // With no data source attached the crop is this invalid rectangle. It is not equal to a
    // default QRect(), whose width and height are 0.
    EXPECT_EQ(panel.cropRect(), QRect(0, 0, -1, -1));
}

// expected, like start, is in pixels of the turned image, so a row can be read without working out
// the rotation.
struct RatioCase
{
    QSize image; // unrotated
    int turns;
    QRect start; // rotated image pixels
    int ratio;
    QRect expected;
};

class CropRatio : public ::testing::TestWithParam<RatioCase>
{};

TEST_P(CropRatio, FitsTheCropToTheRatio)
{
    const RatioCase c = GetParam();
    CropRig rig(c.image, c.turns);
    // The ratio is left free here, so that choosing it in the combo box is what reshapes the
    // rectangle.
    rig.page->setCropRect(c.start, false);
    ASSERT_EQ(rig.panel->cropRect(), c.start);

    rig.combo->setCurrentIndex(c.ratio);
    const QRect shown = rig.shownCrop();
    expectCrop(shown, c.expected, rig.ratio());
    // The panel, its fields and the stored transform are compared with the rectangle really shown,
    // not with c.expected, because they must agree exactly even where the overlay is a pixel
    // larger.
    EXPECT_EQ(rig.panel->cropRect(), shown);
    EXPECT_EQ(rig.fields(), shown);
    EXPECT_TRUE(rig.page->resultViewer()->cropItem()->isRatioFixed());
    // An odd number of quarter turns swaps width and height. With false as its last argument,
    // rotateRect takes the turned size and leads from the shown rectangle back to the stored,
    // unturned one.
    const QSize rotated = c.turns % 2 ? c.image.transposed() : c.image;
    EXPECT_EQ(rig.source->transform().crop,
              rotateRect(rotated.width(), rotated.height(), shown, c.turns * 90, false));

    // Free keeps the rectangle and releases the ratio.
    rig.combo->setCurrentIndex(IQCropRatioFree);
    EXPECT_EQ(rig.shownCrop(), shown);
    EXPECT_FALSE(rig.page->resultViewer()->cropItem()->isRatioFixed());
}

// The top left corner stays put and the width is kept while the height follows from it: 420 ÷ 16 ×
// 10 = 262.5 gives 263, and 700 ÷ 7 × 5 gives 500. Only when that height would leave the image
// does the width give way: 900 at 2:3 needs 1350 rows, but 1080 − 700 leaves 380.
INSTANTIATE_TEST_SUITE_P(
    Ratios, CropRatio,
    ::testing::Values(
        // 1000 ÷ 16 × 9 = 562.5, rounded half away from zero.
        RatioCase{{1920, 1080}, 0, {0, 0, 1000, 1000}, IQCropRatio16x9, {0, 0, 1000, 563}},
        // Held by the image's bottom: height 380, width qRound(380 × 2 ÷ 3).
        RatioCase{{1920, 1080}, 0, {100, 700, 900, 300}, IQCropRatio2x3, {100, 700, 253, 380}},
        RatioCase{{1920, 1080}, 0, {200, 100, 800, 600}, IQCropRatioSquare, {200, 100, 800, 800}},
        RatioCase{{1920, 1080}, 0, {1500, 800, 420, 280}, IQCropRatio16x10, {1500, 800, 420, 263}},
        RatioCase{{1920, 1080}, 0, {300, 200, 700, 700}, IQCropRatio7x5, {300, 200, 700, 500}},
        // The same on a portrait image turned a quarter: the bounds are the turned image's.
        RatioCase{{1080, 1920}, 1, {0, 0, 1000, 1000}, IQCropRatio16x9, {0, 0, 1000, 563}},
        RatioCase{{1080, 1920}, 3, {100, 700, 900, 300}, IQCropRatio2x3, {100, 700, 253, 380}},
        RatioCase{{1920, 1080}, 2, {1000, 400, 600, 600}, IQCropRatio4x3, {1000, 400, 600, 450}}));

TEST(CropFrame, FieldsShowTheCropAcrossTheTurnedImage)
{
    CropRig rig(QSize(868, 600), 1); // 600 × 868 as shown
    EXPECT_EQ(rig.fields(), QRect(0, 0, 600, 868));
    rig.page->setCropRect(QRect(50, 100, 300, 400), false);
    EXPECT_EQ(rig.fields(), QRect(50, 100, 300, 400));
    // The crop is stored in unturned pixels, so the shown 300 × 400 becomes 400 × 300; turning it
    // forward again must give back the same rectangle.
    const QRect stored = rig.source->transform().crop;
    EXPECT_EQ(stored.size(), QSize(400, 300));
    EXPECT_EQ(rotateRect(868, 600, stored, 90, true), QRect(50, 100, 300, 400));
}

TEST(CropFrame, TheHistogramShowsTheWholeTurnedImage)
{
    CropRig rig(QSize(400, 300), 1);
    rig.page->setCropRect(QRect(0, 0, 200, 200), false);
    // Leaving and returning attaches the panel again with a crop already set. Its bins must still
    // count the whole picture and not just the 200 × 200 part.
    rig.choose(IQToolAdjust);
    rig.choose(IQToolCrop);
    QHistogramWidget expected;
    expected.setImage(turned(rig.source->original(), 90));
    EXPECT_EQ(rig.panel->findChild<QHistogramWidget *>()->bins(), expected.bins());
}

// Inverts the picture, as a tool run writes the working image.
class InvertingController : public IQBaseEngineController
{
public:
    // Works byte by byte, so 200 becomes 55. m_source must be set before the run and hold at least
    // as many bytes as dst.
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        for (size_t i = 0; i < dst->byteCount(); ++i)
            dst->data[i] = uchar(255 - m_source->data[i]);
        return 0;
    }
};

// The size and the histogram come from the opened image itself: neither attach nor revert
// makes the panel a private copy of the picture (two full copies of a 24 MP photo), and
// the histogram still counts what the earlier tools left.
TEST(CropFrame, KeepsNoCopyOfThePicture)
{
    CropRig rig(QSize(400, 300), 1);
    EXPECT_EQ(controllerOf(rig.panel).get(), nullptr) << "attached";

    rig.choose(IQToolAdjust);
    auto invert = std::make_shared<InvertingController>();
    invert->setData(rig.source->working(), rig.source->mask());
    rig.source->runSync(invert);
    // Lets events queued by the run be delivered before the Crop panel attaches again.
    QCoreApplication::processEvents();
    rig.choose(IQToolCrop);
    EXPECT_EQ(controllerOf(rig.panel).get(), nullptr) << "attached after an edit";
    // The expected picture is inverted separately by Qt, so the comparison does not depend on the
    // controller above.
    QImage inverted = rig.source->original().convertToFormat(QImage::Format_RGB32);
    inverted.invertPixels();
    QHistogramWidget expected;
    expected.setImage(turned(inverted, 90));
    EXPECT_EQ(rig.panel->findChild<QHistogramWidget *>()->bins(), expected.bins());
    EXPECT_EQ(rig.fields(), QRect(0, 0, 300, 400));

    rig.page->restore();
    EXPECT_EQ(controllerOf(rig.panel).get(), nullptr) << "reverted";
    // Revert also takes the turn back.
    expected.setImage(rig.source->original());
    EXPECT_EQ(rig.panel->findChild<QHistogramWidget *>()->bins(), expected.bins());
}

TEST(CropFrame, RestoreTakesTheWholeTurnedImageAndFreesTheRatio)
{
    CropRig rig(QSize(868, 600), 1);
    rig.page->setCropRect(QRect(20, 30, 400, 400), false);
    rig.combo->setCurrentIndex(IQCropRatio16x9);
    // 400 wide at 16:9 is 225 high, so Restore has both a smaller crop and a fixed ratio to undo.
    ASSERT_NE(rig.shownCrop(), QRect(0, 0, 600, 868));

    rig.restoreButton();
    EXPECT_EQ(rig.shownCrop(), QRect(0, 0, 600, 868));
    EXPECT_EQ(rig.fields(), QRect(0, 0, 600, 868));
    EXPECT_EQ(rig.combo->currentIndex(), int(IQCropRatioFree));
    EXPECT_FALSE(rig.page->resultViewer()->cropItem()->isRatioFixed());
    EXPECT_EQ(rig.source->transform().crop, rig.source->original().rect());
    // Only the rotation remains.
    EXPECT_TRUE(rig.page->isModified());
    // One turn left cancels the rig's one turn right. If Restore had left any crop behind, the
    // page would still count as modified.
    rig.page->rotateLeft();
    EXPECT_FALSE(rig.page->isModified());
}

TEST(CropFrame, LeavingKeepsTheCropAndComingBackEditsItAgain)
{
    CropRig rig(QSize(868, 600), 0);
    const QRect crop(100, 50, 500, 400);
    rig.page->setCropRect(crop, false);
    rig.combo->setCurrentIndex(IQCropRatio3x2);
    const QRect fitted = rig.shownCrop();
    // 500 ÷ 3 × 2 = 333.3, rounded to 333. The later checks use fitted itself, so they stay exact
    // at other pixel ratios.
    expectCrop(fitted, QRect(100, 50, 500, 333), rig.ratio());

    rig.choose(IQToolAdjust);
    EXPECT_FALSE(rig.page->isCropping());
    EXPECT_EQ(rig.source->transform().crop, fitted);
    // Outside Crop the page shows the cropped result; back in Crop it shows the whole image again,
    // so the overlay can be widened.
    EXPECT_EQ(rig.page->viewers()->afterImage().size(), fitted.size());
    EXPECT_EQ(rig.combo->currentIndex(), int(IQCropRatioFree));

    rig.choose(IQToolCrop);
    EXPECT_TRUE(rig.page->isCropping());
    EXPECT_EQ(rig.shownCrop(), fitted);
    EXPECT_EQ(rig.fields(), fitted);
    EXPECT_EQ(rig.page->viewers()->afterImage().size(), QSize(868, 600));
    EXPECT_FALSE(rig.page->resultViewer()->cropItem()->isRatioFixed());
}

TEST(CropFrame, RotatingWhileCroppingKeepsTheOverlayOnTheSamePart)
{
    CropRig rig(QSize(868, 600), 0);
    rig.page->setCropRect(QRect(100, 50, 500, 400), false);
    const QRect stored = rig.source->transform().crop;
    rig.page->rotateRight();
    EXPECT_TRUE(rig.page->isCropping());
    // Turning must not touch the stored crop, which is in unturned pixels; only the rectangle on
    // screen is recomputed.
    EXPECT_EQ(rig.source->transform().crop, stored);
    EXPECT_EQ(rig.page->viewers()->afterImage().size(), QSize(600, 868));
    EXPECT_EQ(rig.shownCrop(), rotateRect(868, 600, stored, 90, true));
    EXPECT_EQ(rig.fields(), rig.shownCrop());
}

TEST(CropFrame, RevertRestartsCropEditingOverTheWholeImage)
{
    CropRig rig(QSize(868, 600), 1);
    rig.page->setCropRect(QRect(20, 30, 300, 300), false);
    rig.page->restore();
    EXPECT_TRUE(rig.page->isCropping());
    // Revert also undoes the turn, so the whole image is now 868 × 600, not the 600 × 868 shown
    // before.
    EXPECT_EQ(rig.shownCrop(), QRect(0, 0, 868, 600));
    EXPECT_EQ(rig.fields(), QRect(0, 0, 868, 600));
    EXPECT_EQ(rig.page->viewers()->afterImage().size(), QSize(868, 600));
    EXPECT_FALSE(rig.page->isModified());
}

TEST(CropFrame, ADetachedPanelDoesNothing)
{
    EditorRig rig;
    const auto source = openImage(testutil::patternImage(640, 480));
    rig.page->setDataSource(source); // Adjust is current
    auto *panel = rig.dock->frame(IQToolCrop);
    // The panel was never attached, so neither the ratio nor the button may create an overlay or
    // change the crop. Detaching it twice, directly and through the dock, must be harmless too.
    panel->findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(IQCropRatio16x9);
    panel->findChild<PixmapButton *>(QStringLiteral("actionButn"))->click();
    panel->detachDataSource();
    rig.dock->detachAll();
    EXPECT_EQ(rig.page->resultViewer()->cropItem(), nullptr);
    EXPECT_EQ(source->transform().crop, source->original().rect());
    EXPECT_FALSE(rig.page->isCropping());

    // A lone panel, with no dock or page.
    IQCropFrame lone;
    lone.findChild<QComboBox *>(QStringLiteral("comboBox"))->setCurrentIndex(IQCropRatioSquare);
    lone.detachDataSource();
    lone.attachDataSource(source);
    // The ratio picked before attaching is not applied: a square would have been 480 × 480, but
    // the crop is the full 640 × 480.
    EXPECT_EQ(lone.cropRect(), source->original().rect());
    lone.detachDataSource();
}

} // namespace
