/*
 * Checks the building blocks that work on a face before any pixel is healed: its search area and
 * work size, its outline points, the map record, and the fill, resize, dilate and mark steps on
 * byte planes. The geometry tests chain their calls, because the work size is derived from the
 * search rectangle and the ratio found before it. The plane tests draw their input as text rows,
 * run an operation on the raw bytes and then count values. Later checks in a test may read what
 * earlier calls left in the plane, so their order matters.
 */
#include "enginecorefixtures.h"
#include "fb_blemish_fill.h"
#include "fb_blemish_records.h"
#include "fb_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using corefixture::sameRect;

namespace {

// Spells the rectangle out for failure messages, since a failed sameRect check alone shows none of
// the coordinates.
std::string text(const fb_rect &r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

TEST(FbBlemishRecords, WorkRatioSearchRectangleAndWorkSize)
{
    struct Case
    {
        fb_rect face;
        int imageWidth, imageHeight, maskScale;
        // Fixed point with 16 fraction bits: the larger side over 300, held at 65536 or more, and
        // 0 for a skipped face. A side of 200 would give 43690 and is therefore raised to 65536.
        int32_t ratio;
        // The margin comes from the face width and is applied on both axes. The 20 × 400 face has
        // margin 2, so its bottom 400 + 2 = 402 rounds up to 408 at alignment 4 × 2 = 8; a margin
        // taken from the height would be 41 and lead to 448.
        fb_rect search;
        int32_t workWidth, workHeight;
    };
    // Margin ((w × 92668 >> 16) / 2 - w / 2) / 2: 200 → 20, 600 → 62, 150 → 15, 300 → 31.
    const Case cases[] = {
        // Work ratio 1: the work size is the search rectangle's size.
        {{400, 300, 600, 500}, 1000, 800, 4, 65536, {368, 272, 624, 528}, 256, 256},
        // Ratio 2 (600 / 300); alignment 4 × 8 = 32.
        {{1000, 1000, 1600, 1600}, 4000, 3000, 8, 131072, {928, 928, 1664, 1664}, 368, 368},
        // At most 150 × 150: skipped, no work size.
        {{100, 100, 250, 250}, 1000, 800, 4, 0, {80, 80, 272, 272}, 0, 0},
        // At the image corner: clipped to 0 and to the image size, which is no multiple of 16.
        {{0, 0, 300, 300}, 310, 305, 4, 65536, {0, 0, 310, 305}, 310, 305},
        // Alignment rounds outwards: left 51 - 31 = 20 down to 16, right 351 + 31 = 382 up to 384.
        {{51, 51, 351, 351}, 1000, 1000, 4, 65536, {16, 16, 384, 384}, 368, 368},
        // Narrow and tall: the larger side sets the ratio (400 / 300).
        {{100, 0, 120, 400}, 1000, 1000, 2, 87381, {96, 0, 128, 408}, 24, 306},
        // A side below 1 skips the face.
        {{100, 100, 100, 500}, 1000, 1000, 2, 0, {96, 96, 104, 504}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(text(c.face));
        EXPECT_EQ(fb_blemish_work_ratio(&c.face), c.ratio);
        fb_rect search{};
        fb_blemish_search_rect(&c.face, c.imageWidth, c.imageHeight, c.maskScale, &search);
        EXPECT_TRUE(sameRect(search, c.search)) << text(search);
        // Starting at -1 proves that the zeros expected for ratio 0 are written by the call and
        // not left over.
        int32_t w = -1, h = -1;
        fb_blemish_work_size(&search, c.ratio, &w, &h);
        EXPECT_EQ(w, c.workWidth);
        EXPECT_EQ(h, c.workHeight);
    }
}

TEST(FbBlemishRecords, LargeFacesStayInRange)
{
    // w × 92668 leaves int32 above 23,170; the margin is still about a tenth.
    const fb_rect face{0, 0, 40000, 40000};
    fb_rect search{};
    fb_blemish_search_rect(&face, 100000, 100000, 1, &search);
    // 40000 × 92668 >> 16 = 56560; half is 28280, less 20000 is 8280, and half of that is 4140.
    // 44140 is already a multiple of 4, so alignment adds nothing.
    EXPECT_EQ(search.right, 44140); // margin 4140
    EXPECT_EQ(fb_blemish_work_ratio(&face), 40000LL * 65536 / 300);
    int32_t w = 0, h = 0;
    // The work size needs 64-bit arithmetic too: 44140 << 16 is 2892759040, beyond the int32
    // limit.
    fb_blemish_work_size(&search, fb_blemish_work_ratio(&face), &w, &h);
    EXPECT_EQ(w, 331); // (44140 << 16) / 8738133
    EXPECT_EQ(h, w);
}

TEST(FbBlemishRecords, KeyPointsFromBothOutlineLayouts)
{
    // Each point carries its own index, as x - 1000 and 2000 - y, so an output slot reveals which
    // outline point it was copied from.
    fk_outline outline{};
    for (int i = 0; i < FK_OUTLINE_POINTS; ++i)
        outline.points[i] = fk_point{1000 + i, 2000 - i};
    // Nose base: rounded midpoint of 67 and 70, also for negative coordinates.
    outline.points[67] = fk_point{10, -3};
    outline.points[70] = fk_point{13, -6};
    outline.count = 95;
    fk_point out[16];
    ASSERT_EQ(fb_blemish_points_from_outline(&outline, out), FB_OK);
    const int from95[16] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84, -1, 3, 15, 9};
    for (int i = 0; i < 16; ++i) {
        // Slot 12 is computed from two points and has no single source index, so it is checked
        // separately below.
        if (from95[i] < 0)
            continue;
        EXPECT_EQ(out[i].x, 1000 + from95[i]) << i;
        EXPECT_EQ(out[i].y, 2000 - from95[i]) << i;
    }
    EXPECT_EQ(out[12].x, 12); // (10 + 13 + 1) / 2
    EXPECT_EQ(out[12].y, -4); // (-3 - 6 + 1) / 2, truncating

    outline.count = 16;
    ASSERT_EQ(fb_blemish_points_from_outline(&outline, out), FB_OK);
    const int from16[16] = {0, 3, 4, 7, 1, 2, 5, 6, 8, 9, 10, 11, 15, 12, 13, 14};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i].x, 1000 + from16[i]) << i;
    EXPECT_EQ(out[12].x, 1015); // the nose is the short layout's point 15

