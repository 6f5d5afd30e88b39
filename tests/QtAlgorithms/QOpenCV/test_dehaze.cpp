/*
 * Checks the highlight, shadow and haze removal passes of IQDehazeEngine, and HazeRemover and the
 * small image helpers directly. The tone passes must equal, byte for byte, a plain scalar version
 * kept here, while haze removal is judged by measurable effects on a photo with synthetic haze. An
 * engine gets its source through setImage, which fixes the image the masks are taken from; process
 * may then run on other pixels of the same size. The masks appear only when a tone pass needs
 * them, and several tests follow that state from call to call.
 */
#include "cvtestutil.h"
#include "darkchannel.h"
#include "dehaze.h"
#include "iqcvutils.h"
#include "iqdehazeengine.h"
#include "testutil.h"

#include <QImage>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Returns a crop whose top left corner is at (150, 100), so the photo must be at least 150 + width
// by 100 + height pixels. The clone is essential: view only borrows the QImage's memory, which is
// freed on return.
cv::Mat dehazePhoto(int width = 160, int height = 120)
{
    const QImage full = QImage(testutil::dataPath("butterfly.jpg")).convertToFormat(QImage::Format_BGR888);
    // BGR888 has OpenCV's channel order, so no swap is needed. QImage pads its rows to a multiple
    // of four bytes, hence the explicit step in place of width * 3.
    const cv::Mat view(full.height(), full.width(), CV_8UC3, const_cast<uchar *>(full.constBits()),
                       size_t(full.bytesPerLine()));
    return view(cv::Rect(150, 100, width, height)).clone();
}

// Highlight or shadow pass written out from its description, with the library's fastPow:
// weights and masks from source, the change applied to image.
cv::Mat referenceTone(const cv::Mat &source, const cv::Mat &image, int amount, bool highlight)
{
    cv::Mat weight(source.size(), CV_32F);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x) {
            const cv::Vec3b p = source.at<cv::Vec3b>(y, x);
            // Channels are in BGR order. The red factor is a float widened to double while the
            // other two are doubles; since results are compared byte for byte, even this rounding
            // is part of the expected value.
            const float l = float((0.114 * p[0] + 0.587 * p[1] + double(0.299f) * p[2]) / 255.0);
            // Highlight weights grow with brightness, shadow weights with darkness: l = 0.9 gives
            // 0.81 for highlight and 0.01 for shadow.
            weight.at<float>(y, x) = highlight ? l * l : (1 - l) * (1 - l);
        }
    const double mean = cv::mean(weight)[0];
    // Amounts -100..100 map to f = -0.25..0.25 and g = 0..2.
    const float f = (float(amount) / 100) * 0.25f;
    const float g = 4 * f + 1;
    // At amount -100 g is 0, so a masked pixel has E = 0 and its exponent becomes infinity,
    // without a division by zero.
    auto inverse = [](float v) { return v == 0 ? std::numeric_limits<float>::infinity() : 1 / v; };
    cv::Mat out = image.clone();
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const double h = weight.at<float>(y, x);
            // Pixels at or above the mean weight get the full change. If the whole image has
            // weight 0, the mean is 0 too and each pixel counts as masked, so the divisions by
            // mean below are never reached.
            const bool masked = h >= mean;
            // Below the mean the strength ramps linearly: E runs from 1 at h = 0 to g at h = mean,
            // and K from 0 to f. Both branches meet at the mean, so there is no visible edge, and
            // a pixel of weight 0 keeps exponent 1 and gain 1.
            const float E = masked ? g : float((g - 1) / mean * h + 1);
            const float K = masked ? f : float((1 / mean) * h * f);
            const float e = inverse(E);
            // The gain is 4 / 3 for K = 0.25 and 0.8 for K = -0.25.
            const double k = 1 / double(1 - K);
            cv::Vec3b &p = out.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const float v = float(fastPow(float(p[c]) / 255, e) * k);
                // The conversion truncates instead of rounding: 0.98198 * 255 = 250.4 becomes 250.
                // A NaN fails both comparisons and ends as 0.
                p[c] = v > 1 ? 255 : v > 0 ? uchar(int(v * 255)) : 0;
            }
        }
    return out;
}

