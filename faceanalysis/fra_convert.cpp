/*
 * Converts pixel rows between 3-byte colour, packed YUV pairs, 16-bit colour and gray, with
 * integer arithmetic only. Small per-pixel helpers do the colour math, shared loops walk the rows
 * by pitch, and the exported functions pick the byte order or pair layout. The image functions
 * return without writing when a buffer is null or a side is not positive, and they report no
 * status. No state is kept between calls.
 */
#include "fra_input.h"

#include <cstring>

// Full-range BT.601 (the JPEG coefficients) in 15-bit fixed point. Right shifts of
// negative values are arithmetic.

namespace {

uint8_t clamp255(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The weights add up to 32769, one above 1.0 in this scale. White still gives (255 * 32769 +
// 16384) >> 15 = 255, so luma needs no clamp as long as the inputs are bytes.
int lumaSum(int r, int g, int b)
{
    return 9798 * r + 19235 * g + 3736 * b;
}

int luma(int r, int g, int b)
{
    return (lumaSum(r, g, b) + 16384) >> 15;
}

// Cb and Cr before the offset of 128 and the clamp.
void chroma(int r, int g, int b, int *cb, int *cr)
{
    // Luma is kept with 7 fraction bits, matching 128 * b and 128 * r, so the differences lose
    // little precision and the products stay below 2^30. Pure red has y7 = 9759 and a Cr of 128,
    // which the offset lifts to 256; this is why toYcbcr clamps chroma.
    const int y7 = lumaSum(r, g, b) >> 8;
    *cb = ((((128 * b - y7) * 18492) >> 7) + 16384) >> 15;
    *cr = ((((128 * r - y7) * 23372) >> 7) + 16384) >> 15;
}

void toYcbcr(int r, int g, int b, uint8_t *y, uint8_t *cb, uint8_t *cr)
{
    int u;
    int v;
    chroma(r, g, b, &u, &v);
    *y = static_cast<uint8_t>(luma(r, g, b));
    *cb = clamp255(u + 128);
    *cr = clamp255(v + 128);
}

// The inverse can leave the byte range, so each channel is clamped: Y = 255 with Cr = 255 gives a
// red of 433 before the clamp. Adding 16384 rounds to nearest.
void toBgr(int y, int cb, int cr, uint8_t *bgr)
{
    const int u = cb - 128;
    const int v = cr - 128;
    bgr[2] = clamp255((32768 * y + 45941 * v + 16384) >> 15);
    bgr[1] = clamp255((32768 * y - 11277 * u - 23401 * v + 16384) >> 15);
    bgr[0] = clamp255((32768 * y + 58065 * u + 16384) >> 15);
}

bool usable(const void *src, const void *dst, int width, int height)
{
    return src && dst && width > 0 && height > 0;
}

// The row number is widened before the multiplication, so the offset of a far row in a large image
// does not overflow 32 bits.
const uint8_t *rowOf(const uint8_t *base, int pitch, int y)
{
    return base + static_cast<int64_t>(y) * pitch;
}

uint8_t *rowOf(uint8_t *base, int pitch, int y)
{
    return base + static_cast<int64_t>(y) * pitch;
}

// Offsets of Y0, U, Y1, V in a packed pair.
struct PairLayout
{
    int y0, u, y1, v;
};

// Both orders hold the same four samples, so these offsets let one loop serve either of them.
const PairLayout kYuyv = {0, 1, 2, 3};
const PairLayout kUyvy = {1, 0, 3, 2};

// Each pair stores the rounded mean of its two pixels' chroma, for instance 41 and 44 give 43. The
// loop needs two whole pixels, so an odd last column is neither read nor written.
void bgrToPairs(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height,
                const PairLayout &layout)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x + 1 < width; x += 2, s += 6, d += 4) {
            uint8_t y0, y1, u0, u1, v0, v1;
            toYcbcr(s[2], s[1], s[0], &y0, &u0, &v0);
            toYcbcr(s[5], s[4], s[3], &y1, &u1, &v1);
            d[layout.y0] = y0;
            d[layout.y1] = y1;
            d[layout.u] = static_cast<uint8_t>((u0 + u1 + 1) >> 1);
            d[layout.v] = static_cast<uint8_t>((v0 + v1 + 1) >> 1);
        }
    }
}

