/*
 * Tests the lightening of eye bags from its smallest parts up to whole faces. The first tests take
 * the steps alone: the template and its warp, the eye geometry, the scale classes, the spot step
 * and the residual step, partly against models written out here from the formulas. Later tests run
 * fb_depouch on a drawn face and check which pixels change, the status codes and the behaviour
 * when memory runs out. The last ones rebuild the treatment of an eye from those steps, in the
 * order mask, pyramid, coarsest level, detail levels, collapse and store, and ask for the same
 * bytes.
 */
#include "enginecorefixtures.h"
#include "fb_depouch.h"
#include "fb_depouch_steps.h"
#include "fb_eyebag.h"
#include "fb_imageview.h"
#include "fb_numeric.h"
#include "fb_plane.h"
#include "fb_pyramid.h"
#include "featurefixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using corefixture::sameRect;
using featurefixture::FaceWorker;
using featurefixture::Yuyv;

namespace {

fb_rect rectOf(int l, int t, int r, int b)
{
    return fb_rect{l, t, r, b};
}

// Owns a mask from the default allocator and releases it the same way, so it is passed by
// reference: an implicit copy would free the pixels twice. The rectangle is set to the whole mask
// by hand after the allocation. Several tests read a new mask as all zero without filling it, and
// some count the row padding as well.
struct Mask
{
    Mask(int w, int h)
    {
        EXPECT_EQ(fb_mask_alloc(nullptr, &m, w, h), FB_OK);
        m.right = w;
        m.bottom = h;
    }
    ~Mask() { fb_mask_free(nullptr, &m); }
    uint8_t &at(int x, int y) { return m.data[y * m.pitch + x]; }
    fb_mask m{};
};

int countValue(const uint8_t *data, int n, int value)
{
    int c = 0;
    for (int i = 0; i < n; ++i)
        c += data[i] == value;
    return c;
}

} // namespace

TEST(FbEyebag, TemplateHoldsTheRowTableAndMirrors)
{
    const uint8_t *t = fb_eyebag_template;
    // The two counts add up to the full size, so the template holds no values other than 0 and
    // 255.
    EXPECT_EQ(countValue(t, FB_EYEBAG_BYTES, 255), 3821);
    EXPECT_EQ(countValue(t, FB_EYEBAG_BYTES, 0), FB_EYEBAG_BYTES - 3821);
    // Lists the columns that are set in one row, in rising order. Since the order is strict, a
    // first entry and a later one can prove a run without gaps.
    auto row = [&](const uint8_t *img, int y) {
        std::vector<int> on;
        for (int x = 0; x < FB_EYEBAG_WIDTH; ++x)
            if (img[y * FB_EYEBAG_WIDTH + x])
                on.push_back(x);
        return on;
    };
    EXPECT_TRUE(row(t, 19).empty());
    EXPECT_TRUE(row(t, 76).empty());
    EXPECT_EQ(row(t, 20), (std::vector<int>{102, 103, 104, 105}));
    const std::vector<int> r39 = row(t, 39);
    // Row 39 has two runs. Entry 0 is 13 and entry 92 is 105, which leaves no room for a gap in
    // the first 93 columns; the other two are 112 and 113.
    ASSERT_EQ(r39.size(), size_t(93 + 2));
    EXPECT_EQ(r39.front(), 13);
    EXPECT_EQ(r39[92], 105);
    EXPECT_EQ(r39[93], 112);
    EXPECT_EQ(r39.back(), 113);
    EXPECT_EQ(row(t, 75), (std::vector<int>{57, 58, 59, 60, 61}));

    std::vector<uint8_t> plain(FB_EYEBAG_BYTES), mirrored(FB_EYEBAG_BYTES);
    fb_eyebag_copy(plain.data(), 0);
    fb_eyebag_copy(mirrored.data(), 1);
    EXPECT_EQ(std::memcmp(plain.data(), t, FB_EYEBAG_BYTES), 0);
    // Mirroring maps column x to 119 - x, so the run that starts at column 13 in row 39 ends at
    // column 106 in the mirrored copy.
    for (int y = 0; y < FB_EYEBAG_HEIGHT; ++y)
        for (int x = 0; x < FB_EYEBAG_WIDTH; ++x)
            ASSERT_EQ(mirrored[y * 120 + x], t[y * 120 + 119 - x]) << x << ", " << y;
}

TEST(FbEyebag, HalfPlaneClearKeepsTheTriangleSide)
{
    std::vector<uint8_t> buf(FB_EYEBAG_BYTES, 255);
    const fb_rect whole{0, 0, 120, 95};
    // First eye, first half: the line (60, 29) to (59, 80) clears the right side.
    fb_mask_clear_halfplane(buf.data(), 120, &whole, 60, 29, 59, 80);
    EXPECT_EQ(buf[40 * 120 + 30], 255);
    EXPECT_EQ(buf[40 * 120 + 90], 0);
    // A point on the line is kept (the test is strict).
    EXPECT_EQ(buf[29 * 120 + 60], 255);
    // The reversed line clears the other side; together nothing off the line survives.
    fb_mask_clear_halfplane(buf.data(), 120, &whole, 59, 80, 60, 29);
    EXPECT_EQ(buf[40 * 120 + 30], 0);
    EXPECT_EQ(buf[29 * 120 + 60], 255);
    // Only the area is touched.
    std::vector<uint8_t> part(FB_EYEBAG_BYTES, 255);
    // The corner lies wholly on the kept side of the line, so the full count of 255 values also
    // shows that points such as (90, 40), outside the area, were not cleared.
    const fb_rect corner{0, 0, 10, 10};
    fb_mask_clear_halfplane(part.data(), 120, &corner, 60, 29, 59, 80);
    EXPECT_EQ(countValue(part.data(), FB_EYEBAG_BYTES, 255), FB_EYEBAG_BYTES);
}

