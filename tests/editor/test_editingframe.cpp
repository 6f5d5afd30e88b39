// The editor page: binding an image, tool results, rotation, crop visits, revert and the
// comparisons.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqcropframe.h"
#include "iqcropitem.h"
#include "iqgeometry.h"

#include <QComboBox>
#include <QImageWriter>
#include <QScrollBar>
#include <QSignalSpy>

using namespace editortest;

namespace {

QImage beforeImage(const IQEditingFrame *page)
{
    return page->viewers()->beforeImage();
}

// butterfly.jpg written with an Exif orientation of a quarter turn clockwise.
QString orientedJpeg()
{
    // The file name is fixed, so each call overwrites the file written by the one before.
    const QString path = testutil::outputPath(QStringLiteral("butterfly_rotate90.jpg"));
    QImageWriter writer(path);
    // The turn is stored as metadata, not applied to the pixels: the file holds 493 × 356 pixels,
    // and a reader that honours the orientation gets 356 × 493.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    writer.setQuality(95);
    // ASSERT_ macros need a function returning void, so a failed write is only recorded here and
    // the path is returned all the same.
    EXPECT_TRUE(writer.write(QImage(testutil::dataPath(QStringLiteral("butterfly.jpg")))));
    return path;
}

TEST(EditingFrame, OpeningAnOrientedJpegShowsItUneditedInBothPanes)
{
    EditorRig rig;
    // The spy has to exist before setDataSource(), since the signal it counts is sent while the
    // image is being bound.
    QSignalSpy changed(rig.page, &IQEditingFrame::imageChanged);
    const auto source = openFile(orientedJpeg());
    // 493 × 356 stored, 356 × 493 upright.
    ASSERT_EQ(source->original().size(), QSize(356, 493));

    rig.page->setDataSource(source);
    EXPECT_TRUE(samePixels(afterImage(rig.page), source->original()));
    EXPECT_TRUE(samePixels(beforeImage(rig.page), source->original()));
    EXPECT_FALSE(rig.page->isBeforeVisible());
    EXPECT_FALSE(rig.page->isModified());
    // A hard stop, because the next line reads the first emission and would be out of range
    // without one.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QImage>(), source->original());
    // The dock attached its current tool.
    EXPECT_EQ(rig.log, QStringList{QStringLiteral("attach 0")});
    EXPECT_EQ(rig.adjust()->source(), source);
}

TEST(EditingFrame, ToolResultsAppearInTheResultPane)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    // Created after the binding, so that only tool runs are counted.
    QSignalSpy processed(rig.page, &IQEditingFrame::imageProcessed);

    // A failing run changes nothing.
    rig.runAndWait(std::make_shared<FillController>(qRgb(255, 0, 0), 0, 7), source);
    EXPECT_EQ(processed.count(), 0);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_TRUE(samePixels(afterImage(rig.page), source->original()));

    rig.runAndWait(std::make_shared<FillController>(qRgb(10, 200, 30)), source);
    // The count covers both runs: one emission in total means the failing run added none.
    ASSERT_EQ(processed.count(), 1);
    EXPECT_TRUE(rig.page->isModified());
    EXPECT_EQ(afterImage(rig.page).pixel(5, 5), qRgb(10, 200, 30));
    EXPECT_TRUE(samePixels(beforeImage(rig.page), source->original()))
        << "the before pane keeps the original";
}

// Turns right four times and compares both panes with a separately turned original after each
// step, then checks that left and right cancel out.
TEST(EditingFrame, QuarterTurnsRotateBothPanesAndMarkTheDocumentUntilBackAtTheStart)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    const QImage original = source->original();
    rig.page->setDataSource(source);
    QSignalSpy processed(rig.page, &IQEditingFrame::imageProcessed);
    QSignalSpy transformed(source.get(), &IQEngineDataSource::transformChanged);

    for (int turn = 1; turn <= 4; ++turn) {
        rig.page->rotateRight();
        // The angles are 90, 180, 270 and, for the fourth turn, 360 % 360 = 0, where the page must
        // count as unmodified again.
        const int rotation = (turn * 90) % 360;
        SCOPED_TRACE(rotation);
        EXPECT_EQ(source->transform().rotation, rotation);
        // The crop is kept in the coordinates of the unturned image. It stays 868 × 600 even while
        // the panes show 600 × 868.
        EXPECT_EQ(source->transform().crop, original.rect());
        EXPECT_TRUE(samePixels(afterImage(rig.page), turned(original, rotation)));
        EXPECT_TRUE(samePixels(beforeImage(rig.page), turned(original, rotation)));
        EXPECT_EQ(rig.page->isModified(), rotation != 0);
    }
    // One signal per turn, the fourth included, although that one ends where the first began.
    EXPECT_EQ(processed.count(), 4);
    EXPECT_EQ(transformed.count(), 4);

    // The rotation is 0 here after the four turns. Right then left gives 90 and back to 0; one
    // more left must wrap to 270 and not become -90.
    const IQImageTransform start = source->transform();
    rig.page->rotateRight();
    rig.page->rotateLeft();
    EXPECT_EQ(source->transform(), start);
    rig.page->rotateLeft();
    EXPECT_EQ(source->transform().rotation, 270);
    EXPECT_TRUE(rig.page->isModified());
}

