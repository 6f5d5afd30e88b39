/*
 * Checks the pixel buffers and the conversions between QImage, packed BGR and the YUYV, I420 and
 * NV21 records. Most tests build a picture, send it through one conversion and compare bytes,
 * exactly where the path loses nothing and within 3 levels where it goes through YUV. Calls that
 * must be refused give no return value here, so the destination is first filled with a known byte
 * and then searched for changes. Records come from makeRecord, which frees them through a smart
 * pointer and gives null when the allocation is refused.
 */
#include "iqbgradata.h"
#include "iqbgrdata.h"
#include "iqimageconversion.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::unique_ptr<IQBGRData> patternBuffer(int w, int h)
{
    auto buffer = IQBGRData::create(w, h);
    for (int y = 0; y < h; ++y) {
        uchar *row = buffer->data + size_t(y) * buffer->stride;
        for (int x = 0; x < w; ++x) {
            // Neighbouring pixels differ in colour, inside the range where the decode
            // does not clamp.
            row[x * 3 + 0] = uchar((x & 1) ? 150 : 90);
            // Green runs from 100 to 139 and changes with row and column, so shifted or swapped
            // rows are noticed.
            row[x * 3 + 1] = uchar(100 + (x * 7 + y * 3) % 40);
            row[x * 3 + 2] = uchar((x & 1) ? 90 : 150);
        }
    }
    return buffer;
}

IQOffscreenImagePtr makeRecord(uint32_t format, int w, int h)
{
    return IQOffscreenImagePtr(offscreenCreate(format, w, h));
}

// The loop runs over the bytes of a, so b must be at least as large; callers pass two buffers of
// one size.
int maxByteDifference(const IQBGRData &a, const IQBGRData &b)
{
    int worst = 0;
    for (size_t i = 0; i < a.byteCount(); ++i)
        worst = std::max(worst, std::abs(int(a.data[i]) - int(b.data[i])));
    return worst;
}

TEST(PixelBuffers, CreateCloneAndWrap)
{
    auto bgr = IQBGRData::create(5, 3);
    // Lines are packed without padding, 5 x 3 = 15 bytes, where a QImage of this width would use
    // 16. Code that copies between the two has to step each by its own stride.
    EXPECT_EQ(bgr->stride, 15);
    EXPECT_EQ(bgr->bytesPerPixel(), 3);
    std::memset(bgr->data, 7, bgr->byteCount());
    auto copy = bgr->clone();
    EXPECT_EQ(copy->stride, 15);
    EXPECT_NE(copy->data, bgr->data);
    EXPECT_EQ(std::memcmp(copy->data, bgr->data, bgr->byteCount()), 0);

    auto bgra = IQBGRAData::create(5, 3);
    EXPECT_EQ(bgra->stride, 20);
    // clone returns the base type but has to keep the real one; a plain BGR copy would read
    // four-byte pixels as three-byte ones.
    std::unique_ptr<IQBGRData> bgraCopy = bgra->clone();
    EXPECT_NE(dynamic_cast<IQBGRAData *>(bgraCopy.get()), nullptr);
    EXPECT_EQ(bgraCopy->stride, 20);
    EXPECT_EQ(bgraCopy->bytesPerPixel(), 4);

    EXPECT_TRUE(IQBGRData::create(0, 10)->isEmpty());
    // The line length alone, 3 x 2^30 bytes, does not fit a signed 32-bit integer. The request has
    // to fail with bad_alloc and not wrap round to a small buffer that is later overrun.
    EXPECT_THROW(IQBGRData::create(1 << 30, 1 << 30), std::bad_alloc);

    const QImage view = borrowedImage(*bgr);
    // The image uses the buffer's own memory, so bgr has to live as long as view does.
    EXPECT_EQ(view.constBits(), bgr->data);
    EXPECT_EQ(view.format(), QImage::Format_BGR888);
    // Ownership of the buffer moves into the image here, so copy must not be used after this line.
    QImage owned = owningImage(std::move(copy));
    EXPECT_EQ(owned.format(), QImage::Format_BGR888);
    EXPECT_EQ(owned.pixel(4, 2), qRgb(7, 7, 7));
    EXPECT_EQ(borrowedImage(*bgra).format(), QImage::Format_ARGB32);
}

