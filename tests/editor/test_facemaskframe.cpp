// The Face Mosaic panel on a shown editor page, with the stand-in face detector: boxes,
// a real double click, the options and their runs, rotations, crop, leaving and coming
// back, and the no-face warning.
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "facemaskfixture.h"
#include "iqface.h"
#include "iqfaceenginecontroller.h"
#include "iqfacemaskframe.h"
#include "iqgeometry.h"
#include "iqgraphicsrectitem.h"
#include "iqmosaicengine.h"
#include "pixmapbutton.h"
#include "qtoolboxwidget.h"
#include "standinkit.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QWindow>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using namespace editortest;

namespace {

// Twice as wide as high, so a detector cell covers twice as many pixels across as down: a cell of
// stride 32 is 64 by 32 in this picture.
constexpr int kWidth = 1280;
constexpr int kHeight = 640;

cv::Mat noisyGround(int seed)
{
    return noisyPicture(kWidth, kHeight, seed);
}

// Face 1: a red stride-32 cell; face 2: a green stride-16 cell.
cv::Mat twoFaces(QPoint red = QPoint(4, 5), QPoint green = QPoint(28, 30))
{
    // The points are cell positions with the column in x and the row in y, while the painter takes
    // the row first. The same seed gives the same ground for each call.
    cv::Mat bgr = noisyGround(7);
    standin::paintFaceCell(bgr, 2, red.y(), red.x());
    standin::paintFaceCell(bgr, 1, green.y(), green.x());
    return bgr;
}

bool equalOutside(const cv::Mat &a, const cv::Mat &b, const QRect &hole)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    // Clipped to the image because a face box may reach past its edge, and OpenCV throws on a
    // region outside the matrix.
    const cv::Rect r = cv::Rect(hole.x(), hole.y(), hole.width(), hole.height()) & cv::Rect(0, 0, a.cols, a.rows);
    diff(r).setTo(cv::Scalar::all(0));
    // countNonZero accepts one channel only, so the three colours are laid out as single values; a
    // difference in any one of them counts.
    return cv::countNonZero(diff.reshape(1)) == 0;
}

// Pixels of each whole cell (side cellSize - 1, on the grid from the image's corner) that
// lies inside area are all one colour.
bool constantCells(const cv::Mat &image, const QRect &area, int cellSize)
{
    // A block size of 7 gives cells 6 pixels wide, since the side is one less than the size.
    const int cell = cellSize - 1;
    // Starts at the first grid line inside the area: with cells of 6 and a top of 100, (100 + 5) /
    // 6 * 6 = 102. An area without a whole cell gives true, so callers also check that the
    // untouched photo gives false.
    for (int top = (area.top() + cell - 1) / cell * cell; top + cell <= area.bottom(); top += cell)
        for (int left = (area.left() + cell - 1) / cell * cell; left + cell <= area.right(); left += cell) {
            const cv::Vec3b first = image.at<cv::Vec3b>(top, left);
            for (int y = top; y < top + cell; ++y)
                for (int x = left; x < left + cell; ++x)
                    if (image.at<cv::Vec3b>(y, x) != first)
                        return false;
        }
    return true;
}

struct MosaicRig : FaceMaskRig
{
    explicit MosaicRig(const cv::Mat &photo = twoFaces()) : FaceMaskRig(photo) {}

