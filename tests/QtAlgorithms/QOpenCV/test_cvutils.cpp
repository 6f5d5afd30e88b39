/*
 * Checks the image filters against worked pixel values, against recipes rebuilt from plain OpenCV
 * calls, and for the errors they raise on bad arguments. Two tables drive parameterised tests: one
 * runs filters over an image of a single colour and compares every pixel, the other runs them out
 * of place and in place on one pattern and wants the same bytes in the caller's own buffer. The
 * single tests between them cover what needs an image with structure. Where noise is compared,
 * fx_srand comes right before each run, so the result does not hang on the order of the tests.
 */
#include "cvtestutil.h"
#include "fx_rand.h"
#include "iqcvutils.h"
#include "iqeffectrecipes.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

using Filter = std::function<void(const cv::Mat &, cv::Mat &)>;

// The colour is in OpenCV's order of blue, green, red, as are all colours in the tables below.
cv::Mat uniform(cv::Vec3b colour, int width = 9, int height = 9)
{
    return cv::Mat(height, width, CV_8UC3, cv::Scalar(colour[0], colour[1], colour[2]));
}

// One filter call with the colour that fills its input and the colour that must fill its output.
struct PixelCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    Filter filter;
    cv::Vec3b in;
    cv::Vec3b expected;
};

// GoogleTest finds this through the type's namespace and prints the case by name instead of
// dumping its bytes.
void PrintTo(const PixelCase &c, std::ostream *os)
{
    *os << c.name;
}

class UniformImageValues : public ::testing::TestWithParam<PixelCase>
{};

TEST_P(UniformImageValues, EveryPixelGetsTheExpectedValue)
{
    const PixelCase &c = GetParam();
    const cv::Mat src = uniform(c.in);
    // Left empty, so a filter has to create its output; the gamma cases do that themselves in
    // their lambdas.
    cv::Mat dst;
    c.filter(src, dst);
    // Size and type are fatal checks because the loop below reads dst as three-byte pixels.
    ASSERT_EQ(dst.size(), src.size());
    ASSERT_EQ(dst.type(), CV_8UC3);
    for (int y = 0; y < dst.rows; ++y)
        for (int x = 0; x < dst.cols; ++x)
            ASSERT_EQ(dst.at<cv::Vec3b>(y, x), c.expected) << "at " << x << "," << y;
}

// The values pin down rounding and clipping. Brightness 50 goes halfway to 255, so 100 becomes 177
// (from 177.5). Contrast 50 doubles the distance from 127: 100 becomes 73, 150 becomes 173, and
// 200 would be 273 and is clipped. Temperature moves blue one way and green and red the other by
// half the amount, and both 21 and -21 act as a step of 10. Sepia cuts fractions off: red 100
// gives 39.3, 34.9 and 27.2, stored as 39, 34 and 27.
const PixelCase pixelCases[] = {
    {"brightness_100_white",
     [](auto &s, auto &d) { adjustBrightness(s, d, 100); },
     {10, 128, 250},
     {255, 255, 255}},
    {"brightness_150_as_100",
     [](auto &s, auto &d) { adjustBrightness(s, d, 150); },
     {0, 1, 2},
     {255, 255, 255}},
    {"brightness_minus100_black",
     [](auto &s, auto &d) { adjustBrightness(s, d, -100); },
     {10, 128, 250},
     {0, 0, 0}},
    {"brightness_minus250_as_minus100",
     [](auto &s, auto &d) { adjustBrightness(s, d, -250); },
     {255, 254, 253},
     {0, 0, 0}},
    {"brightness_50", [](auto &s, auto &d) { adjustBrightness(s, d, 50); }, {0, 100, 255}, {127, 177, 255}},
    {"brightness_minus50",
     [](auto &s, auto &d) { adjustBrightness(s, d, -50); },
     {0, 100, 255},
     {0, 50, 127}},
    {"contrast_100_splits_at_128",
     [](auto &s, auto &d) { adjustContrast(s, d, 100); },
     {127, 128, 0},
     {0, 255, 0}},
    {"contrast_50", [](auto &s, auto &d) { adjustContrast(s, d, 50); }, {100, 150, 200}, {73, 173, 255}},
    {"contrast_minus100_flat",
     [](auto &s, auto &d) { adjustContrast(s, d, -100); },
     {0, 255, 128},
     {127, 127, 127}},
    {"saturation_grey_kept_up",
     [](auto &s, auto &d) { adjustSaturation(s, d, 100); },
     {90, 90, 90},
     {90, 90, 90}},
    {"saturation_grey_kept_down",
     [](auto &s, auto &d) { adjustSaturation(s, d, -60); },
     {200, 200, 200},
     {200, 200, 200}},
    {"saturation_minus100_grey",
     [](auto &s, auto &d) { adjustSaturation(s, d, -100); },
     {100, 150, 200},
     {150, 150, 150}},
    {"highlight_on_black_stays_black",
     [](auto &s, auto &d) { adjustHighlight(s, d, 50); },
     {0, 0, 0},
     {0, 0, 0}},
    {"shadow_on_white_stays_white",
     [](auto &s, auto &d) { adjustShadow(s, d, 50); },
     {255, 255, 255},
     {255, 255, 255}},
    {"equalize_uniform_to_255", [](auto &s, auto &d) { equalizeJoint(s, d); }, {77, 77, 77}, {255, 255, 255}},
    {"equalize_int_uniform_to_255",
     [](auto &s, auto &d) { equalizeJointInt(s, d); },
     {3, 3, 3},
     {255, 255, 255}},
    {"grey_of_white", [](auto &s, auto &d) { toGrey(s, d); }, {255, 255, 255}, {255, 255, 255}},
    {"grey_of_red", [](auto &s, auto &d) { toGrey(s, d); }, {0, 0, 255}, {76, 76, 76}},
    {"grey_of_blue", [](auto &s, auto &d) { toGrey(s, d); }, {255, 0, 0}, {29, 29, 29}},
    {"sepia_of_white", [](auto &s, auto &d) { sepia(s, d); }, {255, 255, 255}, {238, 255, 255}},
    {"sepia_of_dark_red", [](auto &s, auto &d) { sepia(s, d); }, {0, 0, 100}, {27, 34, 39}},
    {"temperature_minus20",
     [](auto &s, auto &d) { shiftTemperature(s, d, -20); },
     {100, 100, 100},
     {110, 90, 90}},
    {"temperature_21_halves_down",
     [](auto &s, auto &d) { shiftTemperature(s, d, 21); },
     {5, 250, 100},
     {0, 255, 110}},
    {"temperature_minus21_toward_zero",
     [](auto &s, auto &d) { shiftTemperature(s, d, -21); },
     {100, 100, 100},
     {110, 90, 90}},
    {"soft_light_on_black", [](auto &s, auto &d) { softLight(s, d, 1, 10); }, {0, 0, 0}, {10, 10, 10}},
    {"dark_light_squares", [](auto &s, auto &d) { darkLight(s, d); }, {15, 128, 255}, {0, 64, 255}},
    {"comic_of_white", [](auto &s, auto &d) { comicStrip(s, d); }, {255, 255, 255}, {255, 255, 255}},
    {"comic_of_black", [](auto &s, auto &d) { comicStrip(s, d); }, {0, 0, 0}, {0, 10, 10}},
    {"gamma_one_is_identity",
     [](auto &s, auto &d) {
         // gammaScale does not create its output: it throws when the sizes differ, so the
         // destination is made first.
         d.create(s.size(), s.type());
         gammaScale(s, d, 1, 1.0f);
     },
     {0, 99, 255},
     {0, 99, 255}},
    {"gamma_half_scaled",
     [](auto &s, auto &d) {
         // With scale 2 and exponent 0.5, the value 64 gives 2 x sqrt(64 / 255) x 255, about
         // 255.5, which ends at 255; 0 stays 0 whatever the scale.
         d.create(s.size(), s.type());
         gammaScale(s, d, 2, 0.5f);
     },
     {0, 64, 255},
     {0, 255, 255}},
};

