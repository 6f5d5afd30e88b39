/*
 * Checks the in-place sharpening filter fx_sharpen against a plain rebuild of its arithmetic, then
 * pins its threshold and the cases where pixels must stay as they were. The reference reads a
 * const source and returns a new image, while the filter overwrites its buffer, so the tests keep
 * a copy or work out the expected image before the call. Results are compared exactly, so each
 * truncation in the reference matters.
 */
#include "fx_tone.h"

#include "fxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Whole-plane reference: 5 x 5 binomial blur of the luminance, separably with the
// same truncations, then the thresholded push of every interior pixel.
fxtest::Bgr referenceSharpen(const fxtest::Bgr &src, int amount)
{
    fxtest::Bgr out = src;
    const int w = src.width, h = src.height;
    if (amount == 0 || w < 5 || h < 5)
        return out;
    std::vector<int> l(size_t(w) * h), hs(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = src.at(x, y);
            // The weights add up to 1024, so a grey pixel keeps its level: 100 * 1024 >> 10 is
            // 100.
            l[size_t(y) * w + x] = (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10;
        }
    const int k[5] = {1, 4, 6, 4, 1};
    // All rows are blurred here, because the vertical pass reads two rows above and below each
    // pixel; the two outer columns on each side stay 0 and are not read.
    for (int y = 0; y < h; ++y)
        for (int x = 2; x < w - 2; ++x) {
            int s = 0;
            for (int i = 0; i < 5; ++i)
                s += k[i] * l[size_t(y) * w + x - 2 + i];
            hs[size_t(y) * w + x] = s >> 4;
        }
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            int s = 0;
            for (int i = 0; i < 5; ++i)
                s += k[i] * hs[size_t(y - 2 + i) * w + x];
            // The two shifts by 4 must stay separate. With a centre of 94 on grey 100 the row
            // gives 1564 >> 4 = 97 and the column 1582 >> 4 = 98, so d is -4; a single shift by 8
            // would give 99 and d = -5.
            const int d = l[size_t(y) * w + x] - (s >> 4);
            // Integer division lowers the limit in steps: 4 up to amount 24, 3 from 25, 0 at 100,
            // where a difference of 1 already counts.
            if (std::abs(d) > 4 - amount / 25) {
                const int m = (d * amount * 10) >> 8;
                uint8_t *q = out.at(x, y);
                for (int c = 0; c < 3; ++c)
                    q[c] = uint8_t(std::clamp(q[c] + m, 0, 255));
            }
        }
    return out;
}

TEST(Sharpen, MatchesWholePlaneReference)
{
    const fxtest::Bgr photo = fxtest::photo(QStringLiteral("building.jpg"));
    for (int amount : {1, 30, 64, 100}) {
        fxtest::Bgr img = photo;
        ASSERT_EQ(fx_sharpen(img.data(), img.width, img.height, img.stride, amount), FX_OK);
        EXPECT_EQ(fxtest::firstDifference(referenceSharpen(photo, amount), img,
                                          QStringLiteral("sharpen_%1").arg(amount)),
                  "")
            << "amount " << amount;
    }
    // Odd size with row padding, which must stay untouched.
    fxtest::Bgr padded = fxtest::pattern(13, 9, 5);
    const fxtest::Bgr expected = referenceSharpen(padded, 80);
    ASSERT_EQ(fx_sharpen(padded.data(), 13, 9, padded.stride, 80), FX_OK);
    EXPECT_EQ(padded.pixels, expected.pixels);
}

TEST(Sharpen, ThresholdFollowsTheAmount)
{
    // A flat grey 100 with one centre pixel raised by k = 1..5 has luminance difference
    // d = k against its blur (k = -6 gives -4, k = -7 gives -5); it changes only when
    // |d| exceeds 4 - amount / 25, by (d * amount * 10) >> 8.
    struct Case
    {
        int amount;
        int k;
        int centre;
    };
    // For {50, 3, 108} the limit is 2 and d is 3, so 1500 >> 8 = 5 is added to 103.
    const Case
        cases[] =
            {
                {10, 4, 104},  {10, 5, 106}, {24, 4, 104}, {24, 5, 109}, {25, 3, 103},
                {25, 4, 107},  {50, 2, 102}, {50, 3, 108}, {75, 1, 101}, {75, 2, 107},
                {100, 1, 104}, {10, -6, 94}, {10, -7, 91}, // arithmetic shift: -500 >> 8 is -2
            };
    for (const Case &c : cases) {
        fxtest::Bgr img(9, 9);
        std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(100));
        const int v = 100 + c.k;
        img.set(4, 4, v, v, v);
        ASSERT_EQ(fx_sharpen(img.data(), 9, 9, img.stride, c.amount), FX_OK);
        EXPECT_EQ(img.at(4, 4)[0], c.centre) << "amount " << c.amount << " k " << c.k;
        EXPECT_EQ(img.at(4, 4)[2], c.centre);
    }
}

TEST(Sharpen, LeavesFlatSmallAndZeroAmountImagesAndBorders)
{
    fxtest::Bgr flat(12, 10);
    std::fill(flat.pixels.begin(), flat.pixels.end(), uint8_t(77));
    const fxtest::Bgr flatCopy = flat;
    EXPECT_EQ(fx_sharpen(flat.data(), 12, 10, flat.stride, 100), FX_OK);
    EXPECT_EQ(flat.pixels, flatCopy.pixels);

    for (auto [w, h] : {std::pair{4, 20}, std::pair{20, 4}, std::pair{1, 1}}) {
        fxtest::Bgr small = fxtest::pattern(w, h);
        const fxtest::Bgr copy = small;
        EXPECT_EQ(fx_sharpen(small.data(), w, h, small.stride, 100), FX_OK);
        EXPECT_EQ(small.pixels, copy.pixels) << w << "x" << h;
    }

    fxtest::Bgr img = fxtest::pattern(30, 20);
    const fxtest::Bgr original = img;
    EXPECT_EQ(fx_sharpen(img.data(), 30, 20, img.stride, 0), FX_OK);
    EXPECT_EQ(img.pixels, original.pixels);

    ASSERT_EQ(fx_sharpen(img.data(), 30, 20, img.stride, 100), FX_OK);
    // Without a change inside, the border check below would also pass for a filter that does
    // nothing.
    EXPECT_NE(img.pixels, original.pixels);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (x < 2 || y < 2 || x >= 28 || y >= 18) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(img.at(x, y)[c], original.at(x, y)[c]) << x << "," << y;
            }
        }
    }
}

} // namespace
