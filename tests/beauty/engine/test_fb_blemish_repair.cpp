#include "enginecorefixtures.h"
#include "fb_blemish_repair.h"
#include "fb_imagebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A YUYV view over a candidate map and gradient plane of the work size; the view
// is `scale` times the map on each axis (or sized explicitly).
struct Scene
{
    Scene(int mw, int mh, int vw, int vh)
        : mw(mw), mh(mh), map(size_t(mw * mh), 255), gradient(size_t(mw * mh), 0)
    {
        EXPECT_EQ(view.allocate(FB_FMT_YUYV, vw, vh), FB_OK);
        fillView(100);
    }
    void fillView(int y)
    {
        const fb_image &r = view.record();
        for (int row = 0; row < r.height; ++row)
            for (int x = 0; x < r.width; ++x) {
                uint8_t *p = r.data + row * r.pitch[0];
                p[2 * x] = uint8_t(y);
                p[4 * (x / 2) + 1] = 128;
                p[4 * (x / 2) + 3] = 128;
            }
    }
    uint8_t &luma(int x, int y) { return view.record().data[y * view.record().pitch[0] + 2 * x]; }
    uint8_t &m(int x, int y) { return map[size_t(y * mw + x)]; }
    void candidates(int x0, int y0, int x1, int y1) // inclusive
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                m(x, y) = 100;
    }
    // The view pixels under map pixels x0..x1 × y0..y1 take luma v.
    void spot(int x0, int y0, int x1, int y1, int v)
    {
        const int sx = view.record().width / mw, sy = view.record().height / mh;
        for (int y = y0 * sy; y < (y1 + 1) * sy; ++y)
            for (int x = x0 * sx; x < (x1 + 1) * sx; ++x)
                luma(x, y) = uint8_t(v);
    }
    void gradientBox(int x0, int y0, int w, int h, uint16_t v)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                gradient[size_t(y * mw + x)] = v;
    }
    std::vector<uint8_t> lumas()
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < view.record().height; ++y)
            for (int x = 0; x < view.record().width; ++x)
                out.push_back(luma(x, y));
        return out;
    }
    int run(void *mem = nullptr)
    {
        return fb_blemish_repair(mem, &view.record(), map.data(), mw, mw, mh, gradient.data(), mw);
    }
    int mw, mh;
    std::vector<uint8_t> map;
    std::vector<uint16_t> gradient;
    fb::ImageBuffer view;
};

