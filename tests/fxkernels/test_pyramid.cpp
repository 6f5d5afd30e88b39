/*
 * Tests the pyramid blur and the effects built around the image centre. The step tests pin
 * halving, enlarging, adding and smoothing to numbers worked out by hand; referenceBlur then
 * chains those same step functions, with gridWeight for the final blend, into a plain version that
 * fx_blur has to match. An error in a step shifts that reference too, so the step tests have to
 * hold first. The vignette is checked against its formula, while the warps and radial blurs are
 * checked by properties such as a fixed centre, softer corners or an unchanged image at amount
 * zero.
 */
#include "fx_pyramid.h"
#include "fx_radial.h"

#include "fxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Plane = std::vector<int>;

// Values must lie between 0 and 255, since the conversion keeps just the low eight bits.
std::vector<uint8_t> bytes(const Plane &p)
{
    return std::vector<uint8_t>(p.begin(), p.end());
}

Plane halved(const Plane &in, int w, int h)
{
    // Odd sizes round up, so 5 gives 3. The 0xEE fill reveals outputs that were not written.
    const int ow = (w + 1) >> 1, oh = (h + 1) >> 1;
    const std::vector<uint8_t> src = bytes(in);
    std::vector<uint8_t> dst(size_t(ow) * oh, 0xEE);
    EXPECT_EQ(fx_pyr_down(src.data(), w, w, h, dst.data(), ow), 1);
    return Plane(dst.begin(), dst.end());
}

Plane enlarged(const Plane &in, int w, int h)
{
    // w and h are the size of the result; in must hold (w + 1) / 2 by (h + 1) / 2 values.
    const std::vector<uint8_t> src = bytes(in);
    std::vector<uint8_t> dst(size_t(w) * h, 0xEE);
    EXPECT_EQ(fx_pyr_up(dst.data(), w, w, h, src.data(), (w + 1) >> 1), 1);
    return Plane(dst.begin(), dst.end());
}

Plane impulse(int w, int h, int x, int y, int value)
{
    Plane p(size_t(w) * h, 0);
    p[size_t(y) * w + x] = value;
    return p;
}

