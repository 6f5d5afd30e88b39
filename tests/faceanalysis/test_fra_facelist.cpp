// The private face list: copies, clamping, roll angles from the eye line, scaled
// copies and rectangles mapped into a work frame.
#include "fra_facelist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Frees its list on scope exit, so a failed ASSERT that leaves the test early still releases the
// copy. The zeroed start matters because some lists reach the destructor after failed copies only.
struct List
{
    fra_face_list list{};
    ~List() { fra_faces_free(nullptr, &list); }
};

// An outline of n points, all at (cx, cy), with the eye points of its layout set to
// the eye centres e1 and e2 (each eye's two corners a few pixels apart).
std::vector<int32_t> outlineWithEyes(int n, int e1x, int e1y, int e2x, int e2y)
{
    std::vector<int32_t> p(size_t(2 * n), 50);
    const auto set = [&](int i, int x, int y) {
        p[2 * i] = x;
        p[2 * i + 1] = y;
    };
    // For 95 and 16 points the offsets of an eye's two corners cancel, so their midpoint is
    // exactly e1 or e2: y values e2y + 1 and e2y - 1 average to e2y. With 4 points the first two
    // are the centres themselves. Any other n leaves every point at (50, 50).
    if (n == 95) {
        set(39, e1x - 6, e1y);
        set(45, e1x + 6, e1y);
        set(51, e2x - 4, e2y + 1);
        set(57, e2x + 4, e2y - 1);
    } else if (n == 16) {
        set(0, e1x - 5, e1y - 1);
        set(3, e1x + 5, e1y + 1);
        set(4, e2x - 3, e2y);
        set(7, e2x + 3, e2y);
    } else if (n == 4) {
        set(0, e1x, e1y);
        set(1, e2x, e2y);
    }
    return p;
}

} // namespace

TEST(FraFaceList, RollFromTheEyeLine)
{
    // The roll is the direction from e1 to e2, counter-clockwise with y pointing down. The
    // fraction of the slope angle is dropped before the quadrant is applied: a 20 by 10 slope is
    // 26.57 degrees, cut to 26, giving 26, 360 - 26 = 334 and 180 - 26 = 154. Coincident eyes give
    // 270.
    struct Case
    {
        int e1x, e1y, e2x, e2y, roll;
    } cases[] = {
        {40, 50, 60, 50, 0},   {60, 50, 40, 50, 180}, {40, 60, 60, 50, 26},  {40, 50, 60, 60, 334},
        {60, 60, 40, 50, 154}, {50, 40, 50, 60, 270}, {50, 60, 50, 40, 90},  {50, 50, 50, 50, 270},
        {40, 50, 40, 50, 270}, {60, 40, 40, 60, 225}, {40, 40, 60, 60, 315}, {60, 60, 40, 40, 135},
    };
    for (int n : {95, 16, 4})
        for (const Case &c : cases) {
            const fra_rect rect{10, 10, 90, 90};
            // A roll that no case expects, so a match shows that prepare replaced the given angle
            // with one from the outline.
            const int32_t given = 123;
            std::vector<int32_t> pts = outlineWithEyes(n, c.e1x, c.e1y, c.e2x, c.e2y);
            const fra_outline outline{pts.data(), n};
            const fra_faces faces{&rect, &given, &outline, 1};
            List l;
            ASSERT_EQ(fra_faces_copy(nullptr, &faces, &l.list), 0);
            ASSERT_EQ(fra_faces_prepare(&l.list, 320, 240), 0);
            EXPECT_EQ(l.list.rolls[0], c.roll)
                << n << " points, eyes (" << c.e1x << ", " << c.e1y << ") (" << c.e2x << ", " << c.e2y << ")";
        }
}

