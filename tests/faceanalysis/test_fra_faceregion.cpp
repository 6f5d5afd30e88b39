// The steps of the face-region builder on small constructed inputs.
#include "fra_colorstats.h"
#include "fra_faceregion.h"
#include "fra_graphcut.h"
#include "fra_morph.h"
#include "fra_regions.h"
#include "fra_segfixtures.h"
#include "fra_shapes.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using fratest::Image;
using fratest::Input;

constexpr int32_t kFar = 1 << 30;

// Key points of an upright face in a 64 x 100 image: eye corners at y 30, lips
// around (32, 50), cheeks at y 40, chin (32, 64), nose base (32, 42).
std::vector<int32_t> uprightKey16()
{
    return {20, 30, 22, 24, 28, 24, 28, 30, 36, 30, 36, 24, 42, 24, 44, 30,
            24, 50, 32, 47, 40, 50, 32, 53, 12, 40, 52, 40, 32, 64, 32, 42};
}

// A 95-point outline whose key points are those above.
std::vector<int32_t> outline95From(const std::vector<int32_t> &key)
{
    std::vector<int32_t> p(190, 0);
    static const int kFrom[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    for (int k = 0; k < 15; ++k) {
        p[2 * kFrom[k]] = key[2 * k];
        p[2 * kFrom[k] + 1] = key[2 * k + 1];
    }
    p[2 * 67] = key[30] - 5, p[2 * 67 + 1] = key[31];
    p[2 * 70] = key[30] + 5, p[2 * 70 + 1] = key[31];
    p[0] = 10, p[1] = 30; // contour ends: 40 apart
    p[36] = 50, p[37] = 30;
    return p;
}

fra_face_rec faceRec(int l, int t, int r, int b, int roll, const std::vector<int32_t> *pts = nullptr)
{
    fra_face_rec f{l, t, r, b, roll, 0, nullptr};
    if (pts) {
        f.count = int(pts->size() / 2);
        f.points = pts->data();
    }
    return f;
}

int countValue(const fra_image *img, int v)
{
    return fra_image_count_value(img, v);
}

TEST(FaceRegionShapes, NeckDiskAndFaceEllipse)
{
    const std::vector<int32_t> key = uprightKey16();
    int32_t centre[2], radius = 0;
    ASSERT_EQ(fra_outline_neck_disk(key.data(), centre, &radius), 0);
    // Mouth (32, 50), eyes (32, 30): 20 apart, 128 * 20 / 21 = 121 further down.
    EXPECT_EQ(centre[0], 32);
    EXPECT_EQ(centre[1], 171);
    EXPECT_EQ(radius, 128);
    // Lips moved by (12, -4): v = (12, 16), |v| = 20, centre m + (12, 16) x 128 / 21.
    std::vector<int32_t> skew = key;
    for (int k = 8; k < 12; ++k)
        skew[2 * k] += 12, skew[2 * k + 1] -= 4;
    ASSERT_EQ(fra_outline_neck_disk(skew.data(), centre, &radius), 0);
    EXPECT_EQ(centre[0], 44 + 73);
    EXPECT_EQ(centre[1], 46 + 97);

    int32_t axes[6];
    ASSERT_EQ(fra_outline_face_ellipse(key.data(), axes, 0.2f, 0.2f), 0);
    // Centre (32, 34) on the cheek line's normal; 1.2 x 40 / 2 = 24 to either side;
    // 30 to the chin, times 1.2.
    const int32_t wide[6] = {56, 34, 32, 70, 8, 34};
    EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(wide, wide + 6));
    ASSERT_EQ(fra_outline_face_ellipse(key.data(), axes, 0.008f, 0.01f), 0);
    const int32_t inner[6] = {52, 34, 32, 64, 11, 34};
    EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(inner, inner + 6));

    // A cheek line off the centre: the centre moves to its foot on the line's normal.
    std::vector<int32_t> tilted = key;
    tilted[24] = 12, tilted[25] = 30, tilted[26] = 52, tilted[27] = 50; // d = (40, 20), t = 44
    ASSERT_EQ(fra_outline_face_ellipse(tilted.data(), axes, 0.2f, 0.2f), 0);
    // q = -((32 - 32) 40 + (34 - 40) 20) / 44 = 2; c' = (32 + 80 / 44, 34 + 40 / 44) = (33, 34).
    EXPECT_EQ(axes[0], int(33 + 40 * 0.6f));
    EXPECT_EQ(axes[1], int(34 + 20 * 0.6f));

    std::vector<int32_t> same = key;
    same[26] = same[24], same[27] = same[25];
    EXPECT_EQ(fra_outline_face_ellipse(same.data(), axes, 0.2f, 0.2f), FRA_E_ARG);
    EXPECT_EQ(fra_outline_neck_disk(nullptr, centre, &radius), FRA_E_NULL);
    EXPECT_EQ(fra_outline_face_ellipse(key.data(), nullptr, 0.2f, 0.2f), FRA_E_NULL);
}

TEST(FaceRegionShapes, FourPointAndRectangleEllipses)
{
    // Eyes (20, 30), (40, 30); mouth corners (24, 50), (36, 50): v = (0, 20).
    const int32_t four[8] = {20, 30, 40, 30, 24, 50, 36, 50};
    int32_t axes[6];
    fra_face_four_point_axes(four, axes);
    const int32_t want4[6] = {14, 35, 30, 74, 46, 35};
    EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(want4, want4 + 6));
    // Eyes (20, 30), (40, 34); mouth centre (39, 53): v = (9, 21), v / 4 = (2, 5),
    // 1.2 v truncated (10, 25), the eye distance's thirds (6, 1).
    const int32_t tilted[8] = {20, 30, 40, 34, 33, 52, 45, 54};
    fra_face_four_point_axes(tilted, axes);
    const int32_t wantTilted[6] = {16, 34, 49, 78, 48, 40};
    EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(wantTilted, wantTilted + 6));

    struct Case
    {
        int roll;
        int32_t want[6];
    };
    // Rectangle (10, 20)-(50, 70): w 40, h 50, centre (30, 45).
    const Case cases[] = {{0, {14, 45, 30, 80, 46, 45}},   {45, {14, 45, 30, 80, 46, 45}},
                          {46, {30, 65, 58, 45, 30, 25}},  {135, {30, 65, 58, 45, 30, 25}},
                          {136, {14, 45, 30, 80, 46, 45}}, {225, {30, 65, 58, 45, 30, 25}},
                          {315, {30, 65, 58, 45, 30, 25}}, {316, {14, 45, 30, 80, 46, 45}}};
    for (const Case &c : cases) {
        const fra_face_rec f = faceRec(10, 20, 50, 70, c.roll);
        fra_face_rect_axes(&f, axes);
        EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(c.want, c.want + 6)) << c.roll;
    }
    // (10, 20)-(55, 75): w 45, h 55, centre (32, 47); tenths 4 and 5, fifths 9 and 11.
    const Case odd[] = {{0, {14, 47, 32, 86, 51, 47}}, {90, {32, 70, 64, 47, 32, 25}}};
    for (const Case &c : odd) {
        const fra_face_rec f = faceRec(10, 20, 55, 75, c.roll);
        fra_face_rect_axes(&f, axes);
        EXPECT_EQ(std::vector<int32_t>(axes, axes + 6), std::vector<int32_t>(c.want, c.want + 6)) << c.roll;
    }
}

