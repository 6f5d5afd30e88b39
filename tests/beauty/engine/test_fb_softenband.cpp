#include "fb_softenband.h"
#include "fb_softenplan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(FbSoftenBand, BrightnessCurveAndCellWeights)
{
    const int curve[][2] = {{0, 1},   {15, 1},  {16, 2},   {63, 4},   {64, 5},   {79, 8},  {80, 9},
                            {95, 16}, {96, 17}, {143, 64}, {144, 64}, {200, 64}, {255, 64}};
    for (const auto &c : curve)
        EXPECT_EQ(fb_soften_weight_curve[c[0]], c[1]) << c[0];

    // The fullest mask value under bright skin, by softening level.
    const int weights[][2] = {{0, 63}, {25, 63}, {49, 63}, {50, 63}, {75, 142}, {100, 254}};
    for (const auto &w : weights) {
        fb_soften_plan plan{};
        fb_soften_params(&plan, 3, w[0], 259);
        EXPECT_EQ(fb_soften_cell_weight(plan.lumaGain[0], 200, 254), w[1]) << w[0];
        EXPECT_EQ(fb_soften_cell_weight(plan.chromaGain[2], 200, 254), w[1]) << w[0];
    }
    EXPECT_EQ(fb_soften_cell_weight(1024, 40, 254), 11); // shadows: curve 3
    EXPECT_EQ(fb_soften_cell_weight(1100, 200, 254), 255);
    // (1028 × 64 × 255) >> 16 = 255 and (1029 × 64 × 255) >> 16 = 256: a weight tops out at 255.
    EXPECT_EQ(fb_soften_cell_weight(1028, 200, 255), 255);
    EXPECT_EQ(fb_soften_cell_weight(1029, 200, 255), 255);
    EXPECT_EQ(fb_soften_cell_weight(1024, 200, 0), 0);
}

// A coarsest level with 8-sample margins and a region plane under it.
struct Whitening
{
    fb_level G{};
    std::vector<uint8_t> cells;
    fb_mask band{};
    Whitening(int cellsWide, int cellsHigh, int st, const fb_rect &rect)
    {
        const int32_t m[4] = {8, 8, 8, 8};
        const int32_t size[2] = {(rect.right - rect.left) * st, (rect.bottom - rect.top) * st};
        fb_level_create(nullptr, &G, FB_SAMPLE_U8, m, size, size[0], size[1]);
        cells.assign(size_t(cellsWide + 1) * (cellsHigh + 1), 0);
        band.data = cells.data();
        band.pitch = cellsWide + 1;
        band.width = cellsWide;
        band.height = cellsHigh;
        band.left = rect.left;
        band.top = rect.top;
        band.right = rect.right;
        band.bottom = rect.bottom;
    }
    ~Whitening() { fb_level_free(nullptr, &G); }
    uint8_t &px(int x, int y) { return G.data[ptrdiff_t(y) * G.pitch + x]; }
    void fillCells(const fb_rect &r, uint8_t v)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                cells[size_t(y) * band.pitch + x] = v;
    }
};

TEST(FbSoftenBand, WhiteningWorkedValuesAtStepOne)
{
    // Band cells 10..20 of a 40 × 40 plane, all cells 254; widened by 8 cells to 2..28.
    Whitening w(40, 40, 1, fb_rect{10, 10, 20, 20});
    w.fillCells(fb_rect{0, 0, 40, 40}, 254);
    std::memset(w.G.data, 128, size_t(w.G.pitch) * w.G.height);
    w.px(3, 5) = 255;
    w.px(12, 12) = 0;
    ASSERT_EQ(fb_whiten_base(&w.G, &w.band, 1, fb_whiten_amount(100)), 0);
    EXPECT_EQ(w.px(0, 0), 175); // w = 190: k = 95, (95 · 256 + 128 · 161) >> 8
    EXPECT_EQ(w.px(8, 8), 175);
    EXPECT_EQ(w.px(3, 5), 255);
    EXPECT_EQ(w.px(12, 12), 0);
    // The widened rectangle's last column (cell 27) lies inside the plane: left alone.
    EXPECT_EQ(w.px(25, 4), 128);
    EXPECT_EQ(w.px(24, 25), 175);
    // Amount 0 and steps above 64 whiten nothing.
    std::memset(w.G.data, 128, size_t(w.G.pitch) * w.G.height);
    fb_whiten_base(&w.G, &w.band, 1, 0);
    fb_whiten_base(&w.G, &w.band, 128, 192);
    EXPECT_EQ(w.px(8, 8), 128);
}

TEST(FbSoftenBand, WhiteningInterpolatesTheMaskAndReachesThePlaneEdge)
{
    // At step 2 the cells ramp 0 → 254 from column 4 to 5: the pixels between rise.
    Whitening w(12, 8, 2, fb_rect{4, 2, 12, 6});
    for (int y = 0; y <= 8; ++y)
        for (int x = 5; x <= 12; ++x)
            w.cells[size_t(y) * w.band.pitch + x] = 254;
    std::memset(w.G.data, 128, size_t(w.G.pitch) * w.G.height);
    ASSERT_EQ(fb_whiten_base(&w.G, &w.band, 2, 192), 0);
    // Cell 4 starts at window column 8: j = 0 gets c00 = 0, j = 1 half of 254.
    EXPECT_EQ(w.px(8, 8), 128);
    EXPECT_GT(w.px(9, 8), 140);
    EXPECT_LT(w.px(9, 8), 175);
    EXPECT_EQ(w.px(10, 8), 175);
    // The widened right edge reached the plane (12): its last cell is whitened from its
    // own column, row interpolated only.
    EXPECT_EQ(w.px(8 + 2 * 7 + 1, 8), 175);
}

TEST(FbSoftenBand, WhiteningPutsTheBandAtTheWindowOrigin)
{
    // Step 16 with margins of 8: the margins are half a cell, so the rectangle is not
    // widened. Band cell 3 covers window pixels 8..23, not buffer pixels 0..15.
    Whitening w(20, 20, 16, fb_rect{3, 3, 7, 7});
    w.fillCells(fb_rect{3, 3, 7, 7}, 254);
    std::memset(w.G.data, 128, size_t(w.G.pitch) * w.G.height);
    ASSERT_EQ(fb_whiten_base(&w.G, &w.band, 16, 192), 0);
    EXPECT_EQ(w.px(0, 0), 128);
    EXPECT_EQ(w.px(7, 7), 128);
    EXPECT_EQ(w.px(8, 8), 175);
    // The last pixel of cell 5 (its right neighbour 6 is full too) is whitened.
    EXPECT_EQ(w.px(8 + 3 * 16 - 1, 8 + 3 * 16 - 1), 175);
    // Cell 6 is the widened rectangle's last column: not whitened.
    EXPECT_EQ(w.px(8 + 3 * 16, 8), 128);
}

} // namespace