    // The detector's boxes of the panel's controller.
    QList<QRect> boxes() const
    {
        // Reads through the panel's controller, so the tool must be entered before this is called.
        QList<QRect> out;
        for (const auto &face : panel->faceController()->faces())
            out.append(face->box);
        return out;
    }
    QString checked() const
    {
        // Joins the texts of the checked options in the fixed order type, strength, shape, for
        // example "None,Low,Rounded Box". Disabled options are listed too when they are checked.
        QStringList names;
        for (const char *name : {"nomaskChck", "mosaicChck", "glassChck", "lowChck", "mediumChck", "highChck",
                                 "roundedChck", "ellipseChck"})
            if (box(name)->isChecked())
                names.append(box(name)->text());
        return names.join(QLatin1Char(','));
    }
    void doubleClickBox(int index)
    {
        IQGraphicsRectItem *item = viewer()->faceItems().at(index);
        const QRectF rect = item->rect();
        // Aims at the middle of the box's top edge and maps that point from the item through the
        // scene to the viewport.
        const QPoint pos =
            viewer()->viewportTransform().map(item->mapToScene(QPointF(rect.center().x(), rect.top()))).toPoint();
        // The click goes to the native window and not to the item, so it passes through Qt's
        // normal event delivery. That needs a shown window, and the position must be in the
        // window's own coordinates.
        QWindow *handle = viewer()->viewport()->window()->windowHandle();
        QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier,
                           handle->mapFromGlobal(viewer()->viewport()->mapToGlobal(pos)));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(FaceMaskFrame, AttachDrawsTheBoxesAndStartsNothing)
{
    MosaicRig rig;
    // The spy is set up before the tool is entered, so a run started by the attach itself would be
    // counted.
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    rig.enter();
    rig.settle();
    // The detector lists the stride-16 rows first.
    const QRect face1 = qrect(standin::expectedFaceBox(1, 2, 30, 28, 2.f, 1.f));
    const QRect face2 = qrect(standin::expectedFaceBox(2, 0, 5, 4, 2.f, 1.f));
    ASSERT_EQ(rig.boxes(), (QList<QRect>{face1, face2}));
    // The viewer draws the boxes somewhat larger than detected, so its rectangles are compared
    // with the grown ones and the controller's with the plain ones.
    EXPECT_EQ(rig.viewer()->faceRects(), grown({face1, face2}));
    ASSERT_EQ(rig.viewer()->faceItems().size(), 2);
    EXPECT_TRUE(rig.viewer()->faceItems()[0]->isVisible());
    EXPECT_TRUE(rig.viewer()->faceItems()[1]->isVisible());
    EXPECT_TRUE(rig.viewer()->faceItems()[0]->isFaceSelected());
    EXPECT_FALSE(rig.viewer()->faceItems()[1]->isFaceSelected());
    EXPECT_EQ(rig.checked(), QStringLiteral("None,Low,Rounded Box"));
    // Strength and shape mean nothing while the type is None, so these options show their defaults
    // but cannot be clicked.
    for (const char *name : {"lowChck", "mediumChck", "highChck", "roundedChck", "ellipseChck"})
        EXPECT_FALSE(rig.box(name)->isEnabled()) << name;
    EXPECT_TRUE(rig.box("mosaicChck")->isEnabled());
    EXPECT_EQ(runs.count(), 0);
    EXPECT_EQ(rig.panel->faceMasks().size(), 2);
    EXPECT_FALSE(rig.panel->findChild<QWidget *>(QStringLiteral("warningWidget"))->isVisible());
}

// Faces not known yet for the picture (a run has changed it): no boxes, options or
// warning, and nothing runs, until the search on the job thread brings the boxes.
TEST(FaceMaskFrame, BoxesAndOptionsFollowTheSearch)
{
    MosaicRig rig;
    rig.enter();
    // Kept to show later that the repeated search finds the same boxes in the same order.
    const QList<QRect> boxes = rig.boxes();
    ASSERT_EQ(boxes.size(), 2);
    rig.choose(IQToolAdjust);
    rig.source->run(std::make_shared<IQBaseEngineController>()); // new pixels, the same faces
    rig.settle();
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    // The gate must exist before the tool is chosen, or the search could finish before the checks
    // below.
    SearchGate gate(*rig.source);
    rig.choose(IQToolFaceMosaic);
    EXPECT_TRUE(rig.panel->faceMasks().isEmpty());
    EXPECT_TRUE(rig.viewer()->faceItems().isEmpty());
    EXPECT_FALSE(rig.panel->findChild<QWidget *>(QStringLiteral("faceMasoicWidget"))->isVisible());
    EXPECT_FALSE(rig.panel->findChild<QWidget *>(QStringLiteral("warningWidget"))->isVisible());
    // Emitted directly because the hidden options cannot be clicked; the panel itself must refuse
    // while it has no faces.
    emit rig.panel->findChild<QToolBoxWidget *>()->actionTrigged(QStringLiteral("mask"));
    EXPECT_EQ(runs.count(), 0);

    gate.release();
    rig.settle();
    EXPECT_EQ(rig.boxes(), boxes);
    EXPECT_EQ(rig.panel->faceMasks().size(), 2);
    EXPECT_EQ(rig.viewer()->faceRects(), grown(boxes));
    EXPECT_TRUE(rig.panel->findChild<QWidget *>(QStringLiteral("faceMasoicWidget"))->isVisible());
    EXPECT_EQ(rig.checked(), QStringLiteral("None,Low,Rounded Box"));
    // A real option click after the search shows that the panel is fully usable again and asks for
    // exactly one run.
    rig.click("mosaicChck");
    EXPECT_EQ(runs.count(), 1);
}

TEST(FaceMaskFrame, OptionsRunAtOnceAndDoubleClicksPickTheFace)
{
    MosaicRig rig;
    rig.enter();
    rig.settle();
    const QList<QRect> boxes = rig.boxes();
    ASSERT_EQ(boxes.size(), 2);
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));

    // Mosaic on face 1: one run, cells of 6 pixels (146 / 20 = 7).
    rig.click("mosaicChck");
    EXPECT_EQ(runs.count(), 1);
    cv::Mat shown = rig.working();
    const int cellSize = IQMosaicEngine::blockSize(1, 0, boxes[0]);
    ASSERT_EQ(cellSize, 7);
    // The inset of 25 pixels keeps the sampled area away from the rounded corners, where mosaic
    // and photo pixels share a cell.
    EXPECT_TRUE(constantCells(shown, boxes[0].adjusted(25, 25, -25, -25), cellSize));
    // The same test on the untouched photo must fail; otherwise the check above would prove
    // nothing.
    EXPECT_FALSE(constantCells(rig.photo, boxes[0].adjusted(25, 25, -25, -25), cellSize));
    // The rounded box's anti-aliased edge may reach 2 pixels out.
    EXPECT_TRUE(equalOutside(shown, rig.photo, boxes[0].adjusted(-2, -2, 2, 2)));
    // With the hole 2 pixels smaller than the box, some change must show outside it, so the mosaic
    // really reaches the edge of the box.
    EXPECT_FALSE(equalOutside(shown, rig.photo, boxes[0].adjusted(2, 2, -2, -2)));
    EXPECT_TRUE(rig.box("highChck")->isEnabled());

    // A real double click on box 2 shows its settings and starts nothing.
    rig.doubleClickBox(1);
    rig.settle();
    EXPECT_EQ(rig.panel->selectedFace(), 1);
    // The options switch to the second face's own settings; the mosaic chosen for the first face
    // must not carry over.
    EXPECT_EQ(rig.checked(), QStringLiteral("None,Low,Rounded Box"));
    EXPECT_FALSE(rig.box("lowChck")->isEnabled());
    EXPECT_EQ(runs.count(), 1);
    EXPECT_TRUE(rig.viewer()->faceItems()[1]->isFaceSelected());

    // Blur on face 2: face 1 stays pixelated.
    rig.click("glassChck");
    EXPECT_EQ(runs.count(), 2);
    shown = rig.working();
    // The expected picture is made by applying the panel's current masks to a clone of the photo,
    // which leaves the photo itself untouched for later comparisons.
    QList<IQFaceMask> expected = rig.panel->faceMasks();
    EXPECT_EQ(expected[0].type, 1);
    EXPECT_EQ(expected[1].type, 2);
    // A maximum norm of 0 means that no channel of any pixel differs.
    EXPECT_EQ(cv::norm(shown, mosaicOf(rig.photo.clone(), expected), cv::NORM_INF), 0.0);
    EXPECT_TRUE(constantCells(shown, boxes[0].adjusted(25, 25, -25, -25), cellSize));
    EXPECT_GT(cv::norm(shown(cv::Rect(boxes[1].x(), boxes[1].y(), boxes[1].width(), boxes[1].height())),
                       rig.photo(cv::Rect(boxes[1].x(), boxes[1].y(), boxes[1].width(), boxes[1].height())),
                       cv::NORM_INF),
              0.0);

    // Ellipse: the corners of box 2 outside the ellipse are the photo again.
    rig.click("ellipseChck");
    EXPECT_EQ(runs.count(), 3);
    shown = rig.working();
    // This corner was blurred by the previous run. It can match the photo again only if the new
    // run starts from the unmasked pixels and not from the last result.
    const cv::Rect corner(boxes[1].x(), boxes[1].y(), 12, 12);
    EXPECT_EQ(cv::norm(shown(corner), rig.photo(corner), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(shown, mosaicOf(rig.photo.clone(), rig.panel->faceMasks()), cv::NORM_INF), 0.0);

    // Face 1 (Rounded Box) while Ellipse is checked, and back: nothing runs.
    rig.panel->selectFace(0);
    EXPECT_EQ(rig.checked(), QStringLiteral("Mosaic,Low,Rounded Box"));
    rig.panel->selectFace(1);
    EXPECT_EQ(rig.checked(), QStringLiteral("Blur,Low,Ellipse"));
    // Choosing the current face again and choosing an index past the two faces both have to leave
    // the run count at 3.
    rig.panel->selectFace(1);
    rig.panel->selectFace(7);
    rig.settle();
    EXPECT_EQ(runs.count(), 3);

    // Restore: one run with every face at None.
    auto *restore = rig.panel->findChild<PixmapButton *>(QStringLiteral("actionButn"));
    ASSERT_NE(restore, nullptr);
    restore->click();
    rig.settle();
    EXPECT_EQ(runs.count(), 4);
    for (const IQFaceMask &mask : rig.panel->faceMasks())
        EXPECT_EQ(mask.type, 0);
    EXPECT_EQ(rig.checked(), QStringLiteral("None,Low,Rounded Box"));
    // With the types back at None the output equals the photo exactly, so nothing from the three
    // earlier runs is left in it.
    EXPECT_EQ(cv::norm(rig.working(), rig.photo, cv::NORM_INF), 0.0);
}

