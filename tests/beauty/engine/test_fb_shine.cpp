#include "enginecorefixtures.h"
#include "fb_shine.h"
#include "fb_plane.h"
#include "fb_shine_mask.h"
#include "featurefixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using featurefixture::FaceWorker;
using featurefixture::Yuyv;

namespace {

struct ShineMask
{
    ShineMask(int w, int h, int value = 0)
    {
        EXPECT_EQ(fb_mask_alloc(nullptr, &m, w, h), FB_OK);
        fb_mask_fill(&m, value);
        setRect(0, 0, w, h);
    }
    ~ShineMask() { fb_mask_free(nullptr, &m); }
    uint8_t &at(int x, int y) { return m.data[y * m.pitch + x]; }
    void setRect(int l, int t, int r, int b)
    {
        m.left = l;
        m.top = t;
        m.right = r;
        m.bottom = b;
    }
    void fill(int l, int t, int r, int b, int value)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                at(x, y) = uint8_t(value);
    }
    int count(int value)
    {
        int c = 0;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                c += at(x, y) == value;
        return c;
    }
    fb_mask m{};
};

struct ShinePlane
{
    ShinePlane(int w, int h, int value) : width(w), height(h), data(size_t(w * h), uint8_t(value)) {}
    uint8_t &at(int x, int y) { return data[size_t(y * width + x)]; }
    fb_plane_view view() { return fb_plane_view{data.data(), FB_SAMPLE_U8, width, height, width}; }
    int width, height;
    std::vector<uint8_t> data;
};

} // namespace

TEST(FbShineMask, LabelOperationsWorkInsideTheRectangle)
{
    ShineMask mask(6, 4, 128);
    ShinePlane luma(12, 8, 90); // twice the mask's size: sample (x, y) reads luma (2x, 2y)
    luma.at(2, 0) = 150;   // mask (1, 0)
    luma.at(4, 0) = 110;   // mask (2, 0)
    luma.at(3, 0) = 255;   // between samples: never read
    luma.at(10, 6) = 200;  // mask (5, 3): outside the rectangle below
    mask.setRect(0, 0, 5, 3);
    const fb_plane_view v = luma.view();
    EXPECT_EQ(fb_mask_mean_luma(&v, &mask.m, 128), (150 + 110) / 2);
    EXPECT_EQ(fb_mask_mean_luma(&v, &mask.m, 200), 0);

    fb_mask_mark_brighter(&v, &mask.m, 128, 200, 120);
    EXPECT_EQ(mask.at(1, 0), 200);
    EXPECT_EQ(mask.at(2, 0), 128);
    EXPECT_EQ(mask.at(5, 3), 128);

    fb_mask_split_brighter(&v, &mask.m, 128, 202, 100, 64);
    EXPECT_EQ(mask.at(2, 0), 202);
    EXPECT_EQ(mask.at(0, 0), 64);
    EXPECT_EQ(mask.at(1, 0), 200);
    EXPECT_EQ(mask.at(5, 3), 128);

    fb_mask_relabel(&mask.m, 64, 0);
    EXPECT_EQ(mask.at(0, 0), 0);
    EXPECT_EQ(mask.at(5, 0), 128); // column 5 is outside the rectangle

    ShineMask bin(4, 2);
    bin.at(0, 0) = 15;
    bin.at(1, 0) = 16;
    bin.at(2, 0) = 255;
    bin.at(3, 1) = 200;
    bin.setRect(0, 0, 3, 2);
    EXPECT_EQ(fb_mask_binarize(&bin.m, 16), 2);
    EXPECT_EQ(bin.at(0, 0), 0);
    EXPECT_EQ(bin.at(1, 0), 128);
    EXPECT_EQ(bin.at(2, 0), 128);
    EXPECT_EQ(bin.at(3, 1), 200);
}