TEST(FbBlemishRepair, DilationIntoFreeSkin)
{
    // 100 spreads over 255 within its window, never over 0 or 80; the border band
    // becomes 255.
    const int w = 7, h = 5;
    uint8_t p[h][w];
    std::memset(p, 255, sizeof p);
    p[2][3] = 100;
    p[2][4] = 0;
    p[1][2] = 80;
    p[0][0] = 0;
    p[2][0] = 100;
    ASSERT_EQ(fb_dilate_into_free(nullptr, &p[0][0], w, w, h, 3, 3, 100), FB_OK);
    const uint8_t expected[h][w] = {
        {255, 255, 255, 255, 255, 255, 255}, {255, 255, 80, 100, 100, 255, 255},
        {255, 255, 100, 100, 0, 255, 255},   {255, 255, 100, 100, 100, 255, 255},
        {255, 255, 255, 255, 255, 255, 255},
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(p[y][x], expected[y][x]) << x << ", " << y;

    int window, pad;
    const int scales[][4] = {{1, 1, 5, 2}, {5, 4, 5, 2}, {4, 9, 5, 2}, {5, 5, 3, 1}, {12, 7, 3, 1}};
    for (const auto &s : scales) {
        fb_blemish_repair_window(s[0], s[1], &window, &pad);
        EXPECT_EQ(window, s[2]) << s[0] << " x " << s[1];
        EXPECT_EQ(pad, s[3]);
    }
}

// A 3 × 3 group at (29..31) on a 64 × 64 map at ratio 1: patch box 24..35, donor
// boxes above (24, 12), left (12, 24), right (36, 24), below (24, 36). Each donor
// carries a bright marker at its own place within the box, which the clone brings
// over the group.
struct DonorCase
{
    const char *name;
    std::vector<std::pair<int, int>> excluded; // map pixels set to 0
    std::vector<std::pair<int, int>> costs;    // box index, gradient per pixel
    int expected;                              // 0 above, 1 left, 2 right, 3 below, -1 none
};

const int kBoxX[4] = {24, 12, 36, 24}, kBoxY[4] = {12, 24, 24, 36};
const int kMarkX[4] = {5, 7, 5, 7}, kMarkY[4] = {5, 5, 7, 7};

int donorUsed(Scene &s)
{
    int best = 0, bx = -1, by = -1;
    for (int y = 24; y < 36; ++y)
        for (int x = 24; x < 36; ++x)
            if (s.luma(x, y) > best) {
                best = s.luma(x, y);
                bx = x - 24;
                by = y - 24;
            }
    if (best < 150)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (kMarkX[i] == bx && kMarkY[i] == by)
            return i;
    return -2;
}

void placeMarkers(Scene &s)
{
    for (int i = 0; i < 4; ++i)
        s.luma(kBoxX[i] + kMarkX[i], kBoxY[i] + kMarkY[i]) = 220;
}

TEST(FbBlemishRepair, DonorIsTheCheapestFreeNeighbourInOrder)
{
    const DonorCase cases[] = {
        {"all free and flat: above first", {}, {}, 0},
        {"above dearer by one", {}, {{0, 1}}, 1},
        {"equal costs: left before right and below", {}, {{0, 3}, {1, 2}, {2, 2}, {3, 2}}, 1},
        {"above and left excluded", {{30, 20}, {14, 30}}, {}, 2},
        {"only below free", {{30, 20}, {14, 30}, {40, 30}}, {{3, 5}}, 3},
        {"all four excluded", {{30, 20}, {14, 30}, {40, 30}, {30, 40}}, {}, -1},
        {"every box at the cost limit", {}, {{0, 456}, {1, 456}, {2, 456}, {3, 456}}, -1},
    };
    for (const DonorCase &c : cases) {
        Scene s(64, 64, 64, 64);
        placeMarkers(s);
        s.candidates(29, 29, 31, 31);
        s.spot(29, 29, 31, 31, 40);
        for (auto e : c.excluded)
            s.m(e.first, e.second) = 0;
        for (auto k : c.costs)
            s.gradientBox(kBoxX[k.first], kBoxY[k.first], 12, 12, uint16_t(k.second));
        const std::vector<uint8_t> before = s.lumas();
        ASSERT_EQ(s.run(), FB_OK) << c.name;
        EXPECT_EQ(donorUsed(s), c.expected) << c.name;
        EXPECT_EQ(s.m(30, 30), 80) << c.name;
        if (c.expected < 0) {
            EXPECT_EQ(s.lumas(), before) << c.name;
        } else {
            EXPECT_GT(s.luma(30, 29), 80) << c.name; // the dark spot is healed
            // Nothing outside the patch box changes.
            const std::vector<uint8_t> after = s.lumas();
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (x < 24 || x >= 36 || y < 24 || y >= 36) {
                        ASSERT_EQ(after[size_t(y * 64 + x)], before[size_t(y * 64 + x)]) << c.name;
                    }
        }
    }
}

// A group without any free neighbour box is left as it is, but its box is marked
// done: a later group may then take that box as its donor.
TEST(FbBlemishRepair, BoxWithoutDonorIsMarkedDone)
{
    Scene s(64, 64, 64, 64);
    s.candidates(29, 29, 31, 31); // A: above, left and right excluded, below is B
    for (auto e : {std::pair<int, int>{30, 20}, {14, 30}, {40, 30}})
        s.m(e.first, e.second) = 0;
    s.candidates(29, 41, 31, 43); // B: its box above is A's box
    s.luma(24 + 5, 24 + 5) = 220; // in A's box, at (5, 5)
    s.luma(12 + 7, 36 + 5) = 220; // in B's left box, at (7, 5)
    const std::vector<uint8_t> before = s.lumas();
    ASSERT_EQ(s.run(), FB_OK);
    for (int y = 24; y < 36; ++y)
        for (int x = 24; x < 36; ++x)
            ASSERT_EQ(s.luma(x, y), before[size_t(y * 64 + x)]) << "A changed at " << x << ", " << y;
    // B took A's box (marker at B's (5, 5)) rather than its left box.
    EXPECT_GT(s.luma(29, 41), 150);
    EXPECT_LT(s.luma(31, 41), 150);
}

// The right donor of a patch at columns 40..51 of a 64-column view is moved left to
// at most 64 - 12 - 1 = 51, then down to 48: a YUYV view must not be read from an
// odd column (its pairs would swap Cb and Cr).
TEST(FbBlemishRepair, DonorColumnKeepsPairsWhole)
{
    Scene s(64, 64, 64, 64);
    const fb_image &r = s.view.record();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; x += 2) {
            r.data[y * r.pitch[0] + 2 * x + 1] = uint8_t(90 + 8 * ((x / 2) % 2));
            r.data[y * r.pitch[0] + 2 * x + 3] = 170;
        }
    s.candidates(44, 29, 47, 31);
    s.spot(44, 29, 47, 31, 40);
    for (auto e : {std::pair<int, int>{45, 20}, {30, 30}, {45, 40}})
        s.m(e.first, e.second) = 0; // above, left and below taken
    ASSERT_EQ(s.run(), FB_OK);
    EXPECT_GT(s.luma(45, 30), 80);
    fb::ImageView v = s.view.view();
    for (int y = 24; y < 36; ++y)
        for (int x = 40; x < 52; ++x) {
            const uint32_t p = v.pixel(x, y);
            // Cr is flat: a donor read with Cb and Cr exchanged would bring Cb's stripes.
            ASSERT_NEAR(int(p & 255), 170, 2) << x << ", " << y;
        }
}

