#pragma once

// Row helpers shared by the pyramid steps and the pyramid blur (internal to fxkernels).
// Step is the distance between a plane's values: 1 for packed planes, 3 to read one
// channel of a packed BGR image in place.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fx_rows {

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Vertical 1 2 1 sums (weights adding up to 4) for output row j of a halving.
// A window cut to two rows gets equal weights 2 and 2, so that every output is the
// sum >> 4: 2 (a + b) >> 4 is (a + b) >> 3, the divisor 8 of an edge row.
template <int Step>
inline void downColumns(const uint8_t *src, ptrdiff_t pitch, int width, int height, int j, uint16_t *sums)
{
    const int c = 2 * j;
    if (j == 0 || c + 1 >= height) {
        const int a = j == 0 ? 0 : c - 1;
        const int b = j == 0 ? std::min(1, height - 1) : c;
        const uint8_t *ra = src + ptrdiff_t(a) * pitch;
        const uint8_t *rb = src + ptrdiff_t(b) * pitch;
        for (int x = 0; x < width; ++x)
            sums[x] = uint16_t(2 * (ra[x * Step] + rb[x * Step]));
        return;
    }
    const uint8_t *ra = src + ptrdiff_t(c - 1) * pitch;
    const uint8_t *rb = ra + pitch;
    const uint8_t *rc = rb + pitch;
    for (int x = 0; x < width; ++x)
        sums[x] = uint16_t(ra[x * Step] + 2 * rb[x * Step] + rc[x * Step]);
}

// Horizontal 1 2 1 over the column sums into one output row of (width + 1) >> 1 bytes.
inline void downRow(const uint16_t *sums, int width, uint8_t *out)
{
    const int outWidth = (width + 1) >> 1;
    out[0] = uint8_t((2 * (sums[0] + sums[std::min(1, width - 1)])) >> 4);
    // Interior outputs have all three taps; for an odd width the last one has two.
    const int full = (width & 1) ? outWidth - 1 : outWidth;
    for (int i = 1; i < full; ++i) {
        const uint16_t *s = sums + 2 * i - 1;
        out[i] = uint8_t((s[0] + 2 * s[1] + s[2]) >> 4);
    }
    if ((width & 1) && outWidth > 1) {
        const int c = width - 1;
        out[outWidth - 1] = uint8_t((2 * (sums[c - 1] + sums[c])) >> 4);
    }
}

// Halves a plane (Step apart values) into a packed plane; sums holds width values.
template <int Step>
inline void halve(const uint8_t *src, ptrdiff_t pitch, int width, int height, uint8_t *dst, ptrdiff_t dstPitch,
                  uint16_t *sums)
{
    const int outHeight = (height + 1) >> 1;
    for (int j = 0; j < outHeight; ++j) {
        downColumns<Step>(src, pitch, width, height, j, sums);
        downRow(sums, width, dst + ptrdiff_t(j) * dstPitch);
    }
}

// Row y of the enlargement to width values from source rows s0 (row y >> 1) and s1 (the
// next source row, or s0 past the last one).
inline void upRow(const uint8_t *s0, const uint8_t *s1, bool odd, int width, uint8_t *out)
{
    const int last = ((width + 1) >> 1) - 1;
    if (!odd) {
        for (int x = 0; x < last; ++x) {
            out[2 * x] = s0[x];
            out[2 * x + 1] = uint8_t((s0[x] + s0[x + 1]) >> 1);
        }
        out[2 * last] = s0[last];
        if (2 * last + 1 < width)
            out[2 * last + 1] = s0[last];
        return;
    }
    for (int x = 0; x < last; ++x) {
        const int a = s0[x] + s1[x];
        const int b = s0[x + 1] + s1[x + 1];
        out[2 * x] = uint8_t(a >> 1);
        out[2 * x + 1] = uint8_t((a + b) >> 2);
    }
    const int a = s0[last] + s1[last];
    out[2 * last] = uint8_t(a >> 1);
    if (2 * last + 1 < width)
        out[2 * last + 1] = uint8_t(a >> 1);
}

// Source rows of enlarged row y, the source being rows of sourceWidth values.
inline void upSources(const uint8_t *src, ptrdiff_t srcPitch, int sourceHeight, int y, const uint8_t **s0,
                      const uint8_t **s1)
{
    const int r = y >> 1;
    *s0 = src + ptrdiff_t(r) * srcPitch;
    *s1 = src + ptrdiff_t(std::min(r + 1, sourceHeight - 1)) * srcPitch;
}

// Horizontal (a + 2b + c) >> shift of the interior values 1 .. width - 2.
template <typename T> inline void smoothRow(const T *row, int width, int32_t *out, int shift)
{
    for (int x = 1; x < width - 1; ++x)
        out[x] = (int32_t(row[x - 1]) + 2 * int32_t(row[x]) + int32_t(row[x + 1])) >> shift;
}

} // namespace fx_rows
