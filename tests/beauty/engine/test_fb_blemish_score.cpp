#include "fb_blemish_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

struct ScorePlanes
{
    ScorePlanes(int w, int h, int lumaValue = 0) : w(w), h(h), pitch((w + 3) & ~3)
    {
        luma.assign(size_t(pitch) * h, uint8_t(lumaValue));
        strong.assign(size_t(pitch) * h, 0);
        score.assign(size_t(pitch) * h, 99);
    }
    uint8_t &px(int x, int y) { return luma[size_t(y) * pitch + x]; }
    uint8_t &open(int x, int y) { return strong[size_t(y) * pitch + x]; }
    int at(int x, int y) const { return score[size_t(y) * pitch + x]; }
    int run()
    {
        return fb_spot_score(nullptr, luma.data(), pitch, w, h, strong.data(), pitch, score.data(), pitch, 18,
                             20, 8);
    }
    int w, h, pitch;
    std::vector<uint8_t> luma, strong, score;
};

TEST(FbBlemishScore, TemplateGoldenValues)
{
    std::vector<int32_t> values(121);
    EXPECT_EQ(fb_spot_template(11, values.data()), 3384);
    EXPECT_EQ(256 * 3384 / 121, 7159);
    EXPECT_EQ(fb_spot_template_kv(11), 3543);
    EXPECT_EQ(values[5 * 11 + 5], 0);
    EXPECT_EQ(values[4 * 11 + 6], 11);
    EXPECT_EQ(values[3 * 11 + 5], 26);
    EXPECT_EQ(values[0], 30);

    // The other sides: rows by Chebyshev distance; unknown sides use the row of side 7.
    struct Case
    {
        int side;
        std::vector<int> row;
    };
    const Case cases[] = {
        {7, {0, 45, 56, 56}},
        {15, {0, 4, 13, 21, 24, 24, 24, 24}},
        {21, {0, 5, 16, 28, 38, 43, 43, 43, 43, 43, 43}},
        {9, {0, 45, 56, 56, 56}},
    };
    for (const Case &c : cases) {
        int sum = 0;
        for (size_t d = 0; d < c.row.size(); ++d) {
            EXPECT_EQ(fb_spot_template_value(c.side, int(d)), c.row[d]) << c.side << " d " << d;
            sum += c.row[d] * (d == 0 ? 1 : int(8 * d));
        }
        EXPECT_EQ(fb_spot_template(c.side, nullptr), sum) << c.side;
    }
    EXPECT_EQ(fb_spot_template(0, nullptr), 0);
}

TEST(FbBlemishScore, TinyWindows)
{
    // Uniform: V = 0, the score stays 0 and the position stays open.
    ScorePlanes flat(20, 20, 150);
    ASSERT_EQ(flat.run(), FB_OK);
    EXPECT_EQ(flat.at(8, 8), 0);
    EXPECT_EQ(flat.open(8, 8), 0);

    // Dark centre in a bright window: above 128, open.
    ScorePlanes dark(20, 20, 200);
    dark.px(8, 8) = 100;
    ASSERT_EQ(dark.run(), FB_OK);
    EXPECT_GT(dark.at(8, 8), 128);
    EXPECT_EQ(dark.open(8, 8), 0);

    // Bright centre in a dark window: below 128, the centre closes, no score.
    ScorePlanes bright(20, 20, 100);
    bright.px(8, 8) = 200;
    ASSERT_EQ(bright.run(), FB_OK);
    EXPECT_EQ(bright.at(8, 8), 0);
    EXPECT_EQ(bright.open(8, 8), 255);

    // Closed positions are not scored.
    ScorePlanes closed(20, 20, 200);
    closed.px(8, 8) = 100;
    closed.open(8, 8) = 255;
    ASSERT_EQ(closed.run(), FB_OK);
    EXPECT_EQ(closed.at(8, 8), 0);
}

TEST(FbBlemishScore, WindowsStopBeforeWidthMinusEleven)
{
    // Top-left x runs to width - 12: the centre column width - 6 is never scored.
    for (int column : {15, 16}) {
        ScorePlanes p(22, 20, 200);
        p.px(column, 8) = 100;
        ASSERT_EQ(p.run(), FB_OK);
        if (column == 15)
            EXPECT_GT(p.at(15, 8), 128);
        else
            EXPECT_EQ(p.at(16, 8), 0);
    }
}