// The same right donor, X0 + PW = 52, is clamped to 64 - 12 - 1 = 51 before it is
// rounded down: its columns are 48..59, so a bright pixel at column 50 (offset 2)
// lands on the group's column 42.
TEST(FbBlemishRepair, RightDonorIsClampedBeforeItsColumnIsRounded)
{
    Scene s(64, 64, 64, 64);
    s.candidates(44, 29, 47, 31);
    s.spot(44, 29, 47, 31, 40);
    for (auto e : {std::pair<int, int>{45, 20}, {30, 30}, {45, 40}})
        s.m(e.first, e.second) = 0;
    s.luma(50, 30) = 250;
    ASSERT_EQ(s.run(), FB_OK);
    EXPECT_GT(s.luma(42, 30), 150);
    EXPECT_LT(s.luma(46, 30), 150);
}

TEST(FbBlemishRepair, GroupsNearTheMapBorderAreLeft)
{
    struct Case
    {
        int x0, y0, x1, y1;
        bool repaired;
    } cases[] = {
        {5, 30, 6, 31, false},   // left padded edge 3 rounds down to 0
        {6, 30, 7, 31, true},    // 4
        {30, 5, 31, 6, false},   // top likewise
        {56, 30, 58, 31, true},  // G = 60 < 64
        {57, 30, 59, 31, false}, // G = 64 reaches the last column
        {30, 57, 31, 59, false}, // likewise the last row
    };
    for (const Case &c : cases) {
        Scene s(64, 64, 64, 64);
        s.candidates(c.x0, c.y0, c.x1, c.y1);
        s.spot(c.x0, c.y0, c.x1, c.y1, 40);
        ASSERT_EQ(s.run(), FB_OK);
        EXPECT_EQ(s.luma(c.x0, c.y0) > 80, c.repaired) << c.x0 << ", " << c.y0;
        EXPECT_EQ(s.m(c.x0, c.y0), 80);
    }
}

