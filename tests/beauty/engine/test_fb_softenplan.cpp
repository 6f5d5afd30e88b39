#include "fb_softenplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(FbSoftenPlan, KeepTableAndGainsBySofteningLevel)
{
    struct Row
    {
        int b;
        int luma0, luma1, chroma0, chroma1, chroma2, detail, gain; // keeps, then gains
    } rows[] = {
        {0, 256, 256, 256, 256, 256, 256, 256},  {10, 231, 221, 221, 216, 205, 268, 256},
        {25, 192, 167, 167, 154, 128, 286, 256}, {49, 131, 81, 81, 56, 6, 317, 256},
        {50, 128, 77, 77, 52, 0, 320, 256},      {75, 128, 77, 77, 52, 0, 350, 576},
        {100, 128, 77, 77, 52, 0, 384, 1024},
    };
    for (const Row &r : rows) {
        fb_soften_plan plan{};
        fb_soften_params(&plan, 4, r.b, 259);
        EXPECT_EQ(256 - plan.lumaSmooth[0], r.luma0) << r.b;
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ(256 - plan.lumaSmooth[i], r.luma1) << r.b << " level " << i;
        EXPECT_EQ(256 - plan.chromaSmooth[0], r.chroma0) << r.b;
        EXPECT_EQ(256 - plan.chromaSmooth[1], r.chroma1) << r.b;
        for (int i = 2; i < 6; ++i)
            EXPECT_EQ(256 - plan.chromaSmooth[i], r.chroma2) << r.b << " level " << i;
        EXPECT_EQ(plan.lumaDetailGain[0], 256) << r.b;
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(plan.lumaDetailGain[i], r.detail) << r.b << " level " << i;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(plan.chromaDetailGain[i], 256) << r.b;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(plan.lumaGain[i], r.gain) << r.b;
            EXPECT_EQ(plan.chromaGain[i], r.gain) << r.b;
        }
    }
}

