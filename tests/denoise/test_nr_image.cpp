/*
 * Exercises the nr_image record functions with small images whose byte positions can be worked out
 * by hand. An offscreen image or an allocation yields a record whose format is a small index;
 * nr_image_layout returns a record with the layout word in its place, and the plane, copy and
 * pixel calls are then given that laid-out record. Records refer to pixels through a buffer or
 * plane pointers, so several records may share one block, and writes through one show in another.
 * Failures are checked as exact negative codes: -2 for bad arguments such as null, size or range,
 * -101 for formats that are unsupported or do not match.
 */
#include "iqimageconversion.h"
#include "nr_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ImageRecords, OffscreenFormatsBecomeRecords)
{
    // Only the addresses of these rows matter; no test here reads or writes the pixels.
    uint8_t pixels[4][64];
    struct Case
    {
        uint32_t external;
        uint32_t index;
        uint32_t word;
        int planes; // 0: one packed buffer
    } cases[] = {
        {0x401, 4, 0x13, 0},        {0x501, 12, 0x20000013, 0}, {0x503, 2, 0x21000013, 0},
        {0x601, 10, 0x50000013, 3}, {0x801, 8, 0x51000013, 2},  {0x802, 14, 0x52800013, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.external);
        IQOffscreenImage src{};
        src.format = c.external;
        src.width = 8;
        src.height = 6;
        // All four planes get a pointer and a distinct pitch, more than any listed format uses, so
        // a converter that copied surplus planes would fail the null and zero checks below.
        for (int i = 0; i < 4; ++i) {
            src.plane[i] = pixels[i];
            src.pitch[i] = 20 + i;
        }
        nr_image img{};
        ASSERT_EQ(nr_image_from_offscreen(&src, &img), 0);
        EXPECT_EQ(img.width, 8);
        EXPECT_EQ(img.height, 6);
        EXPECT_EQ(img.format, c.index);
        if (c.planes == 0) {
            EXPECT_EQ(img.buffer, pixels[0]);
            EXPECT_EQ(img.pitches[0], 20);
            EXPECT_EQ(img.planes[0], nullptr);
        } else {
            EXPECT_EQ(img.buffer, nullptr);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(img.planes[i], i < c.planes ? pixels[i] : nullptr) << i;
                EXPECT_EQ(img.pitches[i], i < c.planes ? 20 + i : 0) << i;
            }
        }
        // Layout changes the format in the returned record and carries the pitches over; img
        // itself still holds the index.
        const nr_image laid = nr_image_layout(&img);
        EXPECT_EQ(laid.format, c.word);
        EXPECT_EQ(laid.pitches[0], img.pitches[0]);
    }

    IQOffscreenImage other{};
    other.format = 0x701;
    nr_image img{};
    EXPECT_EQ(nr_image_from_offscreen(&other, &img), -101);
    EXPECT_EQ(nr_image_from_offscreen(nullptr, &img), -2);

    // Indices outside 1..14 or without a word lay out to 0.
    for (uint32_t index : {0u, 1u, 5u, 13u, 15u, 0x501u}) {
        // Indices 1, 5 and 13 are in range but have no word, while 0, 15 and 0x501 are out of
        // range. The last is an offscreen format code, valid for nr_image_from_offscreen but not
        // as an index.
        nr_image r{};
        r.format = index;
        EXPECT_EQ(nr_image_layout(&r).format, 0u) << index;
    }
}

TEST(ImageRecords, EngineI420RecordKeepsItsThreePlanes)
{
    // The record made from rec points into rec's pixels, so rec has to outlive it.
    IQOffscreenImagePtr rec(offscreenCreate(IQ_OFFSCREEN_I420, 16, 8));
    ASSERT_TRUE(rec);
    nr_image img{};
    ASSERT_EQ(nr_image_from_offscreen(rec.get(), &img), 0);
    img = nr_image_layout(&img);
    ASSERT_EQ(nr_image_planes(&img), 0);
    // Luma takes 16 * 8 = 128 bytes and each chroma plane 8 * 4 = 32, which puts the second plane
    // at offset 128 and the third at 160.
    EXPECT_EQ(img.planes[1], rec->plane[0] + 16 * 8);
    EXPECT_EQ(img.planes[2], rec->plane[0] + 16 * 8 + 8 * 4);
    EXPECT_EQ(img.pitches[1], 8);
    EXPECT_EQ(img.planes[3], nullptr);
}