TEST(EditingFrame, RotatingACropTurnsTheSameRegion)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    const QImage original = source->original();
    rig.page->setDataSource(source);
    const QRect crop(40, 60, 300, 220);
    // At rotation 0 the shown image and the stored one have the same coordinates, so the rectangle
    // set here is expected unchanged in the transform after endCrop().
    rig.page->beginCrop(crop);
    rig.page->setCropRect(crop, false);
    rig.page->endCrop();
    ASSERT_EQ(source->transform().crop, crop);
    EXPECT_TRUE(samePixels(afterImage(rig.page), original.copy(crop)));

    rig.page->rotateRight();
    // Turning must leave the stored rectangle alone. The expected picture is cut out first and
    // turned afterwards, so 300 × 220 becomes 220 × 300 in both panes.
    EXPECT_EQ(source->transform().crop, crop);
    EXPECT_TRUE(samePixels(afterImage(rig.page), turned(original.copy(crop), 90)));
    EXPECT_TRUE(samePixels(beforeImage(rig.page), turned(original.copy(crop), 90)));
}

TEST(EditingFrame, CropAtSixteenByNineThroughTheRatioListThenRevert)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    const QImage original = source->original(); // 868 × 600
    rig.page->setDataSource(source);
    // Drops the entries logged while binding, so that the "restored 0" looked for at the end comes
    // from the steps below.
    rig.log.clear();

    rig.page->rotateRight(); // 600 × 868 as shown
    rig.choose(IQToolCrop);
    EXPECT_TRUE(rig.page->isCropping());
    // The whole turned image, not cropped, under the overlay.
    EXPECT_TRUE(samePixels(afterImage(rig.page), turned(original, 90)));
    auto *combo = rig.dock->frame(IQToolCrop)->findChild<QComboBox *>(QStringLiteral("comboBox"));
    // Changing the index makes the combo box send its change signal, so the ratio travels from the
    // dock to the page as it does for a user's choice.
    combo->setCurrentIndex(IQCropRatio16x9);
    // No wider than 600 and 16:9: 600 × 338 at the top left of the turned image.
    const QRect shown(0, 0, 600, 338);
    // The height comes from the width: 600 × 9 / 16 = 337.5, rounded to 338.
    EXPECT_EQ(rig.page->resultViewer()->cropRect(), shown);
    // The transform already follows the overlay while the crop tool is open. Turned back, the 600
    // × 338 strip at the top of the shown image is the left strip of the stored 868 × 600 image,
    // 338 wide and 600 high.
    EXPECT_EQ(source->transform().crop, rotateRect(600, 868, shown, 90, false));

    rig.choose(IQToolAdjust);
    EXPECT_FALSE(rig.page->isCropping());
    EXPECT_EQ(rig.page->resultViewer()->cropItem(), nullptr);
    // Leaving the tool replaces the whole turned image under the overlay with the cropped part.
    EXPECT_EQ(afterImage(rig.page).size(), QSize(600, 338));
    EXPECT_TRUE(samePixels(afterImage(rig.page), turned(original, 90).copy(shown)));
    EXPECT_TRUE(rig.page->isModified());

    rig.page->restore();
    // Only the crop is filled in and the rotation keeps its default, so restore() must undo the
    // quarter turn as well as the crop to match.
    IQImageTransform whole;
    whole.crop = original.rect();
    EXPECT_EQ(source->transform(), whole);
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_TRUE(samePixels(afterImage(rig.page), original));
    EXPECT_TRUE(samePixels(beforeImage(rig.page), original));
    EXPECT_TRUE(rig.log.contains(QStringLiteral("restored 0")));
}