TEST(FbBlemishRepair, MapWithoutCandidatesAndRefusedArguments)
{
    Scene s(32, 32, 64, 64);
    s.m(10, 10) = 0;
    s.spot(10, 10, 10, 10, 40);
    const std::vector<uint8_t> before = s.lumas();
    EXPECT_EQ(s.run(), FB_OK);
    EXPECT_EQ(s.lumas(), before);

    const fb_image &v = s.view.record();
    EXPECT_EQ(fb_blemish_repair(nullptr, &v, s.map.data(), 32, 0, 32, s.gradient.data(), 32), -103);
    EXPECT_EQ(fb_blemish_repair(nullptr, &v, s.map.data(), 32, 32, 0, s.gradient.data(), 32), -103);
    EXPECT_EQ(fb_blemish_repair(nullptr, nullptr, s.map.data(), 32, 32, 32, s.gradient.data(), 32),
              FB_ERR_NULL);
    fb::ImageBuffer grey;
    ASSERT_EQ(grey.allocate(FB_FMT_GREY, 64, 64), FB_OK);
    EXPECT_EQ(fb_blemish_repair(nullptr, &grey.record(), s.map.data(), 32, 32, 32, s.gradient.data(), 32),
              FB_ERR_FORMAT);
}

// Window 5 and pad 2 at ratio 1; 3 and 1 at ratio 5: a dark pixel two map pixels
// from the group is inside the clone ring at ratio 1 only, and a group at map
// column 5 is repaired at ratio 5 only.
TEST(FbBlemishRepair, WindowAndPadFollowTheRatio)
{
    for (int ratio : {1, 5}) {
        Scene s(32, 32, 32 * ratio, 32 * ratio);
        s.candidates(16, 16, 16, 16);
        s.spot(16, 16, 16, 16, 40);
        s.spot(18, 16, 18, 16, 40);
        s.candidates(5, 8, 5, 8);
        s.spot(5, 8, 5, 8, 40);
        ASSERT_EQ(s.run(), FB_OK);
        EXPECT_GT(s.luma(16 * ratio, 16 * ratio), 80) << ratio;
        EXPECT_EQ(s.luma(18 * ratio, 16 * ratio) > 80, ratio == 1) << ratio;
        EXPECT_EQ(s.luma(5 * ratio, 8 * ratio) > 80, ratio == 5) << ratio;
    }
}