TEST(FaceRegionPrior, EachOutlineKind)
{
    const std::vector<int32_t> key = uprightKey16();
    const std::vector<int32_t> full = outline95From(key);
    const int32_t four[8] = {20, 30, 40, 30, 24, 50, 36, 50};
    const std::vector<int32_t> fourPts(four, four + 8);
    const std::vector<int32_t> odd = {20, 30, 40, 30, 24, 50}; // three points: no outline

    Image ref16(64, 100);
    int32_t centre[2], radius, axes[6];
    fra_outline_neck_disk(key.data(), centre, &radius);
    fra_draw_disk(ref16.img, centre, radius, 200);
    fra_outline_face_ellipse(key.data(), axes, 0.2f, 0.2f);
    fra_draw_ellipse(ref16.img, axes, 200);
    ASSERT_GT(countValue(ref16.img, 0), 0);

    struct Case
    {
        const char *name;
        const std::vector<int32_t> *pts;
        bool filled; // background 100 instead of 0
        int32_t axes[6];
    };
    const Case cases[] = {
        {"16 points", &key, false, {}},
        {"95 points", &full, false, {}},
        {"4 points", &fourPts, true, {14, 35, 30, 74, 46, 35}},
        {"no outline", nullptr, true, {14, 45, 30, 80, 46, 45}},
        {"3 points count as none", &odd, true, {14, 45, 30, 80, 46, 45}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fra_face_rec f = faceRec(10, 20, 50, 70, 0, c.pts);
        Image p(64, 100);
        p.fill(7);
        int32_t key16[32];
        const bool outline = fra_face_key_points(&f, 64, 100, key16) == 0;
        ASSERT_EQ(fra_face_prior(&f, outline ? key16 : nullptr, p.img), 0);
        Image want(64, 100);
        if (c.filled) {
            want.fill(100);
            fra_draw_ellipse(want.img, c.axes, 200);
        } else {
            std::memcpy(want.img->data, ref16.img->data, size_t(want.img->size));
        }
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(0,
                      std::memcmp(p.img->data + y * p.img->pitch, want.img->data + y * want.img->pitch, 64))
                << "row " << y;
        // The neck disk runs below the chin; the 4-point and rectangle ellipses do not.
        EXPECT_EQ(p.at(32, 95), c.filled ? 100 : 200);
        EXPECT_EQ(p.at(32, 45), 200);
        EXPECT_EQ(p.at(1, 1), c.filled ? 100 : 0);
    }
    const fra_face_rec f16 = faceRec(10, 20, 50, 70, 0, &key);
    Image p(64, 100);
    EXPECT_EQ(fra_face_prior(&f16, nullptr, p.img), FRA_E_NULL);
}

// Brute force: boundary pixels by the prior's own rule, then the nearest one in
// city-block distance.
std::vector<int32_t> bruteDistance(const fra_image *prior)
{
    const int W = prior->width, H = prior->height;
    auto at = [&](int x, int y) { return prior->data[y * prior->pitch + x]; };
    std::vector<std::pair<int, int>> edge;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            if (at(x, y) <= 100)
                continue;
            bool e = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    e = e || at(x + dx, y + dy) <= 100;
            if (e)
                edge.emplace_back(x, y);
        }
    std::vector<int32_t> d(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int32_t best = kFar;
            for (const auto &p : edge)
                best = std::min(best, int32_t(std::abs(p.first - x) + std::abs(p.second - y)));
            d[size_t(y) * W + x] = at(x, y) > 100 ? -best : best;
        }
    return d;
}

