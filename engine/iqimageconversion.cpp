/*
 * Moves pixels between QImage, 24-bit BGR buffers and YUV records, and allocates, copies and frees
 * those records. Conversions between BGR and YUV go through a 32-bit intermediate, because that is
 * the format the libyuv calls used here share; forEachStrip supplies it in small pieces on the
 * worker threads. A record's planes lie in one block that starts at plane[0], and the allocation,
 * copy and release functions depend on that layout. The void functions return without writing when
 * sizes or formats do not fit, so a caller that needs to know must check beforehand.
 */
#include "iqimageconversion.h"

#include "iqbgrdata.h"
#include "iqlargeblock.h"
#include "iqparallel.h"
#include "iqquarterturn.h"

#include <libyuv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The 32-bit intermediate is converted in strips of this many rows, so it stays in
// cache and never costs a full-size allocation; strips run in parallel. Even, so that
// 4:2:0 chroma rows line up with the strips.
constexpr int kStripRows = 16;
// Eight strips of 16 rows. Strips start on even rows only while each range does, and the chroma
// row computed in offscreenToBGR relies on that.
constexpr int kRowsPerTask = 128;

bool hasSize(const IQOffscreenImage *record)
{
    return record && record->width > 0 && record->height > 0 && record->plane[0];
}

bool isYuyvOf(const IQOffscreenImage *record, int width, int height)
{
    // Two pixels share four bytes and an odd last pixel still takes a whole pair: a width of 5
    // needs 3 pairs, so a pitch of at least 12.
    return hasSize(record) && record->format == IQ_OFFSCREEN_YUYV && record->width == width &&
           record->height == height && record->pitch[0] >= ((width + 1) / 2) * 4;
}

// The offset of the first (last) byte where two rows of n bytes differ; they do differ.
constexpr int kCompareBlock = 64;

// Skips equal blocks, then walks bytes. With 200 bytes and the first difference at 130, two blocks
// are skipped and the byte loop goes from 128 to 130. The byte loop has no bound of its own, so
// equal rows must be ruled out before the call.
int firstDifference(const uint8_t *a, const uint8_t *b, int n)
{
    int i = 0;
    while (i + kCompareBlock <= n && std::memcmp(a + i, b + i, kCompareBlock) == 0)
        i += kCompareBlock;
    while (a[i] == b[i])
        ++i;
    return i;
}

// The same search from the end. With 200 bytes and the last difference at 130, the block 136 to
// 199 is skipped and the byte loop goes down from 135 to 130. Rows must differ here as well.
int lastDifference(const uint8_t *a, const uint8_t *b, int n)
{
    int end = n;
    while (end - kCompareBlock >= 0 &&
           std::memcmp(a + end - kCompareBlock, b + end - kCompareBlock, kCompareBlock) == 0)
        end -= kCompareBlock;
    int i = end - 1;
    while (a[i] == b[i])
        --i;
    return i;
}

bool isPacked32(QImage::Format format)
{
    // These two share one memory layout, which libyuv calls ARGB, so their rows can be passed on
    // without a conversion.
    return format == QImage::Format_ARGB32 || format == QImage::Format_RGB32;
}

// Calls convert(firstRow, rows, argbStrip, argbStride) for each strip of the image.
template <typename Convert> void forEachStrip(int width, int height, Convert convert)
{
    const int argbStride = width * 4;
    parallelRanges(height, kRowsPerTask, [&](int begin, int end) {
        // One strip per range, so threads never share it, and no larger than the range needs. At a
        // width of 1920 it takes 7680 * 16 = 122880 bytes.
        std::vector<uint8_t> strip(size_t(argbStride) * size_t(std::min(end - begin, kStripRows)));
        for (int y = begin; y < end; y += kStripRows)
            convert(y, std::min(kStripRows, end - y), strip.data(), argbStride);
    });
}

} // namespace

