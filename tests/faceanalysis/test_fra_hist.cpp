/*
 * Checks the colour histogram code from the splat of one colour up to builders that walk a whole
 * image. The splat is held against worked numbers and against a slow reference that visits each
 * cell, with power-of-two bin counts, so that sums and shifts must agree exactly. The builder
 * tests then use colours that sit on cell centres, which makes expected cells simple products of
 * pixel count and weight. HistPair supplies the foreground and background histograms, and its fill
 * plants a known value that shows whether a call clears, adds or leaves the cells alone.
 */
#include "fra_hist.h"
#include "fra_segfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using fratest::Image;
using fratest::Input;

// Component 0 lands in bits 16 to 23 and component 2 in the low byte. Nothing is masked, so each
// argument has to lie in 0 .. 255 or it would spill into its neighbour.
uint32_t pack(int a, int b, int c)
{
    return uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c);
}

// Axis 2 runs fastest. With 16 bins on each axis a step on axis 0 is 256 cells and a step on axis
// 1 is 16, which is where the literal indices in the tests come from.
int cellIndex(const int32_t bins[3], int b0, int b1, int b2)
{
    return (b0 * bins[1] + b1) * bins[2] + b2;
}

// Independent trilinear reference: every cell whose centre s k + s / 2 lies in
// 1 .. 255 and less than s away on every axis gains w * prod(s - distance), shifted
// down by log2 of the cell volume.
std::vector<int32_t> referenceSplat(uint32_t colour, int weight, const int32_t bins[3])
{
    std::vector<int32_t> cells(size_t(bins[0]) * bins[1] * bins[2], 0);
    const int c[3] = {int(colour >> 16) & 255, int(colour >> 8) & 255, int(colour) & 255};
    int s[3], shift = 0;
    // Takes the cell width of each axis and adds up the logarithms. Bins of 8, 32, 32 give widths
    // 32, 8, 8 and a shift of 5 + 3 + 3 = 11. The halving loop yields an exact logarithm just for
    // powers of two, so callers must pass such bin counts.
    for (int k = 0; k < 3; ++k) {
        s[k] = 256 / bins[k];
        int v = s[k];
        while (v > 1) {
            v >>= 1;
            ++shift;
        }
    }
    for (int b0 = 0; b0 < bins[0]; ++b0)
        for (int b1 = 0; b1 < bins[1]; ++b1)
            for (int b2 = 0; b2 < bins[2]; ++b2) {
                const int b[3] = {b0, b1, b2};
                int64_t g = weight;
                bool near = true;
                for (int k = 0; k < 3; ++k) {
                    // Width 16 puts the centres at 8, 24, 40 and so on. At width 1 the half is 0,
                    // so the centre is the bin number itself.
                    const int centre = s[k] * b[k] + s[k] / 2;
                    const int d = std::abs(c[k] - centre);
                    if (centre < 1 || centre > 255 || d >= s[k])
                        near = false;
                    // Once an axis is out of reach this factor can be zero or negative. That does
                    // no harm, because g is stored only while near still holds.
                    g *= s[k] - d;
                }
                if (near)
                    cells[cellIndex(bins, b0, b1, b2)] = int32_t(g >> shift);
            }
    return cells;
}

