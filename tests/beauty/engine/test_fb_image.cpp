/*
 * Pins down the pixel layouts, plane arithmetic and number helpers of the fb code with GoogleTest.
 * The image tests build a record over stack bytes or allocate a block, write known bytes, and
 * compare what pixel reads and copies give back. A pixel read returns luma in bits 16 to 23 with
 * the two chroma bytes below it, so one integer comparison covers all three components. Plane
 * pointers come from binding: raw records go through fb_image_bind_planes, while ImageBuffer keeps
 * its own record unbound and hands out views that are already bound. The tests share helpers and a
 * layout list but no mutable state.
 */
#include "fb_formats.h"
#include "fb_image.h"
#include "fb_imagebuffer.h"
#include "fb_numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Wraps caller memory as a one-row packed image without copying it, so row must outlive the record
// and hold 2 * width bytes. The record is zeroed first, which leaves the plane pointers null.
fb_image packedRow(uint8_t *row, uint32_t format, int width)
{
    fb_image img{};
    img.width = width;
    img.height = 1;
    img.pitch[0] = 2 * width;
    img.data = row;
    img.format = format;
    return img;
}

TEST(FbImage, PackedPixelReadsFollowEachByteOrder)
{
    // Every byte value is distinct, so a read that picks the wrong byte cannot match by accident.
    // Two pixels share four bytes: the first pair is bytes 0 to 3, the second bytes 4 to 7.
    uint8_t row[8] = {0x10, 0x80, 0x20, 0x90, 0x30, 0x81, 0x40, 0x91};
    struct Case
    {
        uint32_t format;
        int x;
        // Worked cases for x = 3: YUYV takes luma from byte 6 and chroma from bytes 5 and 7,
        // giving 0x408191; YYUV takes luma from byte 5 and chroma from bytes 6 and 7, giving
        // 0x814091. In YVYU_REV the two lumas of a pair are swapped, so x = 0 reads byte 2 and x =
        // 1 reads byte 0.
        uint32_t pixel;
    } cases[] = {
        {FB_FMT_YUYV, 3, 0x408191u},     {FB_FMT_YUYV, 2, 0x308191u},     {FB_FMT_YUYV, 0, 0x108090u},
        {FB_FMT_YVYU_REV, 0, 0x209080u}, {FB_FMT_YVYU_REV, 1, 0x109080u}, {FB_FMT_YVYU_REV, 2, 0x409181u},
        {FB_FMT_UYVY, 0, 0x801020u},     {FB_FMT_UYVY, 1, 0x901020u},     {FB_FMT_UYVY, 3, 0x913040u},
        {FB_FMT_YYUV, 0, 0x102090u},     {FB_FMT_YYUV, 1, 0x802090u},     {FB_FMT_YYUV, 3, 0x814091u},
    };
    for (const Case &c : cases) {
        const fb_image img = packedRow(row, c.format, 4);
        EXPECT_EQ(fb_image_get_pixel(&img, c.x, 0), c.pixel) << std::hex << c.format << " x " << c.x;
    }
    // An unknown format word reads as 0 instead of touching the row.
    const fb_image unknown = packedRow(row, 0x13u, 2);
    EXPECT_EQ(fb_image_get_pixel(&unknown, 0, 0), 0u);
}

// Expected geometry of one allocation. Offsets count from the block base, and -1 marks a plane the
// layout lacks, which also switches off the checks for it.
struct PlanarCase
{
    uint32_t format;
    int width, height;
    int64_t size;      // bytes the planes span
    int chromaOffset1; // plane 1, bytes from the base
    int chromaOffset2; // plane 2, -1 for semi-planar
    int chromaPitch;
};

