// The face-region helpers that no build path calls: one check each.
#include "fra_faceextras.h"
#include "fra_segfixtures.h"
#include "fra_shapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fratest::Image;
using fratest::Input;

fra_rect bounds255(const fra_image *img)
{
    fra_mask m;
    fra_mask_view_of_image(&m, img);
    fra_rect b;
    fra_mask_value_bounds(&m, 255, &b);
    return b;
}

std::vector<std::string> text(fra_image *img)
{
    std::vector<std::string> rows;
    for (int y = 0; y < img->height; ++y) {
        std::string r;
        for (int x = 0; x < img->width; ++x) {
            const uint8_t v = img->data[y * img->pitch + x];
            r += v == 255 ? '#' : v == 128 ? '+' : v == 0 ? '.' : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(FaceExtras, ScratchPair)
{
    fra_scratch_pair pair{};
    ASSERT_EQ(fra_scratch_pair_alloc(nullptr, &pair), 0);
    ASSERT_TRUE(pair.first && pair.second);
    std::memset(pair.first, 1, FRA_SCRATCH_BYTES);
    std::memset(pair.second, 2, FRA_SCRATCH_BYTES);
    EXPECT_EQ(fra_scratch_pair_free(nullptr, &pair), 0);
    EXPECT_EQ(pair.first, nullptr);
    EXPECT_EQ(pair.second, nullptr);
    EXPECT_EQ(fra_scratch_pair_alloc(nullptr, nullptr), FRA_E_NULL);
    EXPECT_EQ(fra_scratch_pair_free(nullptr, nullptr), FRA_E_NULL);
}

TEST(FaceExtras, FaceShapePainters)
{
    // Box 1..10 x 1..10: full rows 1..2 (a fifth of 10), then the parabola from the
    // full width at row 3 to its vertex between columns 5 and 6 on row 10, which an
    // even width leaves empty.
    Image m(12, 12);
    m.fill(7);
    const fra_rect box{1, 1, 11, 11};
    ASSERT_EQ(fra_paint_face_shape(m.img, &box), 0);
    const std::vector<std::string> want = {
        "............", ".##########.", ".##########.", ".##########.", "..########..", "..########..",
        "...######...", "...######...", "....####....", "....####....", "............", "............",
    };
    EXPECT_EQ(text(m.img), want);

    // From a rectangle: rows 0.4 .. 0.85 of 20, columns 1/6 .. 0.85 of 30.
    Image r(40, 30);
    const fra_rect rect{0, 0, 30, 20};
    ASSERT_EQ(fra_paint_face_shape_rect(r.img, &rect), 0);
    fra_rect b = bounds255(r.img);
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.top, 8);
    EXPECT_EQ(b.right, 24);
    EXPECT_EQ(b.bottom, 15);

    // From the profiles of a 255 block 10..29 x 5..24 (400 pixels): columns from the
    // running count above 80 (column 14) to above 319 (column 25), rows above 40
    // (row 7) to above 339 (row 21, the vertex row, empty for an even width).
    Image src(40, 30), p(40, 30);
    for (int y = 5; y < 25; ++y)
        std::memset(src.img->data + y * src.img->pitch + 10, 255, 20);
    ASSERT_EQ(fra_paint_face_shape_profiles(p.img, src.img), 0);
    b = bounds255(p.img);
    EXPECT_EQ(b.left, 14);
    EXPECT_EQ(b.top, 7);
    EXPECT_EQ(b.right, 25);
    EXPECT_EQ(b.bottom, 20);
}

TEST(FaceExtras, OutlineBoxPainter)
{
    Image m(9, 8);
    const fra_outline_box box{0, 1, 9, 8, 4};
    ASSERT_EQ(fra_paint_outline_box(m.img, &box), 0);
    const std::vector<std::string> want = {
        ".........", "#########", "#########", "#########",
        "#########", ".#######.", "..#####..", "....#....",
    };
    EXPECT_EQ(text(m.img), want);
    EXPECT_EQ(fra_paint_outline_box(m.img, nullptr), FRA_E_NULL);
}

TEST(FaceExtras, ColourExtensionBelowAndAbove)
{
    // Colour (100, 120, 140) +- 2 in every channel (variances 4) with one column of
    // another green; the face's pixels are rows 15..24, columns 5..14.
    Input in(FRA_FORMAT_BGR24, 20, 40);
    Image mask(20, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t *p = in.px3(x, y);
            const int d = (x + y) % 2 ? 2 : -2;
            p[0] = uint8_t(100 + d), p[1] = uint8_t(120 + d), p[2] = uint8_t(140 + d);
            if (x == 3)
                p[1] = 200; // a column of another colour
        }
    for (int y = 15; y < 25; ++y)
        for (int x = 5; x < 15; ++x)
            mask.at(x, y) = 255;
    const fra_rect region{5, 15, 15, 25};
    const fra_rect rect{0, 0, 10, 6}; // 6 rows tall
    const fra_face_rec face{2, 15, 18, 25, 0, 0, nullptr};
    ASSERT_EQ(fra_color_extend(&in.rec, mask.img, &region, &rect, &face), 0);
    EXPECT_EQ(mask.at(5, 25), 255);
    EXPECT_EQ(mask.at(14, 30), 255);
    EXPECT_EQ(mask.at(14, 31), 0);  // below the band
    EXPECT_EQ(mask.at(4, 27), 0);   // beside it
    EXPECT_EQ(mask.at(2, 13), 255); // above the face: rows 13..14 over its columns
    EXPECT_EQ(mask.at(17, 14), 255);
    EXPECT_EQ(mask.at(3, 14), 0); // other colour
    EXPECT_EQ(mask.at(10, 12), 0);

    // With 16 key points the band ends at the highest eyebrow point (row 20).
    Image m2(20, 40);
    for (int y = 15; y < 25; ++y)
        for (int x = 5; x < 15; ++x)
            m2.at(x, y) = 255;
    std::vector<int32_t> key(32, 30);
    key[3] = 22, key[5] = 20, key[11] = 21, key[13] = 23;
    const fra_face_rec outlined{2, 15, 18, 25, 0, 16, key.data()};
    ASSERT_EQ(fra_color_extend(&in.rec, m2.img, &region, &rect, &outlined), 0);
    EXPECT_EQ(m2.at(2, 18), 255);
    EXPECT_EQ(m2.at(2, 17), 0);
    Input grey(FRA_FORMAT_I420, 4, 4);
    EXPECT_EQ(fra_color_extend(&grey.rec, m2.img, &region, &rect, &face), FRA_E_FORMAT);
}

TEST(FaceExtras, ContourPainter)
{
    // A V-shaped contour: points 0..18 from (0, 2) down to the chin (20, 20) and up
    // to (40, 2). Pairs move together by a twentieth: points 1 and 17 go from x 3
    // and 37 to 4 and 36.
    int32_t c[38];
    for (int k = 0; k <= 18; ++k) {
        c[2 * k] = 20 + (k - 9) * 20 / 9;
        c[2 * k + 1] = 20 - std::abs(k - 9) * 2;
    }
    Image m(42, 24);
    ASSERT_EQ(fra_paint_contour(nullptr, m.img, c), 0);
    EXPECT_EQ(m.at(20, 19), 255); // just above the chin
    EXPECT_EQ(m.at(20, 5), 255);  // from below the row of point 1 (4) down to the contour
    EXPECT_EQ(m.at(20, 4), 0);
    EXPECT_EQ(m.at(2, 5), 0); // point 1 moved inwards
    EXPECT_EQ(m.at(38, 5), 0);
    EXPECT_EQ(m.at(5, 16), 0); // below the contour line
    EXPECT_GT(fra_image_count_value(m.img, 255), 200);
}

TEST(FaceExtras, MaskTransfer)
{
    // The source block (columns 2..14, mean column 8) moves to the middle (20) of the
    // target's free columns 10..30; 128 inside the cross erosion of arm 5.
    Image src(40, 24), target(40, 24), out(40, 24);
    for (int y = 6; y < 18; ++y)
        for (int x = 2; x < 15; ++x)
            src.at(x, y) = 255;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            target.at(x, y) = x < 10 || x > 30 ? 255 : 0;
    ASSERT_EQ(fra_mask_transfer(nullptr, src.img, target.img, out.img), 0);
    EXPECT_EQ(out.at(13, 10), 0);
    EXPECT_EQ(out.at(14, 10), 255);
    EXPECT_EQ(out.at(26, 10), 255);
    EXPECT_EQ(out.at(27, 10), 0);
    EXPECT_EQ(out.at(19, 11), 128);
    EXPECT_EQ(out.at(21, 12), 128);
    EXPECT_EQ(out.at(18, 11), 255);
    EXPECT_EQ(out.at(19, 10), 255);
    EXPECT_EQ(fra_image_count_value(out.img, 128), 6);
    EXPECT_EQ(fra_image_count_value(out.img, 255), 13 * 12 - 6);
    Image wrong(39, 24);
    EXPECT_EQ(fra_mask_transfer(nullptr, src.img, wrong.img, out.img), FRA_E_ARG);
}

TEST(FaceExtras, RegionComparison)
{
    // The other mask is the same block shifted by (3, 2) and missing a 2 x 2 notch,
    // plus a stray blob far from the face.
    Image mask(30, 30), other(30, 30);
    for (int y = 8; y < 20; ++y)
        for (int x = 8; x < 20; ++x) {
            mask.at(x, y) = 255;
            other.at(x + 3, y + 2) = 255;
        }
    for (int y = 12; y < 14; ++y)
        for (int x = 15; x < 17; ++x)
            mask.at(x, y) = 0; // a notch in the mask that the other mask fills
    const fra_rect face{5, 5, 25, 25};
    ASSERT_EQ(fra_mask_add_differences(nullptr, mask.img, other.img, &face), 0);
    EXPECT_EQ(mask.at(15, 12), 255);
    EXPECT_EQ(mask.at(16, 13), 255);
    EXPECT_EQ(mask.at(7, 10), 0);

    // A difference as large as a fifth of the face box is not added.
    Image m2(30, 30), o2(30, 30);
    for (int y = 8; y < 20; ++y)
        for (int x = 8; x < 20; ++x) {
            m2.at(x, y) = 255;
            o2.at(x, y) = 255;
        }
    for (int y = 9; y < 19; ++y)
        for (int x = 9; x < 17; ++x)
            m2.at(x, y) = 0; // 10 x 8 = 80 of a 400 box
    ASSERT_EQ(fra_mask_add_differences(nullptr, m2.img, o2.img, &face), 0);
    EXPECT_EQ(m2.at(12, 12), 0);
}

TEST(FaceExtras, ColourClipOfBgr)
{
    // Skin block with two pixels of another colour: erosion by 2 shrinks the mask,
    // the colour clip drops the odd pixels.
    Input in(FRA_FORMAT_BGR24, 20, 20);
    Image mask(20, 20), out(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t *p = in.px3(x, y);
            const int d = (x * 3 + y) % 5 - 2;
            p[0] = uint8_t(120 + d), p[1] = uint8_t(150 + d), p[2] = uint8_t(200 + d);
            if (y >= 3 && y < 17 && x >= 3 && x < 17)
                mask.at(x, y) = 255;
        }
    uint8_t *odd = in.px3(10, 10);
    odd[0] = 20, odd[1] = 200, odd[2] = 30;
    ASSERT_EQ(fra_mask_clip_bgr(nullptr, &in.rec, mask.img, out.img), 0);
    EXPECT_EQ(out.at(3, 10), 0); // eroded
    EXPECT_EQ(out.at(8, 8), 255);
    EXPECT_EQ(out.at(10, 10), 0); // clipped by colour
    EXPECT_EQ(mask.at(10, 10), 255);
    Input yuyv(FRA_FORMAT_YUYV, 20, 20);
    EXPECT_EQ(fra_mask_clip_bgr(nullptr, &yuyv.rec, mask.img, out.img), FRA_E_FORMAT);
}

TEST(FaceExtras, DistanceBand)
{
    Image d(7, 1, 32), out(7, 1);
    const int32_t values[7] = {-5, -4, -3, 0, 3, 4, 1 << 30};
    for (int x = 0; x < 7; ++x)
        d.at32(x, 0) = values[x];
    ASSERT_EQ(fra_mask_distance_band(d.img, out.img, 3), 0);
    const uint8_t want[7] = {255, 255, 128, 128, 128, 0, 0};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(out.at(x, 0), want[x]) << values[x];
    Image wrong(6, 1);
    EXPECT_EQ(fra_mask_distance_band(d.img, wrong.img, 3), FRA_E_ARG);
}

} // namespace