TEST(FraFaceList, OtherOutlinesAndNoOutlines)
{
    const fra_rect rects[3] = {{10, 10, 90, 90}, {100, 10, 190, 90}, {10, 100, 90, 190}};
    const int32_t rolls[3] = {30, 40, 50};
    std::vector<int32_t> twenty(40, 60);
    // One outline has an unknown layout, one a count but no points, one points but a count of 0.
    // The last two must both come out as empty entries.
    const fra_outline outlines[3] = {{twenty.data(), 20}, {nullptr, 95}, {twenty.data(), 0}};
    const fra_faces faces{rects, rolls, outlines, 3};
    List l;
    ASSERT_EQ(fra_faces_copy(nullptr, &faces, &l.list), 0);
    ASSERT_NE(l.list.outlines, nullptr);
    EXPECT_EQ(l.list.outlines[1].points, nullptr);
    EXPECT_EQ(l.list.outlines[1].count, 0) << "an entry without points stays empty";
    EXPECT_EQ(l.list.outlines[2].points, nullptr);
    ASSERT_EQ(fra_faces_prepare(&l.list, 320, 240), 0);
    // The given 30 is replaced even though 20 points hold no known eyes; the result equals that of
    // coincident eyes. Only the faces with empty outlines keep their given rolls, 40 and 50.
    EXPECT_EQ(l.list.rolls[0], 270) << "an outline of 20 points";
    EXPECT_EQ(l.list.rolls[1], 40);
    EXPECT_EQ(l.list.rolls[2], 50);

    // Without angles every face counts as 0; without outlines the list has none.
    const fra_faces bare{rects, nullptr, nullptr, 3};
    List b;
    ASSERT_EQ(fra_faces_copy(nullptr, &bare, &b.list), 0);
    EXPECT_EQ(b.list.outlines, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.list.rolls[i], 0);
    ASSERT_EQ(fra_faces_prepare(&b.list, 320, 240), 0);
    EXPECT_EQ(b.list.rolls[0], 0);
}

TEST(FraFaceList, CopiesAreTheListsOwnAndClamped)
{
    fra_rect rects[2] = {{-5, -5, 500, 500}, {30, 20, 60, 50}};
    int32_t rolls[2] = {0, 10};
    // The two eyes lie outside the 320 x 240 image on different sides, so both ends of both axes
    // get clamped.
    std::vector<int32_t> pts = outlineWithEyes(4, -20, 300, 400, -7);
    fra_outline outlines[2] = {{pts.data(), 4}, {nullptr, 0}};
    fra_faces faces{rects, rolls, outlines, 2};
    List l;
    ASSERT_EQ(fra_faces_copy(nullptr, &faces, &l.list), 0);
    // The caller's arrays may change or go right after the copy.
    rects[0] = fra_rect{1, 1, 2, 2};
    rolls[1] = 99;
    pts.assign(pts.size(), 0);
    ASSERT_EQ(fra_faces_prepare(&l.list, 320, 240), 0);
    // Coordinates are limited to 0 .. side - 1, and right and bottom are no exception: 500 becomes
    // 319 and 239, not 320 and 240.
    EXPECT_EQ(l.list.rects[0].left, 0);
    EXPECT_EQ(l.list.rects[0].top, 0);
    EXPECT_EQ(l.list.rects[0].right, 319);
    EXPECT_EQ(l.list.rects[0].bottom, 239);
    EXPECT_EQ(l.list.rects[1].right, 60);
    EXPECT_EQ(l.list.rolls[1], 10);
    const int32_t *p = l.list.outlines[0].points;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 239);
    EXPECT_EQ(p[2], 319);
    EXPECT_EQ(p[3], 0);
    // atan(239 / 319) is about 36.8 degrees, cut to 36.
    EXPECT_EQ(l.list.rolls[0], 36) << "eyes clamped first: (0, 239) to (319, 0)";

    // A side below 2 clamps everything to 0.
    List thin;
    // The axes are clamped separately: width 1 forces left and right to 0, while bottom 50 fits
    // into the height of 240 and stays.
    ASSERT_EQ(fra_faces_copy(nullptr, &faces, &thin.list), 0);
    ASSERT_EQ(fra_faces_prepare(&thin.list, 1, 240), 0);
    EXPECT_EQ(thin.list.rects[1].left, 0);
    EXPECT_EQ(thin.list.rects[1].right, 0);
    EXPECT_EQ(thin.list.rects[1].bottom, 50);
}

TEST(FraFaceList, CopyErrors)
{
    const fra_rect rect{0, 0, 10, 10};
    List l;
    const fra_faces none{&rect, nullptr, nullptr, 0};
    const fra_faces negative{&rect, nullptr, nullptr, -3};
    const fra_faces noRects{nullptr, nullptr, nullptr, 2};
    EXPECT_EQ(fra_faces_copy(nullptr, &none, &l.list), FRA_E_NO_FACES);
    EXPECT_EQ(fra_faces_copy(nullptr, &negative, &l.list), FRA_E_NO_FACES);
    EXPECT_EQ(fra_faces_copy(nullptr, &noRects, &l.list), FRA_E_NO_RECTS);
    EXPECT_EQ(fra_faces_copy(nullptr, nullptr, &l.list), FRA_E_NULL);
    // The null check wins over the face count: the same input gave FRA_E_NO_FACES when there was a
    // list to fill.
    EXPECT_EQ(fra_faces_copy(nullptr, &none, nullptr), FRA_E_NULL);
    // Failed copies must leave the list empty, since the prepare call below and the destructor
    // still use it.
    EXPECT_EQ(l.list.rects, nullptr);
    EXPECT_EQ(fra_faces_prepare(nullptr, 10, 10), FRA_E_NULL);
    EXPECT_EQ(fra_faces_prepare(&l.list, 10, 10), 0) << "an empty list is left alone";
    fra_faces_free(nullptr, nullptr);
}

