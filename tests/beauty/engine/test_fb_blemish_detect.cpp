#include "blemishfixtures.h"
#include "fb_blemish_detect.h"
#include "fb_blemish_draw.h"
#include "fb_blemish_steps.h"
#include "featurefixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace blemishtest;

namespace {

// Owns the detection's result.
struct Result
{
    ~Result() { fb_blemish_map_free(nullptr, &map); }
    uint8_t at(int x, int y) const { return map.map[size_t(y) * map.map_pitch + x]; }
    int count(uint8_t v) const
    {
        int n = 0;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x)
                n += at(x, y) == v;
        return n;
    }
    fb_blemish_map map{};
};

int detect(SyntheticFace &f, Result &r)
{
    return fb_blemish_detect(nullptr, &f.image, &f.mask, &f.face, &f.entry, 1, &r.map);
}

class SyntheticPatch : public ::testing::TestWithParam<unsigned>
{};

TEST_P(SyntheticPatch, FindsTheSpotsAndNothingExcluded)
{
    SyntheticFace f(GetParam());
    Result r;
    ASSERT_EQ(detect(f, r), FB_OK);
    ASSERT_EQ(r.map.ratio, 65536);
    ASSERT_EQ(r.map.width, 368);
    ASSERT_EQ(r.map.height, 368);
    EXPECT_EQ(r.map.search.left, 16);
    EXPECT_EQ(r.map.search.bottom, 384);

    int found = 0;
    for (const Spot &s : f.skinSpots)
        found += candidatesNear(r.map, s.x, s.y, s.radius + 2) > 0;
    // Every spot was found on the first run: kept as the bar.
    EXPECT_EQ(found, int(f.skinSpots.size()));
    for (const Spot &s : f.excludedSpots)
        EXPECT_EQ(candidatesNear(r.map, s.x, s.y, s.radius + 3), 0) << s.x << "," << s.y;

    // Reference exclusions at work scale (ratio 1: image minus 16).
    fk_point work[16];
    for (int i = 0; i < 16; ++i)
        work[i] = fk_point{f.points[i].x - 16, f.points[i].y - 16};
    std::vector<uint8_t> shapes(368 * 368, 255), bridge(368 * 368, 90);
    fb_mask shapePlane{shapes.data(), 368, 368, 368, 0, 0, 0, 0},
        bridgePlane{bridge.data(), 368, 368, 368, 0, 0, 0, 0};
    ASSERT_EQ(fb_blemish_draw_exclusions(&shapePlane, work), FB_OK);
    fb_nose_bridge(&bridgePlane, &work[FB_KP_EYE1_B], &work[FB_KP_EYE2_A], &work[FB_KP_NOSE]);

    int candidates = 0;
    for (int y = 0; y < 368; ++y)
        for (int x = 0; x < 368; ++x) {
            const uint8_t v = r.at(x, y);
            ASSERT_TRUE(v == 0 || v == 100 || v == 255) << x << "," << y;
            if (v != 100)
                continue;
            ++candidates;
            EXPECT_EQ(shapes[y * 368 + x], 255) << "candidate in an exclusion shape at " << x << "," << y;
            EXPECT_EQ(bridge[y * 368 + x], 90) << "candidate on the nose bridge at " << x << "," << y;
            EXPECT_GE(distanceToSegment(x + 16, y + 16, f.lineFrom, f.lineTo), 3.0) << x << "," << y;
            bool nearSpot = false;
            for (const Spot &s : f.skinSpots)
                nearSpot |= std::hypot(x + 16 - s.x, y + 16 - s.y) <= s.radius + 3;
            EXPECT_TRUE(nearSpot) << "false candidate at " << x << "," << y;
        }
    EXPECT_GT(candidates, 0);
    // The long line is on the edge map: excluded, not free skin.
    EXPECT_EQ(r.at(200 - 16, 60 - 16), 0);
    // The gradient plane is the Sobel magnitude of the work luma.
    EXPECT_EQ(r.map.gradient[0], 0);
    EXPECT_GT(r.map.gradient[size_t(43) * r.map.gradient_pitch + 184], 100); // just above the line
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyntheticPatch, ::testing::Values(1u, 2u, 3u));

TEST(FbBlemishDetect, NoGradientGivesNoCandidate)
{
    SyntheticFace f;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            f.setLuma(x, y, 165);
    Result r;
    ASSERT_EQ(detect(f, r), FB_OK);
    EXPECT_EQ(r.count(100), 0);
    EXPECT_EQ(r.count(0) + r.count(255), 368 * 368);
    EXPECT_EQ(r.at(184, 60), 255); // forehead skin
    EXPECT_EQ(r.at(126, 144), 0);  // first eye
    EXPECT_EQ(r.at(0, 0), 0);      // outside the face mask
}