TEST(FbEyebag, WarpDrawsTheTemplateAtTheMaskPointsAndSkipsCollinearOnes)
{
    // A solid 40 × 40 template drawn at half size: the map takes mask (x, y) to (2x, 2y).
    std::vector<uint8_t> solid(40 * 40, 255);
    fb_mask templ{solid.data(), 40, 40, 40, 0, 0, 40, 40};
    const int32_t tp[6] = {0, 0, 38, 0, 0, 38};
    const int32_t mp[6] = {0, 0, 19, 0, 0, 19};
    Mask mask(30, 30);
    mask.at(25, 25) = 77; // outside the template: kept
    // The three point pairs only define the map; drawing is not limited to the triangle. The point
    // (18, 2) lies beyond the edge from (19, 0) to (0, 19) and is still expected to be drawn.
    // Callers that want one half of the template must clear the other half first.
    fb_mask_warp_triangle(&templ, tp, mp, &mask.m);
    EXPECT_EQ(mask.at(5, 5), 255);
    EXPECT_EQ(mask.at(18, 2), 255);
    // (19, y) maps to u = 38: ui + 1 is not below 40 only from u = 39 on, so 19 is drawn, 20 is not.
    EXPECT_EQ(mask.at(19, 5), 255);
    EXPECT_EQ(mask.at(20, 5), 0);
    EXPECT_EQ(mask.at(25, 25), 77);

    // A ramp template: bilinear values plus 0.5, truncated; only larger values are stored.
    std::vector<uint8_t> ramp(40 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ramp[y * 40 + x] = uint8_t(x * 6);
    fb_mask rampTempl{ramp.data(), 40, 40, 40, 0, 0, 40, 40};
    Mask half(30, 30);
    half.at(3, 3) = 200; // larger than the template's 36: kept
    fb_mask_warp_triangle(&rampTempl, tp, mp, &half.m);
    // Mask (4, 0) maps to column 8 of the ramp, and 8 * 6 = 48. Mask (3, 3) maps to column 6 with
    // value 36, which is below the 200 already there.
    EXPECT_EQ(half.at(4, 0), 48);
    EXPECT_EQ(half.at(3, 3), 200);

    Mask flat(30, 30);
    // Three points on one line define no map back to the template, so the call must leave the mask
    // as it was.
    const int32_t collinear[6] = {0, 0, 5, 5, 10, 10};
    fb_mask_warp_triangle(&templ, tp, collinear, &flat.m);
    EXPECT_EQ(countValue(flat.m.data, flat.m.pitch * 30, 0), flat.m.pitch * 30);
}

TEST(FbDepouch, EyeGeometryAndRegion)
{
    struct Case
    {
        int x0, y0, x1, y1, width, height;
        int q[8];
        fb_rect rect;
    };
    // Points are listed as x, y pairs from Q0 to Q3. In the first case the left edge is min(140 -
    // 61, 80) - 5 = 74, rounded down to 64, and the bottom edge is max(272, 224 + 61) + 5 = 290,
    // rounded up to 304. The second case only cuts the right and bottom edges to the picture, so
    // those need not be multiples of 16.
    const Case cases[] = {
        // Level eye: n points down; margin 80 / 16 = 5, B3 = (64 + 48 + 72) / 3 = 61.
        {100, 200, 180, 200, 1000, 1000, {80, 200, 140, 224, 208, 200, 140, 272}, rectOf(64, 144, 224, 304)},
        // The same eye clamped at the right and bottom edge.
        {100, 200, 180, 200, 210, 300, {80, 200, 140, 224, 208, 200, 140, 272}, rectOf(64, 144, 210, 300)},
        // Tilted eye: Q1 and Q3 move along the normal (-40, 60) / |P0P1|.
        {100, 100, 160, 140, 1000, 1000, {85, 90, 118, 138, 181, 154, 94, 174}, rectOf(48, 64, 192, 208)},
        // Near the left and top edge: negative edges become 0.
        {10, 40, 90, 40, 1000, 1000, {-10, 40, 50, 64, 118, 40, 50, 112}, rectOf(0, 0, 128, 144)},
        // P0 = P1 on a multiple of 16: every point is the corner and the rectangle is empty.
        {64, 64, 64, 64, 1000, 1000, {64, 64, 64, 64, 64, 64, 64, 64}, rectOf(64, 64, 64, 64)},
    };
    for (const Case &c : cases) {
        fb_eye_geometry g;
        fb_depouch_eye_geometry(&g, c.x0, c.y0, c.x1, c.y1);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(g.points[k], c.q[k])
                << "point coordinate " << k << " of eye (" << c.x0 << ", " << c.y0 << ")";
        fb_rect r;
        fb_depouch_eye_rect(&r, g.points, c.width, c.height, int(g.width) / 16);
        EXPECT_TRUE(sameRect(r, c.rect)) << "eye (" << c.x0 << ", " << c.y0 << "): " << r.left << ", "
                                         << r.top << ", " << r.right << ", " << r.bottom;
    }
}

namespace {

// The eye's points and region rectangle as the formulas give them; distances are
// the library's single-precision roots.
struct EyeReference
{
    int q[8];
    fb_rect rect;
};

// Q0 and Q2 lie on the line through the corners, a quarter and about a third of the eye's length
// beyond them. Q1 and Q3 stand 0.3 and 0.9 lengths from the middle along the normal. The rectangle
// takes in these points and a square around Q1 whose half side is the mean distance from Q1 to the
// others, plus the margin. The divisor is a parameter so that a test can show the effect of
// another margin.
EyeReference eyeReference(int x0, int y0, int x1, int y1, int width, int height, int marginDivisor = 16)
{
    EyeReference e{};
    const float h = fb_sqrtf_safe(float(x1 - x0) * float(x1 - x0) + float(y1 - y0) * float(y1 - y0));
    const int cx = (x0 + x1 + 1) / 2, cy = (y0 + y1 + 1) / 2;
    const double len = std::sqrt(double(x1 - x0) * (x1 - x0) + double(y1 - y0) * (y1 - y0));
    // Equal corners have no direction. The normal is then taken as zero instead of dividing by
    // zero, and all four points fall on the corner.
    const double nx = len > 0 ? -(y1 - y0) / len : 0, ny = len > 0 ? (x1 - x0) / len : 0;
    const int q[8] = {(100 * x0 - 20 * x1) / 80,       (100 * y0 - 20 * y1) / 80,
                      int(cx + 0.3 * h * nx + 0.5),    int(cy + 0.3 * h * ny + 0.5),
                      (100 * x1 - 26 * x0) / 74,       (100 * y1 - 26 * y0) / 74,
                      int(cx + 0.9 * h * nx + 0.5),    int(cy + 0.9 * h * ny + 0.5)};
    std::copy(q, q + 8, e.q);
    auto dist = [&](int a, int b) {
        const float dx = float(q[2] - q[a]), dy = float(q[3] - q[b]);
        return int(fb_sqrtf_safe(dx * dx + dy * dy));
    };
    const int b3 = (dist(0, 1) + dist(6, 7) + dist(4, 5)) / 3, m = int(h) / marginDivisor;
    const int minX = std::min({q[0], q[2], q[4], q[6]}), maxX = std::max({q[0], q[2], q[4], q[6]});
    const int minY = std::min({q[1], q[3], q[5], q[7]}), maxY = std::max({q[1], q[3], q[5], q[7]});
    // Negative values need their own branch: integer division rounds towards zero, so -20 / 16 *
    // 16 would give -16, an edge outside the picture.
    auto low = [&](int v) { return v < 0 ? 0 : v / 16 * 16; };
    e.rect.left = low(std::min(std::max(q[2] - b3, 0), minX) - m);
    e.rect.top = low(std::min(std::max(q[3] - b3, 0), minY) - m);
    // Rounded up to a multiple of 16 first and cut to the picture afterwards. The other order
    // could push the edge past the last column again.
    e.rect.right = std::min(width, (m + std::max(maxX, std::min(width, q[2] + b3)) + 15) / 16 * 16);
    e.rect.bottom = std::min(height, (m + std::max(maxY, std::min(height, q[3] + b3)) + 15) / 16 * 16);
    return e;
}

} // namespace

// Eyes of every slant with odd and even corner sums against the formulas.
TEST(FbDepouch, EyeGeometryOfManyEyesFollowsTheFormulas)
{
    std::mt19937 rng(11);
    for (int k = 0; k < 200; ++k) {
        // Plain remainders of mt19937 give the same eyes with every standard library, which the
        // distribution classes do not promise. The second corner lies 20 to 319 pixels to the
        // right and up to 90 rows above or below.
        const int x0 = 200 + int(rng() % 400u), y0 = 200 + int(rng() % 400u);
        const int x1 = x0 + 20 + int(rng() % 300u), y1 = y0 - 90 + int(rng() % 181u);
        const EyeReference e = eyeReference(x0, y0, x1, y1, 1000, 900);
        fb_eye_geometry g;
        fb_depouch_eye_geometry(&g, x0, y0, x1, y1);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(g.points[i], e.q[i]) << i << " of (" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
        fb_rect r;
        fb_depouch_eye_rect(&r, g.points, 1000, 900, int(g.width) / 16);
        ASSERT_TRUE(sameRect(r, e.rect)) << "(" << x0 << ", " << y0 << ")-(" << x1 << ", " << y1 << ")";
    }
}

TEST(FbDepouch, ScaleClassBySize)
{
    struct Case
    {
        int w, h;
        fb_depouch_class expected;
    };
    // The value s is the product of both sides at one eighth, rounded: (180 + 4) >> 3 = 23 gives
    // 529, still small, and (192 + 4) >> 3 = 24 gives 576, medium. The mask size uses the shift
    // and rounding of the class, so 90 rows in the small class become (90 + 2) >> 2 = 23.
    const Case cases[] = {
        {64, 64, {2, 2, 16, 16, 3, 3, 8}},    {180, 180, {2, 2, 45, 45, 3, 3, 8}}, // s = 23 × 23 = 529
        {192, 192, {3, 4, 24, 24, 4, 3, 8}},  // s = 576: medium, not small
        {400, 400, {4, 8, 25, 25, 5, 4, 16}}, // s = 2500: large
        {160, 90, {2, 2, 40, 23, 3, 3, 8}},
    };
    for (const Case &c : cases) {
        fb_depouch_class k;
        fb_depouch_scale_class(&k, c.w, c.h);
        EXPECT_EQ(k.shift, c.expected.shift) << c.w << " x " << c.h;
        EXPECT_EQ(k.rounding, c.expected.rounding) << c.w << " x " << c.h;
        EXPECT_EQ(k.maskWidth, c.expected.maskWidth) << c.w << " x " << c.h;
        EXPECT_EQ(k.maskHeight, c.expected.maskHeight) << c.w << " x " << c.h;
        EXPECT_EQ(k.lumaLevels, c.expected.lumaLevels) << c.w << " x " << c.h;
        EXPECT_EQ(k.chromaLevels, c.expected.chromaLevels) << c.w << " x " << c.h;
        EXPECT_EQ(k.margin, c.expected.margin) << c.w << " x " << c.h;
    }
}

TEST(FbDepouchSteps, AttenuateByWeightAndStrength)
{
    struct Case
    {
        int f, weight, strength, expected;
    };
    // The weight acts first and the strength second, and both shifts round down. For -40 the value
    // -4992 / 256 = -19.5 becomes -20, and -7552 / 256 = -29.5 becomes -30, so negative results
    // lean away from zero.
    const Case cases[] = {
        {-40, 255, 100, 0},  // t = (-10240 + 10200 + 128) >> 8 = 0
        {40, 255, 100, 0},   // t = 168 >> 8 = 0
        {-40, 128, 50, -30}, // t = -4992 >> 8 = -20; (-20 × 128 - 40 × 128 + 128) >> 8 = -30
        {40, 0, 100, 40},    // no weight: t = f
        {-40, 255, 0, -40},  // strength 0: (f × 256 + 128) >> 8
    };
    for (const Case &c : cases) {
        Mask weights(4, 1), spots(4, 1);
        std::vector<int8_t> detail(4, int8_t(c.f));
        weights.at(1, 0) = uint8_t(c.weight);
        // The value 128 is the mark that fb_mask_drop_specks leaves on samples in blobs that are
        // large enough.
        spots.at(1, 0) = 128;
        fb_detail_attenuate(detail.data(), 4, c.strength, &weights.m, &spots.m);
        EXPECT_EQ(detail[1], c.expected) << c.f << " weight " << c.weight << " strength " << c.strength;
        EXPECT_EQ(detail[0], c.f) << "an unmarked sample is kept";
    }
}

TEST(FbDepouchSteps, SpecksOfFourStayAndFiveWithDiagonalContactAreFlattened)
{
    const int n = 32;
    std::vector<int8_t> detail(size_t(n * n), 0);
    auto d = [&](int x, int y) -> int8_t & { return detail[size_t(y * n + x)]; };
    // Four dark samples in a square.
    d(4, 4) = d(5, 4) = d(4, 5) = d(5, 5) = -40;
    // Five dark samples touching only diagonally.
    for (int k = 0; k < 5; ++k)
        d(12 + k, 4 + k) = -40;
    // Five bright samples in a row; four bright ones in a column.
    for (int k = 0; k < 5; ++k)
        d(4 + k, 20) = 40;
    for (int k = 0; k < 4; ++k)
        d(20, 16 + k) = 40;
    // A -1 sample is no spot; 2 is no spot either.
    d(26, 26) = -1;
    d(27, 26) = 2;
    Mask work(8, 8);
    fb_mask_fill(&work.m, 255);
    // The view gives signed samples through a byte pointer; FB_SAMPLE_S8 tells the library how to
    // read them. It stays valid below because detail is changed in place and keeps its size.
    fb_plane_view view{reinterpret_cast<uint8_t *>(detail.data()), FB_SAMPLE_S8, n, n, n};
    ASSERT_EQ(fb_depouch_spots(nullptr, &view, 100, &work.m), FB_OK);
    EXPECT_EQ(d(4, 4), -40);
    EXPECT_EQ(d(5, 5), -40);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(d(12 + k, 4 + k), 0) << k;
        EXPECT_EQ(d(4 + k, 20), 0) << k;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d(20, 16 + k), 40) << k;
    EXPECT_EQ(d(26, 26), -1);
    EXPECT_EQ(d(27, 26), 2);

    // Without weight nothing changes.
    std::vector<int8_t> before = detail;
    // Five dark samples in a row are a spot by value and by size, so only the zero weights can
    // keep them as they are.
    for (int k = 0; k < 5; ++k)
        d(12 + k, 12) = -40;
    before = detail;
    Mask none(8, 8);
    ASSERT_EQ(fb_depouch_spots(nullptr, &view, 100, &none.m), FB_OK);
    EXPECT_EQ(detail, before);
}