TEST(PyramidSteps, HalvingWeightsAndCutWindows)
{
    struct Case
    {
        const char *what;
        int w, h;
        Plane in, out;
    };
    // Output (x, y) is centred on input (2x, 2y). For the 3 x 3 plane the first output is (10 + 20
    // + 40 + 50) / 4 = 30. In the even case the input (3, 3) is the far corner of the window
    // around (2, 2), so 160 / 16 = 10 arrives.
    const Case cases[] = {
        // Every output of a 3 x 3 plane is a two-by-two corner or edge window.
        {"3x3", 3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {30, 40, 60, 70}},
        // Full window: 1 2 1 by 1 2 1 over 16.
        {"centre impulse", 5, 5, impulse(5, 5, 2, 2, 160), {0, 0, 0, 0, 40, 0, 0, 0, 0}},
        // One impulse seen through a corner (/4), two edges (/8) and the full window (/16).
        {"off-centre impulse", 5, 5, impulse(5, 5, 1, 1, 160), {40, 20, 0, 20, 10, 0, 0, 0, 0}},
        // Even sizes: the last output still has its full window.
        {"even", 4, 4, impulse(4, 4, 3, 3, 160), {0, 0, 0, 10}},
        // A single row or column averages pairs; a single pixel stays.
        {"row", 5, 1, {10, 30, 50, 70, 90}, {20, 50, 80}},
        {"column", 1, 4, {8, 16, 100, 200}, {12, 104}},
        {"pixel", 1, 1, {77}, {77}},
        // Plain shifts, no rounding: (1 + 2 + 2 + 2) / 4 truncates.
        {"truncation", 2, 2, {1, 2, 2, 2}, {1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(halved(c.in, c.w, c.h), c.out) << c.what;
}

TEST(PyramidSteps, EnlargingAveragesNeighboursAndRepeatsTheLast)
{
    struct Case
    {
        const char *what;
        int w, h;
        Plane in, out;
    };
    // Even outputs copy a source value, and odd ones average two neighbours, or four where both
    // coordinates are odd. The centre of the truncation case is (1 + 2 + 4 + 8) / 4 = 3. In the 4
    // x 4 case the last column and row have no further neighbour and repeat the one before.
    const Case cases[] = {
        {"odd", 3, 3, {10, 20, 30, 40}, {10, 15, 20, 20, 25, 30, 30, 35, 40}},
        {"even", 4, 4, {10, 20, 30, 40}, {10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40}},
        {"truncation", 3, 3, {1, 2, 4, 8}, {1, 1, 2, 2, 3, 5, 4, 6, 8}},
        {"pixel", 1, 1, {9}, {9}},
        {"pair", 2, 1, {9}, {9, 9}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(enlarged(c.in, c.w, c.h), c.out) << c.what;
}

TEST(PyramidSteps, AddClampsToBytes)
{
    // The six sums are 260, -5, 300, -45, 17 and 105, so both ends of the clamp are reached.
    const std::vector<int16_t> residual = {10, -10, 300, -300, 0, 5};
    const std::vector<uint8_t> up = {250, 5, 0, 255, 17, 100};
    std::vector<uint8_t> out(6);
    EXPECT_EQ(fx_pyr_add(residual.data(), up.data(), out.data(), 3, 3, 2), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 0, 255, 0, 17, 105}));
}

TEST(PyramidSteps, ResidualSmoothingScalesDetailAndKeepsBorders)
{
    // 5 x 5 with an impulse in the middle and a border value that must stay.
    for (int sign : {1, -1}) {
        std::vector<int16_t> p(25, 0);
        // With weights 1 2 1 and a shift by 4 the impulse gives 256 * 2 >> 4 = 32 in the first
        // pass and 32 * 2 >> 4 = 4 in the second. The weights add up to 4/16 a pass, so even
        // detail keeps about 1/16 of its strength.
        p[12] = int16_t(256 * sign);
        p[0] = 100;
        p[24] = -100;
        EXPECT_EQ(fx_smooth_residual(p.data(), 5, 5, 5), 1);
        // Horizontal 32 and 16, then vertical: 4 at the centre, 2 beside, 1 diagonally;
        // negative values shift arithmetically (floor). The corner values take part in
        // their neighbours' sums ((16 - 7) >> 4 is 0, (-16 - 7) >> 4 is -2) but stay.
        const std::vector<int16_t> expected = sign > 0 ? std::vector<int16_t>{100, 0, 0, 0, 0, //
                                                                              0,   1, 2, 1, 0, //
                                                                              0,   2, 4, 2, 0, //
                                                                              0,   1, 2, 0, 0, //
                                                                              0,   0, 0, 0, -100}
                                                       : std::vector<int16_t>{100, 0,  0,  0,  0, //
                                                                              0,   -1, -2, -1, 0, //
                                                                              0,   -2, -4, -2, 0, //
                                                                              0,   -1, -2, -2, 0, //
                                                                              0,   0,  0,  0,  -100};
        EXPECT_EQ(p, expected) << "sign " << sign;
    }
    // Planes without an interior stay as they are.
    std::vector<int16_t> thin = {50, -50, 50, -50};
    EXPECT_EQ(fx_smooth_residual(thin.data(), 2, 2, 2), 1);
    EXPECT_EQ(thin, (std::vector<int16_t>{50, -50, 50, -50}));
}

TEST(PyramidSteps, PlaneSmoothingIsNormalised)
{
    std::vector<uint8_t> p(25, 0);
    // Here the weights add up to one: 64 * 4 / 16 = 16 in the middle, then 8 and 4. That is why
    // the flat plane below keeps its 90.
    p[12] = 64;
    EXPECT_EQ(fx_smooth_plane(p.data(), 5, 5, 5), 1);
    EXPECT_EQ(p, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 4, 8, 4, 0, 0, 8, 16,
                                       8, 0, 0, 4, 8, 4, 0, 0, 0, 0, 0, 0}));

    std::vector<uint8_t> flat(6 * 4, 90);
    EXPECT_EQ(fx_smooth_plane(flat.data(), 6, 6, 4), 1);
    EXPECT_EQ(flat, std::vector<uint8_t>(6 * 4, 90));
}

// The radial grid weight of the blurs written out from its formula.
int gridWeight(int width, int height, int u, int v, int strength, double edge)
{
    const int cx = (width + 1) >> 1, cy = (height + 1) >> 1;
    // Nodes lie 16 pixels apart. s is 0 at the centre and 1 at node (0, 0), and it blends from the
    // strength-dependent weight to the plain edge weight.
    const double x = 16.0 * u - cx, y = 16.0 * v - cy;
    const double s = std::sqrt((x * x + y * y) / (double(cx) * cx + double(cy) * cy));
    // For strength 50 and edge 0.9 the centre is (45 + 10) * 0.01 * 256 + 0.5 = 141.3, cut to 141,
    // and the corner 0.9 * 256 + 0.5 = 230.9, cut to 230.
    return int((((1 - s) * ((100 - strength) * edge + strength * 0.2) * 0.01) + s * edge) * 256 + 0.5);
}

TEST(RadialGrid, CentreAndCornerWeights)
{
    // 64 x 64: node (2, 2) is the centre, node (0, 0) a corner.
    struct Case
    {
        int strength;
        double edge;
        int centre, corner;
    };
    // The corner weight follows edge alone, so it stays at 230 while the strength goes from 0 to
    // 100.
    const Case cases[] = {{50, 0.9, 141, 230}, {0, 0.9, 230, 230}, {100, 0.9, 51, 230}, {50, 0.8, 128, 205}};
    for (const Case &c : cases) {
        // Nodes at 0, 16, 32, 48 and 64 make five, the last one on the far border.
        const int columns = fx_radial_grid_columns(64);
        ASSERT_EQ(columns, 5);
        ASSERT_EQ(fx_radial_grid_rows(64), 5);
        std::vector<int32_t> grid(25);
        fx_radial_grid(64, 64, c.strength, c.edge, grid.data());
        EXPECT_EQ(grid[2 * columns + 2], c.centre) << c.strength << " " << c.edge;
        EXPECT_EQ(grid[0], c.corner) << c.strength << " " << c.edge;
    }
}

// The pyramid blur as its steps describe it: per channel separate planes for every
// level, the enlargements and the residuals, built from the plane functions.
fxtest::Bgr referenceBlur(const fxtest::Bgr &src, int levels, int strength)
{
    fxtest::Bgr dst = src;
    if (levels <= 1)
        return dst;
    // At most seven halvings, whatever the level count.
    int n = std::min(levels, 8) - 1;
    std::vector<int> w{src.width}, h{src.height};
    for (int i = 0; i < n; ++i) {
        // Once a side is below 4 one last halving is added and the pyramid ends there. A 7 x 7
        // image goes 7, 4, 2, 1, so n becomes 3; a 3 x 3 image gets a single halving.
        if (w[size_t(i)] < 4 || h[size_t(i)] < 4) {
            n = i + 1;
            w.push_back((w.back() + 1) >> 1);
            h.push_back((h.back() + 1) >> 1);
            break;
        }
        w.push_back((w.back() + 1) >> 1);
        h.push_back((h.back() + 1) >> 1);
    }
    for (int c = 0; c < 3; ++c) {
        const size_t depth = size_t(n);
        // There are n + 1 levels but n enlargements and residuals, since the coarsest level has
        // nothing below it to differ from.
        std::vector<std::vector<uint8_t>> level(depth + 1), up(depth);
        std::vector<std::vector<int16_t>> residual(depth);
        for (int i = 0; i <= n; ++i)
            level[size_t(i)].resize(size_t(w[size_t(i)]) * h[size_t(i)]);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                level[0][size_t(y) * src.width + x] = src.at(x, y)[c];
        // Going down, level i is halved, enlarged again into up, and the difference kept as the
        // residual. Differences reach from -255 to 255, hence the 16-bit type. Smoothing the
        // residual is what weakens the detail.
        for (int i = 0; i < n; ++i) {
            const int wi = w[size_t(i)], hi = h[size_t(i)];
            fx_pyr_down(level[size_t(i)].data(), wi, wi, hi, level[size_t(i) + 1].data(), w[size_t(i) + 1]);
            up[size_t(i)].resize(size_t(wi) * hi);
            fx_pyr_up(up[size_t(i)].data(), wi, wi, hi, level[size_t(i) + 1].data(), w[size_t(i) + 1]);
            residual[size_t(i)].resize(size_t(wi) * hi);
            for (size_t k = 0; k < residual[size_t(i)].size(); ++k)
                residual[size_t(i)][k] = int16_t(level[size_t(i)][k] - up[size_t(i)][k]);
            fx_smooth_residual(residual[size_t(i)].data(), wi, wi, hi);
        }
        // Going up, each level is replaced by its enlargement plus the smoothed residual. The
        // coarsest level is unchanged, so the enlargement from the way down still serves the first
        // round; after that up must be renewed from the rebuilt level before the next round reads
        // it.
        for (int j = n - 1; j >= 0; --j) {
            const int wj = w[size_t(j)], hj = h[size_t(j)];
            fx_pyr_add(residual[size_t(j)].data(), up[size_t(j)].data(), level[size_t(j)].data(), wj, wj, hj);
            if (j > 0)
                fx_pyr_up(up[size_t(j) - 1].data(), w[size_t(j) - 1], w[size_t(j) - 1], h[size_t(j) - 1],
                          level[size_t(j)].data(), wj);
        }
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                dst.at(x, y)[c] = level[0][size_t(y) * src.width + x];
    }
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            // The weight is constant over a 16 x 16 cell and comes from the cell's top left node.
            // It is the share of the blurred value out of 256.
            const int wt = gridWeight(src.width, src.height, x >> 4, y >> 4, strength, 0.9);
            for (int c = 0; c < 3; ++c)
                dst.at(x, y)[c] = uint8_t((wt * dst.at(x, y)[c] + (256 - wt) * src.at(x, y)[c]) >> 8);
        }
    return dst;
}