// Each row can be traced by hand. For component 4 with 16 bins the distance to centre 8 is 4, so
// the axis factor is 12 and the other two are 16: 256 * 12 * 16 * 16 >> 12 = 192. The quarter that
// would belong to the centre at -8 is dropped, not moved to another cell.
TEST(ColourHistogram, SplatWorkedCases)
{
    struct Case
    {
        const char *name;
        int32_t bins[3];
        uint32_t colour;
        int weight;
        // The expected return value. The cells start at zero, so it equals the largest gain, and
        // it is 0 where no cell is touched.
        int32_t result;
        int cell;     // the cell checked, -1 for "nothing changes"
        int32_t gain;
    };
    const Case cases[] = {
        {"at a centre: all to one cell", {16, 16, 16}, pack(8, 8, 8), 255, 255, 0, 255},
        {"component 4: lower centre -8 unused", {16, 16, 16}, pack(4, 8, 8), 256, 192, 0, 192},
        {"last centre 248, upper centre 264 unused", {16, 16, 16}, pack(252, 8, 8), 256, 192,
         15 * 256, 192},
        {"YUYV segmentation bins", {8, 32, 32}, pack(16, 4, 4), 255, 255, 0, 255},
        // Cell width 1: each value is its own centre, and centre 0 lies outside 1 .. 255.
        {"256 bins, component 0: no centre takes it", {256, 16, 16}, pack(0, 8, 8), 255, 0, -1, 0},
        {"256 bins, component 1: all to its cell", {256, 16, 16}, pack(1, 8, 8), 255, 255, 256, 255},
        {"bins of 3: volume no power of two", {3, 16, 16}, pack(100, 100, 100), 255, 0, -1, 0},
        {"bin count 0", {16, 0, 16}, pack(100, 100, 100), 255, 0, -1, 0},
        {"256 / bins is 0", {16, 16, 300}, pack(100, 100, 100), 255, 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Raising each count to at least 1 keeps the buffer non-empty for the row with a bin count
        // of 0: {16, 0, 16} still gets 256 cells, in which a stray write would show.
        const int64_t n = int64_t(std::max(c.bins[0], 1)) * std::max(c.bins[1], 1) * std::max(c.bins[2], 1);
        std::vector<int32_t> cells(size_t(n), 0);
        EXPECT_EQ(fra_hist_splat(c.colour, cells.data(), c.weight, c.bins), c.result);
        if (c.cell < 0) {
            EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](int32_t v) { return v == 0; }));
            continue;
        }
        EXPECT_EQ(cells[c.cell], c.gain);
        // The cell checked must be the only one that gained. Weight that leaked to a neighbour
        // would appear in this sum.
        int64_t others = 0;
        for (size_t k = 0; k < cells.size(); ++k)
            others += k == size_t(c.cell) ? 0 : cells[k];
        EXPECT_EQ(others, 0);
    }
}

TEST(ColourHistogram, SplatMatchesTrilinearReference)
{
    // A fixed seed repeats the same 300 rounds on each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 rng(143);
    const int32_t choices[] = {2, 4, 8, 16, 32, 64};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        int32_t bins[3];
        for (int32_t &b : bins)
            b = choices[rng() % 6];
        const uint32_t colour = rng() & 0xffffff;
        const int weight = int(rng() % 1001);
        std::vector<int32_t> cells(size_t(bins[0]) * bins[1] * bins[2], 0);
        const int32_t result = fra_hist_splat(colour, cells.data(), weight, bins);
        const std::vector<int32_t> want = referenceSplat(colour, weight, bins);
        ASSERT_EQ(cells, want);
        // The return value can be compared with the largest gain because the cells were zero
        // before the call. With older contents it would be the largest cell after the addition.
        EXPECT_EQ(result, *std::max_element(want.begin(), want.end()));
    }
}

// The ends of the range with narrow cells: centres 0 and 255 exist at widths 1
// and 2, and only 0 lies outside 1 .. 255.
TEST(ColourHistogram, SplatAtTheRangeEndsOfNarrowCells)
{
    // 128 bins give cells of width 2 and 256 bins give width 1. The narrow axis takes each of the
    // three positions, while the other axes stay at 2 bins to keep the reference quick.
    const int32_t binChoices[][3] = {{128, 2, 2}, {256, 2, 2}, {2, 128, 2}, {2, 2, 256}};
    const int ends[] = {0, 1, 2, 253, 254, 255};
    for (const auto &bins : binChoices)
        for (int a : ends)
            for (int b : ends) {
                SCOPED_TRACE(::testing::Message() << bins[0] << "/" << bins[1] << "/" << bins[2] << " at " << a
                                                  << ", " << b);
                // Component 2 mirrors component 0, so it also visits both ends: 0 becomes 255 and
                // 253 becomes 2.
                const uint32_t colour = pack(a, b, 255 - a);
                std::vector<int32_t> cells(size_t(bins[0]) * bins[1] * bins[2], 0);
                const int32_t result = fra_hist_splat(colour, cells.data(), 255, bins);
                const std::vector<int32_t> want = referenceSplat(colour, 255, bins);
                ASSERT_EQ(cells, want);
                EXPECT_EQ(result, *std::max_element(want.begin(), want.end()));
            }
}

