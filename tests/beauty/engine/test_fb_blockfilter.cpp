/*
 * Checks the filter that replaces blocks of a plane by a weighted mean of similar, shifted blocks,
 * from its parts (weight index and table, block cost, derived parameters) up to whole planes. The
 * main check keeps two equal copies of a level, runs the filter on one and a slow model on the
 * other with the same weights and parameters, and compares them sample by sample, margins
 * included. Filtering is in place and in raster order, so later blocks read samples already
 * smoothed; a different order of blocks or of tied candidates can change the result.
 */
#include "fb_blockfilter.h"
#include "fb_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Weights by cost index. Index 55 is the last that still counts; from 56 on the weight is 0, and
// the model treats indices of 64 and more the same way.
const int kTable[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4,
                        4,  4,  4,  3,  3,  3,  3,  3,  2,  2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
                        1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// A level with margins owned by the test.
struct Level
{
    // Owned by this object and freed in the destructor. An implicit copy would share the buffer
    // and free it twice, so tests copy the samples into a second level of the same size instead.
    fb_level l{};
    Level(int w, int h, int margin, uint32_t type)
    {
        const int32_t m[4] = {margin, margin, margin, margin};
        const int32_t size[2] = {w, h};
        fb_level_create(nullptr, &l, type, m, size, w, h);
    }
    ~Level() { fb_level_free(nullptr, &l); }
    int W() const { return l.width - l.left - l.right; }
    int H() const { return l.height - l.top - l.bottom; }
    // Buffer sample by content coordinates.
    uint8_t &at(int x, int y) { return l.data[ptrdiff_t(l.top + y) * l.pitch + l.left + x]; }
    // Takes the whole buffer, margins and row padding included, so comparing two snapshots also
    // catches writes outside the content.
    std::vector<uint8_t> bytes() const
    {
        return std::vector<uint8_t>(l.data, l.data + ptrdiff_t(l.pitch) * l.height);
    }
};

// The pointer in p refers to cells, so a copy would still use the first object's storage. Cells
// begin 4 columns and 4 rows before the content's origin: with rx = ry = 1 the block at (bx, by)
// reads cell (4 + bx, 4 + by).
struct Weights
{
    std::vector<uint8_t> cells;
    fb_weight_plane p{};
    Weights(int w, int h, int rx, int ry, uint8_t value) : cells(size_t(w) * h, value)
    {
        p.data = cells.data();
        p.pitch = w;
        p.width = w;
        p.height = h;
        p.rx = rx;
        p.ry = ry;
    }
    uint8_t &at(int cx, int cy) { return cells[size_t(cy) * p.pitch + cx]; }
};

// Straightforward model of the filter: reads the plane as it stands, clamped to
// the buffer, in plain 64-bit arithmetic.
void referenceFilter(fb_level &lv, const fb_weight_plane &wp, const fb_smooth_params &pr)
{
    const bool sgn = lv.type == FB_SAMPLE_S8;
    const int W = lv.width - lv.left - lv.right, H = lv.height - lv.top - lv.bottom;
    // Clamps to the buffer, not to the content, so margins are read as they stand. For a 4 × 4
    // block at bx = W the window ends at W + 5, and a shift of 3 asks for W + 8, one past an
    // 8-sample margin.
    auto get = [&](int x, int y) {
        const int bx = std::clamp(lv.left + x, 0, lv.width - 1),
                  by = std::clamp(lv.top + y, 0, lv.height - 1);
        const uint8_t v = lv.data[ptrdiff_t(by) * lv.pitch + bx];
        return sgn ? int(int8_t(v)) : int(v);
    };
    // Clamps the value but not the position: blocks can overhang the content by up to 4 samples,
    // so the margins must be at least that wide.
    auto put = [&](int x, int y, int v) {
        lv.data[ptrdiff_t(lv.top + y) * lv.pitch + lv.left + x] =
            sgn ? uint8_t(int8_t(std::clamp(v, -128, 127))) : uint8_t(std::clamp(v, 0, 255));
    };
    const int v = pr.v, R = pr.R, Q = pr.Q;
    // Blocks of 8 start at -4 when the remainder is below 4: width 19 gives -4, 4, 12 and reaches
    // 20, while width 20 gives 0, 8, 16 and reaches 24.
    const int x0 = v == 8 && W % 8 < 4 ? 4 : 0, y0 = v == 8 && H % 8 < 4 ? 4 : 0;
    int sx = 0, sy = 0;
    while ((1 << (sx + 1)) <= wp.rx)
        ++sx;
    while ((1 << (sy + 1)) <= wp.ry)
        ++sy;
    const int hx = sx ? (1 << sx) / 2 : 0, hy = sy ? (1 << sy) / 2 : 0;
    for (int by = -y0; by <= H; by += v)
        for (int bx = -x0; bx <= W; bx += v) {
            // The half cell in hx and hy rounds to the nearest cell, and the 4 keeps the index
            // from going negative: with rx = 4, bx = -4 gives (-4 + 2) >> 2 = -1 and so column 3.
            // Skipping a zero weight leaves the block as it is and also protects the division by S
            // below.
            const int S = wp.data[(4 + ((by + hy) >> sy)) * wp.pitch + 4 + ((bx + hx) >> sx)];
            if (!S)
                continue;
            // The compared window is 8 × 8 for both block sizes; a 4 × 4 block sits in its middle,
            // 2 samples in from the edges.
            const int wx = bx - (8 - v) / 2, wy = by - (8 - v) / 2;
            // Squared sum of absolute differences over 64, read from the plane as earlier blocks
            // left it. It can reach 4,161,600, which times a c of 40,960 passes 32 bits, hence the
            // 64-bit type.
            auto cost = [&](int dx, int dy) {
                int64_t s = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        s += std::abs(get(wx + x, wy + y) - get(wx + x + dx, wy + y + dy));
                return (s * s) >> 6;
            };
            // The block itself comes first: its cost is 0 and its weight 16, so the weight sum
            // cannot be 0. The order of the others matters too, because the refinement starts from
            // the earliest of equal costs.
            std::vector<std::pair<int, int>> offs{{0, 0}};
            if (R == 1)
                offs.insert(offs.end(),
                            {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}});
            else
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx)
                        if (dx || dy)
                            offs.push_back({dx, dy});
            std::vector<int64_t> costs;
            for (auto &o : offs)
                costs.push_back(cost(o.first, o.second));
            if (Q > 0) {
                // Looks for the cheapest offset on the outermost ring. The strict comparison keeps
                // the first of equals: on an untouched slope of x - 4y, (-1, 0) and (1, 0) both
                // cost 64 and (-1, 0) wins.
                int best = -1;
                for (size_t e = 1; e < offs.size(); ++e)
                    if ((std::abs(offs[e].first) == R || std::abs(offs[e].second) == R) &&
                        (best < 0 || costs[e] < costs[size_t(best)]))
                        best = int(e);
                int x = offs[size_t(best)].first, y = offs[size_t(best)].second;
                auto sg = [](int a) { return (a > 0) - (a < 0); };
                for (int q = 0; q < Q; ++q) {
                    // One step further out along the signs of the offset, plus two side points on
                    // the same ring: from (-1, 0) these are (-2, 0), (-2, -1) and (-2, 1); from
                    // (1, 1) they are (2, 2), (1, 2) and (2, 1).
                    const int ox = x + sg(x), oy = y + sg(y);
                    std::pair<int, int> a, b;
                    if (std::abs(oy) < std::abs(ox)) {
                        a = {ox, oy - 1};
                        b = {ox, oy + 1};
                    } else if (std::abs(ox) < std::abs(oy)) {
                        a = {ox - 1, oy};
                        b = {ox + 1, oy};
                    } else {
                        a = {ox >= 0 ? ox - 1 : ox + 1, oy};
                        b = {ox, oy >= 0 ? oy - 1 : oy + 1};
                    }
                    const int64_t co = cost(ox, oy), ca = cost(a.first, a.second),
                                  cb = cost(b.first, b.second);
                    // The three points join the mean, not just the one walked to next; R = 1 with
                    // Q = 2 makes 9 + 6 = 15 entries.
                    offs.insert(offs.end(), {{ox, oy}, a, b});
                    costs.insert(costs.end(), {co, ca, cb});
                    x = ox;
                    y = oy;
                    // A side point takes over only if strictly cheaper than the outward point, and
                    // b must also beat a. Ties therefore stay outward, then favour a.
                    if (ca < co)
                        std::tie(x, y) = a;
                    if (cb < co && cb < ca)
                        std::tie(x, y) = b;
                }
            }
            // Scales costs inversely to the cell's weight: h = 40 gives c = 40 at S = 255 and 128
            // at S = 80. A lower S pushes costs past the table sooner and so smooths less.
            const int64_t c = (int64_t(pr.h) * 256 + S / 2) / S;
            std::vector<int> w(offs.size(), 0);
            int64_t sw = 0;
            for (size_t e = 0; e < offs.size(); ++e) {
                const int64_t index = (c * costs[e] + 8192) >> 14;
                w[e] = index < 64 ? kTable[index] : 0;
                sw += w[e];
            }
            // Results wait in out until the block is done, because shifted reads overlap the
            // block's own samples.
            std::vector<int> out(size_t(v * v));
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < v; ++x) {
                    int64_t acc = 0;
                    for (size_t e = 0; e < offs.size(); ++e)
                        acc += int64_t(w[e]) * get(bx + x + offs[e].first, by + y + offs[e].second);
                    const int64_t m = (sw / 2 + acc) / sw;
                    const int64_t p = get(bx + x, by + y);
                    // Blends from the plain mean at keep 0 to the untouched sample at 256: p = 100
                    // and m = 110 with keep 128 give (-1280 + 28160 + 128) >> 8 = 105.
                    out[size_t(y * v + x)] = int(((p - m) * pr.keep + m * 256 + 128) >> 8);
                }
            for (int y = 0; y < v; ++y)
                for (int x = 0; x < v; ++x)
                    put(bx + x, by + y, out[size_t(y * v + x)]);
        }
}