namespace {

// Divides by 256 rounding down, also for negative values: -4992 gives -20, where integer division
// would give -19. The quotient is exact in a double for the sizes used here.
int floorShift8(int64_t v)
{
    return int(std::floor(double(v) / 256.0));
}

// The spot step written from its steps: the work mask sampled to the plane, its
// bounding rectangle widened to multiples of 4, then for dark (-2 or below) and then
// bright (3 or above) samples under it the 8-connected blobs of more than 4 samples
// pulled towards 0 by weight and strength.
void spotsModel(std::vector<int8_t> &d, int lw, int lh, int strength, const Mask &work)
{
    std::vector<int> weight(size_t(lw * lh));
    // Steps through the mask in 16.16 fixed point and takes the sample at the rounded-down
    // position. For a mask 13 wide under a plane 37 wide the step is 23026, and column 36 reads
    // mask column 12, the last one.
    const int64_t sx = int64_t(work.m.width) * 65536 / lw, sy = int64_t(work.m.height) * 65536 / lh;
    // Starts as an empty rectangle, so a mask without any weight fails the test after the loop and
    // the plane stays as it is.
    int l = lw, t = lh, r = 0, b = 0;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < lw; ++x) {
            const int v = work.m.data[((y * sy) >> 16) * work.m.pitch + ((x * sx) >> 16)];
            weight[size_t(y * lw + x)] = v;
            if (v) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
        }
    if (l >= r || t >= b)
        return;
    // The weights 3 to 16 across give the columns 0 to 20 here. The added rim has no weight, so it
    // adds no samples to treat; the far edges are cut to the plane because its size need not be a
    // multiple of 4.
    l &= ~3, t &= ~3, r = std::min(lw, (r + 3) & ~3), b = std::min(lh, (b + 3) & ~3);
    const int e = strength * 256 / 100;
    // The bright pass reads what the dark pass wrote. That cannot create new bright samples,
    // because a dark sample is pulled to 0 at most.
    for (int pass = 0; pass < 2; ++pass) {
        // Marks use three values: 255 is a sample waiting to be visited, 128 one that belongs to a
        // visited blob, and 0 one that is not treated.
        std::vector<int> mark(size_t(lw * lh), 0);
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                const int f = d[size_t(y * lw + x)];
                if (weight[size_t(y * lw + x)] && (pass == 0 ? f <= -2 : f >= 3))
                    mark[size_t(y * lw + x)] = 255;
            }
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                if (mark[size_t(y * lw + x)] != 255)
                    continue;
                std::vector<std::pair<int, int>> blob{{x, y}}, todo{{x, y}};
                mark[size_t(y * lw + x)] = 128;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = px + dx, ny = py + dy;
                            if (nx >= l && nx < r && ny >= t && ny < b && mark[size_t(ny * lw + nx)] == 255) {
                                // Marked when it is queued, not when it is taken out. Otherwise a
                                // sample reached from two neighbours would be counted twice and a
                                // blob of four could pass as larger.
                                mark[size_t(ny * lw + nx)] = 128;
                                blob.push_back({nx, ny});
                                todo.push_back({nx, ny});
                            }
                        }
                }
                // The blob is complete at this point, so no waiting neighbour is left that touched
                // it, and clearing its marks during the scan cannot split or shrink another blob.
                if (blob.size() <= 4)
                    for (auto q : blob)
                        mark[size_t(q.second * lw + q.first)] = 0;
            }
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                if (!mark[size_t(y * lw + x)])
                    continue;
                const int f = d[size_t(y * lw + x)], w = weight[size_t(y * lw + x)];
                // For f = 5, weight 100 and strength 60, e is 153. The weight gives (1280 - 500 +
                // 128) / 256, rounded down to 3, and the strength then mixes (3 * 153 + 5 * 103 +
                // 128) / 256, rounded down to 4.
                const int tt = floorShift8(int64_t(f) * 256 - int64_t(f) * w + 128);
                d[size_t(y * lw + x)] = int8_t(uint8_t(floorShift8(int64_t(tt) * e + int64_t(f) * (256 - e) + 128)));
            }
    }
}