TEST(FbImage, PlanarAllocationAndBinding)
{
    // The odd sizes matter: in the 5 × 3 I420 case luma rows pad to 8 bytes, chroma rows pad to 4,
    // and the height halves downwards to 1, so the chroma planes start at 24 and 28.
    const PlanarCase cases[] = {
        {FB_FMT_I420, 5, 3, 32, 24, 28, 4}, // 8 × 3 + 2 × 4 × 1
        {FB_FMT_NV12, 6, 4, 48, 32, -1, 8}, // 8 × 4 + 8 × 2
        {FB_FMT_NV21, 6, 4, 48, 32, -1, 8},
        {FB_FMT_I422, 6, 2, 16 + 2 * 4 * 2, 16, 24, 4},
        {FB_FMT_I444, 3, 2, 3 * 4 * 2, 8, 16, 4},
        // 9 wide: 12 × 3 luma, pairs addressed at the luma pitch for 3 rows.
        {FB_FMT_NV16, 9, 3, 2 * 12 * 3, 36, -1, 12},
        {FB_FMT_GREY, 5, 2, 16, -1, -1, 0},
    };
    for (const PlanarCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        fb_image img{};
        ASSERT_EQ(fb_image_alloc(nullptr, &img, c.format, c.width, c.height), FB_OK);
        uint8_t *base = img.data;
        EXPECT_EQ(img.pitch[0], fb_align4(c.width));
        // Binding works on a copy, so img stays exactly as the allocator left it for the free
        // below.
        fb_image bound = img;
        ASSERT_EQ(fb_image_bind_planes(&bound), FB_OK);
        EXPECT_EQ(bound.plane[0], base);
        // Chroma row count: halved, rounding down, for the three layouts that subsample
        // vertically, full height otherwise.
        int rows = c.height;
        if (c.format == FB_FMT_I420 || c.format == FB_FMT_NV12 || c.format == FB_FMT_NV21)
            rows = c.height / 2;
        if (c.chromaOffset1 >= 0) {
            EXPECT_EQ(bound.plane[1] - base, c.chromaOffset1);
            EXPECT_EQ(bound.pitch[1], c.chromaPitch);
        }
        if (c.chromaOffset2 >= 0) {
            // The pitch of plane 2 lives in pitch_hi[0], not in the pitch array that serves planes
            // 0 and 1.
            EXPECT_EQ(bound.plane[2] - base, c.chromaOffset2);
            EXPECT_EQ(bound.pitch_hi[0], c.chromaPitch);
        }
        // Touch every byte the planes span: the block must hold it (ASan checks).
        std::memset(base, 0x5a, size_t(c.size));
        const uint8_t *last =
            c.chromaOffset2 >= 0 ? bound.plane[2] : (c.chromaOffset1 >= 0 ? bound.plane[1] : base);
        const int lastPitch = c.chromaOffset1 >= 0 ? c.chromaPitch : img.pitch[0];
        const int lastRows = c.chromaOffset1 >= 0 ? rows : c.height;
        // The last plane must end exactly at the expected size. For NV12 at 6 × 4 that is 32 + 8 ×
        // 2 = 48.
        EXPECT_EQ(last + int64_t(lastPitch) * lastRows - base, c.size);
        fb_image_free(nullptr, &img);
        EXPECT_EQ(img.data, nullptr);
    }
}

TEST(FbImage, BindingLeavesBoundAndPackedRecordsAlone)
{
    fb_image packed{};
    ASSERT_EQ(fb_image_alloc(nullptr, &packed, FB_FMT_YUYV, 6, 2), FB_OK);
    EXPECT_EQ(packed.pitch[0], 12);
    // A byte snapshot of the whole record catches a change to any field, not just the pointers.
    fb_image before = packed;
    EXPECT_EQ(fb_image_bind_planes(&packed), FB_OK);
    EXPECT_EQ(std::memcmp(&before, &packed, sizeof packed), 0);
    fb_image_free(nullptr, &packed);

    uint8_t pixels[64];
    fb_image planar{};
    planar.format = FB_FMT_I420;
    planar.width = 4;
    planar.height = 4;
    planar.pitch[0] = 4;
    // A non-null plane[0] marks the record as already bound. Here data points 8 bytes further on,
    // so binding again from data would move plane[0] and fail the comparison.
    planar.plane[0] = pixels;
    planar.data = pixels + 8;
    before = planar;
    EXPECT_EQ(fb_image_bind_planes(&planar), FB_OK);
    EXPECT_EQ(std::memcmp(&before, &planar, sizeof planar), 0);

    fb_image odd{};
    EXPECT_EQ(fb_image_alloc(nullptr, &odd, 0x13u, 4, 4), FB_ERR_FORMAT);
    EXPECT_EQ(odd.data, nullptr);
    EXPECT_EQ(fb_image_alloc(nullptr, &odd, 0x53000013u, 4, 4), FB_ERR_FORMAT);
    // The same word that allocation refuses must also be refused by binding, even though data is
    // set.
    odd.format = 0x53000013u;
    odd.data = pixels;
    EXPECT_EQ(fb_image_bind_planes(&odd), FB_ERR_FORMAT);
}

