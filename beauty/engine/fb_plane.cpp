/*
 * Filters and resizes single 8-bit planes. A summed-area table is filled row by row from the
 * running sum of the current row and the table row above. The box filter then reads each window's
 * total from four table entries, so its cost per pixel does not grow with the window. The table is
 * complete before the first output byte is written, which lets source and destination be the same
 * region. Resizing uses no table and places its samples with integer positions.
 */
#include "fb_plane.h"

#include "fb_image.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Each entry is the entry above it plus the current row's samples up to that column. For a row 4 5
// 6 followed by 1 2 3, the last entries are 15 and then 21.
template <typename Sum>
void integral(const uint8_t *src, int srcPitch, bool isSigned, Sum *sums, int32_t *squares, int stride, int width,
              int height)
{
    for (int x = 0; x <= width; ++x) {
        sums[x] = 0;
        if (squares)
            squares[x] = 0;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t *row = src + ptrdiff_t(y) * srcPitch;
        Sum *above = sums + ptrdiff_t(y) * stride;
        Sum *line = above + stride;
        int32_t *sqAbove = squares ? squares + ptrdiff_t(y) * stride : nullptr;
        int32_t *sqLine = squares ? sqAbove + stride : nullptr;
        line[0] = 0;
        if (sqLine)
            sqLine[0] = 0;
        // Unsigned, because wrapping is defined there and signed overflow is not. With 16-bit sums
        // the cast keeps the low half.
        uint32_t run = 0, sqRun = 0;
        for (int x = 0; x < width; ++x) {
            const int32_t v = isSigned ? int32_t(int8_t(row[x])) : int32_t(row[x]);
            run += uint32_t(v);
            line[x + 1] = Sum(uint32_t(above[x + 1]) + run);
            if (sqLine) {
                sqRun += uint32_t(v * v);
                sqLine[x + 1] = int32_t(uint32_t(sqAbove[x + 1]) + sqRun);
            }
        }
    }
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Smallest n with 2^n not below v, which is the exact logarithm for a power of two.
int log2Of(int v)
{
    int n = 0;
    while ((1 << n) < v)
        ++n;
    return n;
}

} // namespace

void fb_integral_image(const uint8_t *src, int srcPitch, int type, int32_t *sums, int32_t *squares, int stride,
                       int width, int height)
{
    if ((type != FB_SAMPLE_U8 && type != FB_SAMPLE_S8) || !src || !sums)
        return;
    // Every table row starts with a zero entry, so a narrower stride would make rows overlap.
    assert(stride >= width + 1);
    integral(src, srcPitch, type == FB_SAMPLE_S8, sums, squares, stride, width, height);
}

void fb_integral_image16(const uint8_t *src, int srcPitch, int type, int16_t *sums, int32_t *squares, int stride,
                         int width, int height)
{
    if ((type != FB_SAMPLE_U8 && type != FB_SAMPLE_S8) || !src || !sums)
        return;
    assert(stride >= width + 1);
    integral(src, srcPitch, type == FB_SAMPLE_S8, sums, squares, stride, width, height);
}

int fb_box_filter(void *mem, const uint8_t *src, int srcPitch, int srcType, uint8_t *dst, int dstPitch, int dstType,
                  int width, int height, int window)
{
    const int d = window;
    // A window below 1 would divide by a zero area.
    if (d < 1 || !(d < width && d < height) || !src || !dst)
        return FB_OK;
    const int stride = width + 1;
    // Counted in 64 bits because the allocator takes an int. The limit below also keeps d * d in
    // range: d is smaller than both dimensions, so its square is below the entry count.
    const int64_t entries = int64_t(stride) * (height + 1);
    if (entries * 4 > INT32_MAX)
        return FB_ERR_MEMORY;
    int32_t *table = static_cast<int32_t *>(fb_mem_alloc(mem, int(entries * 4)));
    if (!table)
        return FB_ERR_MEMORY;
    // Any type but the signed one is read as unsigned, so the call cannot return early on the type
    // and leave the table unfilled.
    fb_integral_image(src, srcPitch, srcType == FB_SAMPLE_S8 ? FB_SAMPLE_S8 : FB_SAMPLE_U8, table, nullptr, stride,
                      width, height);
    const bool signedOut = dstType == FB_SAMPLE_S8;
    const int hd = d / 2;
    const bool shift = isPowerOfTwo(d);
    // Dividing by d * d is a shift by twice the logarithm: a window of 4 has area 16 and shifts by
    // 4 bits.
    const int shiftBits = 2 * log2Of(d);
    const int fullArea = d * d;
    auto windowSum = [&](int xa, int ya, int xb, int yb) {
        // Unsigned arithmetic: the table wraps modulo 2^32 and so does the window sum.
        const uint32_t *t = reinterpret_cast<const uint32_t *>(table);
        const uint32_t s = t[ptrdiff_t(yb) * stride + xb] - t[ptrdiff_t(ya) * stride + xb] -
                           t[ptrdiff_t(yb) * stride + xa] + t[ptrdiff_t(ya) * stride + xa];
        return int32_t(s);
    };
    auto store = [&](uint8_t *p, int32_t v) { *p = signedOut ? uint8_t(int8_t(v)) : uint8_t(v); };
    // For width 10 and window 5 the interior is columns 2 to 6, whose windows are not clipped.
    const int ix0 = hd, ix1 = hd + width - d; // interior columns [ix0, ix1)
    const int iy0 = hd, iy1 = hd + height - d;
    for (int y = 0; y < height; ++y) {
        uint8_t *out = dst + ptrdiff_t(y) * dstPitch;
        // The range is half-open, so an even window reaches one sample further back than forward:
        // size 4 covers y - 2 to y + 1.
        const int ya = std::max(0, y - hd), yb = std::min(height, y - hd + d);
        const bool interiorRow = y >= iy0 && y < iy1;
        for (int x = 0; x < width; ++x) {
            const int xa = std::max(0, x - hd), xb = std::min(width, x - hd + d);
            const int32_t sum = windowSum(xa, ya, xb, yb);
            if (interiorRow && x >= ix0 && x < ix1) {
                if (shift)
                    store(out + x, sum >> shiftBits);
                else
                    store(out + x, (sum + fullArea / 2) / fullArea);
                continue;
            }
            // The divisor counts just the samples inside the plane. Window 5 at the top left
            // corner covers 3 × 3 samples, so 4 is added and the sum divided by 9.
            const int area = (xb - xa) * (yb - ya);
            store(out + x, (sum + area / 2) / area);
        }
    }
    fb_mem_free(mem, table);
    return FB_OK;
}

