/*
 * Checks the mask, box filter, resize and summed-area functions in two ways: against small worked
 * values, and against slow loops that restate a rule on random input. The mask tests keep their
 * buffers in a holder that allocates and frees one record, write pixels through it and then
 * compare pixels and rectangle. Region tests need a rectangle on the source first, from
 * fb_mask_bounds or set by hand, because the search works from it. Random generators have fixed
 * seeds, so a failing case comes back on the next run.
 */
#include "fb_image.h"
#include "fb_mask.h"
#include "fb_plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <random>
#include <vector>

// Found by argument lookup from inside GoogleTest.
static bool operator==(const fb_rect &a, const fb_rect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed comparison print the four edges. It has to stay in the global namespace beside
// fb_rect, since lookup by argument does not search the unnamed namespace below.
static std::ostream &operator<<(std::ostream &os, const fb_rect &r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Owns one mask for the length of a test: the constructor allocates its pixels and the destructor
// frees them. The record itself is public, so tests can pass its address straight to the
// functions.
class MaskHolder
{
public:
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    MaskHolder(int w, int h) { EXPECT_EQ(fb_mask_alloc(nullptr, &m, w, h), FB_OK); }
    ~MaskHolder() { fb_mask_free(nullptr, &m); }
    // Steps by pitch, not width, as rows may carry padding. Coordinates are not checked, so x and
    // y must lie inside the mask.
    uint8_t &at(int x, int y) { return m.data[y * m.pitch + x]; }
    fb_rect rect() const { return fb_rect{m.left, m.top, m.right, m.bottom}; }
    // Sets the rectangle without looking at the pixels, for tests that need one that is stale,
    // shifted or smaller than the content.
    void setRect(int l, int t, int r, int b)
    {
        m.left = l;
        m.top = t;
        m.right = r;
        m.bottom = b;
    }
    // Joins the rows without their padding, so two masks compare equal by visible pixels alone and
    // the result has width × height bytes.
    std::vector<uint8_t> pixels() const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < m.height; ++y)
            out.insert(out.end(), m.data + y * m.pitch, m.data + y * m.pitch + m.width);
        return out;
    }
    fb_mask m{};
};

TEST(FbMask, AllocationIsClearedWithAlignedPitch)
{
    MaskHolder h(10, 3);
    // Ten columns take 12 bytes per row, so three rows make the 36 bytes checked below, padding
    // included.
    EXPECT_EQ(h.m.pitch, 12);
    EXPECT_EQ(h.rect(), (fb_rect{0, 0, 0, 0}));
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(h.m.data[i], 0);
    // A null mask must be accepted and ignored.
    fb_mask_free(nullptr, nullptr);
}

// Right and bottom are exclusive: a mark at (3, 4) gives 3, 4, 4, 5. They stop at size − 1,
// though, so in a 10 × 10 mask a mark in column 9 gives right = 9 instead of 10, and a lone mark
// at (9, 9) gives an empty rectangle.
TEST(FbMask, BoundsStopOneShortOfTheRightAndBottomEdge)
{
    struct Case
    {
        std::vector<std::pair<int, int>> marked;
        fb_rect rect;
    } cases[] = {
        {{{9, 9}}, {9, 9, 9, 9}},         {{{3, 4}}, {3, 4, 4, 5}},         {{}, {0, 0, 0, 0}},
        {{{0, 0}, {9, 2}}, {0, 0, 9, 3}}, {{{2, 9}, {5, 1}}, {2, 1, 6, 9}},
    };
    for (const Case &c : cases) {
        MaskHolder h(10, 10);
        // Starts from a stale rectangle, so the case without marks proves that the function resets
        // it to zeros.
        h.setRect(1, 1, 1, 1);
        for (auto [x, y] : c.marked)
            h.at(x, y) = 200;
        fb_mask_bounds(&h.m);
        EXPECT_EQ(h.rect(), c.rect);
    }
    fb_mask_bounds(nullptr);
}

