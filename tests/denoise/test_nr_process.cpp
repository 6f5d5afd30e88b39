/*
 * Runs the whole noise filter on synthetic noisy images and compares source and result byte for
 * byte or sample for sample. Engine holds a context with a luminance and a chrominance strength;
 * its run filters one Offscreen into another, or into itself. Several tests set up pairs of runs
 * that must agree exactly, such as in place against out of place, or a kept profile against one
 * estimated during the run, so they depend on a deterministic filter. Padding is checked as well,
 * so that a write outside the picture shows up.
 */
#include "nr_engine.h"
#include "nr_testengine.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nrtest::Engine;
using nrtest::Offscreen;

constexpr uint32_t kFormats[] = {0x401, 0x501, 0x503, 0x601, 0x801, 0x802};

// Samples of component c (0 Y, 1 U, 2 V) that differ between a and b.
int64_t differing(const Offscreen &a, const Offscreen &b, int c)
{
    // The loop goes over pixels, not samples, so a chroma sample that serves several pixels is
    // counted once for each of them. Both images need the same size, because the bounds come from
    // a.
    int64_t n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += *a.ptrs(x, y)[c] != *b.ptrs(x, y)[c];
    return n;
}

uint64_t hashOf(const std::vector<uint8_t> &bytes)
{
    uint64_t h = 1469598103934665603ull;
    // The multiplication wraps modulo 2^64 and follows each XOR, so the order of the bytes matters
    // and not just their values.
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

class NoiseProcessFormats : public testing::TestWithParam<uint32_t>
{};

TEST_P(NoiseProcessFormats, ChrominanceOffKeepsChroma)
{
    Engine e(50, 0);
    Offscreen src(GetParam(), 400, 300, nrtest::photoScene, 6.0), dst(GetParam(), 400, 300);
    ASSERT_EQ(e.run(src, dst), 0);
    EXPECT_EQ(differing(src, dst, 1), 0);
    EXPECT_EQ(differing(src, dst, 2), 0);
    // More than 60,000 of the 120,000 luma samples must change, which a run that merely copies
    // cannot reach.
    EXPECT_GT(differing(src, dst, 0), 400 * 300 / 2) << "the luminance is filtered";
    EXPECT_TRUE(dst.paddingIntact());
}

TEST_P(NoiseProcessFormats, LuminanceOffKeepsLuma)
{
    Engine e(0, 50);
    Offscreen src(GetParam(), 400, 300, nrtest::photoScene, 6.0), dst(GetParam(), 400, 300);
    ASSERT_EQ(e.run(src, dst), 0);
    EXPECT_EQ(differing(src, dst, 0), 0);
    EXPECT_GT(differing(src, dst, 1), 400 * 300 / 8) << "the chrominance is filtered";
    EXPECT_GT(differing(src, dst, 2), 400 * 300 / 8);
    EXPECT_TRUE(dst.paddingIntact());
}

TEST_P(NoiseProcessFormats, InPlaceEqualsOutOfPlace)
{
    // Five tiles: the second batch reads margins that the first one has written.
    const int w = 256, h = 1026;
    Engine e(60, 60);
    Offscreen src(GetParam(), w, h, nrtest::photoScene, 8.0), dst(GetParam(), w, h);
    nr_image img{};
    ASSERT_EQ(nr_image_from_offscreen(&src.rec, &img), 0);
    const uint32_t layout = nr_index_layout(img.format);
    int32_t L = 0, C = 0, tw = 0, th = 0;
    nr_profile_levels(layout, w, h, &L, &C);
    nr_tile_size(w, h, 4, L, C, nr_mode_word_for_levels(NR_MODE4_WORD, L),
                 nr_mode_word_for_levels(NR_MODE4_WORD, C), layout, &tw, &th);
    // The case rests on this tile count: with too few tiles there would be no second batch, and
    // the in-place run would pass without reading a margin already overwritten. 256 x 1026 is
    // 262,656 pixels, between the level limits 76,800 and 307,200, so L is 3.
    ASSERT_EQ(((w + tw - 1) / tw) * ((h + th - 1) / th), 5);
    // The in-place run overwrites its input, hence the copy; src has to stay intact for the last
    // comparison.
    Offscreen inPlace = src;
    ASSERT_EQ(e.run(src, dst), 0);
    ASSERT_EQ(e.run(inPlace, inPlace), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(differing(dst, inPlace, c), 0) << "component " << c;
    EXPECT_GT(differing(src, dst, 0), 0);
    EXPECT_TRUE(inPlace.paddingIntact());
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, NoiseProcessFormats, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<uint32_t> &info) {
                             char name[16];
                             // googletest accepts letters, digits and underscores in a parameter
                             // name; 0x401 becomes x401.
                             std::snprintf(name, sizeof name, "x%03x", info.param);
                             return std::string(name);
                         });

TEST(NoiseProcess, RepeatedRunsAreIdentical)
{
    Engine e(50, 50);
    Offscreen src(0x501, 640, 480, nrtest::photoScene, 6.0), dst(0x501, 640, 480);
    ASSERT_EQ(e.run(src, dst), 0);
    const uint64_t first = hashOf(dst.bytes);
    for (int i = 1; i < 20; ++i) {
        // Wipes the previous result, so a run that leaves bytes unwritten cannot pass on old ones.
        std::fill(dst.bytes.begin(), dst.bytes.end(), nrtest::kPadding);
        ASSERT_EQ(e.run(src, dst), 0);
        ASSERT_EQ(hashOf(dst.bytes), first) << "run " << i;
    }
    // A kept profile estimated from the same image gives the same result.
    ASSERT_EQ(nr_estimate_profile(e.ctx, &src.rec, nullptr), 0);
    ASSERT_EQ(e.run(src, dst), 0);
    EXPECT_EQ(hashOf(dst.bytes), first);
}

TEST(NoiseProcess, KeptProfileIsUsedWhenItHasTheBands)
{
    Offscreen calm(0x501, 640, 480, nrtest::photoScene, 2.0, 5);
    Offscreen small(0x501, 320, 240, nrtest::photoScene, 2.0, 6);
    Offscreen noisy(0x501, 640, 480, nrtest::photoScene, 8.0, 7);
    Offscreen own(0x501, 640, 480), kept(0x501, 640, 480), smallKept(0x501, 640, 480),
        noChroma(0x501, 640, 480);
    {
        Engine e(50, 50);
        ASSERT_EQ(e.run(noisy, own), 0); // no kept profile: estimated from its own source
    }
    std::vector<uint32_t> block(NR_PROFILE_WORDS);
    {
        Engine e(50, 50);
        // The estimate is written to block and also kept in the context, where the next run finds
        // it.
        ASSERT_EQ(nr_estimate_profile(e.ctx, &calm.rec, block.data()), 0);
        ASSERT_EQ(e.run(noisy, kept), 0);
    }
    EXPECT_GT(differing(own, kept, 0), 0) << "the calm image's profile filters less";
    {
        // L = 2, C = 1: too few bands for a 640 x 480 run, so it estimates again.
        Engine e(50, 50);
        ASSERT_EQ(nr_estimate_profile(e.ctx, &small.rec, nullptr), 0);
        ASSERT_EQ(e.run(noisy, smallKept), 0);
    }
    EXPECT_TRUE(own.bytes == smallKept.bytes);
    {
        // A profile without chrominance bands and chrominance on: estimated again.
        nr_profile p{};
        ASSERT_EQ(nr_profile_alloc_tables(nullptr, &p), 0);
        ASSERT_EQ(nr_profile_import(block.data(), &p), 0);
        p.planes[1].band_count = p.planes[2].band_count = 0;
        std::vector<uint32_t> lumaOnly(NR_PROFILE_WORDS);
        ASSERT_EQ(nr_profile_export(&p, lumaOnly.data()), 0);
        nr_profile_free_tables(nullptr, &p);
        Engine e(50, 50);
        ASSERT_EQ(nr_restore_profile(e.ctx, lumaOnly.data()), 0);
        ASSERT_EQ(e.run(noisy, noChroma), 0);
        // ... and with chrominance off the luminance bands are enough.
        Offscreen lumaRun(0x501, 640, 480), lumaOwn(0x501, 640, 480);
        nr_set_chrominance(e.ctx, 0);
        // The engine still holds the luma-only profile. Had the run before replaced it with its
        // own estimate, this result would come from noisy's curves and not match the fresh engine,
        // which has calm's.
        ASSERT_EQ(e.run(noisy, lumaRun), 0);
        Engine fresh(50, 0);
        ASSERT_EQ(nr_restore_profile(fresh.ctx, block.data()), 0);
        ASSERT_EQ(fresh.run(noisy, lumaOwn), 0);
        EXPECT_TRUE(lumaRun.bytes == lumaOwn.bytes);
    }
    EXPECT_TRUE(own.bytes == noChroma.bytes);
}

TEST(NoiseProcess, OddSizesKeepTheUnfilteredEdge)
{
    struct Case
    {
        uint32_t format;
        int w, h;
        bool lastRow, lastColumn; // left unfiltered by the evenness rule
    } cases[] = {
        {0x501, 402, 301, true, false},
        {0x503, 402, 301, false, false}, // 4:2:2 class: only the width must
                                         // be even
        {0x601, 401, 301, true, true},
        {0x802, 401, 300, false, true},
        {0x401, 401, 301, false, false},
    };
    // For 402 x 301 in 0x501 the height is cut to 300, so row 300 must come through unchanged;
    // 0x401 has no such rule and filters its odd last row and column.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " " << c.w << " x " << c.h);
        Engine e(70, 70);
        Offscreen src(c.format, c.w, c.h, nrtest::photoScene, 8.0), dst(c.format, c.w, c.h);
        ASSERT_EQ(e.run(src, dst), 0);
        int64_t rowDiff = 0, colDiff = 0;
        for (int x = 0; x < c.w; ++x)
            rowDiff += *src.y(x, c.h - 1) != *dst.y(x, c.h - 1);
        for (int y = 0; y < c.h; ++y)
            colDiff += *src.y(c.w - 1, y) != *dst.y(c.w - 1, y);
        if (c.lastRow)
            EXPECT_EQ(rowDiff, 0) << "the last row is the source's";
        else
            EXPECT_GT(rowDiff, 0);
        if (c.lastColumn)
            EXPECT_EQ(colDiff, 0) << "the last column is the source's";
        else
            EXPECT_GT(colDiff, 0);
        EXPECT_TRUE(dst.paddingIntact());
    }
}

