// The face panels step by step: a picture with a single face, each option box of Face
// Mosaic and the mask fields and pixels it gives, Restore, indexes outside the masks,
// boxes of a crop that does not start at the corner, and the Painterly sizes at the
// edges of their bands.
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "facemaskfixture.h"
#include "facepanelfixture.h"
#include "iqeffectframe.h"
#include "iqface.h"
#include "iqfaceenginecontroller.h"
#include "iqfacemaskframe.h"
#include "iqgraphicsrectitem.h"
#include "iqmosaicengine.h"
#include "standinkit.h"

#include <QCheckBox>
#include <QSignalSpy>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using namespace editortest;

namespace {

// One red stride-32 face of the stand-in detector on a 1280 x 640 picture, at network
// cell (row 5, column 14).
cv::Mat oneFace()
{
    cv::Mat bgr = noisyPicture(1280, 640, 5);
    standin::paintFaceCell(bgr, 2, 5, 14);
    return bgr;
}

const QRect kOneFaceBox = qrect(standin::expectedFaceBox(2, 0, 5, 14, 2.f, 1.f));

IQFaceMask maskOf(const QRect &rect, int type, int strength, int shape)
{
    IQFaceMask m;
    m.rect = rect;
    m.type = type;
    m.strength = strength;
    m.shape = shape;
    return m;
}

using MaskRig = FaceMaskRig;

} // namespace

// A single face is a face: the rows are shown and a change runs with it.
TEST(FacePanelSteps, FaceCleanWithASingleFace)
{
    FaceRig rig(openImage<FaceCountingSource>(imageOf(oneFace())));
    EXPECT_EQ(rig.panel->selectedFace(), 0);
    EXPECT_FALSE(rig.child("faceWidget")->isHidden());
    EXPECT_TRUE(rig.child("warningWidget")->isHidden());
    EXPECT_TRUE(rig.row(SKINSOFTEN_NAME)->isEnabled());
    EXPECT_TRUE(rig.blemishRow()->isEnabled());
    EXPECT_TRUE(rig.restoreButton()->isEnabled());
    rig.enter(DEPOUCH_NAME, 45);
    ASSERT_EQ(rig.runs(), 1u);
    EXPECT_EQ(rig.lastRun().faces, 1u);
    IQFaceParams expected;
    expected.eyeBagLevel = 45;
    expected.eyeBagEnable = 1;
    EXPECT_EQ(rig.lastFields(), FaceFields::of(expected));
    rig.settle();
    ASSERT_FALSE(rig.results.empty());
}

// Each option box writes the field and value of its row, and the picture is the mosaic
// of a mask made here from the detector's box and those values.
TEST(FacePanelSteps, EachMosaicOptionSetsItsFieldAndThePixelsFollow)
{
    MaskRig rig(oneFace());
    rig.enter();
    ASSERT_EQ(rig.panel->faceMasks().size(), 1);
    EXPECT_FALSE(rig.panel->findChild<QWidget *>(QStringLiteral("faceMasoicWidget"))->isHidden());
    EXPECT_TRUE(rig.panel->findChild<QWidget *>(QStringLiteral("warningWidget"))->isHidden());
    EXPECT_EQ(rig.panel->faceMasks()[0].rect, kOneFaceBox) << "the detector's box, not the square";
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    const struct
    {
        const char *box;
        int type, strength, shape;
    } steps[] = {
        {"mosaicChck", 1, 0, 0}, {"mediumChck", 1, 1, 0},  {"highChck", 1, 2, 0}, {"ellipseChck", 1, 2, 1},
        {"glassChck", 2, 2, 1},  {"mediumChck", 2, 1, 1}, {"lowChck", 2, 0, 1},  {"roundedChck", 2, 0, 0},
        {"nomaskChck", 0, 0, 0},
    };
    int count = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.box);
        rig.click(step.box);
        EXPECT_EQ(runs.count(), ++count);
        const IQFaceMask want = maskOf(kOneFaceBox, step.type, step.strength, step.shape);
        ASSERT_EQ(rig.panel->faceMasks(), QList<IQFaceMask>{want});
        EXPECT_EQ(cv::norm(rig.working(), mosaicOf(rig.photo.clone(), {want}), cv::NORM_INF), 0.0);
    }
    EXPECT_EQ(cv::norm(rig.working(), rig.photo, cv::NORM_INF), 0.0);
}

