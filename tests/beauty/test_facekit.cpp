// The face kit's interface without dlib: the scripted kit, the geometry, the point
// table, the feature lock, the makeup contexts and detectFacesInOffscreen.

#include "facekitfixtures.h"
#include "fk_detect.h"
#include "fk_geometry.h"
#include "fk_makeup.h"
#include "fk_outline.h"
#include "iqfacebeautycontext.h"
#include "scriptedfacekit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using namespace kitfixture;

// YUYV packs two bytes per pixel, so a row without padding takes 2 * width bytes. Luma and chroma
// bytes alike are 100, which gives a flat picture.
std::vector<uint8_t> yuyvBytes(int width, int height)
{
    return std::vector<uint8_t>(size_t(2 * width) * size_t(height), 100);
}

// The record borrows the vector's storage: the vector must outlive the record and must not be
// resized while the record is in use. Fields not set here stay zero.
IQOffscreenImage yuyvRecord(std::vector<uint8_t> &bytes, int width, int height)
{
    IQOffscreenImage image{};
    image.format = IQ_OFFSCREEN_YUYV;
    image.width = width;
    image.height = height;
    image.plane[0] = bytes.data();
    // The pitch is in bytes, not pixels: 200 pixels give 400.
    image.pitch[0] = 2 * width;
    return image;
}

// Each code is checked in both directions against the fixture's own turned, turnedRect and
// turnedPoint, so the frame's arithmetic is compared with a second calculation and not merely with
// its own inverse.
TEST(FaceKitGeometry, QuarterTurnFramesAreExactAndMatchTheTurnedPixels)
{
    // Sides of different length make a swap of width and height show. A square image would hide
    // it.
    const int W = 7, H = 5;
    cv::Mat image(H, W, CV_8U, cv::Scalar(0));
    // cv::Mat::at takes row then column, so (1, 2) is x = 2, y = 1. The marked pixel lies off the
    // centre, so that each of the four codes moves it to a different place.
    image.at<uint8_t>(1, 2) = 255; // the pixel at (2, 1)
    const std::array<int32_t, 4> rect{1, 0, 4, 3};
    for (int code = 1; code <= 4; ++code) {
        SCOPED_TRACE(code);
        // An image whose faces have this code, and the frame that stands them upright.
        const cv::Mat turnedImage = turned(image, code);
        // The frame is built from the size of the turned image but reports the upright one. After
        // a quarter turn that means 5 x 7 goes in and 7 x 5 comes out.
        const fk::UprightFrame frame(code, turnedImage.cols, turnedImage.rows);
        EXPECT_EQ(frame.width(), W);
        EXPECT_EQ(frame.height(), H);
        const cv::Mat back = frame.turnUpright(turnedImage);
        // The comparison yields a mask that is nonzero wherever two pixels differ, so a count of
        // zero means the whole image came back, not just the marked pixel.
        EXPECT_EQ(cv::countNonZero(back != image), 0);

        const auto inTurned = turnedRect(rect, code, W, H);
        EXPECT_EQ(frame.rectToUpright(inTurned), rect);
        EXPECT_EQ(frame.rectFromUpright(rect), inTurned);
        // The conversion to int32_t truncates, so a side that came out slightly below its whole
        // number would land one too low and fail. The same holds for the point below, compared
        // without a tolerance: turning may not add rounding error.
        const fk::Box box = frame.boxFromUpright({1, 0, 4, 3});
        EXPECT_EQ((std::array<int32_t, 4>{int32_t(box.left), int32_t(box.top), int32_t(box.right),
                                          int32_t(box.bottom)}),
                  inTurned);
        const cv::Point2d p = frame.pointFromUpright({2, 1});
        const fk_point want = turnedPoint({2, 1}, code, W, H);
        EXPECT_EQ(p, cv::Point2d(want.x, want.y));
        EXPECT_EQ(turnedImage.at<uint8_t>(want.y, want.x), 255);
    }
}

