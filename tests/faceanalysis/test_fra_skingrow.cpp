// Skin growing from a face outline: the skin table, the prior with its band, the
// seed grid and the growth, on synthetic faces.
#include "fra_crop.h"
#include "fra_image.h"
#include "fra_input.h"
#include "fra_owners.h"
#include "fra_shapes.h"
#include "fra_skingrow.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using fratest::FaceOptions;
using fratest::SyntheticFace;

namespace {

using fratest::Record;

// Owns a zero-filled mask for the length of a scope, so a pixel that no call writes reads as 0.
// Rows are pitch bytes apart, which need not equal the width.
struct GrowMask
{
    fra_mask m{};
    GrowMask(int w, int h)
    {
        EXPECT_EQ(fra_mask_create(nullptr, &m, w, h), 0);
        fra_mask_fill(&m, 0);
    }
    ~GrowMask() { fra_mask_free(nullptr, &m); }
    uint8_t at(int x, int y) const { return m.data[size_t(y) * m.pitch + x]; }
};

// The face's Y, Cb, Cr copy (from the YUYV the engine makes) and the 11 points of
// the skin-growing path: jaw line 0, 3, ..., 18, then the brows 34, 29, 24, 19.
struct GrowScene
{
    SyntheticFace face;
    Record ycc;
    std::vector<int32_t> pts;
    fra_face_rec rec{};

    explicit GrowScene(int faceWidth, unsigned seed = 2) : face(options(faceWidth, seed))
    {
        const fra_input yuyv = face.yuyvInput();
        EXPECT_EQ(fra_input_alloc(nullptr, &ycc.rec, FRA_FORMAT_YCBCR24, yuyv.width, yuyv.height), 0);
        EXPECT_EQ(fra_input_convert(&yuyv, &ycc.rec), 0);
        for (int k : {0, 3, 6, 9, 12, 15, 18, 34, 29, 24, 19}) {
            pts.push_back(face.points95()[2 * k]);
            pts.push_back(face.points95()[2 * k + 1]);
        }
        const fra_rect r = face.rect();
        // The record only borrows the point array, so the pointer is taken after the last
        // push_back; growing the vector later could move the storage and leave it dangling.
        rec = fra_face_rec{r.left, r.top, r.right, r.bottom, 0, 11, pts.data()};
    }
    static FaceOptions options(int faceWidth, unsigned seed)
    {
        FaceOptions o;
        o.faceWidth = faceWidth;
        o.seed = seed;
        return o;
    }
    int w() const { return ycc.rec.width; }
    int h() const { return ycc.rec.height; }
    fra_input tagged() const
    {
        // Copies the descriptor but not the pixels: the planes still belong to ycc, so the result
        // must not be freed or outlive the scene. The prior and the table limit are called with
        // this format, the growth itself with plain YCBCR24.
        fra_input t = ycc.rec;
        t.format = FRA_FORMAT_YCBCR_TAGGED;
        return t;
    }
};

// The points moved to 90 % of their distance from their centroid, filled as the
// growth fills them.
GrowMask shrunkPolygon(const GrowScene &s)
{
    GrowMask poly(s.w(), s.h());
    const int n = s.rec.count;
    int64_t sx = 0, sy = 0;
    int x0 = s.pts[0], x1 = s.pts[0], y0 = s.pts[1], y1 = s.pts[1];
    for (int k = 0; k < n; ++k) {
        sx += s.pts[2 * k];
        sy += s.pts[2 * k + 1];
        x0 = std::min(x0, s.pts[2 * k]);
        x1 = std::max(x1, s.pts[2 * k]);
        y0 = std::min(y0, s.pts[2 * k + 1]);
        y1 = std::max(y1, s.pts[2 * k + 1]);
    }
    std::vector<int32_t> q(size_t(2 * n));
    for (int k = 0; k < n; ++k) {
        // The offset is cut to an integer before the centroid is added, so both sides round
        // towards the centre: with the centroid at 100, 111 becomes 100 + 9 = 109 and 89 becomes
        // 100 - 9 = 91. Rounding the sum instead would move edges by a pixel and break the exact
        // comparison.
        q[2 * k] = int32_t(sx / n + int(0.9f * float(s.pts[2 * k] - sx / n)));
        q[2 * k + 1] = int32_t(sy / n + int(0.9f * float(s.pts[2 * k + 1] - sy / n)));
    }
    // The clip is the bounding box of the points before shrinking, and the shrunk ones lie within
    // it.
    const fra_rect clip{x0, y0, x1, y1};
    EXPECT_EQ(fra_fill_polygon(nullptr, poly.m.data, poly.m.pitch, &clip, q.data(), n, 255), 0);
    return poly;
}

} // namespace