void copyImageToBGR(const QImage &image, IQBGRData *buffer)
{
    if (!buffer || buffer->isEmpty() || buffer->bytesPerPixel() != 3 || image.isNull() ||
        image.width() != buffer->width || image.height() != buffer->height)
        return;
    const int w = buffer->width;
    const QImage::Format format = image.format();
    // The switch below treats whatever is neither RGB888 nor BGR888 as ARGB32, so a format added
    // here needs a case of its own there.
    if (format != QImage::Format_RGB888 && format != QImage::Format_BGR888 && format != QImage::Format_ARGB32)
        return;
    // Row bands on the worker threads; each row is converted on its own.
    parallelRanges(buffer->height, kRowsPerTask, [&](int begin, int end) {
        uchar *rows = buffer->data + size_t(begin) * buffer->stride;
        switch (format) {
        case QImage::Format_RGB888:
            for (int y = begin; y < end; ++y) {
                const uchar *s = image.constScanLine(y);
                uchar *d = buffer->data + size_t(y) * buffer->stride;
                // RGB888 stores red first and the buffer blue first, so the outer two bytes change
                // places.
                for (int x = 0; x < w; ++x, s += 3, d += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            }
            break;
        case QImage::Format_BGR888:
            for (int y = begin; y < end; ++y)
                std::memcpy(buffer->data + size_t(y) * buffer->stride, image.constScanLine(y), size_t(w) * 3);
            break;
        default:
            libyuv::ARGBToRGB24(image.constScanLine(begin), int(image.bytesPerLine()), rows, buffer->stride, w,
                                end - begin);
            break;
        }
    });
}

void imageToOffscreen(const QImage &image, IQOffscreenImage *record)
{
    // The image may be larger than the record; the part at its top left corner is then converted.
    if (!hasSize(record) || image.isNull() || image.width() < record->width ||
        image.height() < record->height)
        return;
    if (record->format != IQ_OFFSCREEN_YUYV && record->format != IQ_OFFSCREEN_I420)
        return;
    // A 32-bit image is shared rather than copied; other formats cost a full-size temporary.
    const QImage src = isPacked32(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (src.isNull())
        return;
    const int w = record->width;
    const int h = record->height;
    if (record->format == IQ_OFFSCREEN_YUYV) {
        libyuv::ARGBToYUY2(src.constBits(), int(src.bytesPerLine()), record->plane[0], record->pitch[0], w,
                           h);
    } else {
        libyuv::ARGBToI420(src.constBits(), int(src.bytesPerLine()), record->plane[0], record->pitch[0],
                           record->plane[1], record->pitch[1], record->plane[2], record->pitch[2], w, h);
    }
}

bool offscreenAllocate(IQOffscreenImage *record)
{
    if (!record || record->width <= 0 || record->height <= 0)
        return false;
    // Widened before multiplying, so that the byte counts of large images do not overflow int.
    const size_t w = size_t(record->width);
    const size_t h = size_t(record->height);
    // Chroma sizes round up, so an odd last column or row keeps its chroma. A 5 x 3 I420 record
    // has 15 bytes of luma and two chroma planes of 3 x 2, at offsets 15 and 21, 27 bytes in all.
    const size_t cw = (w + 1) / 2;
    const size_t ch = (h + 1) / 2;
    int32_t pitch[4] = {0, 0, 0, 0};
    size_t offset[4] = {0, 0, 0, 0};
    size_t total = 0;
    switch (record->format) {
    case IQ_OFFSCREEN_YUYV:
        pitch[0] = int32_t(cw * 4);
        total = size_t(pitch[0]) * h;
        break;
    case IQ_OFFSCREEN_I420:
        pitch[0] = int32_t(w);
        pitch[1] = pitch[2] = int32_t(cw);
        offset[1] = w * h;
        offset[2] = w * h + cw * ch;
        total = w * h + 2 * cw * ch;
        break;
    case IQ_OFFSCREEN_NV21:
        pitch[0] = int32_t(w);
        // Both chroma samples are interleaved in one plane, so its rows are twice as long as an
        // I420 chroma row.
        pitch[1] = int32_t(cw * 2);
        offset[1] = w * h;
        total = w * h + cw * 2 * ch;
        break;
    default:
        return false;
    }
    // offscreenRelease passes this block to std::free, so it has to come from an allocator that
    // std::free accepts.
    auto *block = static_cast<uint8_t *>(allocateLargeBlock(total));
    if (!block)
        return false;
    const int planes = record->format == IQ_OFFSCREEN_YUYV ? 1 : record->format == IQ_OFFSCREEN_NV21 ? 2 : 3;
    for (int i = 0; i < 4; ++i) {
        record->pitch[i] = pitch[i];
        // Planes the format does not have stay null.
        record->plane[i] = i < planes ? block + offset[i] : nullptr;
    }
    return true;
}

IQOffscreenImage *offscreenCreate(uint32_t format, int width, int height)
{
    // Zeroed, so members not set below start as 0 or null.
    auto *record = static_cast<IQOffscreenImage *>(std::calloc(1, sizeof(IQOffscreenImage)));
    if (!record)
        return nullptr;
    record->format = format;
    record->width = width;
    record->height = height;
    if (!offscreenAllocate(record)) {
        std::free(record);
        return nullptr;
    }
    return record;
}

void offscreenRelease(IQOffscreenImage *record)
{
    if (!record)
        return;
    // Frees all planes at once, since the others point into the same block; a record whose
    // plane[0] points elsewhere must not be passed here.
    std::free(record->plane[0]);
    std::free(record);
}

void offscreenCopy(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    if (!hasSize(src) || !hasSize(dst) || src == dst || dst->format != src->format ||
        dst->width != src->width || dst->height != src->height)
        return;
    const size_t h = size_t(src->height);
    switch (src->format) {
    case IQ_OFFSCREEN_YUYV:
        // The rows are copied as one piece, padding included, which only works when both pitches
        // are equal.
        if (dst->pitch[0] != src->pitch[0])
            return;
        parallelMemcpy(dst->plane[0], src->plane[0], size_t(src->pitch[0]) * h);
        break;
    case IQ_OFFSCREEN_NV21: {
        if (dst->pitch[0] != src->pitch[0] || dst->pitch[1] != src->pitch[1] || !src->plane[1])
            return;
        const size_t luma = size_t(src->pitch[0]) * h;
        std::memcpy(dst->plane[0], src->plane[0], luma);
        // The chroma goes straight behind the destination's luma, and plane[1] is set to match.
        // That needs a destination in one block, as offscreenAllocate lays it out; the source's
        // chroma may lie anywhere.
        std::memcpy(dst->plane[0] + luma, src->plane[1], size_t(src->pitch[1]) * ((h + 1) / 2));
        dst->plane[1] = dst->plane[0] + luma;
        break;
    }
    default:
        break;
    }
}

void bgrToOffscreen(const IQBGRData *buffer, IQOffscreenImage *record)
{
    if (!buffer || buffer->isEmpty() || buffer->bytesPerPixel() != 3 || !hasSize(record) ||
        record->format != IQ_OFFSCREEN_YUYV || record->width != buffer->width ||
        record->height != buffer->height)
        return;
    const int w = buffer->width;
    // Each YUYV row carries its own chroma, so strips can be converted independently of their
    // neighbours.
    forEachStrip(w, buffer->height, [&](int y, int rows, uint8_t *argb, int argbStride) {
        libyuv::RGB24ToARGB(buffer->data + size_t(y) * buffer->stride, buffer->stride, argb, argbStride, w,
                            rows);
        libyuv::ARGBToYUY2(argb, argbStride, record->plane[0] + size_t(y) * record->pitch[0],
                           record->pitch[0], w, rows);
    });
}

void offscreenToARGB(uchar *dst, const IQOffscreenImage *record)
{
    if (!dst || !hasSize(record))
        return;
    const int w = record->width;
    const int h = record->height;
    // The output rows are packed without padding, so dst must hold width * height * 4 bytes.
    const int stride = w * 4;
    switch (record->format) {
    case IQ_OFFSCREEN_YUYV:
        libyuv::YUY2ToARGB(record->plane[0], record->pitch[0], dst, stride, w, h);
        break;
    case IQ_OFFSCREEN_I420:
        libyuv::I420ToARGB(record->plane[0], record->pitch[0], record->plane[1], record->pitch[1],
                           record->plane[2], record->pitch[2], dst, stride, w, h);
        break;
    case IQ_OFFSCREEN_NV21:
        libyuv::NV21ToARGB(record->plane[0], record->pitch[0], record->plane[1], record->pitch[1], dst,
                           stride, w, h);
        break;
    default:
        break;
    }
}

void offscreenToBGR(const IQOffscreenImage *record, IQBGRData *buffer)
{
    if (!buffer || buffer->isEmpty() || buffer->bytesPerPixel() != 3 || !hasSize(record) ||
        record->width != buffer->width || record->height != buffer->height)
        return;
    const uint32_t f = record->format;
    // Checked before the strips start, because the switch inside them takes any other format for
    // NV21.
    if (f != IQ_OFFSCREEN_YUYV && f != IQ_OFFSCREEN_I420 && f != IQ_OFFSCREEN_NV21)
        return;
    const int w = record->width;
    forEachStrip(w, record->height, [&](int y, int rows, uint8_t *argb, int argbStride) {
        // In the 4:2:0 formats two image rows share one chroma row: the strip at row 16 starts at
        // chroma row 8. An odd y would pair rows with the wrong chroma.
        const size_t cy = size_t(y / 2);
        switch (f) {
        case IQ_OFFSCREEN_YUYV:
            libyuv::YUY2ToARGB(record->plane[0] + size_t(y) * record->pitch[0], record->pitch[0], argb,
                               argbStride, w, rows);
            break;
        case IQ_OFFSCREEN_I420:
            libyuv::I420ToARGB(record->plane[0] + size_t(y) * record->pitch[0], record->pitch[0],
                               record->plane[1] + cy * record->pitch[1], record->pitch[1],
                               record->plane[2] + cy * record->pitch[2], record->pitch[2], argb, argbStride,
                               w, rows);
            break;
        default:
            libyuv::NV21ToARGB(record->plane[0] + size_t(y) * record->pitch[0], record->pitch[0],
                               record->plane[1] + cy * record->pitch[1], record->pitch[1], argb, argbStride,
                               w, rows);
            break;
        }
        libyuv::ARGBToRGB24(argb, argbStride, buffer->data + size_t(y) * buffer->stride, buffer->stride, w,
                            rows);
    });
}

void offscreenToBGRKeeping(const IQOffscreenImage *record, const IQOffscreenImage *reference,
                           const IQBGRData *original, IQBGRData *buffer)
{
    if (!buffer || buffer->isEmpty() || buffer->bytesPerPixel() != 3 || !original || original->isEmpty() ||
        original->bytesPerPixel() != 3 || original->width != buffer->width ||
        original->height != buffer->height)
        return;
    const int w = buffer->width;
    // Rows of the two records are compared byte by byte, so both must be YUYV and of the buffer's
    // size; their pitches may differ.
    if (!isYuyvOf(record, w, buffer->height) || !isYuyvOf(reference, w, buffer->height))
        return;
    const int rowBytes = ((w + 1) / 2) * 4;
    parallelRanges(buffer->height, kRowsPerTask, [&](int begin, int end) {
        // Reused for the rows of a range, so it is seldom reallocated.
        std::vector<uint8_t> argb;
        for (int y = begin; y < end; ++y) {
            const uint8_t *edited = record->plane[0] + size_t(y) * size_t(record->pitch[0]);
            const uint8_t *kept = reference->plane[0] + size_t(y) * size_t(reference->pitch[0]);
            const uchar *from = original->data + size_t(y) * size_t(original->stride);
            uchar *to = buffer->data + size_t(y) * size_t(buffer->stride);
            // The pairs from the first to the last changed byte are converted; the row's
            // other pixels are the original's.
            if (std::memcmp(edited, kept, size_t(rowBytes)) == 0) {
                // When the buffer is the original itself, the bytes are already in place.
                if (to != from)
                    std::memcpy(to, from, size_t(w) * 3);
                continue;
            }
            // Byte offsets become pixel pairs. With changes from byte 5 to byte 9, the pairs are 1
            // to 2 and the pixels 2 to 5, so x0 is 2 and x1 is 6.
            const int pair0 = firstDifference(edited, kept, rowBytes) / 4;
            const int pair1 = lastDifference(edited, kept, rowBytes) / 4;
            const int x0 = pair0 * 2;
            // At an odd width the last pair has one real pixel: for w = 7 and pair 3, 8 is cut to
            // 7.
            const int x1 = std::min(w, pair1 * 2 + 2); // exclusive
            if (to != from) {
                std::memcpy(to, from, size_t(x0) * 3);
                std::memcpy(to + size_t(x1) * 3, from + size_t(x1) * 3, size_t(w - x1) * 3);
            }
            const int span = x1 - x0;
            argb.resize(size_t(span) * 4);
            // Starts on a whole pair, because libyuv takes the first pixel as the one that opens a
            // pair.
            libyuv::YUY2ToARGB(edited + size_t(pair0) * 4, rowBytes, argb.data(), span * 4, span, 1);
            for (int x = x0; x < x1; ++x) {
                const int pair = (x / 2) * 4;
                // A pair is stored as Y0, U, Y1, V. Pixel 5 has its pair at byte 8, its luma at 10
                // and its chroma at 9 and 11.
                const int luma = pair + (x & 1) * 2;
                uchar *px = to + size_t(x) * 3;
                // A pixel counts as changed when its own luma or the chroma it shares changed; a
                // change in its neighbour's luma alone leaves it with the original's bytes, free
                // of the rounding a trip through YUV brings.
                if (edited[luma] == kept[luma] && edited[pair + 1] == kept[pair + 1] &&
                    edited[pair + 3] == kept[pair + 3]) {
                    std::memcpy(px, from + size_t(x) * 3, 3);
                } else {
                    const uint8_t *c = argb.data() + size_t(x - x0) * 4;
                    // libyuv's ARGB lies in memory as B, G, R, A, so the first three bytes are
                    // already in the buffer's order.
                    px[0] = c[0];
                    px[1] = c[1];
                    px[2] = c[2];
                }
            }
        }
    });
}