// Faces above 300 pixels give views larger than their map by a non-integer ratio. The
// patch lies at X0 = round(F × Lx) and PW = round(G × Lx) + 3 - X0, both rounded down
// to multiples of 4, and spans pw = round(PW / Lx) map columns; the right donor box
// starts pw columns after F. A marker pixel of the map (0) inside that box, and only
// there, decides whether the group is healed.
TEST(FbBlemishRepair, NonIntegerRatiosRoundThePatchAndItsDonorBoxes)
{
    struct Case
    {
        const char *name;
        int view;                 // view side; the map is 64 × 64
        int x0, x1;               // group columns (rows 30 and 31)
        std::pair<int, int> mark; // excluded map pixel besides the three that block above, left and below
        bool healed;
    };
    // 96 / 64 = 1.5: F = 28, G = 36, X0 = 40, PW = 16, pw = round(10.67) = 11; the right
    // box covers map columns 39..49.
    // 83 / 64 = 1.297: F = 12, G = 20, X0 = round(15.56) = 16 down to 16, PW = 28 - 16 = 12.
    const Case cases[] = {
        {"right box starts at F + 11", 96, 30, 31, {38, 30}, true},
        {"right box ends at F + 21", 96, 30, 31, {49, 30}, false},
        {"patch from the rounded left edge", 83, 14, 15, {35, 30}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(64, 64, c.view, c.view);
        const int64_t Lx = int64_t(c.view) * 65536 / 64;
        auto floor4 = [](int64_t v) { return int(v) & ~3; };
        const int F = floor4(c.x0 - 2), G = floor4(c.x1 + 2 + 3);
        const int X0 = floor4((F * Lx + 0x8000) >> 16);
        const int PW = floor4(((G * Lx + 0x8000) >> 16) + 3) - X0;
        const int pw = int((int64_t(PW) * 65536 + Lx / 2) / Lx);
        const int E = floor4(30 - 2), Hb = floor4(31 + 2 + 3);
        const int Y0 = floor4((E * Lx + 0x8000) >> 16);
        const int PH = floor4(((Hb * Lx + 0x8000) >> 16) + 3) - Y0;
        const int ph = int((int64_t(PH) * 65536 + Lx / 2) / Lx);
        // Textured skin, so that a clone anywhere changes the pixels it covers.
        for (int y = 0; y < c.view; ++y)
            for (int x = 0; x < c.view; ++x) {
                const int mx = x * 64 / c.view, my = y * 64 / c.view;
                const bool group = mx >= c.x0 && mx <= c.x1 && my >= 30 && my <= 31;
                s.luma(x, y) = uint8_t(group ? 40 : 90 + (x * 7 + y * 3) % 13);
            }
        s.candidates(c.x0, 30, c.x1, 31);
        for (auto e : {std::pair<int, int>{F + 2, E - ph + 2}, {F - pw + 2, E + 2}, {F + 2, E + ph + 2}, c.mark})
            s.m(e.first, e.second) = 0;
        const std::vector<uint8_t> before = s.lumas();
        ASSERT_EQ(s.run(), FB_OK);
        const std::vector<uint8_t> after = s.lumas();
        bool changed = false;
        for (int y = 0; y < c.view; ++y)
            for (int x = 0; x < c.view; ++x) {
                const size_t i = size_t(y) * c.view + x;
                if (x < X0 || x >= X0 + PW || y < Y0 || y >= Y0 + PH) {
                    ASSERT_EQ(after[i], before[i]) << "outside the patch at " << x << "," << y;
                }
                changed |= after[i] != before[i];
            }
        EXPECT_EQ(changed, c.healed);
        EXPECT_EQ(c.mark.first >= F + pw && c.mark.first < F + 2 * pw, !c.healed) << "pw " << pw;
    }
}

// A face cut off by the image bottom: view 155 rows over a map of 154 (Ly = 65961).
// The group at rows 139 to 147 gets E = 136, Hb = 152, Y0 = 136 and PH = 20: the
// patch is clamped to map rows 136..153 and view rows 136..154.
TEST(FbBlemishRepair, PatchPastTheLastRowsIsClamped)
{
    Scene s(64, 154, 64, 155);
    s.candidates(20, 139, 23, 147);
    for (int y = 139; y < 148; ++y)
        for (int x = 20; x < 24; ++x)
            s.luma(x, y) = 40;
    ASSERT_EQ(s.run(), FB_OK);
    EXPECT_GT(s.luma(21, 143), 80);
    EXPECT_EQ(s.luma(21, 100), 100);
}

// Every allocation through the memory handle may fail: the repair then stops with
// -201, groups already cloned stay cloned and nothing is left allocated.
TEST(FbBlemishRepair, OutOfMemoryAnywhereStopsCleanly)
{
    auto scene = [] {
        auto s = std::make_unique<Scene>(64, 64, 64, 64);
        s->candidates(29, 29, 31, 31);
        s->spot(29, 29, 31, 31, 40);
        s->candidates(29, 45, 31, 47);
        s->spot(29, 45, 31, 47, 40);
        return s;
    };
    corefixture::CountingAllocator counter;
    auto full = scene();
    ASSERT_EQ(full->run(counter.handle()), FB_OK);
    const int needed = counter.allocations();
    ASSERT_GT(needed, 4);
    for (int n = 1; n <= needed; ++n) {
        auto s = scene();
        counter.failAfter(n);
        const int status = s->run(counter.handle());
        EXPECT_EQ(status, FB_ERR_MEMORY) << n;
        EXPECT_EQ(counter.live(), 0) << n;
        // Groups are healed in order: the second never before the first.
        if (s->luma(30, 46) > 80) {
            EXPECT_GT(s->luma(30, 30), 80) << n;
        }
    }
    counter.failAfter(0);
}

} // namespace