TEST(FbShineMask, FloodFillIsEightConnectedAndRewritesTheRectangle)
{
    ShineMask mask(10, 8);
    // A diagonal chain, and a sample beyond a gap.
    mask.at(2, 1) = mask.at(3, 2) = mask.at(4, 3) = mask.at(5, 3) = mask.at(4, 4) = 200;
    mask.at(8, 3) = 200;
    std::vector<int32_t> spans(100);
    EXPECT_EQ(fb_mask_flood_fill(&mask.m, 2, 1, 200, 201, spans.data(), 100), 5);
    EXPECT_EQ(mask.at(4, 4), 201);
    EXPECT_EQ(mask.at(8, 3), 200);
    EXPECT_EQ(mask.m.left, 2);
    EXPECT_EQ(mask.m.top, 1);
    EXPECT_EQ(mask.m.right, 6);
    EXPECT_EQ(mask.m.bottom, 5);

    // The fill stays inside the rectangle it is given.
    ShineMask boxed(10, 8, 200);
    boxed.setRect(2, 2, 6, 5);
    EXPECT_EQ(fb_mask_flood_fill(&boxed.m, 3, 3, 200, 201, spans.data(), 100), 12);
    EXPECT_EQ(boxed.at(1, 3), 200);
    EXPECT_EQ(boxed.at(6, 3), 200);

    // Touching the right and bottom edge: the rectangle ends at the mask size.
    ShineMask edge(10, 8);
    edge.fill(7, 5, 10, 8, 200);
    EXPECT_EQ(fb_mask_flood_fill(&edge.m, 8, 6, 200, 201, spans.data(), 100), 9);
    EXPECT_EQ(edge.m.right, 10);
    EXPECT_EQ(edge.m.bottom, 8);

    // A comb needs a span per tooth; a stack of one span leaves teeth unfilled.
    ShineMask comb(12, 6);
    comb.fill(0, 0, 12, 1, 200);
    for (int x = 0; x < 12; x += 2)
        comb.fill(x, 1, x + 1, 6, 200);
    const int whole = comb.count(200);
    ShineMask combCopy(12, 6);
    combCopy.fill(0, 0, 12, 1, 200);
    for (int x = 0; x < 12; x += 2)
        combCopy.fill(x, 1, x + 1, 6, 200);
    EXPECT_EQ(fb_mask_flood_fill(&comb.m, 0, 0, 200, 201, spans.data(), 100), whole);
    const int partial = fb_mask_flood_fill(&combCopy.m, 0, 0, 200, 201, spans.data(), 2);
    EXPECT_LT(partial, whole);
    EXPECT_GT(partial, 12);
    EXPECT_EQ(combCopy.count(201), partial);
}

TEST(FbShineMask, BlobSurroundedBySkinEdgeAndOtherLabels)
{
    struct Case
    {
        int l, t, r, b;  // the blob
        int otherColumn; // a column of value 0 beside it, or -1
        bool surrounded;
    };
    const Case cases[] = {
        {4, 4, 8, 8, -1, true},  // skin all round
        {0, 4, 4, 8, -1, false}, // 4 neighbours off the mask against 12 skin
        {4, 4, 8, 8, 3, false},  // 4 of 16 neighbours are 0
        {4, 4, 12, 5, -1, true}, // 1 × 8 line: 18 skin, no other
    };
    for (const Case &c : cases) {
        ShineMask mask(16, 12, 128);
        mask.fill(c.l, c.t, c.r, c.b, 201);
        if (c.otherColumn >= 0)
            mask.fill(c.otherColumn, c.t, c.otherColumn + 1, c.b, 0);
        mask.setRect(c.l, c.t, c.r, c.b);
        EXPECT_EQ(fb_blob_surrounded(&mask.m, 128, 201) != 0, c.surrounded) << c.l << ", " << c.t;
    }
}

// The luma tests are strict: 100 is no bright skin for the mean, and a sample equal
// to the threshold is neither marked nor split off as brighter.
TEST(FbShineMask, LumaTestsAreStrict)
{
    ShineMask mask(4, 1, 128);
    ShinePlane luma(8, 2, 100);
    luma.at(2, 0) = 140; // mask (1, 0)
    luma.at(4, 0) = 120; // mask (2, 0)
    luma.at(6, 0) = 130; // mask (3, 0)
    const fb_plane_view v = luma.view();
    EXPECT_EQ(fb_mask_mean_luma(&v, &mask.m, 128), 130);
    fb_mask_mark_brighter(&v, &mask.m, 128, 200, 130);
    EXPECT_EQ(mask.at(1, 0), 200);
    EXPECT_EQ(mask.at(3, 0), 128);
    fb_mask_split_brighter(&v, &mask.m, 128, 202, 120, 64);
    EXPECT_EQ(mask.at(3, 0), 202);
    EXPECT_EQ(mask.at(2, 0), 64);
    EXPECT_EQ(mask.at(0, 0), 64);
}