TEST(FbMask, TrimBoundsAreOffsetByThePlanePosition)
{
    MaskHolder h(10, 8);
    // Here the rectangle serves as the plane's position: its left and top are added to what is
    // found. The mark at (3, 4) becomes 103, 54, and a plane without marks gives an empty
    // rectangle at 100, 50.
    h.setRect(100, 50, 110, 58);
    fb_rect r;
    EXPECT_EQ(*fb_plane_trim_bounds(&r, &h.m, 0), (fb_rect{100, 50, 100, 50}));
    h.at(3, 4) = 9;
    EXPECT_EQ(*fb_plane_trim_bounds(&r, &h.m, 0), (fb_rect{103, 54, 104, 55}));
    h.at(7, 1) = 1;
    // The marks span columns 3 to 7 and rows 1 to 4, so the exclusive edges are 100 + 8 and 50 +
    // 5.
    EXPECT_EQ(*fb_plane_trim_bounds(&r, &h.m, 0), (fb_rect{103, 51, 108, 55}));
    // Against a background of 9 the first mark is background and the rest differs.
    fb_mask_fill(&h.m, 9);
    h.at(5, 6) = 0;
    EXPECT_EQ(*fb_plane_trim_bounds(&r, &h.m, 9), (fb_rect{105, 56, 106, 57}));
}

TEST(FbMask, CopyAndFill)
{
    // The third mask is one column narrower and must be refused with FB_ERR_SIZE, as a copy needs
    // equal dimensions.
    MaskHolder a(6, 4), b(6, 4), c(5, 4);
    a.at(2, 1) = 40;
    a.setRect(2, 1, 3, 2);
    fb_mask_fill(&b.m, 7);
    ASSERT_EQ(fb_mask_copy(&a.m, &b.m), FB_OK);
    EXPECT_EQ(b.pixels(), a.pixels());
    EXPECT_EQ(b.rect(), a.rect());
    EXPECT_EQ(fb_mask_copy(&a.m, &c.m), FB_ERR_SIZE);
    EXPECT_EQ(fb_mask_copy(&a.m, &a.m), FB_OK);
    // Records sharing one block copy nothing, not even the rectangle.
    fb_mask alias = a.m;
    // The alias differs from a only in left, so a copied rectangle would show as 2 here. The alias
    // does not own the block; only the holder frees it.
    alias.left = 0;
    EXPECT_EQ(fb_mask_copy(&a.m, &alias), FB_OK);
    EXPECT_EQ(alias.left, 0);
    fb_mask_fill(&a.m, 3);
    // Filling changes pixels only and keeps the rectangle, even though the whole mask is now
    // nonzero.
    EXPECT_EQ(a.rect(), (fb_rect{2, 1, 3, 2}));
    EXPECT_EQ(a.pixels(), std::vector<uint8_t>(24, 3));
}

TEST(FbMask, RegionIterationReturnsEachBlobOnceAndMarksAreCleared)
{
    MaskHolder src(16, 12), dst(16, 12);
    // Two blobs of even values: an L shape and a 2 × 2 square.
    const std::pair<int, int> blobA[] = {{2, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}};
    const std::pair<int, int> blobB[] = {{10, 7}, {11, 7}, {10, 8}, {11, 8}};
    for (auto [x, y] : blobA)
        src.at(x, y) = 100;
    for (auto [x, y] : blobB)
        src.at(x, y) = 60;
    fb_mask_bounds(&src.m);
    const std::vector<uint8_t> before = src.pixels();

    // The row is carried from call to call: each call leaves it at the row where its region was
    // found, 2 and then 7, and the next search goes on from there. It must start at 0 and not be
    // reset between calls.
    int row = 0, sum = 0;
    int count = fb_mask_next_region(nullptr, &src.m, &dst.m, &row, &sum);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(sum, 500);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(dst.rect(), (fb_rect{2, 2, 5, 5}));
    EXPECT_EQ(dst.at(4, 2), 100);
    EXPECT_EQ(dst.at(10, 7), 0);

    count = fb_mask_next_region(nullptr, &src.m, &dst.m, &row, &sum);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(sum, 240);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(dst.rect(), (fb_rect{10, 7, 12, 9}));
    EXPECT_EQ(dst.at(2, 2), 0); // filled with 0 before the second region
    EXPECT_EQ(dst.at(11, 8), 60);

    // A count of 0 ends the iteration.
    EXPECT_EQ(fb_mask_next_region(nullptr, &src.m, &dst.m, &row, &sum), 0);
    // The search leaves marks in src, so its pixels differ until fb_mask_clear_marks puts the old
    // values back. Code that reads src after iterating has to clear them first.
    EXPECT_NE(src.pixels(), before);
    fb_mask_clear_marks(&src.m);
    EXPECT_EQ(src.pixels(), before);
}