TEST(CopyImageToBGR, FormatTable)
{
    const QImage argb = testutil::patternImage(7, 5);
    // copied tells whether the format is taken at all; for the others the function must leave the
    // buffer as it was.
    struct Case
    {
        QImage::Format format;
        bool copied;
    } cases[] = {
        {QImage::Format_RGB888, true},       {QImage::Format_BGR888, true},
        {QImage::Format_ARGB32, true},       {QImage::Format_Grayscale8, false},
        {QImage::Format_Grayscale16, false}, {QImage::Format_RGB16, false},
        {QImage::Format_Indexed8, false},    {QImage::Format_RGBA64, false},
    };
    for (const Case &c : cases) {
        const QImage image = argb.convertToFormat(c.format);
        auto buffer = IQBGRData::create(7, 5);
        std::memset(buffer->data, 0xAB, buffer->byteCount());
        copyImageToBGR(image, buffer.get());
        if (!c.copied) {
            for (size_t i = 0; i < buffer->byteCount(); ++i)
                ASSERT_EQ(buffer->data[i], 0xAB) << "format " << c.format;
            continue;
        }
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const QRgb p = argb.pixel(x, y);
                // The buffer steps 21 bytes a row while a 24-bit QImage of 7 pixels steps 24, so a
                // copy that ignores the image's padding fails from the second row on.
                const uchar *d = buffer->data + y * buffer->stride + x * 3;
                ASSERT_EQ(d[0], qBlue(p)) << "format " << c.format << " at " << x << "," << y;
                ASSERT_EQ(d[1], qGreen(p));
                ASSERT_EQ(d[2], qRed(p));
            }
        }
    }
}

// Neither a smaller picture nor a null one may cause a partial copy: the call returns and the 0x11
// fill stays.
TEST(CopyImageToBGR, SizeMismatchLeavesBufferAlone)
{
    auto buffer = IQBGRData::create(8, 8);
    std::memset(buffer->data, 0x11, buffer->byteCount());
    copyImageToBGR(testutil::patternImage(4, 4), buffer.get());
    copyImageToBGR(QImage(), buffer.get());
    for (size_t i = 0; i < buffer->byteCount(); ++i)
        ASSERT_EQ(buffer->data[i], 0x11);
}

TEST(Offscreen, AllocateLayouts)
{
    auto yuyv = makeRecord(IQ_OFFSCREEN_YUYV, 6, 4);
    ASSERT_TRUE(yuyv);
    // YUYV stores two bytes a pixel in a single plane, so 6 pixels make a pitch of 12.
    EXPECT_EQ(yuyv->pitch[0], 12);
    EXPECT_EQ(yuyv->plane[1], nullptr);

    auto i420 = makeRecord(IQ_OFFSCREEN_I420, 6, 4);
    ASSERT_TRUE(i420);
    EXPECT_EQ(i420->pitch[0], 6);
    EXPECT_EQ(i420->pitch[1], 3);
    EXPECT_EQ(i420->pitch[2], 3);
    // The three planes lie one after another in one block: 6 x 4 luma bytes, then 3 x 2 for each
    // chroma plane, which puts the third at 24 + 6 = 30.
    EXPECT_EQ(i420->plane[1] - i420->plane[0], 24);
    EXPECT_EQ(i420->plane[2] - i420->plane[0], 30);

    auto nv21 = makeRecord(IQ_OFFSCREEN_NV21, 6, 4);
    ASSERT_TRUE(nv21);
    EXPECT_EQ(nv21->pitch[0], 6);
    // NV21 keeps both chroma values interleaved in one plane, so its pitch equals that of the luma
    // plane.
    EXPECT_EQ(nv21->pitch[1], 6);
    EXPECT_EQ(nv21->plane[1] - nv21->plane[0], 24);

    // Odd widths get room for the last pixel pair.
    auto odd = makeRecord(IQ_OFFSCREEN_YUYV, 5, 3);
    ASSERT_TRUE(odd);
    // Five pixels need three pairs of four bytes, 12 in total; 5 x 2 = 10 would cut off the chroma
    // of the last pixel.
    EXPECT_EQ(odd->pitch[0], 12);

    // An unknown format and a zero width both give null, so callers have to test the record before
    // using it.
    EXPECT_EQ(makeRecord(0x123, 4, 4), nullptr);
    EXPECT_EQ(makeRecord(IQ_OFFSCREEN_YUYV, 0, 4), nullptr);
    offscreenRelease(nullptr);
}

class YuyvRoundTrip : public ::testing::TestWithParam<QSize>
{};

