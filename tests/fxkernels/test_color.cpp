/*
 * Runs the colour kernels on small images and compares the resulting bytes with fixed expected
 * values. The kernels change a BGR buffer in place and return 1, so the tests build an image, call
 * the kernel, then read the pixels back as ints. Contrast and saturation are tested one at a time
 * by passing 0 for the other, and then together where their order shows. The preset is covered
 * from two sides: some tests pin table nodes and worked pixels, while another recomputes the whole
 * blend from that same table, so a wrong table and wrong interpolation fail in different places.
 */
#include "fx_color.h"

#include "fxtest.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Px = std::array<int, 3>; // B, G, R

// Widening the bytes to int lets the result compare directly with the Px literals. Only the pixel
// at (0, 0) is read, which is the whole picture for the 1 x 1 images used here.
Px first(const fxtest::Bgr &img)
{
    const uint8_t *p = img.at(0, 0);
    return {p[0], p[1], p[2]};
}

// A one-row image of grey levels, returned as the green channel after f.
template <typename F> std::vector<int> throughGreys(const std::vector<int> &levels, F &&f)
{
    fxtest::Bgr img(int(levels.size()), 1);
    for (size_t i = 0; i < levels.size(); ++i)
        img.set(int(i), 0, levels[i], levels[i], levels[i]);
    // The callable has to change the image in place, because its own result is not used. Levels
    // come back in the order they went in, one per column.
    f(img);
    std::vector<int> out;
    for (size_t i = 0; i < levels.size(); ++i)
        out.push_back(img.at(int(i), 0)[1]);
    return out;
}

TEST(ContrastSaturation, ContrastTable)
{
    // The offsets fade out at 0, 128 and 255. At contrast 100 the level 64 loses half of itself
    // (32) and 192 gains 32; at -100 the same offsets change sign, giving 96 and 160. At 10 the
    // factor is about 0.05, so 64 loses 3.2, truncated to 3, and gives 61.
    struct Case
    {
        int contrast;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        {100, {0, 64, 128, 192, 255}, {0, 32, 128, 224, 255}},
        {-100, {0, 64, 128, 192, 255}, {0, 96, 128, 160, 255}},
        // Single precision: (0.05f + 1) - 1 is just below 0.05, so 20 x stays below 1
        // and truncates to 0 (exactly, 20 would become 19).
        {10, {20, 40, 60, 64}, {20, 39, 58, 61}},
        {-30, {20, 40, 200}, {22, 45, 192}},
    };
    for (const Case &c : cases) {
        // Saturation 0 keeps the second step out of the result, so the bytes show the contrast
        // curve alone.
        const auto out = throughGreys(c.in, [&](fxtest::Bgr &img) {
            EXPECT_EQ(fx_contrast_saturation(img.data(), img.width, 1, img.stride, c.contrast, 0), 1);
        });
        EXPECT_EQ(out, c.out) << "contrast " << c.contrast;
    }

    // With both settings at 0 the call must still report 1 and leave the bytes exactly as they
    // were, without rounding drift.
    fxtest::Bgr img = fxtest::pattern(9, 7, 3);
    const fxtest::Bgr original = img;
    EXPECT_EQ(fx_contrast_saturation(img.data(), 9, 7, img.stride, 0, 0), 1);
    EXPECT_EQ(img.pixels, original.pixels);
}

TEST(ContrastSaturation, SaturationSpread)
{
    // With m as the brightest channel, each channel's distance below m is scaled by 1 + saturation
    // / 100. At 50, the 20 in (10, 20, 30) lies 10 below m and moves to 15 below, giving 15; the
    // 10 moves from 20 to 30 below, giving 0. The brightest channel itself never moves.
    struct Case
    {
        int saturation;
        Px in, out;
    };
    const Case cases[] = {
        {-100, {10, 20, 30}, {30, 30, 30}}, // grey at the brightest level
        {100, {10, 20, 30}, {0, 10, 30}},   // 2c - m, clamped
        {50, {10, 20, 30}, {0, 15, 30}},    {-50, {10, 20, 30}, {20, 25, 30}},
        {100, {50, 50, 50}, {50, 50, 50}}, // greys are skipped
        {100, {200, 40, 90}, {200, 0, 0}},
    };
    for (const Case &c : cases) {
        fxtest::Bgr img = fxtest::pixel(c.in[0], c.in[1], c.in[2]);
        EXPECT_EQ(fx_contrast_saturation(img.data(), 1, 1, img.stride, 0, c.saturation), 1);
        EXPECT_EQ(first(img), c.out) << "saturation " << c.saturation;
    }
}

