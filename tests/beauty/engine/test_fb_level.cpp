/*
 * Checks the plane and resampling routines on small buffers whose results can be worked out by
 * hand, and on seeded random planes compared with slow reference formulas. Level records are
 * created, windowed, reused and freed. The split functions run in both directions, FB_SPLIT from
 * packed pixels to planes and FB_MERGE back, so a round trip has to restore the packed bytes. The
 * 2x reduction and expansions are held to refReduce and refExpand, which spell out the edge taps
 * and the rounding one sample at a time.
 */
#include "fb_image.h"
#include "fb_imagebuffer.h"
#include "fb_level.h"
#include "fb_resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

TEST(FbLevel, CreateAllocAndContext)
{
    fb_level level{};
    const int32_t margins[4] = {8, 8, 8, 8};
    const int32_t size[2] = {20, 10};
    // The buffer covers the content plus its margins: 8 + 20 + 8 = 36 columns and 8 + 10 + 8 = 26
    // rows. The last two arguments are the size of the whole image, kept apart from the buffer's
    // size.
    ASSERT_EQ(fb_level_create(nullptr, &level, FB_SAMPLE_U8, margins, size, 100, 60), FB_OK);
    EXPECT_EQ(level.width, 36);
    EXPECT_EQ(level.height, 26);
    EXPECT_EQ(level.pitch, 36);
    EXPECT_EQ(level.context_x, 0);
    EXPECT_EQ(level.image_width, 100);
    for (int i = 0; i < 36 * 26; ++i)
        ASSERT_EQ(level.data[i], 0);

    // Moving the context to (3, 2) adds the same amounts to the left and top margins, 8 + 3 = 11
    // and 8 + 2 = 10, while the right and bottom ones stay at 8.
    fb_level_set_context(&level, 3, 2);
    EXPECT_EQ(level.left, 11);
    EXPECT_EQ(level.top, 10);
    EXPECT_EQ(level.right, 8);
    EXPECT_EQ(level.bottom, 8);
    EXPECT_EQ(level.left - level.context_x, 8); // the image still starts at buffer column 8
    fb_plane_view view;
    fb_level_content_view(&view, &level);
    EXPECT_EQ(view.data, level.data + 10 * 36 + 11);
    // What remains between the margins: 36 - 11 - 8 = 17 columns and 26 - 10 - 8 = 8 rows.
    EXPECT_EQ(view.width, 17);
    EXPECT_EQ(view.height, 8);

    // A record with a buffer keeps it and its pitch.
    uint8_t *buffer = level.data;
    ASSERT_EQ(fb_level_alloc(nullptr, &level, FB_SAMPLE_S8, 30, 12), FB_OK);
    EXPECT_EQ(level.data, buffer);
    // The new rows are 30 samples wide but still lie 36 apart, so rows must be addressed through
    // pitch and not through width.
    EXPECT_EQ(level.pitch, 36);
    EXPECT_EQ(level.width, 30);
    EXPECT_EQ(level.type, uint32_t(FB_SAMPLE_S8));
    fb_level_free(nullptr, &level);
    EXPECT_EQ(level.data, nullptr);
    fb_level_free(nullptr, nullptr);

    ASSERT_EQ(fb_level_alloc_margins(nullptr, &level, FB_SAMPLE_U16, nullptr, 5, 3), FB_OK);
    EXPECT_EQ(level.width, 5);
    // Five 16-bit samples fill 10 bytes, so a pitch of 8 can only be a count of samples, padded
    // beyond the width.
    EXPECT_EQ(level.pitch, 8);
    fb_level_free(nullptr, &level);
}