TEST(FbMask, RegionFloodReachesFourPixelsOutsideTheRectangle)
{
    MaskHolder src(20, 5), dst(20, 5);
    for (int x = 2; x < 18; ++x)
        src.at(x, 2) = 80;
    src.setRect(6, 0, 10, 5); // the line runs 4 past the rectangle on both sides and further
    int row = 0;
    // The flood may go 4 columns beyond the rectangle's 6 to 10, that is from 2 up to but not
    // including 14, which makes 12 pixels. The null argument shows that the sum is optional.
    EXPECT_EQ(fb_mask_next_region(nullptr, &src.m, &dst.m, &row, nullptr), 12); // columns 2 .. 13
    EXPECT_EQ(dst.at(2, 2), 80);
    EXPECT_EQ(dst.at(13, 2), 80);
    // Column 14 holds 80 in src as well, so only the reach limit can keep it out. On the left the
    // line itself ends at column 2.
    EXPECT_EQ(dst.at(14, 2), 0);
    EXPECT_EQ(dst.rect(), (fb_rect{6, 2, 10, 3})); // clipped to src's rectangle
}

// Each shape's last pixel is reached from the one before by one step in one direction
// only: the flood takes the shape whole.
TEST(FbMask, RegionFloodStepsOnePixelInEachDirection)
{
    struct Case
    {
        const char *step;
        std::vector<std::pair<int, int>> pixels; // the first is where the scan starts
    };
    // In the "up" case the scan starts at (1, 1), goes down, runs right along row 2 and can reach
    // (3, 1) only by stepping up. Without that step the count would be 4 instead of 5.
    const Case cases[] = {
        {"left", {{3, 1}, {3, 2}, {2, 2}}},
        {"right", {{1, 1}, {1, 2}, {2, 2}}},
        {"up", {{1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 1}}},
        {"down", {{2, 1}, {2, 2}}},
    };
    for (const Case &c : cases) {
        MaskHolder src(6, 5), dst(6, 5);
        for (auto [x, y] : c.pixels)
            src.at(x, y) = 80;
        src.setRect(0, 0, 6, 5);
        int row = 0;
        EXPECT_EQ(fb_mask_next_region(nullptr, &src.m, &dst.m, &row, nullptr), int(c.pixels.size())) << c.step;
        for (auto [x, y] : c.pixels)
            EXPECT_EQ(dst.at(x, y), 80) << c.step << " at " << x << ", " << y;
    }
}

TEST(FbMask, KeepCentralSelectsComponentsReachingTheEllipse)
{
    MaskHolder src(40, 40), dst(40, 40);
    // A central blob, a distant one and a faint one at the centre.
    for (int y = 18; y < 23; ++y)
        for (int x = 16; x < 26; ++x)
            src.at(x, y) = 200;
    // This blob lies within the distance limit, since (3, 3) is 17² + 17² = 578 from the centre
    // and 2 × 20² = 800 is allowed. It is dropped because no pixel of it reaches the inner
    // ellipse, whose radius is 40 / 4 = 10.
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            src.at(x, y) = 200;
    // The pixel touches the blob's right side, so if it survived, the result's right edge would be
    // 27 and not 26.
    src.at(26, 20) = 14; // too faint, cleared
    const fb_rect face{0, 0, 40, 40};
    ASSERT_EQ(fb_mask_keep_central(nullptr, &src.m, &dst.m, &face), FB_OK);
    EXPECT_EQ(dst.at(16, 18), 200);
    EXPECT_EQ(dst.at(3, 3), 0);
    EXPECT_EQ(dst.at(26, 20), 0);
    EXPECT_EQ(dst.rect(), (fb_rect{16, 18, 26, 23}));
    EXPECT_EQ(src.at(16, 18), 200); // src is left alone

    // Only the distant blob: nothing reaches the ellipse.
    MaskHolder far(40, 40), out(40, 40);
    far.at(3, 3) = 200;
    EXPECT_EQ(fb_mask_keep_central(nullptr, &far.m, &out.m, &face), FB_ERR_NO_REGION);

    // A face narrower than 4 pixels returns 0 with an empty, zero-filled dst.
    fb_mask_fill(&out.m, 9);
    // Width 3 gives a quarter width of 0, so there is no ellipse to reach. The empty rectangle
    // sits at the centre: (18 + 21) / 2 = 19 and 40 / 2 = 20.
    const fb_rect narrow{18, 0, 21, 40};
    EXPECT_EQ(fb_mask_keep_central(nullptr, &src.m, &out.m, &narrow), FB_OK);
    EXPECT_EQ(out.pixels(), std::vector<uint8_t>(1600, 0));
    EXPECT_EQ(out.rect(), (fb_rect{19, 20, 19, 20}));
}

