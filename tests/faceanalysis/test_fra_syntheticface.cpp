// The synthetic faces themselves: what the face-region tests lean on.
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using fratest::FaceOptions;
using fratest::SyntheticFace;

// The default seed lets calls that pass only a roll share one scene, so a turned face can be
// compared pixel by pixel with the upright one. A different seed there would break the
// quarter-turn comparison.
SyntheticFace face(int roll, unsigned seed = 3, bool grey = false)
{
    FaceOptions o;
    o.roll = roll;
    o.seed = seed;
    o.grey = grey;
    return SyntheticFace(o);
}

// Reads one byte of the truth plane, whose rows are width() bytes long without padding. There is
// no bounds check, so x and y must lie inside the image.
uint8_t truthAt(const SyntheticFace &f, int x, int y)
{
    return f.truth()[size_t(y) * f.width() + x];
}

TEST(SyntheticFace, UprightLayoutFollowsTheOutlineOrder)
{
    const SyntheticFace f = face(0);
    const int32_t *p = f.points95();
    // Points are stored as x, y pairs, so point 9, the chin, sits at elements 18 and 19. Later
    // tests index those elements directly.
    auto x = [&](int k) { return p[2 * k]; };
    auto y = [&](int k) { return p[2 * k + 1]; };
    EXPECT_LT(x(0), x(9));
    EXPECT_LT(x(9), x(18));
    // The comparison allows equality because k also takes the value 9, where the chin is compared
    // with itself.
    for (int k = 0; k <= 18; ++k)
        EXPECT_LE(y(k), y(9)) << k;
    EXPECT_LT(x(39), x(45)); // first eye on the image left, outer corner first
    EXPECT_LT(x(45), x(51));
    EXPECT_LT(x(51), x(57));
    EXPECT_LT(x(19), x(24));
    EXPECT_LT(x(24), x(29));
    EXPECT_LT(x(29), x(34));
    EXPECT_LT(y(24), y(45)); // brows above the eyes
    EXPECT_LT(x(67), x(70));
    EXPECT_LT(y(45), y(67));
    EXPECT_LT(x(75), x(81));
    EXPECT_LT(y(78), y(84));
    EXPECT_LT(y(67), y(78));
    EXPECT_LT(y(84), y(9));
    // The face region holds the features and the chin; the hair and the corners do not.
    EXPECT_EQ(truthAt(f, x(45), y(45)), 255);
    EXPECT_EQ(truthAt(f, x(78), y(78) + 2), 255);
    // One row above the chin point, so the check does not depend on how the outline's own border
    // pixel is filled.
    EXPECT_EQ(truthAt(f, x(9), y(9) - 1), 255);
    EXPECT_EQ(truthAt(f, f.width() / 2, 1), 0);
    EXPECT_EQ(truthAt(f, 0, f.height() - 1), 0);
    // Face about 55 wide; the rectangle around the features.
    EXPECT_NEAR(x(18) - x(0), 55, 2);
    const fra_rect r = f.rect();
    EXPECT_LT(r.left, x(39));
    EXPECT_GT(r.right, x(57));
    EXPECT_LT(r.top, y(24));
    EXPECT_NEAR(r.bottom, y(9), 3);
    // 4-point form and key points.
    EXPECT_EQ(f.points4()[1], f.points4()[3]);
    EXPECT_LT(f.points4()[0], f.points4()[2]);
    // Elements 28 and 29 hold key point 14, the chin. Element 30 is the x of key point 15, halfway
    // between points 67 and 70 in integer division: 50 and 61 would give 55.
    EXPECT_EQ(f.points16()[28], x(9));
    EXPECT_EQ(f.points16()[30], (x(67) + x(70)) / 2);
}

TEST(SyntheticFace, SeedDecidesTheScene)
{
    const SyntheticFace a = face(0, 5), b = face(0, 5), c = face(0, 6);
    EXPECT_EQ(a.bgr(), b.bgr());
    EXPECT_EQ(a.yuyv(), b.yuyv());
    EXPECT_NE(a.bgr(), c.bgr());
}