    // 94 and 96 lie on either side of an accepted count, so the count must match a layout exactly;
    // a larger outline is not cut down to fit.
    for (int count : {0, 4, 94, 96}) {
        outline.count = count;
        fk_point untouched[16] = {};
        EXPECT_EQ(fb_blemish_points_from_outline(&outline, untouched), FB_ERR_OUTLINE_COUNT) << count;
        EXPECT_EQ(untouched[0].x, 0);
    }
    EXPECT_EQ(fb_blemish_points_from_outline(nullptr, out), FB_ERR_NULL);
}

TEST(FbBlemishRecords, MapFreeClearsTheRecord)
{
    fb_blemish_map map{};
    map.map = static_cast<uint8_t *>(fb_mem_alloc(nullptr, 16));
    map.gradient = static_cast<uint16_t *>(fb_mem_alloc(nullptr, 32));
    map.ratio = 65536;
    // The buffers go back through the same null handle they were allocated with. Clearing the
    // pointers keeps a later free from releasing them twice.
    fb_blemish_map_free(nullptr, &map);
    EXPECT_EQ(map.map, nullptr);
    EXPECT_EQ(map.gradient, nullptr);
    EXPECT_EQ(map.ratio, 0);
    fb_blemish_map_free(nullptr, nullptr);
}

// Plane of text rows: '.' 0, '#' value 7, digits as themselves.
struct TextPlane
{
    // The first row sets the width, so the list must not be empty and no later row may be shorter.
    TextPlane(std::initializer_list<const char *> rows)
    {
        h = int(rows.size());
        w = int(std::strlen(*rows.begin()));
        // Rounds up to a multiple of 4, so 7 columns get a pitch of 8. Code that confuses width
        // with pitch then reads the wrong pixels.
        pitch = (w + 3) & ~3;
        data.assign(size_t(pitch) * h, 0);
        int y = 0;
        for (const char *r : rows) {
            for (int x = 0; x < w; ++x)
                at(x, y) = r[x] == '#' ? 7 : r[x] == '.' ? 0 : uint8_t(r[x] - '0');
            ++y;
        }
    }
    uint8_t &at(int x, int y) { return data[size_t(y) * pitch + x]; }
    int count(int v)
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += at(x, y) == v;
        return n;
    }
    int w, h, pitch;
    std::vector<uint8_t> data;
};