// The kit works on the record with width and height rounded down to even.
TEST(FaceKitGeometry, CheckedImageRoundsSizesDownToEven)
{
    struct Case
    {
        int width, height, checkedWidth, checkedHeight;
        bool accepted;
    };
    // 641 x 481 loses one column and one row, and 3 x 3 becomes 2 x 2. A width of 1 would round
    // down to 0, so that image is refused although its height of 4 is fine.
    const Case cases[] = {{641, 481, 640, 480, true}, {642, 482, 642, 482, true}, {66, 34, 66, 34, true},
                          {3, 3, 2, 2, true},         {1, 4, 0, 0, false}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = yuyvBytes(c.width, c.height);
        const IQOffscreenImage image = yuyvRecord(bytes, c.width, c.height);
        IQOffscreenImage checked{};
        int status = FK_OK;
        ASSERT_EQ(fk::checkedImage(&image, checked, status), c.accepted) << c.width << " x " << c.height;
        // A refused image has no checked size to compare; the zeros in its table row are
        // placeholders.
        if (!c.accepted)
            continue;
        EXPECT_EQ(checked.width, c.checkedWidth);
        EXPECT_EQ(checked.height, c.checkedHeight);
        EXPECT_EQ(status, FK_OK);
    }
}

TEST(FaceKitGeometry, GrowAndShrinkByTheFaceFactor)
{
    // The rectangle grows about its centre by 1.35: 40 pixels become 54, so the centre (120, 220)
    // gives 120 - 27 = 93 and 120 + 27 = 147 across, 193 and 247 down. Shrinking divides 54 by
    // 1.35 and returns to the 40-pixel box.
    const auto grown = fk::grownRect({100, 200, 140, 240});
    EXPECT_EQ(grown, (std::array<int32_t, 4>{93, 193, 147, 247}));
    const fk::Box box = fk::shrunkBox(grown);
    EXPECT_NEAR(box.left, 100, 0.01);
    EXPECT_NEAR(box.bottom, 240, 0.01);
}

// The list is deliberately not in score order: the second face has to beat the first, which comes
// before it. The result runs from the best score down, and the last two faces survive because they
// overlap nothing.
TEST(FaceKitGeometry, OverlappingFindsKeepTheBetterScore)
{
    using Face = FaceKitBackend::Face;
    std::vector<Face> faces = {
        {{0, 0, 100, 100}, 1, 0.9},
        {{10, 10, 110, 110}, 2, 1.5},  // IoU 0.68 with the first: wins
        {{50, 0, 150, 100}, 1, 0.5},   // IoU 0.37 with the second: dropped
        {{300, 0, 400, 100}, 3, 0.4},
        {{500, 0, 600, 100}, 1, 0.35},
    };
    const auto kept = fk::suppressed(faces, 32);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].score, 1.5);
    EXPECT_EQ(kept[1].score, 0.4);
    EXPECT_EQ(kept[2].score, 0.35);
    // The second argument caps the number of faces kept. With 2, the face scoring 0.35 goes
    // although it overlaps no other.
    EXPECT_EQ(fk::suppressed(faces, 2).size(), 2u);
}

TEST(FaceKitGeometry, DirectPointsOfTheTableAreThePredictorsPoints)
{
    // A fixed seed makes each run use the same points. Random coordinates keep the 68 points
    // apart, so an entry copied from the wrong index cannot pass by coincidence.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 500);
    std::array<cv::Point2d, 68> d;
    for (auto &p : d)
        p = {coordinate(random), coordinate(random)};
    const auto o = fk::outlineFrom68(d);
    // Each pair is an index in the 95-point outline and the index in the 68-point layout it is
    // copied from. The comparison is exact, since a copied point goes through no arithmetic.
    const std::pair<int, int> direct[] = {
        {0, 0},   {9, 8},   {18, 16}, {19, 17}, {24, 21}, {29, 22}, {34, 26}, {39, 36}, {41, 37},
        {43, 38}, {45, 39}, {47, 40}, {49, 41}, {51, 42}, {53, 43}, {55, 44}, {57, 45}, {59, 46},
        {61, 47}, {67, 31}, {70, 35},
    };
    for (const auto &[ours, theirs] : direct)
        EXPECT_EQ(o[ours], d[theirs]) << ours << " = d" << theirs;
    // The last twenty points, 75 to 94, are the mouth points 48 to 67 in unchanged order, a
    // constant shift of 27.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(o[75 + k], d[48 + k]) << 75 + k;
}