// Entering and leaving Crop without touching it keeps the whole image, at every rotation,
// with or without an edit before.
TEST(EditingFrame, VisitingCropUntouchedKeepsTheWholeImage)
{
    // Eight combinations, each with its own rig and source so that no state carries over. With one
    // or three turns the shown width and height are swapped against the stored ones.
    for (const bool edited : {false, true}) {
        for (const int turns : {0, 1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "turns " << turns << " edited " << edited);
            EditorRig rig;
            const auto source = openFile(testutil::dataPath(QStringLiteral("messi5.jpg")));
            const QImage original = source->original();
            rig.page->setDataSource(source);
            if (edited)
                rig.runAndWait(std::make_shared<FillController>(qRgb(90, 80, 70)), source);
            for (int i = 0; i < turns; ++i)
                rig.page->rotateRight();
            // Recorded and not assumed: an edit or a turn has already marked the page, and the
            // visit must neither set nor clear that mark.
            const bool modifiedBefore = rig.page->isModified();
            const QImage shownBefore = afterImage(rig.page);

            rig.choose(IQToolCrop);
            rig.choose(IQToolAdjust);
            // The rectangle goes to shown coordinates and back during the visit, so a conversion
            // that is off by one pixel at some rotation would fail here.
            EXPECT_EQ(source->transform().crop, original.rect());
            EXPECT_EQ(source->transform().rotation, turns * 90);
            EXPECT_EQ(rig.page->isModified(), modifiedBefore);
            EXPECT_TRUE(samePixels(afterImage(rig.page), shownBefore));
        }
    }
}

// A picture with a transparent hole: the rotation preview and a run's result agree pixel
// for pixel, alpha included.
TEST(EditingFrame, PreviewsOfTransparentImagesLineUpWithRunResults)
{
    QImage picture = testutil::patternImage(300, 240);
    // The hole covers x 30 to 169 and y 40 to 119 of the picture.
    for (int y = 40; y < 120; ++y)
        for (int x = 30; x < 170; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    EditorRig rig;
    const auto source = openImage(picture);
    // The checks below are about alpha, so the source must have taken up a mask from the picture.
    ASSERT_FALSE(source->mask().isNull());
    rig.page->setDataSource(source);
    rig.page->beginCrop(QRect(13, 21, 250, 210));
    rig.page->endCrop();
    rig.page->rotateRight();
    // Premultiplying turns every pixel with alpha 0 into plain zero, so colours left under fully
    // transparent pixels cannot make two equal-looking pictures differ.
    const auto premultiplied = [](const QImage &image) {
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage preview = premultiplied(afterImage(rig.page));
    // Picture pixel (60, 60) lies in the hole. It is (47, 39) within the crop, and a clockwise
    // turn of the 210 rows takes it to (209 - 39, 47) = (170, 47).
    EXPECT_EQ(qAlpha(preview.pixel(210 - 1 - (60 - 21), 60 - 13)), 0) << "inside the hole";
    // Traced back, (5, 200) is (200, 204) within the crop and (213, 225) in the picture, well
    // outside the hole.
    EXPECT_EQ(qAlpha(preview.pixel(5, 200)), 255);

    // A tool that changes nothing delivers the same picture.
    rig.runAndWait(std::make_shared<IQBaseEngineController>(), source);
    const QImage result = premultiplied(afterImage(rig.page));
    EXPECT_TRUE(samePixels(result, preview));
    // Comparing with a separately built picture as well keeps preview and result from passing when
    // both are wrong in the same way.
    EXPECT_TRUE(samePixels(result, premultiplied(turned(picture.copy(13, 21, 250, 210), 90))));
}

TEST(EditingFrame, CropEditingHidesTheBeforePaneAndLeavesItHidden)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    // The before pane has to be visible first, otherwise the crop tool would have nothing to hide.
    rig.page->toggleBeforeAndAfter();
    ASSERT_TRUE(rig.page->isBeforeVisible());
    rig.choose(IQToolCrop);
    EXPECT_FALSE(rig.page->isBeforeVisible());
    rig.choose(IQToolAdjust);
    EXPECT_FALSE(rig.page->isBeforeVisible());
    // A single toggle must bring the pane back, which shows that the toggle works from the hidden
    // state the crop tool left behind.
    rig.page->toggleBeforeAndAfter();
    EXPECT_TRUE(rig.page->isBeforeVisible());
    rig.page->toggleBeforeAndAfter();
    EXPECT_FALSE(rig.page->isBeforeVisible());
}

TEST(EditingFrame, ViewOriginalSwapsTheResultPaneWithoutMovingIt)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("building.jpg")));
    rig.page->setDataSource(source);
    rig.runAndWait(std::make_shared<FillController>(qRgb(200, 10, 10)), source);
    GraphicsImageViewer *viewer = rig.page->viewers()->afterViewer();
    // Zoomed and scrolled before the first toggle, so that a pane falling back to a default view
    // would be noticed. The scroll values are read back from the bars, not taken from the
    // arguments.
    rig.page->zoom(2.0);
    viewer->scrollTo(150, 90);
    const double scale = viewer->currentScale();
    const QPoint position(viewer->horizontalScrollBar()->value(), viewer->verticalScrollBar()->value());
    QSignalSpy processed(rig.page, &IQEditingFrame::imageProcessed);

    const QRgb result = qRgb(200, 10, 10);
    const QRgb originalPixel = source->original().pixel(5, 5);
    for (int press = 1; press <= 3; ++press) {
        rig.page->toggleOriginalAndResult();
        SCOPED_TRACE(press);
        // Odd presses show the original and even ones the result, so the loop ends with the
        // original on display.
        EXPECT_EQ(afterImage(rig.page).pixel(5, 5), press % 2 ? originalPixel : result);
        EXPECT_DOUBLE_EQ(viewer->currentScale(), scale);
        EXPECT_EQ(QPoint(viewer->horizontalScrollBar()->value(), viewer->verticalScrollBar()->value()),
                  position);
    }
    EXPECT_EQ(processed.count(), 0);
    // Still modified although the original is showing after the third press: the toggle changes
    // the view, not the document.
    EXPECT_TRUE(rig.page->isModified());
}