// Random blobs with skin, other labels and the mask's edge around them, against the
// count of their neighbours: surrounded when edge + other < skin / 8.
TEST(FbShineMask, SurroundingCountsEveryNeighbour)
{
    std::mt19937 rng(9);
    int both[2] = {0, 0};
    for (int k = 0; k < 300; ++k) {
        const int w = 10, h = 8;
        ShineMask mask(w, h, 128);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned r = rng() % 40u;
                mask.at(x, y) = r < 8 ? 201 : (r == 8 ? 0 : (r == 9 ? 64 : 128));
            }
        mask.fill(3, 3, 6, 5, 201);
        int skin = 0, other = 0, edge = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (mask.at(x, y) != 201)
                    continue;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int q = 0; q < 4; ++q) {
                    if (nx[q] < 0 || ny[q] < 0 || nx[q] >= w || ny[q] >= h)
                        ++edge;
                    else if (mask.at(nx[q], ny[q]) == 128)
                        ++skin;
                    else if (mask.at(nx[q], ny[q]) != 201)
                        ++other;
                }
            }
        const bool expected = edge + other < skin / 8;
        ASSERT_EQ(fb_blob_surrounded(&mask.m, 128, 201) != 0, expected)
            << "skin " << skin << ", other " << other << ", edge " << edge;
        ++both[expected];
    }
    EXPECT_GT(both[0], 10);
    EXPECT_GT(both[1], 10);
}

// Every sample of several quadrilaterals against its four cross products: cleared
// when all of them exceed 19.
TEST(FbShineMask, MouthClearingFollowsTheCrossProducts)
{
    const fk_point quads[][4] = {{{5, 15}, {20, 5}, {35, 15}, {20, 25}},
                                 {{3, 10}, {22, 2}, {37, 18}, {12, 27}},
                                 {{10, 20}, {11, 6}, {30, 4}, {33, 24}},
                                 // past the plane's right and bottom edges
                                 {{10, 20}, {25, 12}, {45, 24}, {25, 40}}};
    for (const auto &q : quads) {
        ShineMask mask(40, 30, 200);
        fb_shine_exclude_mouth(&mask.m, q);
        int cleared = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                bool in = true;
                for (int k = 0; k < 4; ++k) {
                    const fk_point &a = q[k], &b = q[(k + 1) % 4];
                    in = in && int64_t(b.x - a.x) * (y - a.y) - int64_t(b.y - a.y) * (x - a.x) > 19;
                }
                ASSERT_EQ(mask.at(x, y), in ? 0 : 200) << x << ", " << y;
                cleared += in;
            }
        EXPECT_GT(cleared, 50);
    }
}

TEST(FbShineMask, WeightedBlendAndChromaRim)
{
    // e = (weight × k) >> 16; target = (saved × (256 - e) + e × target) >> 8.
    std::vector<uint8_t> weights{255, 128, 0, 255};
    std::vector<uint8_t> saved{100, 100, 100, 100};
    std::vector<uint8_t> target{200, 200, 200, 200};
    fb_plane_view t{target.data(), FB_SAMPLE_U8, 4, 1, 4};
    fb_plane_blend_weighted(weights.data(), 4, &t, saved.data(), 4, 100);
    EXPECT_EQ(target, (std::vector<uint8_t>{199, 150, 100, 199}));
    std::vector<uint8_t> half{200};
    fb_plane_view h{half.data(), FB_SAMPLE_U8, 1, 1, 1};
    fb_plane_blend_weighted(weights.data(), 4, &h, saved.data(), 4, 50); // k = 32768, e = 127
    EXPECT_EQ(half[0], (100 * 129 + 127 * 200) >> 8);

    // Rim mean over labelled samples that are on the border or next to unlabelled ones.
    ShineMask labels(8, 8, 128);
    labels.fill(1, 1, 7, 7, 201);
    labels.setRect(0, 0, 8, 8);
    ShinePlane chroma(8, 8, 100);
    for (int y = 1; y < 7; ++y)
        for (int x = 1; x < 7; ++x)
            chroma.at(x, y) = (x == 1 || y == 1 || x == 6 || y == 6) ? 120 : 200;
    fb_plane_view cv = chroma.view();
    ASSERT_EQ(fb_shine_chroma_smooth(nullptr, &cv, &labels.m, 201), FB_OK);
    EXPECT_EQ(chroma.at(3, 3), (3 * 200 + 5 * 120) >> 3);
    EXPECT_EQ(chroma.at(1, 1), 120);
    EXPECT_EQ(chroma.at(0, 0), 100);

    // Boxes of 16 samples or fewer are left alone.
    labels.setRect(0, 0, 4, 4);
    ShinePlane small(4, 4, 100);
    small.at(2, 2) = 200;
    fb_plane_view sv = small.view();
    ASSERT_EQ(fb_shine_chroma_smooth(nullptr, &sv, &labels.m, 201), FB_OK);
    EXPECT_EQ(small.at(2, 2), 200);
}