TEST(SyntheticFace, QuarterTurnsMoveEverythingExactly)
{
    const SyntheticFace up = face(0);
    for (int roll : {90, 180, 270}) {
        SCOPED_TRACE(roll);
        const SyntheticFace t = face(roll);
        // Turns of 90 and 270 swap width and height, while 180 keeps them.
        const bool side = roll != 180;
        ASSERT_EQ(t.width(), side ? up.height() : up.width());
        ASSERT_EQ(t.height(), side ? up.width() : up.height());
        // The comparison is byte for byte, so a quarter turn must move pixels without any
        // resampling.
        EXPECT_EQ(fratest::turnPlane(up.truth().data(), up.width(), up.height(), up.width(), roll), t.truth());
        const int W = up.width();
        for (int k = 0; k < 95; ++k) {
            const int x = up.points95()[2 * k], y = up.points95()[2 * k + 1];
            const int tx = t.points95()[2 * k], ty = t.points95()[2 * k + 1];
            // Turned points see the same pixel.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(up.bgr()[(size_t(y) * W + x) * 3 + c], t.bgr()[(size_t(ty) * t.width() + tx) * 3 + c]) << k;
        }
        // The head top points left at 90, right at 270, down at 180.
        const int chinX = t.points95()[18], chinY = t.points95()[19];
        const int eyeX = (t.points4()[0] + t.points4()[2]) / 2, eyeY = (t.points4()[1] + t.points4()[3]) / 2;
        if (roll == 90) {
            EXPECT_GT(chinX, eyeX);
        } else if (roll == 270) {
            EXPECT_LT(chinX, eyeX);
        } else {
            // Rows count downwards, so a chin above the eyes has the smaller y.
            EXPECT_LT(chinY, eyeY);
        }
    }
}

TEST(SyntheticFace, OtherAnglesTurnPointsWithTheImage)
{
    const SyntheticFace f = face(30);
    // Counter-clockwise: the chin moves right of the eye midpoint.
    const int eyeX = (f.points4()[0] + f.points4()[2]) / 2;
    EXPECT_GT(f.points95()[18], eyeX);
    const double dx = f.points95()[2 * 57] - f.points95()[2 * 39];
    // Both differences run between the outer eye corners, 39 to 57. The sign of dy is flipped
    // below because y grows downwards: dx 26 and dy -15 give 30.0 degrees, and dy -16 gives 31.6,
    // so the tolerance of 3 absorbs rounding to whole pixels.
    const double dy = f.points95()[2 * 57 + 1] - f.points95()[2 * 39 + 1];
    EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, 30, 3);
    // The truth stays on the face: the features fall inside it.
    for (int k : {45, 51, 67, 70, 78})
        EXPECT_EQ(truthAt(f, f.points95()[2 * k], f.points95()[2 * k + 1]), 255) << k;
    // Turning by 30 degrees changes which border pixels count as face, so the area is compared
    // within 3 percent instead of exactly.
    EXPECT_NEAR(f.truthCount(), face(0).truthCount(), face(0).truthCount() * 0.03);
}

TEST(SyntheticFace, NoiseAndLimitedRangeYuyv)
{
    const SyntheticFace f = face(0, 9);
    // Y of limited range: never below 16 or above 235.
    int lo = 255, hi = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) {
            // Y bytes sit at even offsets, one for each pixel, and rows are yuyvPitch() bytes
            // apart.
            const int v = f.yuyv()[size_t(y) * f.yuyvPitch() + 2 * x];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    EXPECT_GE(lo, 16);
    EXPECT_LE(hi, 235);
    // Neighbouring skin pixels differ: the noise reaches every channel.
    const int x = f.points95()[2 * 15] - 4, y = f.points95()[2 * 15 + 1] - 6;
    // Eight neighbour pairs over nine pixels are counted for each channel. Five must differ, which
    // leaves room for neighbours that happen to be equal.
    int differ[3] = {0, 0, 0};
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c)
            differ[c] += f.bgr()[(size_t(y) * f.width() + x + k) * 3 + c] !=
                         f.bgr()[(size_t(y) * f.width() + x + k + 1) * 3 + c];
    for (int c = 0; c < 3; ++c)
        EXPECT_GE(differ[c], 5) << c;
}

TEST(SyntheticFace, GreyVariantHasNeutralChroma)
{
    for (int roll : {0, 30}) {
        const SyntheticFace f = face(roll, 4, true);
        for (size_t i = 0; i < f.bgr().size(); i += 3)
            ASSERT_TRUE(f.bgr()[i] == f.bgr()[i + 1] && f.bgr()[i] == f.bgr()[i + 2]);
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); x += 2) {
                // Two pixels share four bytes, Y U Y V, hence the step of 2: at x = 2 the chroma
                // bytes are 5 and 7. Both must be 128, the value for no colour.
                ASSERT_EQ(f.yuyv()[size_t(y) * f.yuyvPitch() + 2 * x + 1], 128);
                ASSERT_EQ(f.yuyv()[size_t(y) * f.yuyvPitch() + 2 * x + 3], 128);
            }
    }
}

TEST(SyntheticFace, IouAndDump)
{
    const SyntheticFace f = face(0);
    EXPECT_DOUBLE_EQ(f.iou(f.truth().data(), f.width()), 1.0);
    // An empty mask shares no pixel with the truth, so the overlap is exactly 0.
    std::vector<uint8_t> none(f.truth().size(), 0);
    EXPECT_DOUBLE_EQ(f.iou(none.data(), f.width()), 0.0);
    const std::string prefix = ::testing::TempDir() + "synthetic_face";
    EXPECT_TRUE(f.dump(prefix, f.truth().data(), f.width()));
}

} // namespace