TEST(ContrastSaturation, OutOfRangeSaturationAfterContrast)
{
    // A return of 0 does not mean the image is untouched: at contrast 100 the pixel (64, 192, 20)
    // is already (32, 224, 10) when the saturation is refused. A caller that wants the old pixels
    // after a failure must keep a copy.
    for (int saturation : {150, 101, -101}) {
        fxtest::Bgr img = fxtest::pixel(64, 192, 20);
        EXPECT_EQ(fx_contrast_saturation(img.data(), 1, 1, img.stride, 100, saturation), 0);
        // The contrast step already ran; the saturation step did not.
        EXPECT_EQ(first(img), (Px{32, 224, 10})) << saturation;
    }
    // The limits 100 and -100 themselves are accepted. The pixel is built anew before the second
    // call because the first one has changed it.
    fxtest::Bgr img = fxtest::pixel(10, 20, 30);
    EXPECT_EQ(fx_contrast_saturation(img.data(), 1, 1, img.stride, 0, 100), 1);
    img = fxtest::pixel(10, 20, 30);
    EXPECT_EQ(fx_contrast_saturation(img.data(), 1, 1, img.stride, 0, -100), 1);
}

TEST(ColorFilter, WorkedPixels)
{
    struct Case
    {
        // Pixels are listed in B, G, R order but the filter colour in r, g, b order, matching the
        // argument order of the kernel. Mixing them up swaps red and blue.
        Px in;
        int r, g, b, opacity, keepLuma;
        Px out;
    };
    // Expected values from the fixed-point formulas evaluated independently.
    const Case cases[] = {
        {{40, 120, 200}, 255, 128, 0, 50, 1, {0, 118, 206}},
        {{40, 120, 200}, 255, 128, 0, 50, 0, {0, 89, 183}},
        {{200, 100, 50}, 0, 0, 255, 100, 1, {210, 87, 76}},
        {{200, 100, 50}, 0, 0, 255, 100, 0, {124, 0, 0}}, // a blue glass darkens
        {{128, 128, 128}, 255, 128, 0, 100, 1, {58, 120, 165}},
        {{128, 128, 128}, 255, 128, 0, 100, 0, {0, 64, 125}},
        {{90, 60, 30}, 20, 40, 200, 37, 1, {96, 57, 32}},
        // White keeps almost all of its own chroma (highlight weight 254).
        {{255, 255, 255}, 0, 255, 0, 100, 1, {252, 255, 253}},
        // A white filter keeps the luminance and barely touches the chroma.
        {{10, 200, 30}, 255, 255, 255, 100, 1, {0, 200, 28}},
        {{10, 200, 30}, 255, 255, 255, 100, 0, {0, 199, 27}},
    };
    // Paired rows show what keepLuma does. Grey 128 under the filter 255, 128, 0 at full opacity
    // becomes (0, 64, 125) without it, a luma of about 74. With it the result is (58, 120, 165), a
    // luma of about 126, close to where it began.
    for (const Case &c : cases) {
        fxtest::Bgr img = fxtest::pixel(c.in[0], c.in[1], c.in[2]);
        EXPECT_EQ(fx_color_filter(img.data(), 1, 1, img.stride, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b),
                                  c.opacity, c.keepLuma),
                  1);
        EXPECT_EQ(first(img), c.out) << c.r << "," << c.g << "," << c.b << " opacity " << c.opacity
                                     << " keep " << c.keepLuma;
    }
}

TEST(ColorFilter, OpacityZeroAndLuminanceKept)
{
    fxtest::Bgr img = fxtest::photo(QStringLiteral("smarties.png"));
    const fxtest::Bgr original = img;
    // Opacity 0 must be an exact no-op, even with a strong blue filter and keepLuma set, which
    // would otherwise send the pixels through the lossy round trip.
    EXPECT_EQ(fx_color_filter(img.data(), img.width, img.height, img.stride, 0, 0, 255, 0, 1), 1);
    EXPECT_EQ(img.pixels, original.pixels);

    // With keepLuma the luminance survives the tint up to the rounding of the
    // luma-chroma round trip and the clamping of saturated pixels.
    ASSERT_EQ(fx_color_filter(img.data(), img.width, img.height, img.stride, 255, 140, 0, 80, 1), 1);
    // Without this check a kernel that did nothing would pass the luma comparison below.
    EXPECT_NE(img.pixels, original.pixels);
    // The weights 306, 601 and 117 add up to 1024, so the shift by 10 brings white back to exactly
    // 255. The pointer is in B, G, R order, hence p[2] for red.
    auto luma = [](const uint8_t *p) { return (306 * p[2] + 601 * p[1] + 117 * p[0]) >> 10; };
    int close = 0, total = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x, ++total)
            close += std::abs(luma(img.at(x, y)) - luma(original.at(x, y))) <= 3;
    // A few pixels may miss the tolerance of 3 levels, since clamped channels cannot carry their
    // full luma; more than 95 in 100 must meet it.
    EXPECT_GT(close, total * 95 / 100);
}

TEST(Grayscale, Luminance)
{
    // The results are truncated, not rounded, with the weights 306, 601 and 117 for R, G and B
    // over 1024. Pure green is 601 x 255 / 1024 = 149.66 and gives 149; (30, 60, 90) is 65.5 and
    // gives 65.
    const std::pair<Px, int> cases[] = {
        {{0, 0, 255}, 76}, {{0, 255, 0}, 149}, {{255, 0, 0}, 29}, {{255, 255, 255}, 255}, {{30, 60, 90}, 65}};
    for (const auto &[in, grey] : cases) {
        fxtest::Bgr img = fxtest::pixel(in[0], in[1], in[2]);
        EXPECT_EQ(fx_grayscale(img.data(), 1, 1, img.stride), 1);
        EXPECT_EQ(first(img), (Px{grey, grey, grey}));
    }
}