TEST(NoiseProcess, SizeSweep)
{
    struct Case
    {
        int w, h;
    } cases[] = {{2, 1},     {100, 1},    {2, 2},      {4, 2},      {6, 5},
                 {320, 240}, {1000, 302}, {2000, 606}, {3000, 102}, {6000, 1002}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Engine e(50, 50);
        Offscreen src(0x501, c.w, c.h, nrtest::photoScene, 5.0), dst(0x501, c.w, c.h);
        ASSERT_EQ(e.run(src, dst), 0);
        EXPECT_TRUE(dst.paddingIntact());
        // The evenness rule cuts a height of 1 to 0, so no pixel is left for the filter.
        if (c.h == 1) {
            EXPECT_TRUE(dst.bytes == src.bytes) << "nothing to filter: a copy";
        }
        // The product is taken in 64 bits. Of the sizes above, 6000 x 1002 alone exceeds the
        // limit; 2000 x 606 equals it and still runs in place.
        if (int64_t(c.w) * c.h > 2000 * 606)
            continue; // in place is covered by the smaller sizes
        Offscreen inPlace = src;
        ASSERT_EQ(e.run(inPlace, inPlace), 0);
        EXPECT_TRUE(inPlace.bytes == dst.bytes) << "in place differs";
    }
}

} // namespace