// Random masks and face rectangles against the steps: values of 14 or less and pixels
// farther than 2 × max(w/2, h/2)² from the centre cleared, then every 4-connected
// component reaching the inner ellipse moved over.
TEST(FbMask, KeepCentralMatchesItsSteps)
{
    std::mt19937 rng(17);
    int kept = 0;
    for (int k = 0; k < 40; ++k) {
        const int W = 48, H = 40;
        MaskHolder src(W, H), dst(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                src.at(x, y) = 0;
        const int L = int(rng() % 12u), T = int(rng() % 10u);
        // The face is 20 to 39 wide and 16 to 35 high, so its quarter sizes are at least 5 and 4
        // and the divisions below never meet a zero. It may run past the mask: 11 + 39 = 50 is
        // beyond the 48 columns.
        const fb_rect face{L, T, L + 20 + int(rng() % 20u), T + 16 + int(rng() % 20u)};
        const int w = face.right - face.left, h = face.bottom - face.top;
        const int cx = (face.left + face.right) / 2, cy = (face.top + face.bottom) / 2;
        // A bar across the whole mask through the centre, cut by the distance rule, and
        // blobs of values about the faint limit.
        for (int x = 0; x < W; ++x)
            src.at(x, cy) = src.at(x, std::min(cy + 1, H - 1)) = 100;
        // 14 is the highest value that is cleared and 15 the lowest that stays. Blobs overwrite
        // what is there, so a 14 can also cut a gap in the bar.
        const uint8_t values[] = {14, 15, 16, 60, 200};
        for (int blob = 0; blob < 10; ++blob) {
            const int bx = int(rng() % unsigned(W - 6)), by = int(rng() % unsigned(H - 6));
            const int bw = 1 + int(rng() % 6u), bh = 1 + int(rng() % 6u);
            const uint8_t v = values[rng() % 5u];
            for (int y = by; y < by + bh; ++y)
                for (int x = bx; x < bx + bw; ++x)
                    src.at(x, y) = v;
        }
        src.setRect(0, 0, W, H);

        std::vector<int> copy(size_t(W * H)), expected(size_t(W * H), 0);
        const int64_t half = std::max(w / 2, h / 2);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int v = src.at(x, y);
                const int64_t d2 = int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy);
                // For a 24 × 32 face half is 16 and the limit 512: on the centre row an offset of
                // 22 stays (484) and 23 goes (529).
                copy[size_t(y * W + x)] = v <= 14 || d2 > 2 * half * half ? 0 : v;
            }
        const int64_t a = int64_t(w / 4) * (w / 4), b = int64_t(h / 4) * (h / 4);
        // The ellipse in whole numbers, scaled by 256, with the shorter axis weighted up. For a 24
        // × 32 face a = 36, b = 64, colWeight = 455 and limit = 16384. The weight is rounded down,
        // so dx = 6 on the centre row still counts as inside (36 × 455 = 16380), while dy = 8 does
        // not (64 × 256 = 16384). Reordering the divisions would move such border pixels.
        const int64_t rowWeight = a < b ? 256 : a * 256 / b, colWeight = a < b ? b * 256 / a : 256;
        const int64_t limit = a < b ? b * 256 : a * 256;
        // Starts as an empty box at the centre and only grows, so the expected rectangle always
        // takes in the centre point, even when the kept components lie to one side of it.
        fb_rect box{cx, cy, cx, cy};
        for (int y = face.top; y < face.bottom; ++y)
            for (int x = face.left; x < face.right; ++x) {
                // The ellipse test has to come first: it confines x and y to about a quarter of
                // the face around its centre, which keeps the index inside the mask even where the
                // face runs past it.
                if (int64_t(y - cy) * (y - cy) * rowWeight + int64_t(x - cx) * (x - cx) * colWeight >= limit ||
                    !copy[size_t(y * W + x)] || expected[size_t(y * W + x)])
                    continue;
                std::vector<std::pair<int, int>> todo{{x, y}};
                fb_rect part{x, y, x + 1, y + 1};
                expected[size_t(y * W + x)] = copy[size_t(y * W + x)];
                copy[size_t(y * W + x)] = 0;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    part = fb_rect{std::min(part.left, px), std::min(part.top, py), std::max(part.right, px + 1),
                                   std::max(part.bottom, py + 1)};
                    const int nx[4] = {px - 1, px + 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
                    for (int q = 0; q < 4; ++q)
                        if (nx[q] >= 0 && ny[q] >= 0 && nx[q] < W && ny[q] < H && copy[size_t(ny[q] * W + nx[q])]) {
                            expected[size_t(ny[q] * W + nx[q])] = copy[size_t(ny[q] * W + nx[q])];
                            // Cleared when queued, not when taken out, so a pixel with several
                            // neighbours in the list enters it only once.
                            copy[size_t(ny[q] * W + nx[q])] = 0;
                            todo.push_back({nx[q], ny[q]});
                        }
                }
                box = fb_rect{std::min(box.left, part.left), std::min(box.top, part.top),
                              std::max(box.right, part.right), std::max(box.bottom, part.bottom)};
            }
        // Any component makes the box nonempty: a pixel left of the centre lowers left, and one at
        // or right of it raises right. So this is true exactly when something was kept.
        const bool found = box.left < box.right && box.top < box.bottom;
        ASSERT_EQ(fb_mask_keep_central(nullptr, &src.m, &dst.m, &face), found ? FB_OK : FB_ERR_NO_REGION) << k;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(int(dst.at(x, y)), expected[size_t(y * W + x)]) << k << ": " << x << ", " << y;
        EXPECT_EQ(dst.rect(), box) << k;
        kept += found;
    }
    // Guards against a test that proves little: more than half of the 40 rounds must keep a
    // region.
    EXPECT_GT(kept, 20);
}