TEST(FaceRegionPrior, DistanceMatchesBruteForce)
{
    struct Case
    {
        const char *name;
        int w, h;
        void (*draw)(fra_image *);
    };
    const Case cases[] = {
        {"outline prior", 40, 60,
         [](fra_image *p) {
             const std::vector<int32_t> key = {8,  18, 9,  14, 13, 14, 13, 18, 20, 18, 20,
                                               14, 24, 14, 25, 18, 13, 30, 17, 28, 21, 30,
                                               17, 32, 6,  24, 29, 24, 17, 38, 17, 25};
             const fra_face_rec f = faceRec(5, 10, 30, 40, 0, &key);
             int32_t k[32];
             fra_face_key_points(&f, p->width, p->height, k);
             fra_face_prior(&f, k, p);
         }},
        // Region against the image edge: the outer ring holds no boundary pixel.
        {"touching the edges", 23, 17,
         [](fra_image *p) {
             for (int y = 0; y < p->height; ++y)
                 for (int x = 0; x < p->width; ++x)
                     p->data[y * p->pitch + x] = (x < 9 || y > 11) ? 200 : (x == 15 && y == 4) ? 150 : 100;
         }},
        // 100 is not above 100: nothing but the single 101 pixel is inside.
        {"threshold", 9, 9,
         [](fra_image *p) {
             for (int y = 0; y < 9; ++y)
                 std::memset(p->data + y * p->pitch, 100, 9);
             p->data[4 * p->pitch + 4] = 101;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Image p(c.w, c.h), d(c.w, c.h, 32);
        c.draw(p.img);
        ASSERT_EQ(fra_prior_distance(p.img, d.img), 0);
        const std::vector<int32_t> want = bruteDistance(p.img);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(d.at32(x, y), want[size_t(y) * c.w + x]) << x << ", " << y;
    }
    // No boundary: every pixel stays far, negated inside.
    Image all(12, 10), d(12, 10, 32);
    all.fill(200);
    ASSERT_EQ(fra_prior_distance(all.img, d.img), 0);
    EXPECT_EQ(d.at32(0, 0), -kFar);
    EXPECT_EQ(d.at32(6, 5), -kFar);
    Image wrong(11, 10, 32);
    EXPECT_EQ(fra_prior_distance(all.img, wrong.img), FRA_E_ARG);
}

// Reference of the seed shape without outline for an upright face, by its
// definition in the face's frame.
std::vector<uint8_t> uprightParabola(int W, int H, const fra_rect &r, fra_rect *box)
{
    const int L = r.bottom - r.top, A = r.right - r.left;
    const int start = r.top + int(0.25 * L), end = r.bottom - int(0.05 * L);
    const int b0 = r.left + A / 6, b1 = r.right - 1 - A / 6;
    const int bw = b1 - b0, t = bw / 2, c = b0 + t;
    const int m0 = b0 + bw / 6, m1 = b1 - bw / 6;
    *box = fra_rect{m0, start, m1 + 1, end};
    std::vector<uint8_t> out(size_t(W) * H, 0);
    const long g = 4096L * (start - end) / (long(t) * t);
    for (int y = start; y < end; ++y)
        for (int x = m0; x <= m1; ++x)
            if (long(y) * 4096 < long(end) * 4096 + g * long(x - c) * (x - c))
                out[size_t(y) * W + x] = 255;
    return out;
}

std::vector<uint8_t> planeOf(const fra_image *img)
{
    std::vector<uint8_t> out(size_t(img->width) * img->height);
    for (int y = 0; y < img->height; ++y)
        std::memcpy(&out[size_t(y) * img->width], img->data + y * img->pitch, size_t(img->width));
    return out;
}

// The rectangle [l, r) x [t, b) of a W x H image after the image turns
// counter-clockwise by roll.
fra_rect turnRect(const fra_rect &q, int W, int H, int roll)
{
    switch (roll) {
    case 90:
        return fra_rect{q.top, W - q.right, q.bottom, W - q.left};
    case 180:
        return fra_rect{W - q.right, H - q.bottom, W - q.left, H - q.top};
    case 270:
        return fra_rect{H - q.bottom, q.left, H - q.top, q.right};
    default:
        return q;
    }
}

TEST(FaceRegionSeed, ShapeWithoutOutlineTurnsWithTheFace)
{
    const int W = 40, H = 44;
    const fra_rect r{8, 6, 33, 38};
    fra_rect wantBox;
    const std::vector<uint8_t> wide = uprightParabola(W, H, r, &wantBox);
    // L 32: start 6 + 8, end 38 - 1; A 25: band 12..28, middle 14..26.
    EXPECT_EQ(wantBox.left, 14);
    EXPECT_EQ(wantBox.top, 14);
    EXPECT_EQ(wantBox.right, 27);
    EXPECT_EQ(wantBox.bottom, 37);
    // A narrow face, 5 across and 17 along: its end is 0 short of the bottom (0.05 x
    // 17 truncates to 0), and the band of 4 puts pixels exactly on the parabola
    // (t = 2 divides the vertical reach), which stay unset.
    const fra_rect narrow{10, 5, 15, 22};
    fra_rect narrowBox;
    const std::vector<uint8_t> narrowUpright = uprightParabola(W, H, narrow, &narrowBox);
    EXPECT_EQ(narrowBox.bottom, 22);
    for (int roll : {0, 90, 180, 270}) {
        for (const fra_rect *rect : {&r, &narrow}) {
            SCOPED_TRACE(testing::Message() << "roll " << roll << ", rectangle " << rect->left);
            const std::vector<uint8_t> &upright = rect == &r ? wide : narrowUpright;
            const fra_rect want = rect == &r ? wantBox : narrowBox;
            const fra_rect q = turnRect(*rect, W, H, roll);
            const bool side = roll == 90 || roll == 270;
            Image m(side ? H : W, side ? W : H);
            m.fill(9);
            const fra_face_rec f = faceRec(q.left, q.top, q.right, q.bottom, roll);
            fra_rect box;
            ASSERT_EQ(fra_skin_seed_shape(&f, m.img, &box), 0);
            EXPECT_EQ(planeOf(m.img), fratest::turnPlane(upright.data(), W, H, W, roll));
            const fra_rect wb = turnRect(want, W, H, roll);
            EXPECT_EQ(box.left, wb.left);
            EXPECT_EQ(box.top, wb.top);
            EXPECT_EQ(box.right, wb.right);
            EXPECT_EQ(box.bottom, wb.bottom);
        }
    }
    // The roll windows of the seed: 45 is upright, 46 lies on its side, 315 on the
    // other side, 316 upright again.
    for (int roll : {45, 46, 134, 135, 224, 225, 315, 316}) {
        const int want = roll <= 45 || roll >= 316 ? 0 : roll <= 134 ? 90 : roll <= 224 ? 180 : 270;
        const fra_rect q = turnRect(r, W, H, want);
        const bool side = want == 90 || want == 270;
        Image m(side ? H : W, side ? W : H);
        const fra_face_rec f = faceRec(q.left, q.top, q.right, q.bottom, roll);
        fra_rect box;
        fra_skin_seed_shape(&f, m.img, &box);
        EXPECT_EQ(planeOf(m.img), fratest::turnPlane(wide.data(), W, H, W, want)) << roll;
    }
}

TEST(FaceRegionSeed, OutlineShapesSitOnTheChinSide)
{
    // 4 points: eyes (20, 30), (40, 30), mouth corners at y 50: apex (30, 58);
    // axis from (16, 30) to (43, 30).
    const int32_t four[8] = {20, 30, 40, 30, 24, 50, 36, 50};
    const std::vector<int32_t> fourPts(four, four + 8);
    const std::vector<int32_t> key = uprightKey16();
    const std::vector<int32_t> full = outline95From(key);
    struct Case
    {
        const char *name;
        const std::vector<int32_t> *pts;
        fra_rect box;
    };
    // 16 and 95 points: outer eye corners (20, 30), (44, 30) widened by a sixth,
    // chin (32, 64).
    const Case cases[] = {{"4 points", &fourPts, {17, 30, 44, 59}},
                          {"16 points", &key, {16, 30, 49, 65}},
                          {"95 points", &full, {16, 30, 49, 65}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int roll : {0, 90, 180, 270}) {
            SCOPED_TRACE(roll);
            const int W = 64, H = 100;
            std::vector<int32_t> pts = *c.pts;
            for (size_t k = 0; k < pts.size(); k += 2) {
                const int x = pts[k], y = pts[k + 1];
                // The same turn as turnPlane.
                if (roll == 90) {
                    pts[k] = y, pts[k + 1] = W - 1 - x;
                } else if (roll == 180) {
                    pts[k] = W - 1 - x, pts[k + 1] = H - 1 - y;
                } else if (roll == 270) {
                    pts[k] = H - 1 - y, pts[k + 1] = x;
                }
            }
            const bool side = roll == 90 || roll == 270;
            const int w = side ? H : W, h = side ? W : H;
            const fra_rect fr = turnRect(fra_rect{10, 20, 54, 70}, W, H, roll);
            const fra_face_rec f = faceRec(fr.left, fr.top, fr.right, fr.bottom, roll, &pts);
            Image m(w, h);
            fra_rect box;
            ASSERT_EQ(fra_skin_seed_shape(&f, m.img, &box), 0);
            // The box spans the turned axis ends and apex (sixths truncate towards 0,
            // so turned ends may move by a pixel).
            if (roll == 0) {
                EXPECT_EQ(box.left, c.box.left);
                EXPECT_EQ(box.top, c.box.top);
                EXPECT_EQ(box.right, c.box.right);
                EXPECT_EQ(box.bottom, c.box.bottom);
            }
            const fra_rect want = turnRect(c.box, W, H, roll);
            EXPECT_NEAR(box.left, want.left, 1);
            EXPECT_NEAR(box.top, want.top, 1);
            EXPECT_NEAR(box.right, want.right, 1);
            EXPECT_NEAR(box.bottom, want.bottom, 1);
            // Filled below the eyes towards the chin, never on the head side.
            const std::vector<uint8_t> up =
                fratest::turnPlane(planeOf(m.img).data(), w, h, w, (360 - roll) % 360);
            int above = 0, below = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (up[size_t(y) * W + x] == 255)
                        (y < 30 ? above : below)++;
            EXPECT_EQ(above, 0);
            EXPECT_GT(below, 300);
            EXPECT_EQ(up[size_t(45) * W + 30], 255);
        }
    }
}

TEST(FaceRegionSeed, GrowthBandsFollowTheRoll)
{
    // A flat skin patch (variances 0, counted as 1): the seed keeps everything it
    // draws, and growth fills the head band (from the rectangle's head-side edge)
    // and the chin band.
    for (int roll : {0, 90, 180, 270}) {
        SCOPED_TRACE(roll);
        const int W = 40, H = 60;
        const bool side = roll == 90 || roll == 270;
        const int w = side ? H : W, h = side ? W : H;
        Input in(FRA_FORMAT_YUYV, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                in.setYuyv(x, y, 150, 110, 150);
        const fra_rect fr = turnRect(fra_rect{10, 10, 30, 34}, W, H, roll);
        const fra_face_rec f = faceRec(fr.left, fr.top, fr.right, fr.bottom, roll);
        Image m(w, h);
        ASSERT_EQ(fra_skin_seed(nullptr, &in.rec, &f, m.img), 0);
        const std::vector<uint8_t> up =
            fratest::turnPlane(planeOf(m.img).data(), w, h, w, (360 - roll) % 360);
        // Seed box rows [16, 33), columns [15, 25); head band rows [10, 16 + 17 / 5),
        // chin band rows [33, 33 + 3 x 24 / 5), both over the box's columns.
        auto at = [&](int x, int y) { return up[size_t(y) * W + x]; };
        EXPECT_EQ(at(20, 10), 255);
        EXPECT_EQ(at(20, 9), 0);
        EXPECT_EQ(at(15, 18), 255);
        EXPECT_EQ(at(24, 18), 255);
        EXPECT_EQ(at(15, 27), 0); // below the head band, outside the parabola
        EXPECT_EQ(at(24, 22), 0);
        EXPECT_EQ(at(20, 46), 255);
        EXPECT_EQ(at(20, 47), 0);
        EXPECT_EQ(at(14, 40), 0); // outside the seed box's columns
        EXPECT_EQ(at(25, 40), 0);
        EXPECT_EQ(at(20, 25), 255);
    }
}

// fra_skin_seed by its definition, for an upright face: the seed shape, the colour
// statistics of its pixels (YUYV: both pixels of every pair with a pixel at 255), the
// prune inside the shape's box, the statistics of what is left, then growth in the
// head band and the chin band. A variance of 0 counts as 1.
struct SeedColours
{
    const fra_input *in;
    bool yuyv;
    void at(int x, int y, int c[3]) const
    {
        const uint8_t *r = in->plane[0] + int64_t(y) * in->pitch[0];
        if (yuyv) {
            const uint8_t *p = r + 4 * (x / 2);
            c[0] = p[2 * (x & 1)], c[1] = p[1], c[2] = p[3];
        } else {
            c[0] = r[3 * x], c[1] = r[3 * x + 1], c[2] = r[3 * x + 2];
        }
    }
    void stats(const std::vector<uint8_t> &m, int64_t mean[3], int64_t var[3]) const
    {
        const int W = in->width, H = in->height;
        std::vector<std::array<int, 3>> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool counted = yuyv ? (x / 2 < W / 2 && (m[size_t(y) * W + (x & ~1)] == 255 ||
                                                               m[size_t(y) * W + (x | 1)] == 255))
                                          : m[size_t(y) * W + x] == 255;
                if (counted) {
                    std::array<int, 3> c;
                    at(x, y, c.data());
                    px.push_back(c);
                }
            }
        const int64_t n = int64_t(px.size());
        ASSERT_GT(n, 0);
        for (int k = 0; k < 3; ++k) {
            int64_t sum = 0, dev = 0;
            for (const auto &c : px)
                sum += c[k];
            mean[k] = sum / n;
            for (const auto &c : px)
                dev += (c[k] - mean[k]) * (c[k] - mean[k]);
            var[k] = std::max<int64_t>(1, dev / n);
        }
    }
};

std::vector<uint8_t> referenceSeed(const fra_input &in, const fra_face_rec &f, int *nearEdges)
{
    const int W = in.width, H = in.height;
    const bool yuyv = in.format == FRA_FORMAT_YUYV, bgr = in.format == FRA_FORMAT_BGR24;
    const SeedColours col{&in, yuyv};
    Image shape(W, H);
    fra_rect box;
    fra_skin_seed_shape(&f, shape.img, &box);
    std::vector<uint8_t> m(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        std::memcpy(&m[size_t(y) * W], shape.img->data + y * shape.img->pitch, size_t(W));
    int64_t mean[3], var[3];
    col.stats(m, mean, var);
    if (::testing::Test::HasFatalFailure())
        return {};
    const auto dev = [&](const int c[3], int k) { return int64_t(c[k] - mean[k]) * (c[k] - mean[k]); };
    // Prune: YUYV keeps (Y, U, V) within (6, 3, 3) variances and Y above 14; the
    // 3-byte forms drop a pixel at or beyond (3 or 4, 3, 3) variances.
    const int64_t k0 = yuyv ? 6 : bgr ? 3 : 4;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            uint8_t &v = m[size_t(y) * W + x];
            if (v != 255)
                continue;
            int c[3];
            col.at(x, y, c);
            const bool keep = dev(c, 0) < k0 * var[0] && dev(c, 1) < 3 * var[1] && dev(c, 2) < 3 * var[2] &&
                              (!yuyv || c[0] > 14);
            for (int k = 0; k < 3; ++k) {
                const int64_t lim = (k == 0 ? k0 : 3) * var[k];
                *nearEdges += dev(c, k) >= lim - var[k] && dev(c, k) < lim + var[k];
            }
            if (!keep)
                v = 0;
        }
    col.stats(m, mean, var);
    if (::testing::Test::HasFatalFailure())
        return {};
    // Head band rows [face top, seed top + seed height / 5), chin band rows [seed
    // bottom, seed bottom + 3 face heights / 5), both over the seed box's columns.
    const int bands[2][2] = {{f.top, box.top + (box.bottom - box.top) / 5},
                             {box.bottom, box.bottom + 3 * (f.bottom - f.top) / 5}};
    for (int b = 0; b < 2; ++b) {
        // YUYV: (2.5 or 3, 2, 2) variances with "<=" and Y above 15; B, G, R (2, 2,
        // 2) and Y, Cb, Cr (2.5 or 3, 2, 2) with "<".
        const int64_t lim[3] = {bgr ? 2 * var[0] : b == 0 ? int64_t(2.5f * float(var[0])) : 3 * var[0],
                                2 * var[1], 2 * var[2]};
        for (int y = std::max(0, bands[b][0]); y < std::min(H, bands[b][1]); ++y)
            for (int x = std::max(0, box.left); x < std::min(W, box.right); ++x) {
                uint8_t &v = m[size_t(y) * W + x];
                if (yuyv && v == 255)
                    continue;
                int c[3];
                col.at(x, y, c);
                bool in = true;
                for (int k = 0; k < 3; ++k) {
                    in = in && (yuyv ? dev(c, k) <= lim[k] : dev(c, k) < lim[k]);
                    *nearEdges += dev(c, k) >= lim[k] - var[k] && dev(c, k) <= lim[k] + var[k];
                }
                if (in && (!yuyv || c[0] > 15))
                    v = 255;
            }
    }
    return m;
}

// Colours with a heavy-tailed spread around (centre0, centre1, centre2): most
// pixels close, some a few variances out, so that every limit has pixels on both
// sides of it. YUYV pairs share their chroma.
void spreadColours(fratest::Input &in, const int centre[3], unsigned seed)
{
    std::mt19937 rng(seed);
    const auto offset = [&rng]() {
        const int r = int(rng() % 1000);
        return r < 600 ? r % 9 - 4 : r < 900 ? r % 25 - 12 : r % 49 - 24;
    };
    const int W = in.rec.width, H = in.rec.height;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::min(255, std::max(0, centre[k] + offset()));
            if (in.rec.format == FRA_FORMAT_YUYV) {
                uint8_t *p = in.row(y) + 4 * (x / 2);
                p[2 * (x & 1)] = uint8_t(c[0]);
                if (x % 2 == 0)
                    p[1] = uint8_t(c[1]), p[3] = uint8_t(c[2]);
            } else {
                uint8_t *p = in.px3(x, y);
                p[0] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[2]);
            }
        }
}