TEST(ImageRecords, PlanesDerivedFromTheBuffer)
{
    static uint8_t block[4096];
    struct Case
    {
        const char *name;
        uint32_t word;
        int status;
        // For the 20 x 10 image, I420 luma takes 200 bytes and the first chroma plane 10 * 5 = 50,
        // so the last plane starts at 250. NV21 keeps the preset pitch of 24, which moves its
        // chroma plane to 24 * 10 = 240 instead of 200.
        ptrdiff_t offsets[3]; // -1: null
        int pitches[3];
    } cases[] = {
        {"I420", NR_LAYOUT_I420, 0, {0, 20 * 10, 20 * 10 + 10 * 5}, {20, 10, 10}},
        {"NV21", NR_LAYOUT_NV21, 0, {0, 24 * 10, -1}, {24, 24, 0}},
        {"planar 444", 0x10000013u, 0, {0, 200, 400}, {20, 20, 20}},
        {"one component", 0x10000011u, 0, {0, -1, -1}, {20, 0, 0}},
        {"planar 4:2:2 class", 0x31000013u, -101, {-1, -1, -1}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nr_image img{};
        img.width = 20;
        img.height = 10;
        img.format = c.word;
        img.buffer = block;
        img.pitches[0] = 24; // kept only by the semi-planar rule
        ASSERT_EQ(nr_image_planes(&img), c.status);
        if (c.status != 0)
            continue;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(img.planes[i], c.offsets[i] < 0 ? nullptr : block + c.offsets[i]) << i;
            // A plane that ends up null has no pitch check, so the zeros in those table entries
            // are placeholders.
            if (c.offsets[i] >= 0)
                EXPECT_EQ(img.pitches[i], c.pitches[i]) << i;
        }
    }

    // With plane 0 set, only the unused pointers are cleared.
    nr_image semi{};
    semi.format = NR_LAYOUT_NV12;
    for (int i = 0; i < 4; ++i)
        semi.planes[i] = block + i;
    // No buffer or size is set: a non-null plane 0 is enough, and plane 1 is kept as given rather
    // than derived.
    ASSERT_EQ(nr_image_planes(&semi), 0);
    EXPECT_EQ(semi.planes[1], block + 1);
    EXPECT_EQ(semi.planes[2], nullptr);
    EXPECT_EQ(semi.planes[3], nullptr);

    // A packed layout succeeds without deriving planes; its pixels stay reachable through buffer
    // alone.
    nr_image packed{};
    packed.format = NR_LAYOUT_YUYV;
    packed.buffer = block;
    EXPECT_EQ(nr_image_planes(&packed), 0);
    EXPECT_EQ(packed.planes[0], nullptr);

    // With neither a buffer nor plane 0 there is nothing to derive from, hence -2; a zero layout
    // word is rejected as a format with -101.
    nr_image empty{};
    empty.format = NR_LAYOUT_I420;
    EXPECT_EQ(nr_image_planes(&empty), -2);
    empty.format = 0;
    EXPECT_EQ(nr_image_planes(&empty), -101);
}