// The table's own nodes: (B, G, R) node coordinates -> output (B, G, R).
Px node(int i, int j, int k)
{
    // Blue varies fastest and red slowest, with 17 nodes on each axis (289 = 17 x 17). The three
    // output channels are separate planes, FX_PRESET_NODES entries apart.
    const int n = i + 17 * j + 289 * k;
    return {fx_color_preset_table[n], fx_color_preset_table[FX_PRESET_NODES + n],
            fx_color_preset_table[2 * FX_PRESET_NODES + n]};
}

TEST(ColorPreset, TableHoldsTheGivenNodes)
{
    // Nodes are 16 levels apart, so index 8 stands for 128 and index 16 for 256, one past the
    // largest byte value.
    const Px diagonal[17] = {
        {0, 0, 0},       {5, 8, 12},      {11, 17, 22},    {15, 26, 34},    {20, 42, 40},    {32, 66, 59},
        {51, 98, 82},    {65, 127, 97},   {100, 150, 126}, {144, 178, 154}, {181, 200, 183}, {211, 221, 205},
        {230, 236, 217}, {242, 247, 232}, {249, 252, 236}, {252, 255, 246}, {255, 255, 255}};
    for (int n = 0; n < 17; ++n)
        EXPECT_EQ(node(n, n, n), diagonal[n]) << "grey node " << n;
    // The grey diagonal has equal indices and cannot reveal swapped axes; these nodes on single
    // axes can.
    EXPECT_EQ(node(0, 0, 8), (Px{12, 11, 121}));  // red 128
    EXPECT_EQ(node(0, 0, 16), (Px{21, 70, 246})); // red 256
    EXPECT_EQ(node(0, 8, 0), (Px{1, 115, 22}));   // green 128
    EXPECT_EQ(node(8, 0, 0), (Px{60, 9, 0}));     // blue 128
    EXPECT_EQ(node(16, 0, 0), (Px{223, 37, 0}));  // blue 256
}

TEST(ColorPreset, WorkedValues)
{
    struct Case
    {
        Px in, out;
    };
    // Inputs that are multiples of 16 hit a node exactly: 64 is node 4 and returns (20, 42, 40)
    // unchanged. An input of 255 stops one sixteenth short of the last node, so white gives 254
    // rather than 255.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{255, 255, 255}, {254, 254, 254}}, {{128, 128, 128}, {100, 150, 126}},
        {{0, 0, 255}, {20, 69, 245}}, {{0, 0, 128}, {12, 11, 121}},       {{0, 128, 0}, {1, 115, 22}},
        {{128, 0, 0}, {60, 9, 0}},    {{64, 64, 64}, {20, 42, 40}},       {{240, 240, 240}, {252, 255, 246}},
    };
    for (const Case &c : cases) {
        fxtest::Bgr img = fxtest::pixel(c.in[0], c.in[1], c.in[2]);
        EXPECT_EQ(fx_color_preset(img.data(), 1, 1, img.stride), 1);
        EXPECT_EQ(first(img), c.out) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(ColorPreset, MatchesPlainTrilinearBlend)
{
    const fxtest::Bgr photo = fxtest::photo(QStringLiteral("butterfly.jpg"));
    fxtest::Bgr expected = photo;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const uint8_t *p = photo.at(x, y);
            uint8_t *q = expected.at(x, y);
            for (int plane = 0; plane < 3; ++plane) {
                int sum = 0;
                // The three bits of c choose the lower or upper node on the blue, green and red
                // axis, which visits the eight corners of the cell around the pixel.
                for (int c = 0; c < 8; ++c) {
                    const int db = c & 1, dg = (c >> 1) & 1, dr = c >> 2;
                    const int fb = p[0] & 15, fg = p[1] & 15, fr = p[2] & 15;
                    // The low four bits give the position inside the cell. A level of 200 has 8
                    // there, so nodes 12 and 13 count equally on that axis.
                    const int w = (db ? fb : 16 - fb) * (dg ? fg : 16 - fg) * (dr ? fr : 16 - fr);
                    // The high four bits reach at most 15, so adding one stays within the 17
                    // nodes.
                    const int n = (p[0] >> 4) + db + 17 * ((p[1] >> 4) + dg) + 289 * ((p[2] >> 4) + dr);
                    sum += fx_color_preset_table[plane * FX_PRESET_NODES + n] * w;
                }
                // The eight weights add up to 16 x 16 x 16 = 4096, so a shift by 12 normalises the
                // sum, and the result needs no clamping. The fraction is dropped, and the kernel
                // must drop it too for the bytes to match.
                q[plane] = uint8_t(sum >> 12);
            }
        }
    fxtest::Bgr img = photo;
    EXPECT_EQ(fx_color_preset(img.data(), img.width, img.height, img.stride), 1);
    EXPECT_EQ(fxtest::firstDifference(expected, img, QStringLiteral("preset")), "");
}

} // namespace