// Gentle gradient with seeded noise and an edge: some neighbours take part, some not.
void fillTexture(fb_level &lv, std::mt19937 &rng, int amplitude)
{
    // Fills the margins as well, because edge blocks read them.
    for (int y = 0; y < lv.height; ++y)
        for (int x = 0; x < lv.width; ++x) {
            int v = 90 + 2 * x + y + int(rng() % unsigned(2 * amplitude + 1)) - amplitude +
                    (x > lv.width / 2 ? 50 : 0);
            if (lv.type == FB_SAMPLE_S8)
                v = (v - 140) / 2;
            lv.data[ptrdiff_t(y) * lv.pitch + x] = lv.type == FB_SAMPLE_S8
                                                       ? uint8_t(int8_t(std::clamp(v, -128, 127)))
                                                       : uint8_t(std::clamp(v, 0, 255));
        }
}

// Diagonal stripes of period 3 with a little noise: of the 49 offsets of the wide
// search exactly the 17 with dx + dy a multiple of 3 match, one more than 16-bit
// accumulators hold.
void fillStripes(fb_level &lv, std::mt19937 &rng)
{
    const int unsignedLevels[3] = {230, 140, 50}, signedLevels[3] = {100, 0, -100};
    const int *levels = lv.type == FB_SAMPLE_S8 ? signedLevels : unsignedLevels;
    for (int y = 0; y < lv.height; ++y)
        for (int x = 0; x < lv.width; ++x) {
            const int v = levels[(x + y) % 3] + int(rng() % 3u) - 1;
            lv.data[ptrdiff_t(y) * lv.pitch + x] = uint8_t(v);
        }
}