TEST(FbLevel, MirrorEdges)
{
    uint8_t row[4] = {1, 2, 3, 4};
    const fb_rect area{1, 0, 3, 1};
    fb_plane_mirror_edges(row, 4, 1, 4, FB_SAMPLE_U8, &area);
    // The mirror does not repeat the edge sample. With L = 1 and R = 3, column 0 takes 2 × 1 - 0 =
    // 2, which holds 3, and column 3 takes 2 × 3 - 2 - 3 = 1, which holds 2.
    EXPECT_EQ(row[0], 3);
    EXPECT_EQ(row[3], 2);

    // 6 × 5 buffer, area [2, 4) × [1, 3): corners come from the mirrored sides.
    uint8_t b[30];
    std::memset(b, 0, sizeof b);
    b[1 * 6 + 2] = 10;
    b[1 * 6 + 3] = 20;
    b[2 * 6 + 2] = 30;
    b[2 * 6 + 3] = 40;
    const fb_rect inner{2, 1, 4, 3};
    fb_plane_mirror_edges(b, 6, 5, 6, FB_SAMPLE_U8, &inner);
    // Left: x = 0, 1 take 2L - x = 4, 3 (beyond the narrow area, clamped to the buffer).
    EXPECT_EQ(b[1 * 6 + 1], 20);
    EXPECT_EQ(b[1 * 6 + 4], 10); // right: 2R - 2 - x = 2
    // Column 5 maps to 2 × 4 - 2 - 5 = 1, which lies in the left border. The left side must
    // therefore be filled before the right one, or this sample would pick up the old 0.
    EXPECT_EQ(b[1 * 6 + 5], b[1 * 6 + 1]);
    EXPECT_EQ(b[0 * 6 + 3], 40); // row 0 = row 2
    EXPECT_EQ(b[3 * 6 + 2], 10); // row 3 = row 1
    // Row 4 maps to 2 × 3 - 2 - 4 = 0, a border row that was itself copied from row 2. The value
    // 30 shows that the top is filled before the bottom.
    EXPECT_EQ(b[4 * 6 + 2], 30); // row 4 = row 0 of the area's reflection, clamped
    // Wider samples are left alone.
    uint8_t wide[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fb_plane_mirror_edges(wide, 2, 2, 2, FB_SAMPLE_U16, &area);
    EXPECT_EQ(wide[0], 1);
}

TEST(FbLevel, PlaneArithmetic)
{
    uint8_t u = 200, s1 = uint8_t(int8_t(-100)), s2 = 50, out = 0;
    // Gains are in 1/256 steps, so 384 means 1.5. The three results are 300 cut to 255, -150 cut
    // to -128, and 75, which fits.
    EXPECT_EQ(fb_plane_gain(&u, 1, FB_SAMPLE_U8, &out, 1, FB_SAMPLE_U8, 1, 1, 384), FB_OK);
    EXPECT_EQ(out, 255);
    EXPECT_EQ(fb_plane_gain(&s1, 1, FB_SAMPLE_S8, &out, 1, FB_SAMPLE_S8, 1, 1, 384), FB_OK);
    EXPECT_EQ(int8_t(out), -128);
    EXPECT_EQ(fb_plane_gain(&s2, 1, FB_SAMPLE_S8, &out, 1, FB_SAMPLE_S8, 1, 1, 384), FB_OK);
    EXPECT_EQ(out, 75);
    EXPECT_EQ(fb_plane_gain(&u, 1, FB_SAMPLE_U8, &u, 1, FB_SAMPLE_U8, 1, 1, 128), FB_OK);
    EXPECT_EQ(u, 100); // in place, (128 × 200 + 128) >> 8
    out = 9;
    // A gain of 256 is a factor of one and writes nothing, even to a separate destination: out
    // keeps its 9 although the source holds 100. A caller that wants a copy has to make it itself.
    EXPECT_EQ(fb_plane_gain(&u, 1, FB_SAMPLE_U8, &out, 1, FB_SAMPLE_U8, 1, 1, 256), FB_OK);
    EXPECT_EQ(out, 9);
    // Source and destination must have the same sample type, and a matching pair is still refused
    // when the type is not one the gain handles.
    EXPECT_EQ(fb_plane_gain(&u, 1, FB_SAMPLE_U8, &out, 1, FB_SAMPLE_S8, 1, 1, 100), FB_ERR_SAMPLES);
    EXPECT_EQ(fb_plane_gain(&u, 1, 0x20, &out, 1, 0x20, 1, 1, 100), FB_ERR_SAMPLES);

    const uint8_t a[3] = {10, 200, 100}, b[3] = {200, 10, 90};
    uint8_t d[3];
    ASSERT_EQ(fb_plane_diff(a, 3, FB_SAMPLE_U8, b, 3, FB_SAMPLE_U8, d, 3, FB_SAMPLE_S8, 3, 1), FB_OK);
    // The differences are -190, 190 and 10; the first two are cut to the signed byte range, so a
    // later add cannot restore them in full.
    EXPECT_EQ(int8_t(d[0]), -128);
    EXPECT_EQ(int8_t(d[1]), 127);
    EXPECT_EQ(int8_t(d[2]), 10);
    EXPECT_EQ(fb_plane_diff(a, 3, FB_SAMPLE_U8, b, 3, FB_SAMPLE_S8, d, 3, FB_SAMPLE_S8, 3, 1),
              FB_ERR_SAMPLES);
    const uint8_t base[3] = {250, 5, 100}, detail[3] = {20, uint8_t(int8_t(-10)), uint8_t(int8_t(-7))};
    ASSERT_EQ(fb_plane_add_detail(base, 3, FB_SAMPLE_U8, detail, 3, FB_SAMPLE_S8, d, 3, FB_SAMPLE_U8, 3, 1),
              FB_OK);
    // Signed detail on an unsigned base: 250 + 20 is cut to 255, 5 - 10 is cut to 0, and 100 - 7 =
    // 93 passes through. Detail given as unsigned is refused below.
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(d[2], 93);
    EXPECT_EQ(fb_plane_add_detail(base, 3, FB_SAMPLE_U8, detail, 3, FB_SAMPLE_U8, d, 3, FB_SAMPLE_U8, 3, 1),
              FB_ERR_SAMPLES);
}

// Every sample of both types against the rounded product: (gain × v + 128) >> 8 with
// an arithmetic shift, saturated to the type's range.
TEST(FbLevel, GainRoundsEverySampleToNearest)
{
    std::vector<uint8_t> src(256), out(256);
    for (int i = 0; i < 256; ++i)
        src[size_t(i)] = uint8_t(i);
    // 256 is left out on purpose of the formula: that gain leaves the destination alone, so out
    // would still hold the results of the gain before it.
    for (int gain : {0, 1, 77, 128, 255, 257, 300, 320, 350, 384, 1024}) {
        SCOPED_TRACE(gain);
        ASSERT_EQ(fb_plane_gain(src.data(), 256, FB_SAMPLE_U8, out.data(), 256, FB_SAMPLE_U8, 256, 1, gain), FB_OK);
        for (int v = 0; v < 256; ++v) {
            const int expected = std::min(255, int(std::floor((gain * v + 128) / 256.0)));
            ASSERT_EQ(out[size_t(v)], expected) << "unsigned " << v;
        }
        ASSERT_EQ(fb_plane_gain(src.data(), 256, FB_SAMPLE_S8, out.data(), 256, FB_SAMPLE_S8, 256, 1, gain), FB_OK);
        for (int i = 0; i < 256; ++i) {
            const int v = int8_t(uint8_t(i));
            // The floor matters for negative products, where a plain integer division would round
            // toward zero. For gain 77 and v = -100, (-7700 + 128) / 256 is about -29.6, which
            // gives -30 like the arithmetic shift, not -29.
            const int expected = std::clamp(int(std::floor((gain * v + 128) / 256.0)), -128, 127);
            ASSERT_EQ(int(int8_t(out[size_t(i)])), expected) << "signed " << v;
        }
    }
}

using SplitFn = void (*)(uint8_t *, int, uint8_t *const[3], const int32_t[3], int, int, int);

TEST(FbLevel, SplitAndMergeRoundTripEveryLayout)
{
    struct Case
    {
        const char *name;
        uint32_t format; // 0: pairs
        SplitFn split;
        // One group is the smallest run of bytes that stands for whole pixels. The width must be a
        // multiple of groupPixels; 16 suits all the layouts listed.
        int groupBytes, groupPixels;
    } cases[] = {
        {"yuyv", FB_FMT_YUYV, fb_split_yuyv, 4, 2},
        {"yvyu_rev", FB_FMT_YVYU_REV, fb_split_yvyu_rev, 4, 2},
        {"uyvy", FB_FMT_UYVY, fb_split_uyvy, 4, 2},
        {"groups", FB_FMT_YUV_GROUPS, fb_split_yuv_groups, 16, 8},
        {"packed3", FB_FMT_YUV3, fb_split_packed3, 3, 1},
    };
    const int w = 16, h = 3;
    std::mt19937 rng(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes of padding follow the pixels of each row, for example 16 / 2 × 4 + 4 = 36 for
        // yuyv and 16 × 3 + 4 = 52 for packed3. Code that confused pitch with row length would
        // drift from the second row on.
        const int pitch = w / c.groupPixels * c.groupBytes + 4;
        std::vector<uint8_t> packed(pitch * h);
        for (uint8_t &v : packed)
            v = uint8_t(rng());
        // Only the layout with one pixel per group has chroma for every pixel; in the others two
        // neighbouring pixels share one Cb and one Cr.
        const int cw = c.groupPixels == 1 ? w : w / 2;
        std::vector<uint8_t> y(w * h), cb(cw * h), cr(cw * h);
        uint8_t *const planes[3] = {y.data(), cb.data(), cr.data()};
        const int32_t pitches[3] = {w, cw, cw};
        c.split(packed.data(), pitch, planes, pitches, w, h, FB_SPLIT);
        if (c.format != FB_FMT_YUV_GROUPS && c.format != FB_FMT_YUV3) {
            fb_image img{};
            img.format = c.format;
            img.width = w;
            img.height = h;
            img.pitch[0] = pitch;
            img.data = packed.data();
            // The pixel reader serves as a second opinion on the byte order, since a split and
            // merge that shared the same wrong order would still round-trip. It packs Y, Cb and Cr
            // from high to low, and x / 2 picks the shared chroma.
            for (int r = 0; r < h; ++r)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(fb_image_get_pixel(&img, x, r), uint32_t(y[r * w + x]) << 16 |
                                                                  uint32_t(cb[r * cw + x / 2]) << 8 |
                                                                  cr[r * cw + x / 2]);
        }
        if (c.format == FB_FMT_YUV_GROUPS) {
            // A 16-byte group holds its luma from byte 0, Cb from byte 8 and Cr from byte 12.
            // Pixel 9 is the second one of the second group, and chroma sample 5 is likewise
            // second there, as each group has four.
            EXPECT_EQ(y[9], packed[16 + 1]);
            EXPECT_EQ(cb[5], packed[16 + 8 + 1]);
            EXPECT_EQ(cr[5], packed[16 + 12 + 1]);
        }
        std::vector<uint8_t> merged(packed.size(), 0);
        // Only the padding is copied over, the rest stays zero. The comparison then holds only if
        // the merge rewrites all the pixel bytes and leaves the padding as it was.
        for (int r = 0; r < h; ++r)
            std::memcpy(merged.data() + r * pitch + pitch - 4, packed.data() + r * pitch + pitch - 4, 4);
        c.split(merged.data(), pitch, planes, pitches, w, h, FB_MERGE);
        EXPECT_EQ(merged, packed);
    }
    // Semi-planar chroma rows.
    uint8_t pairs[8] = {1, 2, 3, 4, 5, 6, 7, 8}, first[4], second[4];
    uint8_t *const two[2] = {first, second};
    const int32_t twoPitches[2] = {4, 4};
    fb_split_pairs(pairs, 8, two, twoPitches, 4, 1, FB_SPLIT);
    EXPECT_EQ(first[2], 5);
    EXPECT_EQ(second[3], 8);
    uint8_t back[8] = {};
    fb_split_pairs(back, 8, two, twoPitches, 4, 1, FB_MERGE);
    EXPECT_EQ(std::memcmp(back, pairs, 8), 0);
}

TEST(FbLevel, LumaOnlyTransfers)
{
    // YYUV, YVYU reversed and the 16-byte groups: the luma bytes in pixel order.
    uint8_t packed[16];
    // Each byte holds its own offset, so the expected luma lists can be read directly as byte
    // positions within the packed row.
    for (int i = 0; i < 16; ++i)
        packed[i] = uint8_t(i);
    uint8_t luma[8];
    fb_luma_from_yyuv(packed, 16, luma, 8, 4, 1, FB_SPLIT);
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 4), (std::vector<uint8_t>{0, 1, 4, 5}));
    fb_luma_from_yvyu_rev(packed, 16, luma, 8, 4, 1, FB_SPLIT);
    // In the reversed layout the first pixel's luma sits at byte 2 and the second pixel's at byte
    // 0 of each four bytes.
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 4), (std::vector<uint8_t>{2, 0, 6, 4}));
    fb_luma_from_groups(packed, 16, luma, 8, 8, 1, FB_SPLIT);
    EXPECT_EQ(std::vector<uint8_t>(luma, luma + 8), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    luma[1] = 99;
    fb_luma_from_groups(packed, 16, luma, 8, 8, 1, FB_MERGE);
    EXPECT_EQ(packed[1], 99);

    // Colour: Y = (9798 R + 19235 G + 3736 B + 16384) >> 15; a change goes to all three.
    uint8_t rgb[6] = {200, 100, 50, 250, 250, 250}, y2[2];
    fb_luma_from_rgb(rgb, 6, y2, 2, 2, 1, FB_SPLIT);
    EXPECT_EQ(y2[0], (9798 * 200 + 19235 * 100 + 3736 * 50 + 16384) >> 15);
    // The merge gets no copy of the old luma, so the change has to be measured against the colours
    // still in rgb; they must not be altered between split and merge. The second pixel goes from
    // 250 to 255, and 5 is added to each of its channels.
    y2[0] += 10;
    y2[1] += 5;
    fb_luma_from_rgb(rgb, 6, y2, 2, 2, 1, FB_MERGE);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{210, 110, 60, 255, 255, 255}));
    uint8_t bgr[3] = {50, 100, 200}, yb;
    fb_luma_from_bgr(bgr, 3, &yb, 1, 1, 1, FB_SPLIT);
    EXPECT_EQ(yb, (9798 * 200 + 19235 * 100 + 3736 * 50 + 16384) >> 15);

    // RGB 5-6-5: R5 = 31, G6 = 0, B5 = 0.
    uint8_t px[2] = {0x00, 0xF8}, y565;
    fb_luma_from_rgb565(px, 2, &y565, 1, 1, 1, FB_SPLIT);
    // 78384 is 9798 × 8, because the five red bits are first widened to 31 × 8 = 248. The luma
    // comes to 74.
    EXPECT_EQ(y565, (78384 * 31 + 16384) >> 15);
    y565 = uint8_t(y565 + 16);
    fb_luma_from_rgb565(px, 2, &y565, 1, 1, 1, FB_MERGE);
    // R5 = sat(248 + 16) >> 3 = 31, G6 = 16 >> 2 = 4, B5 = 16 >> 3 = 2.
    EXPECT_EQ(px[0] | px[1] << 8, 31 << 11 | 4 << 5 | 2);
}