TEST(ImageRecords, WholeImageCopy)
{
    // YUYV of width 6 copies 12 bytes a row, whatever the pitches.
    std::vector<uint8_t> a(20 * 3), b(16 * 3, 0xCC);
    // The source bytes run from 0 to 59, so none can be mistaken for the 0xCC fill that marks
    // untouched destination padding.
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = uint8_t(i);
    nr_image src{}, dst{};
    src.width = dst.width = 6;
    src.height = dst.height = 3;
    src.format = dst.format = NR_LAYOUT_YUYV;
    src.buffer = a.data();
    src.pitches[0] = 20;
    dst.buffer = b.data();
    dst.pitches[0] = 16;
    ASSERT_EQ(nr_image_copy(&src, &dst), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(b[y * 16 + x], x < 12 ? a[y * 20 + x] : 0xCC) << x << ", " << y;
    // Copying a record onto itself counts as success.
    EXPECT_EQ(nr_image_copy(&src, &src), 0);

    // I420 into NV21: refused, nothing copied.
    IQOffscreenImagePtr i420(offscreenCreate(IQ_OFFSCREEN_I420, 8, 4)),
        nv21(offscreenCreate(IQ_OFFSCREEN_NV21, 8, 4));
    // An 8 x 4 image in either format holds 32 luma and 16 chroma bytes, 48 in one run from plane
    // 0.
    std::memset(i420->plane[0], 1, 48);
    std::memset(nv21->plane[0], 2, 48);
    nr_image ri{}, rn{};
    ASSERT_EQ(nr_image_from_offscreen(i420.get(), &ri), 0);
    ASSERT_EQ(nr_image_from_offscreen(nv21.get(), &rn), 0);
    ri = nr_image_layout(&ri);
    rn = nr_image_layout(&rn);
    EXPECT_EQ(nr_image_copy(&ri, &rn), -101);
    // The first luma byte and the last chroma byte both keep their fill, so the format check comes
    // before any plane is written.
    EXPECT_EQ(nv21->plane[0][0], 2);
    EXPECT_EQ(nv21->plane[0][47], 2);

    // Semi-planar: luma and the w x h/2 chroma plane, each with its own pitch.
    IQOffscreenImagePtr other(offscreenCreate(IQ_OFFSCREEN_NV21, 8, 4));
    nr_image ro{};
    ASSERT_EQ(nr_image_from_offscreen(other.get(), &ro), 0);
    ro = nr_image_layout(&ro);
    // Values reach 3 * 47 = 141 without wrapping, so all 48 bytes differ and a misplaced row or
    // plane shows up in the comparison.
    for (int i = 0; i < 48; ++i)
        nv21->plane[0][i] = uint8_t(3 * i);
    ASSERT_EQ(nr_image_copy(&rn, &ro), 0);
    EXPECT_EQ(std::memcmp(other->plane[0], nv21->plane[0], 48), 0);

    // Same format and pixels as ro, but a width of 6 against 8: differing sizes give -2, not the
    // format code.
    nr_image small = ro;
    small.width = 6;
    EXPECT_EQ(nr_image_copy(&rn, &small), -2);
}

TEST(ImageHelpers, AllocateCloneAndFree)
{
    struct Case
    {
        uint32_t index;
        int w, h, status;
        // Expected pitches fit rounding up to a multiple of 4: 5 pixels of 3 bytes make 15, stored
        // as 16, and NV21 width 10 becomes 12. I420 of width 12, with a half width of 6, is
        // refused with -103.
        int pitches[3];
    } cases[] = {
        {NR_INDEX_444, 5, 3, 0, {16, 0, 0}},
        {NR_INDEX_YUYV, 6, 3, 0, {12, 0, 0}},
        {NR_INDEX_UYVY, 6, 2, 0, {12, 0, 0}},
        {NR_INDEX_I420, 16, 6, 0, {16, 8, 8}},
        {NR_INDEX_I420, 12, 6, -103, {}},
        {NR_INDEX_NV21, 10, 6, 0, {12, 12, 0}},
        {5, 8, 8, -101, {}},
        {NR_INDEX_NV12, 0, 8, -2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " " << c.w << " x " << c.h);
        nr_image img{};
        ASSERT_EQ(nr_image_alloc(nullptr, c.index, c.w, c.h, &img), c.status);
        if (c.status != 0)
            continue;
        EXPECT_EQ(img.format, c.index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(img.pitches[i], c.pitches[i]) << i;
        // Fill through the pixel helper, clone, and compare pixel by pixel.
        nr_image laid = nr_image_layout(&img);
        // Y is x + 10 * y, and U and V are both x + y. Where pixels share chroma, later writes
        // replace earlier ones, so the check below compares the two images instead of recomputing
        // the values.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(nr_image_pixel_set(&laid, x, y, uint32_t(0x10000 * (x + 10 * y) + 0x101 * (x + y))),
                          0);
        nr_image copy{};
        ASSERT_EQ(nr_image_clone(nullptr, &laid, &copy), 0);
        // The clone keeps the layout word, so it can go straight to the pixel helpers without
        // another layout call.
        EXPECT_EQ(copy.format, laid.format);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint32_t p = 0, q = 0;
                ASSERT_EQ(nr_image_pixel_get(&laid, x, y, &p), 0);
                ASSERT_EQ(nr_image_pixel_get(&copy, x, y, &q), 0);
                ASSERT_EQ(p, q) << x << ", " << y;
            }
        // The clone and its source are freed separately. The laid record shares img's buffer, so
        // it gets no free of its own and must not be used afterwards.
        nr_image_free(nullptr, &copy);
        nr_image_free(nullptr, &img);
        EXPECT_EQ(img.buffer, nullptr);
    }
    nr_image_free(nullptr, nullptr);
}