TEST(FaceKitGeometry, InterpolatedPointsLieOnTheCurves)
{
    // Points on straight lines: every interpolated point stays on them, in order.
    std::array<cv::Point2d, 68> d;
    for (int i = 0; i < 68; ++i)
        d[i] = {double(i), 0};
    // This overwrites the first 17 points, the jaw line, with a level line from x = 0 to 160. The
    // other points keep x equal to their own index.
    for (int i = 0; i <= 16; ++i)
        d[i] = {10.0 * i, 300};
    const auto o = fk::outlineFrom68(d);
    // Nineteen outline points share the line that 17 points spanned, so the step is 160 / 18,
    // about 8.89. Point 9 falls on 80, which is exactly point 8 of the predictor.
    for (int j = 0; j <= 18; ++j) {
        EXPECT_NEAR(o[j].x, 160.0 * j / 18, 1e-9) << j;
        EXPECT_NEAR(o[j].y, 300, 1e-9) << j;
    }
    // Outline points 67 and 70 are copies of predictor points 31 and 35. The two between them
    // split that stretch of 4 into thirds, at about 32.33 and 33.67.
    EXPECT_NEAR(o[68].x, 31 + 4.0 / 3, 1e-9);
    EXPECT_NEAR(o[69].x, 31 + 8.0 / 3, 1e-9);
}

// conventionFault returns an empty text when the outline is in order and a description otherwise,
// so comparing with "" prints the fault on failure. The dlib tests put real fits through the same
// check.
TEST(ScriptedFaceKit, ItsOutlinesKeepTheConventions)
{
    const std::array<int32_t, 4> rect{40, 60, 140, 160};
    for (int code = 1; code <= 4; ++code) {
        fk_outline outline{};
        const auto points = ScriptedFaceKit::outlineFor(rect, code);
        std::copy(points.begin(), points.end(), outline.points);
        EXPECT_EQ(conventionFault(outline, code, rect), "") << code;
    }
}

TEST(ScriptedFaceKit, ScriptsDetectionAndFitsAndCountsCalls)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{10, 20, 60, 80}, 1, 1.0}, {{100, 20, 160, 80}, 2, 0.8}});
    std::vector<uint8_t> bytes = yuyvBytes(200, 100);
    IQOffscreenImage image = yuyvRecord(bytes, 200, 100);

    const Detection found = detect(&image, 2);
    EXPECT_EQ(found.status, FK_OK);
    ASSERT_EQ(found.rects.size(), 2u);
    EXPECT_EQ(found.rects[1], (std::array<int32_t, 4>{100, 20, 160, 80}));
    EXPECT_EQ(found.codes[1], 2);
    // One call of the detect helper creates one detector and runs one search.
    EXPECT_EQ(kit->creates(), 1);
    EXPECT_EQ(kit->detects(), 1);

    const Fit fitted = fit(&image, {10, 20, 60, 80}, 1);
    EXPECT_EQ(fitted.status, FK_OK);
    EXPECT_EQ(fitted.outline.points[9].x, ScriptedFaceKit::outlineFor({10, 20, 60, 80}, 1)[9].x);
    // The scripted status makes the next fit fail, yet that call is still counted and recorded:
    // fits() reaches 2, and the last recorded call carries its orientation code, 3.
    kit->setFitStatus(FK_ERR_NO_MODEL);
    EXPECT_EQ(fit(&image, {10, 20, 60, 80}, 3).status, FK_ERR_NO_MODEL);
    EXPECT_EQ(kit->fits(), 2);
    EXPECT_EQ(kit->fitCalls().back().second, 3);

    kit->setCreateStatus(FK_ERR_NO_MODEL);
    EXPECT_EQ(detect(&image, 2).status, FK_ERR_NO_MODEL);
    // Creation has to succeed again before the detection status can show, because a detector that
    // could not be created ends the helper with the creation error.
    kit->setCreateStatus(FK_OK);
    kit->setDetectStatus(FK_ERR_INTERNAL);
    EXPECT_EQ(detect(&image, 2).status, FK_ERR_INTERNAL);
}