INSTANTIATE_TEST_SUITE_P(Filters, UniformImageValues, ::testing::ValuesIn(pixelCases),
                         [](const auto &info) { return info.param.name; });

TEST(AdjustSaturation, FullSaturationKeepsTheLightness)
{
    const cv::Mat src = uniform({100, 150, 200});
    cv::Mat dst;
    adjustSaturation(src, dst, 100);
    const cv::Vec3b p = dst.at<cv::Vec3b>(4, 4);
    // HSL: lightness (max + min) / 2 stays 150, saturation reaches 1 (max 255 or min 0).
    EXPECT_NEAR(p[0], 45, 1);
    // Green lay halfway between blue and red, on the lightness itself, so it keeps its value while
    // the others spread to 150 - 105 = 45 and 150 + 105 = 255.
    EXPECT_EQ(p[1], 150);
    EXPECT_NEAR(p[2], 255, 1);
    // Blue and red must stay centred on 150, so their sum is checked as well as each value.
    EXPECT_NEAR(int(p[0]) + int(p[2]), 300, 1);
}

TEST(AdjustSaturation, GreyPixelsOfAColourImageStayExactly)
{
    // The pattern gives the grey pixels coloured neighbours, which the one-colour cases in the
    // table cannot do.
    cv::Mat src = cvtest::pattern(40, 30);
    src.at<cv::Vec3b>(3, 5) = cv::Vec3b(17, 17, 17);
    src.at<cv::Vec3b>(20, 31) = cv::Vec3b(240, 240, 240);
    for (int amount : {-100, -30, 45, 100}) {
        // Filled with 1 beforehand, so that a grey pixel the filter skipped instead of writing
        // would show.
        cv::Mat dst(src.size(), CV_8UC3, cv::Scalar::all(1));
        adjustSaturation(src, dst, amount);
        EXPECT_EQ(dst.at<cv::Vec3b>(3, 5), cv::Vec3b(17, 17, 17)) << amount;
        EXPECT_EQ(dst.at<cv::Vec3b>(20, 31), cv::Vec3b(240, 240, 240)) << amount;
    }
}