TEST(FbSoftenPlan, WhiteningAmounts)
{
    const int cases[][2] = {{0, 0},     {10, 19},   {30, 57},   {50, 96},
                            {100, 192}, {133, 255}, {134, 256}, {-5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(fb_whiten_amount(c[0]), c[1]) << c[0];
}

TEST(FbSoftenPlan, FlagWordsByModeAndLevelCount)
{
    struct Case
    {
        int mode, L;
        uint32_t luma, chroma;
    } cases[] = {
        {259, 2, 0x10101014u, 0x10101010u}, // chroma level 0 of a two-level pyramid takes 0x10
        {259, 3, 0x10101014u, 0x10101014u}, {259, 4, 0x10101014u, 0x10101014u},
        {259, 6, 0x10101014u, 0x10101014u}, {2, 2, 0x10101014u, 0x10101010u},
        {2, 3, 0x10101414u, 0x10101014u},   {2, 5, 0x10101414u, 0x10101414u},
        {1, 2, 0x14141400u, 0x14141414u},   {1, 4, 0x14141400u, 0x14141400u},
        {0, 3, 0x14141900u, 0x14141400u},   {0, 2, 0x14141400u, 0x14141414u},
    };
    for (const Case &c : cases) {
        fb_soften_plan plan{};
        fb_soften_params(&plan, c.L, 50, c.mode);
        EXPECT_EQ(plan.lumaFlags, c.luma) << "mode " << c.mode << " L " << c.L;
        EXPECT_EQ(plan.chromaFlags, c.chroma) << "mode " << c.mode << " L " << c.L;
    }
}

TEST(FbSoftenPlan, LevelCountsAtTheirAreaThresholds)
{
    const struct
    {
        int64_t area;
        int L;
    } cases[] = {{0, 2},       {131075, 2},  {131076, 3},  {524303, 3},   {524304, 4},    {2097215, 4},
                 {2097216, 5}, {8388863, 5}, {8388864, 6}, {33554495, 6}, {1000000000, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(fb_soften_level_count(c.area), c.L) << c.area;
}

TEST(FbSoftenPlan, EstimateAndBudget)
{
    // 64 × 32 pixels, 2 luma and 1 chroma level, s = 4: pyramid 96·64 + 48·32 for luma,
    // 96·64 per chroma level by sampling class, weight planes 24 × 16 per flagged level.
    const uint32_t luma = 0x10101014u, chroma = 0x10101010u;
    EXPECT_EQ(fb_soften_estimate(64, 32, 2, 1, 4, luma, chroma, FB_FMT_YUYV),
              7680 + 6144 + 768 + 384 + 16384);
    EXPECT_EQ(fb_soften_estimate(64, 32, 2, 1, 4, luma, chroma, FB_FMT_I444),
              7680 + 12288 + 768 + 768 + 16384);
    EXPECT_EQ(fb_soften_estimate(64, 32, 2, 1, 4, luma, chroma, FB_FMT_I420),
              7680 + 3072 + 768 + 192 + 16384);
    // A level without flags costs no weight plane.
    EXPECT_EQ(fb_soften_estimate(64, 32, 2, 1, 4, 0x14u, 0, FB_FMT_YUYV), 7680 + 6144 + 384 + 16384);

    const struct
    {
        int w, h, budget;
    } budgets[] = {{1448, 1448, 0x380000}, {2048, 1024, 0x380000}, {2048, 1025, 0x400000},
                   {2560, 2048, 0x400000}, {2560, 2049, 0x800000}, {4096, 4096, 0x800000},
                   {4096, 4097, 0xA00000}, {6000, 4000, 0xA00000}};
    for (const auto &b : budgets)
        EXPECT_EQ(fb_soften_budget(b.w, b.h), b.budget) << b.w << "x" << b.h;
}

// A row of text: `count` region cells from column `from`, the rest empty.
std::string line(int width, int from = 0, int count = 0)
{
    std::string s(size_t(width), '.');
    s.replace(size_t(from), size_t(count), size_t(count), '#');
    return s;
}

// A region plane drawn from rows of text: '#' a region cell (254), '.' empty.
struct Region
{
    std::vector<uint8_t> cells;
    fb_mask view{};
    Region(const std::vector<std::string> &rows, int width)
    {
        const int height = int(rows.size());
        cells.assign(size_t(width) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; rows[size_t(y)][x]; ++x)
                if (rows[size_t(y)][x] == '#')
                    cells[size_t(y) * width + x] = 254;
        view.data = cells.data();
        view.pitch = width;
        view.width = width;
        view.height = height;
        view.left = 0;
        view.top = 0;
        view.right = width;
        view.bottom = height;
    }
};

std::vector<fb_rect> plan(const fb_mask &view, int s, int L, int imageW, int imageH)
{
    fb_soften_plan p{};
    fb_soften_params(&p, L, 100, 259);
    p.lumaLevels = L;
    p.chromaLevels = L - 1;
    std::vector<fb_rect> out(size_t(view.bottom - view.top));
    const int n =
        fb_soften_band_rects(&view, s, &p, FB_FMT_YUYV, imageW, imageH, out.data(), int(out.size()));
    out.resize(size_t(n));
    return out;
}

bool covered(const std::vector<fb_rect> &bands, int x, int y)
{
    for (const fb_rect &b : bands)
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
            return true;
    return false;
}

void expectEveryCellCovered(const Region &r, const std::vector<fb_rect> &bands)
{
    for (int y = 0; y < r.view.height; ++y)
        for (int x = 0; x < r.view.width; ++x)
            if (r.cells[size_t(y) * r.view.width + x]) {
                EXPECT_TRUE(covered(bands, x, y)) << "cell " << x << "," << y << " in no band";
            }
}

TEST(FbSoftenPlan, OneBandForASmallRegion)
{
    // The region rectangle is the region grown by one cell: columns 0..9, rows 0..6.
    Region r(
        {"..........", "..####....", ".######...", "..#####...", "...###....", "..........", ".........."},
        10);
    r.view.bottom = 6;
    const std::vector<fb_rect> bands = plan(r.view, 4, 2, 640, 480);
    ASSERT_EQ(bands.size(), 1u);
    // The union's last column 6 + 2 < 10 gives right 7; the last row 4 + 2 = bottom
    // gives the rectangle's bottom.
    EXPECT_EQ(bands[0].left, 1);
    EXPECT_EQ(bands[0].right, 7);
    EXPECT_EQ(bands[0].top, 1);
    EXPECT_EQ(bands[0].bottom, 6);
    expectEveryCellCovered(r, bands);
}

// The region rectangle as the pass makes it, the cells grown by one: the union's last
// column 4 and last row 2 lie two before the rectangle's right and bottom edges, so the
// band reaches both edges. One column more to the right (4 + 2 < 7), the band ends one
// past the last column.
TEST(FbSoftenPlan, BandOfARegionGrownByOneCellEndsAtTheRectangle)
{
    struct Case
    {
        std::vector<std::string> rows;
        fb_rect band;
    };
    const Case cases[] = {{{"......", ".####.", ".###..", "......"}, {1, 1, 6, 4}},
                          {{".......", ".####..", ".###...", "......."}, {1, 1, 5, 4}}};
    for (const Case &c : cases) {
        const int width = int(c.rows[0].size());
        Region r(c.rows, width);
        const std::vector<fb_rect> bands = plan(r.view, 4, 2, 640, 480);
        ASSERT_EQ(bands.size(), 1u) << width;
        EXPECT_EQ(bands[0].left, c.band.left) << width;
        EXPECT_EQ(bands[0].top, c.band.top) << width;
        EXPECT_EQ(bands[0].right, c.band.right) << width;
        EXPECT_EQ(bands[0].bottom, c.band.bottom) << width;
    }
}

TEST(FbSoftenPlan, SeveralBandsUnderTheBudgetPassingEmptyRows)
{
    // 120 cells wide at s = 64 on a 24 MP image: three rows per band.
    std::vector<std::string> rows;
    for (int y = 0; y < 40; ++y)
        rows.push_back(y == 0 || y == 39 || y == 10 || y == 11 ? line(122) : line(122, 1, 120));
    Region r(rows, 122);
    const std::vector<fb_rect> bands = plan(r.view, 64, 5, 6000, 4000);
    ASSERT_GT(bands.size(), 5u);
    int next = 1; // row 0 is empty
    for (const fb_rect &b : bands) {
        EXPECT_GE(b.top, next);
        for (int y = next; y < b.top; ++y) // only empty rows are skipped
            EXPECT_TRUE(y == 10 || y == 11) << "row " << y << " skipped";
        const int rowsJoined = std::min(b.bottom, 39) - b.top;
        EXPECT_LT(int64_t(fb_soften_estimate((b.right - b.left - 1) * 64, rowsJoined * 64, 5, 4, 64,
                                             0x10101014u, 0x10101014u, FB_FMT_YUYV)) +
                      32767,
                  fb_soften_budget(6000, 4000))
            << "band at row " << b.top;
        next = b.bottom;
    }
    EXPECT_EQ(bands.back().bottom, 40);
    expectEveryCellCovered(r, bands);
}

TEST(FbSoftenPlan, SingleRowBandsContinueBelow)
{
    // At s = 256 (L = 2) one row of 15 cells fits the 3.5 MiB budget but two rows do
    // not; a row of 30 cells alone exceeds it. The second and fourth rows reach
    // columns the first row does not have.
    Region r({line(48), line(48, 1, 15), line(48, 21, 15), line(48, 1, 31), line(48, 18, 6), line(48)}, 48);
    const std::vector<fb_rect> bands = plan(r.view, 256, 2, 1000, 1000);
    ASSERT_EQ(bands.size(), 4u);
    const fb_rect expected[] = {{1, 1, 16, 2}, {21, 2, 36, 3}, {1, 3, 32, 4}, {18, 4, 24, 6}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bands[i].left, expected[i].left) << i;
        EXPECT_EQ(bands[i].top, expected[i].top) << i;
        EXPECT_EQ(bands[i].right, expected[i].right) << i;
        EXPECT_EQ(bands[i].bottom, expected[i].bottom) << i;
    }
    expectEveryCellCovered(r, bands);
}

TEST(FbSoftenPlan, NoBandsWithoutRegionCells)
{
    Region r({"......", "......", "......"}, 6);
    EXPECT_TRUE(plan(r.view, 4, 2, 640, 480).empty());
    r.view.bottom = r.view.top;
    EXPECT_TRUE(plan(r.view, 4, 2, 640, 480).empty());
}

} // namespace