TEST(FbShineMask, DetailLimitSelectsTheBlobItsCalledFor)
{
    // A 6 × 6 box of labels over a 12 × 12 detail plane (blocks of 2).
    ShineMask labels(6, 6, 128);
    labels.fill(1, 1, 5, 3, 203); // the blob being corrected
    labels.fill(1, 3, 5, 5, 198); // a blob finished earlier
    labels.setRect(0, 0, 6, 6);
    std::vector<int8_t> detail(144, 4);
    auto d = [&](int x, int y) -> int8_t & { return detail[size_t(y * 12 + x)]; };
    d(4, 2) = 60;  // block (2, 1), blob 203
    d(5, 3) = -60; // same block, not its top-left sample
    d(4, 6) = 60;  // block (2, 3), blob 198
    fb_plane_view v{reinterpret_cast<uint8_t *>(detail.data()), FB_SAMPLE_S8, 12, 12, 12};
    fb_shine_limit_detail(&v, &labels.m, 203);
    // a = (7 × 4 + 60) / 8 = 11, and 2a = 22 < 60 / 2 doubles it to 22.
    EXPECT_EQ(d(4, 2), 22);
    EXPECT_EQ(d(5, 3), -22);
    EXPECT_EQ(d(4, 6), 60);
    EXPECT_EQ(d(0, 0), 4);
}

// a = the mean |d| of the top-left samples, doubled only when 2a is below half the
// largest: 0, 0, 0 and 40 give a = 10 and 2a = 20, which is not below 20.
TEST(FbShineMask, DetailLimitDoublesOnlyBelowHalfTheLargest)
{
    struct Case
    {
        int values[4]; // top-left samples of the four blocks
        int limit;
    };
    // 42: a = 10 and 20 < 21 doubles it.
    const Case cases[] = {{{0, 0, 0, 40}, 10}, {{0, 0, 0, 42}, 20}, {{8, 8, 8, 8}, 8}};
    for (const Case &c : cases) {
        ShineMask labels(4, 4, 128);
        labels.fill(1, 1, 3, 3, 203); // four samples: blocks (1, 1), (2, 1), (1, 2), (2, 2)
        labels.setRect(0, 0, 4, 4);
        std::vector<int8_t> detail(8 * 8, 50);
        auto d = [&](int x, int y) -> int8_t & { return detail[size_t(y * 8 + x)]; };
        const int bx[4] = {2, 4, 2, 4}, by[4] = {2, 2, 4, 4};
        for (int k = 0; k < 4; ++k)
            d(bx[k], by[k]) = int8_t(c.values[k]);
        d(3, 3) = -60;
        fb_plane_view v{reinterpret_cast<uint8_t *>(detail.data()), FB_SAMPLE_S8, 8, 8, 8};
        fb_shine_limit_detail(&v, &labels.m, 203);
        EXPECT_EQ(d(3, 2), c.limit) << c.values[3];
        EXPECT_EQ(d(3, 3), -c.limit) << c.values[3];
        EXPECT_EQ(d(0, 0), 50);
    }
}

TEST(FbShineMask, MouthQuadrilateralIsClearedWithItsMargin)
{
    ShineMask mask(40, 30, 200);
    const fk_point clockwise[4] = {{5, 15}, {20, 5}, {35, 15}, {20, 25}};
    fb_shine_exclude_mouth(&mask.m, clockwise);
    EXPECT_EQ(mask.at(20, 15), 0);
    EXPECT_EQ(mask.at(8, 15), 0);
    // Just inside the left corner the cross products stay below the margin.
    EXPECT_EQ(mask.at(6, 15), 200);
    EXPECT_EQ(mask.at(2, 2), 200);
    EXPECT_EQ(mask.at(38, 28), 200);
    // Counter-clockwise points clear nothing.
    ShineMask other(40, 30, 200);
    const fk_point ccw[4] = {{5, 15}, {20, 25}, {35, 15}, {20, 5}};
    fb_shine_exclude_mouth(&other.m, ccw);
    EXPECT_EQ(other.count(200), 40 * 30);
}

TEST(FbShineMask, ClassificationSplitLimitScalesWithTheMask)
{
    // 200 × 240 × 100 / 4096 = 1171.9: a uniform blob of 1171 samples is kept and
    // accepted; one of 1172 is split at its own mean and, being uniform, ends as skin.
    // A blob against the mask's edge is rejected.
    struct Case
    {
        int l, t, w, h;
        int expected;
    };
    const Case cases[] = {
        {20, 20, 1171, 1, 198}, // laid out as rows below
        {20, 20, 1172, 1, 128},
        {0, 100, 6, 8, 64},
    };
    std::vector<int32_t> spans(20000);
    for (const Case &c : cases) {
        ShineMask mask(200, 240, 128);
        ShinePlane luma(200, 240, 150);
        // The blob as full rows of 100 samples plus a rest.
        int placed = 0;
        for (int y = c.t; placed < c.w * c.h; ++y)
            for (int x = c.l; x < c.l + (c.h == 1 ? 100 : c.w) && placed < c.w * c.h; ++x, ++placed) {
                mask.at(x, y) = 200;
                luma.at(x, y) = 230;
            }
        const fb_plane_view v = luma.view();
        fb_shine_classify(&v, &mask.m, 160, spans.data(), int(spans.size()));
        EXPECT_EQ(mask.at(c.l + 1, c.t + 1), c.expected) << c.w * c.h << " samples";
        EXPECT_EQ(mask.count(200) + mask.count(201) + mask.count(202) + mask.count(203), 0);
    }
}