// Backwards from the last pair of the last row: dst may be src.
void pairsToBgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height,
                const PairLayout &layout)
{
    if (!usable(src, dst, width, height))
        return;
    const int pairs = width / 2;
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        // Output pairs are wider than input pairs, so going down keeps unread input intact when
        // both share a buffer. Pair 3 writes bytes 18 to 23, which held source pairs 4 and 5,
        // already converted.
        for (int j = pairs - 1; j >= 0; --j) {
            uint8_t pair[4];
            // The pair is copied out first because the output of pair 0 covers its own source
            // bytes.
            std::memcpy(pair, s + 4 * j, 4);
            uint8_t out[6];
            toBgr(pair[layout.y0], pair[layout.u], pair[layout.v], out);
            toBgr(pair[layout.y1], pair[layout.u], pair[layout.v], out + 3);
            std::memcpy(d + 6 * j, out, 6);
        }
    }
}

void toRgb565(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height, int rIndex,
              int bIndex)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x < width; ++x, s += 3) {
            // The low bits are dropped without rounding: red 255, green 128 and blue 8 become 31,
            // 32 and 1, packed as 0xFC01. The memcpy stores the word in host byte order and puts
            // no alignment demand on dst.
            const uint16_t word = static_cast<uint16_t>((s[rIndex] >> 3) << 11 | (s[1] >> 2) << 5 | s[bIndex] >> 3);
            std::memcpy(d + 2 * x, &word, 2);
        }
    }
}

} // namespace

extern "C" {

void fra_bgr_to_ycbcr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            // All three channels are read before the first write, so a pixel may be converted in
            // place.
            const uint8_t b = s[0], g = s[1], r = s[2];
            toYcbcr(r, g, b, d, d + 1, d + 2);
        }
    }
}

void fra_ycbcr_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x < width; ++x, s += 3, d += 3) {
            uint8_t out[3];
            toBgr(s[0], s[1], s[2], out);
            std::memcpy(d, out, 3);
        }
    }
}

void fra_bgr_to_yuyv(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    bgrToPairs(src, srcPitch, dst, dstPitch, width, height, kYuyv);
}

void fra_bgr_to_uyvy(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    bgrToPairs(src, srcPitch, dst, dstPitch, width, height, kUyvy);
}

void fra_yuyv_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    pairsToBgr(src, srcPitch, dst, dstPitch, width, height, kYuyv);
}

void fra_uyvy_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    pairsToBgr(src, srcPitch, dst, dstPitch, width, height, kUyvy);
}

void fra_bgr_to_rgb565(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    toRgb565(src, srcPitch, dst, dstPitch, width, height, 2, 0);
}

void fra_rgb_to_rgb565(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    toRgb565(src, srcPitch, dst, dstPitch, width, height, 0, 2);
}

void fra_rgb565_to_bgr(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x < width; ++x, d += 3) {
            uint16_t word;
            std::memcpy(&word, s + 2 * x, 2);
            // The cast to a byte discards the bits of the higher fields. The low bits stay zero
            // and are not filled in, so 0xFFFF comes back as 248, 252, 248. Pixels grow from 2 to
            // 3 bytes going forwards, so src and dst must not share memory.
            d[0] = static_cast<uint8_t>(word << 3);
            d[1] = static_cast<uint8_t>((word >> 5) << 2);
            d[2] = static_cast<uint8_t>((word >> 11) << 3);
        }
    }
}

void fra_rgb_to_gray(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, int width, int height)
{
    if (!usable(src, dst, width, height))
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = rowOf(src, srcPitch, y);
        uint8_t *d = rowOf(dst, dstPitch, y);
        for (int x = 0; x < width; ++x, s += 3)
            d[x] = static_cast<uint8_t>(luma(s[0], s[1], s[2]));
    }
}

void fra_bgr_px_to_ycbcr(uint32_t rgb, uint32_t *out)
{
    if (!out)
        return;
    uint8_t y, cb, cr;
    // Red sits in bits 16 to 23 and the top byte is ignored. Pure red 0xFF0000 gives 0x4C55FF,
    // that is Y 76, Cb 85, Cr 255.
    toYcbcr((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, &y, &cb, &cr);
    *out = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(cb) << 8 | cr;
}

void fra_ycbcr_px_to_bgr(uint32_t yuv, uint32_t *out)
{
    if (!out)
        return;
    uint8_t bgr[3];
    toBgr((yuv >> 16) & 0xFF, (yuv >> 8) & 0xFF, yuv & 0xFF, bgr);
    *out = static_cast<uint32_t>(bgr[2]) << 16 | static_cast<uint32_t>(bgr[1]) << 8 | bgr[0];
}

void fra_gray_px(int r, int g, int b, uint8_t *out)
{
    if (!out)
        return;
    // luma does not clamp its result, so the inputs are limited to bytes first; that also keeps
    // the weighted sum from overflowing.
    const auto byte = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    *out = static_cast<uint8_t>(luma(byte(r), byte(g), byte(b)));
}

} // extern "C"