fxtest::Bgr blurred(const fxtest::Bgr &src, int levels, int strength = 50)
{
    // The third argument is the row padding, which gives dst the same stride as src.
    fxtest::Bgr dst(src.width, src.height, src.stride - 3 * src.width);
    EXPECT_EQ(fx_blur(src.pixels.data(), src.width, src.height, src.stride, dst.data(), levels, strength), 1);
    return dst;
}

TEST(PyramidBlur, MatchesTheLevelByLevelPyramid)
{
    struct Case
    {
        int w, h, levels, padding;
    };
    // The sizes include sides that start below 4 and level counts above 8, so both limits of the
    // depth are met.
    const Case cases[] = {
        {1, 1, 5, 0},   {3, 3, 5, 0},   {2, 7, 3, 1},   {7, 4, 3, 0},      {5, 9, 8, 2},
        {37, 23, 4, 3}, {64, 48, 8, 0}, {33, 65, 2, 1}, {200, 130, 12, 0}, {301, 17, 7, 5},
    };
    for (const Case &c : cases) {
        const fxtest::Bgr src = fxtest::pattern(c.w, c.h, c.padding);
        const fxtest::Bgr expected = referenceBlur(src, c.levels, 50);
        EXPECT_EQ(fxtest::firstDifference(expected, blurred(src, c.levels), "blur"), "")
            << c.w << " x " << c.h << " levels " << c.levels;
    }
    // A photograph, where the clamps of the rebuilt levels come into play.
    fxtest::Bgr photo = fxtest::photo("fruits.jpg");
    EXPECT_EQ(fxtest::firstDifference(referenceBlur(photo, 7, 50), blurred(photo, 7), "blur-photo"), "");
}