TEST(FbBlemishFill, FloodFillIsFourConnectedWithABoxRelativeToTheSeed)
{
    TextPlane p({"##....#", ".##...#", "..#.#..", "..##...", "#......"});
    std::vector<fk_point> buffer(64);
    int count = -1;
    fb_rect box{};
    const int n =
        fb_flood_fill(p.data.data(), p.pitch, p.w, p.h, buffer.data(), 64, &count, 7, 9, &box, 2, 2);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(p.count(9), 7);
    EXPECT_EQ(p.at(4, 2), 7); // diagonal only: not reached
    // Right and bottom are exclusive: the group spans columns 0 to 3, so with the seed at column 2
    // the box runs from 0 - 2 = -2 to 3 + 1 - 2 = 2.
    EXPECT_TRUE(sameRect(box, fb_rect{-2, -2, 2, 2})) << text(box);
    EXPECT_EQ(p.count(FB_FILL_WAITING), 0);

    // Seeds that fill nothing: another value, outside, value 254, newValue equal to value.
    EXPECT_EQ(fb_flood_fill(p.data.data(), p.pitch, p.w, p.h, buffer.data(), 64, &count, 7, 9, &box, 0, 2),
              0);
    // The count and box still held the first fill's results, so a refused seed has to reset both.
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(sameRect(box, fb_rect{0, 0, 0, 0}));
    EXPECT_EQ(
        fb_flood_fill(p.data.data(), p.pitch, p.w, p.h, buffer.data(), 64, nullptr, 7, 9, nullptr, 7, 0), 0);
    EXPECT_EQ(
        fb_flood_fill(p.data.data(), p.pitch, p.w, p.h, buffer.data(), 64, nullptr, 254, 9, nullptr, 0, 0),
        0);
    // This seed lies in the separate group at the right edge, which still holds 7, so only the
    // equal values can stop the fill.
    EXPECT_EQ(
        fb_flood_fill(p.data.data(), p.pitch, p.w, p.h, buffer.data(), 64, nullptr, 7, 7, nullptr, 6, 0), 0);
    EXPECT_EQ(p.at(6, 0), 7);
}

TEST(FbBlemishFill, FloodFillStopsTakingPixelsAtItsCapacity)
{
    TextPlane p({"######", "######", "######"});
    std::vector<fk_point> buffer(8);
    for (int capacity : {3, 4, 8}) {
        // Filling changes the plane, so each capacity starts from a fresh copy of all 18 pixels.
        TextPlane q = p;
        const int n = fb_flood_fill(q.data.data(), q.pitch, q.w, q.h, buffer.data(), capacity, nullptr, 7, 1,
                                    nullptr, 0, 0);
        SCOPED_TRACE(capacity);
        // Every pixel taken is written and none is left waiting.
        EXPECT_EQ(q.count(1), n);
        EXPECT_EQ(q.count(FB_FILL_WAITING), 0);
        EXPECT_EQ(q.count(7), 18 - n);
        // The number taken stays below the capacity, and a capacity of 3 takes nothing at all.
        EXPECT_LT(n, capacity == 3 ? 1 : capacity);
    }
}

TEST(FbBlemishFill, NearestResizeDilationAndMarking)
{
    // 4 → 3 columns: step ((4 << 16) + 0x8000) / 3 = 98304, columns 0, 1, 3.
    const uint8_t src[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    uint8_t dst[8][8] = {};
    fb_mask_resize_nearest(&src[0][0], 4, 4, 2, &dst[0][0], 8, 3, 5);
    EXPECT_EQ(dst[0][0], 10);
    EXPECT_EQ(dst[0][1], 20);
    EXPECT_EQ(dst[0][2], 40);
    // 2 → 5 rows: step 32768, rows 0, 0, 1, 1 and 2 clamped to the last row.
    EXPECT_EQ(dst[1][0], 10);
    EXPECT_EQ(dst[2][0], 50);
    EXPECT_EQ(dst[4][2], 80);
    // Equal sizes copy.
    fb_mask_resize_nearest(&src[0][0], 4, 4, 2, &dst[0][0], 8, 4, 2);
    EXPECT_EQ(dst[1][2], 70);
    // Column 3 was outside the three-column result above and still held 0, so 40 can only come
    // from this copy.
    EXPECT_EQ(dst[0][3], 40);

    TextPlane p({"3.....", "......", "..3...", "......", ".....3"});
    ASSERT_EQ(fb_dilate_value(nullptr, p.data.data(), p.pitch, p.w, p.h, 3), FB_OK);
    // Only the interior pixel spreads; the border pixels and the zeros become 255.
    EXPECT_EQ(p.count(3), 9);
    EXPECT_EQ(p.count(255), 30 - 9);
    EXPECT_EQ(p.at(1, 1), 3);
    EXPECT_EQ(p.at(3, 3), 3);
    EXPECT_EQ(p.at(0, 0), 255);

    TextPlane dstPlane({"111111", "111111", "111111", "111111", "111111"});
    // Only pixels where the source holds 3 are overwritten; the nine dilated ones become 9 in the
    // destination.
    fb_mark_value(p.data.data(), p.pitch, 3, dstPlane.data.data(), dstPlane.pitch, p.w, p.h, 9);
    EXPECT_EQ(dstPlane.count(9), 9);
    EXPECT_EQ(dstPlane.at(2, 2), 9);
}

} // namespace