namespace {

// A 400 × 480 face of flat skin with a face mask at scale 2 (200 × 240, so the
// label mask is 200 × 240 too). Label sample (x, y) reads pixel (2x, 2y).
struct ShineScene
{
    static constexpr int W = 400, H = 480;
    Yuyv picture;
    ShineMask faceMask{W / 2, H / 2};

    explicit ShineScene(int skin = 150) : picture(W, H, skin, 120, 136) { fb_mask_fill(&faceMask.m, 255); }
    // A bright blob of label samples (rectangle in label coordinates).
    void blob(int lx, int ly, int w, int h, int value = 240)
    {
        picture.fillLuma(fb_rect{2 * lx, 2 * ly, 2 * (lx + w), 2 * (ly + h)}, value);
    }
    static fb_rect pixels(int lx, int ly, int w, int h)
    {
        return fb_rect{2 * lx, 2 * ly, 2 * (lx + w), 2 * (ly + h)};
    }
    int run(Yuyv &out, int s1 = 100, int s2 = 45, const std::vector<fk_point> &outline = {})
    {
        return fb_shine_face(nullptr, out.image(), &faceMask.m, s1, s2,
                             outline.empty() ? nullptr : outline.data(), int(outline.size()));
    }
};

bool changedIn(Yuyv &a, Yuyv &b, const fb_rect &r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.luma(x, y) != b.luma(x, y) || a.cb(x, y) != b.cb(x, y) || a.cr(x, y) != b.cr(x, y))
                return true;
    return false;
}

} // namespace

TEST(FbShine, BlobsOfNineAreNeverCorrectedTenAre)
{
    ShineScene scene;
    scene.blob(40, 40, 3, 3); // 9 samples
    // 10 samples: a 4 × 3 box without two corners, so it has an interior.
    scene.blob(100, 40, 4, 3);
    scene.picture.fillLuma(ShineScene::pixels(100, 40, 1, 1), 150);
    scene.picture.fillLuma(ShineScene::pixels(103, 42, 1, 1), 150);
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out), FB_OK);
    EXPECT_FALSE(changedIn(out, scene.picture, ShineScene::pixels(38, 38, 8, 8)));
    EXPECT_TRUE(changedIn(out, scene.picture, ShineScene::pixels(100, 40, 4, 3)));
    EXPECT_LT(out.meanLuma(ShineScene::pixels(101, 41, 2, 1)), 240.0);
}

TEST(FbShine, SplitLimitOfTheCorrectionPassFollowsTheSecondLevel)
{
    // 200 × 240 × 45 / 4096 = 527.3: a uniform blob of 527 samples is corrected; one of
    // 528 is split at its own mean, has no brighter core and stays as it is.
    struct Case
    {
        int w, h, s2;
        bool corrected;
    };
    const Case cases[] = {{17, 31, 45, true}, {22, 24, 45, false}, {22, 24, 46, true}};
    for (const Case &c : cases) {
        ShineScene scene;
        scene.blob(60, 60, c.w, c.h, 230);
        Yuyv out(scene.picture);
        ASSERT_EQ(scene.run(out, 100, c.s2), FB_OK);
        EXPECT_EQ(changedIn(out, scene.picture, ShineScene::pixels(60, 60, c.w, c.h)), c.corrected)
            << c.w * c.h << " samples, second level " << c.s2;
    }
}

TEST(FbShine, LargeBlobIsSplitAndItsCoreFlattened)
{
    ShineScene scene;
    // About 600 samples (a disc of radius 14) brightening towards its centre.
    const int cx = 100, cy = 120, r = 14;
    fb_rect box = ShineScene::pixels(cx - r, cy - r, 2 * r + 1, 2 * r + 1);
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r)
                scene.blob(cx + x, cy + y, 1, 1, 250 - (x * x + y * y) * 50 / (r * r));
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out), FB_OK);
    EXPECT_LT(out.meanLuma(box), scene.picture.meanLuma(box) - 3.0);
    // Shine removal never brightens the blob's centre.
    EXPECT_LT(out.luma(2 * cx, 2 * cy), 250);
}