TEST(FbMask, GrowBlurSpreadsWithinTheGrownRectangle)
{
    MaskHolder src(20, 20), dst(20, 20);
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x)
            src.at(x, y) = 255;
    fb_mask_bounds(&src.m);
    ASSERT_EQ(fb_mask_grow_blur(nullptr, &src.m, &dst.m, 4), FB_OK);
    // An amount of 4 grows the rectangle 8, 8, 12, 12 by half of it, 2 pixels, on each side.
    EXPECT_EQ(dst.rect(), (fb_rect{6, 6, 14, 14}));
    EXPECT_GT(dst.at(7, 9), 0);
    EXPECT_LT(dst.at(8, 9), 255);
    EXPECT_EQ(dst.at(5, 9), 0);
    EXPECT_EQ(src.at(7, 9), 0);
    // At the plane's edge the rectangle is clamped.
    MaskHolder edge(10, 10);
    edge.at(0, 0) = 255;
    fb_mask_bounds(&edge.m);
    // Source and destination are the same mask, so this also covers working in place. Half of 6
    // would give −3 to 4, which is clamped to 0 to 4.
    ASSERT_EQ(fb_mask_grow_blur(nullptr, &edge.m, &edge.m, 6), FB_OK);
    EXPECT_EQ(edge.rect(), (fb_rect{0, 0, 4, 4}));
}

TEST(FbMask, RectangleHelpers)
{
    fb_rect r{-3, 2, 30, 12};
    fb_rect_clamp(&r, 0, 0, 20, 10);
    EXPECT_EQ(r, (fb_rect{0, 2, 20, 10}));
    fb_rect u;
    // The two rectangles do not touch; the union also covers the gap between them.
    const fb_rect a{1, 5, 4, 6}, b{3, 2, 9, 4};
    fb_rect_union(&u, &a, &b);
    EXPECT_EQ(u, (fb_rect{1, 2, 9, 6}));
}

// Box filter ------------------------------------------------------------------

std::vector<uint8_t> boxed(const std::vector<uint8_t> &src, int w, int h, int window)
{
    // The 0xEE fill shows which bytes were never written. A window the filter does not apply still
    // returns FB_OK, so the status alone would not tell.
    std::vector<uint8_t> out(src.size(), 0xEE);
    EXPECT_EQ(fb_box_filter(nullptr, src.data(), w, FB_SAMPLE_U8, out.data(), w, FB_SAMPLE_U8, w, h, window),
              FB_OK);
    return out;
}