TEST(FbLevel, TransferAndDeinterleave)
{
    // Luma of a YUYV image through the level's window at its context, step 2.
    uint8_t image[2 * 16];
    for (int i = 0; i < 32; ++i)
        image[i] = uint8_t(i);
    fb_level level{};
    const int32_t size[2] = {3, 2};
    ASSERT_EQ(fb_level_create(nullptr, &level, FB_SAMPLE_U8, nullptr, size, 8, 2), FB_OK);
    level.context_x = 4; // no margins: the window simply starts at image column 4
    // The window starts at byte 4 × 2 = 8 of each row, so sample 2 reads byte 12 and the second
    // row starts at 16 + 8 = 24. Writing back sample 1 reaches byte 10.
    fb_level_transfer_rect(&level, FB_SPLIT, image, 16, FB_SAMPLE_U8, 2, 0);
    EXPECT_EQ(level.data[0], 8);
    EXPECT_EQ(level.data[2], 12);
    EXPECT_EQ(level.data[level.pitch], 24);
    level.data[1] = 77;
    fb_level_transfer_rect(&level, FB_MERGE, image, 16, FB_SAMPLE_U8, 2, 0);
    EXPECT_EQ(image[10], 77);
    level.context_x = 8; // at the image's width: nothing moves
    level.data[0] = 55;
    fb_level_transfer_rect(&level, FB_MERGE, image, 16, FB_SAMPLE_U8, 2, 0);
    // Column 8 of the first row would be byte 16, which already belongs to the second row. An
    // unclipped merge would have put 55 there.
    EXPECT_EQ(image[16], 16);
    fb_level_free(nullptr, &level);

    uint16_t wide[4] = {100, 200, 300, 400}, plane[2];
    // Step 2 and offset 1 count 16-bit samples and not bytes, so samples 1 and 3 are taken.
    EXPECT_EQ(fb_plane_deinterleave(reinterpret_cast<uint8_t *>(wide), 4, reinterpret_cast<uint8_t *>(plane),
                                    2, 2, 1, 2, 1, FB_SAMPLE_U16, FB_SPLIT),
              FB_OK);
    EXPECT_EQ(plane[0], 200);
    EXPECT_EQ(plane[1], 400);
    EXPECT_EQ(fb_plane_deinterleave(image, 16, image, 16, 1, 1, 2, 0, 0x30, FB_SPLIT), FB_ERR_SAMPLES);
}