TEST(FaceMaskFrame, RotationsMoveTheBoxesAndKeepTheMasks)
{
    MosaicRig rig;
    rig.enter();
    rig.settle();
    rig.click("mosaicChck");
    // The pointer and the masks are taken before turning, so a new detection or a reset would show
    // as a difference in the loop.
    const auto controller = rig.panel->faceController();
    const QList<IQFaceMask> masks = rig.panel->faceMasks();
    const QList<QRect> boxes = rig.boxes();
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        rig.page->rotateRight();
        rig.settle();
        ASSERT_EQ(rig.source->transform().rotation, angle);
        QList<QRect> expected;
        // Each expected box is computed from the unrotated picture size and box with the total
        // angle, not from the previous step, so errors cannot add up.
        for (const QRect &box : boxes)
            expected.append(rotateRect(kWidth, kHeight, box, angle, true));
        EXPECT_EQ(rig.viewer()->faceRects(), grown(expected));
        ASSERT_EQ(rig.viewer()->faceItems().size(), 2);
        EXPECT_TRUE(rig.viewer()->faceItems()[0]->isVisible());
        EXPECT_EQ(rig.panel->faceMasks(), masks);
        EXPECT_EQ(rig.panel->faceController(), controller) << "no new detection";
    }
    // Turning moves only the boxes on screen; the pixels are not mosaicked again.
    EXPECT_EQ(runs.count(), 0);
}