// A gentle ramp with a little noise: the costs grow with |dx + 7 dy|, so under a weight
// of 3 the cut falls between the offsets of |dx + 7 dy| = 8 and many blocks keep
// exactly 16 entries.
void fillRamp(fb_level &lv, std::mt19937 &rng)
{
    // In the 48 × 48 buffer it is used on, the value peaks at 60 + 94 + 1 = 155, so the cast loses
    // nothing.
    for (int y = 0; y < lv.height; ++y)
        for (int x = 0; x < lv.width; ++x)
            lv.data[ptrdiff_t(y) * lv.pitch + x] = uint8_t(60 + (x + 7 * y) / 4 + int(rng() % 3u) - 1);
}

TEST(FbBlockFilter, WeightIndexThresholds)
{
    struct Case
    {
        // Neighbouring costs sit on both sides of a step. With h = 40 and S = 255, c is 40: 40 ×
        // 204 + 8192 = 16352 is still below 16384 and gives 0, while 205 gives 16392 and 1. Costs
        // 22732 and 22733 mark the cut after index 55, the last with a weight.
        int h, S, cost, index;
    } cases[] = {
        {40, 255, 0, 0},
        {40, 255, 204, 0},
        {40, 255, 205, 1},
        {40, 255, 22732, 55},
        {40, 255, 22733, 56},
        {20, 63, 101, 0},
        {20, 63, 102, 1},
        // c = 40,960: a 32-bit product would wrap to 16,384 and give index 1.
        {160, 1, 104858, 262145},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fb_smooth_weight_index(c.h, c.S, c.cost), c.index) << c.h << " " << c.S << " " << c.cost;
    // The largest cost of an 8 × 8 window at the smallest weight stays far out of range.
    EXPECT_GT(fb_smooth_weight_index(160, 1, (64 * 255) * (64 * 255) / 64), 63);

    fb_weight_table t{};
    ASSERT_EQ(fb_smooth_weights_table(nullptr, &t), 0);
    ASSERT_EQ(t.length, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(t.data[i], kTable[i]) << i;
    fb_smooth_weights_release(nullptr, &t);
    EXPECT_EQ(t.data, nullptr);
    EXPECT_EQ(t.length, 0);
}

TEST(FbBlockFilter, BlockSadBySampleType)
{
    uint8_t a[8 * 10], b[8 * 10];
    std::memset(a, 0xFF, sizeof a); // -1 signed
    std::memset(b, 0x01, sizeof b);
    EXPECT_EQ(fb_block_sad(a, 10, b, 10, FB_SAMPLE_S8), (128 * 128) >> 6); // |-1 - 1| = 2 each
    EXPECT_EQ(fb_block_sad(a, 10, b, 10, FB_SAMPLE_U8), (64 * 254) * (64 * 254) >> 6);
    EXPECT_EQ(fb_block_sad(a, 10, b, 10, FB_SAMPLE_U16), 0);
    // Only the 8 × 8 window counts: columns 8 and 9 differ wildly.
    std::memset(a, 7, sizeof a);
    std::memset(b, 7, sizeof b);
    for (int y = 0; y < 8; ++y)
        a[y * 10 + 9] = a[y * 10 + 8] = 200;
    a[3 * 10 + 2] = 9;
    // The result is the squared sum shifted down by 6, so sums below 8 vanish: a single difference
    // of 2 gives 0.
    EXPECT_EQ(fb_block_sad(a, 10, b, 10, FB_SAMPLE_U8), 4 >> 6);
    a[3 * 10 + 2] = 15; // SAD 8
    EXPECT_EQ(fb_block_sad(a, 10, b, 10, FB_SAMPLE_U8), 1);
}

TEST(FbBlockFilter, DerivedParametersByPlaneLevelAndFlags)
{
    struct Case
    {
        // In these cases v is 8 on levels 0 and 1 and 4 above. Flags 0x10 select the wide search,
        // R = 3 without refinement, and 0x14 the narrow one, R = 1 with Q = 2. Under 0x10, h on
        // plane 0 rises from 40 to 80 and 120 at levels 4 and 5; under 0x14 it is 20 on levels 0
        // and 1 and 40 above.
        int plane, level, flags, h, v, R, Q;
    } cases[] = {
        {0, 0, 0x10, 40, 8, 3, 0}, {0, 1, 0x10, 40, 8, 3, 0}, {0, 2, 0x10, 40, 4, 3, 0},
        {0, 3, 0x10, 40, 4, 3, 0}, {0, 4, 0x10, 80, 4, 3, 0}, {0, 5, 0x10, 120, 4, 3, 0},
        {0, 0, 0x14, 20, 8, 1, 2}, {0, 1, 0x14, 20, 8, 1, 2}, {0, 2, 0x14, 40, 4, 1, 2},
        {0, 5, 0x14, 40, 4, 1, 2}, {1, 0, 0x10, 20, 8, 3, 0}, {2, 1, 0x10, 40, 8, 3, 0},
        {1, 2, 0x10, 40, 4, 3, 0}, {1, 0, 0x14, 20, 8, 1, 2}, {2, 1, 0x14, 20, 8, 1, 2},
        {1, 4, 0x14, 40, 4, 1, 2},
    };
    for (const Case &c : cases) {
        const fb_smooth_level req{100, c.plane, c.level, c.flags, nullptr};
        fb_smooth_params p{};
        ASSERT_EQ(fb_smooth_derive(&req, &p), 0);
        EXPECT_EQ(p.h, c.h) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.v, c.v) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.R, c.R) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.Q, c.Q) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.keep, 100);
        EXPECT_EQ(p.flat, 0);
    }
}