// For fitting, a failed call must still leave a defined outline, with every point zero. For
// detection, a failed call must leave a count of 0.
TEST(FaceKit, RefusesBadArgumentsAndWritesEveryPoint)
{
    auto kit = ScriptedFaceKit::install();
    std::vector<uint8_t> bytes = yuyvBytes(64, 48);
    IQOffscreenImage image = yuyvRecord(bytes, 64, 48);
    IQOffscreenImage planar = image;
    planar.format = 0x603;
    IQOffscreenImage shortPitch = image;
    // 64 YUYV pixels need 128 bytes per row, so a pitch of 64 holds only half a row.
    shortPitch.pitch[0] = 64;
    IQOffscreenImage tiny = image;
    tiny.width = 1;
    const std::array<int32_t, 4> rect{5, 5, 45, 45};

    // The expected count separates two kinds of failure: a bad orientation leaves it 0, while the
    // other errors report 95 points, all of them zero.
    const struct
    {
        const char *what;
        const IQOffscreenImage *image;
        int orientation;
        int faces;
        int status;
        int count;
    } cases[] = {
        {"orientation 0", &image, 0, 1, FK_ERR_ORIENTATION, 0},
        {"orientation 5", &image, 5, 1, FK_ERR_ORIENTATION, 0},
        {"two faces", &image, 1, 2, FK_ERR_ARGUMENT, 95},
        {"no image", nullptr, 1, 1, FK_ERR_ARGUMENT, 95},
        {"unknown format", &planar, 1, 1, FK_ERR_FORMAT, 95},
        {"short pitch", &shortPitch, 1, 1, FK_ERR_ARGUMENT, 95},
        {"one column", &tiny, 1, 1, FK_ERR_ARGUMENT, 95},
        {"fine", &image, 2, 1, FK_OK, 95},
    };
    for (const auto &c : cases) {
        fk_outline outline;
        // The outline starts filled with a nonzero pattern, so a point that the call skipped would
        // not read as zero.
        std::memset(&outline, 0x5a, sizeof(outline));
        fk_model_state *model = nullptr;
        const int status =
            fk_outline_fit(nullptr, c.image, rect.data(), c.orientation, c.faces, &model, nullptr, &outline, 0);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(outline.count, c.count) << c.what;
        if (status != FK_OK) {
            for (const fk_point &p : outline.points)
                ASSERT_TRUE(p.x == 0 && p.y == 0) << c.what;
        }
        // The model is freed after failed fits too, so the call must cope with whatever the fit
        // left in the pointer, and it must reset the pointer to null.
        fk_outline_model_free(nullptr, &model);
        EXPECT_EQ(model, nullptr);
    }
    // Of the eight cases only the valid one reaches the backend: the arguments are checked before
    // any fitting starts.
    EXPECT_EQ(kit->fits(), 1);

    fk_detector *detector = nullptr;
    EXPECT_EQ(fk_detect_create(nullptr, nullptr, 2, 32, 32), FK_ERR_ARGUMENT);
    ASSERT_EQ(fk_detect_create(nullptr, &detector, 2, 32, 32), FK_OK);
    int32_t rects[FK_MAX_FACES][4];
    int32_t codes[FK_MAX_FACES];
    // The result points at the caller's arrays. The count starts at 7 so that the reset to 0 can
    // be seen.
    fk_detect_result result{rects, 7, codes};
    EXPECT_EQ(fk_detect_faces(nullptr, detector, &planar, 1, &result, nullptr, 0, 0, 0), FK_ERR_FORMAT);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(fk_detect_faces(nullptr, detector, nullptr, 1, &result, nullptr, 0, 0, 0), FK_ERR_ARGUMENT);
    // Too small to search is not an error: no face is found.
    IQOffscreenImage oneRow = image;
    oneRow.height = 1;
    for (const IQOffscreenImage *small : {&tiny, &oneRow}) {
        // Set again on each pass, since the previous call has already brought it to 0.
        result.count = 7;
        EXPECT_EQ(fk_detect_faces(nullptr, detector, small, 1, &result, nullptr, 0, 0, 0), FK_OK);
        EXPECT_EQ(result.count, 0);
    }
    IQOffscreenImage empty = image;
    // A width of 0 is a bad argument, unlike a width of 1, which merely holds no face. Fitting
    // draws the line elsewhere and refuses one column as well.
    empty.width = 0;
    EXPECT_EQ(fk_detect_faces(nullptr, detector, &empty, 1, &result, nullptr, 0, 0, 0), FK_ERR_ARGUMENT);
    fk_detect_destroy(nullptr, detector);
    fk_detect_destroy(nullptr, nullptr);
}