TEST(PyramidBlur, DepthOfThePyramid)
{
    struct Case
    {
        int w, h, levels, depth;
    };
    const Case cases[] = {
        {100, 100, 0, 0}, {100, 100, 1, 0}, {100, 100, -4, 0}, {3, 3, 5, 1},      {7, 7, 5, 3},
        {4, 100, 8, 2},   {256, 256, 7, 6}, {256, 256, 8, 7},  {256, 256, 12, 7}, {6000, 4000, 7, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fx_blur_depth(c.w, c.h, c.levels), c.depth)
            << c.w << " x " << c.h << " levels " << c.levels;
    // Levels above 8 count as 8.
    const fxtest::Bgr src = fxtest::pattern(256, 256);
    EXPECT_EQ(blurred(src, 12).pixels, blurred(src, 8).pixels);
    // Shows that depth matters at this size, so the equality above is not met by chance.
    EXPECT_NE(blurred(src, 8).pixels, blurred(src, 7).pixels);
}

TEST(PyramidBlur, IdentityCases)
{
    // Levels 0 and 1 copy every byte, padding included.
    const fxtest::Bgr src = fxtest::pattern(31, 17, 2);
    for (int levels : {0, 1}) {
        fxtest::Bgr dst(31, 17, 2);
        EXPECT_EQ(fx_blur(src.pixels.data(), 31, 17, src.stride, dst.data(), levels, 50), 1);
        EXPECT_EQ(dst.pixels, src.pixels) << "levels " << levels;
    }
    // A flat image has no detail to weaken.
    fxtest::Bgr flat(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            flat.set(x, y, 12, 130, 250);
    // With a residual of zero the blend is (wt * v + (256 - wt) * v) >> 8, which is v for any
    // weight.
    EXPECT_EQ(blurred(flat, 7).pixels, flat.pixels);
}

TEST(PyramidBlur, WeakensDetailMostTowardsTheCorners)
{
    // A fine checkerboard: its contrast drops, more at the corners than at the centre.
    fxtest::Bgr board(96, 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // Neighbouring pixels differ by 160, the contrast that the blurred values are held
            // against.
            const int v = ((x + y) & 1) ? 200 : 40;
            board.set(x, y, v, v, v);
        }
    const fxtest::Bgr out = blurred(board, 4);
    auto contrast = [&](int x, int y) { return std::abs(out.at(x, y)[0] - out.at(x + 1, y)[0]); };
    EXPECT_LT(contrast(48, 48), 160);
    EXPECT_LT(contrast(2, 2), contrast(48, 48));
}

TEST(Vignette, GainFromCentreToCorner)
{
    fxtest::Bgr img(101, 81);
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 101; ++x)
            img.set(x, y, 255, 128, 60);
    fxtest::Bgr same = img;
    EXPECT_EQ(fx_vignette(same.data(), 101, 81, same.stride, 0), 1);
    EXPECT_EQ(same.pixels, img.pixels);

    EXPECT_EQ(fx_vignette(img.data(), 101, 81, img.stride, 100), 1);
    // cx = 51, cy = 41: the centre keeps its value, the corner keeps about 1/16.
    EXPECT_EQ(img.at(51, 41)[0], 255);
    EXPECT_EQ(img.at(51, 41)[2], 60);
    // Amount 100 gives a gain of 4^-2, or 64/1024, and 255 * 64 >> 10 is 15.
    const int corner = img.at(0, 0)[0];
    EXPECT_TRUE(corner == 15 || corner == 16) << corner;
    // Falls steadily along the diagonal.
    for (int i = 1; i <= 40; ++i)
        EXPECT_LE(img.at(51 - i, 41 - i)[0], img.at(52 - i, 42 - i)[0]) << i;

    // A 1 x 1 image lies at (-1, -1) from cx = cy = 1: the full corner gain.
    fxtest::Bgr one = fxtest::pixel(255, 255, 255);
    EXPECT_EQ(fx_vignette(one.data(), 1, 1, 3, 100), 1);
    EXPECT_EQ(one.at(0, 0)[0], 15);
}

TEST(Vignette, MatchesTheGainTable)
{
    // Each pixel gets 4^(-0.02 amount d^2 / R^2) in 1/1024, d^2 reduced by the table's shift.
    const int w = 130, h = 70, amount = 37;
    fxtest::Bgr img = fxtest::pattern(w, h, 1);
    const fxtest::Bgr src = img;
    EXPECT_EQ(fx_vignette(img.data(), w, h, img.stride, amount), 1);
    // r2 is 65 * 65 + 35 * 35 = 5450, between 2^12 and 2^13, so the shift is 1 and t stays below
    // 4096. The lost bit is not restored: a squared distance of 5449 is treated as 5448.
    const int cx = 65, cy = 35, r2 = cx * cx + cy * cy;
    const int shift = std::max(0, int(std::floor(std::log2(double(r2)))) - 11);
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 5) {
            const int t = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) >> shift;
            const int gain =
                int(std::pow(4.0, (double(t) * (1 << shift) / r2) * (-0.02 * amount)) * 1024 + 0.5);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(img.at(x, y)[c], (src.at(x, y)[c] * gain) >> 10) << x << "," << y;
        }
}

