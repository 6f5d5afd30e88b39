/*
 * Checks the Canny-style edge step on painted luma planes: Sobel magnitudes, the threshold walk
 * over a histogram, edge suppression with hysteresis, and the mask of strong gradients. Planes
 * holds the inputs and outputs of one call, and a test paints it, optionally edits the skin plane,
 * runs it and reads samples back. The first tests pin single rules with values worked out by hand.
 * The last one compares complete outputs with cannyModel, a slower and simpler calculation of the
 * same steps on the same planes.
 */
#include "fb_blemish_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

struct Planes
{
    // Rows are padded to a multiple of 4, so width 17 gets pitch 20. The outputs start at 77 and
    // 0xBEEF, values the tests do not expect, so a sample the engine fails to write shows up.
    Planes(int w, int h) : w(w), h(h), pitch((w + 3) & ~3)
    {
        luma.assign(size_t(pitch) * h, 0);
        skin.assign(size_t(pitch) * h, 255);
        strong.assign(size_t(pitch) * h, 77);
        edges.assign(size_t(pitch) * h, 77);
        gradient.assign(size_t(pitch) * h, 0xBEEF);
    }
    // The result is cast to a byte without clamping, so f must stay within 0 to 255 or the luma
    // wraps.
    void paint(const std::function<int(int, int)> &f)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                luma[size_t(y) * pitch + x] = uint8_t(f(x, y));
    }
    // Without skin the engine gets a null plane, which stands for skin everywhere. The gradient
    // pitch counts 16-bit samples, not bytes.
    int run(bool withSkin = true, fb_canny_thresholds *t = nullptr)
    {
        return fb_canny_edges_ex(nullptr, luma.data(), pitch, withSkin ? skin.data() : nullptr, pitch,
                                 strong.data(), pitch, edges.data(), pitch, gradient.data(), pitch, w, h, t);
    }
    uint8_t edge(int x, int y) const { return edges[size_t(y) * pitch + x]; }
    uint8_t mask(int x, int y) const { return strong[size_t(y) * pitch + x]; }
    int grad(int x, int y) const { return gradient[size_t(y) * pitch + x]; }
    int w, h, pitch;
    std::vector<uint8_t> luma, skin, strong, edges;
    std::vector<uint16_t> gradient;
};

TEST(FbBlemishEdges, NoGradientGivesNoEdgeAndClosesEverything)
{
    // Sizes of 1 and 2 have no interior sample for the 3 x 3 Sobel window, so they must take the
    // same path as a flat picture.
    for (auto size :
         {std::make_pair(17, 9), std::make_pair(1, 12), std::make_pair(12, 1), std::make_pair(2, 2)}) {
        Planes p(size.first, size.second);
        p.paint([](int, int) { return 140; });
        // Starts at -1 so that the 0 checked below must have been written by the call.
        fb_canny_thresholds t{-1, -1};
        ASSERT_EQ(p.run(true, &t), FB_OK);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                ASSERT_EQ(p.edge(x, y), FB_EDGE_NONE);
                ASSERT_EQ(p.mask(x, y), 255);
                ASSERT_EQ(p.grad(x, y), 0);
            }
        EXPECT_EQ(t.high, 0);
    }
}

TEST(FbBlemishEdges, SobelMagnitudeWithZeroBorder)
{
    Planes p(8, 6);
    // The Sobel weights on each side add up to 4 over a distance of 2 pixels, so slope 10 gives 4
    // * 2 * 10 = 80 and slope 3 gives 24.
    p.paint([](int x, int y) { return x * 10 + y * 3; });
    ASSERT_EQ(p.run(), FB_OK);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const bool border = x == 0 || y == 0 || x == p.w - 1 || y == p.h - 1;
            EXPECT_EQ(p.grad(x, y), border ? 0 : 80 + 24) << x << "," << y;
        }
}

