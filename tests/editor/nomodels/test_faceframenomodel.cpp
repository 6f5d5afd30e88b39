// The Face Clean panel where the detection network is missing, so that the face kit
// finds the faces: each row's effect on a real portrait, the rows a face without an
// outline cannot use, a build where no detector runs, and a face reaching past the
// image's corner.
#include "facepanelfixture.h"
#include "iqfacemaskframe.h"
#include "fb_softenplan.h"
#include "fb_softenregion.h"
#include "fk_status.h"
#include "iqface.h"
#include "scriptedfacekit.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTranslator>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>

using namespace editortest;

namespace {

// messi5.jpg enlarged to 1920 x 1280, so that its face is well above the kit's
// smallest size.
const QImage &portrait()
{
    static const QImage image =
        QImage(testutil::dataPath(QStringLiteral("messi5.jpg")))
            .scaled(1920, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    return image;
}

std::shared_ptr<FaceCountingSource> openPortrait()
{
    return openImage<FaceCountingSource>(portrait());
}

// The opened image as the working buffer holds it: what a run gives outside the faces.
QImage opened(const IQEngineDataSource &source)
{
    const IQBGRData *bgr = source.originalBgr();
    return QImage(bgr->data, bgr->width, bgr->height, bgr->stride, QImage::Format_BGR888).copy();
}

cv::Mat luma(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()),
                   size_t(grey.bytesPerLine()))
        .clone();
}

// The bounding box of the pixels where a and b differ; empty when they are equal.
QRect changedBox(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] != q[col])
                box |= QRect(col, row, 1, 1);
        }
    }
    return box;
}

int changedInside(const QImage &a, const QImage &b, const QRect &area)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int col = area.left(); col <= area.right(); ++col)
            count += x.pixel(col, row) != y.pixel(col, row);
    }
    return count;
}

// Mean of the luma variance in 7 x 7 windows over area.
double localVariance(const cv::Mat &y, const QRect &area)
{
    cv::Mat f;
    y.convertTo(f, CV_32F);
    cv::Mat mean, meanSq;
    cv::blur(f, mean, cv::Size(7, 7));
    cv::blur(f.mul(f), meanSq, cv::Size(7, 7));
    const cv::Rect r(area.x(), area.y(), area.width(), area.height());
    return cv::mean(meanSq(r) - mean(r).mul(mean(r)))[0];
}

double meanLuma(const cv::Mat &y, const QRect &area)
{
    return cv::mean(y(cv::Rect(area.x(), area.y(), area.width(), area.height())))[0];
}

// Patches of the face's skin: the cheek on the image's left, below the eye, and the
// middle of the forehead; the other cheek holds the edge of the nose.
std::vector<QRect> smoothSkin(const QRect &face)
{
    const int side = face.width() / 6;
    return {QRect(face.left() + face.width() * 22 / 100, face.top() + face.height() * 58 / 100, side, side),
            QRect(face.left() + face.width() * 35 / 100, face.top() + face.height() * 5 / 100, face.width() * 3 / 10,
                  face.height() / 8)};
}

// Both cheeks.
std::vector<QRect> cheeks(const QRect &face)
{
    const int side = face.width() / 6;
    const int y = face.top() + face.height() * 58 / 100;
    return {QRect(face.left() + face.width() * 22 / 100, y, side, side),
            QRect(face.left() + face.width() * 62 / 100, y, side, side)};
}

// One row at its strongest, reached with a real interaction.
struct RowAtFull
{
    const char *name;
    std::function<void(FaceRig &)> set;
};

const RowAtFull kFull[] = {
    {"Skin Soften", [](FaceRig &r) { r.enter(SKINSOFTEN_NAME, 100); }},
    {"Skin Whiten", [](FaceRig &r) { r.enter(SKINWHITEN_NAME, 100); }},
    {"Shine Removal", [](FaceRig &r) { r.enter(SHINE_REMOVAL_NAME, 100); }},
    {"Eye Circles Removal", [](FaceRig &r) { r.enter(DEPOUCH_NAME, 100); }},
    {"Blemish Removal", [](FaceRig &r) { r.clickBlemish(); }},
};