// Every supported layout, filled with a pattern and copied.
const uint32_t kLayouts[] = {FB_FMT_YUYV, FB_FMT_YVYU_REV, FB_FMT_UYVY, FB_FMT_YYUV, FB_FMT_NV12, FB_FMT_NV21,
                             FB_FMT_I420, FB_FMT_I422,     FB_FMT_NV16, FB_FMT_I444, FB_FMT_GREY};

// Writes seeded pseudo-random bytes into the visible part of each plane; row padding keeps
// whatever it held. The same seed and layout repeat the same bytes. The buffer must already be
// allocated, and the writes go through a bound view because the owning record has no plane
// pointers.
void fillPattern(fb::ImageBuffer &buffer, int seed)
{
    fb::ImageView view = buffer.view();
    const fb_image &r = view.record();
    std::mt19937 rng(seed);
    auto fillRows = [&](uint8_t *p, int pitch, int bytes, int rows) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < bytes; ++x)
                p[ptrdiff_t(y) * pitch + x] = uint8_t(rng());
    };
    // Packed layouts have a single plane at two bytes per pixel.
    if (!fb_format_is_planar(r.format)) {
        fillRows(r.data, r.pitch[0], 2 * r.width, r.height);
        return;
    }
    fillRows(r.plane[0], r.pitch[0], r.width, r.height);
    const bool semi = r.format == FB_FMT_NV12 || r.format == FB_FMT_NV21 || r.format == FB_FMT_NV16;
    // Bytes per chroma row: an interleaved plane holds two bytes for every two pixels, which comes
    // to the width again, as does a full-resolution plane. Separate subsampled planes hold half,
    // so width 7 gives 3.
    const int chromaBytes = semi || r.format == FB_FMT_I444 ? r.width : r.width / 2;
    const int chromaRows = r.height / (fb_format_chroma_class(r.format) == 2 ? 2 : 1);
    // GREY has no chroma planes; its null pointers skip both fills.
    if (r.plane[1])
        fillRows(r.plane[1], r.pitch[1], chromaBytes, chromaRows);
    if (r.plane[2])
        fillRows(r.plane[2], r.pitch_hi[0], chromaBytes, chromaRows);
}