TEST(Vignette, NegativeAmountSaturates)
{
    fxtest::Bgr img(21, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            img.set(x, y, 200, 100, 10);
    EXPECT_EQ(fx_vignette(img.data(), 21, 21, img.stride, -100), 1);
    // A corner gain of 16 would wrap 200 to 128 in 8 bits.
    EXPECT_EQ(img.at(0, 0)[0], 255);
    // 10 * 16 = 160 fits in a byte and shows the gain itself, and the centre (11, 11) has gain 1.
    EXPECT_EQ(img.at(0, 0)[2], 160);
    EXPECT_EQ(img.at(11, 11)[0], 200);
}

// Runs a src -> dst kernel into a buffer prefilled with a marker.
template <typename F> fxtest::Bgr run(const fxtest::Bgr &src, F &&kernel, uint8_t fill = 0x5A)
{
    fxtest::Bgr dst(src.width, src.height, src.stride - 3 * src.width);
    // The marker makes bytes that a kernel leaves unwritten visible.
    std::fill(dst.pixels.begin(), dst.pixels.end(), fill);
    EXPECT_EQ(kernel(src.pixels.data(), src.width, src.height, src.stride, dst.data()), 1);
    return dst;
}

bool samePixel(const fxtest::Bgr &a, const fxtest::Bgr &b, int x, int y)
{
    return std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y));
}