TEST(FastPow, MatchesTheWorkedValueAndTheBitFormula)
{
    // 128 / 255 to the power 0.5: 0.73648 where the exact power is 0.70849.
    EXPECT_NEAR(fastPow(128.0 / 255.0, 0.5), 0.73648, 5e-5);
    // Exponent 1 leaves the upper word as it was, and both 1.0 and 0.25 have a lower word of 0, so
    // these two come out exact. Other results are approximate, hence the tolerances.
    EXPECT_EQ(fastPow(1.0, 1.0), 1.0);
    EXPECT_EQ(fastPow(0.25, 1.0), 0.25);
    EXPECT_NEAR(fastPow(4.0, 0.5), 2.0, 0.05);
    EXPECT_NEAR(fastPow(0.5, 2.0), 0.25, 0.02);

    // Upper word (h - 1072632447) * b + 1072632447, lower word 0.
    const double r = fastPow(3.7, 0.8);
    uint64_t bits;
    // The bits are copied out with memcpy because reading a double through an integer pointer is
    // undefined in C++.
    std::memcpy(&bits, &r, sizeof bits);
    EXPECT_EQ(uint32_t(bits), 0u);
    const double a = 3.7;
    uint64_t abits;
    std::memcpy(&abits, &a, sizeof abits);
    const int32_t h = int32_t(abits >> 32);
    // The expected word is worked out in double and cut to an integer, so fastPow must also cut
    // and not round.
    EXPECT_EQ(int32_t(bits >> 32), int32_t((double(h) - 1072632447.0) * 0.8 + 1072632447.0));
}

TEST(AdjustHighlight, LiftsBrightAreasMoreThanDarkOnes)
{
    // Dark on the left, bright on the right; columns 2 and 15 are read, each inside its own half.
    cv::Mat src(10, 20, CV_8UC3);
    src.colRange(0, 10).setTo(cv::Scalar::all(40));
    src.colRange(10, 20).setTo(cv::Scalar::all(200));
    cv::Mat high, shadow;
    adjustHighlight(src, high, 40);
    adjustShadow(src, shadow, 40);
    // The lift is the change from the value painted in. For highlights only the bright lift must
    // be positive; the dark one just has to be smaller.
    const int darkLift = high.at<cv::Vec3b>(5, 2)[0] - 40;
    const int brightLift = high.at<cv::Vec3b>(5, 15)[0] - 200;
    EXPECT_GT(brightLift, 0);
    EXPECT_GT(brightLift, darkLift);
    const int darkShadowLift = shadow.at<cv::Vec3b>(5, 2)[0] - 40;
    const int brightShadowLift = shadow.at<cv::Vec3b>(5, 15)[0] - 200;
    EXPECT_GT(darkShadowLift, 0);
    EXPECT_GT(darkShadowLift, brightShadowLift);
}

TEST(Sharpen, AmountZeroReturnsTheSourceAndModesDiffer)
{
    const cv::Mat src = cvtest::pattern(33, 21);
    cv::Mat dst;
    // The third argument is the amount and the fourth picks the mode. Amount 0 must give back the
    // source byte for byte.
    sharpen(src, dst, 0, 0);
    EXPECT_EQ(cvtest::firstDifference(dst, src), "");
    cv::Mat four, eight;
    sharpen(src, four, 50, 0);
    sharpen(src, eight, 50, 1);
    // differingPixels counts channel values, not whole pixels; here it only has to show that
    // something changed.
    EXPECT_GT(cvtest::differingPixels(four, src), 0);
    EXPECT_GT(cvtest::differingPixels(four, eight), 0);
}

TEST(AddNoise, FollowsTheThreadsRandSequenceByteByByte)
{
    // rand() after srand(1): 41, 18467, 6334, ...; noise = rand() % 50 - 25.
    const cv::Mat src = uniform({100, 100, 100}, 2, 1);
    cv::Mat dst = src.clone();
    // Seeding right before the call fixes which numbers addNoise draws, whatever ran earlier on
    // this thread.
    fx_srand(1);
    addNoise(dst, dst, 25);
    // One number is drawn per channel, blue first: 41 gives 16, 18467 gives -8 and 6334 gives 9,
    // so the pixel becomes 116, 92, 109. Another order of channels or pixels would fail here.
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0),
              cv::Vec3b(100 + 41 % 50 - 25, 100 + 18467 % 50 - 25, 100 + 6334 % 50 - 25));

    // Amounts above 50 act as 50.
    dst = src.clone();
    fx_srand(1);
    addNoise(dst, dst, 80);
    // With the amount held at 50 this is 41 - 50 = -9, so 91. An amount of 80 would give 41 - 80 =
    // -39 and 61 instead.
    EXPECT_EQ(dst.at<cv::Vec3b>(0, 0)[0], 100 + 41 % 100 - 50);

    // A repeated seed repeats the pattern.
    const cv::Mat photo = cvtest::pattern(31, 17);
    cv::Mat a = photo.clone(), b = photo.clone();
    fx_srand(77);
    addNoise(a, a, 25);
    fx_srand(77);
    addNoise(b, b, 25);
    EXPECT_EQ(cvtest::firstDifference(a, b), "");
    // Without this check the comparison above would also pass for a filter that did nothing.
    EXPECT_GT(cvtest::differingPixels(a, photo), 0);
}

TEST(AddNoise, NonPositiveAmountsLeaveTheImage)
{
    const cv::Mat src = cvtest::pattern(12, 7);
    // Zero belongs here too: a modulus of twice the amount would be a division by zero.
    for (int amount : {0, -1, -40}) {
        cv::Mat dst = src.clone();
        addNoise(dst, dst, amount);
        EXPECT_EQ(cvtest::firstDifference(dst, src), "") << amount;
    }
}

TEST(AddNoise, ChangesTheDestinationsOwnBytes)
{
    // Source and destination differ on purpose. A result near 200 shows that the noise went onto
    // the destination's bytes and that the black source was not copied in.
    const cv::Mat src = uniform({0, 0, 0}, 4, 4);
    cv::Mat dst = uniform({200, 200, 200}, 4, 4);
    fx_srand(5);
    addNoise(src, dst, 10);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(dst.at<cv::Vec3b>(y, x)[c], 200, 10);
}