TEST(FbBlockFilter, SetupLeavesTheLevelAloneWhenNothingIsAsked)
{
    std::mt19937 rng(5);
    Level lv(16, 16, 8, FB_SAMPLE_U8);
    fillTexture(lv.l, rng, 4);
    Weights w(24, 24, 1, 1, 255);
    const std::vector<uint8_t> before = lv.bytes();
    struct Case
    {
        // Keep 256 returns the sample whatever the mean, and flags 0 ask for no smoothing; both
        // succeed without a change. Flags 0x04 or 0x01 without 0x10 are refused. Texture and full
        // weights make sure that a filtered block would show.
        int keep, flags, status;
    } cases[] = {{256, 0x14, 0}, {0, 0, 0}, {0, 0x04, FB_ERR_SMOOTH_FLAGS}, {128, 0x01, FB_ERR_SMOOTH_FLAGS}};
    for (const Case &c : cases) {
        const fb_smooth_level req{c.keep, 0, 0, c.flags, nullptr};
        EXPECT_EQ(fb_smooth_setup(nullptr, &lv.l, &w.p, &req, &lv.l), c.status) << c.keep << " " << c.flags;
        EXPECT_EQ(lv.bytes(), before) << c.keep << " " << c.flags;
    }
}

// One block worked by hand: rows alternate by 120 (every vertical or diagonal
// neighbour is dropped), columns rise by 2 with a jump of 98 left of the window (the
// left neighbour is dropped). Only (0, 0) and (1, 0) take part: the right
// neighbour's SAD is 128, cost 256, and with S = 80, h = 40 (c = 128) index 2,
// weight 14. m = (15 + 16 p + 14 (p + 2)) / 30 = p + 1.
TEST(FbBlockFilter, TwoCandidateBlockByHand)
{
    const int pitch = 32;
    std::vector<uint8_t> plane(size_t(pitch) * 32);
    auto fill = [&] {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < pitch; ++x)
                plane[size_t(y) * pitch + x] = uint8_t((y % 2 ? 130 : 10) + 2 * x + (x < 11 ? 98 : 0));
    };
    fb_weight_table t{};
    fb_smooth_weights_table(nullptr, &t);
    std::vector<uint8_t> scratch(FB_SMOOTH_SCRATCH_BYTES);
    const struct
    {
        int keep, delta;
    } cases[] = {{0, 1}, {256, 0}, {200, 0}, {100, 1}};
    // keep 200: (-200 + 256 m + 128) >> 8 = m - 1 = p; keep 100: (-100 + 128) >> 8 = 0, so m.
    for (const auto &c : cases) {
        fill();
        // The block starts right behind the jump. Shifted left by one, its first column differs by
        // 96 and the others by 2, so the sum is 8 × 110 = 880, the cost 12100 and the index 95,
        // past the table.
        uint8_t *block = plane.data() + 11 * pitch + 11;
        fb_smooth_block(block, pitch, block, pitch, FB_SAMPLE_U8, 8, 0, 1, c.keep, 80, 40, &t, scratch.data(),
                        int(scratch.size()), nullptr);
        for (int y = 11; y < 19; ++y)
            for (int x = 11; x < 19; ++x) {
                const int p = (y % 2 ? 130 : 10) + 2 * x;
                ASSERT_EQ(plane[size_t(y) * pitch + x], p + c.delta)
                    << "keep " << c.keep << " at " << x << "," << y;
            }
        // Outside the block nothing moved.
        EXPECT_EQ(plane[10 * pitch + 10], 10 + 20 + 98);
        EXPECT_EQ(plane[19 * pitch + 19], 130 + 38);
    }
    // At S = 1 the right neighbour's index is far past the table: the block stays.
    fill();
    // Here c is 160 × 256 = 40960, so cost 256 gives index 640. What remains is the block itself
    // at weight 16, whose mean is the sample.
    uint8_t *block = plane.data() + 11 * pitch + 11;
    fb_smooth_block(block, pitch, block, pitch, FB_SAMPLE_U8, 8, 0, 1, 0, 1, 160, &t, scratch.data(),
                    int(scratch.size()), nullptr);
    for (int x = 11; x < 19; ++x)
        EXPECT_EQ(plane[12 * pitch + x], 10 + 2 * x);
}

