/*
 * Exercises the blemish steps one at a time on small byte planes drawn by hand. A test paints
 * values into a Work, hands its mask to one step, which rewrites pixels in place, and then counts
 * or reads the values left behind. The edge and spot filters are checked twice: on picked shapes
 * with known outcomes, and on a generated set of shapes against the shape rule worked out again in
 * the test. The tests share no changing state; the generated shapes and the listed roundness
 * values are common to both sweeps.
 */
#include "blemishfixtures.h"
#include "fb_blemish_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Owns the pixels and lends them out through plane, whose data pointer refers to m_data. An
// implicit copy would still point into the first object's buffer, so build a Work where it is
// used.
class Work
{
public:
    Work(int w, int h, uint8_t fill) : m_data(size_t((w + 3) & ~3) * h, fill)
    {
        // Rows are padded to a multiple of 4 bytes: a 50 pixel wide plane has a pitch of 52. The
        // mask is filled in the body because plane is declared before m_data and is initialized
        // before the buffer exists.
        plane = fb_mask{m_data.data(), (w + 3) & ~3, w, h, 0, 0, 0, 0};
    }
    uint8_t &at(int x, int y) { return m_data[size_t(y) * plane.pitch + x]; }
    void rect(int x0, int y0, int w, int h, uint8_t v)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                at(x, y) = v;
    }
    int count(uint8_t v)
    {
        // Walks width, not pitch, so padding bytes stay out of the totals and expected counts can
        // be written as width × height less the pixels drawn.
        int n = 0;
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                n += at(x, y) == v;
        return n;
    }
    fb_mask plane{};

private:
    std::vector<uint8_t> m_data;
};

fk_point turn(const fk_point &p, int quarterTurns)
{
    // Counter-clockwise on screen about (200, 200).
    fk_point q = p;
    // Both new coordinates are computed from the old q before the assignment, so no temporary is
    // needed. A point below the centre, (200, 300), goes to (300, 200) on the right, then to (200,
    // 100) above and (100, 200) on the left.
    for (int k = 0; k < quarterTurns; ++k)
        q = fk_point{200 + (q.y - 200), 200 - (q.x - 200)};
    return q;
}

TEST(FbBlemishSteps, RoundnessTableFollowsTheArcTangent)
{
    EXPECT_EQ(fb_blemish_roundness[0], 0);
    EXPECT_EQ(fb_blemish_roundness[10], 38708);
    EXPECT_EQ(fb_blemish_roundness[20], 65503);
    // The tolerance covers the gap between table and formula: entry 10 is 38708 against 38688, and
    // entry 20 is 65503 against 65536, 33 apart.
    for (int i = 0; i <= 20; ++i)
        EXPECT_NEAR(fb_blemish_roundness[i], 65536 * 4 / M_PI * std::atan(i / 20.0), 40) << i;
}

TEST(FbBlemishSteps, OrientationOfTheFourQuarterTurnsAndCentralZones)
{
    blemishtest::SyntheticFace face;
    struct Case
    {
        int turns; // counter-clockwise
        // Not simply turns plus one: two quarter turns give 4 and three give 3.
        int code;
        fb_rect zone; // of a 400 × 300 work area
    };
    // Chin down, right (turned counter-clockwise), up, left.
    const Case cases[] = {
        {0, 1, {100, 150, 300, 225}},
        {1, 2, {200, 75, 300, 225}},
        {2, 4, {100, 75, 300, 150}},
        {3, 3, {100, 75, 200, 225}},
    };
    for (const Case &c : cases) {
        fk_point p[16];
        for (int i = 0; i < 16; ++i)
            p[i] = turn(face.points[i], c.turns);
        const fb_blemish_points entry{p, 16};
        SCOPED_TRACE(c.turns);
        EXPECT_EQ(fb_blemish_orientation(&entry), c.code);
        // The zone lies on the chin's side of the face's centre.
        fb_rect zone;
        // The zone spans the middle half of the area each way, cut down to the half on the chin's
        // side: for code 1 that is x from 100 to 300 and y from 150 to 225. Unequal sides reveal a
        // swap of width and height.
        fb_blemish_central_zone(400, 300, c.code, &zone);
        EXPECT_EQ(zone.left, c.zone.left);
        EXPECT_EQ(zone.top, c.zone.top);
        EXPECT_EQ(zone.right, c.zone.right);
        EXPECT_EQ(zone.bottom, c.zone.bottom);
        const fk_point chin = p[FB_KP_CHIN];
        fb_rect imageZone;
        // A 400 × 400 area has its centre at (200, 200), the point the face was turned about, so
        // chin and zone can be compared in the same coordinates.
        fb_blemish_central_zone(400, 400, c.code, &imageZone);
        const double zx = (imageZone.left + imageZone.right) / 2.0,
                     zy = (imageZone.top + imageZone.bottom) / 2.0;
        EXPECT_LT(std::hypot(zx - chin.x, zy - chin.y), std::hypot(200 - chin.x, 200 - chin.y));
    }
    const fb_blemish_points few{face.points, 15};
    fk_point turned[16];
    for (int i = 0; i < 16; ++i)
        turned[i] = turn(face.points[i], 2);
    // With 16 points this half turn gives 4. The answer 1 therefore shows that the count of 15
    // decides, not the points, and that the upright code is the fallback, as it is for a null
    // entry.
    const fb_blemish_points fewTurned{turned, 15};
    EXPECT_EQ(fb_blemish_orientation(&few), 1);
    EXPECT_EQ(fb_blemish_orientation(&fewTurned), 1);
    EXPECT_EQ(fb_blemish_orientation(nullptr), 1);

    // The zone's bounds are open.
    const fb_rect zone{10, 20, 30, 40};
    EXPECT_FALSE(fb_blemish_in_zone(&zone, 10, 25));
    EXPECT_TRUE(fb_blemish_in_zone(&zone, 11, 21));
    EXPECT_FALSE(fb_blemish_in_zone(&zone, 29, 40));
}