// Runs the engine in place on a copy, with the same buffer as source and destination, so the
// caller's image stays intact. The parameters remain set in the engine afterwards. For a tone
// amount other than 0, setImage must have been given an image of the same size, or the status
// check fails.
cv::Mat processed(IQDehazeEngine &engine, const cv::Mat &image, const IQDehazeParams &params)
{
    cv::Mat out = image.clone();
    engine.setParams(params);
    EXPECT_EQ(engine.process(out.data, out.cols, out.rows, int(out.step), out.data, out.cols, out.rows,
                             int(out.step)),
              IQDehazeEngine::Ok);
    return out;
}

TEST(DehazeParams, DefaultsAndIsDefault)
{
    IQDehazeParams p;
    EXPECT_EQ(p.highlight, 0);
    EXPECT_EQ(p.shadow, 0);
    EXPECT_EQ(p.hazeRadius, 0);
    EXPECT_EQ(p.reserved, 0);
    EXPECT_TRUE(p.isDefault());
    // The reserved field does not take part in isDefault, so a value there must not turn
    // processing on.
    p.reserved = 3;
    EXPECT_TRUE(p.isDefault());
    // Sets one field at a time to 1, so each of the three is shown to matter by itself.
    for (int field = 0; field < 3; ++field) {
        IQDehazeParams q;
        (field == 0 ? q.highlight : field == 1 ? q.shadow : q.hazeRadius) = 1;
        EXPECT_FALSE(q.isDefault()) << field;
    }
}

TEST(DehazeEngine, HighlightWorkedValueOnAFlatImage)
{
    // A flat image is all under both masks: highlight 100 gives e = 0.5 and k = 4 / 3,
    // fastPow(128 / 255, 0.5) = 0.73648, v = 0.98198, byte 250; the shadow pass is alike.
    const cv::Mat flat(6, 7, CV_8UC3, cv::Scalar(128, 128, 128));
    for (int highlight : {0, 1}) {
        IQDehazeEngine engine;
        engine.setImage(flat.data, flat.cols, flat.rows, int(flat.step));
        // The aggregate order is highlight, shadow, hazeRadius, reserved; the other tests rely on
        // it in their braced parameters too.
        const IQDehazeParams params{highlight ? 100 : 0, highlight ? 0 : 100, 0, 0};
        const cv::Mat out = processed(engine, flat, params);
        EXPECT_EQ(cvtest::differingPixels(out, cv::Mat(flat.size(), CV_8UC3, cv::Scalar(250, 250, 250))), 0)
            << (highlight ? "highlight" : "shadow");
    }
    // Pins the approximation the byte 250 rests on. The exact root of 128 / 255 is about 0.7085,
    // which would give 0.9447 after the gain and byte 240, so replacing fastPow with an exact
    // power changes the output.
    EXPECT_NEAR(fastPow(128.0f / 255, 0.5), 0.73648, 1e-5);
}

TEST(DehazeEngine, HighlightAndShadowMatchTheirDescription)
{
    // Four pixels at a time and one by one at the row ends (width 37).
    for (const cv::Mat &src : {dehazePhoto(), dehazePhoto(37, 21)}) {
        IQDehazeEngine engine;
        engine.setImage(src.data, src.cols, src.rows, int(src.step));
        // Covers both signs, both ends and a barely visible step; -100 is the case with the
        // infinite exponent.
        for (int amount : {-100, -63, -1, 30, 77, 100}) {
            EXPECT_EQ(cvtest::firstDifference(processed(engine, src, {amount, 0, 0, 0}),
                                              referenceTone(src, src, amount, true)),
                      "")
                << "highlight " << amount << " width " << src.cols;
            EXPECT_EQ(cvtest::firstDifference(processed(engine, src, {0, amount, 0, 0}),
                                              referenceTone(src, src, amount, false)),
                      "")
                << "shadow " << amount << " width " << src.cols;
        }
    }
    const cv::Mat src = dehazePhoto();
    IQDehazeEngine engine;
    engine.setImage(src.data, src.cols, src.rows, int(src.step));
    // Both: the shadow pass works on the highlight pass's result, masks from the source.
    const cv::Mat both = referenceTone(src, referenceTone(src, src, 40, true), -25, false);
    EXPECT_EQ(cvtest::firstDifference(processed(engine, src, {40, -25, 0, 0}), both), "");
    // Lifting brightens on average, deepening darkens.
    EXPECT_GT(cv::mean(processed(engine, src, {0, 60, 0, 0}))[1], cv::mean(src)[1]);
    EXPECT_LT(cv::mean(processed(engine, src, {-60, 0, 0, 0}))[1], cv::mean(src)[1]);
}