// Each row on its own, from the rows at 0: the result of that one run.
std::vector<QImage> eachRowAtFull(FaceRig &rig)
{
    std::vector<QImage> results;
    for (const RowAtFull &row : kFull) {
        rig.clickRestore();
        if (rig.blemishSwitch()->isChecked())
            rig.clickBlemish();
        rig.settle();
        rig.results.clear();
        row.set(rig);
        rig.settle();
        results.push_back(rig.results.empty() ? QImage() : rig.results.back());
    }
    return results;
}

// Where the beauty pass may write for a face (its square rectangle) of a width x height
// image: the analysis rectangle of the face-region mask, a face length towards the chin
// and 0.6 of it towards the top of the head, grown by the mask's final blur (8 samples),
// one more sample of the reduced mask and the border over which the change fades out.
QRect workArea(const QRect &face, QSize image)
{
    int scale = 2;
    while ((image.width() / scale) * (image.height() / scale) > 32768)
        scale *= 2;
    const int length = face.width();
    const int blur = 9 * scale;
    const QRect area = face.adjusted(-blur, -length * 6 / 10 - blur, blur, length + blur);
    const int fade = fb_soften_fade_width(scale, fb_soften_level_count(int64_t(area.width()) * area.height()));
    return area.adjusted(-fade, -fade, fade, fade);
}

TEST(FaceCleanOnAPortrait, EveryRowChangesTheFaceAndNothingFarOutsideIt)
{
    FaceRig rig(openPortrait());
    ASSERT_FALSE(rig.child("faceWidget")->isHidden()) << "the kit finds the face";

    // The face the kit found, from a controller made like the panel's.
    IQBaseEngineController probe;
    probe.setData(rig.source->originalBgr(), QImage());
    probe.detectFaces();
    ASSERT_EQ(probe.faces().size(), 1u);
    const QRect face = probe.faces()[0]->box;
    const QRect square = probe.faces()[0]->rect;
    const QImage reference = opened(*rig.source);
    const cv::Mat referenceLuma = luma(reference);

    const std::vector<QImage> results = eachRowAtFull(rig);
    ASSERT_EQ(results.size(), std::size(kFull));
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(kFull[i].name);
        ASSERT_FALSE(results[i].isNull());
        EXPECT_GT(changedInside(results[i], reference, face), 0) << "the row changes the face";
        const QRect changed = changedBox(results[i], reference);
        EXPECT_TRUE(workArea(square, reference.size()).contains(changed))
            << "changed " << changed.x() << "," << changed.y() << " " << changed.width() << "x"
            << changed.height() << " face " << face.x() << "," << face.y() << " " << face.width() << "x"
            << face.height();
    }

    const cv::Mat soft = luma(results[0]);
    const cv::Mat white = luma(results[1]);
    for (const QRect &skin : smoothSkin(face))
        EXPECT_LT(localVariance(soft, skin), localVariance(referenceLuma, skin) * 0.9) << "softer skin";
    for (const QRect &cheek : cheeks(face))
        EXPECT_GT(meanLuma(white, cheek), meanLuma(referenceLuma, cheek) + 2) << "whiter skin";
}