// 2x resampling ---------------------------------------------------------------

TEST(FbResample, WorkedValues)
{
    std::vector<uint8_t> flat(16, 100), out(4, 0);
    fb_reduce2x(flat.data(), 4, 4, 4, 0, 2, 0, 2, out.data(), 2);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 100));

    const uint8_t dot[9] = {0, 0, 0, 0, 160, 0, 0, 0, 0};
    uint8_t r[4] = {};
    fb_reduce2x(dot, 3, 3, 3, 0, 2, 0, 2, r, 2);
    EXPECT_EQ(r[0], 40); // rows 0, 1 and columns 0, 1: (160 + 2) >> 2
    EXPECT_EQ(r[3], 40); // rows 1, 2 and columns 1, 2
    uint8_t untouched[4] = {7, 7, 7, 7};
    // An empty column range, 1 to 1, must write nothing.
    fb_reduce2x(dot, 3, 3, 3, 1, 1, 0, 2, untouched, 2);
    EXPECT_EQ(untouched[0], 7);

    const uint8_t half[2] = {10, 20};
    uint8_t full[4] = {0, 0, 0, 0};
    fb_expand2x(full, 4, 0, 4, 0, 1, half, 2, 2, 1);
    EXPECT_EQ(full[0], 10);
    EXPECT_EQ(full[1], 15);
    EXPECT_EQ(full[2], 20);
    EXPECT_EQ(full[3], 20); // the odd last column takes its left neighbour's expansion
    uint8_t detail[4] = {0, 0, 0, 0};
    const int32_t rect[4] = {0, 0, 4, 1};
    fb_expand_add(detail, 4, rect, half, 2, 2, 1);
    EXPECT_EQ(detail[1], 15);
    EXPECT_EQ(detail[2], 20);
    const uint8_t odd[2] = {10, 21};
    uint8_t rounding[2] = {}, truncating[2] = {};
    fb_expand2x(rounding, 2, 0, 2, 0, 1, odd, 2, 2, 1);
    const int32_t pair[4] = {0, 0, 2, 1};
    fb_expand_add(truncating, 2, pair, odd, 2, 2, 1);
    // fb_expand2x rounds (10 + 21 + 1) >> 1 = 16, while fb_expand_add truncates 31 >> 1 = 15.
    // Detail made by fb_expand_diff therefore has to be added back with fb_expand_add; a base from
    // fb_expand2x could be off by one.
    EXPECT_EQ(rounding[1], 16);
    EXPECT_EQ(truncating[1], 15);

    // 255 over an expansion of 0 saturates to 127, and adding it back gives 127.
    const uint8_t zero[1] = {0};
    uint8_t s[1] = {255};
    const int32_t one[4] = {0, 0, 1, 1};
    fb_expand_diff(s, 1, one, zero, 1, 1, 1);
    EXPECT_EQ(s[0], 127);
    fb_expand_add(s, 1, one, zero, 1, 1, 1);
    EXPECT_EQ(s[0], 127);
    // The wrappers ignore other sample types.
    s[0] = 200;
    // Another sample type is reported as success with the plane unchanged, so the return value
    // does not tell whether any work was done.
    EXPECT_EQ(fb_expand_diff_rect(nullptr, s, 1, 0, 1, 0, 1, zero, 1, 1, 1, FB_SAMPLE_S8), FB_OK);
    EXPECT_EQ(s[0], 200);
    EXPECT_EQ(fb_expand_diff_rect(nullptr, s, 1, 0, 1, 0, 1, zero, 1, 1, 1, FB_SAMPLE_U8), FB_OK);
    EXPECT_EQ(s[0], 127);
}

