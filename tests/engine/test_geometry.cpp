/*
 * Checks the helpers that carry rectangles and points between an image and its rotated view, and
 * those that scale one size to another. Rectangles take the angle in degrees and points take it in
 * quarter turns, both clockwise when the last argument is true and back again when it is false.
 * The width and height passed are those of the side being mapped from, so the way back passes the
 * view's size. A parameterised test covers the round trip over many sizes, and fixed values pin
 * down direction, rounding and edge cases.
 */
#include "iqgeometry.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

QSize rotatedSize(int w, int h, int angle)
{
    return (angle == 90 || angle == 270) ? QSize(h, w) : QSize(w, h);
}

struct RoundTrip
{
    int w, h, angle;
};

class RotateRectRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

TEST_P(RotateRectRoundTrip, WholeImageMapsToWholeViewAndEveryRectMapsBack)
{
    const auto [w, h, angle] = GetParam();
    const QSize view = rotatedSize(w, h, angle);

    EXPECT_EQ(rotateRect(w, h, QRect(0, 0, w, h), angle, true), QRect(QPoint(0, 0), view));

    // A spread of rectangles, including single pixels at the corners.
    for (int x = 0; x < w; x += std::max(1, w / 5)) {
        // For a height of 3, h / 4 is 0; the lower bound of 1 keeps the loop moving.
        for (int y = 0; y < h; y += std::max(1, h / 4)) {
            // Both corners are inclusive, so they are clamped to the last pixel: with w = 100 and
            // x = 80 the right edge is 99, not 113.
            const QRect r(QPoint(x, y), QPoint(std::min(w - 1, x + w / 3), std::min(h - 1, y + 2)));
            const QRect mapped = rotateRect(w, h, r, angle, true);
            EXPECT_TRUE(QRect(QPoint(0, 0), view).contains(mapped)) << x << "," << y;
            // An equal area catches an edge that is off by one, which the containment check alone
            // would let through.
            EXPECT_EQ(mapped.width() * mapped.height(), r.width() * r.height());
            EXPECT_EQ(rotateRect(view.width(), view.height(), mapped, angle, false), r) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RotateRectRoundTrip,
                         ::testing::Values(RoundTrip{100, 60, 0}, RoundTrip{100, 60, 90},
                                           RoundTrip{100, 60, 180}, RoundTrip{100, 60, 270},
                                           RoundTrip{101, 61, 90}, RoundTrip{101, 61, 180},
                                           RoundTrip{101, 61, 270}, RoundTrip{7, 3, 90}, RoundTrip{1, 1, 270},
                                           RoundTrip{1, 9, 90}, RoundTrip{64, 64, 180}));

// In a 100 x 60 image, pixel (x, y) goes to (59 - y, x) at 90, (99 - x, 59 - y) at 180 and (y, 99
// - x) at 270. Corners swap roles: rows 20 to 49 become columns 10 to 39.
TEST(RotateRect, MapsPixelsExactly)
{
    struct Case
    {
        QRect in;
        int angle;
        QRect out;
    } cases[] = {
        {QRect(QPoint(0, 0), QPoint(99, 59)), 90, QRect(QPoint(0, 0), QPoint(59, 99))},
        {QRect(QPoint(10, 20), QPoint(39, 49)), 90, QRect(QPoint(10, 10), QPoint(39, 39))},
        {QRect(QPoint(0, 0), QPoint(99, 59)), 180, QRect(QPoint(0, 0), QPoint(99, 59))},
        {QRect(QPoint(0, 0), QPoint(0, 0)), 90, QRect(QPoint(59, 0), QPoint(59, 0))},
        {QRect(QPoint(0, 0), QPoint(0, 0)), 180, QRect(QPoint(99, 59), QPoint(99, 59))},
        {QRect(QPoint(0, 0), QPoint(0, 0)), 270, QRect(QPoint(0, 99), QPoint(0, 99))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rotateRect(100, 60, c.in, c.angle, true), c.out) << c.angle;
}

TEST(RotateRect, ZeroKeepsAndOtherAnglesGiveNull)
{
    const QRect r(QPoint(5, 6), QPoint(7, 8));
    EXPECT_EQ(rotateRect(100, 60, r, 0, true), r);
    EXPECT_EQ(rotateRect(100, 60, r, 0, false), r);
    for (int angle : {45, -90, 360, 91})
        EXPECT_EQ(rotateRect(100, 60, r, angle, true), QRect(0, 0, 0, 0)) << angle;
    // The same null rectangle spelled by its corners: with inclusive edges, zero width and height
    // put the bottom right at (-1, -1).
    EXPECT_EQ(rotateRect(100, 60, r, 45, true), QRect(QPoint(0, 0), QPoint(-1, -1)));
}

TEST(RotatePoint, TurnsAboutTheCentre)
{
    // Centre (50, 30) goes to (30, 50) at a quarter turn; the computation truncates.
    EXPECT_EQ(rotatePoint(100, 60, QPoint(50, 30), 1, true), QPoint(30, 50));
    EXPECT_EQ(rotatePoint(100, 60, QPoint(50, 30), 2, true), QPoint(50, 30));
    // Ten pixels right of the centre becomes ten below it; the reverse turn gives ten above.
    EXPECT_EQ(rotatePoint(100, 60, QPoint(60, 30), 1, true), QPoint(30, 60));
    EXPECT_EQ(rotatePoint(100, 60, QPoint(60, 30), 1, false), QPoint(30, 40));
}

TEST(SizeFitting, CoverFitAndScale)
{
    int w = 200, h = 100;
    // Covering takes the larger ratio: max(100 / 200, 100 / 100) = 1.
    EXPECT_DOUBLE_EQ(coverSize(&w, &h, 100, 100, false), 1.0);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(200, 100));

    w = 200, h = 100;
    EXPECT_DOUBLE_EQ(coverSize(&w, &h, 400, 400, true), 4.0);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 400));

    w = 200, h = 100;
    EXPECT_DOUBLE_EQ(coverSize(&w, &h, 50, 10, false), 0.25);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(50, 25));

    w = 0, h = 100;
    // A zero width gives scale 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(coverSize(&w, &h, 50, 10, true), 0.0);
    EXPECT_EQ(w, 0);

    w = 200, h = 100;
    // Fitting takes the smaller ratio: min(0.5, 1) = 0.5.
    EXPECT_DOUBLE_EQ(fitSize(&w, &h, 100, 100), 0.5);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(100, 50));

    w = 20, h = 10;
    EXPECT_DOUBLE_EQ(fitSize(&w, &h, 100, 100), 5.0);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(100, 50));

    double ow = 0, oh = 0;
    // The returned scale is 0.001 under the exact ratio, yet the sizes are 100 and 50, not the
    // 99.6 and 49.8 that 0.249 would give.
    EXPECT_DOUBLE_EQ(fitScale(QSize(400, 200), QRect(0, 0, 100, 100), &ow, &oh), 0.25 - 0.001);
    EXPECT_DOUBLE_EQ(ow, 100);
    EXPECT_DOUBLE_EQ(oh, 50);
    // A size that already fits is not enlarged, unlike with fitSize, and the height pointer may be
    // null.
    EXPECT_DOUBLE_EQ(fitScale(QSize(40, 20), QRect(0, 0, 100, 100), &ow, nullptr), 1.0);
    EXPECT_DOUBLE_EQ(ow, 40);
}

} // namespace