TEST_P(YuyvRoundTrip, PairsShareChromaAndColoursSurvive)
{
    const int w = GetParam().width();
    const int h = GetParam().height();
    auto src = patternBuffer(w, h);
    auto record = makeRecord(IQ_OFFSCREEN_YUYV, w, h);
    ASSERT_TRUE(record);
    bgrToOffscreen(src.get(), record.get());
    auto back = IQBGRData::create(w, h);
    offscreenToBGR(record.get(), back.get());

    // Luma survives; chroma is shared by each horizontal pair, so colours move but
    // the pair's two pixels get one U and one V.
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = record->plane[0] + size_t(y) * record->pitch[0];
        // The condition x + 1 < w leaves out the lone last pixel of an odd width, which has no
        // partner to compare with; at 1 x 1 the loop does nothing.
        for (int x = 0; x + 1 < w; x += 2) {
            const uchar *p = back->data + y * back->stride + x * 3;
            const uchar *q = p + 3;
            // Same chroma: differences between the two pixels come from luma only, so
            // every channel moves by the same amount (within rounding).
            const int dy = int(row[x * 2 + 2]) - int(row[x * 2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(q[c]) - int(p[c]), dy * 255 / 219, 3) << x << "," << y;
        }
    }

    // Equal neighbours survive the trip almost unchanged.
    auto flat = IQBGRData::create(w, h);
    // Stepping by 3 through the whole block works because the lines have no padding.
    for (size_t i = 0; i < flat->byteCount(); i += 3) {
        flat->data[i] = 60;
        flat->data[i + 1] = 120;
        flat->data[i + 2] = 180;
    }
    bgrToOffscreen(flat.get(), record.get());
    offscreenToBGR(record.get(), back.get());
    EXPECT_LE(maxByteDifference(*flat, *back), 3);
}

// The sizes include odd widths, a single pixel and a single pair, where the handling of the last
// column matters most.
INSTANTIATE_TEST_SUITE_P(Sizes, YuyvRoundTrip,
                         ::testing::Values(QSize(2, 1), QSize(16, 9), QSize(64, 33), QSize(5, 3), QSize(1, 1),
                                           QSize(130, 40)));

// An edited copy of a picture's YUYV record back to BGR: the pixels whose own luma and
// pair chroma the edit left alone keep the picture's bytes, the others are what the full
// conversion gives. Odd widths, a lone last pixel, and the buffer converted in place.
TEST(Offscreen, UneditedPixelsKeepTheOriginalBytes)
{
    struct Edit
    {
        int x, y;
        int byte; // 0 the pixel's luma, 1 U, 3 V of its pair
    };
    const struct
    {
        const char *name;
        QSize size;
        std::vector<Edit> edits;
        bool inPlace;
    } cases[] = {
        {"no edit", QSize(16, 9), {}, false},
        {"one luma", QSize(16, 9), {{5, 4, 0}}, false},
        {"one pair's U", QSize(16, 9), {{6, 2, 1}}, false},
        {"luma at both ends of a row", QSize(17, 5), {{0, 1, 0}, {15, 1, 0}}, false},
        {"the lone last pixel's V", QSize(17, 5), {{16, 3, 3}}, false},
        {"scattered, in place", QSize(33, 8), {{1, 0, 0}, {20, 0, 3}, {32, 7, 0}, {9, 5, 1}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.size.width(), h = c.size.height();
        auto original = patternBuffer(w, h);
        auto reference = makeRecord(IQ_OFFSCREEN_YUYV, w, h);
        bgrToOffscreen(original.get(), reference.get());
        // The edits go into a copy, because the function finds edited samples by comparing this
        // record with the untouched reference.
        auto edited = makeRecord(IQ_OFFSCREEN_YUYV, w, h);
        offscreenCopy(reference.get(), edited.get());
        // changed[y][x]: the pixel's own samples were edited.
        std::vector<std::vector<bool>> changed(size_t(h), std::vector<bool>(size_t(w), false));
        for (const Edit &e : c.edits) {
            // Each pair takes four bytes. For x = 5 the pair starts at 8 and the pixel's own luma
            // is at 10; for x = 6 the pair starts at 12 and its U is at 13.
            const int pair = (e.x / 2) * 4;
            const int offset = e.byte == 0 ? pair + (e.x & 1) * 2 : pair + e.byte;
            uint8_t &sample = edited->plane[0][size_t(e.y) * edited->pitch[0] + size_t(offset)];
            // The sum wraps at 256, yet adding 40 changes a byte whatever its value, so each
            // listed edit really is one.
            sample = uint8_t(sample + 40);
            if (e.byte == 0)
                changed[size_t(e.y)][size_t(e.x)] = true;
            // A chroma sample belongs to both pixels of its pair: an edit at x = 9 marks 8 and 9.
            // At x = 16 in a row of 17 the limit w leaves just the lone last pixel.
            for (int x = e.x & ~1; e.byte != 0 && x < std::min(w, (e.x & ~1) + 2); ++x)
                changed[size_t(e.y)][size_t(x)] = true;
        }
        auto converted = IQBGRData::create(w, h);
        offscreenToBGR(edited.get(), converted.get());
        // If the plain conversion returned the original bytes, keeping a pixel and converting it
        // would look the same and the test would prove nothing.
        ASSERT_GT(maxByteDifference(*converted, *original), 0) << "the plain conversion is not exact";

        // In place, out serves as both the original and the destination, so it starts as a clone;
        // the untouched original stays available for the comparison.
        std::unique_ptr<IQBGRData> out = c.inPlace ? original->clone() : IQBGRData::create(w, h);
        if (!c.inPlace)
            std::memset(out->data, 0, out->byteCount());
        // The order of the arguments matters: the edited record, the reference it is compared
        // with, the picture whose bytes are kept, and the output.
        offscreenToBGRKeeping(edited.get(), reference.get(), c.inPlace ? out.get() : original.get(),
                              out.get());
        int convertedPixels = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t at = size_t(y) * out->stride + size_t(x) * 3;
                const IQBGRData &expected = changed[size_t(y)][size_t(x)] ? *converted : *original;
                convertedPixels += changed[size_t(y)][size_t(x)];
                ASSERT_EQ(std::memcmp(out->data + at, expected.data + at, 3), 0) << x << "," << y;
            }
        }
        // Guards the test's own bookkeeping: a list of edits that marked no pixel would otherwise
        // compare against the original alone and pass.
        EXPECT_EQ(convertedPixels == 0, c.edits.empty());
    }

    // Records of another size leave the buffer untouched.
    auto original = patternBuffer(8, 4);
    auto reference = makeRecord(IQ_OFFSCREEN_YUYV, 8, 4);
    auto other = makeRecord(IQ_OFFSCREEN_YUYV, 6, 4);
    auto out = IQBGRData::create(8, 4);
    std::memset(out->data, 9, out->byteCount());
    // Both positions are tried with the 6 x 4 record, because a size check on just one of the two
    // would read past the smaller one.
    offscreenToBGRKeeping(other.get(), reference.get(), original.get(), out.get());
    offscreenToBGRKeeping(reference.get(), other.get(), original.get(), out.get());
    for (size_t i = 0; i < out->byteCount(); ++i)
        ASSERT_EQ(out->data[i], 9);
}