TEST(DehazeEngine, MasksComeFromTheImageGivenToSetImage)
{
    // The controller processes a buffer that earlier steps changed; weights stay the source's.
    const cv::Mat source = dehazePhoto();
    cv::Mat changed;
    // Inversion swaps bright and dark, so masks taken from the wrong image would select quite
    // different pixels.
    cv::bitwise_not(source, changed);
    IQDehazeEngine engine;
    engine.setImage(source.data, source.cols, source.rows, int(source.step));
    const cv::Mat out = processed(engine, changed, {50, 50, 0, 0});
    const cv::Mat expected = referenceTone(source, referenceTone(source, changed, 50, true), 50, false);
    EXPECT_EQ(cvtest::firstDifference(out, expected), "");
    // Counter-check: masks from the changed image must give a clearly different result, otherwise
    // the equality above would prove little.
    const cv::Mat fromChanged = referenceTone(changed, referenceTone(changed, changed, 50, true), 50, false);
    EXPECT_GT(cvtest::differingPixels(out, fromChanged), 1000);
}

// The masks cost about ten bytes a pixel: only a pass that moves highlights or shadows
// builds them, once per image, with the bytes of masks built at setImage.
TEST(DehazeEngine, MasksAreBuiltAtTheirFirstUse)
{
    const cv::Mat first = dehazePhoto();
    // The transposed crop is 120 wide and 160 high. It has as many pixels as the first, so a check
    // of the pixel count alone could not tell stale masks from new ones.
    const cv::Mat second = dehazePhoto(160, 120).t();
    cv::Mat changed;
    cv::bitwise_not(first, changed);

    IQDehazeEngine lazy;
    lazy.setImage(first.data, first.cols, first.rows, int(first.step));
    EXPECT_FALSE(lazy.hasMasks());
    EXPECT_EQ(cvtest::firstDifference(processed(lazy, changed, {}), changed), "");
    processed(lazy, changed, {0, 0, 30, 0});
    EXPECT_FALSE(lazy.hasMasks()) << "neither the defaults nor the haze removal reads the masks";
    cv::Mat wrongSize = dehazePhoto(48, 30);
    lazy.setParams({40, 0, 0, 0});
    EXPECT_EQ(lazy.process(wrongSize.data, 48, 30, int(wrongSize.step), wrongSize.data, 48, 30,
                           int(wrongSize.step)),
              IQDehazeEngine::BadArgument);
    EXPECT_FALSE(lazy.hasMasks()) << "a mismatched image builds nothing";

    IQDehazeEngine eager;
    eager.setImage(first.data, first.cols, first.rows, int(first.step));
    // Builds the masks ahead of time, giving a reference for the engine that builds them inside
    // process.
    eager.buildMasks();
    ASSERT_TRUE(eager.hasMasks());
    // The first round makes the lazy engine build its masks during process, the second reuses them
    // with both passes active. The input is the inverted image, so masks built from the processed
    // buffer would show up here.
    for (const IQDehazeParams &params : {IQDehazeParams{0, 45, 0, 0}, IQDehazeParams{-70, 20, 0, 0}}) {
        EXPECT_EQ(
            cvtest::firstDifference(processed(lazy, changed, params), processed(eager, changed, params)), "")
            << params.highlight << " " << params.shadow;
        EXPECT_TRUE(lazy.hasMasks());
    }

    // A new image drops the old masks; the next use builds them from it.
    lazy.setImage(second.data, second.cols, second.rows, int(second.step));
    EXPECT_FALSE(lazy.hasMasks());
    EXPECT_EQ(cvtest::firstDifference(processed(lazy, second, {0, 45, 0, 0}),
                                      referenceTone(second, second, 45, false)),
              "");
    // So does a direct call of one pass.
    lazy.setImage(first.data, first.cols, first.rows, int(first.step));
    cv::Mat direct = changed.clone();
    lazy.applyHighlight(direct, 35);
    EXPECT_TRUE(lazy.hasMasks());
    EXPECT_EQ(cvtest::firstDifference(direct, referenceTone(first, changed, 35, true)), "");
    // A null image of size zero is a valid way to clear the engine, and it releases the masks as
    // well.
    lazy.setImage(nullptr, 0, 0, 0);
    EXPECT_FALSE(lazy.hasMasks());
}