// 3-byte colours whose first channel sits exactly at the prune limit: of the n
// pixels of the seed shape, ceil(n / (2k)) pairs lie d = 2k above and below the
// mean (so the variance is d^2 / k and d^2 = k times it), the rest at the mean;
// the other channels alternate by 1.
void limitColours(fratest::Input &in, const fra_face_rec &f, int k)
{
    const int W = in.rec.width, H = in.rec.height;
    Image shape(W, H);
    fra_rect box;
    fra_skin_seed_shape(&f, shape.img, &box);
    const int n = countValue(shape.img, 255);
    const int pairs = (n + 2 * k - 1) / (2 * k), d = 2 * k;
    int i = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t *p = in.px3(x, y);
            p[0] = 120, p[1] = uint8_t(110 + (x & 1)), p[2] = uint8_t(150 + (y & 1));
            if (shape.at(x, y) == 255) {
                if (i < 2 * pairs)
                    p[0] = uint8_t(i % 2 ? 120 - d : 120 + d);
                ++i;
            }
        }
}

// A grey seed (chroma 128) with chroma 128, 129 and 130 above the face: a chroma
// variance of 0 counts as 1, so the head band takes deviations of 1 but not 2.
void greyColours(fratest::Input &in, const fra_face_rec &f)
{
    const int centre[3] = {120, 128, 128};
    spreadColours(in, centre, 77);
    for (int y = 0; y < in.rec.height; ++y)
        for (int x = 0; x < in.rec.width; x += 2) {
            uint8_t *p = in.row(y) + 2 * x;
            p[1] = p[3] = uint8_t(y < f.top + 12 ? 128 + (x / 2) % 3 : 128);
        }
}