// The coarsest-level step from its formulas, with the library's 12-sample box mean.
std::vector<uint8_t> residualModel(const std::vector<uint8_t> &plane, int w, int h, int strength, const Mask &weights,
                                   bool luma)
{
    std::vector<uint8_t> blurred = plane, out = plane;
    EXPECT_EQ(fb_box_filter(nullptr, plane.data(), w, FB_SAMPLE_U8, blurred.data(), w, FB_SAMPLE_U8, w, h, 12), FB_OK);
    const int64_t sx = int64_t(weights.m.width) * 65536 / w, sy = int64_t(weights.m.height) * 65536 / h;
    auto v = [&](int x, int y) { return int(weights.m.data[((y * sy) >> 16) * weights.m.pitch + ((x * sx) >> 16)]); };
    int64_t sum = 0, count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (v(x, y)) {
                sum += plane[size_t(y * w + x)];
                ++count;
            }
    if (count == 0)
        return out;
    // The mean is rounded half up before the curve is chosen: a sum of 10550 over 100 samples
    // gives 106, not 105, which is the first value of the next curve.
    const uint8_t *curve = fb_depouch_curve(int((sum + count / 2) / count));
    const int B = strength * 256 / 100;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int m = v(x, y), s = plane[size_t(y * w + x)];
            if (!m)
                continue;
            int a = blurred[size_t(y * w + x)];
            if (luma) {
                a = curve[a];
                if (s > a)
                    continue;
            }
            // With s = 80, a = 120 and m = 255 the weighted value is (10200 + 20480 + 128) / 256,
            // rounded down to 120. Strength 70 gives B = 179, and (80 * 77 + 120 * 179 + 128) /
            // 256 rounds down to 108.
            const int tt = floorShift8(int64_t(m) * (a - s) + int64_t(s) * 256 + 128);
            out[size_t(y * w + x)] = uint8_t(std::clamp(floorShift8(int64_t(s) * (256 - B) + int64_t(tt) * B + 128), 0, 255));
        }
    return out;
}

} // namespace

// Random detail planes with values around the thresholds under work masks of several
// sizes, one whose rectangle ends one column past a multiple of 4.
TEST(FbDepouchSteps, SpotStepMatchesItsModel)
{
    struct Case
    {
        int lw, lh, mw, mh;
        fb_rect weights; // non-zero part of the work mask
        int strength;
    };
    const Case cases[] = {
        {40, 30, 40, 30, {3, 2, 17, 21}, 100}, {40, 30, 40, 30, {5, 6, 29, 25}, 60},
        {37, 23, 13, 9, {1, 1, 11, 8}, 80},    {24, 24, 6, 6, {0, 0, 6, 6}, 35},
    };
    std::mt19937 rng(21);
    for (const Case &c : cases) {
        std::vector<int8_t> detail(size_t(c.lw * c.lh));
        for (int8_t &v : detail)
            v = int8_t(int(rng() % 13u) - 6);
        Mask work(c.mw, c.mh);
        fb_mask_fill(&work.m, 0);
        for (int y = c.weights.top; y < c.weights.bottom; ++y)
            for (int x = c.weights.left; x < c.weights.right; ++x)
                work.at(x, y) = uint8_t(40 + (x * 37 + y * 11) % 216);
        std::vector<int8_t> expected = detail;
        spotsModel(expected, c.lw, c.lh, c.strength, work);
        // Makes sure the model changes something; two untouched planes would agree without testing
        // the step.
        ASSERT_NE(expected, detail);
        fb_plane_view view{reinterpret_cast<uint8_t *>(detail.data()), FB_SAMPLE_S8, c.lw, c.lh, c.lw};
        ASSERT_EQ(fb_depouch_spots(nullptr, &view, c.strength, &work.m), FB_OK);
        for (size_t i = 0; i < detail.size(); ++i)
            ASSERT_EQ(int(detail[i]), int(expected[i])) << c.lw << " x " << c.lh << " at " << i % size_t(c.lw) << ", "
                                                        << i / size_t(c.lw);
    }
}

// Planes whose masked mean lies halfway at the curve thresholds (105.5 rounds to 106
// and 160.5 to 161), textured beside the mask, luma and chroma, against the formulas.
TEST(FbDepouchSteps, ResidualMatchesItsModel)
{
    std::mt19937 rng(4);
    for (int base : {95, 105, 106, 160, 170})
        for (bool luma : {true, false}) {
            const int w = 29, h = 21;
            std::vector<uint8_t> plane(size_t(w * h));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    plane[size_t(y * w + x)] = uint8_t(base + ((x + y) % 2) + (x > 14 ? int(rng() % 9u) - 4 : 0));
            // 100 masked samples, half base and half base + 1.
            Mask weights(w, h);
            fb_mask_fill(&weights.m, 0);
            for (int y = 3; y < 13; ++y)
                for (int x = 4; x < 14; ++x)
                    weights.at(x, y) = uint8_t(20 * x + 5 * y);
            const std::vector<uint8_t> expected = residualModel(plane, w, h, 70, weights, luma);
            fb_plane_view view{plane.data(), FB_SAMPLE_U8, w, h, w};
            ASSERT_EQ(fb_depouch_residual(nullptr, &view, 70, &weights.m, luma), FB_OK);
            EXPECT_EQ(plane, expected) << "base " << base << (luma ? " luma" : " chroma");
        }
}