TEST(FbBoxFilter, WorkedValues)
{
    const int w = 10, h = 10;
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(w * h);
    for (uint8_t &v : noise)
        v = uint8_t(rng());
    EXPECT_EQ(boxed(noise, w, h, 1), noise);
    // A window equal to the width (or below 1) writes nothing.
    EXPECT_EQ(boxed(noise, w, h, w), std::vector<uint8_t>(w * h, 0xEE));
    EXPECT_EQ(boxed(noise, w, h, 0), std::vector<uint8_t>(w * h, 0xEE));
    EXPECT_EQ(boxed(noise, w, h, -2), std::vector<uint8_t>(w * h, 0xEE));
    EXPECT_EQ(boxed(std::vector<uint8_t>(w * h, 7), w, h, 4), std::vector<uint8_t>(w * h, 7));

    // Window 4 (interior x, y in [2, 8)): a window summing to 24 shifts to 1; the
    // same full window in the first border column (x = 8) rounds to 2.
    std::vector<uint8_t> p(w * h, 0);
    p[3 * w + 4] = 24; // inside the window of (4, 4): columns 2..5, rows 2..5
    EXPECT_EQ(boxed(p, w, h, 4)[4 * w + 4], 1);
    std::vector<uint8_t> q(w * h, 0);
    q[4 * w + 8] = 24; // inside the window of (8, 4): columns 6..9
    // Both windows hold 16 pixels, but (4, 4) truncates 24 / 16 to 1, while (8, 4) rounds (24 + 8)
    // / 16 to 2.
    EXPECT_EQ(boxed(q, w, h, 4)[4 * w + 8], 2);
    // Window 3: interior window summing to 14 gives (14 + 4) / 9 = 2.
    std::vector<uint8_t> t(w * h, 0);
    t[5 * w + 5] = 14;
    EXPECT_EQ(boxed(t, w, h, 3)[5 * w + 5], 2);
    // A corner's clipped window: area 2 × 2 for window 3 ((14 + 2) / 4 = 4).
    std::vector<uint8_t> c(w * h, 0);
    c[0] = 14;
    EXPECT_EQ(boxed(c, w, h, 3)[0], 4);
}

TEST(FbBoxFilter, MatchesAReferenceAndWorksInPlace)
{
    const int w = 23, h = 17;
    std::mt19937 rng(11);
    std::vector<uint8_t> src(w * h);
    for (uint8_t &v : src)
        v = uint8_t(rng());
    // Powers of two and other sizes take different rounding, so both kinds are here. With 16 in a
    // height of 17 the interior shrinks to the single row 8.
    for (int d : {2, 3, 5, 8, 16}) {
        SCOPED_TRACE(d);
        const std::vector<uint8_t> out = boxed(src, w, h, d);
        const int hd = d / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The window runs from x − d/2 and is d wide, so an even size reaches one pixel
                // further to the left and up than to the right and down.
                const int xa = std::max(0, x - hd), xb = std::min(w, x - hd + d);
                const int ya = std::max(0, y - hd), yb = std::min(h, y - hd + d);
                int sum = 0;
                for (int v = ya; v < yb; ++v)
                    for (int u = xa; u < xb; ++u)
                        sum += src[v * w + u];
                // The interior ends one short of the last full window. For d = 8 and w = 23 it
                // covers x = 4 to 18; x = 19 still has columns 15 to 22 but is treated as border
                // and rounded.
                const bool interior = x >= hd && x < hd + w - d && y >= hd && y < hd + h - d;
                int expect;
                if (interior && (d & (d - 1)) == 0)
                    expect = sum / (d * d);
                else {
                    const int area = (xb - xa) * (yb - ya);
                    expect = (sum + area / 2) / area;
                }
                ASSERT_EQ(out[y * w + x], expect) << x << "," << y;
            }
        std::vector<uint8_t> inPlace = src;
        ASSERT_EQ(
            fb_box_filter(nullptr, inPlace.data(), w, FB_SAMPLE_U8, inPlace.data(), w, FB_SAMPLE_U8, w, h, d),
            FB_OK);
        EXPECT_EQ(inPlace, out);
    }
}

// Resize ------------------------------------------------------------------------