TEST(Lomo, MatchesTheRecipeWithAWidthByThirdAndWidthTallKernel)
{
    // 300 wide: circle radius 100, mask blurred with a 100 x 300 box (taller than the image).
    for (cv::Size size :
         {cv::Size(300, 180), cv::Size(90, 200), cv::Size(64, 64), cv::Size(3, 1), cv::Size(7, 5)}) {
        // The sizes include a 3 x 1 image, where the box is 1 wide and 3 tall. Width 3 is the
        // least for which a third of the width, the box's width here, is not 0.
        const cv::Mat src = cvtest::pattern(size.width, size.height);
        cv::Mat dst;
        lomo(src, dst);

        cv::Mat table(1, 256, CV_8U);
        for (int i = 0; i < 256; ++i)
            table.at<uchar>(i) =
                cv::saturate_cast<uchar>(std::rint(256.0 / (1.0 + std::exp((i / 256.0 - 0.5) / -0.1))));
        // Anchors for the rebuilt table: at 0 the formula is 256 / (1 + e^5), about 1.7, which
        // rounds to 2; at 128 the exponent is 0, giving 256 / 2; at 255 it is about 254.2.
        EXPECT_EQ(table.at<uchar>(0), 2);
        EXPECT_EQ(table.at<uchar>(128), 128);
        EXPECT_EQ(table.at<uchar>(255), 254);
        std::vector<cv::Mat> planes;
        cv::split(src, planes);
        // Plane 2 is red; blue and green skip the curve and are only dimmed by the mask.
        cv::LUT(planes[2], table, planes[2]);
        cv::Mat curved;
        cv::merge(planes, curved);
        const int cols = size.width;
        // The mask is 0.3 outside the circle and 1 inside it. It has three equal channels so that
        // one multiply dims all three colours alike.
        cv::Mat mask(src.size(), CV_32FC3, cv::Scalar::all(0.3));
        cv::circle(mask, cv::Point(cols / 2, size.height / 2), cols / 3, cv::Scalar::all(1), -1, 8);
        cv::blur(mask, mask, cv::Size(cols / 3, cols));
        cv::Mat expected;
        curved.convertTo(expected, CV_32FC3);
        cv::multiply(expected, mask, expected);
        // The only rounding back to bytes after the multiply. The comparison is exact, so an extra
        // rounding between the steps would show.
        expected.convertTo(expected, CV_8UC3);
        EXPECT_EQ(cvtest::firstDifference(dst, expected), "") << size;
    }
}

// Soft light step by step: an 11 x 11 Gaussian of sigma 3, scaled by alpha and lifted by
// beta, screened over the source in integers.
TEST(SoftLight, ScreensABlurredBrightenedCopy)
{
    const cv::Mat src = cvtest::pattern(40, 30);
    // The second pair has a negative lift, so dark areas of the blurred copy fall below 0 and are
    // clipped there.
    for (const auto [alpha, beta] : {std::pair{1.0, 10.0}, std::pair{0.5, -20.0}}) {
        cv::Mat dst;
        softLight(src, dst, alpha, beta);
        cv::Mat lifted;
        cv::GaussianBlur(src, lifted, cv::Size(11, 11), 3.0, 3.0, cv::BORDER_DEFAULT);
        // A type of -1 keeps 8 bits, so the copy is rounded and clipped before the screening, not
        // after it.
        lifted.convertTo(lifted, -1, alpha, beta);
        cv::Mat expected(src.size(), CV_8UC3);
        for (int y = 0; y < src.rows; ++y)
            for (int x = 0; x < src.cols * 3; ++x) {
                const int s = src.ptr(y)[x], d = lifted.ptr(y)[x];
                // For s = 100 and d = 50 this is 150 - 5000 / 255 = 150 - 19 = 131. The result
                // stays within 0 to 255 for every pair of bytes, so the cast does not wrap.
                expected.ptr(y)[x] = uchar(s + d - s * d / 255);
            }
        EXPECT_EQ(cvtest::firstDifference(dst, expected), "") << alpha << ", " << beta;
    }
}

TEST(Lomo, RedStaysBetweenTwoAnd254)
{
    // The image is 60 wide and 40 high, so row 20, read below, runs through the middle of the
    // circle.
    cv::Mat white = uniform({255, 255, 255}, 60, 40);
    cv::Mat out;
    lomo(white, out);
    double minRed, maxRed;
    std::vector<cv::Mat> planes;
    cv::split(out, planes);
    cv::minMaxLoc(planes[2], &minRed, &maxRed);
    EXPECT_LE(maxRed, 254);
    // Green is 255 scaled by the mask: red is the 254 of the curve scaled the same.
    for (int x = 0; x < 60; x += 7) {
        const cv::Vec3b p = out.at<cv::Vec3b>(20, x);
        // Both channels are rounded to bytes separately, which can part them by up to 1.
        EXPECT_NEAR(p[2], p[1] * 254.0 / 255.0, 1.0) << x;
    }
}

