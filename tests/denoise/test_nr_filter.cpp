/*
 * Checks the filter that smooths one plane under the control of a noise map, along with the block
 * helpers around it. A test builds a plane with margins, a noise map and a parameter record, runs
 * the filter, in place for the most part, and compares the samples, margins included, with
 * expected ones. These come from hand calculation, from a slow model of block matching or, for the
 * distance, from OpenCV. Because the filter can overwrite its input, tests copy the plane first
 * and work out the expected result from the copy. The last test covers candidate lists, balanced
 * distances, blending, shift differences, word copies and the weight table.
 */
#include "nr_filter.h"
#include "nr_testimages.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A work plane with margins owning its samples; values are addressed in inner
// coordinates and read as signed for NR_PLANE_S8.
struct TestPlane
{
    std::vector<uint8_t> bytes;
    nr_plane p{};

    // The margin is added on each side and the pitch is rounded up to a multiple of 4: an inner
    // width of 21 with margin 8 gives a width of 37 and a pitch of 40. The filter refuses margins
    // below 8, so the default is the smallest that works.
    TestPlane(int innerW, int innerH, uint32_t layout, int margin = 8, int fill = 0)
    {
        p.layout = layout;
        p.width = innerW + 2 * margin;
        p.height = innerH + 2 * margin;
        p.pitch = (p.width + 3) & ~3;
        p.left = p.top = p.right = p.bottom = margin;
        p.image_width = p.width;
        p.image_height = p.height;
        p.known_x1 = p.width;
        p.known_y1 = p.height;
        bytes.assign(size_t(p.pitch) * p.height, uint8_t(fill));
        // Taken after the assign, which allocates the buffer; resizing the vector later would
        // leave this pointer dangling.
        p.data = bytes.data();
    }
    // The copied record still points at the other plane's samples, so the pointer is set again.
    // Without that, a copy made before filtering would change together with the original.
    TestPlane(const TestPlane &o) : bytes(o.bytes), p(o.p) { p.data = bytes.data(); }
    TestPlane &operator=(const TestPlane &) = delete;

    bool isSigned() const { return p.layout == NR_PLANE_S8; }
    // Negative coordinates reach the margins, down to -left and -top; below that the size_t
    // conversion would wrap.
    uint8_t *ptr(int x, int y) { return p.data + size_t(p.top + y) * p.pitch + p.left + x; }
    int get(int x, int y) const
    {
        const uint8_t v = p.data[size_t(p.top + y) * p.pitch + p.left + x];
        return isSigned() ? int(int8_t(v)) : int(v);
    }
    // Keeps the low byte, so -3 is stored as 253 and get() turns it back into -3 on a signed
    // plane.
    void set(int x, int y, int v) { *ptr(x, y) = uint8_t(v & 0xff); }
    // Every sample of the plane, margins included, from f(x, y) in inner coordinates.
    void fill(const std::function<int(int, int)> &f)
    {
        for (int y = -p.top; y < p.height - p.top; ++y)
            for (int x = -p.left; x < p.width - p.left; ++x)
                set(x, y, f(x, y));
    }
    int innerW() const { return p.width - p.left - p.right; }
    int innerH() const { return p.height - p.top - p.bottom; }
};

// A noise map on the plane's own grid (shifts 0) covering its margins.
struct TestMap
{
    // Holds the samples that the map record points to. The record takes the same data address, so
    // a later set() is seen by the filter.
    TestPlane plane;
    nr_noise_map m{};
    TestMap(const TestPlane &like, int value, int band = 0) : plane(like.innerW(), like.innerH(), NR_PLANE_U8)
    {
        plane.fill([&](int, int) { return value; });
        m.plane = plane.p;
        m.band = band;
    }
    void set(int gx, int gy, int v) { plane.set(gx, gy, v); }
};

// A keep factor of 256 leaves samples as they are and 0 replaces them fully. Kind 0 is luminance
// and 1 chrominance.
nr_level_params levelParams(int mode, int keep, int kind = 0, int level = 0)
{
    nr_level_params lp{};
    lp.keep = keep;
    lp.plane = kind;
    lp.level = level;
    lp.mode = mode;
    return lp;
}

// Passes one plane as source and destination, so blocks filtered later can read samples that
// earlier blocks have already changed.
int filter(TestPlane &plane, const TestMap &map, const nr_level_params &lp)
{
    return nr_level_filter(nullptr, &plane.p, &map.m, &lp, &plane.p);
}