TEST(FbPlaneResize, BilinearTwoByTwoToFourByFour)
{
    const uint8_t src[4] = {10, 51, 100, 201};
    uint8_t dst[16];
    fb_plane_resize(src, 2, 2, 2, dst, 4, 4, 4, FB_RESIZE_BILINEAR);
    EXPECT_EQ(dst[0], 10);
    // Column 1 lies at 1 × 2 × 256 / 4 = 128, halfway between the two source columns. Results are
    // cut, not rounded: 61 / 2 gives 30.
    EXPECT_EQ(dst[1], (10 + 51) / 2);
    EXPECT_EQ(dst[4], (10 + 100) / 2);
    EXPECT_EQ(dst[5], (10 + 51 + 100 + 201) / 4);
    for (int i = 0; i < 4; ++i) {
        // Column 3 lies at 384, half a step past source column 1. There is no column 2 to blend
        // with, so column 1 is used for both and the value repeats.
        EXPECT_EQ(dst[i * 4 + 3], dst[i * 4 + 2]) << "last column repeats";
        EXPECT_EQ(dst[12 + i], dst[8 + i]) << "last row repeats";
    }
    EXPECT_EQ(dst[15], 201);
    EXPECT_EQ(dst[8], 100);
}

TEST(FbPlaneResize, NearestUpscaleStaysInsideTheSource)
{
    // 5 → 10 columns: column (128 + 9 × 256) >> 8 = 9 >> 1... step 128 gives 5 for j = 9.
    std::vector<uint8_t> src(5 * 2);
    for (int i = 0; i < 10; ++i)
        src[i] = uint8_t(10 * i + 1);
    std::vector<uint8_t> dst(10 * 4);
    fb_plane_resize(src.data(), 5, 5, 2, dst.data(), 10, 10, 4, FB_RESIZE_NEAREST);
    const int cols[10] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4}; // the last would be column 5
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(dst[i * 10 + j], src[(i / 2) * 5 + cols[j]]) << i << "," << j;
    // Downscale: every column taken lies inside the source row.
    std::vector<uint8_t> small(2 * 1);
    fb_plane_resize(src.data(), 5, 5, 2, small.data(), 2, 2, 1, FB_RESIZE_NEAREST);
    EXPECT_EQ(small[0], src[0]); // (128 + 0) >> 8
    EXPECT_EQ(small[1], src[3]); // step (1280 + 1) / 2 = 640: (128 + 640) >> 8 = 3
}

// Nearest resizing of random planes to larger and smaller sizes against the rule:
// column (128 + j × step) >> 8 with step = (srcWidth × 256 + dstWidth / 2) / dstWidth,
// row i × srcHeight / dstHeight (columns past the source take its last).
TEST(FbPlaneResize, NearestPicksTheRoundedStepColumns)
{
    std::mt19937 rng(2);
    // Source width, source height, target width, target height. The 5 to 17 case needs the clamp:
    // step = 1288 / 17 = 75, and j = 16 gives (128 + 1200) >> 8 = 5, so column 4 is taken.
    const int sizes[][4] = {{7, 5, 3, 2}, {9, 4, 4, 9}, {13, 7, 6, 5}, {5, 3, 17, 4}, {31, 9, 12, 5}, {10, 10, 3, 7}};
    for (const auto &s : sizes) {
        const int sw = s[0], sh = s[1], dw = s[2], dh = s[3];
        std::vector<uint8_t> src(size_t(sw * sh)), dst(size_t(dw * dh));
        for (uint8_t &v : src)
            v = uint8_t(rng());
        fb_plane_resize(src.data(), sw, sw, sh, dst.data(), dw, dw, dh, FB_RESIZE_NEAREST);
        const int step = (sw * 256 + dw / 2) / dw;
        for (int i = 0; i < dh; ++i)
            for (int j = 0; j < dw; ++j)
                ASSERT_EQ(dst[size_t(i * dw + j)], src[size_t(i * sh / dh * sw + std::min((128 + j * step) >> 8, sw - 1))])
                    << sw << " x " << sh << " to " << dw << " x " << dh << " at " << j << ", " << i;
    }
}