TEST(FbBlockFilter, UniformAreaStaysWhateverTheKeep)
{
    struct Case
    {
        uint32_t type;
        int value;
    } cases[] = {
        {FB_SAMPLE_U8, 0}, {FB_SAMPLE_U8, 77}, {FB_SAMPLE_U8, 255}, {FB_SAMPLE_S8, 0}, {FB_SAMPLE_S8, 127}};
    for (const Case &cs : cases)
        for (int keep : {0, 100}) {
            const uint32_t type = cs.type;
            const int value = cs.value;
            Level lv(24, 16, 8, type);
            std::memset(lv.l.data, value, size_t(lv.l.pitch) * lv.l.height);
            Weights w(32, 32, 1, 1, 255);
            const std::vector<uint8_t> before = lv.bytes();
            // Equal samples make the costs 0 and the weights 16, so values from 0 up survive both
            // searches: (sw / 2 + sw × p) / sw = p.
            for (int flags : {0x10, 0x14}) {
                const fb_smooth_level req{keep, 0, 0, flags, nullptr};
                ASSERT_EQ(fb_smooth_setup(nullptr, &lv.l, &w.p, &req, &lv.l), 0);
                EXPECT_EQ(lv.bytes(), before) << type << " " << value << " " << keep;
            }
        }
    // The mean rounds by adding half the weight sum and truncating toward zero, so a
    // uniform negative detail moves up by one at low keep: -3 gives m = -2.5 -> -2.
    Level lv(16, 16, 8, FB_SAMPLE_S8);
    std::memset(lv.l.data, 0xFD, size_t(lv.l.pitch) * lv.l.height);
    Weights w(32, 32, 1, 1, 255);
    const fb_smooth_level req{0, 1, 0, 0x10, nullptr};
    ASSERT_EQ(fb_smooth_setup(nullptr, &lv.l, &w.p, &req, &lv.l), 0);
    // The position matters, as blocks are filtered in place. When the block at (4, 4) is reached,
    // 24 of the 49 samples around (5, 5) are already -2, and (392 - 1968) / 784 = -2.01 still
    // gives -2. Around (4, 4) it is 33 of them, which makes -1.83 and so -1.
    EXPECT_EQ(int(int8_t(lv.at(5, 5))), -2);
}