TEST(FbBlemishEdges, HighThresholdWalk)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, int>> bins; // bin, count
        int maxMagnitude, samples, expected;
    };
    // The result is maxMagnitude * bin >> 8, held within 50 to 200. In the first case bin 250 uses
    // up the drop, bins 220 and 200 then collect 30 + 20 = 50, and 256 * 200 >> 8 = 200. In the
    // last case bin 256 lies above the start of the walk, so its 40 samples do not count and the
    // default of 200 stays.
    const Case cases[] = {
        // 1000 samples: the top 10 are dropped, the walk stops where 50 more are reached.
        {"drop then reach", {{250, 10}, {220, 30}, {200, 20}, {0, 940}}, 256, 1000, 200},
        {"reach lower", {{250, 10}, {220, 30}, {100, 20}, {0, 940}}, 256, 1000, 100},
        // The drop closes on the 10th sample (1 % of 1000); the bin that holds it counts
        // nothing toward the 50.
        {"drop closes at 1 %", {{255, 9}, {254, 1}, {200, 49}, {100, 50}}, 256, 1000, 100},
        {"at least 50", {{250, 10}, {20, 60}, {0, 930}}, 256, 1000, 50},
        {"at most 200", {{250, 10}, {240, 60}, {0, 930}}, 400, 1000, 200},
        // Fewer than 20 samples: both limits are 0, the walk stops at bin 255.
        {"few samples", {{3, 19}}, 160, 19, 159},
        {"few samples, low", {{3, 19}}, 40, 19, 50},
        {"never reached", {{255, 10}, {256, 40}}, 256, 1000, 200},
    };
    for (const Case &c : cases) {
        // 257 bins, because a largest magnitude that is a power of two scales to exactly 256.
        int32_t histogram[257] = {};
        for (auto b : c.bins)
            histogram[b.first] = b.second;
        EXPECT_EQ(fb_canny_high_threshold(histogram, c.maxMagnitude, c.samples), c.expected) << c.name;
    }
}

TEST(FbBlemishEdges, FewSkinSamplesSetTheThresholdFromTheLargestMagnitude)
{
    Planes p(24, 24);
    p.paint([](int x, int) { return x >= 12 ? 40 : 0; }); // magnitude 160 at columns 11 and 12
    std::fill(p.skin.begin(), p.skin.end(), 0);
    // Position (0, 0) has even coordinates, so the histogram samples it. One sample makes both
    // limits 0 and the walk stops at bin 255.
    p.skin[0] = 255; // one sampled skin pixel
    fb_canny_thresholds t{};
    ASSERT_EQ(p.run(true, &t), FB_OK);
    EXPECT_EQ(t.high, (160 * 255) >> 8);
    // Here 159 * 60 / 100 = 95.
    EXPECT_EQ(t.low, t.high * 60 / 100);
}

TEST(FbBlemishEdges, HysteresisJoinsWeakPixelsOnlyToEdgesInTheVisitedArea)
{
    // A step at column 10 fading from 60 at the top to 41 at the bottom: strong
    // (above 200) in the upper rows, weak (120 to 200) below; a separate weak step at
    // column 30. One sampled skin pixel: high 200 (clamped), low 120.
    Planes p(40, 40);
    // The fade with y adds a vertical gradient of 3 at column 10 but only 1 at column 9. That
    // breaks the tie between the two columns of the step, so column 10 is the maximum.
    p.paint([](int x, int y) { return (x >= 10 ? 60 - y / 2 : 0) + (x >= 30 ? 40 : 0); });
    std::fill(p.skin.begin(), p.skin.end(), 0);
    p.skin[0] = 255;
    fb_canny_thresholds t{};
    ASSERT_EQ(p.run(true, &t), FB_OK);
    ASSERT_EQ(t.high, 200);
    ASSERT_EQ(t.low, 120);
    // Proves that the lower rows are below the high threshold, so an FB_EDGE there can only come
    // from joining the strong rows above.
    ASSERT_LT(p.grad(10, 36), 200);
    // Rows 2 to height - 4 are visited, nothing else.
    for (int y = 0; y < p.h; ++y) {
        const bool visited = y >= 2 && y <= p.h - 4;
        SCOPED_TRACE(y);
        EXPECT_EQ(p.edge(10, y), visited ? FB_EDGE : FB_EDGE_NONE);
        EXPECT_EQ(p.edge(9, y), FB_EDGE_NONE); // suppressed: not a maximum
        EXPECT_EQ(p.edge(11, y), FB_EDGE_NONE);
        int weak = 0;
        for (int x = 28; x <= 31; ++x) {
            EXPECT_NE(p.edge(x, y), FB_EDGE) << x;
            // Columns 29 and 30 both have magnitude 164. The comparison is strict on the left and
            // allows equality on the right, so one of them survives, and it stays weak because no
            // strong edge touches it.
            weak += p.edge(x, y) == FB_EDGE_WEAK;
        }
        EXPECT_EQ(weak, visited ? 1 : 0);
    }
}