TEST(FaceKit, DetectionReadsTheRecordWithoutWritingIt)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{1, 2, 30, 40}, 1, 1.0}});
    // Odd sizes matter here: the kit rounds them down to 640 x 480 for its own work, and that must
    // happen in a copy and not in the caller's record.
    std::vector<uint8_t> bytes = yuyvBytes(641, 481);
    IQOffscreenImage image = yuyvRecord(bytes, 641, 481);
    const IQOffscreenImage before = image;
    EXPECT_EQ(detect(&image, 2).rects.size(), 1u);
    EXPECT_EQ(std::memcmp(&before, &image, sizeof(image)), 0);
    EXPECT_EQ(detectFacesInOffscreen(&image).size(), 1u);
    EXPECT_EQ(image.width, 641);
    EXPECT_EQ(image.height, 481);
}

TEST(FaceKit, DetectFacesInOffscreenMakesFaceRecords)
{
    auto kit = ScriptedFaceKit::install();
    std::vector<FaceKitBackend::Face> faces;
    // Indexed by code - 1: code 2 is 90 degrees, code 3 is 270, code 4 is 180, and codes 5 to 12
    // are the steps of 30 degrees between the quarter turns.
    const float rolls[] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    // The thirteenth face gets code 0, which has no entry in the table. Its roll must fall back to
    // 0.
    for (int code = 1; code <= 13; ++code)
        faces.push_back({{10 * code, 20, 10 * code + 50, 80}, code == 13 ? 0 : code, 1.0});
    kit->setFaces(faces);
    std::vector<uint8_t> bytes = yuyvBytes(300, 100);
    IQOffscreenImage image = yuyvRecord(bytes, 300, 100);

    const auto found = detectFacesInOffscreen(&image);
    ASSERT_EQ(found.size(), 13u);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // Right and bottom exclusive: 50 x 60 pixels.
        EXPECT_EQ(found[i]->rect, QRect(10 * (i + 1), 20, 50, 60));
        EXPECT_EQ(found[i]->roll, i < 12 ? rolls[i] : 0.0f);
        EXPECT_TRUE(found[i]->params.isDefault());
        EXPECT_EQ(found[i]->pointCount, 95);
    }

    // The returned list has no room for a status, so a kit that cannot start looks the same to the
    // caller as a picture without faces.
    kit->setCreateStatus(FK_ERR_NO_MODEL);
    EXPECT_TRUE(detectFacesInOffscreen(&image).empty());
    EXPECT_TRUE(detectFacesInOffscreen(nullptr).empty());
}