TEST(FrostedGlass, RepeatsItsPatternAndTakesEdgePixelsNearTheBorder)
{
    const cv::Mat src = cvtest::pattern(40, 30);
    const int range = 6;
    cv::Mat a, b;
    frostedGlass(src, a, range);
    frostedGlass(src, b, range);
    // Both calls get the same pattern with no seeding in between, so each call must start its own
    // generator afresh.
    EXPECT_EQ(cvtest::firstDifference(a, b), "");
    EXPECT_GT(cvtest::differingPixels(a, src), 0);

    // Row-major, one draw per pixel from a default generator, the same offset down and right.
    cv::RNG rng;
    for (int i = 0; i < src.rows; ++i) {
        for (int j = 0; j < src.cols; ++j) {
            // The upper bound is not included: range 6 gives offsets 0 to 5. One number serves
            // both directions, so a second draw for x would put every later pixel out of step.
            const int r = rng.uniform(0, range);
            // Near the border the offset is cut to the last row and column, so the bottom right
            // pixel always takes itself.
            const int y = std::min(i + r, src.rows - 1);
            const int x = std::min(j + r, src.cols - 1);
            ASSERT_EQ(a.at<cv::Vec3b>(i, j), src.at<cv::Vec3b>(y, x)) << j << "," << i;
        }
    }

    cv::Mat copy;
    // Range 0 is allowed and gives a plain copy; a negative one is an error.
    frostedGlass(src, copy, 0);
    EXPECT_EQ(cvtest::firstDifference(copy, src), "");
    EXPECT_THROW(frostedGlass(src, copy, -1), cv::Exception);
}

TEST(FrostedGlass, RectVariantWritesOnlyItsRectangle)
{
    const cv::Mat src = cvtest::pattern(40, 30);
    cv::Mat dst(src.size(), CV_8UC3, cv::Scalar(1, 2, 3));
    const cv::Rect rect(5, 4, 20, 15);
    frostedGlassRect(src, dst, rect, 5);
    // The rectangle is painted back to the fill colour in a copy, so whatever still differs was
    // written outside it.
    cv::Mat outside = dst.clone();
    outside(rect).setTo(cv::Scalar(1, 2, 3));
    EXPECT_EQ(cvtest::differingPixels(outside, cv::Mat(src.size(), CV_8UC3, cv::Scalar(1, 2, 3))), 0);
    EXPECT_GT(cvtest::differingPixels(dst(rect), src(rect)), 0);

    // A rectangle reaching outside is clipped.
    cv::Mat whole(src.size(), CV_8UC3, cv::Scalar::all(0));
    // Clipping leaves the whole 40 x 30 image, and the result must equal the unclipped filter.
    // That also means no random numbers may be drawn for positions outside the image.
    frostedGlassRect(src, whole, cv::Rect(-10, -10, 100, 100), 5);
    cv::Mat reference;
    frostedGlass(src, reference, 5);
    EXPECT_EQ(cvtest::firstDifference(whole, reference), "");
}

TEST(ComicStrip, RejectsImagesWithoutThreeChannels)
{
    const cv::Mat grey(5, 5, CV_8UC1, cv::Scalar(9));
    cv::Mat dst;
    try {
        comicStrip(grey, dst);
        FAIL() << "no exception";
    } catch (const cv::Exception &e) {
        // -215 is OpenCV's code for a failed assertion. CV_Assert stores the text of the condition
        // and the function's name, so rewording the condition fails this test even when its
        // meaning is the same.
        EXPECT_EQ(e.code, -215);
        EXPECT_EQ(e.err, "src.channels() == 3");
        EXPECT_EQ(e.func, "comicStrip");
    }
}

TEST(DarkLight, AssertsANonEmptySource)
{
    cv::Mat empty, dst;
    try {
        darkLight(empty, dst);
        FAIL() << "no exception";
    } catch (const cv::Exception &e) {
        // Compared character by character, so the spacing of the condition counts as well.
        EXPECT_EQ(e.err, "src.cols!=0 && src.rows!=0");
    }
}

// Columns of the first and last set pixel in one row of a one-channel image, -1 when none.
std::pair<int, int> rowSpan(const cv::Mat &m, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < m.cols; ++x) {
        if (m.at<uchar>(y, x)) {
            if (first < 0)
                first = x;
            // Gaps between the two columns are not noticed here; a test that needs a solid row has
            // to count the set pixels too.
            last = x;
        }
    }
    return {first, last};
}

TEST(DrawRoundedRect, RadiusFollowsTheHeight)
{
    // 100 x 40 at ratio 0.1: radius 4, so the top row starts where a radius-4 arc meets it,
    // the same as a 100 x 49 rectangle (4.9 truncated) and unlike 100 x 50 (radius 5).
    auto topRow = [](int height, float ratio) {
        cv::Mat m = cv::Mat::zeros(80, 130, CV_8UC1);
        drawRoundedRect(m, cv::Point(10, 10), cv::Size(100, height), cv::Scalar(255), cv::LINE_8, 1, ratio);
        // Row 10 is the rectangle's top edge, where the first set column shows how far the corner
        // cuts in.
        return rowSpan(m, 10);
    };
    const auto r4 = topRow(40, 0.1f);
    EXPECT_EQ(r4, topRow(49, 0.1f));
    // 60 times this ratio is just over 4. The small extra keeps float rounding from landing below
    // 4, which would be cut to 3.
    EXPECT_EQ(r4, topRow(60, 4.0f / 60.0f + 1e-4f));
    EXPECT_NE(r4, topRow(50, 0.1f));
    // Height 30 gives radius 3, so the radius is bounded from both sides.
    EXPECT_NE(r4, topRow(30, 0.1f));
    // Symmetric about the middle column 60 (the right edge lies at x + width = 110).
    EXPECT_EQ(r4.first - 10, 110 - r4.second);
    EXPECT_GT(r4.first, 10);

    cv::Mat m = cv::Mat::zeros(80, 130, CV_8UC1);
    drawRoundedRect(m, cv::Point(10, 10), cv::Size(100, 40), cv::Scalar(255), cv::LINE_8, 1, 0.1f);
    // Row 30 is halfway down, clear of the corners. The right edge is included, so a width of 100
    // covers 101 columns.
    EXPECT_EQ(rowSpan(m, 30), std::make_pair(10, 110));
    // The corner pixels at the top left and bottom right are left out by the rounding, while the
    // centre is set, as the shape is filled.
    EXPECT_EQ(m.at<uchar>(10, 10), 0);
    EXPECT_EQ(m.at<uchar>(50, 110), 0);
    EXPECT_EQ(m.at<uchar>(30, 60), 255);
}