TEST(FbBlemishScore, ScoreFollowsTheSquaredCorrelation)
{
    // Reference: 128 ± 128 ρ² in double precision on random windows, the window's
    // spread taken around its mean rounded down (S × 95326 >> 20), as the score does.
    std::mt19937 rng(7);
    std::vector<int32_t> k(121);
    fb_spot_template(11, k.data());
    double km = 0;
    for (int v : k)
        km += v;
    km /= 121;
    for (int trial = 0; trial < 200; ++trial) {
        ScorePlanes p(12, 12, 0); // one window: top-left (0, 0)
        const int base = int(rng() % 200), spread = 5 + int(rng() % 50), dip = int(rng() % 60) - 20;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x) {
                const int d = std::max(std::abs(x - 5), std::abs(y - 5));
                p.px(x, y) = uint8_t(std::clamp(base + int(rng() % spread) - (d <= 2 ? dip : 0), 0, 255));
            }
        double pm = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x)
                pm += p.px(x, y);
        pm /= 121;
        double sxy = 0, sxx = 0, q = 0;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 11; ++x) {
                const double a = k[y * 11 + x] - km, b = p.px(x, y) - pm;
                sxy += a * b;
                sxx += a * a;
                q += double(p.px(x, y)) * p.px(x, y);
            }
        const double flooredMean = std::floor(pm * 121 * 95326 / 1048576);
        const double syy = q - flooredMean * flooredMean;
        if (syy == 0)
            continue;
        const double rho2 = sxy * sxy / (sxx * syy);
        const double expected = std::clamp(sxy > 0 ? 128 + 128 * rho2 : 128 - 128 * rho2, 0.0, 255.0);
        ASSERT_EQ(p.run(), FB_OK);
        if (expected > 130) {
            EXPECT_NEAR(p.at(5, 5), expected, 2.5) << "trial " << trial;
        } else if (expected < 126) {
            EXPECT_EQ(p.open(5, 5), 255) << "trial " << trial;
        }
    }
}

TEST(FbBlemishScore, LargestWindowSumAndStrongestSpot)
{
    // S = 120 × 255 (S × 95326 leaves int32); a template-shaped spot correlates fully.
    ScorePlanes p(16, 16, 255);
    p.px(7, 7) = 0;
    ASSERT_EQ(p.run(), FB_OK);
    EXPECT_GT(p.at(7, 7), 128);

    ScorePlanes t(16, 16, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            t.px(x + 2, y + 2) =
                uint8_t(8 * fb_spot_template_value(11, std::max(std::abs(x - 5), std::abs(y - 5))));
    ASSERT_EQ(t.run(), FB_OK);
    EXPECT_GE(t.at(7, 7), 254);

    // 255 where the template is 30, else 0: R = 49,820 and R × R = 2.48 × 10^9 passes
    // int32; ρ² gives 197.4.
    ScorePlanes b(16, 16, 0);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            b.px(x + 2, y + 2) = std::max(std::abs(x - 5), std::abs(y - 5)) >= 3 ? 255 : 0;
    ASSERT_EQ(b.run(), FB_OK);
    EXPECT_NEAR(b.at(7, 7), 197, 2);
}

TEST(FbBlemishScore, StripsAndTheRowsPastTheLastWholeStrip)
{
    EXPECT_EQ(fb_spot_strips(368, 368), 1);
    EXPECT_EQ(fb_spot_strips(2000, 2000), 16);
    EXPECT_EQ(fb_spot_strips(4000, 85), 2);

    // Two strips of 42 rows: centres of the first 5 to 46, of the second 47 to 77;
    // rows 78 to 84 get no score.
    ScorePlanes p(4000, 85, 200);
    for (int row : {5, 46, 47, 60, 77, 78, 80})
        p.px(100 + row * 20, row) = 100;
    ASSERT_EQ(p.run(), FB_OK);
    for (int row : {5, 46, 47, 60, 77})
        EXPECT_GT(p.at(100 + row * 20, row), 128) << row;
    for (int row : {78, 80})
        EXPECT_EQ(p.at(100 + row * 20, row), 0) << row;
}

} // namespace