TEST(DehazeEngine, ProcessCopiesAndChecksItsBuffers)
{
    const cv::Mat src = dehazePhoto(40, 30);
    IQDehazeEngine engine;
    engine.setImage(src.data, src.cols, src.rows, int(src.step));

    // Defaults: dst becomes src; the padding after each row stays.
    cvtest::PaddedImage dst(cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3)), 5);
    // A hazeRadius of 1 is not the default, yet patchRadius(1) is 0, so no haze is removed and the
    // result must equal the source.
    engine.setParams({0, 0, 1, 0});
    EXPECT_EQ(engine.process(src.data, 40, 30, int(src.step), dst.mat.data, 40, 30, int(dst.mat.step)),
              IQDehazeEngine::Ok);
    EXPECT_EQ(cvtest::firstDifference(dst.mat, src), "");
    // A row holds 40 * 3 = 120 bytes, so index 120 is the first padding byte of row 0 and must
    // still have its fill value.
    EXPECT_EQ(dst.buffer[120], 0xA5);
    // In place with defaults: nothing changes.
    EXPECT_EQ(cvtest::firstDifference(processed(engine, src, {}), src), "");

    // Another size than the masks': highlights are skipped and reported, dst keeps src.
    const cv::Mat other = dehazePhoto(48, 30);
    cv::Mat out(30, 48, CV_8UC3, cv::Scalar(0, 0, 0));
    engine.setParams({80, 0, 0, 0});
    EXPECT_EQ(engine.process(other.data, 48, 30, int(other.step), out.data, 48, 30, int(out.step)),
              IQDehazeEngine::BadArgument);
    EXPECT_EQ(cvtest::firstDifference(out, other), "");
    // Here source and destination differ in width, 48 against 40, which is refused whatever the
    // masks are.
    EXPECT_EQ(engine.process(other.data, 48, 30, int(other.step), out.data, 40, 30, int(out.step)),
              IQDehazeEngine::BadArgument);
    EXPECT_EQ(engine.process(nullptr, 48, 30, 144, out.data, 48, 30, int(out.step)),
              IQDehazeEngine::BadArgument);
    // Without an image there are no masks.
    IQDehazeEngine empty;
    cv::Mat copy = src.clone();
    empty.setParams({0, 20, 0, 0});
    EXPECT_EQ(empty.process(copy.data, 40, 30, int(copy.step), copy.data, 40, 30, int(copy.step)),
              IQDehazeEngine::BadArgument);
    EXPECT_EQ(cvtest::firstDifference(copy, src), "");
}

// The values fit 25 - haze / 2 in integer division, held at 1 from below: 4 gives 23, 30 gives 10,
// and 50 gives 0, raised to 1. Amounts under 2 return 0, meaning no haze removal. A larger amount
// therefore means a smaller patch.
TEST(DehazeEngine, PatchRadiusOfTheHazeAmount)
{
    struct Case
    {
        int haze, radius;
    };
    for (const Case &c : {Case{-3, 0}, Case{0, 0}, Case{1, 0}, Case{2, 24}, Case{3, 24}, Case{4, 23},
                          Case{30, 10}, Case{48, 1}, Case{49, 1}, Case{50, 1}, Case{120, 1}})
        EXPECT_EQ(IQDehazeEngine::patchRadius(c.haze), c.radius) << c.haze;
    // HazeRemover raises a radius of 0 to 1 by itself.
    EXPECT_EQ(HazeRemover(0, 0.95, 1e-5).radius(), 1);
}

// A clear scene seen through haze: I = J t + A (1 - t), t falling towards the top.
struct HazyScene
{
    cv::Mat scene, hazy;
};

HazyScene hazyScene()
{
    HazyScene s;
    s.scene = dehazePhoto(128, 96);
    const cv::Vec3f airlight(235, 240, 245);
    s.hazy.create(s.scene.size(), CV_8UC3);
    for (int y = 0; y < s.scene.rows; ++y) {
        // t runs from 0.35 in the top row to 0.75 in the bottom row. A blue value of 100 in the
        // top row becomes 100 * 0.35 + 235 * 0.65 = 187.75, stored as 188.
        const float t = 0.35f + 0.4f * float(y) / float(s.scene.rows - 1);
        for (int x = 0; x < s.scene.cols; ++x) {
            const cv::Vec3b j = s.scene.at<cv::Vec3b>(y, x);
            cv::Vec3b &i = s.hazy.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                i[c] = cv::saturate_cast<uchar>(j[c] * t + airlight[c] * (1 - t));
        }
    }
    return s;
}