// Reference expansions straight from the rules, source taps clamped to the source.
int refExpand(const std::vector<uint8_t> &s, int sw, int sh, int X, int Y, bool rounding, bool firstOddOdd)
{
    const int x = X / 2, y = Y / 2, x1 = std::min(x + 1, sw - 1), y1 = std::min(y + 1, sh - 1);
    auto at = [&](int u, int v) { return int(s[v * sw + u]); };
    const int a = at(x, y), b = at(x1, y), c = at(x, y1), d = at(x1, y1);
    if (!rounding) {
        if (X % 2 == 0 && Y % 2 == 0)
            return a;
        if (Y % 2 == 0)
            return (a + b) >> 1;
        if (X % 2 == 0)
            return (a + c) >> 1;
        // Truncating twice is not the same as one shift of the sum. For a = 1, b = 3, c = d = 0
        // the vertical means are 0 and 1 and the result is 0, where 4 >> 2 would give 1.
        return (((a + c) >> 1) + ((b + d) >> 1)) >> 1;
    }
    if (X % 2 == 0 && Y % 2 == 0)
        return a;
    if (Y % 2 == 0)
        return (a + b + 1) >> 1;
    if (X % 2 == 0)
        return (a + c + 1) >> 1;
    // A rectangle that starts at an odd column and an odd row has its first sample computed from
    // truncated vertical means. For a = b = 1, c = d = 0 this gives 0, where the general rule
    // below gives 1.
    if (firstOddOdd)
        return (((a + c) >> 1) + ((b + d) >> 1) + 1) >> 1;
    return (a + b + c + d + 2) >> 2;
}