TEST(FbBlemishDetect, SmallFacesAreSkipped)
{
    SyntheticFace f;
    for (fb_rect face : {fb_rect{100, 100, 250, 250}, fb_rect{100, 100, 100, 300}}) {
        Result r;
        r.map.ratio = 77;
        EXPECT_EQ(fb_blemish_detect(nullptr, &f.image, &f.mask, &face, &f.entry, 1, &r.map), FB_OK);
        EXPECT_EQ(r.map.map, nullptr);
        EXPECT_EQ(r.map.gradient, nullptr);
        EXPECT_EQ(r.map.ratio, 0);
        EXPECT_EQ(r.map.search.right, 0);
    }
}

TEST(FbBlemishDetect, EyeCornerNearTheBorderStopsTheDetection)
{
    SyntheticFace f;
    f.points[2] = fk_point{370, 140};
    f.points[3] = fk_point{370, 200}; // vertical second eye: its ends reach x 369 of 368
    Result r;
    EXPECT_EQ(detect(f, r), FB_ERR_SHAPE_OUTSIDE);
    EXPECT_NE(r.map.map, nullptr); // what was built is the caller's to release
}

TEST(FbBlemishDetect, RefusedArguments)
{
    SyntheticFace f;
    Result r;
    EXPECT_EQ(fb_blemish_detect(nullptr, &f.image, &f.mask, &f.face, &f.entry, 0, &r.map), FB_ERR_NULL);
    EXPECT_EQ(fb_blemish_detect(nullptr, nullptr, &f.mask, &f.face, &f.entry, 1, &r.map), FB_ERR_NULL);
    EXPECT_EQ(fb_blemish_detect(nullptr, &f.image, &f.mask, &f.face, &f.entry, 1, nullptr), FB_ERR_NULL);
    fb_mask empty{};
    EXPECT_EQ(fb_blemish_detect(nullptr, &f.image, &empty, &f.face, &f.entry, 1, &r.map), FB_ERR_NULL);
    // A mask one sample wide or high is not empty.
    for (const auto &[w, h] : {std::pair{1, f.mask.height}, std::pair{f.mask.width, 1}}) {
        fb_mask thin = f.mask;
        thin.width = w;
        thin.height = h;
        Result t;
        EXPECT_EQ(fb_blemish_detect(nullptr, &f.image, &thin, &f.face, &f.entry, 1, &t.map), FB_OK)
            << w << " x " << h;
    }
    f.image.format = FB_FMT_RGB;
    EXPECT_EQ(detect(f, r), FB_ERR_FORMAT);
    EXPECT_EQ(r.map.map, nullptr);
}

TEST(FbBlemishDetect, FewKeyPointsDrawNoShapes)
{
    SyntheticFace f;
    f.entry.count = 4;
    Result r;
    ASSERT_EQ(detect(f, r), FB_OK);
    EXPECT_GT(candidatesNear(r.map, 142, 160, 4), 0); // the spot in the eye is now a candidate
    EXPECT_GT(candidatesNear(r.map, 110, 255, 5), 0);
}

TEST(FbBlemishDetect, KeyPointsFarOffTheFace)
{
    // Outline points from a failed fit can be anywhere: no undefined arithmetic.
    const int32_t far[] = {INT32_MIN, -1000000, 1000000, INT32_MAX};
    for (int32_t v : far) {
        SyntheticFace f;
        for (int i = 4; i < 16; ++i)
            f.points[i] = fk_point{v, int32_t(-(int64_t(v) / 2))};
        Result r;
        const int status = detect(f, r);
        EXPECT_TRUE(status == FB_OK || status == FB_ERR_SHAPE_OUTSIDE) << status;
    }
}

TEST(FbBlemishDetect, SeveralFacesSearchTheUnion)
{
    SyntheticFace f;
    const fb_rect faces[2] = {f.face, {20, 60, 190, 230}};
    const fb_blemish_points entries[2] = {f.entry, f.entry};
    Result r;
    ASSERT_EQ(fb_blemish_detect(nullptr, &f.image, &f.mask, faces, entries, 2, &r.map), FB_OK);
    EXPECT_EQ(r.map.search.left, 0);
    EXPECT_EQ(r.map.search.right, 384);
    EXPECT_EQ(r.map.width, 384);
}