TEST(FbBlemishEdges, ColumnsBeyondWidthMinusThreeAreNotVisited)
{
    // A strong step whose maximum falls in column width - 2.
    Planes p(20, 12);
    p.paint([](int x, int) { return x >= 19 ? 200 : 0; });
    ASSERT_EQ(p.run(false), FB_OK);
    // The gradient plane does cover this column; it is the edge search that stops at width - 3 =
    // 17.
    EXPECT_EQ(p.grad(18, 5), 800);
    for (int y = 0; y < p.h; ++y)
        EXPECT_EQ(p.edge(18, y), FB_EDGE_NONE);
    Planes q(20, 12);
    // One column further left, columns 17 and 18 tie at 800 and the left one wins, which is the
    // last column visited.
    q.paint([](int x, int) { return x >= 18 ? 200 : 0; });
    ASSERT_EQ(q.run(false), FB_OK);
    EXPECT_EQ(q.edge(17, 5), FB_EDGE);
}

TEST(FbBlemishEdges, StrongGradientMaskOpensAboveOneAndAHalfMeansOnSkin)
{
    Planes p(16, 16);
    // Two steps, 100 and 10: magnitudes 400 and 40 over two columns each. Interior sum
    // 14 rows × (2 × 400 + 2 × 40) = 12320; limit 3 × 12320 / (2 × 15 × 15) = 82.
    p.paint([](int x, int) { return (x >= 5 ? 100 : 0) + (x >= 11 ? 10 : 0); });
    // Column 5 has the same magnitude of 400 as column 4, so a mask that stays closed there is due
    // to the skin test alone. Its magnitudes still count in the sum behind the limit.
    for (int y = 0; y < p.h; ++y)
        p.skin[size_t(y) * p.pitch + 5] = 0; // column 5 is not skin
    ASSERT_EQ(p.run(), FB_OK);
    for (int y = 0; y < p.h; ++y) {
        // Rows 1 and 14 also carry 400 but stay closed, as the mask leaves out two rows at the top
        // and bottom.
        const bool rows = y >= 2 && y < p.h - 2;
        EXPECT_EQ(p.mask(4, y), rows ? 0 : 255) << y;
        EXPECT_EQ(p.mask(5, y), 255) << y;
        EXPECT_EQ(p.mask(10, y), 255) << y; // 40 is below the limit
        EXPECT_EQ(p.mask(2, y), 255) << y;
    }
}

TEST(FbBlemishEdges, MagnitudeSumBeyondInt32)
{
    // Stripes 4 wide over 1300 × 1300: half the columns carry 1020, the interior sum
    // is about 8.6 × 10^8 and three times it leaves int32. The limit is about 765.
    Planes p(1300, 1300);
    p.paint([](int x, int) { return (x / 4) % 2 ? 255 : 0; });
    ASSERT_EQ(p.run(false), FB_OK);
    EXPECT_EQ(p.grad(3, 600), 1020);
    EXPECT_EQ(p.grad(4, 600), 1020);
    EXPECT_EQ(p.grad(5, 600), 0);
    int open = 0;
    for (int x = 1; x < 1299; ++x) {
        const bool steep = p.grad(x, 600) > 0;
        // If three times the sum wrapped in 32 bits, the limit would turn negative and the flat
        // columns with magnitude 0 would open too.
        EXPECT_EQ(p.mask(x, 600), steep ? 0 : 255) << x;
        open += steep;
    }
    EXPECT_EQ(open, 648); // columns 3, 4, 7, 8, ... 1295, 1296
}

// Plain model of the edge step: Sobel, the threshold walk, suppression across the
// gradient direction with the sector taken from the angle, and hysteresis as a flood
// over the candidates that reach a strong one.
const double kPi = 3.14159265358979323846;

// Planes here are packed at width w, without the padding of Planes, so the two need different
// indexes. For a flat picture the initial values are the result: no edges, a closed mask and both
// thresholds 0.
struct CannyModel
{
    std::vector<uint8_t> edges, strong;
    std::vector<int> magnitude;
    int high = 0, low = 0;
};