namespace {

TEST(NoiseProcess, TwentyFourMegapixels)
{
    const int w = 6000, h = 4000;
    Offscreen src(0x501, w, h), dst(0x501, w, h);
    // Noise over a ramp, row by row (filling through the scene is slow at this size).
    cv::RNG rng(9);
    for (int y = 0; y < h; ++y) {
        // Wraps the row's bytes without copying, so filling it writes into src. There are two
        // bytes per pixel, with luma at even positions.
        cv::Mat row(1, 2 * w, CV_8U, src.rec.plane[0] + size_t(y) * src.rec.pitch[0]);
        rng.fill(row, cv::RNG::NORMAL, 128, 5);
        for (int x = 0; x < 2 * w; ++x) {
            const int base = x % 2 ? 128 : 40 + x * 160 / (2 * w); // luma ramp, grey chroma
            // Swaps the noise mean 128 for the base: at x = 6000 the luma base is 40 + 80 = 120,
            // so a sample of 131 becomes 123. The clamp keeps the sum in a byte.
            row.at<uint8_t>(0, x) = uint8_t(std::clamp(row.at<uint8_t>(0, x) - 128 + base, 0, 255));
        }
    }
    Engine e(50, 50);
    ASSERT_EQ(e.run(src, dst), 0);
    EXPECT_TRUE(dst.paddingIntact());
    EXPECT_GT(differing(src, dst, 0), int64_t(w) * h / 2);
    EXPECT_EQ(e.ctx->last_luma_levels, 4);
}

} // namespace