TEST(FbBlockFilter, WeightZeroBlockStaysWhileItsNeighboursChange)
{
    std::mt19937 rng(11);
    Level lv(24, 24, 8, FB_SAMPLE_U8);
    fillTexture(lv.l, rng, 5);
    // 24 mod 8 = 0: blocks start at -4, 4, 12, 20; one cell per sample.
    Weights w(40, 40, 1, 1, 200);
    w.at(4 + 12, 4 + 12) = 0; // the block at (12, 12)
    Level before(24, 24, 8, FB_SAMPLE_U8);
    std::memcpy(before.l.data, lv.l.data, size_t(lv.l.pitch) * lv.l.height);
    const fb_smooth_level req{0, 0, 0, 0x10, nullptr}; // 8 × 8 blocks, radius 3
    ASSERT_EQ(fb_smooth_setup(nullptr, &lv.l, &w.p, &req, &lv.l), 0);
    int changedElsewhere = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const bool inBlock = x >= 12 && x < 20 && y >= 12 && y < 20;
            if (inBlock)
                ASSERT_EQ(lv.at(x, y), before.at(x, y)) << x << "," << y;
            else
                changedElsewhere += lv.at(x, y) != before.at(x, y);
        }
    EXPECT_GT(changedElsewhere, 100);
}