TEST(FbDepouchSteps, DropSpecksMarksLargeBlobsAndReportsMemory)
{
    Mask marks(8, 8);
    // Five samples that touch at their corners form one blob and are kept as 128. The single
    // sample at (7, 0) is dropped to 0.
    marks.at(0, 0) = marks.at(1, 1) = marks.at(2, 2) = marks.at(3, 3) = marks.at(4, 4) = 255;
    marks.at(7, 0) = 255;
    ASSERT_EQ(fb_mask_drop_specks(nullptr, &marks.m), FB_OK);
    EXPECT_EQ(marks.at(2, 2), 128);
    EXPECT_EQ(marks.at(7, 0), 0);

    corefixture::CountingAllocator counting;
    counting.failAfter(1);
    // The first call left only 128 and 0 behind, so this gives the second call a sample that still
    // has to be sorted.
    marks.at(6, 6) = 255;
    EXPECT_EQ(fb_mask_drop_specks(counting.handle(), &marks.m), FB_ERR_MEMORY);
    EXPECT_EQ(counting.live(), 0);
}

TEST(FbDepouchSteps, ResidualBrightensLumaOnlyAndPullsChromaBothWays)
{
    const int n = 32;
    std::vector<uint8_t> plane(size_t(n * n), 140);
    auto p = [&](std::vector<uint8_t> &v, int x, int y) -> uint8_t & { return v[size_t(y * n + x)]; };
    for (int y = 12; y < 20; ++y)
        for (int x = 12; x < 20; ++x)
            p(plane, x, y) = 80;
    p(plane, 3, 3) = 250;
    Mask weights(8, 8);
    fb_mask_fill(&weights.m, 255);
    const std::vector<uint8_t> before = plane;
    fb_plane_view view{plane.data(), FB_SAMPLE_U8, n, n, n};
    ASSERT_EQ(fb_depouch_residual(nullptr, &view, 100, &weights.m, 1), FB_OK);
    for (int i = 0; i < n * n; ++i)
        ASSERT_GE(plane[size_t(i)], before[size_t(i)]) << "luma darkened at " << i % n << ", " << i / n;
    // A 12 × 12 box here covers the whole dark patch: (64 * 80 + 80 * 140) / 144 = 113. The curve
    // then lifts that above the limit of 110. The spot at (3, 3) lies above its target and is left
    // out by the luma condition.
    EXPECT_GT(p(plane, 15, 15), 80 + 30);
    EXPECT_EQ(p(plane, 3, 3), 250);

    // Chroma: no curve, no condition; a bright sample comes down towards its blur.
    std::vector<uint8_t> chroma = before;
    fb_plane_view cview{chroma.data(), FB_SAMPLE_U8, n, n, n};
    ASSERT_EQ(fb_depouch_residual(nullptr, &cview, 100, &weights.m, 0), FB_OK);
    EXPECT_LT(p(chroma, 3, 3), 200);
    EXPECT_GT(p(chroma, 15, 15), 80);

    // Strength 0 and an empty weight mask change nothing.
    std::vector<uint8_t> same = before;
    fb_plane_view sview{same.data(), FB_SAMPLE_U8, n, n, n};
    ASSERT_EQ(fb_depouch_residual(nullptr, &sview, 0, &weights.m, 1), FB_OK);
    EXPECT_EQ(same, before);
    Mask empty(8, 8);
    ASSERT_EQ(fb_depouch_residual(nullptr, &sview, 100, &empty.m, 1), FB_OK);
    EXPECT_EQ(same, before);
}

TEST(FbDepouchSteps, CurveChoiceByMeanLuma)
{
    // floor(255 × (128 / 255)^γ + 0.5) for γ 0.92, 0.88, 0.80.
    EXPECT_EQ(fb_depouch_curve(105)[128], 135);
    EXPECT_EQ(fb_depouch_curve(106)[128], 139);
    EXPECT_EQ(fb_depouch_curve(160)[128], 139);
    EXPECT_EQ(fb_depouch_curve(161)[128], 147);
    EXPECT_EQ(fb_depouch_curve(0)[0], 0);
    EXPECT_EQ(fb_depouch_curve(255)[255], 255);
}

namespace {

// A 320 × 240 face with darker skin under both eyes and a little texture.
struct EyeScene
{
    static constexpr int W = 320, H = 240;
    Yuyv picture{W, H, 160, 118, 140};
    fk_point eyes[4] = {{90, 100}, {140, 100}, {180, 100}, {230, 100}};
    fb_rect face{60, 40, 260, 230};
    fb_rect bags[2] = {{95, 108, 135, 128}, {185, 108, 225, 128}};

    EyeScene()
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                picture.luma(x, y) = uint8_t(160 + ((x * 7 + y * 13) % 5) - 2);
        for (const fb_rect &b : bags)
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    picture.luma(x, y) = uint8_t(picture.luma(x, y) - 35);
    }
    std::vector<fk_point> outline() const { return featurefixture::outline95(160, 150, eyes, nullptr); }
    // Works out both regions with the library's own geometry, which has tests of its own above.
    // They serve as the allowed area in the check that nothing else changes.
    std::vector<fb_rect> eyeRects() const
    {
        std::vector<fb_rect> out;
        for (int e = 0; e < 2; ++e) {
            fb_eye_geometry g;
            fb_depouch_eye_geometry(&g, eyes[2 * e].x, eyes[2 * e].y, eyes[2 * e + 1].x, eyes[2 * e + 1].y);
            fb_rect r;
            fb_depouch_eye_rect(&r, g.points, W, H, int(g.width) / 16);
            out.push_back(r);
        }
        return out;
    }
};

} // namespace

TEST(FbDepouch, LightensBothEyeBagsAndNothingOutsideTheirRectangles)
{
    EyeScene scene;
    Yuyv out(scene.picture);
    FaceWorker worker(scene.picture, scene.face, scene.outline(), 0, nullptr);
    ASSERT_EQ(fb_depouch_set_strength(worker.get(), 100), FB_OK);
    ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
    for (const fb_rect &bag : scene.bags) {
        const double before = scene.picture.meanLuma(bag), after = out.meanLuma(bag);
        EXPECT_GT(after, before + 5.0) << "bag at x " << bag.left;
    }
    const std::vector<fb_rect> rects = scene.eyeRects();
    // A result of -1 means that no byte differs outside the given rectangles.
    EXPECT_EQ(out.firstDifferenceOutside(scene.picture, rects), -1);
    EXPECT_FALSE(out.sameBytes(scene.picture));

    // In place gives the same result; strength 75 changes less than 100.
    Yuyv inPlace(scene.picture);
    // The worker still has the strength 100 from the first call; it keeps the value until it is
    // set again.
    ASSERT_EQ(fb_depouch(worker.get(), inPlace.image(), inPlace.image(), nullptr, 0), FB_OK);
    EXPECT_TRUE(inPlace.sameBytes(out));
    Yuyv weaker(scene.picture);
    fb_depouch_set_strength(worker.get(), 75);
    ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), weaker.image(), nullptr, 0), FB_OK);
    EXPECT_LT(weaker.meanLuma(scene.bags[0]), out.meanLuma(scene.bags[0]));
    EXPECT_GT(weaker.meanLuma(scene.bags[0]), scene.picture.meanLuma(scene.bags[0]));
}