// The first sample that differs, as a message, or "" when the planes are equal.
std::string firstDifference(const TestPlane &a, const TestPlane &b)
{
    for (int y = -a.p.top; y < a.p.height - a.p.top; ++y)
        for (int x = -a.p.left; x < a.p.width - a.p.left; ++x)
            if (a.get(x, y) != b.get(x, y))
                return testing::PrintToString(a.get(x, y)) + " vs " + testing::PrintToString(b.get(x, y)) +
                       " at inner (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

TEST(LevelFilter, ParametersFromTheModeByte)
{
    struct Case
    {
        int mode, kind, level, band;
        // Compared below with block size, search radius, extension, flat factor and distance
        // scale, in this order. Throughout the table, bit 1 of the mode decides the block size:
        // set gives 8, clear gives 4. The flat factor follows the level and the distance scale the
        // band: the row for mode 0x22, level 1 and band 0 has F = 8 but still T = 4.
        int B, Rs, Re, F, T;
    } cases[] = {
        // nibble 2 (the mode words of the front)
        {0x22, 0, 0, 0, 8, 1, 2, 0, 4},
        {0x20, 0, 1, 1, 4, 1, 2, 0, 8},
        {0x21, 1, 2, 2, 4, 1, 0, 4, 12}, // bit 0: T = 2^(s+2) - 2^s
        {0x26, 1, 0, 0, 8, 0, 0, 12, 4}, // bit 2: no block matching
        {0x26, 0, 0, 0, 8, 0, 0, 0, 4},
        {0x23, 1, 3, 3, 8, 1, 0, 1, 24},
        {0x22, 1, 1, 0, 8, 1, 2, 8, 4},
        // nibble 1
        {0x13, 0, 0, 0, 8, 3, 0, 8, 2},
        {0x13, 0, 1, 1, 8, 3, 0, 4, 8},
        {0x13, 0, 2, 2, 8, 3, 0, 0, 16},
        {0x11, 1, 1, 1, 4, 3, 0, 6, 8},
        {0x15, 1, 3, 0, 4, 1, 3, 1, 4},
        {0x12, 1, 0, 0, 8, 3, 0, 0, 4}, // bit 0 clear: no flatness test
        {0x16, 0, 0, 0, 8, 1, 3, 0, 2},
        {0x10, 0, 3, 1, 4, 3, 0, 0, 8},
        // levels outside 0..3
        {0x23, 1, 4, 0, 8, 1, 0, 0, 0},
        {0x13, 0, -1, 0, 8, 3, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mode 0x" << c.mode << std::dec << " kind " << c.kind
                                        << " level " << c.level << " band " << c.band);
        nr_level_params lp = levelParams(c.mode, 100, c.kind, c.level);
        nr_block_params bp{};
        ASSERT_EQ(nr_block_params_derive(&lp, c.band, &bp), 0);
        EXPECT_EQ(bp.block_size, c.B);
        EXPECT_EQ(bp.search_radius, c.Rs);
        EXPECT_EQ(bp.extension, c.Re);
        EXPECT_EQ(bp.flat_factor, c.F);
        EXPECT_EQ(bp.distance_scale, c.T);
        EXPECT_EQ(bp.keep, 100);
    }
}

TEST(LevelFilter, StatusCodesAndPlanesLeftAlone)
{
    TestPlane base(8, 8, NR_PLANE_U8);
    // A varied pattern, so that any smoothing by a call that should do nothing would alter the
    // bytes.
    base.fill([](int x, int y) { return (x * 37 + y * 11) & 0xff; });
    const TestMap map(base, 40);
    TestPlane narrow(8, 8, NR_PLANE_U8, 4);
    TestPlane smallMapPlane(2, 2, NR_PLANE_U8, 2);
    nr_noise_map smallMap{};
    smallMap.plane = smallMapPlane.p;
    nr_noise_map badBand = map.m;
    badBand.band = 4;
    TestPlane other(9, 8, NR_PLANE_U8);
    TestPlane odd(8, 8, 0x30);
    struct Case
    {
        const char *name;
        int mode, keep;
        TestPlane *src;
        const nr_noise_map *map;
        TestPlane *dst; // null: in place
        int status;
    } cases[] = {
        {"high nibble 0", 0x00, 0, &base, &map.m, nullptr, 0},
        {"high nibble 0, no map", 0x02, 0, &base, nullptr, nullptr, 0},
        {"high nibble 3", 0x30, 0, &base, &map.m, nullptr, NR_ERR_FILTER},
        {"high nibble 15", 0xf2, 0, &base, &map.m, nullptr, NR_ERR_FILTER},
        {"keep 256 before the mode check", 0x30, 256, &base, &map.m, nullptr, 0},
        {"no map", 0x22, 0, &base, nullptr, nullptr, NR_ERR_ARGUMENT},
        {"margins below 8", 0x22, 0, &narrow, &map.m, nullptr, NR_ERR_ARGUMENT},
        {"map smaller than the block grid", 0x22, 0, &base, &smallMap, nullptr, NR_ERR_ARGUMENT},
        {"band number 4", 0x22, 0, &base, &badBand, nullptr, NR_ERR_ARGUMENT},
        {"destination of another size", 0x22, 0, &base, &map.m, &other, NR_ERR_ARGUMENT},
        {"layout word not filtered", 0x22, 0, &odd, &map.m, nullptr, 0},
    };
    for (const Case &c : cases) {
        // The cases share their source planes, so each one works on a private copy.
        TestPlane src(*c.src);
        const TestPlane before(src);
        nr_level_params lp = levelParams(c.mode, c.keep);
        nr_plane *dst = c.dst ? &c.dst->p : &src.p;
        EXPECT_EQ(nr_level_filter(nullptr, &src.p, c.map, &lp, dst), c.status) << c.name;
        // Holds for the cases with status 0 too: a high nibble of 0, a keep factor of 256 and an
        // unknown layout word succeed without touching the samples.
        EXPECT_EQ(src.bytes, before.bytes) << c.name;
    }
    nr_level_params lp = levelParams(0x22, 0);
    EXPECT_EQ(nr_level_filter(nullptr, nullptr, &map.m, &lp, &base.p), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_level_filter(nullptr, &base.p, &map.m, nullptr, &base.p), NR_ERR_ARGUMENT);
}

TEST(LevelFilter, KeepFactor256CopiesToAnotherPlane)
{
    for (uint32_t layout : {uint32_t(NR_PLANE_U8), uint32_t(NR_PLANE_S8)}) {
        // The destination starts at 0x55, so a sample that was not copied would show. The
        // comparison includes the margins, which must be copied as well.
        TestPlane src(8, 8, layout), dst(8, 8, layout, 8, 0x55);
        src.fill([](int x, int y) { return x * 5 - y * 3; });
        const TestPlane before(src);
        const TestMap map(src, 50);
        nr_level_params lp = levelParams(0x22, 256);
        ASSERT_EQ(nr_level_filter(nullptr, &src.p, &map.m, &lp, &dst.p), 0);
        EXPECT_EQ(firstDifference(dst, before), "");
        EXPECT_EQ(src.bytes, before.bytes);
    }
}

TEST(LevelFilter, NoiseValueZeroAndUniformPlanesStayUnchanged)
{
    // Candidate counts follow from the parameters: a radius of 3 gives 7 x 7 = 49, and a radius of
    // 1 gives 9 plus 3 for each extension step, so 18 for three steps and 15 for two. More than 16
    // candidates switch the filter to another way of dividing.
    struct Case
    {
        const char *name;
        int mode, kind, noise;
        bool uniform;
    } cases[] = {
        {"noise 0, matching", 0x22, 0, 0, false},
        {"noise 0, flat test", 0x26, 1, 0, false},
        {"noise 0, more than 16 candidates", 0x12, 0, 0, false},
        {"uniform, flat mean", 0x26, 1, 200, true},
        {"uniform, block matching", 0x22, 0, 30, true},
        {"uniform, 49 candidates", 0x12, 0, 30, true},
        {"uniform, coarse search with 18 candidates", 0x14, 0, 30, true},
    };
    for (const Case &c : cases)
        for (uint32_t layout : {uint32_t(NR_PLANE_U8), uint32_t(NR_PLANE_S8)}) {
            SCOPED_TRACE(testing::Message() << c.name << (layout == NR_PLANE_S8 ? " signed" : " unsigned"));
            TestPlane plane(8, 8, layout);
            // A uniform area must survive the weighted mean exactly. The upper limit 255 and a
            // negative value expose rounding that drifts by one. In the other pattern the 0x7f
            // mask keeps samples within 0 to 127, which read the same in both layouts.
            if (c.uniform)
                plane.fill([&](int, int) { return layout == NR_PLANE_S8 ? -77 : 255; });
            else
                plane.fill([](int x, int y) { return (x * 73 + y * 151) & 0x7f; });
            const TestPlane before(plane);
            const TestMap map(plane, c.noise);
            ASSERT_EQ(filter(plane, map, levelParams(c.mode, 0, c.kind)), 0);
            EXPECT_EQ(firstDifference(plane, before), "");
        }
}

// A checkerboard of two values: window mean and variance 4, so a flat block becomes
// its mean blended with the keep factor.
TEST(LevelFilter, FlatBlocksBecomeTheirMean)
{
    struct Case
    {
        const char *name;
        uint32_t layout;
        int low, high, keep, noise, band, edge;
        // Worked for 100 and 104 with keep 128: the mean is 102, and the low sample becomes 102 +
        // ((-2 x 128 + 128) >> 8) = 101, the high one 102 + (384 >> 8) = 103. For -3 and 2 the
        // mean of -0.5 is rounded to 0.
        int expectLow, expectHigh; // inside the blocks; the rest keeps low/high
    } cases[] = {
        {"unsigned, keep 0", NR_PLANE_U8, 100, 104, 0, 1, 0, 0, 102, 102},
        {"unsigned, keep 128", NR_PLANE_U8, 100, 104, 128, 1, 0, 0, 101, 103},
        {"signed, keep 0", NR_PLANE_S8, -3, 2, 0, 1, 0, 0, 0, 0},
        {"signed, keep 128", NR_PLANE_S8, -3, 2, 128, 1, 0, 0, -1, 1},
        {"signed mean rounds down", NR_PLANE_S8, -9, -5, 0, 1, 0, 0, -7, -7},
        // threshold (12 n) >> s: 3 is below the variance 4, 6 is not
        {"threshold below the variance", NR_PLANE_U8, 100, 104, 0, 1, 2, 0, 100, 104},
        {"threshold above the variance", NR_PLANE_U8, 100, 104, 0, 2, 2, 0, 102, 102},
        {"edge 255 skips the flat test", NR_PLANE_U8, 100, 104, 0, 50, 0, 255, 100, 104},
        {"edge 254 does not", NR_PLANE_U8, 100, 104, 0, 50, 0, 254, 102, 102},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane plane(8, 8, c.layout);
        plane.fill([&](int x, int y) { return ((x + y) & 1) ? c.high : c.low; });
        const TestMap map(plane, c.noise, c.band);
        TestPlane edges(8, 8, NR_PLANE_U8, 8, c.edge);
        // Chrominance level 0 with 0x26: flat test with F = 12, no block matching.
        nr_level_params lp = levelParams(0x26, c.keep, 1, 0);
        // Block matching is off in this mode, so a block that fails the flat test, or skips it
        // because of edge value 255, keeps its samples.
        lp.edges = &edges.p;
        ASSERT_EQ(filter(plane, map, lp), 0);
        // 8 mod 8 < 4: the blocks start 4 samples early and cover -4..11.
        for (int y = -8; y < 16; ++y)
            for (int x = -8; x < 16; ++x) {
                const bool inBlocks = x >= -4 && x < 12 && y >= -4 && y < 12;
                const bool high = (x + y) & 1;
                const int expected = inBlocks ? (high ? c.expectHigh : c.expectLow) : (high ? c.high : c.low);
                ASSERT_EQ(plane.get(x, y), expected) << "at " << x << ", " << y;
            }
    }
}

// Inner widths 20 and 18 with B = 8: a column ramp turned flat shows where the blocks
// start (each block becomes its mean 54 + first column).
TEST(LevelFilter, BlockPhaseFollowsTheRemainder)
{
    struct Case
    {
        int width;
        // The first block starts half a block early when the inner size modulo 8 is below 4. 20
        // leaves 4, so blocks start at 0; 18 leaves 2, so they start at -4.
        std::vector<int> starts;
    } cases[] = {{20, {0, 8, 16}}, {18, {-4, 4, 12}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "inner width " << c.width);
        TestPlane plane(c.width, 8, NR_PLANE_U8);
        // Over the eight columns from s the mean is 50 + s + 3.5, rounded to 54 + s. The ramp's
        // variance of 5.25 is far below the threshold of 12 x 100, so the blocks count as flat.
        plane.fill([](int x, int) { return 50 + x; });
        const TestMap map(plane, 100);
        ASSERT_EQ(filter(plane, map, levelParams(0x26, 0, 1, 0)), 0);
        for (int x = -8; x < c.width + 8; ++x) {
            int expected = 50 + x;
            for (int s : c.starts)
                if (x >= s && x < s + 8)
                    expected = 54 + s;
            EXPECT_EQ(plane.get(x, 0), expected) << "column " << x;
            // The inner height of 8 makes the first block row start at -4, which leaves row -6
            // outside.
            EXPECT_EQ(plane.get(x, -6), 50 + x) << "column " << x << " above the blocks";
        }
    }
}

// Luminance with a coarser level: a flat block becomes the coarser level enlarged by
// two. With the coarse ramp 40 + 4X the enlargement is 40 + 2x at every fine x.
TEST(LevelFilter, FlatBlocksFromTheCoarserLevel)
{
    struct Case
    {
        const char *name;
        int mode; // nibble 1, bit 0: luminance level 0 has F = 8
        uint32_t layout;
        int keep;
        bool flatFine;  // the B = 4 test looks at the fine window
        int first, end; // blocks cover inner -4..11 for B = 8, -2..9 for B = 4
        bool expectEnlarged;
    } cases[] = {
        {"B 8, keep 0", 0x13, NR_PLANE_U8, 0, false, -4, 12, true},
        {"B 8, keep 64", 0x13, NR_PLANE_U8, 64, false, -4, 12, true},
        {"B 8, signed plane unchanged", 0x13, NR_PLANE_S8, 0, false, -4, 12, false},
        {"B 4, keep 0", 0x11, NR_PLANE_U8, 0, true, -2, 10, true},
        {"B 4, keep 200", 0x11, NR_PLANE_U8, 200, true, -2, 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane plane(8, 8, c.layout);
        // The constant 77 is odd while the enlargement 40 + 2x is even, so each replaced sample
        // differs from the fine one.
        if (c.flatFine)
            plane.fill([](int, int) { return 77; });
        else
            plane.fill([](int x, int y) { return 60 + ((x * 29 + y * 53) % 41); });
        const TestPlane before(plane);
        TestPlane coarse(4, 4, NR_PLANE_U8);
        coarse.fill([](int X, int) { return 40 + 4 * X; });
        // Coarse window variance 84 needs t >= 84 * 4 on the coarse level: 8 n >= 336.
        const TestMap map(plane, 50);
        nr_level_params lp = levelParams(c.mode, c.keep, 0, 0);
        lp.coarser = &coarse.p;
        ASSERT_EQ(filter(plane, map, lp), 0);
        if (!c.expectEnlarged) {
            EXPECT_EQ(firstDifference(plane, before), "");
            continue;
        }
        for (int y = -8; y < 16; ++y)
            for (int x = -8; x < 16; ++x) {
                const int v = before.get(x, y);
                int expected = v;
                if (x >= c.first && x < c.end && y >= c.first && y < c.end) {
                    // Keep 64 at (0, 0) as an example: the fine sample is 60 and the enlarged one
                    // 40, so the result is 40 + ((20 x 64 + 128) >> 8) = 45. The shift rounds
                    // towards minus infinity for negative differences too.
                    const int u = 40 + 2 * x;
                    expected = u + (((v - u) * c.keep + 128) >> 8);
                }
                ASSERT_EQ(plane.get(x, y), expected) << "at " << x << ", " << y;
            }
    }
}

// One block filtered (the noise map is 0 elsewhere), with a spike of +-64 at inner
// (7, 7) over a constant plane: every shifted window differs by SAD 128, distance
// 256, weight 12 at the chosen noise value; the centre weighs 16. The ring search
// keeps its first candidate (-1, -1) because later ties are not strictly smaller,
// so the extension walks towards (-R, -R) and the spike reappears where
// (3 - dx, 3 - dy) of a chosen offset lies in the block.
TEST(LevelFilter, BlockMatchingByHand)
{
    struct Case
    {
        const char *name;
        // The noise value is matched to the mode's distance scale: 4 x 256 / 8 and 2 x 256 / 4
        // both give 128. Distance 256 then becomes the table index (256 x 128) >> 13 = 4, whose
        // weight is 12.
        int mode, noise;
        uint32_t layout;
        int base, spike, keep;
        // With J = 184, a shifted hit adds 64 x 12 / 184 = 4.2 and the centre 64 x 16 / 184 = 5.6,
        // rounded to 104 and 106. Keep 128 then moves the centre halfway to its old value 164: 106
        // + ((58 x 128 + 128) >> 8) = 135. Signed sums round down after adding J / 2, so -1024
        // gives -6.
        int background, hit, centre;
    } cases[] = {
        // 15 candidates: 16-bit stage; J = 16 + 14 * 12 = 184
        {"0x22 unsigned", 0x22, 8, NR_PLANE_U8, 100, 64, 0, 100, 104, 106},
        {"0x22 unsigned, keep 128", 0x22, 8, NR_PLANE_U8, 100, 64, 128, 100, 102, 135},
        {"0x22 signed", 0x22, 8, NR_PLANE_S8, 0, -64, 0, 0, -4, -6},
        // 18 candidates: 32-bit sums, J = 16 + 17 * 12 = 220, reciprocal of 2^32 - 1
        {"0x16 unsigned", 0x16, 4, NR_PLANE_U8, 100, 64, 0, 100, 103, 105},
        {"0x16 signed", 0x16, 4, NR_PLANE_S8, 0, -64, 0, 0, -3, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestPlane plane(8, 8, c.layout);
        plane.fill([&](int, int) { return c.base; });
        plane.set(7, 7, c.base + c.spike);
        const TestPlane before(plane);
        TestMap map(plane, 0);
        map.set(8, 8, c.noise); // centre of the block at inner (4, 4)
        ASSERT_EQ(filter(plane, map, levelParams(c.mode, c.keep, 0, 0)), 0);
        // The farthest offset is the search radius of 1 plus the extension steps, two for 0x22 and
        // three for 0x16.
        const int R = c.mode == 0x22 ? 3 : 4;
        std::vector<std::pair<int, int>> offsets;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                offsets.push_back({dx, dy});
        // An extension step adds the next diagonal offset and the two beside it that are one
        // sample nearer to the centre on one axis.
        for (int k = 2; k <= R; ++k)
            offsets.insert(offsets.end(), {{-k, -k}, {-k + 1, -k}, {-k, -k + 1}});
        for (int y = -8; y < 16; ++y)
            for (int x = -8; x < 16; ++x) {
                int expected = before.get(x, y);
                if (x >= 4 && x < 12 && y >= 4 && y < 12) {
                    const int c0 = x - 4, r0 = y - 4;
                    expected = c.background;
                    for (auto [dx, dy] : offsets)
                        if (c0 == 3 - dx && r0 == 3 - dy)
                            expected = dx == 0 && dy == 0 ? c.centre : c.hit;
                }
                ASSERT_EQ(plane.get(x, y), expected) << "at " << x << ", " << y;
            }
    }
}

// B = 4 with more than 16 candidates: (A + J / 2) / J, rounded down for signed sums
// as on the other paths (-658 / 220 gives -3, not the truncated -2), so that a
// uniform negative area is left as it is.
TEST(LevelFilter, SmallBlocksWithMoreThanSixteenCandidates)
{
    struct Case
    {
        uint32_t layout;
        int base, spike, background, hit, centre;
    } cases[] = {{NR_PLANE_U8, 100, 64, 100, 103, 105}, {NR_PLANE_S8, 0, -64, 0, -3, -5}};
    for (const Case &c : cases) {
        TestPlane plane(8, 8, c.layout);
        plane.fill([&](int, int) { return c.base; });
        plane.set(3, 3, c.base + c.spike);
        TestMap map(plane, 0);
        map.set(4, 4, 4); // the block at inner (2, 2); window (0..7, 0..7)
        ASSERT_EQ(filter(plane, map, levelParams(0x14, 0, 0, 0)), 0);
        std::vector<std::pair<int, int>> offsets;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                offsets.push_back({dx, dy});
        for (int k = 2; k <= 4; ++k)
            offsets.insert(offsets.end(), {{-k, -k}, {-k + 1, -k}, {-k, -k + 1}});
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) {
                // The spike at (3, 3) is sample (1, 1) of the block that starts at (2, 2). A
                // candidate brings it in where the sample position plus the offset equals 3 on
                // both axes.
                int expected = c.background;
                for (auto [dx, dy] : offsets)
                    if (col + 2 + dx == 3 && r + 2 + dy == 3)
                        expected = dx == 0 && dy == 0 ? c.centre : c.hit;
                EXPECT_EQ(plane.get(2 + col, 2 + r), expected) << "block sample " << col << ", " << r;
            }
        EXPECT_EQ(plane.get(1, 1), c.base);
    }
}

// A slow whole-plane model of the block-matching path, reading the plane directly.
void referenceMatch(TestPlane &plane, const std::function<int(int, int)> &noise,
                    const std::function<int(int, int)> &edge, int mode, int keep, int band)
{
    nr_level_params lp = levelParams(mode, keep, 0, 0);
    nr_block_params bp{};
    ASSERT_EQ(nr_block_params_derive(&lp, band, &bp), 0);
    // The model has no flat test, so it is valid just for settings whose flat factor is 0;
    // otherwise it would match blocks that the filter replaces by a mean.
    ASSERT_EQ(bp.flat_factor, 0);
    const int B = bp.block_size, h = B / 2, Rs = bp.search_radius, Re = bp.extension;
    const bool sgn = plane.isSigned();
    const int W = plane.innerW(), H = plane.innerH();
    // For a size of 21 the remainder 5 gives a start of 0, and for 19 the remainder 3 gives -4.
    auto start = [&](int n) { return (n % B < h ? -h : 0); };
    // Weight by scaled distance: 16 for an exact match, falling to 1 at index 55 and 0 from 56 on.
    static const int table[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4,
                                  4,  4,  4,  3,  3,  3,  3,  3,  2,  2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
                                  1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    // Blocks run left to right within rows from the top, and each is written back before the next
    // is read. Later windows therefore see filtered samples, and another visiting order would give
    // different results.
    for (int by = start(H); by < H; by += B)
        for (int bx = start(W); bx < W; bx += B) {
            const int n = noise(bx + h, by + h), e = edge(bx + h, by + h);
            // Leaves the block as it is, and also keeps the strength below from being zero: with n
            // of at least 1 and an edge value of at least 0, (n x (e + 64)) >> 6 is at least n.
            if (n == 0)
                continue;
            // Distances are measured over 8 x 8 samples for either block size. For B = 4 that
            // window starts two samples before the block, so the block sits in its middle.
            const int wx = B == 8 ? bx : bx - 2, wy = B == 8 ? by : by - 2;
            auto dist = [&](int dx, int dy) {
                long sad = 0;
                for (int r = 0; r < 8; ++r)
                    for (int k = 0; k < 8; ++k)
                        sad += std::abs(plane.get(wx + dx + k, wy + dy + r) - plane.get(wx + k, wy + r));
                return long(sad * sad / 64);
            };
            // The unshifted block comes first with distance 0 and hence weight 16, so the weight
            // sum J cannot be zero in the divisions further down.
            std::vector<std::array<long, 3>> cand = {{0, 0, 0}};
            // Best candidate on the outer ring of the search, from which the extension goes on.
            // The strict comparison keeps the first one in scan order when distances tie.
            std::array<long, 3> ring = {0, 0, long(INT32_MAX)};
            for (int dy = -Rs; dy <= Rs; ++dy)
                for (int dx = -Rs; dx <= Rs; ++dx) {
                    if (!dx && !dy)
                        continue;
                    const long d = dist(dx, dy);
                    cand.push_back({dx, dy, d});
                    if ((std::abs(dx) == Rs || std::abs(dy) == Rs) && d < ring[2])
                        ring = {dx, dy, d};
                }
            // Moves a coordinate away from zero for a positive step and towards it for a negative
            // one; zero stays zero, so an axis without a shift keeps none.
            auto sgnStep = [](long v, long s) { return v > 0 ? v + s : v < 0 ? v - s : 0; };
            for (int s = 0; s < Re; ++s) {
                const long x = sgnStep(ring[0], 1), y = sgnStep(ring[1], 1);
                std::array<long, 3> p0 = {x, y, dist(x, y)}, p1, p2;
                // The two side candidates lie beside the new point, across the main direction.
                // From (1, 0) the step goes to (2, 0) with (2, -1) and (2, 1); from (-1, -1) it
                // goes to (-2, -2) with (-1, -2) and (-2, -1).
                if (std::abs(y) < std::abs(x))
                    p1 = {x, y - 1, 0}, p2 = {x, y + 1, 0};
                else if (std::abs(y) > std::abs(x))
                    p1 = {x - 1, y, 0}, p2 = {x + 1, y, 0};
                else
                    p1 = {sgnStep(x, -1), y, 0}, p2 = {x, sgnStep(y, -1), 0};
                p1[2] = dist(p1[0], p1[1]);
                p2[2] = dist(p2[0], p2[1]);
                cand.insert(cand.end(), {p0, p1, p2});
                // All three points stay in the candidate list, but the nearest in distance is
                // where the next step starts. The outward point wins a tie, because the side
                // points must be strictly better.
                ring = p0;
                if (p1[2] < ring[2])
                    ring = p1;
                if (p2[2] < ring[2])
                    ring = p2;
            }
            // The edge value raises the strength: n = 8 stays 8 at edge 0 and becomes (8 x 319) >>
            // 6 = 39 at edge 255. A higher strength gives a smaller K, so equal distances get
            // larger weights.
            const long strength = (long(n) * (e + 64)) >> 6;
            // Adding half the strength rounds the quotient to the nearest integer.
            const long K = (256L * bp.distance_scale + strength / 2) / strength;
            long J = 0;
            std::vector<long> w;
            for (auto &c : cand) {
                const long p = (c[2] * K) >> 13;
                w.push_back(p < 64 ? table[p] : 0);
                J += w.back();
            }
            // Results are gathered first, because shifted candidates overlap the block itself;
            // writing samples straight back would change the sums of the remaining ones.
            std::vector<int> out(B * B);
            for (int r = 0; r < B; ++r)
                for (int k = 0; k < B; ++k) {
                    long A = 0;
                    for (size_t i = 0; i < cand.size(); ++i)
                        A += w[i] * plane.get(bx + k + int(cand[i][0]), by + r + int(cand[i][1]));
                    double u;
                    // Three forms of the same rounded division, by a 16-bit reciprocal, by a
                    // 32-bit one or exact. Truncated reciprocals can land one lower than the exact
                    // quotient, so each path needs its own form to match to the last bit.
                    if (cand.size() <= 16)
                        u = std::floor(double((A + J / 2) * (65535 / J)) / 65536.0);
                    else if (B == 8)
                        u = std::floor(double((A + J / 2)) * double(4294967295L / J) / 4294967296.0);
                    else
                        u = std::floor(double(J / 2 + A) / double(J));
                    const long v = plane.get(bx + k, by + r);
                    const long ul = long(u);
                    // Floor instead of truncation copies the arithmetic shift for negative
                    // differences: a difference of -4 with keep 128 gives -1.5, which becomes -2.
                    long res = ul + long(std::floor(double((v - ul) * keep + 128) / 256.0));
                    res = sgn ? std::clamp(res, -128L, 127L) : std::clamp(res, 0L, 255L);
                    out[r * B + k] = int(res);
                }
            for (int r = 0; r < B; ++r)
                for (int k = 0; k < B; ++k)
                    plane.set(bx + k, by + r, out[r * B + k]);
        }
}

TEST(LevelFilter, BlockMatchingEqualsASlowModel)
{
    // These modes have flat factor 0 for luminance level 0, which the model requires. 0x13, for
    // one, has 8 there and would stop it.
    const int modes[] = {0x22, 0x20, 0x21, 0x12, 0x10, 0x14, 0x16};
    struct Size
    {
        // 21 x 19 starts its 8-sample blocks at 0 across and at -4 down, and 8 x 6 starts them at
        // -4 across and at 0 down, so both phases occur on both axes.
        int w, h;
    } sizes[] = {{24, 24}, {21, 19}, {8, 6}};
    for (int mode : modes)
        for (uint32_t layout : {uint32_t(NR_PLANE_U8), uint32_t(NR_PLANE_S8)})
            for (const Size &s : sizes)
                for (int keep : {0, 90}) {
                    SCOPED_TRACE(testing::Message() << std::hex << "mode 0x" << mode << std::dec << " "
                                                    << (layout == NR_PLANE_S8 ? "signed " : "unsigned ")
                                                    << s.w << " x " << s.h << " keep " << keep);
                    TestPlane plane(s.w, s.h, layout);
                    cv::RNG rng(uint64_t(mode * 131 + s.w * 7 + keep));
                    const int lo = layout == NR_PLANE_S8 ? -40 : 60;
                    // A ramp with up to 23 of noise on top stays well inside either sample range,
                    // so the final clamp does not hide differences.
                    plane.fill([&](int x, int y) { return lo + (x + y) + int(rng.uniform(0, 24)); });
                    TestPlane expected(plane);
                    // Band 1 must equal the band handed to the model below, since the distance
                    // scale depends on it.
                    TestMap map(plane, 0, 1);
                    TestPlane edges(s.w, s.h, NR_PLANE_U8);
                    for (int y = -8; y < s.h + 8; ++y)
                        for (int x = -8; x < s.w + 8; ++x) {
                            // The zeros scattered over the map make some blocks skip, so their
                            // unfiltered samples enter the windows of their neighbours.
                            map.set(x, y, (x * 3 + y * 5) % 7 == 0 ? 0 : 5 + (x * 7 + y) % 30);
                            edges.set(x, y, (x * 11 + y * 13) % 256);
                        }
                    referenceMatch(
                        expected, [&](int x, int y) { return map.plane.get(x, y); },
                        [&](int x, int y) { return edges.get(x, y); }, mode, keep, 1);
                    nr_level_params lp = levelParams(mode, keep, 0, 0);
                    lp.edges = &edges.p;
                    ASSERT_EQ(filter(plane, map, lp), 0);
                    ASSERT_EQ(firstDifference(plane, expected), "");
                }
}

TEST(LevelFilter, NoiseMapOnACoarserGrid)
{
    // Shift 4: block centre c reads grid (c + 8) >> 4, so centres 8 and 16 share grid
    // position 1 and centre 0 reads 0. Blocks of an inner 16 start at -4, 4 and 12.
    TestPlane plane(16, 16, NR_PLANE_U8);
    plane.fill([](int x, int y) { return ((x + y) & 1) ? 104 : 100; });
    TestPlane grid(8, 8, NR_PLANE_U8);
    nr_noise_map map{};
    map.plane = grid.p;
    map.shift_x = map.shift_y = 4;
    grid.set(1, 0, 50);
    nr_level_params lp = levelParams(0x26, 0, 1, 0);
    ASSERT_EQ(nr_level_filter(nullptr, &plane.p, &map, &lp, &plane.p), 0);
    for (int y = -8; y < 24; ++y)
        for (int x = -8; x < 24; ++x) {
            // Just grid position (1, 0) carries noise. Across, the centres 8 and 16 read it, so
            // the blocks starting at 4 and 12 change, columns 4 to 19; down, centre 0 alone reads
            // row 0, which is rows -4 to 3.
            const bool inBlock = x >= 4 && x < 20 && y >= -4 && y < 4;
            ASSERT_EQ(plane.get(x, y), inBlock ? 102 : ((x + y) & 1 ? 104 : 100)) << x << ", " << y;
        }
}

TEST(LevelFilter, DistanceEqualsAnL1Oracle)
{
    cv::RNG rng(3);
    for (uint32_t layout : {uint32_t(NR_PLANE_U8), uint32_t(NR_PLANE_S8)})
        for (int trial = 0; trial < 50; ++trial) {
            const int type = layout == NR_PLANE_S8 ? CV_8S : CV_8U;
            // The matrices differ in width, so the two pitches differ, and the shifting windows
            // below start at varying addresses.
            cv::Mat a(11, 13, type), b(9, 10, type);
            rng.fill(a, cv::RNG::UNIFORM, layout == NR_PLANE_S8 ? -128 : 0,
                     layout == NR_PLANE_S8 ? 128 : 256);
            rng.fill(b, cv::RNG::UNIFORM, layout == NR_PLANE_S8 ? -128 : 0,
                     layout == NR_PLANE_S8 ? 128 : 256);
            // 64 samples that differ by 255 sum to 16,320; squared and divided by 64 this is
            // 4,161,600, which fits in 32 bits.
            if (trial == 0) { // the largest distance
                a.setTo(layout == NR_PLANE_S8 ? 127 : 0);
                b.setTo(layout == NR_PLANE_S8 ? -128 : 255);
            }
            const cv::Rect ra(trial % 5, trial % 3, 8, 8), rb(trial % 2, 1, 8, 8);
            const double l1 = cv::norm(a(ra), b(rb), cv::NORM_L1);
            const int32_t expected = int32_t((int64_t(l1) * int64_t(l1)) >> 6);
            EXPECT_EQ(nr_block_distance(a(ra).data, int(a.step), b(rb).data, int(b.step), layout), expected);
        }
    uint8_t x[64] = {}, y[64];
    std::fill_n(y, 64, 9);
    // A layout word that is not supported gives distance 0 even though the blocks differ.
    EXPECT_EQ(nr_block_distance(x, 8, y, 8, 0x30), 0);

    // Stats: sum and 4096 times the variance.
    struct Case
    {
        uint32_t layout;
        // Half the samples take each value: 32 x 204 = 6,528 and 4 x 4,096 = 16,384; for -3 and 2
        // the sum is -32 and 6.25 x 4,096 = 25,600. The scale of 64 x 64 keeps the spread an
        // integer.
        int low, high, sum, spread;
    } cases[] = {{NR_PLANE_U8, 100, 104, 6528, 16384}, {NR_PLANE_S8, -3, 2, -32, 25600}};
    for (const Case &c : cases) {
        uint8_t w[64];
        for (int i = 0; i < 64; ++i)
            w[i] = uint8_t((((i / 8) + i) & 1 ? c.high : c.low) & 0xff);
        int32_t sum = 0, spread = 0;
        nr_block_stats(w, 8, &sum, &spread, c.layout);
        EXPECT_EQ(sum, c.sum);
        EXPECT_EQ(spread, c.spread);
    }
}

double psnr(const cv::Mat &a, const cv::Mat &b)
{
    return cv::PSNR(a, b);
}

// One luma level of a photo-like scene with Gaussian noise of sigma 5 and a
// constant noise map, filtered with the front's level-0 byte 0x22.
TEST(LevelFilter, QualityOnOneLumaLevel)
{
    const int N = 512;
    cv::Mat clean(N, N, CV_8U);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
            clean.at<uint8_t>(y, x) =
                nrtest::YuyvImage::sat(nrtest::photoScene((x + 0.5) / N, (y + 0.5) / N).y);
    // Edges and texture: a few hard shapes and a fine stripe field.
    cv::rectangle(clean, {60, 300, 120, 90}, 210, cv::FILLED);
    cv::circle(clean, {380, 150}, 60, 30, cv::FILLED);
    for (int x = 250; x < 450; x += 6)
        cv::line(clean, {x, 330}, {x + 30, 480}, 170, 2);
    cv::Mat noise(N, N, CV_32F), noisyF;
    cv::RNG(21).fill(noise, cv::RNG::NORMAL, 0, 5);
    clean.convertTo(noisyF, CV_32F);
    cv::Mat noisy;
    // The conversion rounds and clamps to 0 to 255, so the noisy image holds valid samples.
    cv::Mat(noisyF + noise).convertTo(noisy, CV_8U);

    TestPlane plane(N, N, NR_PLANE_U8);
    cv::Mat padded;
    // The filter reads up to 8 samples outside the inner area, so the margins get mirrored image
    // content instead of zeros, which would disturb the matching near the borders.
    cv::copyMakeBorder(noisy, padded, 8, 8, 8, 8, cv::BORDER_REFLECT_101);
    // The padded image already includes the margins, so rows go to the start of the plane and not
    // to its inner origin. They are copied one at a time because the two pitches may differ.
    for (int y = 0; y < padded.rows; ++y)
        std::memcpy(plane.p.data + size_t(y) * plane.p.pitch, padded.ptr(y), size_t(padded.cols));
    // The matrix merely wraps the plane's memory, so it is cloned to give a result that later
    // changes to the plane cannot alter.
    auto inner = [&](TestPlane &p) { return cv::Mat(N, N, CV_8U, p.ptr(0, 0), size_t(p.p.pitch)).clone(); };
    const double before = psnr(noisy, clean);

    // Strength 0: keep factor 256, nothing changes.
    TestPlane untouched(plane);
    const TestMap map(plane, 24);
    ASSERT_EQ(filter(untouched, map, levelParams(0x22, 256)), 0);
    EXPECT_EQ(untouched.bytes, plane.bytes);
    EXPECT_DOUBLE_EQ(psnr(inner(untouched), clean), before);

    TestPlane filtered(plane);
    ASSERT_EQ(filter(filtered, map, levelParams(0x22, 0)), 0);
    const double after = psnr(inner(filtered), clean);
    // The filter must gain at least 2 dB despite the hard shapes and stripes, which smoothing
    // alone would blur.
    EXPECT_GE(after, before + 2.0) << "before " << before << " dB";
}

TEST(LevelFilter, RelatedBlockOperations)
{
    // Candidate list.
    int32_t offsets[8], distances[4], count = 0;
    // Returns the index of the stored entry and then raises the count. Offsets are kept as pairs,
    // so entry 1 occupies positions 2 and 3.
    EXPECT_EQ(nr_candidate_push(offsets, distances, &count, 1, -2, 77), 0);
    EXPECT_EQ(nr_candidate_push(offsets, distances, &count, -3, 4, 5), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(offsets[2], -3);
    EXPECT_EQ(offsets[3], 4);
    EXPECT_EQ(distances[1], 5);

    // Balanced distance: quarters with SADs 64, 64, 64, 128 (Q = 320).
    uint8_t a[64], b[64];
    std::fill_n(a, 64, 50);
    for (int i = 0; i < 64; ++i)
        b[i] = uint8_t(50 + ((i / 8 >= 4 && i % 8 >= 4) ? 8 : 4));
    // A quarter holds 16 samples, so differences of 4 and 8 sum to 64 and 128. 320 x 320 / 64 is
    // 1,600, and the factor brings it down to 1,587.
    EXPECT_EQ(nr_block_distance_balanced(a, 8, b, 8, NR_PLANE_U8), (320 * 320 >> 6) * 129 / 130);
    // One quarter far from the others: 32 x smallest < largest.
    for (int i = 0; i < 64; ++i)
        b[i] = uint8_t(50 + ((i / 8 >= 4 && i % 8 >= 4) ? 200 : (i == 0 ? 1 : 0)));
    EXPECT_EQ(nr_block_distance_balanced(a, 8, b, 8, NR_PLANE_U8), INT32_MAX);
    // The fast form scales quarters above 1024 first: 3200 and 1600 become 800 and 400.
    for (int i = 0; i < 64; ++i)
        b[i] = uint8_t(50 + ((i / 8 >= 4 && i % 8 >= 4) ? 200 : 100));
    // Q = 8,000 gives 1,000,000 before the factor. Multiplying that by 3,201 exceeds 32 bits,
    // hence the 64-bit type. The fast form scales the quarters for its factor but still uses the
    // full Q.
    const int64_t Q = 3 * 1600 + 3200;
    EXPECT_EQ(nr_block_distance_balanced(a, 8, b, 8, NR_PLANE_U8), int32_t(((Q * Q) >> 6) * 3201 / 3202));
    EXPECT_EQ(nr_block_distance_balanced_fast(a, 8, b, 8, NR_PLANE_U8), int32_t(((Q * Q) >> 6) * 801 / 802));

    // Blend: f = d 2^17 / c.
    uint8_t x[64], y[64], out[64];
    std::fill_n(x, 64, 100);
    std::fill_n(y, 64, 200);
    // 2^17 = 131,072 is the whole way from the first block to the second.
    nr_block_blend(out, 8, x, 8, y, 8, 1, 4); // f = 32768: a quarter of the way
    EXPECT_EQ(out[0], 125);
    nr_block_blend(x, 8, x, 8, y, 8, 1, 200); // in place, f = 655 < 1024: nothing
    EXPECT_EQ(x[0], 100);
    nr_block_blend(x, 8, x, 8, y, 8, 2, 2); // in place, f = 131072 > 128000: copy
    EXPECT_EQ(x[63], 200);

    // Shift SADs of a block with one column of 10 at x = 3 (9 x 9 area, one more
    // row and column).
    uint8_t blk[10 * 10] = {};
    // The block begins at column 1 of the buffer, which leaves a neighbouring column on both
    // sides; the antidiagonal form compares with the left one.
    for (int r = 0; r < 10; ++r)
        blk[r * 10 + 1 + 3] = 10;
    int32_t halves[2];
    // The rows are identical, so a shift by one row changes nothing.
    EXPECT_EQ(nr_block_shift_sad_vertical(blk + 1, 10, nullptr), 0);
    // With a place for the halves the call returns the plain sum: 8 rows x 2 edges x 10 = 160.
    // With null it returns the squared form, 160 x 160 / 64 = 400.
    EXPECT_EQ(nr_block_shift_sad_horizontal(blk + 1, 10, halves), 160);
    EXPECT_EQ(halves[0], 160); // both edges of the column lie in the left half
    EXPECT_EQ(halves[1], 0);
    EXPECT_EQ(nr_block_shift_sad_horizontal(blk + 1, 10, nullptr), 160 * 160 >> 6);
    EXPECT_EQ(nr_block_shift_sad_diagonal(blk + 1, 10, nullptr), 160 * 160 >> 6);
    EXPECT_EQ(nr_block_shift_sad_antidiagonal(blk + 1, 10, halves), 160);
    EXPECT_EQ(halves[1], 80); // column 4 compares with column 3

    // Word copy.
    uint32_t src[6] = {1, 2, 3, 4, 5, 6}, dst[6] = {};
    // Pitches and width count words: two rows of two words are copied, and the third word of a row
    // stays 0.
    nr_copy_words(dst, 3, src, 3, 2, 2);
    EXPECT_EQ(dst[0], 1u);
    EXPECT_EQ(dst[1], 2u);
    EXPECT_EQ(dst[2], 0u);
    EXPECT_EQ(dst[4], 5u);

    // Weight table.
    nr_weight_table t{};
    ASSERT_EQ(nr_weight_table_get(&t), 0);
    // Has to stop the test on a mismatch, because the checks below index up to entry 56.
    ASSERT_EQ(t.length, 64);
    EXPECT_EQ(t.weights[0], 16);
    EXPECT_EQ(t.weights[37], 2);
    EXPECT_EQ(t.weights[38], 1);
    EXPECT_EQ(t.weights[55], 1);
    EXPECT_EQ(t.weights[56], 0);
    nr_weight_table_release(&t);
    EXPECT_EQ(t.weights, nullptr);
}

} // namespace