TEST(ColourHistogram, SplatAddsAndReportsTheLargestVisitedCell)
{
    // Trace: component 16 is 8 away from both centres, so each gain is 200 * 8 * 16 * 16 >> 12 =
    // 100. The return value is the cell after the addition, 1000 + 100, and not the gain.
    const int32_t bins[3] = {16, 16, 16};
    std::vector<int32_t> cells(4096, 0);
    cells[0] = 1000;
    // Half way between centres 8 and 24 on axis 0: both cells gain half.
    EXPECT_EQ(fra_hist_splat(pack(16, 8, 8), cells.data(), 200, bins), 1100);
    EXPECT_EQ(cells[0], 1100);
    EXPECT_EQ(cells[256], 100);
}

TEST(ColourHistogram, AllocZeroFillsAndFreeNulls)
{
    // The braces set the bin counts, the total and the cell pointer, in that order. Allocation
    // reads the counts, here 8 * 32 * 32 = 8192 cells, so they must be set first.
    fra_hist h{{8, 32, 32}, 0, nullptr};
    ASSERT_EQ(fra_hist_alloc(nullptr, &h), 0);
    ASSERT_NE(h.cells, nullptr);
    EXPECT_TRUE(std::all_of(h.cells, h.cells + 8192, [](int32_t v) { return v == 0; }));
    fra_hist_free(nullptr, &h);
    EXPECT_EQ(h.cells, nullptr);
    fra_hist_free(nullptr, nullptr);

    // A bin count of 0 is no error: the status is 0, yet the cells stay null. Success alone
    // therefore does not promise a cell array.
    fra_hist empty{{16, 0, 16}, 0, nullptr};
    EXPECT_EQ(fra_hist_alloc(nullptr, &empty), 0);
    EXPECT_EQ(empty.cells, nullptr);
    EXPECT_EQ(fra_hist_alloc(nullptr, nullptr), -4003);
}

// Holds a foreground and a background histogram with equal bins. The destructor frees both, so a
// test that leaves early through ASSERT still releases its cells.
class HistPair
{
public:
    HistPair(int b0, int b1, int b2) : fg{{b0, b1, b2}, 0, nullptr}, bg{{b0, b1, b2}, 0, nullptr}
    {
        fra_hist_alloc(nullptr, &fg);
        fra_hist_alloc(nullptr, &bg);
    }
    ~HistPair()
    {
        fra_hist_free(nullptr, &fg);
        fra_hist_free(nullptr, &bg);
    }
    int size() const { return fg.bins[0] * fg.bins[1] * fg.bins[2]; }
    // Sets the totals along with the cells. A later check can then tell a total that a call wrote
    // from one it never touched.
    void fill(int32_t v)
    {
        std::fill(fg.cells, fg.cells + size(), v);
        std::fill(bg.cells, bg.cells + size(), v);
        fg.total = bg.total = v;
    }
    int64_t sum(const fra_hist &h) const
    {
        int64_t s = 0;
        for (int k = 0; k < size(); ++k)
            s += h.cells[k];
        return s;
    }

    fra_hist fg, bg;
};

// The weight image w goes to the foreground and 255 - w to the background, so a weight of 60
// leaves 195 for the other side. Both sides start from stale values, which must be gone after the
// build.
TEST(ColourHistogram, SoftBuildersClearThenSplatBothSides)
{
    // Colours at cell centres, so every splat lands whole in one cell.
    Input bgr(FRA_FORMAT_BGR24, 4, 3);
    Image wt(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t *p = bgr.px3(x, y);
            p[0] = p[1] = 8;
            // Byte 2 is the fastest axis, and 24 is the centre of its bin 1. The left two columns
            // therefore fall into cell 0 and the right two into cell 1, six pixels each.
            p[2] = x < 2 ? 8 : 24;
            wt.at(x, y) = uint8_t(x < 2 ? 255 : 60);
        }
    HistPair h(16, 16, 16);
    h.fill(77);
    ASSERT_EQ(fra_hist_build_bgr_soft(&bgr.rec, wt.img, &h.fg, &h.bg), 0);
    EXPECT_EQ(h.fg.cells[0], 6 * 255);
    EXPECT_EQ(h.fg.cells[1], 6 * 60);
    EXPECT_EQ(h.bg.cells[0], 0);
    EXPECT_EQ(h.bg.cells[1], 6 * 195);
    EXPECT_EQ(h.sum(h.fg), 6 * 255 + 6 * 60) << "cleared before the splats";
    EXPECT_EQ(h.fg.total, 6 * 255) << "the peak cell";
    EXPECT_EQ(h.bg.total, 6 * 195);

    // YUYV: pixel k of a pair is (Yk, U, V); width 5 leaves the last pixel out.
    Input yuyv(FRA_FORMAT_YUYV, 5, 2);
    Image w5(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            // With bins 8, 32, 32 the values 16 and 48 are the centres of Y bins 0 and 1, U 4 is
            // the centre of bin 0 and V 12 that of bin 1. Each of the two cells gets two pixels
            // from each of the two rows.
            yuyv.setYuyv(x, y, x % 2 ? 48 : 16, 4, 12);
            w5.at(x, y) = 255;
        }
    HistPair hy(8, 32, 32);
    hy.fill(5);
    ASSERT_EQ(fra_hist_build_yuyv_soft(&yuyv.rec, w5.img, &hy.fg, &hy.bg), 0);
    EXPECT_EQ(hy.fg.cells[cellIndex(hy.fg.bins, 0, 0, 1)], 4 * 255);
    EXPECT_EQ(hy.fg.cells[cellIndex(hy.fg.bins, 1, 0, 1)], 4 * 255);
    EXPECT_EQ(hy.sum(hy.fg), 8 * 255) << "4 of the 5 pixels of each row";
    EXPECT_EQ(hy.sum(hy.bg), 0);
    EXPECT_EQ(hy.fg.total, 4 * 255);
    EXPECT_EQ(hy.bg.total, 0);
}