TEST(FbShine, NothingOutsideTheFaceBoxChanges)
{
    ShineScene scene;
    fb_mask_fill(&scene.faceMask.m, 0);
    scene.faceMask.fill(30, 40, 170, 200, 255);
    // Below the split limit of this face: 140 × 160 × 45 / 4096 = 246 samples.
    scene.blob(80, 100, 12, 12);
    scene.blob(150, 180, 15, 15);
    // Bright skin outside the face mask.
    scene.blob(5, 5, 20, 20);
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out), FB_OK);
    EXPECT_TRUE(changedIn(out, scene.picture, ShineScene::pixels(80, 100, 12, 12)));
    EXPECT_EQ(out.firstDifferenceOutside(scene.picture, {fb_rect{60, 80, 340, 400}}), -1);
}

TEST(FbShine, BlobAgainstTheFaceEdgeIsLeftAlone)
{
    ShineScene scene;
    fb_mask_fill(&scene.faceMask.m, 0);
    scene.faceMask.fill(20, 20, 180, 220, 255);
    // Label coordinates run from the face box: its left edge is label column 0.
    scene.blob(20, 100, 6, 8);  // touches the face box's left edge
    scene.blob(100, 100, 6, 8); // the same blob inside
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out), FB_OK);
    EXPECT_FALSE(changedIn(out, scene.picture, ShineScene::pixels(16, 96, 14, 16)));
    EXPECT_TRUE(changedIn(out, scene.picture, ShineScene::pixels(100, 100, 6, 8)));
}

// The short layout carries the lips at points 2, 3, 10 and 11.
TEST(FbShine, MouthOfTheSixteenPointLayout)
{
    ShineScene scene;
    scene.blob(95, 160, 10, 6);
    std::vector<fk_point> outline(16, fk_point{20, 20});
    outline[2] = {170, 330};
    outline[3] = {200, 300};
    outline[10] = {230, 330};
    outline[11] = {200, 360};
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out, 100, 45, outline), FB_OK);
    EXPECT_FALSE(changedIn(out, scene.picture, ShineScene::pixels(95, 160, 10, 6)));
}

TEST(FbShine, MouthIsExcludedOnlyWithAnOutline)
{
    ShineScene scene;
    scene.blob(95, 160, 10, 6);
    // Lips around the blob in pixels: corners (170, 330) and (230, 330), middles at 300 and 360.
    const fk_point lips[4] = {{170, 330}, {200, 300}, {230, 330}, {200, 360}};
    const std::vector<fk_point> outline = featurefixture::outline95(200, 200, nullptr, lips);
    Yuyv withMouth(scene.picture), without(scene.picture);
    ASSERT_EQ(scene.run(withMouth, 100, 45, outline), FB_OK);
    ASSERT_EQ(scene.run(without), FB_OK);
    EXPECT_FALSE(changedIn(withMouth, scene.picture, ShineScene::pixels(95, 160, 10, 6)));
    EXPECT_TRUE(changedIn(without, scene.picture, ShineScene::pixels(95, 160, 10, 6)));
}

// A flat blob of 240 on skin of 151 with the face mask at 255 everywhere: the face
// threshold is the mean luma 151, the weight 255 gives c = (255 × 240) >> 8 = 239, and
// the blob's inside becomes (239 × 151 + 240 × (256 - 239)) >> 8 = 156.
TEST(FbShine, CoarseStepPullsTheBlobToTheFaceThreshold)
{
    ShineScene scene(151);
    scene.blob(60, 60, 12, 12, 240);
    const int t0 = int((int64_t(200 * 240 - 144) * 151 + 144 * 240) / (200 * 240));
    ASSERT_EQ(t0, 151);
    const int c = (255 * 240) >> 8, expected = (c * t0 + 240 * (256 - c)) >> 8;
    Yuyv out(scene.picture);
    ASSERT_EQ(scene.run(out, 100, 45), FB_OK);
    // The blob box's outer ring of half-resolution samples is left alone.
    for (int y = 122; y <= 140; ++y)
        for (int x = 122; x <= 140; ++x)
            ASSERT_EQ(out.luma(x, y), expected) << x << ", " << y;
    EXPECT_EQ(out.luma(120, 130), 240);
}