TEST(FbBlemishSteps, EdgeComponentsBySizeShapeAndZone)
{
    struct Case
    {
        const char *name;
        bool inZone;
        std::vector<std::pair<int, int>> runs; // row-relative (x0, length) on successive rows
        bool kept;
    };
    // Outside the zone the score limit is 50. The 14 × 4 shape scores 30 × 60 / 56 = 32.1 for fill
    // plus 40 × 20452 / 65536 = 12.5 for roundness, 44.6 together, and stays; the 6 × 6 block
    // scores almost 100 and goes. A line of 30 stays because it is more than 14 across, whatever
    // its score.
    const Case cases[] = {
        {"29 in a line, outside", false, {{0, 29}}, false},
        {"30 in a line, outside", false, {{0, 30}}, true},
        {"30 over 2 x 15, outside", false, {{0, 15}, {0, 15}}, true},
        {"30 in 14 x 4, not compact", false, {{0, 14}, {13, 1}, {0, 14}, {0, 1}}, true},
        {"36 compact, outside", false, {{0, 6}, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {0, 6}}, false},
        {"14 in a line, inside", true, {{0, 14}}, false},
        {"15 in a line, inside", true, {{0, 15}}, true},
        {"29 in a line, inside", true, {{0, 29}}, true},
        {"14 x 14 block, the largest shape product", false, std::vector<std::pair<int, int>>(14, {0, 14}),
         false},
        {"big block beyond 14", false, {{0, 40}, {0, 40}, {0, 40}, {0, 40}, {0, 40}, {0, 40}, {0, 40}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work edges(60, 40, 255);
        // Zone bounds are open, so the all-zero rectangle contains no pixel and stands for having
        // no central zone.
        const fb_rect zone = c.inZone ? fb_rect{2, 2, 58, 38} : fb_rect{0, 0, 0, 0};
        int n = 0;
        for (size_t r = 0; r < c.runs.size(); ++r) {
            edges.rect(5 + c.runs[r].first, 5 + int(r), c.runs[r].second, 1, 2);
            n += c.runs[r].second;
        }
        std::vector<fk_point> buffer(60 * 40);
        fb_edge_filter(&edges.plane, &zone, buffer.data(), int(buffer.size()));
        EXPECT_EQ(edges.count(1), c.kept ? n : 0);
        // The rest must be 255, which also shows that no pixel is left at the input value 2.
        EXPECT_EQ(edges.count(255), 60 * 40 - (c.kept ? n : 0));
    }
}

// The roundness values as listed, by 20 × shorter side / longer side.
const int64_t kRoundness[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332, 28107, 31767, 35302, 38708,
                                41980, 45117, 48119, 50987, 53723, 56331, 58815, 61179, 63429, 65503};

// 4-connected shapes: filled rectangles, one-pixel frames, staircases and L shapes of
// many sizes, so that every limit of the shape rules is met from both sides.
std::vector<std::vector<std::pair<int, int>>> testShapes()
{
    // Shapes begin at column 0 and row 0 and list no pixel twice; boxOf relies on both. The
    // widest, the staircase of 12 steps with run 4, is 49 across, so drawn at offset 5 it ends at
    // column 53 of the 64 wide planes.
    std::vector<std::vector<std::pair<int, int>>> shapes;
    const int sides[] = {1, 2, 3, 4, 5, 7, 9, 10, 13, 14, 15, 16};
    for (int w : sides)
        for (int h : sides) {
            std::vector<std::pair<int, int>> filled, frame, ell;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    filled.push_back({x, y});
                    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                        frame.push_back({x, y});
                    if (x == 0 || y == h - 1)
                        ell.push_back({x, y});
                }
            shapes.push_back(filled);
            shapes.push_back(frame);
            shapes.push_back(ell);
        }
    for (int run = 1; run <= 4; ++run)
        for (int steps : {2, 3, 5, 8, 12}) {
            std::vector<std::pair<int, int>> stair;
            // The last pixel of one step sits directly above the first of the next, which keeps
            // the staircase 4-connected. Run 2 with 3 steps gives 9 pixels in a box 7 across and 3
            // high.
            for (int s = 0; s < steps; ++s)
                for (int k = 0; k <= run; ++k)
                    stair.push_back({s * run + k, s});
            shapes.push_back(stair);
        }
    return shapes;
}

struct ShapeBox
{
    int n, bw, bh;
};

ShapeBox boxOf(const std::vector<std::pair<int, int>> &shape)
{
    int x1 = 0, y1 = 0;
    for (auto p : shape) {
        x1 = std::max(x1, p.first);
        y1 = std::max(y1, p.second);
    }
    return {int(shape.size()), x1 + 1, y1 + 1};
}

int64_t roundnessOf(const ShapeBox &b)
{
    // Integer division rounds the ratio down: a 13 × 14 box gives 260 / 14 = 18 and so 61179, and
    // only squares reach entry 20.
    return kRoundness[20 * std::min(b.bw, b.bh) / std::max(b.bw, b.bh)];
}

// Every shape against the rule for long edges: at least 15 pixels inside the central
// zone (30 outside), and more than 14 pixels across or high, or a shape score of at
// most 55 (50 outside) × 65536.
TEST(FbBlemishSteps, EdgeComponentsFollowTheShapeRule)
{
    int kept = 0, dropped = 0;
    for (const auto &shape : testShapes())
        for (bool inZone : {false, true}) {
            const ShapeBox b = boxOf(shape);
            const int minimum = inZone ? 15 : 30;
            const int64_t limit = (inZone ? 55 : 50) * int64_t(65536);
            // Fill counts up to 60 and roundness up to 40, both scaled by 65536. The 13 × 14 frame
            // has 50 pixels: 50 × 60 / 182 = 16.5 plus 40 × 61179 / 65536 = 37.3 makes 53.8, so it
            // stays inside the zone, where the limit is 55, and goes outside, where it is 50.
            const int64_t score = int64_t(b.n) * 60 * 65536 / (int64_t(b.bw) * b.bh) + 40 * roundnessOf(b);
            const bool expected = b.n >= minimum && (b.bh > 14 || b.bw > 14 || score <= limit);
            Work edges(64, 40, 255);
            for (auto p : shape)
                edges.at(5 + p.first, 5 + p.second) = 2;
            const fb_rect zone = inZone ? fb_rect{2, 2, 62, 38} : fb_rect{0, 0, 0, 0};
            std::vector<fk_point> buffer(64 * 40);
            fb_edge_filter(&edges.plane, &zone, buffer.data(), int(buffer.size()));
            ASSERT_EQ(edges.count(1), expected ? b.n : 0)
                << b.bw << " x " << b.bh << ", " << b.n << " pixels, zone " << inZone;
            ASSERT_EQ(edges.count(255), 64 * 40 - (expected ? b.n : 0));
            (expected ? kept : dropped) += 1;
        }
    // Guards the sweep itself: if the shapes stopped producing one of the outcomes, the
    // comparisons above would pass while testing half the rule.
    EXPECT_GT(kept, 20);
    EXPECT_GT(dropped, 20);
}

// Every shape against the rule for spots: more than 2 pixels and at most the size
// limit (half of it inside the central zone), at most 9 across and high, and a shape
// score of at least 50 × 65536.
TEST(FbBlemishSteps, SpotComponentsFollowTheShapeRule)
{
    int kept = 0, dropped = 0;
    for (const auto &shape : testShapes())
        for (bool inZone : {false, true})
            for (int64_t sizeLimit : {int64_t(24), int64_t(81), int64_t(1000)}) {
                const ShapeBox b = boxOf(shape);
                // Halving rounds down: 24, 81 and 1000 become 12, 40 and 500 in the zone. The
                // largest shape has 256 pixels, so at 1000 the upper size limit does not bind and
                // the other conditions decide.
                const int64_t limit = inZone ? sizeLimit / 2 : sizeLimit;
                // Fill and roundness count equally here. An L in a 2 × 9 box has 10 pixels: 10 ×
                // 50 / 18 = 27.8 plus 50 × 16480 / 65536 = 12.6 gives 40.4, below 50, and goes,
                // whereas a filled rectangle already has 50 from its fill.
                const int64_t score = int64_t(b.n) * 50 * 65536 / (int64_t(b.bw) * b.bh) + 50 * roundnessOf(b);
                const bool expected = b.n > 2 && b.n <= limit && b.bh <= 9 && b.bw <= 9 && score >= 50 * int64_t(65536);
                Work map(64, 40, 128);
                for (auto p : shape)
                    map.at(5 + p.first, 5 + p.second) = 0;
                const fb_rect zone = inZone ? fb_rect{0, 0, 64, 40} : fb_rect{0, 0, 0, 0};
                std::vector<fk_point> buffer(64 * 40);
                fb_blob_filter(&map.plane, &zone, sizeLimit, buffer.data(), int(buffer.size()));
                ASSERT_EQ(map.count(90), expected ? b.n : 0)
                    << b.bw << " x " << b.bh << ", " << b.n << " pixels, limit " << limit;
                ASSERT_EQ(map.count(255), expected ? 0 : b.n);
                (expected ? kept : dropped) += 1;
            }
    EXPECT_GT(kept, 20);
    EXPECT_GT(dropped, 20);
}

TEST(FbBlemishSteps, SeedGrowthFromTheHighestScoreDown)
{
    // A peak of 200 on a shoulder of 180, a rim of 140, then 100.
    Work map(20, 20, 100);
    map.rect(6, 6, 7, 7, 140);
    map.rect(7, 7, 5, 5, 180);
    map.at(9, 9) = 200;
    map.at(0, 5) = 250; // border: never a seed
    std::vector<fk_point> buffer(64);
    ASSERT_EQ(fb_seed_grow(nullptr, &map.plane, buffer.data(), 64), FB_OK);
    // Threshold for 200: factor (80 - 52 × 10 / 108) × 256 + 50) / 100 = 195, (200 × 195 + 128) >> 8 = 152.
    EXPECT_EQ(map.count(0), 25);
    EXPECT_EQ(map.count(140), 24); // the rim stays: at or above 133, below the threshold
    EXPECT_EQ(map.at(0, 5), 128);
    // Outside the 7 × 7 square the pixels become 128, the border pixel of 250 included.
    EXPECT_EQ(map.count(128), 400 - 49);

    // A rim of 150 seeds itself (at least as large as its neighbours) and grows with
    // the minimum threshold 133 over the whole region.
    Work rim(20, 20, 100);
    // A seed of 150 has factor 205, and (150 × 205 + 128) >> 8 = 120 is raised to the minimum 133;
    // the surrounding 100 still falls short.
    rim.rect(6, 6, 7, 7, 150);
    rim.rect(7, 7, 5, 5, 180);
    rim.at(9, 9) = 200;
    ASSERT_EQ(fb_seed_grow(nullptr, &rim.plane, buffer.data(), 64), FB_OK);
    EXPECT_EQ(rim.count(0), 49);

    // 148 or less never seeds.
    Work low(10, 10, 140);
    low.at(5, 5) = 148;
    ASSERT_EQ(fb_seed_grow(nullptr, &low.plane, buffer.data(), 64), FB_OK);
    EXPECT_EQ(low.count(0), 0);
    Work justAbove(10, 10, 133);
    justAbove.at(5, 5) = 149;
    ASSERT_EQ(fb_seed_grow(nullptr, &justAbove.plane, buffer.data(), 64), FB_OK);
    EXPECT_EQ(justAbove.count(0), 64); // every interior pixel is at or above 133
}

// For every seed score the region takes the neighbours at the threshold and stops at
// one below: threshold = max(133, (v × factor + 128) >> 8) with
// factor = ((80 - (v - 148) × 10 / 108) × 256 + 50) / 100.
TEST(FbBlemishSteps, SeedThresholdForEveryScore)
{
    for (int v = 149; v <= 255; ++v) {
        const int factor = ((80 - ((v - 148) * 10) / 108) * 256 + 50) / 100;
        // At 149 the product gives 119 and the minimum of 133 applies; at 255 the factor is 182
        // and the threshold 181.
        const int threshold = std::max(133, (v * factor + 128) >> 8);
        ASSERT_LE(threshold, v);
        // The seed, its four neighbours at the threshold and, beyond each, one below.
        Work map(11, 11, 100);
        map.at(5, 5) = uint8_t(v);
        for (auto d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            map.at(5 + d.first, 5 + d.second) = uint8_t(threshold);
            // An outer pixel touches a neighbour one higher, so it is no local maximum and cannot
            // seed a region of its own, even where it exceeds 148. Were it grown, the count below
            // would pass 5.
            map.at(5 + 2 * d.first, 5 + 2 * d.second) = uint8_t(threshold - 1);
        }
        std::vector<fk_point> buffer(64);
        ASSERT_EQ(fb_seed_grow(nullptr, &map.plane, buffer.data(), 64), FB_OK);
        ASSERT_EQ(map.count(0), 5) << "score " << v << ", threshold " << threshold;
    }
}

TEST(FbBlemishSteps, AtMost1024SeedsInRasterOrder)
{
    // Isolated peaks every third pixel: 43 × 43 of them.
    Work map(130, 130, 0);
    for (int y = 1; y < 129; y += 3)
        for (int x = 1; x < 129; x += 3)
            map.at(x, y) = 200;
    std::vector<fk_point> buffer(256);
    ASSERT_EQ(fb_seed_grow(nullptr, &map.plane, buffer.data(), 256), FB_OK);
    // The background started at 0, the mark of a grown region, so the exact count also shows that
    // it was rewritten. In raster order the 1024 seeds are 23 full rows of 43 peaks and 35 peaks
    // of the next row.
    EXPECT_EQ(map.count(0), 1024);
    EXPECT_EQ(map.at(1, 1), 0);
    EXPECT_EQ(map.at(127, 127), 200); // past the 1024th seed: not grown
}

TEST(FbBlemishSteps, SpotShapes)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> runs; // (x0, length) on successive rows
        int64_t limit;
        bool inZone;
        bool kept;
    };
    // The limit is halved in the zone with the remainder dropped: 50 gives 25 and keeps a spot of
    // 25, 49 gives 24 and drops it. The shape named not round has 10 pixels in a 9 × 2 box and
    // scores 40.4, below 50.
    const Case cases[] = {
        {"one pixel", {{0, 1}}, 100, false, false},
        {"two pixels", {{0, 2}}, 100, false, false},
        {"three pixels", {{0, 2}, {0, 1}}, 100, false, true},
        {"9 x 9 disc",
         {{3, 3}, {1, 7}, {1, 7}, {0, 9}, {0, 9}, {0, 9}, {1, 7}, {1, 7}, {3, 3}},
         100,
         false,
         true},
        {"10 across", {{0, 10}, {0, 10}}, 100, false, false},
        {"10 high",
         {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
         100,
         false,
         false},
        {"not round", {{0, 9}, {0, 1}}, 100, false, false},
        {"25 at limit 25", {{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}, 25, false, true},
        {"25 above limit 24", {{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}, 24, false, false},
        {"25 in the zone, limit 50", {{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}, 50, true, true},
        {"25 in the zone, limit 49", {{0, 5}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}, 49, true, false},
        {"30 x 30 block", std::vector<std::pair<int, int>>(30, {0, 30}), 100000, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work map(50, 50, 128);
        int n = 0;
        for (size_t r = 0; r < c.runs.size(); ++r) {
            map.rect(5 + c.runs[r].first, 5 + int(r), c.runs[r].second, 1, 0);
            n += c.runs[r].second;
        }
        const fb_rect zone = c.inZone ? fb_rect{0, 0, 50, 50} : fb_rect{0, 0, 0, 0};
        std::vector<fk_point> buffer(2500);
        fb_blob_filter(&map.plane, &zone, c.limit, buffer.data(), int(buffer.size()));
        EXPECT_EQ(map.count(90), c.kept ? n : 0);
        EXPECT_EQ(map.count(255), c.kept ? 0 : n);
        EXPECT_EQ(map.count(128), 2500 - n);
    }
}

TEST(FbBlemishSteps, NoseBridgeZone)
{
    // Inner eye corners (165, 160) and (235, 160), nose base (200, 235): the disc of
    // radius 35 around the nose base, up to 81 rows from the eye line.
    Work map(300, 300, 90);
    // The radius is half the distance between the corners, 70 / 2. The point (200, 242) is 7 from
    // the nose base but 82 rows below the eye line, so the band alone excludes it; (200, 199) and
    // (236, 235) are 36 away and fail on the disc.
    const fk_point p1{165, 160}, p2{235, 160}, n{200, 235};
    fb_nose_bridge(&map.plane, &p1, &p2, &n);
    EXPECT_EQ(map.at(200, 236), 128);
    EXPECT_EQ(map.at(200, 241), 128);
    EXPECT_EQ(map.at(200, 242), 90); // beyond the band
    EXPECT_EQ(map.at(200, 201), 128);
    EXPECT_EQ(map.at(200, 199), 90); // outside the disc
    EXPECT_EQ(map.at(234, 235), 128);
    EXPECT_EQ(map.at(236, 235), 90);

    // Coordinates far apart: the line value and its square leave 32 and 53 bits.
    Work far(16, 16, 90);
    const fk_point a{-50000, 10}, b{50000, 10}, c{5, 20};
    fb_nose_bridge(&far.plane, &a, &b, &c);
    EXPECT_EQ(far.count(128), 256);
    Work extreme(16, 16, 90);
    // Coordinate differences reach 4,000,000,000, past 32-bit integers. The shape of the result is
    // left open: the check asks that the pixels hold one of the two legal values.
    const fk_point e1{-2000000000, -2000000000}, e2{2000000000, 2000000000}, e3{8, 8};
    fb_nose_bridge(&extreme.plane, &e1, &e2, &e3);
    EXPECT_EQ(extreme.count(128) + extreme.count(90), 256);
}

TEST(FbBlemishSteps, SkinCoverHalfStaysMoreGoes)
{
    struct Case
    {
        int offSkin; // of 4 pixels
        uint8_t result;
    };
    for (const Case &c : {Case{0, 100}, Case{1, 100}, Case{2, 100}, Case{3, 255}, Case{4, 255}}) {
        Work map(12, 12, 255), skin(12, 12, 255);
        map.rect(4, 4, 2, 2, 90);
        map.rect(8, 8, 1, 2, 90); // another spot, fully on skin
        // Pixels lose their skin in this order, (4, 4) first and (5, 5) last. Reading both
        // afterwards shows that a spot is kept or erased as a whole, not pixel by pixel.
        const fk_point off[4] = {{4, 4}, {5, 4}, {4, 5}, {5, 5}};
        for (int k = 0; k < c.offSkin; ++k)
            skin.at(off[k].x, off[k].y) = 0;
        std::vector<fk_point> buffer(64);
        fb_skin_cover_filter(&map.plane, &skin.plane, buffer.data(), 64);
        EXPECT_EQ(map.at(4, 4), c.result) << c.offSkin;
        EXPECT_EQ(map.at(5, 5), c.result) << c.offSkin;
        EXPECT_EQ(map.at(8, 9), 100);
        EXPECT_EQ(map.count(101), 0);
    }
}

TEST(FbBlemishSteps, FinalMapValues)
{
    // map, skin, edge → result
    const int cases[][4] = {
        {100, 255, 255, 100}, {100, 0, 255, 0},   {100, 255, 1, 0}, {128, 255, 255, 255},
        {90, 255, 255, 255},  {0, 255, 255, 255}, {255, 0, 1, 0},   {0, 0, 255, 0},
    };
    // One column carries one case. In the table, missing skin or an edge of 1 gives 0; otherwise
    // 100 stays, while 0, 90 and 128 become 255.
    Work map(8, 1, 0), skin(8, 1, 0), edges(8, 1, 0);
    for (int i = 0; i < 8; ++i) {
        map.at(i, 0) = uint8_t(cases[i][0]);
        skin.at(i, 0) = uint8_t(cases[i][1]);
        edges.at(i, 0) = uint8_t(cases[i][2]);
    }
    fb_blemish_final_map(&map.plane, &skin.plane, &edges.plane);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(map.at(i, 0), cases[i][3]) << i;
}

} // namespace