TEST(FbDepouch, StrengthZeroCopiesAndArgumentErrorsLeaveTheDestination)
{
    EyeScene scene;
    FaceWorker worker(scene.picture, scene.face, scene.outline(), 0, nullptr);
    // Filled with other values than the scene, so the comparison shows that strength 0 copies the
    // source and does not just return.
    Yuyv out(EyeScene::W, EyeScene::H, 1, 2, 3);
    fb_depouch_set_strength(worker.get(), 0);
    ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
    EXPECT_TRUE(out.sameBytes(scene.picture));

    // Back at 100, so a call that went past its argument checks would leave visible traces in the
    // destination.
    fb_depouch_set_strength(worker.get(), 100);
    Yuyv untouched(EyeScene::W, EyeScene::H, 1, 2, 3);
    const Yuyv reference(untouched);
    EXPECT_EQ(fb_depouch(nullptr, scene.picture.image(), untouched.image(), nullptr, 0), FB_ERR_NULL);
    EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), nullptr, nullptr, 0), FB_ERR_NULL);
    Yuyv small(EyeScene::W - 2, EyeScene::H, 1, 2, 3);
    EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), small.image(), nullptr, 0), FB_ERR_SIZE);
    // Shares its pixels with untouched and changes only the format word, so a write through this
    // image would show in the comparison below.
    fb_image other = *untouched.image();
    other.format = FB_FMT_UYVY;
    EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), &other, nullptr, 0), FB_ERR_FORMAT);
    EXPECT_TRUE(untouched.sameBytes(reference));
    EXPECT_EQ(fb_depouch_set_strength(nullptr, 5), FB_ERR_NULL);
}

TEST(FbDepouch, CornersMustLieInsideTheFaceRectangleEdgesIncluded)
{
    EyeScene scene;
    struct Case
    {
        fb_rect face;
        bool treated;
    };
    // Here the right and bottom edges count as inside: a corner at x = 230 passes with right = 230
    // and fails with 229. One corner outside is enough to leave both eyes alone, because the whole
    // output must then equal the source.
    const Case cases[] = {
        {{90, 100, 230, 100}, true},  // every corner on an edge
        {{91, 40, 260, 230}, false},  // first corner one pixel left of the rectangle
        {{60, 40, 229, 230}, false},  // last corner one pixel right of it
        {{60, 101, 260, 230}, false}, // corners one row above
    };
    for (const Case &c : cases) {
        FaceWorker worker(scene.picture, c.face, scene.outline(), 0, nullptr);
        Yuyv out(scene.picture);
        ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
        EXPECT_EQ(!out.sameBytes(scene.picture), c.treated)
            << c.face.left << ", " << c.face.top << ", " << c.face.right << ", " << c.face.bottom;
    }
}

TEST(FbDepouch, OutlineCountsAndMissingOutlines)
{
    EyeScene scene;
    corefixture::CountingAllocator counting;
    {
        // -1301: no outline list; the destination still holds the copy of the source.
        FaceWorker worker(scene.picture, scene.face, counting.handle());
        // The fill differs from the scene, so the comparison below proves that the copy is made
        // before the outline error is returned.
        Yuyv out(EyeScene::W, EyeScene::H, 1, 2, 3);
        const int live = counting.live();
        EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0),
                  FB_DEPOUCH_NO_OUTLINES);
        EXPECT_EQ(counting.live(), live);
        EXPECT_TRUE(out.sameBytes(scene.picture));
    }
    {
        std::vector<fk_point> twenty(20, fk_point{150, 100});
        FaceWorker worker(scene.picture, scene.face, twenty, 0, nullptr, counting.handle());
        Yuyv out(scene.picture);
        const int live = counting.live();
        EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0),
                  FB_DEPOUCH_BAD_OUTLINE);
        EXPECT_EQ(counting.live(), live);
    }
    // 24- and 16-point layouts take their own corner points.
    struct Layout
    {
        int count;
        int idx[4];
    };
    // The other points all lie at (160, 150). A wrong index would therefore take that point as an
    // eye corner and miss the drawn bag.
    for (const Layout &l : {Layout{24, {0, 6, 12, 18}}, Layout{16, {0, 3, 4, 7}}}) {
        std::vector<fk_point> pts(size_t(l.count), fk_point{160, 150});
        for (int k = 0; k < 4; ++k)
            pts[size_t(l.idx[k])] = scene.eyes[k];
        FaceWorker worker(scene.picture, scene.face, pts, 0, nullptr);
        Yuyv out(scene.picture);
        ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
        EXPECT_GT(out.meanLuma(scene.bags[1]), scene.picture.meanLuma(scene.bags[1]) + 5.0) << l.count;
    }
    // The workers that used this allocator ended with their blocks, so nothing may be left, not
    // even their own setup.
    EXPECT_EQ(counting.live(), 0);
}

TEST(FbDepouch, EveryAllocationFailureIsReportedWithoutLeaks)
{
    EyeScene scene;
    corefixture::CountingAllocator counting;
    FaceWorker worker(scene.picture, scene.face, scene.outline(), 0, nullptr, counting.handle());
    const int live = counting.live();
    bool succeeded = false;
    // Moves the failing allocation one further each time until a run ends without reaching it, so
    // every allocation of the call is covered. The bound of 200 only stops the loop if that never
    // happens. One worker serves all runs and must still succeed after the failed ones.
    for (int n = 1; n < 200 && !succeeded; ++n) {
        Yuyv out(scene.picture);
        counting.failAfter(n);
        const int status = fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0);
        if (!counting.failed()) {
            EXPECT_EQ(status, FB_OK);
            succeeded = true;
        } else {
            EXPECT_EQ(status, FB_ERR_MEMORY) << "allocation " << n;
        }
        EXPECT_EQ(counting.live(), live) << "allocation " << n;
    }
    counting.failAfter(0);
    EXPECT_TRUE(succeeded);
}

TEST(FbDepouch, DegenerateEyesDrawNothing)
{
    // P0 = P1 on a multiple of 16 gives an empty rectangle; collinear points at the
    // coarse scale give no warp. Neither may crash or change a byte.
    struct Case
    {
        fk_point eyes[4];
    };
    // In the second case the first eye has the points (63, 64), (65, 64), (65, 64) and (65, 65) in
    // a region that starts at (48, 48). At a quarter of the size, (63 - 48 + 2) >> 2 and (65 - 48
    // + 2) >> 2 are both 4, so all four points meet at (4, 4) and no triangle is left.
    const Case cases[] = {
        {{{64, 64}, {64, 64}, {128, 64}, {128, 64}}},
        {{{64, 64}, {65, 64}, {128, 64}, {129, 64}}},
    };
    for (const Case &c : cases) {
        Yuyv picture(320, 240, 150, 120, 136);
        FaceWorker worker(picture, fb_rect{0, 0, 320, 240},
                          featurefixture::outline95(100, 100, c.eyes, nullptr), 0, nullptr);
        Yuyv out(picture);
        EXPECT_EQ(fb_depouch(worker.get(), picture.image(), out.image(), nullptr, 0), FB_OK);
        EXPECT_TRUE(out.sameBytes(picture));
    }
}