// Builds the weights of each axis separately and multiplies them, then divides by their real
// total, so an edge with fewer taps still averages to the right brightness. The total is 4, 8 or
// 16, and half of it is added to round to nearest.
int refReduce(const std::vector<uint8_t> &s, int sw, int sh, int x, int y, int x1, int y1)
{
    auto taps = [](int c, int last, int edgeLimit, int size, int *pos, int *wt) {
        (void)size;
        if (c == 0) {
            pos[0] = 0, pos[1] = 1, wt[0] = wt[1] = 1;
            return 2;
        }
        // The short last tap applies only when the requested range reaches the end of the source.
        // For a width of 5, x1 = 3 makes column 2 use sources 3 and 4, but x1 = 2 gives 4 < 5 and
        // column 1 keeps its three taps 1, 2 and 3.
        if (c == last && 2 * edgeLimit >= size) {
            pos[0] = 2 * c - 1, pos[1] = 2 * c, wt[0] = wt[1] = 1;
            return 2;
        }
        pos[0] = 2 * c - 1, pos[1] = 2 * c, pos[2] = 2 * c + 1, wt[0] = 1, wt[1] = 2, wt[2] = 1;
        return 3;
    };
    int px[3], wx[3], py[3], wy[3];
    const int nx = taps(x, x1 - 1, x1, sw, px, wx), ny = taps(y, y1 - 1, y1, sh, py, wy);
    int sum = 0, total = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            sum += wx[i] * wy[j] * s[std::min(py[j], sh - 1) * sw + std::min(px[i], sw - 1)];
            total += wx[i] * wy[j];
        }
    return (sum + total / 2) / total;
}

