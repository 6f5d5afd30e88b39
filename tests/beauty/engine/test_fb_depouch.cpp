#include "enginecorefixtures.h"
#include "fb_depouch.h"
#include "fb_depouch_steps.h"
#include "fb_eyebag.h"
#include "featurefixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using featurefixture::FaceWorker;
using featurefixture::Yuyv;

namespace {

fb_rect rectOf(int l, int t, int r, int b)
{
    return fb_rect{l, t, r, b};
}

bool sameRect(const fb_rect &a, const fb_rect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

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
    EXPECT_EQ(countValue(t, FB_EYEBAG_BYTES, 255), 3821);
    EXPECT_EQ(countValue(t, FB_EYEBAG_BYTES, 0), FB_EYEBAG_BYTES - 3821);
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
    EXPECT_EQ(half.at(4, 0), 48);
    EXPECT_EQ(half.at(3, 3), 200);

    Mask flat(30, 30);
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

TEST(FbDepouch, ScaleClassBySize)
{
    struct Case
    {
        int w, h;
        fb_depouch_class expected;
    };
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
    for (int k = 0; k < 5; ++k)
        d(12 + k, 12) = -40;
    before = detail;
    Mask none(8, 8);
    ASSERT_EQ(fb_depouch_spots(nullptr, &view, 100, &none.m), FB_OK);
    EXPECT_EQ(detail, before);
}

TEST(FbDepouchSteps, DropSpecksMarksLargeBlobsAndReportsMemory)
{
    Mask marks(8, 8);
    marks.at(0, 0) = marks.at(1, 1) = marks.at(2, 2) = marks.at(3, 3) = marks.at(4, 4) = 255;
    marks.at(7, 0) = 255;
    ASSERT_EQ(fb_mask_drop_specks(nullptr, &marks.m), FB_OK);
    EXPECT_EQ(marks.at(2, 2), 128);
    EXPECT_EQ(marks.at(7, 0), 0);

    corefixture::CountingAllocator counting;
    counting.failAfter(1);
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
    EXPECT_EQ(out.firstDifferenceOutside(scene.picture, rects), -1);
    EXPECT_FALSE(out.sameBytes(scene.picture));

    // In place gives the same result; strength 75 changes less than 100.
    Yuyv inPlace(scene.picture);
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
    Yuyv out(EyeScene::W, EyeScene::H, 1, 2, 3);
    fb_depouch_set_strength(worker.get(), 0);
    ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
    EXPECT_TRUE(out.sameBytes(scene.picture));

    fb_depouch_set_strength(worker.get(), 100);
    Yuyv untouched(EyeScene::W, EyeScene::H, 1, 2, 3);
    const Yuyv reference(untouched);
    EXPECT_EQ(fb_depouch(nullptr, scene.picture.image(), untouched.image(), nullptr, 0), FB_ERR_NULL);
    EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), nullptr, nullptr, 0), FB_ERR_NULL);
    Yuyv small(EyeScene::W - 2, EyeScene::H, 1, 2, 3);
    EXPECT_EQ(fb_depouch(worker.get(), scene.picture.image(), small.image(), nullptr, 0), FB_ERR_SIZE);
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
    for (const Layout &l : {Layout{24, {0, 6, 12, 18}}, Layout{16, {0, 3, 4, 7}}}) {
        std::vector<fk_point> pts(size_t(l.count), fk_point{160, 150});
        for (int k = 0; k < 4; ++k)
            pts[size_t(l.idx[k])] = scene.eyes[k];
        FaceWorker worker(scene.picture, scene.face, pts, 0, nullptr);
        Yuyv out(scene.picture);
        ASSERT_EQ(fb_depouch(worker.get(), scene.picture.image(), out.image(), nullptr, 0), FB_OK);
        EXPECT_GT(out.meanLuma(scene.bags[1]), scene.picture.meanLuma(scene.bags[1]) + 5.0) << l.count;
    }
    EXPECT_EQ(counting.live(), 0);
}

TEST(FbDepouch, EveryAllocationFailureIsReportedWithoutLeaks)
{
    EyeScene scene;
    corefixture::CountingAllocator counting;
    FaceWorker worker(scene.picture, scene.face, scene.outline(), 0, nullptr, counting.handle());
    const int live = counting.live();
    bool succeeded = false;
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