// Which block lefts the grid uses, seen through the weight plane: only the block
// whose weight cell is set may change anything.
TEST(FbBlockFilter, BlockStartsFollowTheContentWidth)
{
    struct Case
    {
        int width, v;
        std::vector<int> starts;
    } cases[] = {{16, 8, {-4, 4, 12}}, {20, 8, {0, 8, 16}}, {19, 8, {-4, 4, 12}}, {16, 4, {0, 4, 8, 12, 16}}};
    for (const Case &c : cases) {
        std::vector<int> seen;
        // Sets one column of cells per pass. With one sample per cell, only blocks that start at
        // bx read it, so a changed buffer means that bx is a start. Width 16 with v = 4 includes
        // 16, a block wholly in the margin, which shows because bytes() covers the margins.
        for (int bx = -8; bx <= c.width + 4; ++bx) {
            std::mt19937 rng(3);
            Level lv(c.width, 12, 8, FB_SAMPLE_U8);
            fillTexture(lv.l, rng, 6);
            const std::vector<uint8_t> before = lv.bytes();
            Weights w(c.width + 24, 30, 1, 1, 0);
            // The weight plane begins at block position -4, so starts further left have no cell to
            // set.
            if (4 + bx < 0)
                continue;
            for (int cy = 0; cy < 30; ++cy)
                w.at(4 + bx, cy) = 255;
            const fb_smooth_params params{0, 40, c.v, 0, 1, 2, nullptr};
            ASSERT_EQ(fb_smooth_blocks(nullptr, &lv.l, &w.p, &params, &lv.l), 0);
            if (lv.bytes() != before)
                seen.push_back(bx);
        }
        EXPECT_EQ(seen, c.starts) << "width " << c.width << " v " << c.v;
    }
}

struct ModelCase
{
    uint32_t type;
    int plane, level, flags, keep;
    int width, height, margin, rx, ry;
    // Slope is 200 + x - 4y over the whole buffer; at 40 × 40 it runs from 44 to 239 and does not
    // wrap.
    enum Fill { Texture, Stripes, Ramp, Slope } fill = Texture;
    int weight = -1; // every weight cell, or -1 for a random mix
};

class FbBlockFilterModel : public ::testing::TestWithParam<ModelCase>
{};