// Follows the engine's order, since each stage needs the one before: magnitudes give the largest
// value and the total, the histogram gives the thresholds, and these sort the candidates that the
// flood then joins.
CannyModel cannyModel(const Planes &p, bool withSkin)
{
    const int w = p.w, h = p.h;
    CannyModel m;
    m.magnitude.assign(size_t(w) * h, 0);
    m.edges.assign(size_t(w) * h, FB_EDGE_NONE);
    m.strong.assign(size_t(w) * h, 255);
    std::vector<int> gxs(size_t(w) * h, 0), gys(size_t(w) * h, 0);
    auto L = [&](int x, int y) { return int(p.luma[size_t(y) * p.pitch + x]); };
    auto at = [w](int x, int y) { return size_t(y) * w + x; };
    // Skin means exactly 255; other values count as not skin.
    auto skin = [&](int x, int y) { return !withSkin || p.skin[size_t(y) * p.pitch + x] == 255; };
    int64_t total = 0;
    int largest = 0;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const int gx = L(x + 1, y - 1) + 2 * L(x + 1, y) + L(x + 1, y + 1) - L(x - 1, y - 1) -
                           2 * L(x - 1, y) - L(x - 1, y + 1);
            const int gy = L(x - 1, y + 1) + 2 * L(x, y + 1) + L(x + 1, y + 1) - L(x - 1, y - 1) -
                           2 * L(x, y - 1) - L(x + 1, y - 1);
            gxs[at(x, y)] = gx;
            gys[at(x, y)] = gy;
            m.magnitude[at(x, y)] = std::abs(gx) + std::abs(gy);
            total += m.magnitude[at(x, y)];
            largest = std::max(largest, m.magnitude[at(x, y)]);
        }
    // Also protects the divisions further down: by largest in the histogram, and by (h - 1) * (w -
    // 1), which is 0 for a picture one sample wide or high.
    if (largest == 0)
        return m;

    std::vector<int> histogram(257, 0);
    int samples = 0;
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2)
            if (skin(x, y)) {
                // Scales magnitudes to bins in 16-bit fixed point. With largest 800 the factor is
                // 20971, so 800 falls in bin 255 and 600 in bin 191.
                ++histogram[size_t((int64_t(m.magnitude[at(x, y)]) * ((1 << 24) / largest)) >> 16)];
                ++samples;
            }
    // Stays in force when the walk runs out of bins before reaching its 5 %.
    m.high = 200;
    int64_t sum = 0;
    bool dropped = false;
    for (int bin = 255; bin >= 0; --bin) {
        sum += histogram[size_t(bin)];
        if (!dropped && sum >= samples / 100) {
            dropped = true;
            // Restarting at 0 means the bin that completes the drop adds nothing to the 5 %. Both
            // tests can pass in one bin only if the second limit is 0, as with fewer than 20
            // samples.
            sum = 0;
        }
        if (dropped && sum >= int64_t(samples) * 5 / 100) {
            m.high = std::clamp(int((int64_t(largest) * bin) >> 8), 50, 200);
            break;
        }
    }
    m.low = m.high * 60 / 100;

    // Sector borders at 22.5 and 67.5 degrees. Comparing ay with a multiple of ax avoids a
    // division when ax is 0.
    const double flat = std::tan(kPi / 8), steep = std::tan(3 * kPi / 8);
    std::vector<int> state(size_t(w) * h, 0); // 0 not a candidate, 1 weak, 2 strong
    for (int y = 2; y <= h - 4; ++y)
        for (int x = 2; x <= w - 3; ++x) {
            const int v = m.magnitude[at(x, y)];
            // The high threshold is at least 50 here, so low is at least 30 and a sample that
            // passes has a nonzero gradient and thus a direction.
            if (v <= m.low)
                continue;
            const double ax = std::abs(gxs[at(x, y)]), ay = std::abs(gys[at(x, y)]);
            auto mag = [&](int dx, int dy) { return m.magnitude[at(x + dx, y + dy)]; };
            // Along the axes, of two equal neighbours the left or upper one is kept. On the
            // diagonals both comparisons are strict, so equal neighbours suppress each other.
            // Gradients of equal sign point along the diagonal from upper left to lower right.
            bool peak;
            if (ay < flat * ax)
                peak = mag(-1, 0) < v && mag(1, 0) <= v;
            else if (ay > steep * ax)
                peak = mag(0, -1) < v && mag(0, 1) <= v;
            else if ((gxs[at(x, y)] > 0) == (gys[at(x, y)] > 0))
                peak = mag(-1, -1) < v && mag(1, 1) < v;
            else
                peak = mag(1, -1) < v && mag(-1, 1) < v;
            if (peak)
                state[at(x, y)] = v > m.high ? 2 : 1;
        }
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (state[at(x, y)] == 2)
                stack.push_back({x, y});
    // A weak neighbour is marked strong before it is pushed, so it enters the stack once and the
    // flood ends.
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && state[at(nx, ny)] == 1) {
                    state[at(nx, ny)] = 2;
                    stack.push_back({nx, ny});
                }
            }
    }
    for (size_t i = 0; i < state.size(); ++i)
        if (state[i])
            m.edges[i] = state[i] == 2 ? FB_EDGE : FB_EDGE_WEAK;

    // One and a half times the mean, in integers. The total includes samples that are not skin,
    // and 64 bits hold three times the sum for large pictures.
    const int64_t limit = 3 * total / (2 * int64_t(h - 1) * (w - 1));
    for (int y = 2; y < h - 2; ++y)
        for (int x = 0; x < w; ++x)
            if (m.magnitude[at(x, y)] > limit && skin(x, y))
                m.strong[at(x, y)] = 0;
    return m;
}

