#pragma once

// Row helpers shared by the pyramid steps and the pyramid blur (internal to fxkernels).
// A row holds width pixels of C interleaved channels (C = 1 for planes, 3 for BGR
// images); every channel is filtered on its own, neighbours lying C values apart.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fx_rows {

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Vertical 1 2 1 sums (weights adding up to 4) of the width x C values for output row j
// of a halving. A window cut to two rows gets equal weights 2 and 2, so that every output
// is the sum >> 4: 2 (a + b) >> 4 is (a + b) >> 3, the divisor 8 of an edge row.
template <int C>
inline void downColumns(const uint8_t *src, ptrdiff_t pitch, int width, int height, int j, uint16_t *sums)
{
    const int n = width * C;
    const int c = 2 * j;
    if (j == 0 || c + 1 >= height) {
        const int a = j == 0 ? 0 : c - 1;
        const int b = j == 0 ? std::min(1, height - 1) : c;
        const uint8_t *ra = src + ptrdiff_t(a) * pitch;
        const uint8_t *rb = src + ptrdiff_t(b) * pitch;
        for (int x = 0; x < n; ++x)
            sums[x] = uint16_t(2 * (ra[x] + rb[x]));
        return;
    }
    const uint8_t *ra = src + ptrdiff_t(c - 1) * pitch;
    const uint8_t *rb = ra + pitch;
    const uint8_t *rc = rb + pitch;
    for (int x = 0; x < n; ++x)
        sums[x] = uint16_t(ra[x] + 2 * rb[x] + rc[x]);
}

// Horizontal 1 2 1 over the column sums into one output row of (width + 1) >> 1 pixels.
template <int C> inline void downRow(const uint16_t *sums, int width, uint8_t *out)
{
    const int outWidth = (width + 1) >> 1;
    const int second = std::min(1, width - 1) * C;
    for (int k = 0; k < C; ++k)
        out[k] = uint8_t((2 * (sums[k] + sums[second + k])) >> 4);
    // Interior outputs have all three taps; for an odd width the last one has two.
    const int full = (width & 1) ? outWidth - 1 : outWidth;
    for (int i = 1; i < full; ++i) {
        const uint16_t *s = sums + (2 * i - 1) * C;
        uint8_t *o = out + i * C;
        for (int k = 0; k < C; ++k)
            o[k] = uint8_t((s[k] + 2 * s[C + k] + s[2 * C + k]) >> 4);
    }
    if ((width & 1) && outWidth > 1) {
        const uint16_t *s = sums + (width - 2) * C;
        uint8_t *o = out + (outWidth - 1) * C;
        for (int k = 0; k < C; ++k)
            o[k] = uint8_t((2 * (s[k] + s[C + k])) >> 4);
    }
}

// Halves rows of width x C values into rows of the halved width; sums holds width x C.
template <int C>
inline void halve(const uint8_t *src, ptrdiff_t pitch, int width, int height, uint8_t *dst,
                  ptrdiff_t dstPitch, uint16_t *sums)
{
    const int outHeight = (height + 1) >> 1;
    for (int j = 0; j < outHeight; ++j) {
        downColumns<C>(src, pitch, width, height, j, sums);
        downRow<C>(sums, width, dst + ptrdiff_t(j) * dstPitch);
    }
}

// Row y of the enlargement to width pixels from source rows s0 (row y >> 1) and s1 (the
// next source row, or s0 past the last one); odd is y & 1.
template <int C> inline void upRow(const uint8_t *s0, const uint8_t *s1, bool odd, int width, uint8_t *out)
{
    const int last = ((width + 1) >> 1) - 1;
    const bool pairedLast = 2 * last + 1 < width;
    if (!odd) {
        for (int x = 0; x < last; ++x) {
            const uint8_t *a = s0 + x * C;
            uint8_t *o = out + 2 * x * C;
            for (int k = 0; k < C; ++k) {
                o[k] = a[k];
                o[C + k] = uint8_t((a[k] + a[C + k]) >> 1);
            }
        }
        for (int k = 0; k < C; ++k) {
            out[2 * last * C + k] = s0[last * C + k];
            if (pairedLast)
                out[(2 * last + 1) * C + k] = s0[last * C + k];
        }
        return;
    }
    for (int x = 0; x < last; ++x) {
        const uint8_t *a = s0 + x * C;
        const uint8_t *b = s1 + x * C;
        uint8_t *o = out + 2 * x * C;
        for (int k = 0; k < C; ++k) {
            const int left = a[k] + b[k];
            const int right = a[C + k] + b[C + k];
            o[k] = uint8_t(left >> 1);
            o[C + k] = uint8_t((left + right) >> 2);
        }
    }
    for (int k = 0; k < C; ++k) {
        const int v = (s0[last * C + k] + s1[last * C + k]) >> 1;
        out[2 * last * C + k] = uint8_t(v);
        if (pairedLast)
            out[(2 * last + 1) * C + k] = uint8_t(v);
    }
}

// Source rows of enlarged row y; the source has sourceHeight rows pitch values apart.
inline void upSources(const uint8_t *src, ptrdiff_t pitch, int sourceHeight, int y, const uint8_t **s0,
                      const uint8_t **s1)
{
    const int r = y >> 1;
    *s0 = src + ptrdiff_t(r) * pitch;
    *s1 = src + ptrdiff_t(std::min(r + 1, sourceHeight - 1)) * pitch;
}

// Horizontal (a + 2b + c) >> shift of the values of the interior pixels 1 .. width - 2.
template <int C, typename T, typename O> inline void smoothRow(const T *row, int width, O *out, int shift)
{
    for (int x = C; x < (width - 1) * C; ++x)
        out[x] = O((int32_t(row[x - C]) + 2 * int32_t(row[x]) + int32_t(row[x + C])) >> shift);
}

} // namespace fx_rows