TEST(FraSkinTable, ShapeOfTheStandIn)
{
    int64_t zeros = 0, full = 0;
    // Each array holds lowest cb, highest cb, lowest cr, highest cr. The lows start at 127 and the
    // highs at 0 so that the first hit replaces them.
    int nz[4] = {127, 0, 127, 0}, core8[4] = {127, 0, 127, 0};
    for (int yi = 0; yi < 16; ++yi)
        for (int cb = 0; cb < 128; ++cb)
            for (int cr = 0; cr < 128; ++cr) {
                const int v = fra_skin_table[yi * 16384 + cb * 128 + cr];
                zeros += v == 0;
                if (v != 0) {
                    nz[0] = std::min(nz[0], cb), nz[1] = std::max(nz[1], cb);
                    nz[2] = std::min(nz[2], cr), nz[3] = std::max(nz[3], cr);
                }
                if (v == 255) {
                    ++full;
                    // The extent of the full-value core is measured on one of the 16 luma levels
                    // only, while nz spans all of them.
                    if (yi == 8) {
                        core8[0] = std::min(core8[0], cb), core8[1] = std::max(core8[1], cb);
                        core8[2] = std::min(core8[2], cr), core8[3] = std::max(core8[3], cr);
                    }
                }
            }
    EXPECT_NEAR(double(zeros) / 262144.0, 0.82, 0.01);
    EXPECT_NEAR(double(full) / 262144.0, 0.07, 0.01);
    EXPECT_EQ(nz[0], 0);
    EXPECT_EQ(nz[1], 106);
    EXPECT_EQ(nz[2], 15);
    EXPECT_EQ(nz[3], 123);
    EXPECT_EQ(core8[0], 8);
    EXPECT_EQ(core8[1], 99);
    EXPECT_EQ(core8[2], 23);
    EXPECT_EQ(core8[3], 118);
    // Graded: values between 0 and 255 exist, and a skin colour sits in the core.
    EXPECT_EQ(fra_skin_table[fra_skin_table_index(128, 108, 150)], 255);
    EXPECT_EQ(fra_skin_table[fra_skin_table_index(128, 230, 60)], 0);
    // The largest byte values must land on the last entry: 15 * 16384 + 127 * 128 + 127 = 262143.
    EXPECT_EQ(fra_skin_table_index(255, 255, 255), 262143);
}

TEST(FraSkinTable, LimitMovesValuesTowardsTheTable)
{
    // One row of four pixels: a skin colour (table 255), a blue one (table 0).
    uint8_t px[12] = {128, 108, 150, 128, 230, 60, 128, 230, 60, 128, 230, 60};
    fra_input img{FRA_FORMAT_YCBCR_TAGGED, 4, 1, {px, nullptr, nullptr, nullptr}, {12, 0, 0, 0}};
    uint8_t m[4] = {200, 200, 0, 200};
    fra_image mask{4, 1, 4, 4, 1, 8, m, nullptr};
    // The rectangle overhangs the one-row image on the left, top and bottom, so it has to be
    // clipped; its right edge 3 is exclusive.
    const fra_rect r{-5, -5, 3, 9}; // the last column lies outside
    ASSERT_EQ(fra_skin_table_limit(&img, &r, 40, &mask), 0);
    EXPECT_EQ(m[0], 200);                     // table above u: unchanged
    // The table value gets weight 40 of 256 and the old mask value the other 216: 43200 / 256 =
    // 168.75, floored to 168.
    EXPECT_EQ(m[1], (40 * 0 + 216 * 200) >> 8); // 168
    EXPECT_EQ(m[2], 0);                       // zero stays zero
    EXPECT_EQ(m[3], 200);                     // outside the rectangle
    img.format = FRA_FORMAT_YCBCR24;
    EXPECT_EQ(fra_skin_table_limit(&img, &r, 40, &mask), FRA_E_ARG);
    // The valid format is put back first, so that the next refusal can only come from the mask
    // being narrower than the image.
    img.format = FRA_FORMAT_YCBCR_TAGGED;
    mask.width = 3;
    EXPECT_EQ(fra_skin_table_limit(&img, &r, 40, &mask), FRA_E_ARG);
}