TEST(FaceMaskFrame, OnlyTheFacesInsideTheCropAreFound)
{
    MosaicRig rig;
    rig.choose(IQToolCrop);
    // The left half of the picture. The green cell starts at column 28, which is 28 * 16 * 2 = 896
    // across and so past the right edge of 640.
    const QRect crop(0, 0, 640, 640);
    rig.page->setCropRect(crop, false);
    rig.settle();
    ASSERT_EQ(rig.source->transform().crop, crop);
    rig.enter();
    rig.settle();
    const QList<QRect> boxes = rig.boxes();
    ASSERT_EQ(boxes.size(), 1) << "the green face lies outside the crop";
    // The red cell in picture pixels: column 4 gives 4 * 32 * 2 = 256 across, row 5 gives 5 * 32 =
    // 160 down, and the cell is 64 by 32.
    const QRect redCell(256, 160, 64, 32);
    EXPECT_TRUE(boxes[0].contains(redCell.center()));
    // The controller's boxes are in coordinates of the uncropped picture, the viewer's are
    // relative to the crop. This crop starts at 0,0, so the shift happens to be zero.
    EXPECT_EQ(rig.viewer()->faceRects(), grown({boxes[0].translated(-crop.topLeft())}));
}

TEST(FaceMaskFrame, LeavingRemovesTheBoxesAndComingBackStartsAgainOnTheResult)
{
    MosaicRig rig;
    rig.enter();
    rig.settle();
    rig.click("mosaicChck");
    const cv::Mat result = rig.working();
    // Holding the first controller keeps its address in use, so the later inequality proves that a
    // new one was made.
    const auto first = rig.panel->faceController();
    rig.choose(IQToolAdjust);
    rig.settle();
    EXPECT_TRUE(rig.viewer()->faceItems().isEmpty());
    EXPECT_TRUE(rig.panel->faceMasks().isEmpty());
    EXPECT_EQ(rig.panel->selectedFace(), -1);

    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    rig.enter();
    rig.settle();
    EXPECT_EQ(cv::norm(rig.working(), result, cv::NORM_INF), 0.0) << "the mosaic stays in the image";
    ASSERT_NE(rig.panel->faceController(), nullptr);
    EXPECT_NE(rig.panel->faceController(), first);
    // The search now runs on the mosaicked picture, so the number of faces is not fixed at two. It
    // must not be zero, though, or the loop below would check nothing.
    EXPECT_FALSE(rig.panel->faceMasks().isEmpty());
    for (const IQFaceMask &mask : rig.panel->faceMasks())
        EXPECT_EQ(mask.type, 0);
    // Compared with the panel's own masks and not with a number, since there must be one box for
    // each face found this time.
    EXPECT_EQ(rig.viewer()->faceItems().size(), rig.panel->faceMasks().size());
    EXPECT_EQ(rig.checked(), QStringLiteral("None,Low,Rounded Box"));
    EXPECT_EQ(runs.count(), 0);
}