TEST(FraFaceList, ScaledCopy)
{
    const fra_rect rect{300, 90, 600, 301};
    const int32_t pts[4] = {300, 30, 3, 1023};
    const fra_outline outline{pts, 2};
    const fra_faces faces{&rect, nullptr, &outline, 1};
    List l;
    // sx = 3: kx = 341, 300 becomes 99; sy = 0.5: ky = 2048.
    ASSERT_EQ(fra_faces_copy_scaled(nullptr, 3.0f, 0.5f, &faces, &l.list), 0);
    // Coordinates are divided by the scale in 1/1024 steps, truncating twice: kx = 1024 / 3 = 341,
    // then 600 x 341 / 1024 = 199, where exact division gives 200. Likewise x = 3 yields 1023 /
    // 1024 = 0.
    EXPECT_EQ(l.list.rects[0].left, 99);
    EXPECT_EQ(l.list.rects[0].right, 199);
    EXPECT_EQ(l.list.rects[0].top, 180);
    EXPECT_EQ(l.list.rects[0].bottom, 602);
    EXPECT_EQ(l.list.outlines[0].points[0], 99);
    EXPECT_EQ(l.list.outlines[0].points[1], 60);
    EXPECT_EQ(l.list.outlines[0].points[2], 0);
    EXPECT_EQ(l.list.outlines[0].points[3], 2046);
    List e;
    EXPECT_EQ(fra_faces_copy_scaled(nullptr, 0.0f, 1.0f, &faces, &e.list), FRA_E_ARG);
    EXPECT_EQ(fra_faces_copy_scaled(nullptr, 1.0f, -2.0f, &faces, &e.list), FRA_E_ARG);
    // Missing rectangles are FRA_E_NULL here, whereas the plain copy reports FRA_E_NO_RECTS.
    const fra_faces noRects{nullptr, nullptr, nullptr, 1};
    EXPECT_EQ(fra_faces_copy_scaled(nullptr, 1.0f, 1.0f, &noRects, &e.list), FRA_E_NULL);
}

TEST(FraFaceList, RectToWork)
{
    // Each edge is (value - origin) / scale, truncated, then limited: left and top to w - 1 and h
    // - 1, right and bottom to w and h as exclusive ends. In the first case (100 - 40) / 2 = 30
    // and (130 - 20) / 2 = 55; in the last 4 / 2.5 = 1.6 becomes 1.
    struct Case
    {
        fra_rect in;
        int w, h, ox, oy;
        float scale;
        fra_rect out;
    } cases[] = {
        {{100, 50, 140, 130}, 60, 60, 40, 20, 2.0f, {30, 15, 50, 55}},
        {{100, 50, 300, 130}, 60, 60, 40, 20, 2.0f, {30, 15, 60, 55}},   // right limited to w
        {{10, 5, 30, 18}, 60, 60, 40, 20, 2.0f, {0, 0, 0, 0}},           // left of the origin
        {{500, 500, 600, 600}, 60, 60, 40, 20, 2.0f, {59, 59, 60, 60}},  // beyond: last column, w
        {{41, 21, 44, 24}, 60, 60, 40, 20, 2.5f, {0, 0, 1, 1}},          // truncation
    };
    for (const Case &c : cases) {
        fra_rect out{};
        ASSERT_EQ(fra_rect_to_work(&c.in, &out, c.w, c.h, c.ox, c.oy, c.scale), 0);
        EXPECT_EQ(out.left, c.out.left);
        EXPECT_EQ(out.top, c.out.top);
        EXPECT_EQ(out.right, c.out.right);
        EXPECT_EQ(out.bottom, c.out.bottom);
    }
    fra_rect out;
    const fra_rect in{0, 0, 1, 1};
    // A scale of 0 shares the null pointer's code, unlike the scaled copy, which returns FRA_E_ARG
    // for it.
    EXPECT_EQ(fra_rect_to_work(&in, &out, 10, 10, 0, 0, 0.0f), FRA_E_NULL);
    EXPECT_EQ(fra_rect_to_work(nullptr, &out, 10, 10, 0, 0, 1.0f), FRA_E_NULL);
}