TEST(FbPlaneResize, BilinearShrinkAndEqualSizes)
{
    const uint8_t src[8] = {0, 100, 200, 40, 20, 120, 220, 60};
    uint8_t dst[2];
    fb_plane_resize(src, 4, 4, 2, dst, 2, 2, 1, FB_RESIZE_BILINEAR);
    EXPECT_EQ(dst[0], 0);   // position 0, 0
    EXPECT_EQ(dst[1], 200); // column 2, row 0, no fraction
    uint8_t three[3];
    fb_plane_resize(src, 4, 4, 1, three, 3, 3, 1, FB_RESIZE_BILINEAR);
    // p = j × 4 × 256 / 3: 0, 341 (col 1, fx 85), 682 (col 2, fx 170).
    EXPECT_EQ(three[1], (100 * 171 * 256 + 200 * 85 * 256) >> 16);
    // The column weights 86 and 170 add up to 256, and so does the row weight, hence the shift by
    // 16. The result is cut: 24000 / 256 = 93.75 gives 93.
    EXPECT_EQ(three[2], (200 * 86 * 256 + 40 * 170 * 256) >> 16);
    uint8_t same[8];
    fb_plane_resize(src, 4, 4, 2, same, 4, 4, 2, FB_RESIZE_BILINEAR);
    EXPECT_EQ(std::memcmp(same, src, 8), 0);
}

// Summed-area tables ---------------------------------------------------------

TEST(FbIntegralImage, SumsSquaresAndSixteenBitWrap)
{
    // The tables have one more row and column than the image, and the stride counts entries, not
    // bytes. A stride of 5 against the 4 needed leaves a spare one per row.
    const int w = 3, h = 2, stride = 5;
    const uint8_t src[6] = {1, 2, 3, 250, 0x80, 0xFF}; // signed: 0x80 = -128, 0xFF = -1
    // Prefilled with −7, so the zeros expected in the first row and column must have been written
    // by the function.
    std::vector<int32_t> sums(stride * (h + 1), -7), squares(stride * (h + 1), -7);
    fb_integral_image(src, w, FB_SAMPLE_U8, sums.data(), squares.data(), stride, w, h);
    struct Entry
    {
        int y, x;
        int32_t sum, square;
    } unsignedEntries[] = {{0, 0, 0, 0},
                           {0, 3, 0, 0},
                           {1, 0, 0, 0},
                           {1, 1, 1, 1},
                           {1, 3, 6, 14},
                           {2, 1, 251, 62501},
                           {2, 3, 6 + 250 + 128 + 255, 14 + 62500 + 16384 + 65025}};
    for (const Entry &e : unsignedEntries) {
        EXPECT_EQ(sums[e.y * stride + e.x], e.sum) << e.y << "," << e.x;
        EXPECT_EQ(squares[e.y * stride + e.x], e.square) << e.y << "," << e.x;
    }
    fb_integral_image(src, w, FB_SAMPLE_S8, sums.data(), nullptr, stride, w, h);
    EXPECT_EQ(sums[2 * stride + 3], 1 + 2 + 3 - 6 - 128 - 1); // 250, 0x80, 0xFF read as -6, -128, -1
    std::vector<int32_t> untouched(stride * (h + 1), -7);
    // With 0x20 as the sample type nothing is written, not even the zero row and column.
    fb_integral_image(src, w, 0x20, untouched.data(), nullptr, stride, w, h);
    EXPECT_EQ(untouched, std::vector<int32_t>(stride * (h + 1), -7));

    // 16-bit sums wrap; a window sum from four entries is right modulo 2^16.
    const int bw = 300, bh = 300;
    std::vector<uint8_t> big(bw * bh, 255);
    std::vector<int16_t> s16((bw + 1) * (bh + 1));
    fb_integral_image16(big.data(), bw, FB_SAMPLE_U8, s16.data(), nullptr, bw + 1, bw, bh);
    // Reading the entries as unsigned keeps the comparisons modulo 2^16. The full sum of 22950000
    // is stored as 12400.
    auto at = [&](int y, int x) { return uint16_t(s16[y * (bw + 1) + x]); };
    EXPECT_EQ(at(bh, bw), uint16_t(255 * bw * bh));
    // Covers rows and columns 10 to 109. The sum of 2550000 does not fit in 16 bits either, so the
    // check is on its remainder, 59632; a caller gets the true sum only where it stays below
    // 65536.
    const uint16_t window = uint16_t(at(110, 110) - at(10, 110) - at(110, 10) + at(10, 10));
    EXPECT_EQ(window, uint16_t(255 * 100 * 100));
    EXPECT_EQ(at(0, 5), 0);
    EXPECT_EQ(at(5, 0), 0);
}

} // namespace