TEST(FbImage, CopyGivesEveryPixelOfEveryLayout)
{
    for (uint32_t format : kLayouts) {
        for (int w : {6, 7}) {
            SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " width " << w);
            fb::ImageBuffer a, b;
            ASSERT_EQ(a.allocate(format, w, 6), FB_OK);
            ASSERT_EQ(b.allocate(format, w, 6), FB_OK);
            // Different seeds make the two images differ beforehand, so equality afterwards has to
            // come from the copy.
            fillPattern(a, 1);
            fillPattern(b, 2);
            // Source first, destination second. Both owning records are unbound, so the copy has
            // to find the planes from data itself. The cast is needed because record() only gives
            // const access.
            ASSERT_EQ(fb_image_copy(&a.record(), const_cast<fb_image *>(&b.record())), FB_OK);
            const fb::ImageView va = a.view(), vb = b.view();
            // An odd last column of a subsampled layout has no chroma of its own.
            const int cw = fb_format_chroma_class(format) == 0 ? w : w / 2 * 2;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < cw; ++x)
                    ASSERT_EQ(va.pixel(x, y), vb.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(FbImage, CopyRefusalsLeaveTheDestination)
{
    fb::ImageBuffer a, b, c;
    ASSERT_EQ(a.allocate(FB_FMT_YUYV, 4, 2), FB_OK);
    ASSERT_EQ(b.allocate(FB_FMT_UYVY, 4, 2), FB_OK);
    ASSERT_EQ(c.allocate(FB_FMT_YUYV, 6, 2), FB_OK);
    // The fill sizes are the full blocks: 2 × 4 × 2 = 16 bytes and 2 × 6 × 2 = 24.
    std::memset(a.record().data, 1, 16);
    std::memset(b.record().data, 2, 16);
    std::memset(c.record().data, 3, 24);
    fb_image *rb = const_cast<fb_image *>(&b.record());
    fb_image *rc = const_cast<fb_image *>(&c.record());
    // The same size with another format gives the format error, the same format with another width
    // the size error. The fill values checked next show that neither refusal wrote to the first
    // destination byte.
    EXPECT_EQ(fb_image_copy(&a.record(), rb), FB_ERR_FORMAT);
    EXPECT_EQ(fb_image_copy(&a.record(), rc), FB_ERR_SIZE);
    EXPECT_EQ(b.record().data[0], 2);
    EXPECT_EQ(c.record().data[0], 3);
    // Copying an image onto itself succeeds and keeps its pixels.
    EXPECT_EQ(fb_image_copy(&a.record(), const_cast<fb_image *>(&a.record())), FB_OK);
    EXPECT_EQ(a.record().data[5], 1);
}

TEST(FbImage, OffsetViewsStartAtThePixel)
{
    for (uint32_t format : kLayouts) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        fb::ImageBuffer a;
        ASSERT_EQ(a.allocate(format, 12, 8), FB_OK);
        fillPattern(a, 7);
        const fb::ImageView whole = a.view();
        // The offsets are all even because subsampled layouts share chroma between neighbouring
        // pixels: part pixel u uses sample u / 2 and the whole image (x + u) / 2, which line up
        // only when x is even. The same holds for rows. {4, 6} puts the 4 × 2 part against the
        // bottom edge of the 8 rows.
        for (auto [x, y] : {std::pair{2, 2}, {4, 6}, {0, 4}, {6, 0}}) {
            const fb::ImageView part = whole.offset(x, y, 4, 2);
            ASSERT_EQ(part.status(), FB_OK);
            for (int v = 0; v < 2; ++v)
                for (int u = 0; u < 4; ++u)
                    ASSERT_EQ(part.pixel(u, v), whole.pixel(x + u, y + v))
                        << x << "," << y << " +" << u << "," << v;
        }
    }
}

TEST(FbImage, PlanarPixelReads)
{
    // 4 × 2 images with Y = 10 + x + 10 y and chroma by its own plane position.
    for (uint32_t format : {FB_FMT_I420, FB_FMT_I422, FB_FMT_I444, FB_FMT_NV12, FB_FMT_NV21, FB_FMT_NV16}) {
        SCOPED_TRACE(testing::Message() << std::hex << format);
        fb::ImageBuffer a;
        ASSERT_EQ(a.allocate(format, 4, 2), FB_OK);
        const fb::ImageView v = a.view();
        const fb_image &r = v.record();
        // Luma stays within 10 to 23, the first chroma within 100 to 113 and the second within 200
        // to 213, so nothing wraps in a byte and a mixed-up plane shows at once.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                r.plane[0][y * r.pitch[0] + x] = uint8_t(10 + x + 10 * y);
        const int cls = fb_format_chroma_class(format);
        const bool semi = format == FB_FMT_NV12 || format == FB_FMT_NV21 || format == FB_FMT_NV16;
        // Chroma class 0 means full resolution, class 2 means halved both ways, and the remaining
        // class is halved across only.
        const int crows = cls == 2 ? 1 : 2, ccols = cls == 0 ? 4 : 2;
        for (int y = 0; y < crows; ++y)
            for (int x = 0; x < ccols; ++x) {
                if (semi) {
                    r.plane[1][y * r.pitch[1] + 2 * x] = uint8_t(100 + x + 10 * y);
                    r.plane[1][y * r.pitch[1] + 2 * x + 1] = uint8_t(200 + x + 10 * y);
                } else {
                    r.plane[1][y * r.pitch[1] + x] = uint8_t(100 + x + 10 * y);
                    r.plane[2][y * r.pitch_hi[0] + x] = uint8_t(200 + x + 10 * y);
                }
            }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Maps a pixel to its chroma sample. In I420, pixel (3, 1) uses sample (1, 0):
                // luma 23, chroma 101 and 201, so the read gives 0x1765C9.
                const int cx = cls == 0 ? x : x / 2, cy = cls == 2 ? y / 2 : y;
                uint32_t first = 100 + cx + 10 * cy, second = 200 + cx + 10 * cy;
                // NV21 stores the pair in the opposite order, yet a read still returns the
                // components in the common order, so the expected values swap.
                if (format == FB_FMT_NV21)
                    std::swap(first, second);
                EXPECT_EQ(v.pixel(x, y), uint32_t(10 + x + 10 * y) << 16 | first << 8 | second)
                    << x << "," << y;
            }
    }
}