// At mask scale 4 a label sample is half a mask sample: the blob box of 7 label samples
// at 60 takes the face-mask part from column round(60 / 2) = 30 over round(7 / 2) = 4
// columns (and as many rows), resized bilinearly to the 7 × 7 coarse level as weights.
TEST(FbShine, CoarseWeightsComeFromTheRoundedFaceMaskPart)
{
    ShineScene scene(151);
    ShineMask faceMask(100, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 100; ++x)
            faceMask.at(x, y) = uint8_t(40 + 5 * x + (y % 3));
    scene.blob(60, 60, 7, 7, 240);
    std::vector<uint8_t> weights(49);
    fb_plane_resize(faceMask.m.data + 30 * faceMask.m.pitch + 30, faceMask.m.pitch, 4, 4, weights.data(), 7, 7, 7,
                    FB_RESIZE_BILINEAR);
    Yuyv out(scene.picture);
    ASSERT_EQ(fb_shine_face(nullptr, out.image(), &faceMask.m, 100, 45, nullptr, 0), FB_OK);
    const int t0 = 151;
    for (int k = 1; k < 6; ++k)
        for (int j = 1; j < 6; ++j) {
            const int c = (weights[size_t(k * 7 + j)] * 240) >> 8;
            ASSERT_EQ(out.luma(120 + 2 * j, 120 + 2 * k), (c * t0 + 240 * (256 - c)) >> 8) << j << ", " << k;
        }
}

// A 400 × 481 picture under a 200 × 241 face mask: the face is cut at the bottom edge
// (481 rows), so label row y reads picture row round(y × 481 / 240), the odd row of
// each pair from row 121 on. A blob painted on those rows is seen and corrected; one
// painted on the rows between them is not seen at all.
TEST(FbShine, LabelRowsReadTheNearestPictureRow)
{
    for (bool onSampledRows : {true, false}) {
        SCOPED_TRACE(onSampledRows);
        Yuyv picture(400, 481, 150, 120, 136);
        ShineMask faceMask(200, 241, 255);
        for (int y = 150; y < 160; ++y) {
            const int sampled = int(std::lround(y * 481.0 / 240.0));
            ASSERT_EQ(sampled, 2 * y + 1);
            const int row = onSampledRows ? sampled : sampled - 1;
            picture.fillLuma(fb_rect{120, row, 140, row + 1}, 240);
        }
        Yuyv out(picture);
        ASSERT_EQ(fb_shine_face(nullptr, out.image(), &faceMask.m, 100, 45, nullptr, 0), FB_OK);
        EXPECT_EQ(changedIn(out, picture, fb_rect{120, 300, 140, 320}), onSampledRows);
    }
}

// Face-mask samples of 16 and more are skin; 15 and less are not.
TEST(FbShine, FaceMaskFromSixteenUpIsSkin)
{
    for (int value : {15, 16, 255}) {
        ShineScene scene;
        fb_mask_fill(&scene.faceMask.m, value);
        scene.blob(60, 60, 10, 10);
        Yuyv out(scene.picture);
        ASSERT_EQ(scene.run(out), FB_OK);
        EXPECT_EQ(changedIn(out, scene.picture, ShineScene::pixels(60, 60, 10, 10)), value >= 16) << value;
    }
}

TEST(FbShine, NoCorrectionWithoutLevelsOrBrightSkin)
{
    struct Case
    {
        int skin, blob, s1, s2;
    };
    const Case cases[] = {{150, 240, 0, 45}, {150, 240, 100, 0}, {90, 100, 100, 45}, {100, 100, 100, 45}};
    for (const Case &c : cases) {
        ShineScene scene(c.skin);
        scene.blob(60, 60, 10, 10, c.blob);
        Yuyv out(scene.picture);
        ASSERT_EQ(scene.run(out, c.s1, c.s2), FB_OK);
        EXPECT_TRUE(out.sameBytes(scene.picture)) << c.skin << " " << c.blob << " " << c.s1 << " " << c.s2;
    }
    ShineScene empty;
    fb_mask_fill(&empty.faceMask.m, 0);
    Yuyv out(empty.picture);
    EXPECT_EQ(empty.run(out), FB_ERR_NO_REGION);
}

TEST(FbShine, EveryAllocationFailureIsReportedWithoutLeaks)
{
    ShineScene scene;
    scene.blob(60, 60, 10, 12);
    scene.blob(120, 60, 4, 4);
    corefixture::CountingAllocator counting;
    bool succeeded = false;
    for (int n = 1; n < 100 && !succeeded; ++n) {
        Yuyv out(scene.picture);
        counting.failAfter(n);
        const int status =
            fb_shine_face(counting.handle(), out.image(), &scene.faceMask.m, 100, 45, nullptr, 0);
        if (!counting.failed()) {
            EXPECT_EQ(status, FB_OK);
            succeeded = true;
        } else {
            EXPECT_EQ(status, FB_ERR_MEMORY) << "allocation " << n;
        }
        EXPECT_EQ(counting.live(), 0) << "allocation " << n;
    }
    counting.failAfter(0);
    EXPECT_TRUE(succeeded);
}