TEST(FbDepouch, EyeAtTheImageCornerStaysInside)
{
    // The rectangle is clamped at the right and bottom edges; a YUYV row end that is
    // not a multiple of 16 must not be passed.
    Yuyv picture(250, 170, 150, 120, 136);
    // The first eye reaches out of the picture: Q2 has x = 279 and Q3 has y = 196. Its rectangle
    // would end at 288 and 208 and is cut to 250 and 170, while the points themselves keep their
    // places outside.
    const fk_point eyes[4] = {{150, 110}, {246, 110}, {10, 20}, {60, 20}};
    for (int y = 135; y < 170; ++y)
        for (int x = 160; x < 250; ++x)
            picture.luma(x, y) = 100;
    FaceWorker worker(picture, fb_rect{0, 0, 250, 170}, featurefixture::outline95(100, 100, eyes, nullptr), 0,
                      nullptr);
    Yuyv out(picture);
    ASSERT_EQ(fb_depouch(worker.get(), picture.image(), out.image(), nullptr, 0), FB_OK);
    EXPECT_GT(out.meanLuma(fb_rect{170, 142, 240, 168}), picture.meanLuma(fb_rect{170, 142, 240, 168}) + 3.0);
}

namespace {

// The eye mask of the first eye drawn from the template as the two halves say.
void drawFirstEyeMask(fb_mask *mask, const int32_t q[8])
{
    struct Half
    {
        int line[4], templ[6], corners[3];
    };
    const Half halves[2] = {{{60, 29, 59, 80}, {0, 5, 60, 29, 59, 80}, {0, 1, 3}},
                            {{59, 80, 60, 29}, {60, 29, 119, 11, 59, 80}, {1, 2, 3}}};
    std::vector<uint8_t> copy(FB_EYEBAG_BYTES);
    fb_mask templ{copy.data(), FB_EYEBAG_WIDTH, FB_EYEBAG_WIDTH, FB_EYEBAG_HEIGHT, 0, 0, FB_EYEBAG_WIDTH,
                  FB_EYEBAG_HEIGHT};
    const fb_rect whole{0, 0, FB_EYEBAG_WIDTH, FB_EYEBAG_HEIGHT};
    for (const Half &h : halves) {
        // Taken anew from the constant template for each half, because the clearing below destroys
        // the other half in the copy.
        std::memcpy(copy.data(), fb_eyebag_template, FB_EYEBAG_BYTES);
        fb_mask_clear_halfplane(copy.data(), FB_EYEBAG_WIDTH, &whole, h.line[0], h.line[1], h.line[2], h.line[3]);
        int32_t points[6];
        for (int c = 0; c < 3; ++c) {
            points[2 * c] = q[2 * h.corners[c]];
            points[2 * c + 1] = q[2 * h.corners[c] + 1];
        }
        fb_mask_warp_triangle(&templ, h.templ, points, mask);
    }
}

} // namespace

// A wide eye region of the large class (1872 × 232: a 117 × 15 mask, w + h = 132) on
// flat skin. Its detail planes are zero, so the collapsed luma at every 16th pixel is
// the coarsest level itself: the flat level after the residual step under the eye mask
// grown and blurred with window 10.
TEST(FbDepouch, LargeEyeBlursTheCoarseMaskWithWindowTen)
{
    const int flat = 90, strength = 75;
    Yuyv picture(1904, 256, flat, 110, 140);
    const fb_rect region{16, 8, 1888, 240};
    const int32_t points[8] = {116, 128, 952, 48, 1788, 128, 952, 223}; // Q0, Q1, Q2, Q3
    ASSERT_EQ(fb_depouch_eye(nullptr, picture.image(), strength, region, points, 1), FB_OK);

    int32_t q[8];
    // Even entries are x and odd ones y. Q0 becomes (116 - 16 + 8) >> 4 = 6 and (128 - 8 + 8) >> 4
    // = 8 in mask coordinates.
    for (int k = 0; k < 8; ++k)
        q[k] = (points[k] - (k % 2 ? region.top : region.left) + 8) >> 4;
    const int mw = 117, mh = 15;
    Mask eye(mw, mh);
    fb_mask_fill(&eye.m, 0);
    drawFirstEyeMask(&eye.m, q);
    ASSERT_GT(eye.m.pitch * mh - countValue(eye.m.data, eye.m.pitch * mh, 0), 100);

    // Builds the expected coarsest level for a given window. It starts from the eye mask each
    // time, since growing and blurring overwrite the work mask.
    auto coarseAfter = [&](int window) {
        Mask work(mw, mh);
        fb_mask_copy(&eye.m, &work.m);
        EXPECT_EQ(fb_mask_grow_blur(nullptr, &work.m, &work.m, window), FB_OK);
        std::vector<uint8_t> level(size_t(mw * mh), uint8_t(flat));
        fb_plane_view view{level.data(), FB_SAMPLE_U8, mw, mh, mw};
        EXPECT_EQ(fb_depouch_residual(nullptr, &view, strength, &work.m, 1), FB_OK);
        return level;
    };
    // The sum of the mask sides is 132, just above 131, where the window is fixed at 10 instead of
    // a twelfth of the sum, which would be 11.
    const std::vector<uint8_t> expected = coarseAfter(10);
    ASSERT_NE(expected, coarseAfter(14)) << "the fixture must tell the windows apart";
    int changed = 0;
    for (int k = 0; k < mh; ++k)
        for (int j = 0; j < mw; ++j) {
            ASSERT_EQ(picture.luma(region.left + 16 * j, region.top + 16 * k), expected[size_t(k * mw + j)])
                << j << "," << k;
            changed += expected[size_t(k * mw + j)] != flat;
        }
    EXPECT_GT(changed, 20);
    // Flat chroma equals its own blur and gets no curve, so the residual step leaves it as it was.
    EXPECT_EQ(picture.cb(500, 60), 110);
    EXPECT_EQ(picture.cr(500, 60), 140);
}