TEST(ColourHistogram, LabelBuildersAddWithoutClearing)
{
    Input bgr(FRA_FORMAT_BGR24, 3, 1);
    Image labels(3, 1);
    for (int x = 0; x < 3; ++x) {
        uint8_t *p = bgr.px3(x, 0);
        p[0] = p[1] = p[2] = 8;
    }
    labels.at(0, 0) = 1;
    labels.at(1, 0) = 2;
    // Label 3 matches neither side, so this pixel must add nothing, although its colour is the
    // same as that of the others.
    labels.at(2, 0) = 3;
    HistPair h(16, 16, 16);
    h.fill(0);
    h.fg.cells[0] = 10;
    ASSERT_EQ(fra_hist_build_bgr_labels(&bgr.rec, labels.img, 1, 2, &h.fg, &h.bg), 0);
    EXPECT_EQ(h.fg.cells[0], 810) << "weight 800, added to what was there";
    EXPECT_EQ(h.bg.cells[0], 800);
    EXPECT_EQ(h.fg.total, 810);

    // fg is tested first when both labels are equal.
    HistPair same(16, 16, 16);
    same.fill(0);
    ASSERT_EQ(fra_hist_build_bgr_labels(&bgr.rec, labels.img, 2, 2, &same.fg, &same.bg), 0);
    EXPECT_EQ(same.fg.cells[0], 800);
    EXPECT_EQ(same.bg.cells[0], 0);

    Input yuyv(FRA_FORMAT_YUYV, 4, 1);
    Image yl(4, 1);
    for (int x = 0; x < 4; ++x)
        yuyv.setYuyv(x, 0, 16, 4, 4);
    // Pixels 1 and 3 keep label 0, the background label of this call. Each side thus gets two
    // pixels of weight 255, which is 510 and not 2 * 800 as in the BGR builder.
    yl.at(0, 0) = 255;
    yl.at(2, 0) = 255;
    HistPair hy(8, 32, 32);
    hy.fill(0);
    ASSERT_EQ(fra_hist_build_yuyv_labels(&yuyv.rec, yl.img, 255, 0, &hy.fg, &hy.bg), 0);
    EXPECT_EQ(hy.fg.cells[0], 510);
    EXPECT_EQ(hy.bg.cells[0], 510);
    EXPECT_EQ(hy.fg.total, 510);
}