// A YUYV seed whose luma variance is 47 (every counted pixel 7 from the mean but
// r of them at the mean), so that the head band's limit trunc(2.5 x 47) = 117 lies
// between 10^2 and 11^2; the pixels above the face deviate by 10 or 11.
void headLimitColours(fratest::Input &in, const fra_face_rec &f)
{
    const int W = in.rec.width, H = in.rec.height;
    Image shape(W, H);
    fra_rect box;
    fra_skin_seed_shape(&f, shape.img, &box);
    const auto counted = [&](int x, int y) {
        return x / 2 < W / 2 && (shape.at(x & ~1, y) == 255 || shape.at(x | 1, y) == 255);
    };
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            n += counted(x, y);
    int r = n / 49 + 1; // n / 49 < r <= 2n / 49, with n - r even
    r += (n - r) % 2;
    ASSERT_LE(49 * r, 2 * n);
    int i = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int Y = 120;
            if (counted(x, y))
                Y = i++ < n - r ? (i % 2 ? 127 : 113) : 120;
            else if (y >= f.top && y < box.top)
                Y = x % 4 < 2 ? 131 : 110;
            in.setYuyv(x, y, Y, 110 + (x / 2) % 2, 150 + y % 2);
        }
    fra_color_stats st;
    ASSERT_EQ(fra_mask_color_stats_yuyv(&in.rec, shape.img, &st), 0);
    EXPECT_EQ(st.var[0], 47);
}

TEST(FaceRegionSeed, PruneAndGrowthMatchTheirDefinition)
{
    enum Colours { Spread, AtLimit, Grey, HeadLimit };
    struct Case
    {
        const char *what;
        int format;
        int centre[3];
        fra_face_rec face;
        int32_t pts4[8];
        Colours colours;
    } cases[] = {
        {"YUYV, no outline", FRA_FORMAT_YUYV, {120, 110, 150}, {10, 10, 70, 90, 0, 0, nullptr}, {}, Spread},
        {"YUYV, dark", FRA_FORMAT_YUYV, {19, 110, 150}, {10, 10, 70, 90, 0, 0, nullptr}, {}, Spread},
        {"YUYV, four points", FRA_FORMAT_YUYV, {120, 110, 150}, {10, 10, 70, 90, 0, 4, nullptr},
         {26, 35, 54, 35, 32, 62, 48, 62}, Spread},
        // A tilted eye line leaves much of the seed box's head side outside the half
        // ellipse, where the head band grows.
        {"YUYV, tilted four points", FRA_FORMAT_YUYV, {120, 110, 150}, {10, 10, 70, 90, 0, 4, nullptr},
         {26, 30, 54, 46, 30, 64, 46, 72}, Spread},
        {"YUYV, grey seed", FRA_FORMAT_YUYV, {}, {10, 30, 70, 100, 0, 0, nullptr}, {}, Grey},
        {"YUYV at the head band's limit", FRA_FORMAT_YUYV, {}, {10, 10, 70, 90, 0, 0, nullptr}, {}, HeadLimit},
        {"Y, Cb, Cr", FRA_FORMAT_YCBCR24, {120, 110, 150}, {10, 10, 70, 90, 0, 0, nullptr}, {}, Spread},
        {"B, G, R", FRA_FORMAT_BGR24, {120, 110, 150}, {10, 10, 70, 90, 0, 0, nullptr}, {}, Spread},
        {"Y, Cb, Cr at the limit", FRA_FORMAT_YCBCR24, {}, {10, 10, 70, 90, 0, 0, nullptr}, {}, AtLimit},
        {"B, G, R at the limit", FRA_FORMAT_BGR24, {}, {10, 10, 70, 90, 0, 0, nullptr}, {}, AtLimit},
    };
    unsigned seed = 5;
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        fratest::Input in(c.format, 80, 110);
        fra_face_rec f = c.face;
        if (f.count == 4)
            f.points = c.pts4;
        if (c.colours == Spread)
            spreadColours(in, c.centre, seed++);
        else if (c.colours == Grey)
            greyColours(in, f);
        else if (c.colours == HeadLimit)
            headLimitColours(in, f);
        else
            limitColours(in, f, c.format == FRA_FORMAT_BGR24 ? 3 : 4);
        int nearEdges = 0;
        const std::vector<uint8_t> want = referenceSeed(in.rec, f, &nearEdges);
        ASSERT_FALSE(HasFatalFailure());
        if (c.colours == Spread)
            EXPECT_GT(nearEdges, 20) << "pixels within a variance of some limit";
        Image m(80, 110);
        ASSERT_EQ(fra_skin_seed(nullptr, &in.rec, &f, m.img), 0);
        EXPECT_EQ(planeOf(m.img), want);
        EXPECT_GT(countValue(m.img, 255), 400);
    }
}

TEST(FaceRegionSeed, PrunedSeedGrowsNothing)
{
    // Every pixel of the seed has Y 14: all are pruned, the statistics become 0,
    // and no pixel with Y above 15 lies within the limits of 0.
    Input in(FRA_FORMAT_YUYV, 40, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x)
            in.setYuyv(x, y, y < 10 || y > 40 ? 20 : 14, 2, 1);
    const fra_face_rec f = faceRec(10, 10, 30, 40, 0);
    Image m(40, 60);
    ASSERT_EQ(fra_skin_seed(nullptr, &in.rec, &f, m.img), 0);
    EXPECT_EQ(countValue(m.img, 0), 40 * 60);
}

TEST(FaceRegionSeed, GreyFaceKeepsItsSeed)
{
    // U = V = 128 everywhere: chroma variance 0, which counts as 1.
    fratest::FaceOptions o;
    o.grey = true;
    o.seed = 2;
    const fratest::SyntheticFace face(o);
    const fra_input in = face.yuyvInput();
    for (int count : {95, 16, 4, 0}) {
        const fra_face_rec f = face.record(count);
        Image m(face.width(), face.height());
        ASSERT_EQ(fra_skin_seed(nullptr, &in, &f, m.img), 0);
        EXPECT_GT(countValue(m.img, 255), 200) << count;
    }
}