namespace {

struct EyeClass
{
    int shift, lumaLevels, chromaLevels, margin;
};

// The eye's steps in the order given, from the pyramid up: the coarsest level of every
// plane under the eye mask grown and blurred with its window, then, for luma, the spot
// step on the detail planes of the class (grown and blurred with window 4 above three
// levels), the collapse and the store.
void referenceEye(fb_image *image, int strength, const fb_rect &region, const int32_t points[8],
                  const EyeClass &cls, bool detailSteps)
{
    const int w = region.right - region.left, h = region.bottom - region.top;
    const int rounding = (1 << cls.shift) / 2;
    const int mw = (w + rounding) >> cls.shift, mh = (h + rounding) >> cls.shift;
    int32_t q[8];
    // The region must be at the origin before the shift, and the rounding is half a mask cell, the
    // same as for the mask size.
    for (int k = 0; k < 8; ++k)
        q[k] = (points[k] - (k % 2 ? region.top : region.left) + rounding) >> cls.shift;
    Mask eye(mw, mh);
    fb_mask_fill(&eye.m, 0);
    drawFirstEyeMask(&eye.m, q);

    fb::ImageView view = fb::ImageView(*image).offset(region.left, region.top, w, h);
    ASSERT_EQ(view.status(), FB_OK);
    fb_pyramid pyr{};
    const int32_t margins[4] = {cls.margin, cls.margin, cls.margin, cls.margin};
    ASSERT_EQ(fb_pyramid_create(nullptr, &pyr, view.writable()->format, w, h, nullptr, margins, nullptr,
                                cls.lumaLevels, cls.chromaLevels, 1),
              FB_OK);
    fb_pyramid_load_image(&pyr, view.writable(), 1);
    ASSERT_EQ(fb_pyramid_build_all(nullptr, &pyr), FB_OK);
    // Examples from the cases below: 64 × 64 has a 16 × 16 mask and 32 / 12 = 2, 240 × 200 has 30
    // × 25 and 55 / 12 = 4, and 376 × 384 has 47 × 48 and 95 / 12 = 7.
    const int sum = mw + mh, window = sum > 131 ? 10 : std::max(2, sum / 12);
    for (int p = 0; p < pyr.planes; ++p) {
        fb_plane_pyramid &pp = pyr.plane[p];
        const int L = pp.count;
        Mask work(mw, mh);
        fb_mask_copy(&eye.m, &work.m);
        ASSERT_EQ(fb_mask_grow_blur(nullptr, &work.m, &work.m, window), FB_OK);
        fb_plane_view coarse;
        fb_level_content_view(&coarse, &pp.levels[L - 1]);
        ASSERT_EQ(fb_depouch_residual(nullptr, &coarse, strength, &work.m, p == 0), FB_OK);
        if (p != 0 || !detailSteps)
            continue;
        // Goes from coarse to fine and never touches detail level 0, the finest. Five levels take
        // 3 and 2, four take 2 and 1, and three take only 1.
        const std::vector<int> levels = L == 5 ? std::vector<int>{3, 2} : L == 4 ? std::vector<int>{2, 1}
                                                                                 : std::vector<int>{1};
        for (int i : levels) {
            // The eye mask is copied back for each level, since work still holds the result of the
            // last blur. With three levels it is used as drawn, neither grown nor blurred.
            fb_mask_copy(&eye.m, &work.m);
            if (L > 3) {
                ASSERT_EQ(fb_mask_grow_blur(nullptr, &work.m, &work.m, 4), FB_OK);
            }
            fb_plane_view detail;
            fb_level_content_view(&detail, &pp.details[i]);
            ASSERT_EQ(fb_depouch_spots(nullptr, &detail, strength, &work.m), FB_OK);
        }
    }
    // The planes are collapsed only after their levels are treated, and the store after that needs
    // them all. The same load call with 0 as its last argument writes the pyramid back to the
    // image.
    for (int p = 0; p < pyr.planes; ++p)
        ASSERT_EQ(fb_pyramid_collapse(nullptr, &pyr.plane[p]), FB_OK);
    fb_pyramid_load_image(&pyr, view.writable(), 0);
    fb_pyramid_free(nullptr, &pyr);
}

} // namespace

// Textured skin with specks, one eye of each scale class: the result is that of the
// steps taken one by one with the class's levels, margins and windows.
TEST(FbDepouch, EyeStepsFollowTheScaleClass)
{
    struct Case
    {
        const char *name;
        fb_rect region;
        EyeClass cls;
    };
    const Case cases[] = {
        {"small: 64 x 64", {8, 8, 72, 72}, {2, 3, 3, 8}},
        {"medium: 240 x 200", {16, 8, 256, 208}, {3, 4, 3, 8}},
        {"medium at 376 x 384 (s = 2256)", {0, 16, 376, 400}, {3, 4, 3, 8}},
        {"large at 384 x 384 (s = 2304)", {16, 16, 400, 400}, {4, 5, 4, 16}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Yuyv picture(416, 416, 120);
        // Seeded inside the loop, so all cases start from the same picture and differ in region
        // and class only.
        std::mt19937 rng(5);
        for (int y = 0; y < 416; ++y)
            for (int x = 0; x < 416; ++x) {
                int v = 110 + (x + 2 * y) / 40 + int(rng() % 9u) - 4;
                if ((x / 3 + y / 4) % 11 == 0)
                    v -= 14; // dark specks of a few pixels
                picture.luma(x, y) = uint8_t(v);
                // Two neighbouring pixels share one chroma pair in YUYV, so cb is written once per
                // pair. The value for cr depends on the row alone, and writing it twice does no
                // harm.
                if (x % 2 == 0)
                    picture.cb(x, y) = uint8_t(112 + int(rng() % 7u));
                picture.cr(x, y) = uint8_t(140 + (y / 20) % 3);
            }
        const fb_rect &r = c.region;
        const int w = r.right - r.left, h = r.bottom - r.top;
        // The points form a kite inside the region. For the 64 × 64 case they are (14, 33), (40,
        // 20), (65, 33) and (40, 59).
        const int32_t points[8] = {r.left + w / 10, r.top + h * 2 / 5, r.left + w / 2, r.top + h / 5,
                                   r.left + w * 9 / 10, r.top + h * 2 / 5, r.left + w / 2, r.top + h * 4 / 5};
        Yuyv expected(picture), withoutDetails(picture);
        referenceEye(expected.image(), 80, r, points, c.cls, true);
        // Two references are built: one with the spot step and one without. They must differ,
        // otherwise a library that skipped the spot step would pass as well.
        referenceEye(withoutDetails.image(), 80, r, points, c.cls, false);
        ASSERT_FALSE(expected.sameBytes(withoutDetails)) << "the detail steps must change something";
        ASSERT_FALSE(expected.sameBytes(picture));
        ASSERT_EQ(fb_depouch_eye(nullptr, picture.image(), 80, r, points, 1), FB_OK);
        EXPECT_EQ(picture.firstDifferenceOutside(expected, {}), -1);
    }
}

// Both eyes of a face, first then second, each in the region its corners give with
// the margin (int) h / 16 (the first eye's left edge is 96; with h / 15 it would be 80).
TEST(FbDepouch, FaceRunsTheFirstEyeThenTheSecondInTheirRegions)
{
    Yuyv picture(480, 360, 120);
    std::mt19937 rng(3);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x)
            picture.luma(x, y) = uint8_t(100 + (x + y) / 30 + int(rng() % 11u) - 5);
    const int32_t corners[8] = {124, 150, 214, 141, 262, 139, 352, 152};
    // Q0 has x = 101 and sets the left edge. The length 90 gives a margin of 5, so 101 - 5 = 96
    // stays at 96; a divisor of 15 gives 6, and 95 is rounded down to 80.
    ASSERT_EQ(eyeReference(124, 150, 214, 141, 480, 360).rect.left, 96);
    ASSERT_EQ(eyeReference(124, 150, 214, 141, 480, 360, 15).rect.left, 80);
    Yuyv expected(picture);
    for (int e = 0; e < 2; ++e) {
        const int32_t *c = corners + 4 * e;
        const EyeReference ref = eyeReference(c[0], c[1], c[2], c[3], 480, 360);
        // The regions overlap in columns 224 to 255, so the second eye reads pixels that the first
        // has already changed. This is why the order of the two calls is part of the expected
        // result.
        ASSERT_EQ(fb_depouch_eye(nullptr, expected.image(), 75, ref.rect, ref.q, e == 0), FB_OK);
    }
    ASSERT_FALSE(expected.sameBytes(picture));
    ASSERT_EQ(fb_depouch_face(nullptr, picture.image(), corners, 75), FB_OK);
    EXPECT_EQ(picture.firstDifferenceOutside(expected, {}), -1);
}