double meanAbsoluteDifference(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    // absdiff avoids the clipping at 0 that a plain subtraction of unsigned bytes would cause.
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff);
    return (m[0] + m[1] + m[2]) / 3;
}

TEST(HazeRemoval, BringsAHazyImageBackTowardsTheScene)
{
    const HazyScene s = hazyScene();
    IQDehazeEngine engine;
    engine.setImage(s.hazy.data, s.hazy.cols, s.hazy.rows, int(s.hazy.step));
    // Haze removal prints its timings to stdout. Each capture must be closed with
    // GetCapturedStdout before another one starts.
    testing::internal::CaptureStdout();
    const cv::Mat out = processed(engine, s.hazy, {0, 0, 40, 0});
    const std::string log = testing::internal::GetCapturedStdout();
    const double before = meanAbsoluteDifference(s.hazy, s.scene);
    const double after = meanAbsoluteDifference(out, s.scene);
    // The haze moves the pixels by 68 levels on average here, the recovery brings that to
    // about 34; it must remove at least a third.
    EXPECT_LT(after, 0.67 * before) << "before " << before << " after " << after;
    // Contrast comes back as well.
    cv::Scalar hazyMean, hazySd, outMean, outSd;
    cv::meanStdDev(s.hazy, hazyMean, hazySd);
    cv::meanStdDev(out, outMean, outSd);
    // Haze scales the scene's contrast by t, so a real recovery widens the spread again; merely
    // darkening the image would not pass this.
    EXPECT_GT(outSd[1], 1.3 * hazySd[1]);
    // Each stage reports its time.
    EXPECT_NE(log.find("atmosphericLight["), std::string::npos) << log;
    EXPECT_NE(log.find("ms\n"), std::string::npos) << log;
}

TEST(HazeRemoval, BlackAndWhiteImagesStayFinite)
{
    for (int level : {0, 255}) {
        const cv::Mat flat(40, 50, CV_8UC3, cv::Scalar(level, level, level));
        HazeRemover remover(7, 0.95, 1e-5);
        cv::Mat out;
        testing::internal::CaptureStdout();
        remover.imageHazeRemove(flat, out);
        // The map exists only after an image has been processed, so this call has to follow
        // imageHazeRemove.
        const cv::Mat t = remover.transmissionMap();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cvtest::firstDifference(out, flat), "") << level;
        ASSERT_EQ(t.size(), flat.size());
        ASSERT_EQ(t.type(), CV_32F);
        // checkRange rejects NaN and infinity. The lower bound below matters because solving I = J
        // t + A (1 - t) for J divides by t.
        EXPECT_TRUE(cv::checkRange(t)) << level;
        double low = 0, high = 0;
        cv::minMaxLoc(t, &low, &high);
        EXPECT_GT(low, 0.0) << level;
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(remover.airlight()[c])) << level;
    }
}

TEST(HazeRemoval, EveryAmountTerminates)
{
    const cv::Mat src = dehazePhoto(40, 30);
    IQDehazeEngine engine;
    engine.setImage(src.data, src.cols, src.rows, int(src.step));
    testing::internal::CaptureStdout();
    // 2 is the smallest amount that removes haze; 49 and 50 both end at patch radius 1. Returning
    // at all is half of the check, changing some pixel the other half.
    for (int haze : {2, 25, 49, 50})
        EXPECT_GT(cvtest::differingPixels(processed(engine, src, {0, 0, haze, 0}), src), 0) << haze;
    testing::internal::GetCapturedStdout();
}