// Against the model on textured levels: raster order, candidate lists, refinement,
// the weight cells, both sample types, the widening of the accumulators past 16
// entries, and the reads of edge blocks that reach past an 8-sample margin (clamped
// to the buffer).
TEST_P(FbBlockFilterModel, MatchesTheModel)
{
    const ModelCase c = GetParam();
    // Seeded from the case, so a failure repeats with the same samples and weights.
    std::mt19937 rng(uint32_t(c.width * 131 + c.height * 7 + c.flags + c.level + int(c.type)));
    Level lv(c.width, c.height, c.margin, c.type);
    if (c.fill == ModelCase::Stripes)
        fillStripes(lv.l, rng);
    else if (c.fill == ModelCase::Ramp)
        fillRamp(lv.l, rng);
    else if (c.fill == ModelCase::Slope)
        for (int y = 0; y < lv.l.height; ++y)
            for (int x = 0; x < lv.l.width; ++x)
                lv.l.data[ptrdiff_t(y) * lv.l.pitch + x] = uint8_t(200 + x - 4 * y);
    else
        fillTexture(lv.l, rng, 6);
    Weights w(c.width + 16, c.height + 16, c.rx, c.ry, 0);
    const uint8_t levels[] = {0, 20, 63, 128, 255, 255};
    for (uint8_t &cell : w.cells)
        cell = c.weight >= 0 ? uint8_t(c.weight) : levels[rng() % 6];
    Level model(c.width, c.height, c.margin, c.type);
    std::memcpy(model.l.data, lv.l.data, size_t(lv.l.pitch) * lv.l.height);

    const fb_smooth_level req{c.keep, c.plane, c.level, c.flags, nullptr};
    fb_smooth_params params{};
    // The model takes its parameters from the same derivation as the filter, so an error there
    // would not show here; DerivedParametersByPlaneLevelAndFlags covers that step.
    ASSERT_EQ(fb_smooth_derive(&req, &params), 0);
    const std::vector<uint8_t> before = lv.bytes();
    referenceFilter(model.l, w.p, params);
    ASSERT_EQ(fb_smooth_setup(nullptr, &lv.l, &w.p, &req, &lv.l), 0);
    // Starts in the margins, since edge blocks write there too.
    for (int y = -c.margin; y < c.height + c.margin; ++y)
        for (int x = -c.margin; x < c.width + c.margin; ++x)
            ASSERT_EQ(int(lv.at(x, y)), int(model.at(x, y))) << "first difference at " << x << "," << y;
    // Without this, a case whose weights or costs cut everything off would agree trivially.
    EXPECT_NE(lv.bytes(), before) << "the case smooths nothing";
}

// Values are type, plane, level, flags, keep, width, height, margin, rx and ry, then optionally
// fill and weight. Levels 0 and 1 exercise 8 × 8 blocks and the higher ones 4 × 4; flags 0x14 add
// the refinement.
INSTANTIATE_TEST_SUITE_P(Levels, FbBlockFilterModel,
                         ::testing::Values(ModelCase{FB_SAMPLE_U8, 0, 0, 0x14, 0, 24, 16, 8, 2, 2},
                                           ModelCase{FB_SAMPLE_U8, 0, 0, 0x14, 128, 19, 13, 8, 4, 4},
                                           ModelCase{FB_SAMPLE_U8, 0, 1, 0x10, 77, 20, 20, 8, 2, 1},
                                           ModelCase{FB_SAMPLE_U8, 0, 2, 0x10, 0, 16, 12, 8, 1,
                                                     1}, // 4 × 4 to bx = W: clamped reads
                                           ModelCase{FB_SAMPLE_U8, 0, 4, 0x10, 52, 13, 9, 8, 1, 1},
                                           ModelCase{FB_SAMPLE_S8, 1, 0, 0x14, 0, 20, 12, 8, 2, 4},
                                           ModelCase{FB_SAMPLE_S8, 2, 1, 0x10, 52, 18, 18, 8, 2, 2},
                                           ModelCase{FB_SAMPLE_S8, 1, 2, 0x10, 0, 16, 16, 8, 1,
                                                     2}, // 4 × 4 to the edge
                                           ModelCase{FB_SAMPLE_S8, 1, 3, 0x14, 100, 12, 20, 8, 1, 1},
                                           // 17 entries of the wide search take part.
                                           ModelCase{FB_SAMPLE_U8, 0, 1, 0x10, 0, 24, 24, 8, 2, 2, ModelCase::Stripes},
                                           ModelCase{FB_SAMPLE_S8, 2, 2, 0x10, 52, 16, 16, 8, 1, 1, ModelCase::Stripes},
                                           // 16 entries, the most the 16-bit accumulators take.
                                           ModelCase{FB_SAMPLE_U8, 0, 2, 0x10, 0, 32, 32, 8, 1, 1, ModelCase::Ramp, 3},
                                           // Refinement on the exact slope x - 4y: from (-1, 0) the outward
                                           // point (-2, 0) and its side point (-2, -1) cost the same.
                                           ModelCase{FB_SAMPLE_U8, 0, 0, 0x14, 0, 24, 24, 8, 1, 1, ModelCase::Slope, 255}));

} // namespace