TEST(ImageHelpers, PixelAccessPerLayout)
{
    // Pixel (3, 1) of a 4 x 2 image set to Y 0xA1, U 0xB2, V 0xC3: where the bytes land.
    struct Case
    {
        uint32_t index;
        // In YUYV, row 1 starts at byte 8 and pixels 2 and 3 share bytes 4 to 7 of it, giving U at
        // 5, Y at 6 and V at 7. In NV12, chroma follows 8 luma bytes, and the second pair sits at
        // 8 + 2 and 8 + 3.
        ptrdiff_t y, u, v; // byte offsets into the block
        size_t bytes;
    } cases[] = {
        {NR_INDEX_444, 12 + 9, 12 + 10, 12 + 11, 24}, {NR_INDEX_YUYV, 8 + 6, 8 + 5, 8 + 7, 16},
        {NR_INDEX_UYVY, 8 + 7, 8 + 4, 8 + 6, 16},     {NR_INDEX_NV12, 4 + 3, 8 + 2, 8 + 3, 12},
        {NR_INDEX_NV21, 4 + 3, 8 + 3, 8 + 2, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        nr_image img{};
        ASSERT_EQ(nr_image_alloc(nullptr, c.index, 4, 2, &img), 0);
        std::memset(img.buffer, 0, c.bytes);
        nr_image laid = nr_image_layout(&img);
        ASSERT_EQ(nr_image_pixel_set(&laid, 3, 1, 0xA1B2C3), 0);
        EXPECT_EQ(img.buffer[c.y], 0xA1);
        EXPECT_EQ(img.buffer[c.u], 0xB2);
        EXPECT_EQ(img.buffer[c.v], 0xC3);
        uint32_t value = 0;
        EXPECT_EQ(nr_image_pixel_get(&laid, 2, 1, &value), 0); // shares the chroma
        // The mask drops Y. In the 444 layout pixel 2 has its own chroma, still zero from the
        // memset.
        EXPECT_EQ(value & 0xFFFF, c.index == NR_INDEX_444 ? 0u : 0xB2C3u);
        EXPECT_EQ(nr_image_pixel_get(&laid, 4, 1, &value), -2);
        nr_image_free(nullptr, &img);
    }
}

TEST(ImageHelpers, SubImageAndOffsetScale)
{
    nr_image img{};
    ASSERT_EQ(nr_image_alloc(nullptr, NR_INDEX_I420, 16, 8, &img), 0);
    nr_image laid = nr_image_layout(&img);
    // Chroma depends on x / 2 and y / 2, so the four pixels sharing a sample write the same value
    // and the order of writes does not matter. Y peaks at 15 + 16 * 7 = 127.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            nr_image_pixel_set(&laid, x, y, uint32_t((x + 16 * y) << 16 | (x / 2 + 40) << 8 | (y / 2 + 80)));
    nr_image sub{};
    ASSERT_EQ(nr_image_sub(&laid, 4, 2, 8, 4, &sub), 0);
    uint32_t a = 0, b = 0;
    // Pixel (3, 1) of the sub-image is (4 + 3, 2 + 1) = (7, 3) of the whole.
    ASSERT_EQ(nr_image_pixel_get(&sub, 3, 1, &a), 0);
    ASSERT_EQ(nr_image_pixel_get(&laid, 7, 3, &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(nr_image_sub(&laid, 3, 2, 4, 4, &sub), -2);  // off the chroma grid
    EXPECT_EQ(nr_image_sub(&laid, 10, 2, 8, 4, &sub), -2); // past the edge

    // ((v * scale + 128) >> 8) + offset, clamped; in place.
    struct Case
    {
        int offset, scale;
        // Scale 256 leaves values unchanged. With offset -50, Y and U clamp to 0 and V becomes 30,
        // or 0x1E. With 200 and 512, Y gives 2 + 200 = 0xCA, while U at 280 and V at 360 clamp to
        // 0xFF.
        uint32_t expected; // pixel (1, 0): Y 1, U 40, V 80
    } cases[] = {{0, 256, 0x012850},
                 {10, 256, 0x0B325A},
                 {0, 512, 0x0250A0},
                 {-50, 256, 0x00001E},
                 {200, 512, 0xCAFFFF}};
    for (const Case &c : cases) {
        nr_image copy{};
        // The operation overwrites its input, so each case starts from a fresh clone.
        ASSERT_EQ(nr_image_clone(nullptr, &laid, &copy), 0);
        ASSERT_EQ(nr_image_offset_scale(&copy, &copy, c.offset, c.scale), 0);
        uint32_t v = 0;
        nr_image_pixel_get(&copy, 1, 0, &v);
        EXPECT_EQ(v, c.expected) << c.offset << " " << c.scale;
        nr_image_free(nullptr, &copy);
    }
    // Equal size but NV12 against I420: the scaler does not convert between layouts.
    nr_image other{};
    ASSERT_EQ(nr_image_alloc(nullptr, NR_INDEX_NV12, 16, 8, &other), 0);
    nr_image otherLaid = nr_image_layout(&other);
    EXPECT_EQ(nr_image_offset_scale(&laid, &otherLaid, 0, 256), -101);
    nr_image_free(nullptr, &other);
    nr_image_free(nullptr, &img);
}

} // namespace