// A wide face above 300 pixels (work ratio 1.25) with a non-square search rectangle on
// flat skin: with no gradient the map is 0 exactly where the skin mask is, which is
// the face mask above 50 at work size with the exclusion shapes drawn at key points
// scaled by the horizontal factor on both axes.
TEST(FbBlemishDetect, WideFaceMapsKeyPointsByTheHorizontalFactor)
{
    const int W = 640, H = 512, s = 4, mw = W / s, mh = H / s;
    featurefixture::Yuyv picture(W, H, 165);
    const fb_rect face{100, 90, 475, 340};
    std::vector<uint8_t> maskBytes(size_t(mw) * mh, 0);
    for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
            const double dx = (x * s + 2 - 287.5) / 200.0, dy = (y * s + 2 - 215.0) / 140.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            // A ring of 51 (skin) inside a ring of 50 (not skin).
            maskBytes[size_t(y) * mw + x] = d <= 0.85 ? 255 : (d <= 0.92 ? 51 : (d <= 1.0 ? 50 : 0));
        }
    fb_mask mask{maskBytes.data(), mw, mw, mh, 0, 0, mw, mh};
    // The key points of the square fixture stretched over this face.
    SyntheticFace square;
    fk_point points[16];
    for (int i = 0; i < 16; ++i)
        points[i] = fk_point{100 + (square.points[i].x - 50) * 375 / 300, 90 + (square.points[i].y - 50) * 250 / 300};
    const fb_blemish_points entry{points, 16};

    Result r;
    ASSERT_EQ(fb_blemish_detect(nullptr, picture.image(), &mask, &face, &entry, 1, &r.map), FB_OK);
    ASSERT_EQ(r.map.ratio, 375 * 65536 / 300);
    const fb_rect &sr = r.map.search;
    const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    ASSERT_NE(sw, sh);
    const int ww = int((int64_t(sw) << 16) / r.map.ratio), wh = int((int64_t(sh) << 16) / r.map.ratio);
    ASSERT_EQ(r.map.width, ww);
    ASSERT_EQ(r.map.height, wh);

    // Skin mask of the Part's steps: crop at mask scale, nearest resize, shapes.
    const int cw = sw / s, ch = sh / s;
    std::vector<uint8_t> skin(size_t(ww) * wh);
    const int64_t stepX = ((int64_t(cw) << 16) + 0x8000) / ww, stepY = ((int64_t(ch) << 16) + 0x8000) / wh;
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            const int cx = std::min(int((x * stepX) >> 16), cw - 1), cy = std::min(int((y * stepY) >> 16), ch - 1);
            skin[size_t(y) * ww + x] = maskBytes[size_t(sr.top / s + cy) * mw + sr.left / s + cx] > 50 ? 255 : 0;
        }
    fk_point work[16];
    int apart = 0;
    for (int i = 0; i < 16; ++i) {
        work[i] = fk_point{(points[i].x - sr.left) * ww / sw, (points[i].y - sr.top) * ww / sw};
        apart += work[i].y != (points[i].y - sr.top) * wh / sh;
    }
    ASSERT_GE(apart, 4) << "the two factors must place some key points on different rows";
    fb_mask skinPlane{skin.data(), ww, ww, wh, 0, 0, 0, 0};
    ASSERT_EQ(fb_blemish_draw_exclusions(&skinPlane, work), FB_OK);

    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x)
            ASSERT_EQ(r.at(x, y), skin[size_t(y) * ww + x] ? 255 : 0) << x << "," << y;
}

TEST(FbBlemishDetect, LumaSamplingOfEveryReadableLayout)
{
    // A 16 × 8 picture with luma 10x + y; view (4, 2)-(12, 8) sampled to 4 × 3:
    // columns 4, 6, 8, 10 and rows 2, 4, 6.
    const int w = 16, h = 8;
    std::vector<uint8_t> packed(size_t(w) * 2 * h), planar(size_t(w) * h * 3);
    struct Layout
    {
        uint32_t format;
        int lumaOffset; // in a packed pair of pixels
    };
    const Layout layouts[] = {{FB_FMT_YUYV, 0},  {FB_FMT_UYVY, 1},  {FB_FMT_YVYU_REV, -1},
                              {FB_FMT_I444, -2}, {FB_FMT_I420, -2}, {FB_FMT_NV12, -2},
                              {FB_FMT_NV21, -2}, {FB_FMT_I422, -2}, {FB_FMT_NV16, -2}};
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.format);
        fb_image image{};
        image.width = w;
        image.height = h;
        image.format = l.format;
        std::fill(packed.begin(), packed.end(), 128);
        std::fill(planar.begin(), planar.end(), 128);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = uint8_t(10 * x + y);
                if (l.lumaOffset >= 0)
                    packed[size_t(y) * 2 * w + 2 * x + l.lumaOffset] = v;
                else if (l.lumaOffset == -1)
                    packed[size_t(y) * 2 * w + 4 * (x / 2) + 2 - 2 * (x % 2)] = v; // Y1 Cr Y0 Cb
                else
                    planar[size_t(y) * w + x] = v;
            }
        if (l.lumaOffset >= -1) {
            image.pitch[0] = 2 * w;
            image.data = packed.data();
        } else {
            image.pitch[0] = w;
            image.data = planar.data();
        }
        const fb_rect view{4, 2, 12, 8};
        uint8_t out[3][4] = {};
        ASSERT_EQ(fb_luma_sample(&image, &view, &out[0][0], 4, 4, 3), FB_OK);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(out[y][x], 10 * (4 + 2 * x) + 2 + 2 * y) << x << "," << y;
    }
    fb_image grey{};
    grey.format = FB_FMT_GREY;
    const fb_rect view{0, 0, 1, 1};
    uint8_t out = 0;
    EXPECT_EQ(fb_luma_sample(&grey, &view, &out, 4, 1, 1), FB_ERR_FORMAT);
}

} // namespace