TEST(FaceRegionSeed, ColourGrowth)
{
    struct Case
    {
        int Y, U, V;
        bool yuyv, three;
    };
    // Means (100, 120, 140), limits (16, 9, 4): YUYV takes deviations up to the
    // limit, the 3-byte form only below it.
    const Case cases[] = {
        {100, 120, 140, true, true},  {104, 120, 140, true, false}, {105, 120, 140, false, false},
        {100, 117, 140, true, false}, {100, 120, 142, true, false}, {100, 120, 143, false, false},
        {103, 118, 141, true, true},
    };
    const fra_color_bounds b{{100, 120, 140}, {16, 9, 4}};
    for (const Case &c : cases) {
        Input y(FRA_FORMAT_YUYV, 4, 2), t(FRA_FORMAT_YCBCR24, 4, 2);
        for (int x = 0; x < 4; ++x) {
            y.setYuyv(x, 1, c.Y, c.U, c.V);
            uint8_t *p = t.px3(x, 1);
            p[0] = uint8_t(c.Y), p[1] = uint8_t(c.U), p[2] = uint8_t(c.V);
        }
        Image m1(4, 2), m2(4, 2);
        const fra_rect area{1, 1, 9, 9}; // clamped into the image
        ASSERT_EQ(fra_color_grow_yuyv(&y.rec, &area, &b, m1.img), 0);
        ASSERT_EQ(fra_color_grow_3byte(&t.rec, &area, &b, m2.img), 0);
        EXPECT_EQ(m1.at(0, 1), 0);
        EXPECT_EQ(m1.at(1, 1), c.yuyv ? 255 : 0) << c.Y << " " << c.U << " " << c.V;
        EXPECT_EQ(m2.at(3, 1), c.three ? 255 : 0) << c.Y << " " << c.U << " " << c.V;
    }
    // YUYV also needs Y above 15.
    const fra_color_bounds dark{{15, 128, 128}, {100, 100, 100}};
    Input y(FRA_FORMAT_YUYV, 4, 1);
    y.setYuyv(0, 0, 15, 128, 128), y.setYuyv(1, 0, 16, 128, 128);
    Image m(4, 1);
    const fra_rect all{0, 0, 4, 1};
    fra_color_grow_yuyv(&y.rec, &all, &dark, m.img);
    EXPECT_EQ(m.at(0, 0), 0);
    EXPECT_EQ(m.at(1, 0), 255);
    EXPECT_EQ(fra_color_grow_3byte(&y.rec, &all, &dark, m.img), FRA_E_FORMAT);
    Input bgr(FRA_FORMAT_BGR24, 4, 1);
    EXPECT_EQ(fra_color_grow_yuyv(&bgr.rec, &all, &dark, m.img), FRA_E_FORMAT);
    EXPECT_EQ(fra_color_grow_yuyv(&y.rec, nullptr, &dark, m.img), FRA_E_NULL);
}

TEST(FaceRegionHoles, EnclosedGapsAreFilled)
{
    struct Case
    {
        int x0, x1, y0, y1;
        bool filled;
    };
    // 16 x 14 mask: 255 on rows 1..12, columns 1..14 (the gaps that reach the ring
    // of 0 join it), or 255 everywhere (the box alone decides); one gap of 0.
    const Case cases[] = {
        {5, 7, 5, 7, true},    // well inside
        {2, 3, 4, 6, true},    // left edge at column 2
        {1, 3, 4, 6, false},   // touches the second column
        {10, 13, 4, 6, true},  // right edge at width - 3
        {10, 14, 4, 6, false}, // right edge at width - 2
        {6, 8, 2, 3, true},    // top at row 2
        {6, 8, 1, 3, false},   // top at row 1
        {6, 8, 9, 11, true},   // bottom at height - 3
        {6, 8, 9, 12, false},  // bottom at height - 2
    };
    for (bool ring : {true, false})
        for (const Case &c : cases) {
            Image m(16, 14, 32);
            const int edge = ring ? 1 : 0;
            for (int y = edge; y < 14 - edge; ++y)
                for (int x = edge; x < 16 - edge; ++x)
                    m.at32(x, y) = (x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1) ? 0 : 255;
            ASSERT_EQ(fra_mask_fill_holes(nullptr, m.img, 0), 0);
            EXPECT_EQ(m.at32(c.x0, c.y0), c.filled ? 255 : 0)
                << c.x0 << ".." << c.x1 << ", " << c.y0 << ".." << c.y1 << (ring ? " in the ring" : "");
            EXPECT_EQ(m.at32(c.x1, c.y1), c.filled ? 255 : 0);
            EXPECT_EQ(m.at32(0, 0), ring ? 0 : 255);
            EXPECT_EQ(m.at32(15, 13), ring ? 0 : 255);
        }
    // With a = 55 the regions are those of values other than 200.
    Image m(12, 12, 32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            m.at32(x, y) = (x >= 4 && x <= 6 && y >= 4 && y <= 6) ? 17 : 200;
    ASSERT_EQ(fra_mask_fill_holes(nullptr, m.img, 55), 0);
    EXPECT_EQ(m.at32(5, 5), 255);
    EXPECT_EQ(m.at32(3, 5), 200);
    EXPECT_EQ(fra_mask_fill_holes(nullptr, nullptr, 0), FRA_E_NULL);
}

TEST(FaceRegionHead, CutBoxInEachRollWindow)
{
    // 4 points: centre the eyes' midpoint (50, 50), radius trunc(0.8 x 20) = 16,
    // box [34, 66) on both axes before the cut.
    const std::vector<int32_t> four = {40, 50, 60, 50, 44, 70, 56, 70};
    struct Case
    {
        int roll;
        fra_rect box;
    };
    const Case cases[] = {
        {0, {34, 34, 66, 50}},   {14, {34, 34, 66, 50}},  {346, {34, 34, 66, 50}}, {359, {34, 34, 66, 50}},
        {76, {34, 34, 50, 66}},  {90, {34, 34, 50, 66}},  {104, {34, 34, 50, 66}}, {166, {34, 50, 66, 66}},
        {180, {34, 50, 66, 66}}, {194, {34, 50, 66, 66}}, {256, {50, 34, 66, 66}}, {270, {50, 34, 66, 66}},
        {284, {50, 34, 66, 66}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.roll);
        const fra_face_rec f = faceRec(30, 30, 70, 80, c.roll, &four);
        Image h(100, 100);
        fra_rect box;
        ASSERT_EQ(fra_head_extension_area(&f, h.img, &box), 0);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool in = x >= c.box.left && x < c.box.right && y >= c.box.top && y < c.box.bottom &&
                                (x - 50) * (x - 50) + (y - 50) * (y - 50) <= 256;
                ASSERT_EQ(h.at(x, y), in ? 255 : 0) << x << ", " << y;
                n += in;
            }
        EXPECT_GT(n, 300);
    }
    for (int roll : {15, 30, 45, 75, 105, 165, 195, 255, 285, 345}) {
        const fra_face_rec f = faceRec(30, 30, 70, 80, roll, &four);
        Image h(100, 100);
        fra_rect box;
        ASSERT_EQ(fra_head_extension_area(&f, h.img, &box), 0);
        EXPECT_EQ(countValue(h.img, 0), 100 * 100) << roll;
        EXPECT_TRUE(box.right <= box.left || box.bottom <= box.top) << roll;
    }
}