TEST(DrawRoundedRect, NarrowRectangleStaysConvex)
{
    // Height 100 at ratio 0.1 wants radius 10 on a rectangle 6 wide.
    cv::Mat m = cv::Mat::zeros(140, 40, CV_8UC1);
    drawRoundedRect(m, cv::Point(10, 20), cv::Size(6, 100), cv::Scalar(255), cv::LINE_8, 1, 0.1f);
    // Full width from row 24 to row 116 leaves the corners at most four rows at each end of the
    // span from 20 to 120, not the ten that the ratio asks for.
    for (int y = 24; y <= 116; ++y)
        EXPECT_EQ(rowSpan(m, y), std::make_pair(10, 16)) << y;
    for (int y = 0; y < m.rows; ++y) {
        const auto [first, last] = rowSpan(m, y);
        if (first < 0)
            continue;
        // The count of set pixels equals the span only when the row has no hole.
        EXPECT_EQ(cv::countNonZero(m.row(y)), last - first + 1) << "gap in row " << y;
    }
    // Nothing may spill above the top edge at row 20 or below the bottom edge at row 120.
    EXPECT_EQ(cv::countNonZero(m.rowRange(0, 20)), 0);
    EXPECT_EQ(cv::countNonZero(m.rowRange(121, 140)), 0);
}

TEST(Pixelate, FillsWholeBlocksWithTheirCentre)
{
    const cv::Mat src = cvtest::pattern(23, 17);
    cv::Mat dst(src.size(), CV_8UC3, cv::Scalar(1, 2, 3));
    pixelate(src, dst, 7); // s = 3: blocks 6 x 6 centred at 3, 9, 15 while centre + 3 < size
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 23; ++x) {
            // Across, the centre 15 fits as 15 + 3 < 23 and 21 does not, giving 18 columns. Down,
            // 9 fits as 9 + 3 < 17 and 15 does not, giving 12 rows. The rest must keep the fill
            // colour.
            const bool covered = x < 18 && y < 12;
            // Integer division finds the block: x = 10 gives 10 / 6 * 6 + 3 = 9, the centre of
            // columns 6 to 11.
            const cv::Vec3b expected =
                covered ? src.at<cv::Vec3b>(y / 6 * 6 + 3, x / 6 * 6 + 3) : cv::Vec3b(1, 2, 3);
            ASSERT_EQ(dst.at<cv::Vec3b>(y, x), expected) << x << "," << y;
        }
    }
    EXPECT_THROW(pixelate(src, dst, 2), cv::Exception);
}

TEST(PasteRect, KeepsTheInsidePartAndBlackensTheRest)
{
    const cv::Mat src = cvtest::pattern(20, 10);
    cv::Mat result;
    pasteRect(src, result, cv::Rect(15, -2, 8, 6));
    ASSERT_EQ(result.size(), cv::Size(8, 6));
    // Of the 8 x 6 rectangle, columns 15 to 19 and rows 0 to 3 lie inside the 20 x 10 source. That
    // 5 x 4 part lands two rows down, because the rectangle starts at row -2.
    EXPECT_EQ(cvtest::firstDifference(result(cv::Rect(0, 2, 5, 4)), src(cv::Rect(15, 0, 5, 4))), "");
    // The two rows above the source and the three columns right of it must be black in every
    // channel.
    EXPECT_EQ(cv::countNonZero(result(cv::Rect(0, 0, 8, 2)).reshape(1)), 0);
    EXPECT_EQ(cv::countNonZero(result(cv::Rect(5, 0, 3, 6)).reshape(1)), 0);
}

TEST(DrawHistogram, DrawsOneBarPerBinUpToTheTop)
{
    cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(10));
    // Half of the 100 values become 200, and the next line turns one of those into 100, which
    // leaves 49.
    grey.rowRange(0, 5).setTo(200);
    grey.at<uchar>(0, 0) = 100;
    cv::Mat canvas(64, 512, CV_8UC3, cv::Scalar::all(7));
    drawHistogram(grey, canvas);
    // Two pixels a bin; bins 10, 200 and 100 hold 50, 49 and 1 of the 100 values.
    cv::Mat grey3;
    cv::cvtColor(canvas, grey3, cv::COLOR_BGR2GRAY);
    // The bars are black, so a bar's height is the canvas height less the pixels of its column
    // that are not black.
    auto black = [&](int x) { return 64 - cv::countNonZero(grey3.col(x)); };
    EXPECT_EQ(black(20), 64);
    EXPECT_EQ(black(21), 64);
    // Bars are scaled to the fullest bin, which holds 50: 49 gives 62.7 and rounds to 63, and a
    // single value gives 1.28 and rounds to 1. Column 400 belongs to bin 200 and column 200 to bin
    // 100.
    EXPECT_EQ(black(400), int(std::rint(49 * 64 / 50.0)));
    EXPECT_EQ(black(200), int(std::rint(64 / 50.0)));
    EXPECT_EQ(black(22), 0);
    EXPECT_EQ(black(511), 0);
}