// Restore puts every field of every mask back, not only the type: the next Mosaic is Low
// with a rounded box.
TEST(FacePanelSteps, MosaicRestoreResetsEveryField)
{
    MaskRig rig(oneFace());
    rig.enter();
    for (const char *name : {"glassChck", "highChck", "ellipseChck"})
        rig.click(name);
    ASSERT_EQ(rig.panel->faceMasks(), QList<IQFaceMask>{maskOf(kOneFaceBox, 2, 2, 1)});
    emit rig.panel->findChild<QToolBoxWidget *>()->actionTrigged(QStringLiteral("mask"));
    rig.settle();
    EXPECT_EQ(rig.panel->faceMasks(), QList<IQFaceMask>{maskOf(kOneFaceBox, 0, 0, 0)});
    EXPECT_EQ(cv::norm(rig.working(), rig.photo, cv::NORM_INF), 0.0);
    rig.click("mosaicChck");
    const IQFaceMask want = maskOf(kOneFaceBox, 1, 0, 0);
    EXPECT_EQ(rig.panel->faceMasks(), QList<IQFaceMask>{want});
    EXPECT_EQ(cv::norm(rig.working(), mosaicOf(rig.photo.clone(), {want}), cv::NORM_INF), 0.0);
    // Another action name is not Restore.
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    emit rig.panel->findChild<QToolBoxWidget *>()->actionTrigged(QStringLiteral("Mask"));
    rig.settle();
    EXPECT_EQ(runs.count(), 0);
    EXPECT_EQ(rig.panel->faceMasks(), QList<IQFaceMask>{want});
}

// Indexes outside the masks change nothing, and without a face the option boxes (even
// checked by code) start no run.
TEST(FacePanelSteps, MosaicIndexesOutsideTheMasksChangeNothing)
{
    {
        MaskRig rig(oneFace());
        rig.enter();
        QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
        for (int index : {-1, 1, 2}) {
            rig.panel->selectFace(index);
            EXPECT_EQ(rig.panel->selectedFace(), 0) << index;
        }
        rig.settle();
        EXPECT_EQ(runs.count(), 0);
    }
    MaskRig rig(noisyPicture(1280, 640, 3));
    rig.enter();
    ASSERT_TRUE(rig.panel->faceMasks().isEmpty());
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    for (const char *name : {"mosaicChck", "highChck", "ellipseChck", "glassChck"})
        rig.box(name)->setChecked(true);
    rig.settle();
    EXPECT_EQ(runs.count(), 0);
    EXPECT_TRUE(rig.panel->faceMasks().isEmpty());
}

// With a crop away from the corner the boxes are drawn relative to the crop, and the
// masks keep the box in the whole image's pixels.
TEST(FacePanelSteps, MosaicBoxesOfAnOffsetCrop)
{
    cv::Mat picture = noisyPicture(1280, 800, 9);
    const QRect crop(400, 100, 640, 640);
    cv::Mat inside = picture(cv::Rect(crop.x(), crop.y(), crop.width(), crop.height()));
    standin::paintFaceCell(inside, 2, 6, 9);
    MaskRig rig(picture);
    rig.choose(IQToolCrop);
    rig.page->setCropRect(crop, false);
    rig.settle();
    ASSERT_EQ(rig.source->transform().crop, crop);
    rig.enter();
    const QRect inCrop = qrect(standin::expectedFaceBox(2, 0, 6, 9));
    ASSERT_EQ(rig.panel->faceMasks().size(), 1);
    EXPECT_EQ(rig.panel->faceMasks()[0].rect, inCrop.translated(crop.topLeft()));
    EXPECT_EQ(rig.viewer()->faceRects(), grown({inCrop}));
}

// A rotation redraws the boxes with the face chosen by the user still marked.
TEST(FacePanelSteps, MosaicRotationKeepsTheChosenFaceMarked)
{
    cv::Mat picture = oneFace();
    standin::paintFaceCell(picture, 1, 30, 28);
    MaskRig rig(picture);
    rig.enter();
    ASSERT_EQ(rig.panel->faceMasks().size(), 2);
    rig.panel->selectFace(1);
    rig.page->rotateRight();
    rig.settle();
    ASSERT_EQ(rig.viewer()->faceItems().size(), 2);
    EXPECT_FALSE(rig.viewer()->faceItems()[0]->isFaceSelected());
    EXPECT_TRUE(rig.viewer()->faceItems()[1]->isFaceSelected());
    EXPECT_EQ(rig.panel->selectedFace(), 1);
}

// Each band of the Painterly size starts at its own value: 200, 1000 and 3000 on either
// side, with and without faces.
TEST(FacePanelSteps, PainterlySizesAtTheBandEdges)
{
    const struct
    {
        int width, height, plain, withFaces;
    } cases[] = {
        {199, 199, 2, 2},     {200, 199, 2, 2},     {199, 200, 2, 2},     {200, 200, 4, 2},
        {999, 1000, 4, 2},    {1000, 999, 4, 2},    {1000, 1000, 10, 6},  {2999, 5000, 10, 6},
        {5000, 2999, 10, 6},  {3000, 2999, 10, 6},  {2999, 3000, 10, 6},  {3000, 3000, 18, 12},
        {5000, 200, 4, 2},    {200, 5000, 4, 2},    {1000, 5000, 10, 6},  {5000, 1000, 10, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(IQEffectFrame::painterlySize(c.width, c.height, false), c.plain);
        EXPECT_EQ(IQEffectFrame::painterlySize(c.width, c.height, true), c.withFaces);
    }
}