TEST(FaceRegionHead, CentreAndRadiusOfEachKind)
{
    const std::vector<int32_t> key = uprightKey16();
    const std::vector<int32_t> full = outline95From(key);
    const std::vector<int32_t> seven(14, 20);
    struct Case
    {
        const char *name;
        const std::vector<int32_t> *pts;
        int cx, cy, r;
    };
    const Case cases[] = {
        // Eye corners (20, 28, 36, 44) at y 30; contour 0 to 18 is 40 long.
        {"95 points", &full, 32, 30, 24},
        // Cheek points 40 apart: 0.65 x 40 = 26.
        {"16 points", &key, 32, 30, 26},
        // Rectangle (10, 20)-(50, 70): r = 0.22 x 90 = 19, centre (30, 20 + 20).
        {"no outline", nullptr, 30, 40, 19},
        {"7 points", &seven, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fra_face_rec f = faceRec(10, 20, 50, 70, 0, c.pts);
        Image h(64, 100);
        fra_rect box;
        ASSERT_EQ(fra_head_extension_area(&f, h.img, &box), 0);
        EXPECT_EQ(box.left, std::max(0, c.cx - c.r));
        EXPECT_EQ(box.top, std::max(0, c.cy - c.r));
        EXPECT_EQ(box.right, c.cx + c.r);
        EXPECT_EQ(box.bottom, c.cy);
    }
    // Without an outline the centre moves towards the head top with the roll:
    // rectangle (10, 20)-(50, 70), r = 19, 0.4 w = 16 and 0.4 h = 20.
    struct Turned
    {
        int roll;
        fra_rect box;
    } turned[] = {{90, {7, 26, 26, 64}}, {180, {11, 50, 49, 69}}, {270, {34, 26, 53, 64}}};
    for (const Turned &t : turned) {
        const fra_face_rec f = faceRec(10, 20, 50, 70, t.roll);
        Image h(64, 100);
        fra_rect box;
        ASSERT_EQ(fra_head_extension_area(&f, h.img, &box), 0);
        EXPECT_EQ(box.left, t.box.left) << t.roll;
        EXPECT_EQ(box.top, t.box.top) << t.roll;
        EXPECT_EQ(box.right, t.box.right) << t.roll;
        EXPECT_EQ(box.bottom, t.box.bottom) << t.roll;
    }
    // An end beyond the image becomes the last column or row, still exclusive.
    const std::vector<int32_t> four = {40, 50, 60, 50, 44, 70, 56, 70};
    const fra_face_rec f = faceRec(30, 30, 70, 80, 180, &four);
    Image h(60, 60);
    fra_rect box;
    ASSERT_EQ(fra_head_extension_area(&f, h.img, &box), 0);
    EXPECT_EQ(box.right, 59);
    EXPECT_EQ(box.bottom, 59);
    EXPECT_EQ(h.at(58, 55), 255);
    EXPECT_EQ(h.at(59, 55), 0);
    EXPECT_EQ(h.at(50, 59), 0);
}

// A YUYV image of colour pairs: A = (160, 104, 152) and B = (160, 104, 184) each sit
// at the centre of one histogram cell.
void fillPair(Input &in, int x, int y, int V)
{
    in.setYuyv(x, y, 160, 104, V);
    in.setYuyv(x + 1, y, 160, 104, V);
}

TEST(FaceRegionHead, GradesByTheFaceColours)
{
    const int W = 40, H = 40;
    Input in(FRA_FORMAT_YUYV, W, H);
    Image mask(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2)
            fillPair(in, x, y, 60);
    // Face region: rows 2..10, nine pairs of colour A to three of B in each row.
    for (int y = 2; y <= 10; ++y)
        for (int x = 8; x < 32; x += 2) {
            fillPair(in, x, y, (x / 2) % 4 == 0 ? 184 : 152);
            mask.at(x, y) = mask.at(x + 1, y) = 255;
        }
    // Upside down: the head side lies below the eyes at (20, 22). Colour B on the
    // pairs (8, 9) and (14, 15), A on (16, 17); (18, 19) keeps the surround's colour.
    for (int y = 14; y < 34; ++y) {
        fillPair(in, 8, y, 184);
        fillPair(in, 14, y, 184);
        fillPair(in, 16, y, 152);
        mask.at(18, y) = 40;
    }
    mask.at(15, 28) = 255; // already in the region (and counted as colour B)
    // Eyes (13, 22) and (27, 22): radius trunc(0.8 x 14) = 11, box [9, 31) x [22, 33);
    // its left edge is odd, the pair (8, 9) straddles it.
    const std::vector<int32_t> four = {13, 22, 27, 22, 15, 14, 25, 14};
    const fra_face_rec f = faceRec(8, 2, 32, 26, 180, &four);
    ASSERT_EQ(fra_head_extension(nullptr, &in.rec, &f, mask.img), 0);
    const int b = 55 * 255 / 162; // 54 + 1 pixels of B, 162 of A
    EXPECT_EQ(mask.at(17, 26), 255);
    EXPECT_EQ(mask.at(16, 26), 255);
    EXPECT_EQ(mask.at(15, 26), b);
    EXPECT_EQ(mask.at(14, 26), b);
    EXPECT_EQ(mask.at(9, 22), b); // on the circle, in the odd first column
    EXPECT_EQ(mask.at(8, 22), 0); // left of the box
    EXPECT_EQ(mask.at(15, 28), 255);
    EXPECT_EQ(mask.at(18, 26), 0);  // a colour the face does not have
    EXPECT_EQ(mask.at(18, 16), 40); // above the centre: cut away
    EXPECT_EQ(mask.at(14, 21), 0);
    EXPECT_EQ(mask.at(20, 33), 0); // beyond the radius

    // Nothing at 255: the head area stays as it was (M = 0).
    Image none(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            none.at(x, y) = uint8_t((x * 7 + y) % 200);
    const std::vector<uint8_t> before = planeOf(none.img);
    ASSERT_EQ(fra_head_extension(nullptr, &in.rec, &f, none.img), 0);
    EXPECT_EQ(planeOf(none.img), before);

    Input bgr(FRA_FORMAT_BGR24, W, H);
    EXPECT_EQ(fra_head_extension(nullptr, &bgr.rec, &f, mask.img), FRA_E_FORMAT);
}

TEST(FaceRegionHead, LargeCountsDoNotOverflow)
{
    // 39,900 face pixels of one colour: the peak cell times 255 passes 2^31.
    const int W = 200, H = 200;
    Input in(FRA_FORMAT_YUYV, W, H);
    Image mask(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2)
            fillPair(in, x, y, 152);
    mask.fill(255);
    for (int y = 88; y < 98; ++y)
        for (int x = 95; x < 105; ++x)
            mask.at(x, y) = 0;
    const std::vector<int32_t> four = {90, 100, 110, 100, 94, 120, 106, 120};
    const fra_face_rec f = faceRec(80, 90, 120, 130, 0, &four);
    ASSERT_EQ(fra_head_extension(nullptr, &in.rec, &f, mask.img), 0);
    EXPECT_EQ(countValue(mask.img, 255), W * H);
}

TEST(FaceRegionBuild, ArgumentsAndCoincidentCheeks)
{
    fratest::FaceOptions o;
    o.faceWidth = 40;
    const fratest::SyntheticFace face(o);
    const fra_input in = face.yuyvInput();
    fra_face_rec f = face.record(95);
    Image m(face.width(), face.height());
    EXPECT_EQ(fra_face_region_build(nullptr, nullptr, &f, m.img, 0), FRA_E_NULL);
    EXPECT_EQ(fra_face_region_build(nullptr, &in, nullptr, m.img, 0), FRA_E_NULL);
    EXPECT_EQ(fra_face_region_build(nullptr, &in, &f, nullptr, 0), FRA_E_NULL);
    Image small(face.width() - 1, face.height());
    EXPECT_EQ(fra_face_region_build(nullptr, &in, &f, small.img, 0), FRA_E_ARG);

    // Outline points 3 and 15 (the cheek key points) in one place.
    std::vector<int32_t> pts(face.points95(), face.points95() + 190);
    pts[30] = pts[6], pts[31] = pts[7];
    f.points = pts.data();
    EXPECT_EQ(fra_face_region_build(nullptr, &in, &f, m.img, 0), FRA_E_ARG);
    EXPECT_EQ(fra_face_region_build(nullptr, &in, &f, m.img, 1), FRA_E_ARG);
}

TEST(FaceRegionBuild, HeadExtensionOnlyNearAnAxis)
{
    // Roll 30: prior, seed and segmentation run, the head extension draws nothing,
    // so only 0 and 255 remain. Upright 95-point faces get graded values above the
    // eyes; plain builds never do.
    struct Case
    {
        int count, roll, plain;
        bool graded;
    };
    const Case cases[] = {{0, 30, 0, false}, {95, 30, 0, false}, {95, 0, 0, true},
                          {95, 0, 1, false}, {16, 0, 0, true},   {0, 0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " points, roll " << c.roll << ", plain " << c.plain);
        fratest::FaceOptions o;
        o.faceWidth = 48;
        o.roll = c.roll;
        o.seed = 4;
        const fratest::SyntheticFace face(o);
        const fra_input in = face.yuyvInput();
        const fra_face_rec f = face.record(c.count);
        Image m(face.width(), face.height());
        ASSERT_EQ(fra_face_region_build(nullptr, &in, &f, m.img, c.plain), 0);
        const int graded = face.width() * face.height() - countValue(m.img, 0) - countValue(m.img, 255);
        if (c.graded) {
            EXPECT_GT(graded, 50);
        } else {
            EXPECT_EQ(graded, 0);
        }
        EXPECT_GT(face.iou(m.img->data, m.img->pitch), 0.5);
    }
}

// fra_face_region_build by its steps: the prior and its distance map (outlines of 16
// or 95 points), the skin seed, the inner shape (outline ellipse with margins 0.008
// and 0.01, or the 4-point or rectangle ellipse, at 100, 100 or 50; none when plain),
// the segmentation of the seed, the hysteresis (2, 1, 100, 130), the selection of
// type 1, the hole filling, the head extension (YUYV, not plain) and a closing of 1.
std::vector<uint8_t> referenceRegion(const fra_input &work, const fra_face_rec &face, int plain)
{
    const int W = work.width, H = work.height;
    Image mask(W, H), P(W, H), D(W, H, 32), S(W, H), A(W, H, 32);
    const int n = face.points ? face.count : 0;
    const bool outline = n == 16 || n == 95;
    int32_t key[32];
    if (n == 95)
        fra_outline_landmarks(face.points, key, W, H);
    else if (n == 16)
        for (int k = 0; k < 16; ++k)
            key[2 * k] = std::min(std::max(face.points[2 * k], 0), W - 1),
            key[2 * k + 1] = std::min(std::max(face.points[2 * k + 1], 0), H - 1);
    EXPECT_EQ(fra_face_prior(&face, outline ? key : nullptr, P.img), 0);
    if (outline)
        EXPECT_EQ(fra_prior_distance(P.img, D.img), 0);
    EXPECT_EQ(fra_skin_seed(nullptr, &work, &face, mask.img), 0);
    int32_t axes[6];
    if (outline)
        fra_outline_face_ellipse(key, axes, 0.008f, 0.01f);
    else if (n == 4)
        fra_face_four_point_axes(face.points, axes);
    else
        fra_face_rect_axes(&face, axes);
    if (!plain) {
        fra_draw_ellipse(S.img, axes, outline || n == 4 ? 100 : 50);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                mask.at(x, y) = std::max(mask.at(x, y), S.at(x, y));
    }
    const fra_rect unused{0, 0, W, H};
    EXPECT_EQ(fra_graphcut_segment(nullptr, &work, mask.img, &unused, mask.img, D.img), 0);
    EXPECT_EQ(fra_mask_hysteresis(nullptr, mask.img, 2, 1, 100, 130), 0);
    EXPECT_EQ(fra_select_face_region(nullptr, mask.img, 1, n == 16 ? 1 : n == 95 ? 2 : 0, &face), 0);
    fra_image_widen(mask.img, A.img);
    EXPECT_EQ(fra_mask_fill_holes(nullptr, A.img, 0), 0);
    fra_image_narrow(A.img, mask.img);
    if (!plain && work.format == FRA_FORMAT_YUYV)
        EXPECT_EQ(fra_head_extension(nullptr, &work, &face, mask.img), 0);
    EXPECT_EQ(fra_mask_close(nullptr, mask.img, 1), 0);
    return planeOf(mask.img);
}

TEST(FaceRegionBuild, EveryStepWithItsOwnNumbers)
{
    struct Case
    {
        int count, roll, plain;
        unsigned seed;
    } cases[] = {{95, 0, 0, 4}, {95, 0, 1, 4}, {16, 90, 0, 5}, {4, 0, 0, 6}, {0, 0, 0, 7}, {0, 270, 1, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " points, roll " << c.roll << ", plain " << c.plain);
        fratest::FaceOptions o;
        o.faceWidth = 52;
        o.roll = c.roll;
        o.seed = c.seed;
        const fratest::SyntheticFace face(o);
        const fra_input in = face.yuyvInput();
        const fra_face_rec f = face.record(c.count);
        Image m(face.width(), face.height());
        ASSERT_EQ(fra_face_region_build(nullptr, &in, &f, m.img, c.plain), 0);
        const std::vector<uint8_t> want = referenceRegion(in, f, c.plain);
        const std::vector<uint8_t> got = planeOf(m.img);
        int differ = 0;
        for (size_t i = 0; i < got.size(); ++i)
            differ += got[i] != want[i];
        EXPECT_EQ(differ, 0);
        EXPECT_GT(face.iou(m.img->data, m.img->pitch), 0.6);
    }
}

// The builder keeps the companions of its main region by the rule of type 1: a
// skin patch 3 rows below the chin (under a tenth of the face's height) stays, one
// beside the jaw (its centre further than a third of the face's width from the
// face's axis) goes.
TEST(FaceRegionBuild, CompanionsJustBelowTheChinOnly)
{
    const int W = 80, H = 100;
    Input in(FRA_FORMAT_YUYV, W, H);
    const auto skin = [](int x, int y) {
        const double ex = (x - 40) / 20.0, ey = (y - 40) / 26.0;
        const bool face = ex * ex + ey * ey <= 1.0;
        const bool below = (x - 40) * (x - 40) + (y - 72) * (y - 72) <= 16;
        const bool beside = (x - 24) * (x - 24) + (y - 74) * (y - 74) <= 16;
        return face || below || beside;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2) {
            const bool s = skin(x, y) || skin(x + 1, y);
            in.setYuyv(x, y, skin(x, y) ? 160 : 60, s ? 110 : 120, s ? 150 : 120);
            in.setYuyv(x + 1, y, skin(x + 1, y) ? 160 : 60, s ? 110 : 120, s ? 150 : 120);
        }
    const fra_face_rec f = faceRec(20, 14, 60, 66, 0);
    Image m(W, H);
    ASSERT_EQ(fra_face_region_build(nullptr, &in.rec, &f, m.img, 1), 0);
    EXPECT_EQ(m.at(40, 40), 255);
    EXPECT_EQ(m.at(40, 73), 255) << "the patch below the chin";
    EXPECT_EQ(m.at(24, 74), 0) << "the patch beside the jaw";
    EXPECT_EQ(m.at(10, 10), 0);
}

} // namespace
