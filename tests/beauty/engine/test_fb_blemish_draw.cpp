#include "fb_blemish_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Canvas
{
public:
    Canvas(int w, int h, uint8_t fill = 255) : m_data(size_t((w + 3) & ~3) * h, fill)
    {
        plane = fb_mask{m_data.data(), (w + 3) & ~3, w, h, 0, 0, 0, 0};
    }
    uint8_t at(int x, int y) const { return m_data[size_t(y) * plane.pitch + x]; }
    void set(int x, int y, uint8_t v) { m_data[size_t(y) * plane.pitch + x] = v; }
    int count(uint8_t v) const
    {
        int n = 0;
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                n += at(x, y) == v;
        return n;
    }
    // First and last column holding v in a row; -1 when none.
    std::pair<int, int> span(int y, uint8_t v) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < plane.width; ++x)
            if (at(x, y) == v) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
    fb_mask plane{};

private:
    std::vector<uint8_t> m_data;
};

TEST(FbBlemishDraw, SegmentsTakeOnePixelPerColumnOrRowAndClip)
{
    Canvas flat(20, 10);
    fb_draw_segment(&flat.plane, 2, 1, 12, 4, 0); // flatter than 45 degrees
    EXPECT_EQ(flat.count(0), 11);
    for (int x = 2; x <= 12; ++x)
        EXPECT_EQ(flat.at(x, 1 + (x - 2) * 3 / 10), 0) << x;

    Canvas steep(10, 20);
    fb_draw_segment(&steep.plane, 1, 2, 4, 12, 0);
    EXPECT_EQ(steep.count(0), 11);
    EXPECT_EQ(steep.at(4, 12), 0);

    Canvas diagonal(10, 10);
    fb_draw_segment(&diagonal.plane, 0, 0, 5, 5, 0); // 45 degrees: one per row
    EXPECT_EQ(diagonal.count(0), 6);

    Canvas point(4, 4);
    fb_draw_segment(&point.plane, 2, 3, 2, 3, 0);
    EXPECT_EQ(point.count(0), 1);

    // Ends far outside: only the visible part is drawn.
    Canvas clip(8, 8);
    fb_draw_segment(&clip.plane, -1000000, 4, 1000000, 4, 0);
    EXPECT_EQ(clip.count(0), 8);
    fb_draw_segment(&clip.plane, 3, -50, 3, 50, 0);
    EXPECT_EQ(clip.count(0), 15);
}