TEST(HazeRemoval, DarkChannelAndInputChecks)
{
    cv::Mat img(1, 3, CV_8UC3);
    img.at<cv::Vec3b>(0, 0) = {10, 20, 30};
    img.at<cv::Vec3b>(0, 1) = {5, 50, 7};
    img.at<cv::Vec3b>(0, 2) = {100, 90, 80};
    // Takes the smallest of the three channels at each pixel, so (5, 50, 7) gives 5.
    const cv::Mat minimum = calcMinChannel(img);
    ASSERT_EQ(minimum.type(), CV_8UC1);
    EXPECT_EQ(minimum.at<uchar>(0, 0), 10);
    EXPECT_EQ(minimum.at<uchar>(0, 1), 5);
    EXPECT_EQ(minimum.at<uchar>(0, 2), 80);

    // Radius 1: a 3 x 3 minimum; the border counts as the largest value.
    cv::Mat plane(5, 5, CV_32F, cv::Scalar(0.8));
    plane.at<float>(1, 1) = 0.1f;
    const cv::Mat dark = calcDarkChannel(plane, 1);
    // The dark pixel (1, 1) lies in the windows of (0, 0) and (2, 2). The window of (3, 3) starts
    // at row 2 and that of (4, 0) at row 3, so both miss it.
    EXPECT_FLOAT_EQ(dark.at<float>(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(dark.at<float>(2, 2), 0.1f);
    EXPECT_FLOAT_EQ(dark.at<float>(3, 3), 0.8f);
    EXPECT_FLOAT_EQ(dark.at<float>(4, 0), 0.8f);

    EXPECT_THROW(calcMinChannel(cv::Mat()), cv::Exception);
    HazeRemover remover(3, 0.95, 1e-5);
    cv::Mat out;
    EXPECT_THROW(remover.imageHazeRemove(cv::Mat(8, 8, CV_8UC1, cv::Scalar(9)), out), cv::Exception);
    // The rejected image above leaves no map behind, so asking for one throws.
    EXPECT_THROW(remover.transmissionMap(), cv::Exception);
}

TEST(HazeRemoval, VideoAveragesTheLightOverFrames)
{
    const HazyScene s = hazyScene();
    cv::Mat darker;
    // The same picture at 60 percent brightness gives a different airlight, so averaging becomes
    // measurable.
    s.hazy.convertTo(darker, -1, 0.6);
    testing::internal::CaptureStdout();
    cv::Mat out;
    HazeRemover single(6, 0.95, 1e-5);
    single.imageHazeRemove(s.hazy, out);
    const cv::Vec3f first = single.airlight();
    // Still images are independent of each other: this second call yields the light of the darker
    // image alone, the other half of the expected mean.
    single.imageHazeRemove(darker, out);
    const cv::Vec3f second = single.airlight();

    HazeRemover video(6, 0.95, 1e-5);
    video.setAverageFrames(1);
    video.videoHazeRemove(s.hazy, out);
    const cv::Vec3f afterFirst = video.airlight();
    video.videoHazeRemove(darker, out);
    const cv::Vec3f afterSecond = video.airlight();
    testing::internal::GetCapturedStdout();
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(afterFirst[c], first[c], 1e-3) << c;
        // With setAverageFrames(1) the second frame uses the plain mean of both lights: 200 and
        // 120 would give 160. The first frame has no predecessor and keeps its own light.
        EXPECT_NEAR(afterSecond[c], (first[c] + second[c]) / 2, 1e-3) << c;
    }
    EXPECT_EQ(out.size(), s.hazy.size());
    EXPECT_EQ(out.type(), CV_8UC3);
}

TEST(DehazeUtilities, EqualisationAndLevels)
{
    // A dull image: values 100..131.
    cv::Mat dull(32, 32, CV_8UC3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            dull.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(100 + x), uchar(100 + y), uchar(100 + (x + y) / 2));
    // Spread between the lowest and highest value of one channel; it is 31 for each channel of the
    // dull image.
    auto range = [](const cv::Mat &m, int c) {
        cv::Mat plane;
        cv::extractChannel(m, plane, c);
        double low, high;
        cv::minMaxLoc(plane, &low, &high);
        return high - low;
    };
    const cv::Mat luma = equalizeLuma(dull);
    ASSERT_EQ(luma.type(), CV_8UC3);
    EXPECT_GT(range(luma, 1), 100);
    const cv::Mat channels = equalizeChannels(dull);
    ASSERT_EQ(channels.type(), CV_8UC3);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(range(channels, c), 200) << c;

    testing::internal::CaptureStdout();
    const cv::Mat levels = autoLevels(dull, 1, 1);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(levels.type(), CV_8UC3);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(range(levels, c), 230) << c;
    // Green low and high, red, blue: green runs over y, blue over x.
    EXPECT_EQ(printed.substr(0, 4), "100 ");
    // Five spaces separate six numbers, a low and a high for each channel.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), ' '), 5);

    const cv::Mat grey(8, 8, CV_8UC1, cv::Scalar(7));
    // These helpers answer a single-channel image with an empty Mat, whereas calcMinChannel and
    // imageHazeRemove throw on input they reject.
    EXPECT_TRUE(equalizeLuma(grey).empty());
    EXPECT_TRUE(equalizeChannels(grey).empty());
    EXPECT_TRUE(autoLevels(grey, 1, 1).empty());
}

} // namespace