TEST(RadialEffects, LensAndCircleWarps)
{
    const fxtest::Bgr src = fxtest::pattern(80, 48, 2);
    // Returns an adapter with the signature run expects. The settings are captured by value,
    // because the outer call has returned by the time the kernel runs.
    auto lens = [](int amount, int balance) {
        return [=](const uint8_t *s, int w, int h, int st, uint8_t *d) {
            return fx_lens_warp(s, w, h, st, d, amount, balance);
        };
    };
    EXPECT_EQ(run(src, lens(0, 30)).pixels, src.pixels);
    for (int amount : {60, -60}) {
        const fxtest::Bgr out = run(src, lens(amount, 20));
        EXPECT_NE(out.pixels, src.pixels) << amount;
        EXPECT_TRUE(samePixel(out, src, 40, 24)) << "the centre stays, amount " << amount;
        EXPECT_EQ(run(src, lens(amount, 20)).pixels, out.pixels);
    }

    auto circle = [](int amount) {
        return [=](const uint8_t *s, int w, int h, int st, uint8_t *d) {
            return fx_circle_warp(s, w, h, st, d, amount);
        };
    };
    EXPECT_EQ(run(src, circle(0)).pixels, src.pixels);
    // Amount 100: a circle of the smaller half-size (24) around (40, 24).
    const fxtest::Bgr bulge = run(src, circle(100));
    // (0, 0) and (10, 24) lie outside the circle and are black; the latter is 30 from the centre.
    // (50, 30) is about 12 away, inside it.
    EXPECT_EQ(bulge.at(0, 0)[1], 0);
    EXPECT_EQ(bulge.at(10, 24)[1], 0);
    EXPECT_TRUE(samePixel(bulge, src, 40, 24));
    EXPECT_NE(bulge.at(50, 30)[1], 0);
}