TEST(FraSkinGrow, UprightFaceFromItsOutline)
{
    GrowScene s(55);
    GrowMask out(s.w(), s.h());
    ASSERT_EQ(fra_skin_grow(nullptr, &s.ycc.rec, &s.rec, &out.m), 0);

    // The prior as the growth sees it.
    GrowMask polygon(s.w(), s.h()), prior(s.w(), s.h());
    const fra_input tagged = s.tagged();
    ASSERT_EQ(fra_skin_prior(nullptr, &tagged, &s.rec, &polygon.m, &prior.m), 0);
    const GrowMask expected = shrunkPolygon(s);
    int64_t inside = 0, grown = 0;
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x) {
            // Compares pixels outside the polygon too, where both masks must hold the same
            // background.
            ASSERT_EQ(polygon.at(x, y), expected.at(x, y)) << x << "," << y;
            if (expected.at(x, y) == 255) {
                // Polygon pixels end at 255 whatever their colour; only pixels beyond it depend on
                // the growth.
                ASSERT_EQ(out.at(x, y), 255) << x << "," << y;
                ++inside;
            }
            if (out.at(x, y) == 0)
                continue;
            grown += expected.at(x, y) != 255;
            // Within the closing's arm of the prior's non-zero area.
            bool near = false;
            for (int d = -3; d <= 3 && !near; ++d)
                near = (x + d >= 0 && x + d < s.w() && prior.at(x + d, y) != 0) ||
                       (y + d >= 0 && y + d < s.h() && prior.at(x, y + d) != 0);
            ASSERT_TRUE(near) << x << "," << y;
        }
    // Without these counts an empty polygon, or a growth that adds nothing, would pass the loop
    // above unnoticed.
    EXPECT_GT(inside, 500);
    EXPECT_GT(grown, 50) << "skin grows beyond the polygon";
    // Grown values stay in 64..255.
    for (int y = 0; y < s.h(); ++y)
        for (int x = 0; x < s.w(); ++x)
            if (out.at(x, y) != 0 && expected.at(x, y) != 255)
                ASSERT_GE(out.at(x, y), 64);
}

TEST(FraSkinGrow, BandWidthFollowsTheImageWidth)
{
    // Narrower than 80: 3; 140 or wider: 7. The band holds 180 beside the 255 area.
    for (const auto &c : {std::pair<int, int>{50, 3}, std::pair<int, int>{100, 7}}) {
        GrowScene s(c.first);
        // The band depends on the image width, not the face width, so this confirms that each face
        // size really yields an image in the intended range.
        ASSERT_TRUE(c.second == 3 ? s.w() < 80 : s.w() >= 140) << s.w();
        GrowMask polygon(s.w(), s.h()), prior(s.w(), s.h());
        const fra_input tagged = s.tagged();
        ASSERT_EQ(fra_skin_prior(nullptr, &tagged, &s.rec, &polygon.m, &prior.m), 0);
        // Along the middle row, left of the polygon: the first 255 column.
        const int y = (s.pts[1] + s.pts[13]) / 2 + 4;
        int first = 0;
        while (first < s.w() && polygon.at(first, y) != 255)
            ++first;
        ASSERT_LT(first, s.w());
        // Together with the check after the loop this pins the width from both sides: for 3, the
        // columns first - 1 to first - 3 hold 180 and first - 4 does not.
        for (int d = 1; d <= c.second; ++d)
            EXPECT_EQ(prior.at(first - d, y), 180) << c.first << " at " << d;
        EXPECT_NE(prior.at(first - c.second - 1, y), 180) << c.first;
    }
}