// Steps at every angle, discs and bumps with noise: the edge map, the strong-gradient
// mask and the gradient plane equal the model's, sample for sample, for every sector.
TEST(FbBlemishEdges, MatchesTheModelOnEdgesOfEveryDirection)
{
    struct Case
    {
        const char *name;
        int w, h;
        std::function<double(double, double)> f;
        bool halfSkin;
        int noise = 3;
    };
    std::vector<Case> cases;
    // 20 directions in steps of 9 degrees reach all four sectors. The lambdas capture c and s by
    // value because they run after this loop has ended.
    for (int degrees = 0; degrees < 180; degrees += 9) {
        const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        cases.push_back({"step", 48, 40,
                         [c, s](double x, double y) { return (x - 24) * c + (y - 20) * s > 0 ? 150 : 90; }, false});
        cases.push_back({"ramp", 40, 48,
                         [c, s](double x, double y) { return 120 + 40 * std::tanh(((x - 20) * c + (y - 24) * s) / 3); },
                         degrees % 18 == 0});
    }
    cases.push_back({"disc", 64, 64, [](double x, double y) { return std::hypot(x - 30.5, y - 33.2) < 17 ? 70 : 160; },
                     false});
    cases.push_back({"ring of spots", 72, 56,
                     [](double x, double y) {
                         double v = 170;
                         for (int k = 0; k < 9; ++k) {
                             const double cx = 36 + 22 * std::cos(k * 0.7), cy = 28 + 18 * std::sin(k * 0.7);
                             v -= (20 + 7 * k) * std::exp(-(std::pow(x - cx, 2) + std::pow(y - cy, 2)) / (2 + k));
                         }
                         return v;
                     },
                     true});
    // A step of 50 (magnitude 200) beside steps of 200 and 150 (800 and 600): the walk
    // drops the 800s, stops at the 600s and clamps the high threshold to 200, which
    // the small step's candidates equal but do not exceed.
    cases.push_back({"magnitude at the high threshold", 48, 24,
                     [](double x, double) {
                         return x < 8 ? 0 : x < 20 ? 50 : x < 28 ? 250 : x < 34 ? 100 : x < 40 ? 250 : 100;
                     },
                     false, 0});
    // One generator serves all cases in turn, so adding or moving a case changes the noise of
    // those after it. The model reads the same noisy planes, so its expected values follow.
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Planes p(c.w, c.h);
        std::uniform_int_distribution<int> noise(-c.noise, c.noise);
        p.paint([&](int x, int y) { return std::clamp(int(std::lround(c.f(x, y))) + noise(rng), 0, 255); });
        // Despite its name, halfSkin clears the left third. Those samples drop out of the
        // histogram and keep the mask closed, but edges are still searched there.
        if (c.halfSkin)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w / 3; ++x)
                    p.skin[size_t(y) * p.pitch + x] = 0;
        fb_canny_thresholds t{};
        ASSERT_EQ(p.run(true, &t), FB_OK);
        const CannyModel m = cannyModel(p, true);
        EXPECT_EQ(t.high, m.high);
        EXPECT_EQ(t.low, m.low);
        int edges = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const size_t i = size_t(y) * c.w + x;
                ASSERT_EQ(p.grad(x, y), m.magnitude[i]) << x << "," << y;
                ASSERT_EQ(p.edge(x, y), m.edges[i]) << x << "," << y;
                ASSERT_EQ(p.mask(x, y), m.strong[i]) << x << "," << y;
                edges += m.edges[i] == FB_EDGE;
            }
        // Guards against a case in which both sides agree merely because neither finds an edge.
        EXPECT_GT(edges, 0);
    }
}

} // namespace