TEST(FbBlemishDraw, PolygonRowsRunOnePastTheirLastOutlinePixel)
{
    Canvas c(20, 12);
    const fk_point square[4] = {{3, 2}, {8, 2}, {8, 6}, {3, 6}};
    fb_fill_polygon(&c.plane, square, 4, 0);
    // Columns 3 to 8 outlined, 9 added in every row of the box.
    for (int y = 2; y <= 6; ++y) {
        EXPECT_EQ(c.span(y, 0), std::make_pair(3, 9)) << y;
    }
    EXPECT_EQ(c.count(0), 5 * 7);

    // A fill value already in the plane inside the box's columns widens its row.
    const fk_point triangle[3] = {{3, 2}, {14, 2}, {3, 8}};
    Canvas plain(20, 12), pre(20, 12);
    pre.set(13, 5, 0);
    fb_fill_polygon(&plain.plane, triangle, 3, 0);
    fb_fill_polygon(&pre.plane, triangle, 3, 0);
    EXPECT_LT(plain.span(5, 0).second, 11);
    EXPECT_EQ(pre.span(5, 0), std::make_pair(3, 14));
    EXPECT_EQ(pre.span(4, 0), plain.span(4, 0));

    // At the right edge the extra pixel is dropped.
    Canvas edge(10, 6);
    const fk_point rightEdge[3] = {{5, 1}, {9, 1}, {9, 4}};
    fb_fill_polygon(&edge.plane, rightEdge, 3, 0);
    EXPECT_EQ(edge.span(1, 0), std::make_pair(5, 9));

    // A diamond is filled without holes.
    Canvas diamond(30, 30);
    const fk_point d[4] = {{5, 15}, {15, 10}, {25, 15}, {15, 20}};
    fb_fill_polygon(&diamond.plane, d, 4, 0);
    for (int y = 10; y <= 20; ++y) {
        const auto s = diamond.span(y, 0);
        for (int x = s.first; x <= s.second; ++x)
            ASSERT_EQ(diamond.at(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(diamond.span(15, 0), std::make_pair(5, 26));
}

TEST(FbBlemishDraw, PerpendicularEnds)
{
    struct Case
    {
        fk_point a, b, end1, end2;
    };
    const Case cases[] = {
        {{10, 10}, {10, 30}, {5, 20}, {15, 20}},  // vertical corner line: exact ends
        {{10, 20}, {30, 20}, {20, 25}, {20, 15}}, // horizontal
        {{0, 0}, {8, 8}, {1, 7}, {7, 1}},         // reach 4 at 45 degrees: ±2.83, rounded
        {{4, 4}, {4, 4}, {4, 4}, {4, 4}},         // one point
    };
    for (const Case &c : cases) {
        fk_point e1, e2;
        fb_perpendicular(&c.a, &c.b, &e1, &e2);
        EXPECT_EQ(e1.x, c.end1.x);
        EXPECT_EQ(e1.y, c.end1.y);
        EXPECT_EQ(e2.x, c.end2.x);
        EXPECT_EQ(e2.y, c.end2.y);
    }
}

TEST(FbBlemishDraw, EyeAndNoseShapesFailOutsideTheWorkArea)
{
    fk_point shape[4];
    const fk_point a{20, 30}, b{60, 30};
    ASSERT_EQ(fb_blemish_eye_shape(&a, &b, 100, 100, shape), FB_OK);
    EXPECT_EQ(shape[0].x, 20);
    EXPECT_EQ(shape[1].y, 40); // reach 10 across the corners
    EXPECT_EQ(shape[2].x, 60);
    EXPECT_EQ(shape[3].y, 20);
    // A vertical eye at the left border: the ends leave the area.
    const fk_point c{3, 30}, d{3, 60};
    EXPECT_EQ(fb_blemish_eye_shape(&c, &d, 100, 100, shape), FB_ERR_SHAPE_OUTSIDE);
    const fk_point lowC{40, 95}, lowD{80, 95};
    EXPECT_EQ(fb_blemish_eye_shape(&lowC, &lowD, 100, 100, shape), FB_ERR_SHAPE_OUTSIDE);

    // Nose: axis two thirds of the mouth width through the nose base.
    const fk_point n{50, 50}, m1{20, 80}, m2{80, 80};
    fk_point q[4];
    ASSERT_EQ(fb_blemish_nose_shape(&n, &m1, &m2, 100, 100, q), FB_OK);
    EXPECT_EQ(q[0].x, 30);
    EXPECT_EQ(q[2].x, 70);
    EXPECT_EQ(q[1].y, 60);
    EXPECT_EQ(q[3].y, 40);
    const fk_point nearTop{50, 5};
    EXPECT_EQ(fb_blemish_nose_shape(&nearTop, &m1, &m2, 100, 100, q), FB_ERR_SHAPE_OUTSIDE);
}

TEST(FbBlemishDraw, BrowRectangleIsLengthenedAndClamped)
{
    fk_point r[4];
    const fk_point p{10, 20}, q{30, 20};
    fb_blemish_brow_shape(&p, &q, 100, 100, r);
    const fk_point expected[4] = {{5, 13}, {35, 13}, {35, 27}, {5, 27}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r[k].x, expected[k].x) << k;
        EXPECT_EQ(r[k].y, expected[k].y) << k;
    }
    const fk_point edgeP{2, 3}, edgeQ{40, 3};
    fb_blemish_brow_shape(&edgeP, &edgeQ, 30, 100, r);
    EXPECT_EQ(r[0].x, 0);
    EXPECT_EQ(r[0].y, 0);
    EXPECT_EQ(r[1].x, 29);
}

TEST(FbBlemishDraw, EllipsesDiscsAndDegenerateAxes)
{
    struct Case
    {
        const char *name;
        fk_point q[4];
        double area; // π × o × t
        fk_point inside, outside;
    };
    const Case cases[] = {
        {"wide", {{20, 40}, {50, 30}, {80, 40}, {50, 50}}, M_PI * 30 * 10, {75, 40}, {50, 52}},
        {"tall", {{40, 50}, {50, 20}, {60, 50}, {50, 80}}, M_PI * 10 * 30, {50, 25}, {62, 50}},
        {"round", {{30, 50}, {50, 30}, {70, 50}, {50, 70}}, M_PI * 20 * 20, {50, 31}, {35, 35}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(100, 100);
        fb_fill_ellipse(&canvas.plane, c.q, 0);
        EXPECT_NEAR(canvas.count(0), c.area, c.area * 0.08);
        EXPECT_EQ(canvas.at(c.inside.x, c.inside.y), 0);
        EXPECT_EQ(canvas.at(c.outside.x, c.outside.y), 255);
    }
    // First half axis 0: nothing, even with a long second axis.
    Canvas none(100, 100);
    const fk_point flat[4] = {{50, 50}, {50, 10}, {51, 50}, {50, 90}};
    fb_fill_ellipse(&none.plane, flat, 0);
    EXPECT_EQ(none.count(0), 0);
    // Clipped at the plane's corner.
    Canvas corner(20, 20);
    const fk_point atCorner[4] = {{-10, 0}, {0, -5}, {10, 0}, {0, 5}};
    fb_fill_ellipse(&corner.plane, atCorner, 0);
    EXPECT_GT(corner.count(0), 20);
    EXPECT_EQ(corner.at(0, 0), 0);

    Canvas disc(20, 20);
    fb_fill_disc(&disc.plane, 10, 10, 3, 0);
    EXPECT_EQ(disc.count(0), 25); // dx² + dy² < 9
}

TEST(FbBlemishDraw, RegionBeyondTheChinIsCleared)
{
    // Upright: sides at y 230, chin at 340, nose end (226, 235): the line lies at
    // y = 340 - (226 - 70) / 8 = 321.
    Canvas c(400, 400);
    const fk_point chin{200, 340}, side1{70, 230}, side2{330, 230}, nose{226, 235};
    fb_blemish_clear_below_chin(&c.plane, &chin, &side1, &side2, &nose);
    EXPECT_EQ(c.at(10, 321), 255);
    EXPECT_EQ(c.at(10, 322), 0);
    EXPECT_EQ(c.at(399, 399), 0);
    EXPECT_EQ(c.count(0), 400 * (400 - 322));

    // Turned with the chin to the right: the cleared side is the right.
    Canvas t(400, 400);
    const fk_point tChin{340, 200}, tSide1{230, 330}, tSide2{230, 70}, tNose{235, 174};
    fb_blemish_clear_below_chin(&t.plane, &tChin, &tSide1, &tSide2, &tNose);
    EXPECT_EQ(t.at(300, 10), 255);
    EXPECT_EQ(t.at(399, 10), 0);
    EXPECT_EQ(t.at(10, 399), 255);
}

TEST(FbBlemishDraw, ExclusionsStopAtAnEyeOutsideTheArea)
{
    const fk_point points[16] = {{104, 144}, {149, 144}, {219, 144}, {264, 144}, {99, 109}, {154, 104},
                                 {214, 104}, {269, 109}, {144, 264}, {184, 252}, {224, 264}, {184, 279},
                                 {184, 219}, {54, 214},  {314, 214}, {184, 324}};
    Canvas ok(368, 368);
    ASSERT_EQ(fb_blemish_draw_exclusions(&ok.plane, points), FB_OK);
    EXPECT_EQ(ok.at(126, 144), 0); // first eye
    EXPECT_EQ(ok.at(126, 106), 0); // first brow
    EXPECT_EQ(ok.at(184, 266), 0); // mouth
    EXPECT_EQ(ok.at(184, 222), 0); // nose
    EXPECT_EQ(ok.at(184, 320), 0); // beyond the chin line
    EXPECT_EQ(ok.at(110, 200), 255); // cheek
    EXPECT_EQ(ok.at(184, 60), 255);  // forehead

    fk_point bad[16];
    std::copy(points, points + 16, bad);
    bad[2] = fk_point{360, 100};
    bad[3] = fk_point{360, 190}; // vertical eye at the right border
    Canvas failed(368, 368);
    EXPECT_EQ(fb_blemish_draw_exclusions(&failed.plane, bad), FB_ERR_SHAPE_OUTSIDE);
    EXPECT_EQ(failed.at(126, 144), 0);   // the first eye was drawn
    EXPECT_EQ(failed.at(126, 106), 255); // the brows were not
}

} // namespace