TEST(FbImage, WrapTakesTheFormatWord)
{
    uint8_t pixels[16];
    fb_image_desc desc{};
    desc.width = 4;
    desc.height = 2;
    desc.code = 2;
    desc.pitch[0] = 8;
    desc.data = pixels;
    // Left uninitialised, so the fields checked below must have been set by the wrap.
    fb_image img;
    fb_image_wrap(&img, &desc);
    EXPECT_EQ(img.format, FB_FMT_YUYV);
    EXPECT_EQ(img.data, pixels);
    EXPECT_EQ(img.pitch[0], 8);
    EXPECT_EQ(img.width, 4);
    // Codes index the format table, whose entries run from 0 to 10. 11 is the first past the end
    // and yields format word 0 rather than an error.
    desc.code = 11;
    fb_image_wrap(&img, &desc);
    EXPECT_EQ(img.format, 0u);
}

TEST(FbFormats, FourCodesOfEveryLayout)
{
    // One offscreen code with the three codes it translates to. The last row is an unknown code:
    // it falls back to internal code 0, while the kit code passes through unchanged.
    struct Row
    {
        uint32_t offscreen;
        int internal;
        uint32_t word;
        uint32_t kit;
    } rows[] = {
        {0x501, 2, 0x20000013u, 0x23},  {0x506, 1, 0x24000013u, 0x123}, {0x601, 5, 0x50000013u, 0x423},
        {0x602, 0, 0x10000011u, 0x602}, {0x603, 6, 0x30000013u, 0x523}, {0x604, 10, 0x10000013u, 0xB23},
        {0x801, 3, 0x51000013u, 0x223}, {0x802, 4, 0x52800013u, 0x323}, {0x803, 9, 0x35000013u, 0xA23},
        {0x999, 0, 0x10000011u, 0x999},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.offscreen);
        EXPECT_EQ(fb_format_internal_from_offscreen(r.offscreen), r.internal);
        EXPECT_EQ(fb_format_word(fb_format_internal_from_offscreen(r.offscreen)), r.word);
        EXPECT_EQ(fb_format_kit_from_offscreen(r.offscreen), r.kit);
    }
    int count = 0;
    const fb_format_codes *table = fb_format_table(&count);
    ASSERT_EQ(count, 11);
    const uint32_t words[] = {0x10000011u, 0x24000013u, 0x20000013u, 0x51000013u, 0x52800013u, 0x50000013u,
                              0x30000013u, 0x23000013u, 0x21000013u, 0x35000013u, 0x10000013u};
    // Each entry's position equals its internal code, and looking its word up leads back to that
    // position. Reordering the table would therefore change the meaning of internal codes.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(table[i].internal, i);
        EXPECT_EQ(table[i].formatWord, words[i]);
        EXPECT_EQ(fb_format_internal_from_word(words[i]), i);
    }
    // The failure values differ by direction: an invalid internal code gives word 0, an unknown
    // word gives -1, because 0 is itself a valid internal code.
    EXPECT_EQ(fb_format_word(-1), 0u);
    EXPECT_EQ(fb_format_internal_from_word(0x22000013u), -1);
}

TEST(FbImageBuffer, OwnsTheBlockAndHandsOutBoundViews)
{
    fb::ImageBuffer a;
    EXPECT_TRUE(a.isNull());
    ASSERT_EQ(a.allocate(FB_FMT_I420, 8, 4), FB_OK);
    uint8_t *base = a.record().data;
    const fb::ImageView v = a.view();
    EXPECT_EQ(v.record().plane[0], base);
    // The owning record stays unbound: its pointer field still names the block.
    EXPECT_EQ(a.record().data, base);
    EXPECT_EQ(a.record().plane[0], nullptr);
    // Moving hands over the same block rather than copying it, and leaves the source null.
    fb::ImageBuffer b(std::move(a));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(b.record().data, base);
    // A failed allocation also gives up the block the buffer held before, so base must not be used
    // after this.
    EXPECT_EQ(b.allocate(0x13u, 4, 4), FB_ERR_FORMAT);
    EXPECT_TRUE(b.isNull());
}