void fb_plane_resize(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, uint8_t *dst, int dstPitch,
                     int dstWidth, int dstHeight, int type)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    auto s = [&](int r, int c) { return int64_t(src[ptrdiff_t(r) * srcPitch + c]); };
    // Handled before the type is looked at, so equal sizes copy whatever the type is.
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        fb_copy_rows(dst, dstPitch, src, srcPitch, srcWidth, srcHeight);
        return;
    }
    if (type == FB_RESIZE_NEAREST) {
        // Column step in 1/256 of a source sample. From 4 to 8 columns it is 128, and j = 7 gives
        // (128 + 896) >> 8 = 4, which the clamp brings back to 3.
        const int64_t step = (int64_t(srcWidth) * 256 + dstWidth / 2) / dstWidth;
        for (int i = 0; i < dstHeight; ++i) {
            const int r = int(int64_t(i) * srcHeight / dstHeight);
            uint8_t *out = dst + ptrdiff_t(i) * dstPitch;
            for (int j = 0; j < dstWidth; ++j) {
                // Clamped: an integer upscale would otherwise read one column past the source.
                const int c = int(std::min<int64_t>((128 + j * step) >> 8, srcWidth - 1));
                out[j] = uint8_t(s(r, c));
            }
        }
        return;
    }
    if (type != FB_RESIZE_BILINEAR)
        return;
    // One enlarged axis is enough to send both axes through this path.
    if (dstWidth > srcWidth || dstHeight > srcHeight) {
        for (int i = 0; i < dstHeight; ++i) {
            const int r = int(int64_t(i) * srcHeight / dstHeight);
            const int64_t fy = int64_t(i) * srcHeight * 256 / dstHeight;
            const int r1 = std::min(r + 1, srcHeight - 1);
            // The weights add up to 256 while r1 is r + 1. In the last source row r1 equals r and
            // they do not, so that row, like the last column, copies its sample unblended.
            const int64_t wy0 = int64_t(r1) * 256 - fy, wy1 = fy - int64_t(r) * 256;
            uint8_t *out = dst + ptrdiff_t(i) * dstPitch;
            for (int j = 0; j < dstWidth; ++j) {
                const int c = int(int64_t(j) * srcWidth / dstWidth);
                const int64_t fx = int64_t(j) * srcWidth * 256 / dstWidth;
                const int c1 = std::min(c + 1, srcWidth - 1);
                const int64_t wx0 = int64_t(c1) * 256 - fx, wx1 = fx - int64_t(c) * 256;
                if (c < c1 && r < r1)
                    out[j] = uint8_t(((s(r, c) * wx0 + s(r, c1) * wx1) * wy0 + (s(r1, c) * wx0 + s(r1, c1) * wx1) * wy1) >>
                                     16);
                else
                    out[j] = uint8_t(s(r, c));
            }
        }
        return;
    }
    for (int i = 0; i < dstHeight; ++i) {
        // Position in 1/256 of a source row. From 6 to 4 rows, i = 3 gives 1152: row 4 with
        // fraction 128, an even blend of rows 4 and 5.
        const int64_t q = int64_t(i) * srcHeight * 256 / dstHeight;
        const int r = int(q / 256);
        const int64_t fy = q % 256;
        uint8_t *out = dst + ptrdiff_t(i) * dstPitch;
        for (int j = 0; j < dstWidth; ++j) {
            const int64_t p = int64_t(j) * srcWidth * 256 / dstWidth;
            const int c = int(p / 256);
            const int64_t fx = p % 256;
            assert(r + (fy ? 1 : 0) < srcHeight && c + (fx ? 1 : 0) < srcWidth);
            // The four weights total 65536, hence the final shift by 16. A neighbour is read only
            // when its fraction is nonzero, which keeps the last row and column inside the plane.
            int64_t v = s(r, c) * (256 - fy) * (256 - fx);
            if (fx)
                v += s(r, c + 1) * (256 - fy) * fx;
            if (fy)
                v += s(r + 1, c) * fy * (256 - fx);
            if (fx && fy)
                v += s(r + 1, c + 1) * fy * fx;
            out[j] = uint8_t(v >> 16);
        }
    }
}