TEST(EditingFrame, ZoomAndItsRelaysNeedAShownImage)
{
    EditorRig rig;
    QSignalSpy scale(rig.page, &IQEditingFrame::scaleChanged);
    QSignalSpy range(rig.page, &IQEditingFrame::scaleRangeChanged);
    rig.page->zoom(2.0);
    rig.page->zoomIn();
    rig.page->zoomFit();
    EXPECT_EQ(scale.count(), 0);
    EXPECT_EQ(range.count(), 0);

    rig.page->setDataSource(openFile(testutil::dataPath(QStringLiteral("fruits.jpg"))));
    // Discards whatever binding the image reported, leaving only the emissions of the zoom call.
    scale.clear();
    rig.page->zoom(2.0);
    // More than one report is allowed on the way; the last one has to carry the final scale.
    ASSERT_GE(scale.count(), 1);
    EXPECT_NEAR(scale.last().at(0).toDouble(), 2.0, 1e-6);
    rig.page->zoomActual();
    EXPECT_NEAR(rig.page->viewers()->currentScale(), 1.0, 1e-6);
}

TEST(EditingFrame, ClosingEmptiesThePanesAndDetachesTheTool)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    rig.runAndWait(std::make_shared<FillController>(qRgb(1, 2, 3)), source);
    ASSERT_TRUE(rig.page->isModified());
    rig.page->closeImage();
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_FALSE(rig.page->viewers()->afterViewer()->hasImage());
    EXPECT_EQ(rig.page->currentDataSource(), nullptr);
    EXPECT_EQ(rig.adjust()->source(), nullptr);
    // Only the local pointer is left, so the page, its viewers and the tools have all let go of
    // the source.
    EXPECT_EQ(source.use_count(), 1);
}

TEST(EditingFrame, ClosingWhileCroppingLeavesThePanesEmpty)
{
    EditorRig rig;
    const auto source = openFile(testutil::dataPath(QStringLiteral("fruits.jpg")));
    rig.page->setDataSource(source);
    rig.choose(IQToolCrop);
    // Set with the tool still open, so the page is closed with a pending change and a live
    // overlay.
    rig.page->setCropRect(QRect(10, 10, 250, 250), false);
    ASSERT_TRUE(rig.page->isModified());

    rig.page->closeImage();
    EXPECT_FALSE(rig.page->isCropping());
    EXPECT_FALSE(rig.page->isModified());
    EXPECT_FALSE(rig.page->viewers()->afterViewer()->hasImage());
    EXPECT_EQ(rig.page->resultViewer()->cropItem(), nullptr);
    // The next image starts in the same tool.
    const auto next = openFile(testutil::dataPath(QStringLiteral("messi5.jpg")));
    rig.page->setDataSource(next);
    EXPECT_TRUE(rig.page->isCropping());
    // The new crop starts at the full size of the new image; nothing of the earlier 250 × 250
    // rectangle may carry over.
    EXPECT_EQ(rig.page->resultViewer()->cropRect(), next->original().rect());
    EXPECT_FALSE(rig.page->isModified());
}

} // namespace