int changedOutside(const QImage &a, const QImage &b, const QRect &area)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col)
            count += !area.contains(col, row) && x.pixel(col, row) != y.pixel(col, row);
    }
    return count;
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// The two strongest rows together retouch the face and nothing else: the rest of the
// photo, in the result shown and in the working buffer, is the opened photo byte for
// byte. Restore gives the photo back exactly.
TEST(FaceCleanOnAPortrait, SoftenAndWhitenChangeOnlyTheFaceAndRestoreGivesThePhotoBack)
{
    FaceRig rig(openPortrait());
    ASSERT_FALSE(rig.child("faceWidget")->isHidden()) << "the kit finds the face";
    IQBaseEngineController probe;
    probe.setData(rig.source->originalBgr(), QImage());
    probe.detectFaces();
    ASSERT_EQ(probe.faces().size(), 1u);
    const QRect face = probe.faces()[0]->box;
    const QImage photo = opened(*rig.source);
    const QRect area = workArea(probe.faces()[0]->rect, photo.size());
    ASSERT_LT(area.width() * area.height(), photo.width() * photo.height() / 4)
        << "most of the photo is outside";

    rig.enter(SKINSOFTEN_NAME, 100);
    rig.enter(SKINWHITEN_NAME, 100);
    rig.settle();
    ASSERT_EQ(rig.runs(), 2u);
    ASSERT_EQ(rig.results.size(), 2u);
    const QImage working = borrowedImage(*rig.source->working()).copy();
    RecordProperty("pixels_outside_the_work_area",
                   photo.width() * photo.height() - (area & photo.rect()).width() * (area & photo.rect()).height());
    RecordProperty("changed_outside_the_work_area", changedOutside(rig.results.back(), photo, area));
    for (const QImage &result : {rig.results.back(), working}) {
        EXPECT_GT(changedInside(result, photo, face), face.width() * face.height() / 4)
            << "the face is retouched";
        EXPECT_EQ(changedOutside(result, photo, area), 0) << "pixels outside the face's work area changed";
    }

    rig.clickRestore();
    rig.settle();
    ASSERT_EQ(rig.runs(), 3u);
    ASSERT_EQ(rig.results.size(), 3u);
    const int afterRestore = maxChannelDifference(rig.results.back(), photo);
    RecordProperty("max_difference_after_restore", afterRestore);
    EXPECT_EQ(afterRestore, 0);
    EXPECT_TRUE(samePixels(borrowedImage(*rig.source->working()), photo));
}

// A face without an outline (the fit fails): the engine locks blemish and eye-circle
// removal, which need the eyes and the face's contour; shine, softening and whitening
// still work on the face's rectangle.
TEST(FaceCleanOnAPortrait, AFaceWithoutOutlineLocksBlemishAndEyeCircleRemoval)
{
    QRect face;
    {
        IQBaseEngineController probe;
        const auto source = openPortrait();
        probe.setData(source->originalBgr(), QImage());
        probe.detectFaces();
        ASSERT_EQ(probe.faces().size(), 1u);
        face = probe.faces()[0]->box;
    }
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{face.left(), face.top(), face.right() + 1, face.bottom() + 1}, 1, 0.9}});
    kit->setFitStatus(FK_ERR_NO_MODEL);

    FaceRig rig(openPortrait());
    ASSERT_FALSE(rig.child("faceWidget")->isHidden());
    const QImage reference = opened(*rig.source);
    const std::vector<QImage> results = eachRowAtFull(rig);
    const bool locked[] = {false, false, false, true, true};
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(kFull[i].name);
        ASSERT_FALSE(results[i].isNull());
        if (locked[i])
            EXPECT_TRUE(samePixels(results[i], reference)) << "locked without an outline";
        else
            EXPECT_GT(changedInside(results[i], reference, face), 0);
    }
}

TEST(FaceCleanWithoutDetector, TheWarningSaysTheModelIsMissingAndNothingRuns)
{
    auto kit = ScriptedFaceKit::install();
    kit->setCreateStatus(FK_ERR_NO_MODEL);
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });

    FaceRig rig(openPortrait());
    EXPECT_TRUE(rig.child("faceWidget")->isHidden());
    EXPECT_TRUE(rig.child("warningWidget")->isVisible());
    EXPECT_FALSE(rig.panel->findChild<QLabel *>(QStringLiteral("iconLabel"))->pixmap().isNull());
    EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QLatin1String("The model for this tool is not available."));
    EXPECT_FALSE(rig.restoreButton()->isEnabled());
    EXPECT_FALSE(rig.row(SKINSOFTEN_NAME)->isEnabled());
    rig.clickRestore();
    rig.clickBlemish();
    emit rig.row(SKINSOFTEN_NAME)->propertyValueChanged(QLatin1String(SKINSOFTEN_NAME), 40);
    EXPECT_EQ(rig.runs(), 0u);

    // A detector that runs and finds nothing gives the other text.
    kit->setCreateStatus(FK_OK);
    kit->setFaces({});
    rig.page->restore();
    rig.settle();
    EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QLatin1String("Failed to recognize face, It is either obscured or too small."));
    EXPECT_TRUE(rig.child("warningWidget")->isVisible());
}