TEST(FbNumeric, SquareRoot)
{
    EXPECT_EQ(fb_sqrtf(4.0f), 2.0f);
    EXPECT_EQ(fb_sqrtf(3.0f), 1.7320509f);
    // The result for 3 is one float step above the correctly rounded root. Exact equality pins
    // that, so swapping in std::sqrt would fail here although it passes the tolerance check below.
    EXPECT_EQ(fb_sqrtf(3.0f), std::nextafter(std::sqrt(3.0f), 2.0f));
    // The safe variant returns 0 for tiny input, where the true root would be about 0.0007.
    EXPECT_EQ(fb_sqrtf_safe(0.0000005f), 0.0f);
    EXPECT_EQ(fb_sqrtf_safe(4.0f), 2.0f);
    for (float x : {0.01f, 1.0f, 2.0f, 10.0f, 1000.0f, 65025.0f, 1e9f})
        EXPECT_NEAR(fb_sqrtf(x), std::sqrt(x), std::sqrt(x) * 1e-6f) << x;
}

TEST(FbNumeric, SixtyFourBitOperations)
{
    uint32_t lo = 0, hi = 0;
    // (2^32 - 1)^2 = 2^64 - 2^33 + 1, which splits into high word 0xFFFFFFFE and low word 1.
    EXPECT_EQ(fb_umul32(0xFFFFFFFFu, 0xFFFFFFFFu, &lo, &hi), 10);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 0xFFFFFFFEu);

    fb_i64 v;
    fb_i64_from_i32(-5, &v);
    EXPECT_EQ(v.low, 0xFFFFFFFBu);
    EXPECT_EQ(v.high, 0xFFFFFFFFu);

    struct Shift
    {
        int64_t value;
        int n;
        // The shift is arithmetic and rounds down: -5 >> 1 is -3, where division would give -2.
        // The third case needs bits carried across the words: 0x12 in the high half passes its 2
        // down to the top of the low half.
        int64_t result;
    } shifts[] = {{-5, 1, -3}, {int64_t(1) << 40, 31, 512}, {0x123456789ALL, 4, 0x123456789LL}, {-1, 31, -1}};
    for (const Shift &s : shifts) {
        const fb_i64 in = fb_i64_make(s.value);
        fb_i64 out;
        fb_i64_shr(&in, s.n, &out);
        EXPECT_EQ(fb_i64_value(out), s.result) << s.value << " >> " << s.n;
    }

    struct Add
    {
        int64_t a, b, sum;
        // The return value is the sign of the stored sum, not an overflow status: INT64_MAX + 1
        // wraps to INT64_MIN and reports -1.
        int sign;
    } adds[] = {{1, 2, 3, 1}, {5, -5, 0, 0}, {-7, 2, -5, -1}, {INT64_MAX, 1, INT64_MIN, -1}};
    for (const Add &a : adds) {
        fb_i64 out;
        EXPECT_EQ(fb_i64_add(fb_i64_make(a.a), fb_i64_make(a.b), &out), a.sign);
        EXPECT_EQ(fb_i64_value(out), a.sum);
    }

    struct Mul
    {
        int64_t a, b;
        int status;
        // Status 10 means the product fits, -10 that it does not. The range is asymmetric: -2^63
        // is accepted while +2^63 is refused, whether it comes from two positive factors or from
        // -1 × INT64_MIN. The product column is unused in refused rows.
        int64_t product;
    } muls[] = {
        {-3, 5, 10, -15},
        {int64_t(1) << 40, int64_t(1) << 40, -10, 0},
        {int64_t(1) << 31, int64_t(1) << 32, -10, 0}, // 2^63 is outside the signed range
        {-(int64_t(1) << 31), int64_t(1) << 32, 10, INT64_MIN},
        {0x7FFFFFFF, 0x7FFFFFFF, 10, int64_t(0x7FFFFFFF) * 0x7FFFFFFF},
        {-1, INT64_MIN, -10, 0},
    };
    for (const Mul &m : muls) {
        // The marker value 77 shows that a refused multiplication leaves the output untouched.
        fb_i64 out = fb_i64_make(77);
        EXPECT_EQ(fb_i64_mul(fb_i64_make(m.a), fb_i64_make(m.b), &out), m.status) << m.a << " × " << m.b;
        EXPECT_EQ(fb_i64_value(out), m.status == 10 ? m.product : 77);
    }
}

} // namespace