TEST(FaceKit, FeatureLockByOutline)
{
    // Offsets of 32-byte slots in the parameter record, one byte per face: slot 32 of face 9 is
    // byte 41. The lock may change these slots and must leave those in the next list alone.
    const int locked[] = {0, 32, 68, 104, 368, 472, 520, 664, 792, 840, 880, 928, 1016, 1096, 1248, 1284, 1320,
                          1356, 1392};
    const int free[] = {140, 180, 216, 256, 296, 332};
    std::vector<fk_outline> outlines(32);
    for (auto &o : outlines)
        o.count = 95;

    // noOutline holds four bits per face for eight faces, and higher faces wrap round: face 9 uses
    // group 1, at shift 4, like face 1. An outline with no points gives state 3, as the bit does,
    // while a count of no known layout gives 4. Counts 95, 16 and 4 leave the features as they
    // were.
    const struct
    {
        const char *what;
        int face;
        int count;
        uint32_t noOutline;
        int state; // given to the locked features; 2 = untouched
    } cases[] = {
        {"fitted", 1, 95, 0, 2},
        {"no-outline bit", 1, 95, 4u << 4, 3},
        {"face 9 reads the group of face 1", 9, 95, 4u << 4, 3},
        {"bit of another face", 1, 95, 4u << 8, 2},
        {"no points", 5, 0, 0, 3},
        {"unknown layout", 5, 7, 0, 4},
        {"16-point layout", 5, 16, 0, 2},
        {"4-point layout", 5, 4, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record(FK_PARAMS_SIZE, 0);
        for (int slot : locked)
            std::memset(record.data() + slot, 2, 32);
        for (int slot : free)
            std::memset(record.data() + slot, 2, 32);
        // The whole record is compared with this copy, so a write to another face's byte or
        // outside the slots fails too.
        const std::vector<uint8_t> before = record;
        outlines[size_t(c.face)].count = c.count;
        ASSERT_EQ(fk_feature_lock(outlines.data(), c.noOutline, record.data(), c.face), FK_OK);
        // Back to 95, so that the next case starts with every face fitted.
        outlines[size_t(c.face)].count = 95;
        for (size_t i = 0; i < record.size(); ++i) {
            bool lockedByte = false;
            for (int slot : locked)
                lockedByte = lockedByte || i == size_t(slot + c.face);
            ASSERT_EQ(record[i], lockedByte ? c.state : before[i]) << "byte " << i;
        }
    }
    std::vector<uint8_t> record(FK_PARAMS_SIZE, 0);
    // Faces run from 0 to 31, so 32 is the first index refused.
    EXPECT_EQ(fk_feature_lock(outlines.data(), 0, record.data(), 32), FK_ERR_ARGUMENT);
    EXPECT_EQ(fk_feature_lock(nullptr, 0, record.data(), 0), FK_ERR_ARGUMENT);
}

TEST(FaceKit, MakeupContextsKeepWhatTheyAreGivenAndDrawNothing)
{
    fk_makeup *ctx = nullptr;
    ASSERT_EQ(fk_makeup_create(nullptr, &ctx), FK_OK);
    // Left uninitialised on purpose of the check: the values read below must have been written by
    // the call.
    fk_makeup_info fresh;
    ASSERT_EQ(fk_makeup_info_get(ctx, &fresh), FK_OK);
    EXPECT_EQ(fresh.option, 0u) << "a new context has no option";
    EXPECT_EQ(fresh.outlineCount, 0);
    std::vector<uint8_t> bytes = yuyvBytes(32, 16);
    IQOffscreenImage image = yuyvRecord(bytes, 32, 16);
    image.format = 0x23;
    fk_point outline[95] = {};
    outline[0] = {3, 4};
    fk_point lips[6] = {};
    // Both groups point into one array: four outer points, then two inner ones starting at the
    // fifth.
    const fb_keypoint_group outer{lips, 4, 0}, inner{lips + 4, 2, 0};
    const uint8_t info[24] = {1};
    uint8_t maskBytes[16 * 8] = {};
    const fk_mask_desc mask{17, 16, 8, maskBytes, 16};
    const void *model = nullptr;
    uint32_t modelSize = 0;
    // The built-in model stays where it is: the context is later expected to hand back this very
    // pointer, not the address of a copy.
    fk_outline_model_builtin(&model, &modelSize);
    EXPECT_NE(model, nullptr);

    EXPECT_EQ(fk_makeup_set_image(ctx, &image), FK_OK);
    EXPECT_EQ(fk_makeup_set_option(ctx, 0x80), FK_OK);
    EXPECT_EQ(fk_makeup_load_model(ctx, model, modelSize), FK_OK);
    EXPECT_EQ(fk_makeup_set_outline(ctx, outline, 95), FK_OK);
    EXPECT_EQ(fk_makeup_set_mouth_points(ctx, &outer, &inner, 2), FK_OK);
    EXPECT_EQ(fk_makeup_set_mode(ctx, 1), FK_OK);
    EXPECT_EQ(fk_makeup_set_face_info(ctx, info), FK_OK);
    EXPECT_EQ(fk_makeup_set_face_mask(ctx, &mask), FK_OK);
    fk_makeup_info got;
    ASSERT_EQ(fk_makeup_info_get(ctx, &got), FK_OK);
    EXPECT_EQ(got.imageFormat, 0x23);
    EXPECT_EQ(got.option, 0x80u);
    EXPECT_EQ(got.model, model);
    EXPECT_EQ(got.outlineCount, 95);
    EXPECT_EQ(got.firstPoint.y, 4);
    EXPECT_EQ(got.outerLipCount, 4);
    EXPECT_EQ(got.innerLipCount, 2);
    EXPECT_EQ(got.maskWidth, 16);

    // Taken before the renderers run and compared after the last of them, so a change by any one
    // of them shows.
    const std::vector<uint8_t> before = bytes;
    using Renderer = int (*)(fk_makeup *, IQOffscreenImage *, int32_t);
    // The renderers share one signature, which lets a single loop run them all. Each must accept a
    // valid image and refuse a null one.
    for (Renderer run : {fk_makeup_eye_color, fk_makeup_lens, fk_makeup_eye_shadow, fk_makeup_eyeline,
                         fk_makeup_eyelash, fk_makeup_blush, fk_makeup_lipstick, fk_eye_area_smooth,
                         fk_mouth_area_smooth, fk_skin_tint, fk_skin_filter, fk_skin_tone2}) {
        EXPECT_EQ(run(ctx, &image, 100), FK_OK);
        EXPECT_EQ(run(ctx, nullptr, 100), FK_ERR_ARGUMENT);
    }
    EXPECT_EQ(fk_face_enhance(nullptr, &image, 3, 50), FK_OK);
    EXPECT_EQ(bytes, before);
    // Starts non-null, so the test can tell that a failed load clears the pointer.
    void *data = &image;
    EXPECT_EQ(fk_template_load(":/blush/blush_default.tmt", &data), FK_ERR_NO_MODEL);
    EXPECT_EQ(data, nullptr);
    fk_makeup_destroy(nullptr, ctx);
    fk_makeup_destroy(nullptr, nullptr);
}

// The environment variable wins over the path set in code, which wins over the built-in default.
// The checks use EXPECT because a failing ASSERT would return before the variable is restored.
TEST(FaceKit, LandmarkModelPathFollowsVariableThenSetting)
{
    const QByteArray saved = qgetenv("GLOSSMERE_LANDMARK_MODEL");
    // Read before the variable is removed. qgetenv gives an empty array both for an unset variable
    // and for an empty one, so this flag is what tells them apart on restoring.
    const bool had = qEnvironmentVariableIsSet("GLOSSMERE_LANDMARK_MODEL");
    qunsetenv("GLOSSMERE_LANDMARK_MODEL");
    EXPECT_STREQ(fk_landmark_model_path(), "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    fk_landmark_model_set_path("/opt/models/landmarks.dat");
    EXPECT_STREQ(fk_landmark_model_path(), "/opt/models/landmarks.dat");
    qputenv("GLOSSMERE_LANDMARK_MODEL", "/tmp/other.dat");
    EXPECT_STREQ(fk_landmark_model_path(), "/tmp/other.dat");
    // Null drops the path set in code. That shows only after the variable is gone as well, when
    // the default returns.
    fk_landmark_model_set_path(nullptr);
    qunsetenv("GLOSSMERE_LANDMARK_MODEL");
    EXPECT_STREQ(fk_landmark_model_path(), "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
    if (had)
        qputenv("GLOSSMERE_LANDMARK_MODEL", saved);
}

} // namespace