// ---- helpers without callers: smoke tests

TEST(UnusedHelpers, GreyBufferMatchesToGrey)
{
    const cv::Mat src = cvtest::pattern(13, 5);
    cvtest::PaddedImage buffer(src, 5);
    // The function changes the buffer in place and is told the row length in bytes, here 13 x 3 +
    // 5 = 44. Taking rows as tightly packed would shift every row after the first.
    EXPECT_EQ(toGreyBuffer(buffer.mat.data, 13, 5, int(buffer.mat.step)), 1);
    cv::Mat expected;
    toGrey(src, expected);
    EXPECT_EQ(cvtest::firstDifference(buffer.mat, expected), "");
    EXPECT_EQ(buffer.buffer[13 * 3], 0xA5); // padding untouched
}

TEST(UnusedHelpers, GammaScaleChecksItsArguments)
{
    const cv::Mat src = uniform({10, 20, 30});
    cv::Mat dst(src.size(), CV_8UC3);
    // Smaller than the 9 x 9 source, to set off the size check while the scale and exponent are
    // valid.
    cv::Mat wrong(3, 3, CV_8UC3);
    EXPECT_THROW(gammaScale(src, dst, 0, 1.0f), cv::Exception);
    EXPECT_THROW(gammaScale(src, dst, 1, 0.0f), cv::Exception);
    EXPECT_THROW(gammaScale(src, wrong, 1, 1.0f), cv::Exception);
}

TEST(UnusedHelpers, LocalExponentCorrectionLiftsDarkAndDeepensBright)
{
    cv::Mat src(60, 120, CV_8UC3, cv::Scalar::all(40));
    src.colRange(60, 120).setTo(cv::Scalar::all(220));
    cv::Mat dst;
    localExponentCorrection(src, dst);
    // Columns 10 and 110 are each 50 columns or so from the step at 60, so each shows how its own
    // side is treated.
    EXPECT_GT(dst.at<cv::Vec3b>(30, 10)[1], 40);
    EXPECT_LT(dst.at<cv::Vec3b>(30, 110)[1], 220);
}

TEST(UnusedHelpers, SeparableGaussianKeepsFlatAreasAndDarkensTheBorder)
{
    const cv::Mat src = uniform({100, 100, 100}, 30, 30);
    cv::Mat dst;
    separateGaussianFilter(src, dst, 7, 1.5);
    // Inside a flat area the kernel's weights add up to 1, so the value must come back exactly.
    EXPECT_EQ(dst.at<cv::Vec3b>(15, 15), cv::Vec3b(100, 100, 100));
    // At a corner about 0.64 of the weight lies inside the image in each direction, or 0.4 for
    // both. With nothing counted beyond the border that leaves about 40 of 100; a mirrored or
    // repeated border would keep 100.
    EXPECT_LT(dst.at<cv::Vec3b>(0, 0)[0], 60);
    cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(50)), greyOut;
    separateGaussianFilter(grey, greyOut, 3, 1.0);
    EXPECT_EQ(greyOut.at<uchar>(5, 5), 50);
    const cv::Mat twoChannels(4, 4, CV_8UC2, cv::Scalar::all(0));
    try {
        separateGaussianFilter(twoChannels, dst, 3, 1.0);
        FAIL() << "no exception";
    } catch (const cv::Exception &e) {
        EXPECT_EQ(e.err, "src.channels()==1 || src.channels() == 3");
    }
}

TEST(UnusedHelpers, DetailBoostSteepensEdgesOnly)
{
    cv::Mat src(40, 40, CV_8UC3, cv::Scalar::all(80));
    src.colRange(20, 40).setTo(cv::Scalar::all(160));
    cv::Mat dst;
    multiScaleDetailBoost(src, dst, 3);
    // Column 8 is well away from the step at column 20 and must not change at all.
    EXPECT_EQ(dst.at<cv::Vec3b>(20, 8), cv::Vec3b(80, 80, 80));
    // Columns 19 and 20 lie on either side of the step; the boost has to push the dark one below
    // 80 and the bright one above 160.
    EXPECT_LT(dst.at<cv::Vec3b>(20, 19)[0], 80);
    EXPECT_GT(dst.at<cv::Vec3b>(20, 20)[0], 160);
}

// ---- every filter: in place equals out of place, and the result lands in the given buffer