TEST(Offscreen, I420AndNV21DecodeAlike)
{
    const int w = 32, h = 18;
    const QImage image = testutil::patternImage(w, h);
    auto i420 = makeRecord(IQ_OFFSCREEN_I420, w, h);
    imageToOffscreen(image, i420.get());

    // imageToOffscreen does not fill NV21, so the record is put together by hand from the I420
    // planes.
    auto nv21 = makeRecord(IQ_OFFSCREEN_NV21, w, h);
    std::memcpy(nv21->plane[0], i420->plane[0], size_t(w) * h);
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // NV21 stores V before U, while I420 has U in plane 1 and V in plane 2, hence the
            // crossed planes.
            nv21->plane[1][y * nv21->pitch[1] + x * 2] = i420->plane[2][y * i420->pitch[2] + x];
            nv21->plane[1][y * nv21->pitch[1] + x * 2 + 1] = i420->plane[1][y * i420->pitch[1] + x];
        }
    }
    auto a = IQBGRData::create(w, h);
    auto b = IQBGRData::create(w, h);
    offscreenToBGR(i420.get(), a.get());
    offscreenToBGR(nv21.get(), b.get());
    // Both records hold the same samples, so the decoded pictures have to agree exactly, with no
    // tolerance for rounding.
    EXPECT_EQ(maxByteDifference(*a, *b), 0);
    std::vector<uchar> argb(size_t(w) * h * 4);
    offscreenToARGB(argb.data(), nv21.get());
    // The four-byte output starts with blue like the BGR buffer, and its fourth byte is an opaque
    // alpha.
    EXPECT_EQ(argb[0], a->data[0]);
    EXPECT_EQ(argb[3], 255);

    // A flat colour survives the I420 trip.
    QImage flat(w, h, QImage::Format_ARGB32);
    // With a single colour, sharing chroma between neighbouring pixels loses nothing, which leaves
    // rounding as the source of the allowed 3 levels.
    flat.fill(qRgb(180, 120, 60));
    imageToOffscreen(flat, i420.get());
    offscreenToBGR(i420.get(), a.get());
    auto expected = IQBGRData::create(w, h);
    copyImageToBGR(flat, expected.get());
    EXPECT_LE(maxByteDifference(*expected, *a), 3);
}

