/*
 * Halves, enlarges, recombines and smooths single-channel planes by driving the shared row helpers
 * with one channel. Halving needs one row of column sums and smoothing a ring of three rows;
 * enlarging and adding need no buffer and cannot fail.
 */
#include "fx_pyramid.h"

#include "fx_pyramid_rows.h"

#include <cstddef>
#include <memory>
#include <new>

using namespace fx_rows;

namespace {

// The 3 x 3 binomial in place on the interior, each pass shifted right by shift. Row y
// is written only after the horizontal pass of row y + 1 has read the original values.
template <typename T> int smoothInterior(T *plane, int pitch, int width, int height, int shift)
{
    // Without an interior there is nothing to change, and the priming below needs rows 0 and 1 to
    // exist.
    if (width < 3 || height < 3)
        return 1;
    const size_t w = size_t(width);
    std::unique_ptr<int32_t[]> ring(new (std::nothrow) int32_t[3 * w]);
    if (!ring)
        return 0;
    // Three consecutive rows have distinct remainders modulo 3, so storing row y + 1 overwrites
    // only row y - 2, which is no longer needed.
    auto slot = [&](int y) { return ring.get() + size_t(y % 3) * w; };
    auto row = [&](int y) { return plane + ptrdiff_t(y) * pitch; };

    smoothRow<1>(row(0), width, slot(0), shift);
    smoothRow<1>(row(1), width, slot(1), shift);
    for (int y = 1; y < height - 1; ++y) {
        smoothRow<1>(row(y + 1), width, slot(y + 1), shift);
        const int32_t *a = slot(y - 1);
        const int32_t *b = slot(y);
        const int32_t *c = slot(y + 1);
        T *out = row(y);
        // Slot entries 0 and width - 1 are never filled, so the loop must skip them. With shift 2
        // a flat 100 gives 400 >> 2 = 100 in each pass.
        for (int x = 1; x < width - 1; ++x)
            out[x] = T((a[x] + 2 * b[x] + c[x]) >> shift);
    }
    return 1;
}

} // namespace

int fx_pyr_down(const uint8_t *src, int srcPitch, int width, int height, uint8_t *dst, int dstPitch)
{
    if (width <= 0 || height <= 0)
        return 1;
    // A sum is at most 4 x 255 = 1020, and one row is enough because each output row is finished
    // before the next.
    std::unique_ptr<uint16_t[]> sums(new (std::nothrow) uint16_t[size_t(width)]);
    if (!sums)
        return 0;
    halve<1>(src, srcPitch, width, height, dst, dstPitch, sums.get());
    return 1;
}

int fx_pyr_up(uint8_t *dst, int dstPitch, int width, int height, const uint8_t *src, int srcPitch)
{
    if (width <= 0 || height <= 0)
        return 1;
    const int sourceHeight = (height + 1) >> 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s0;
        const uint8_t *s1;
        upSources(src, srcPitch, sourceHeight, y, &s0, &s1);
        upRow<1>(s0, s1, (y & 1) != 0, width, dst + ptrdiff_t(y) * dstPitch);
    }
    return 1;
}

int fx_pyr_add(const int16_t *residual, const uint8_t *up, uint8_t *out, int pitch, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t o = ptrdiff_t(y) * pitch;
        for (int x = 0; x < width; ++x)
            out[o + x] = clampByte(up[o + x] + residual[o + x]);
    }
    return 1;
}

int fx_smooth_residual(int16_t *plane, int pitch, int width, int height)
{
    return smoothInterior(plane, pitch, width, height, 4);
}

int fx_smooth_plane(uint8_t *plane, int pitch, int width, int height)
{
    return smoothInterior(plane, pitch, width, height, 2);
}