// The counting builders add 1 per pixel, and their total is the number of pixels counted in the
// call, where the splatting builders report the peak cell.
TEST(ColourHistogram, CountingBuilders)
{
    // Width 5: four pixels a row are counted.
    Input yuyv(FRA_FORMAT_YUYV, 5, 3);
    Image labels(5, 3);
    labels.fill(9);
    HistPair hy(32, 32, 32);
    hy.fill(0);
    ASSERT_EQ(fra_hist_count_yuyv(&yuyv.rec, labels.img, 9, 0, &hy.fg, &hy.bg), 0);
    EXPECT_EQ(hy.fg.total, 12);
    EXPECT_EQ(hy.fg.cells[0], 12);
    EXPECT_EQ(hy.bg.total, 0);
    // The labels are swapped here, so no pixel is foreground. The old 12 stays in the cell while
    // the total drops to 0, which shows that the two are kept apart.
    ASSERT_EQ(fra_hist_count(&yuyv.rec, labels.img, 0, 9, &hy.fg, &hy.bg), 0);
    EXPECT_EQ(hy.fg.cells[0], 12) << "not cleared";
    EXPECT_EQ(hy.fg.total, 0) << "the count of this call";
    EXPECT_EQ(hy.bg.total, 12);

    Input bgr(FRA_FORMAT_BGR24, 2, 2);
    Image l2(2, 2);
    uint8_t *p = bgr.px3(1, 1);
    p[0] = 255;
    p[1] = 0;
    p[2] = 128;
    l2.at(1, 1) = 7;
    l2.at(0, 0) = 3;
    HistPair h(16, 16, 16);
    h.fill(0);
    ASSERT_EQ(fra_hist_count(&bgr.rec, l2.img, 7, 3, &h.fg, &h.bg), 0);
    // Counting picks a cell by division without sharing between neighbours: 255 / 16 = 15, 0 / 16
    // = 0 and 128 / 16 = 8.
    EXPECT_EQ(h.fg.cells[15 * 256 + 0 * 16 + 8], 1);
    EXPECT_EQ(h.bg.cells[0], 1);
    EXPECT_EQ(h.fg.total, 1);
    EXPECT_EQ(h.bg.total, 1);

    // Format 32 is not counted: 0 and nothing changes.
    Input ycc(FRA_FORMAT_YCBCR24, 2, 2);
    // The labels still match two pixels, so a builder that did count this format would disturb the
    // 4 in a cell or in a total.
    h.fill(4);
    ASSERT_EQ(fra_hist_count(&ycc.rec, l2.img, 7, 3, &h.fg, &h.bg), 0);
    EXPECT_EQ(h.fg.total, 4);
    EXPECT_EQ(h.bg.total, 4);
    EXPECT_EQ(h.sum(h.fg), 4 * 4096);
    EXPECT_EQ(h.sum(h.bg), 4 * 4096);
}

// Missing arguments give -4003. Arguments that are present but do not fit give -4002: the wrong
// pixel format, a histogram without cells on either side, or a label image of another size.
TEST(ColourHistogram, BuilderErrors)
{
    Input yuyv(FRA_FORMAT_YUYV, 4, 2);
    Input bgr(FRA_FORMAT_BGR24, 4, 2);
    Image labels(4, 2);
    Image small(3, 2);
    HistPair h(8, 32, 32);
    // The bin counts are valid and only the cells are absent, so the status can come from nothing
    // but the null cell pointer.
    fra_hist none{{8, 32, 32}, 0, nullptr};

    EXPECT_EQ(fra_hist_build_yuyv_soft(nullptr, labels.img, &h.fg, &h.bg), -4003);
    EXPECT_EQ(fra_hist_build_yuyv_soft(&yuyv.rec, nullptr, &h.fg, &h.bg), -4003);
    EXPECT_EQ(fra_hist_build_bgr_soft(&bgr.rec, labels.img, &h.fg, nullptr), -4003);
    EXPECT_EQ(fra_hist_count_bgr(&bgr.rec, labels.img, 1, 0, nullptr, &h.bg), -4003);
    EXPECT_EQ(fra_hist_count(nullptr, labels.img, 1, 0, &h.fg, &h.bg), -4003);

    EXPECT_EQ(fra_hist_build_yuyv_soft(&bgr.rec, labels.img, &h.fg, &h.bg), -4002);
    EXPECT_EQ(fra_hist_build_bgr_soft(&yuyv.rec, labels.img, &h.fg, &h.bg), -4002);
    EXPECT_EQ(fra_hist_build_yuyv_labels(&yuyv.rec, labels.img, 1, 0, &none, &h.bg), -4002);
    EXPECT_EQ(fra_hist_build_yuyv_soft(&yuyv.rec, labels.img, &h.fg, &none), -4002);
    EXPECT_EQ(fra_hist_count_yuyv(&yuyv.rec, small.img, 1, 0, &h.fg, &h.bg), -4002)
        << "a label image narrower than the work image";
}

} // namespace