TEST(Offscreen, ImageToOffscreenConvertsOrRefuses)
{
    const QImage argb = testutil::patternImage(16, 8);
    auto expected = makeRecord(IQ_OFFSCREEN_YUYV, 16, 8);
    imageToOffscreen(argb, expected.get());

    // A 24-bit image is converted, not read as 32-bit.
    auto fromRgb = makeRecord(IQ_OFFSCREEN_YUYV, 16, 8);
    imageToOffscreen(argb.convertToFormat(QImage::Format_RGB888), fromRgb.get());
    // The range covers the whole plane: 16 pixels of 2 bytes over 8 rows, 256 bytes.
    EXPECT_EQ(std::memcmp(expected->plane[0], fromRgb->plane[0], 16 * 2 * 8), 0);

    // An image smaller than the record is refused.
    auto big = makeRecord(IQ_OFFSCREEN_YUYV, 32, 16);
    // A 16 x 8 picture cannot fill a 32 x 16 record, and converting at the record's size would
    // read beyond the image, so the complete plane must keep its fill.
    std::memset(big->plane[0], 0x5A, size_t(big->pitch[0]) * 16);
    imageToOffscreen(argb, big.get());
    for (int i = 0; i < big->pitch[0] * 16; ++i)
        ASSERT_EQ(big->plane[0][i], 0x5A);

    // NV21 is not a target of imageToOffscreen.
    auto nv21 = makeRecord(IQ_OFFSCREEN_NV21, 16, 8);
    std::memset(nv21->plane[0], 0x5A, 16 * 8 * 3 / 2);
    imageToOffscreen(argb, nv21.get());
    EXPECT_EQ(nv21->plane[0][0], 0x5A);
}

TEST(Offscreen, CopyYuyvAndNv21)
{
    auto src = makeRecord(IQ_OFFSCREEN_NV21, 8, 4);
    for (int i = 0; i < 8 * 4 * 3 / 2; ++i)
        src->plane[0][i] = uchar(i);
    auto dst = makeRecord(IQ_OFFSCREEN_NV21, 8, 4);
    offscreenCopy(src.get(), dst.get());
    EXPECT_EQ(std::memcmp(src->plane[0], dst->plane[0], 48), 0);
    // The second plane has to point 32 bytes into dst's own block. Copying the pointers along with
    // the pixels would leave it in src, and both records would then lay claim to one block.
    EXPECT_EQ(dst->plane[1], dst->plane[0] + 32);

    auto y1 = makeRecord(IQ_OFFSCREEN_YUYV, 8, 4);
    auto y2 = makeRecord(IQ_OFFSCREEN_YUYV, 8, 4);
    std::memset(y1->plane[0], 9, 64);
    offscreenCopy(y1.get(), y2.get());
    EXPECT_EQ(std::memcmp(y1->plane[0], y2->plane[0], 64), 0);

    // A different size is refused.
    auto other = makeRecord(IQ_OFFSCREEN_YUYV, 4, 4);
    // y1 is filled with 9 and this record with 1, so even a partial copy from the start of the
    // plane would show in its first byte.
    std::memset(other->plane[0], 1, 32);
    offscreenCopy(y1.get(), other.get());
    EXPECT_EQ(other->plane[0][0], 1);
}

} // namespace

TEST(CopyImageToBGR, ManyRowBandsGiveQtsConversion)
{
    // Tall enough for many bands on the worker threads, with an odd width.
    QImage argb(1003, 1301, QImage::Format_ARGB32);
    // A fixed start value makes the noise the same in each run, and the unsigned arithmetic below
    // may wrap without harm.
    quint32 state = 7;
    for (int y = 0; y < argb.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // Alpha is forced to 255, so the conversions have no transparency to deal with and the
            // three source formats carry the same colours.
            row[x] = state | 0xff000000u;
        }
    }
    const QImage expected = argb.convertToFormat(QImage::Format_BGR888);
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_BGR888}) {
        auto buffer = IQBGRData::create(argb.width(), argb.height());
        copyImageToBGR(argb.convertToFormat(format), buffer.get());
        bool same = true;
        // Rows are compared one at a time because the buffer packs 3009 bytes a row while the
        // QImage pads to 3012. The loop stops at the first bad row, so a format reports one
        // failure and not hundreds.
        for (int y = 0; y < argb.height() && same; ++y)
            same = std::memcmp(buffer->data + size_t(y) * buffer->stride, expected.constScanLine(y),
                               size_t(buffer->stride)) == 0;
        EXPECT_TRUE(same) << "format " << format;
    }
}