TEST(FbShine, EntryCopiesFirstAndChecksItsArguments)
{
    ShineScene scene;
    scene.blob(60, 60, 10, 10);
    const fb_rect face{0, 0, ShineScene::W, ShineScene::H};
    FaceWorker worker(scene.picture, face, {}, 2, [](int, int) { return uint8_t(255); });
    Yuyv out(ShineScene::W, ShineScene::H, 1, 2, 3);
    ASSERT_EQ(fb_shine_set_strength(worker.get(), 100), FB_OK);
    ASSERT_EQ(fb_shine_set_strength2(worker.get(), 45), FB_OK);
    ASSERT_EQ(fb_shine_remove(worker.get(), scene.picture.image(), out.image()), FB_OK);
    EXPECT_TRUE(changedIn(out, scene.picture, ShineScene::pixels(60, 60, 10, 10)));
    EXPECT_EQ(out.firstDifferenceOutside(scene.picture, {ShineScene::pixels(60, 60, 10, 10)}), -1);

    // Level 0 copies.
    Yuyv copy(ShineScene::W, ShineScene::H, 1, 2, 3);
    fb_shine_set_strength(worker.get(), 0);
    ASSERT_EQ(fb_shine_remove(worker.get(), scene.picture.image(), copy.image()), FB_OK);
    EXPECT_TRUE(copy.sameBytes(scene.picture));

    // A worker without mask scale: -1003 after the copy.
    worker.get()->maskScale = 0;
    Yuyv noScale(ShineScene::W, ShineScene::H, 1, 2, 3);
    EXPECT_EQ(fb_shine_remove(worker.get(), scene.picture.image(), noScale.image()), FB_ERR_NO_REGION);
    EXPECT_TRUE(noScale.sameBytes(scene.picture));

    // A failing preparation (no faces): its status, after the copy.
    fb_worker *bare = nullptr;
    ASSERT_EQ(fb_worker_create(nullptr, 0, &bare), FB_OK);
    Yuyv prepared(ShineScene::W, ShineScene::H, 1, 2, 3);
    EXPECT_EQ(fb_shine_remove(bare, scene.picture.image(), prepared.image()), FB_ERR_NO_FACE);
    EXPECT_TRUE(prepared.sameBytes(scene.picture));
    fb_worker_destroy(bare);

    Yuyv untouched(ShineScene::W, ShineScene::H, 1, 2, 3);
    const Yuyv reference(untouched);
    EXPECT_EQ(fb_shine_remove(nullptr, scene.picture.image(), untouched.image()), FB_ERR_NULL);
    Yuyv narrow(ShineScene::W - 2, ShineScene::H, 1, 2, 3);
    EXPECT_EQ(fb_shine_remove(worker.get(), scene.picture.image(), narrow.image()), FB_ERR_SIZE);
    fb_image other = *untouched.image();
    other.format = FB_FMT_UYVY;
    EXPECT_EQ(fb_shine_remove(worker.get(), scene.picture.image(), &other), FB_ERR_FORMAT);
    EXPECT_TRUE(untouched.sameBytes(reference));
    EXPECT_EQ(fb_shine_set_strength(nullptr, 1), FB_ERR_NULL);
    EXPECT_EQ(fb_shine_set_strength2(nullptr, 1), FB_ERR_NULL);
}

TEST(FbShine, ReversedPairLayoutReadsTheEvenPixelsLuma)
{
    // Y1 Cr Y0 Cb: the even pixel's luma is byte 2 of each pair. Label samples read
    // even pixels only, so a blob painted into those bytes alone must be found.
    ShineScene scene;
    std::vector<uint8_t> bytes(scene.picture.bytes());
    const int pitch = 2 * ShineScene::W;
    for (int y = 120; y < 140; ++y)
        for (int x = 120; x < 140; x += 2)
            bytes[size_t(y * pitch + 2 * x + 2)] = 240;
    const std::vector<uint8_t> before = bytes;
    fb_image image = *scene.picture.image();
    image.format = FB_FMT_YVYU_REV;
    image.data = bytes.data();
    ASSERT_EQ(fb_shine_face(nullptr, &image, &scene.faceMask.m, 100, 45, nullptr, 0), FB_OK);
    EXPECT_NE(bytes, before);
    // Luma planar-only formats without a rule are refused.
    image.format = FB_FMT_YYUV;
    EXPECT_EQ(fb_shine_face(nullptr, &image, &scene.faceMask.m, 100, 45, nullptr, 0), FB_ERR_FORMAT);
}