TEST(FaceMaskFrame, APlainPhotoShowsTheWarning)
{
    MosaicRig rig(noisyGround(3));
    rig.enter();
    rig.settle();
    EXPECT_TRUE(rig.panel->faceMasks().isEmpty());
    // Tells a finished search without a face from one that has not finished yet; only the first
    // may show the warning.
    EXPECT_EQ(rig.panel->faceController()->faceDetection(), IQBaseEngineController::FaceDetection::NoneFound);
    EXPECT_TRUE(rig.panel->findChild<QWidget *>(QStringLiteral("warningWidget"))->isVisible());
    EXPECT_FALSE(rig.panel->findChild<QWidget *>(QStringLiteral("faceMasoicWidget"))->isVisible());
    EXPECT_EQ(rig.panel->findChild<QLabel *>(QStringLiteral("faceLabel"))->text(),
              QStringLiteral("Failed to recognize face, It is either obscured or too small."));
    const QLabel *icon = rig.panel->findChild<QLabel *>(QStringLiteral("iconLabel"));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_FALSE(rig.panel->findChild<PixmapButton *>(QStringLiteral("actionButn"))->isEnabled());
    EXPECT_TRUE(rig.viewer()->faceItems().isEmpty());
    // The option slots have no face to change.
    QSignalSpy runs(rig.source.get(), SIGNAL(runBegan()));
    // Index 0 is past the end of the empty mask list, so the selection must end without touching a
    // mask or starting a run.
    rig.panel->selectFace(0);
    rig.settle();
    EXPECT_EQ(runs.count(), 0);
}

TEST(FaceMaskFrame, FacesPastTheImageCornersChangeOnlyTheirPartInside)
{
    // Face 1 reaches past the top-left corner, face 2 past the bottom-right one.
    MosaicRig rig(twoFaces(QPoint(0, 0), QPoint(39, 39)));
    rig.enter();
    rig.settle();
    const QList<QRect> boxes = rig.boxes();
    ASSERT_EQ(boxes.size(), 2);
    const QRect image(0, 0, kWidth, kHeight);
    // Confirms that both boxes really cross the image edge; without that the rest of the test
    // would not cover clipping.
    EXPECT_FALSE(image.contains(boxes[0]));
    EXPECT_FALSE(image.contains(boxes[1]));
    // Both faces get the High strength, one with mosaic and one with blur, so both effects are
    // tried at the edges.
    rig.click("mosaicChck");
    rig.click("highChck");
    rig.panel->selectFace(1);
    rig.click("glassChck");
    rig.click("highChck");
    for (const char *shape : {"ellipseChck", "roundedChck"}) {
        // Both faces start as rounded boxes, so the four steps go through ellipse with rounded,
        // ellipse with ellipse, rounded with ellipse and rounded with rounded.
        for (int face : {0, 1}) {
            rig.panel->selectFace(face);
            rig.click(shape);
            const cv::Mat shown = rig.working();
            cv::Mat diff;
            cv::absdiff(shown, rig.photo, diff);
            for (const QRect &box : boxes) {
                // The anti-aliased rounded edge and the ellipse's last pixel reach 2 pixels out.
                const QRect inside = box.adjusted(-2, -2, 2, 2) & image;
                // Differences inside the boxes are expected and are erased, so whatever remains is
                // a change outside them. The region is clipped to the image first, as OpenCV
                // requires.
                diff(cv::Rect(inside.x(), inside.y(), inside.width(), inside.height()))
                    .setTo(cv::Scalar::all(0));
            }
            // The grey copy serves only the failure message, because boundingRect needs one
            // channel; the check itself counts the colour differences.
            cv::Mat grey;
            cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
            const cv::Rect changed = cv::boundingRect(grey);
            EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0)
                << shape << " face " << face << " changed " << changed.x << "," << changed.y << " "
                << changed.width << "x" << changed.height << " boxes " << boxes[0].x() << "," << boxes[0].y()
                << " " << boxes[0].width() << "x" << boxes[0].height() << " / " << boxes[1].x() << ","
                << boxes[1].y() << " " << boxes[1].width() << "x" << boxes[1].height();
            // Staying inside the boxes is not enough, so the whole picture must also equal the
            // masks applied to a clean copy of the photo.
            EXPECT_EQ(cv::norm(shown, mosaicOf(rig.photo.clone(), rig.panel->faceMasks()), cv::NORM_INF),
                      0.0);
        }
    }
}