// A picture one pixel high cannot hold a face: the warning blames the photo, not the model.
TEST(FaceCleanOnAThinPicture, TheWarningSaysNoFaceWasFound)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/language_en")));
    QCoreApplication::installTranslator(&english);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });

    FaceRig rig(openImage<FaceCountingSource>(testutil::patternImage(640, 1)));
    EXPECT_TRUE(rig.child("warningWidget")->isVisible());
    EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QLatin1String("Failed to recognize face, It is either obscured or too small."));
}

// The face reaches past the top-left corner; every row runs over it (under the
// sanitizers in the test build) and the pixels outside its work area stay as they were.
TEST(FaceCleanOnAPortrait, AFaceReachingPastTheCornerRunsEveryRow)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{-90, -70, 230, 260}, 1, 0.9}});
    FaceRig rig(openPortrait());
    ASSERT_FALSE(rig.child("faceWidget")->isHidden());
    const QImage reference = opened(*rig.source);
    rig.enter(SKINSOFTEN_NAME, 100);
    rig.enter(SKINWHITEN_NAME, 100);
    rig.enter(SHINE_REMOVAL_NAME, 100);
    rig.enter(DEPOUCH_NAME, 100);
    rig.clickBlemish();
    rig.settle();
    ASSERT_EQ(rig.runs(), 5u);
    ASSERT_FALSE(rig.results.empty());
    const QImage result = rig.results.back();
    EXPECT_FALSE(samePixels(result, reference)) << "the face's part inside the image is retouched";
    // Only that face's work area changes; the portrait's own face, far from it, stays.
    IQBaseEngineController probe;
    probe.setData(rig.source->originalBgr(), QImage());
    probe.detectFaces();
    ASSERT_EQ(probe.faces().size(), 1u);
    const QRect changed = changedBox(result, reference);
    EXPECT_TRUE(workArea(probe.faces()[0]->rect, reference.size()).contains(changed))
        << changed.right() << "," << changed.bottom();
}

// Without the detection network the search at open is the face tools' search: Face
// Clean, Face Mosaic and Filters take its faces. The first tool to meet a changed
// picture searches it once for all of them; a revert brings back the first search.
TEST(FaceToolsWithoutNetwork, TheSearchAtOpenServesEveryFaceTool)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{600, 200, 1000, 600}, 1, 0.9}});
    FaceRig rig(openPortrait(), {});
    EXPECT_EQ(kit->detects(), 1) << "the search at open";
    EXPECT_FALSE(rig.child("faceWidget")->isHidden());

    auto visit = [&](int tool) {
        rig.choose(tool);
        rig.settle();
    };
    visit(IQToolFaceMosaic);
    const auto *mosaic = qobject_cast<IQFaceMaskFrame *>(rig.dock->frame(IQToolFaceMosaic));
    ASSERT_NE(mosaic, nullptr);
    ASSERT_EQ(mosaic->faceMasks().size(), 1);
    EXPECT_EQ(mosaic->faceMasks()[0].rect, faceFromDetection(600, 200, 400, 400, QPoint())->box);
    visit(IQToolFilters);
    EXPECT_EQ(kit->detects(), 1);

    visit(IQToolFaceClean);
    rig.enter(SKINSOFTEN_NAME, 40);
    rig.settle();
    visit(IQToolFaceMosaic);
    EXPECT_EQ(kit->detects(), 2) << "the Face Clean result";
    EXPECT_EQ(mosaic->faceMasks().size(), 1);
    visit(IQToolFilters);
    visit(IQToolFaceClean);
    EXPECT_EQ(kit->detects(), 2);

    rig.page->restore();
    rig.settle();
    EXPECT_EQ(kit->detects(), 2) << "the pixels as opened";
    EXPECT_FALSE(rig.child("faceWidget")->isHidden());
}

} // namespace