TEST(FraSkinGrow, Failures)
{
    GrowScene s(55);
    GrowMask out(s.w(), s.h());
    // No skin colour under the prior: a blue image (Cb above Cr) gives no seed and
    // leaves the filled polygon.
    {
        Record blue;
        ASSERT_EQ(fra_input_alloc(nullptr, &blue.rec, FRA_FORMAT_YCBCR24, s.w(), s.h()), 0);
        for (int y = 0; y < s.h(); ++y)
            for (int x = 0; x < s.w(); ++x) {
                uint8_t *p = blue.rec.plane[0] + size_t(y) * blue.rec.pitch[0] + 3 * x;
                p[0] = 120, p[1] = 170, p[2] = 140;
            }
        ASSERT_EQ(fra_skin_grow(nullptr, &blue.rec, &s.rec, &out.m), FRA_E_NO_SEED);
        const GrowMask expected = shrunkPolygon(s);
        // Rows are compared over the image width only, because bytes between the width and the
        // pitch are not pixels.
        for (int y = 0; y < s.h(); ++y)
            ASSERT_EQ(0, std::memcmp(out.m.data + size_t(y) * out.m.pitch, expected.m.data + size_t(y) * expected.m.pitch,
                                     size_t(s.w())))
                << y;
    }
    // A 40-wide work image with a 300-wide face rectangle: sx = 19, no room.
    {
        Record narrow;
        ASSERT_EQ(fra_input_alloc(nullptr, &narrow.rec, FRA_FORMAT_YCBCR24, 40, 60), 0);
        std::vector<int32_t> pts = {2, 10, 10, 50, 20, 55, 30, 50, 38, 10, 30, 5, 10, 5};
        // Seven points, one more than the count refused below, so the failure comes from the seed
        // grid and not from the argument check.
        const fra_face_rec wide{0, 0, 300, 60, 0, 7, pts.data()};
        GrowMask small(40, 60);
        EXPECT_EQ(fra_skin_grow(nullptr, &narrow.rec, &wide, &small.m), FRA_E_SEED_GRID);
    }
    // Arguments.
    fra_face_rec six = s.rec;
    six.count = 6;
    fra_face_rec none = s.rec;
    none.points = nullptr;
    GrowMask other(s.w() - 1, s.h());
    fra_input huge = s.ycc.rec;
    huge.width = 40000;
    // Only the descriptors claim 40000 columns; the buffers keep their real size, so the refusal
    // has to come before any pixel is touched. Both widths are raised together so that the side
    // limit is tested and not a size mismatch.
    fra_mask hugeOut = out.m;
    hugeOut.width = 40000;
    struct Case
    {
        const char *what;
        const fra_input *work;
        const fra_face_rec *face;
        fra_mask *out;
    } cases[] = {
        {"null work", nullptr, &s.rec, &out.m},   {"null face", &s.ycc.rec, nullptr, &out.m},
        {"null out", &s.ycc.rec, &s.rec, nullptr}, {"six points", &s.ycc.rec, &six, &out.m},
        {"no points", &s.ycc.rec, &none, &out.m},  {"output of another size", &s.ycc.rec, &s.rec, &other.m},
        {"side above 32767", &huge, &s.rec, &hugeOut},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fra_skin_grow(nullptr, c.work, c.face, c.out), FRA_E_ARG) << c.what;
}

TEST(FraSkinGrow, ColourDistances)
{
    const uint32_t ref = 100u << 16 | 120u << 8 | 140u;
    // The differences are 8, -3 and 2, giving 2 + 18 + 16 = 36. The packed form weighs each term
    // twice as much as the plain one below, which gives 1 + 9 + 8 = 18, so a limit meant for one
    // does not suit the other. The shifts also floor separately: a squared luma difference of 36
    // counts 1 here and 0 there.
    EXPECT_EQ(fra_color_dist_packed(ref, 108, 117, 142), (64 >> 5) + 2 * 9 + 4 * 4);
    EXPECT_EQ(fra_color_dist(108, 117, 142, 100, 120, 140), (64 >> 6) + 9 + 2 * 4);
}