TEST(FbResample, KernelsMatchTheRulesOnRandomPlanes)
{
    std::mt19937 rng(21);
    for (int trial = 0; trial < 40; ++trial) {
        const int sw = 1 + int(rng() % 40), sh = 1 + int(rng() % 30);
        std::vector<uint8_t> src(sw * sh);
        for (uint8_t &v : src)
            v = uint8_t(rng());
        // Reduction of a rectangle of the half-resolution grid.
        const int cw = (sw + 1) / 2, ch = (sh + 1) / 2;
        // The first output column and row read sources 0 and 1, so the reduction is only tried on
        // planes at least two samples wide and high.
        if (sw >= 2 && sh >= 2) {
            // The end is drawn from x0 + 1 up to cw, so the rectangle is never empty and never
            // passes the grid.
            const int x0 = int(rng() % cw), x1 = x0 + 1 + int(rng() % (cw - x0));
            const int y0 = int(rng() % ch), y1 = y0 + 1 + int(rng() % (ch - y0));
            std::vector<uint8_t> out(cw * ch, 0);
            fb_reduce2x(src.data(), sw, sw, sh, x0, x1, y0, y1, out.data(), cw);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    ASSERT_EQ(out[y * cw + x], refReduce(src, sw, sh, x, y, x1, y1))
                        << "reduce " << sw << "x" << sh << " at " << x << "," << y;
        }
        // Expansions of a rectangle of the full-resolution grid.
        const int fw = 2 * sw, fh = 2 * sh;
        const int X0 = int(rng() % fw), X1 = X0 + 1 + int(rng() % (fw - X0));
        const int Y0 = int(rng() % fh), Y1 = Y0 + 1 + int(rng() % (fh - Y0));
        std::vector<uint8_t> full(fw * fh);
        for (uint8_t &v : full)
            v = uint8_t(rng());
        // The difference is formed in place, which is why diff starts as a copy of full; full
        // itself stays intact for computing the expected values.
        std::vector<uint8_t> rounded(fw * fh, 0), diff = full;
        fb_expand2x(rounded.data(), fw, X0, X1, Y0, Y1, src.data(), sw, sw, sh);
        const int32_t rect[4] = {X0, Y0, X1, Y1};
        fb_expand_diff(diff.data(), fw, rect, src.data(), sw, sw, sh);
        std::vector<uint8_t> added = diff;
        fb_expand_add(added.data(), fw, rect, src.data(), sw, sw, sh);
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X) {
                const bool first = X == X0 && Y == Y0 && X0 % 2 && Y0 % 2;
                ASSERT_EQ(rounded[Y * fw + X], refExpand(src, sw, sh, X, Y, true, first)) << X << "," << Y;
                const int e = refExpand(src, sw, sh, X, Y, false, false);
                // The sum e + d gives back the original sample unless the difference was cut. For
                // a sample of 0 over an expansion of 200, d is -128 and the add yields 72.
                const int d = std::max(-128, std::min(127, full[Y * fw + X] - e));
                ASSERT_EQ(int8_t(diff[Y * fw + X]), d) << X << "," << Y;
                ASSERT_EQ(added[Y * fw + X], std::max(0, std::min(255, e + d))) << X << "," << Y;
            }
    }
}

} // namespace