struct FilterCase
{
    std::string name;
    Filter filter;
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class EveryFilter : public ::testing::TestWithParam<FilterCase>
{};

TEST_P(EveryFilter, InPlaceEqualsOutOfPlaceIntoTheCallersBuffer)
{
    const FilterCase &c = GetParam();
    const cv::Mat src = cvtest::pattern(61, 43);

    cvtest::PaddedImage out(cv::Mat(src.size(), CV_8UC3, cv::Scalar::all(0)));
    // Kept to show that the filter wrote into the caller's memory. A Mat that is assigned or
    // created anew would point elsewhere, and the caller's buffer would never see the result.
    const uchar *outData = out.mat.data;
    // The same seed goes before both runs, so that a filter drawing from this generator gets the
    // same numbers each time.
    fx_srand(3);
    c.filter(src, out.mat);
    EXPECT_EQ(out.mat.data, outData) << "result went to a new buffer";
    // 61 pixels take 183 bytes, so this is the first padding byte of the top row, still holding
    // its fill value.
    EXPECT_EQ(out.buffer[61 * 3], 0xA5) << "row padding written";
    EXPECT_GT(cvtest::differingPixels(out.mat, src), 0) << "returned its input";

    cvtest::PaddedImage inPlace(src);
    const uchar *inData = inPlace.mat.data;
    fx_srand(3);
    // Source and destination are the same Mat. A filter that reads neighbours it has already
    // overwritten gives a different result here than in the first run.
    c.filter(inPlace.mat, inPlace.mat);
    EXPECT_EQ(inPlace.mat.data, inData);
    EXPECT_EQ(cvtest::firstDifference(inPlace.mat, out.mat), "");
}

// Each entry must visibly change the pattern and keep its size and type, or the test above fails.
// A filter that fills only part of its output, or works on what is already there, copies the
// source over first; in place that copy changes nothing.
const FilterCase filterCases[] = {
    {"brightness", [](auto &s, auto &d) { adjustBrightness(s, d, 30); }},
    {"darken", [](auto &s, auto &d) { adjustBrightness(s, d, -30); }},
    {"contrast", [](auto &s, auto &d) { adjustContrast(s, d, 40); }},
    {"flatten", [](auto &s, auto &d) { adjustContrast(s, d, -40); }},
    {"saturation", [](auto &s, auto &d) { adjustSaturation(s, d, 50); }},
    {"desaturation", [](auto &s, auto &d) { adjustSaturation(s, d, -50); }},
    {"highlight", [](auto &s, auto &d) { adjustHighlight(s, d, 25); }},
    {"highlight_down", [](auto &s, auto &d) { adjustHighlight(s, d, -20); }},
    {"shadow", [](auto &s, auto &d) { adjustShadow(s, d, 10); }},
    {"shadow_down", [](auto &s, auto &d) { adjustShadow(s, d, -5); }},
    {"sharpen4", [](auto &s, auto &d) { sharpen(s, d, 30, 0); }},
    {"sharpen8", [](auto &s, auto &d) { sharpen(s, d, 30, 1); }},
    {"clahe", [](auto &s, auto &d) { claheLab(s, d, 4.0, cv::Size(8, 8)); }},
    {"equalize", [](auto &s, auto &d) { equalizeJoint(s, d); }},
    {"equalize_int", [](auto &s, auto &d) { equalizeJointInt(s, d); }},
    {"grey", [](auto &s, auto &d) { toGrey(s, d); }},
    {"sepia", [](auto &s, auto &d) { sepia(s, d); }},
    // Noises the destination's own bytes.
    {"noise", [](auto &s, auto &d) { s.copyTo(d); addNoise(d, d, 25); }},
    {"temperature", [](auto &s, auto &d) { shiftTemperature(s, d, -20); }},
    {"gamma", [](auto &s, auto &d) { gammaScale(s, d, 1, 0.7f); }},
    {"local_exponent", [](auto &s, auto &d) { localExponentCorrection(s, d); }},
    {"separable_gaussian", [](auto &s, auto &d) { separateGaussianFilter(s, d, 5, 1.5); }},
    {"detail_boost", [](auto &s, auto &d) { multiScaleDetailBoost(s, d, 3); }},
    {"lomo", [](auto &s, auto &d) { lomo(s, d); }},
    {"soft_light", [](auto &s, auto &d) { softLight(s, d, 1, 10); }},
    {"dark_light", [](auto &s, auto &d) { darkLight(s, d); }},
    {"frosted_glass", [](auto &s, auto &d) { frostedGlass(s, d, 7); }},
    {"frosted_glass_rect", [](auto &s, auto &d) { frostedGlassRect(s, d, cv::Rect(0, 0, s.cols, s.rows), 7); }},
    {"comic", [](auto &s, auto &d) { comicStrip(s, d); }},
    // Leaves the strips outside whole blocks as they were.
    {"pixelate", [](auto &s, auto &d) { s.copyTo(d); pixelate(s, d, 7); }},
    {"vivid", [](auto &s, auto &d) { vivid(s, d); }},
    {"super_nature", [](auto &s, auto &d) { superNature(s, d); }},
    {"old_photo", [](auto &s, auto &d) { oldPhoto(s, d); }},
    {"oil_paint", [](auto &s, auto &d) { oilPaint(s, d, 4); }},
    {"pencil_sketch", [](auto &s, auto &d) { pencilSketch(s, d); }},
    {"detail_grey", [](auto &s, auto &d) { detailGrey(s, d); }},
    {"super_black_white", [](auto &s, auto &d) { superBlackWhite(s, d); }},
    {"color_superimpose", [](auto &s, auto &d) { colorSuperimpose(s, d); }},
    {"cool_contrast", [](auto &s, auto &d) { coolContrast(s, d); }},
};

INSTANTIATE_TEST_SUITE_P(Filters, EveryFilter, ::testing::ValuesIn(filterCases),
                         [](const auto &info) { return info.param.name; });

} // namespace