TEST(RadialEffects, FocusBlurAndSoftEdges)
{
    fxtest::Bgr board(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Blocks of 2 x 2 pixels, so comparing x with x + 2 spans neighbouring blocks and
            // starts from a contrast of 200.
            const int v = ((x / 2 + y / 2) & 1) ? 220 : 20;
            board.set(x, y, v, v, v);
        }
    auto contrast = [](const fxtest::Bgr &img, int x, int y) {
        return std::abs(img.at(x, y)[0] - img.at(x + 2, y)[0]);
    };
    const auto focus = [](double sigma) {
        return [=](const uint8_t *s, int w, int h, int st, uint8_t *d) {
            return fx_focus_blur(s, w, h, st, d, sigma, 50);
        };
    };
    EXPECT_EQ(run(board, focus(0)).pixels, board.pixels);
    const fxtest::Bgr focused = run(board, focus(1.5));
    EXPECT_LT(contrast(focused, 1, 1), contrast(focused, 32, 32));
    // The centre is softened as well, just less than the corner.
    EXPECT_LT(contrast(focused, 32, 32), 200);

    const fxtest::Bgr soft = run(board, [](const uint8_t *s, int w, int h, int st, uint8_t *d) {
        return fx_soft_edges(s, w, h, st, d, 50);
    });
    EXPECT_LT(contrast(soft, 32, 32), 200);
    EXPECT_LT(contrast(soft, 3, 3), contrast(soft, 32, 32));
}

TEST(RadialEffects, SqueezeWarp)
{
    const fxtest::Bgr src = fxtest::pattern(50, 40, 1);
    auto squeeze = [](int a, int b) {
        return [=](const uint8_t *s, int w, int h, int st, uint8_t *d) {
            return fx_squeeze_warp(s, w, h, st, d, a, b);
        };
    };
    EXPECT_EQ(fxtest::firstDifference(src, run(src, squeeze(0, 0)), "squeeze"), "");
    const fxtest::Bgr out = run(src, squeeze(100, 100));
    EXPECT_NE(out.pixels, src.pixels);
    // The middle row and column keep their pixels: (dy / cy) or (dx / cx) is 0 there.
    EXPECT_TRUE(samePixel(out, src, 25, 20));
    // (3, 20) lies on the middle row and (25, 2) on the middle column of the 50 x 40 image.
    EXPECT_TRUE(samePixel(out, src, 3, 20));
    EXPECT_TRUE(samePixel(out, src, 25, 2));
    // Corners draw from nearer the centre, so they are not what the source has there.
    EXPECT_FALSE(samePixel(out, src, 0, 0));
}

TEST(RadialEffects, ZoomBlur)
{
    const fxtest::Bgr src = fxtest::pattern(96, 64);
    auto zoom = [](int amount, int inner) {
        return [=](const uint8_t *s, int w, int h, int st, uint8_t *d) {
            return fx_zoom_blur(s, w, h, st, d, amount, inner);
        };
    };
    EXPECT_EQ(run(src, zoom(0, 0)).pixels, src.pixels);
    const fxtest::Bgr out = run(src, zoom(12, 0));
    // Cells inside half the half-diagonal are copied; the corner cells are averaged.
    EXPECT_TRUE(samePixel(out, src, 48, 32));
    // The half-diagonal is about 57.7; (2, 2) is about 54.9 from the centre, well beyond half of
    // that.
    EXPECT_FALSE(samePixel(out, src, 2, 2));

    // A long side of 1280 or more works on a halved copy and blends it back.
    const fxtest::Bgr wide = fxtest::pattern(1280, 24);
    const fxtest::Bgr reduced = run(wide, zoom(20, 0));
    EXPECT_NE(reduced.pixels, wide.pixels);
    // A second run must give the same bytes, so the result may not depend on leftover state.
    EXPECT_EQ(run(wide, zoom(20, 0)).pixels, reduced.pixels);
}

TEST(RadialEffects, HalvingCount)
{
    struct Case
    {
        int value, bound, count;
    };
    // The counts match one less than the number of halvings that keep the value at or above the
    // bound, and not less than 0: 16 stays at or above 4 for two halvings, giving 1, while 15
    // manages one, giving 0. For 100 a bound of 0 counts like 1.
    const Case cases[] = {{1280, 1280, 0}, {16, 4, 1}, {15, 4, 0}, {100, 0, 5}, {100, 1, 5},
                          {4, 1, 1},       {3, 1, 0},  {0, 1, 0},  {-8, 1, 0},  {6000, 1280, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(fx_halving_count(c.value, c.bound), c.count) << c.value << " " << c.bound;
}

} // namespace
