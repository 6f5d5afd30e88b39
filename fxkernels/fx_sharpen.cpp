/*
 * Sharpens an 8-bit BGR image in place by adding a scaled difference between a pixel's luminance
 * and its 5x5 blurred luminance to all three channels. A first parallel pass fills a luminance
 * plane from the unchanged pixels; a second smooths that plane horizontally into small rings,
 * finishes the blur vertically and writes the pixels. The plane must be complete before the second
 * pass starts, because a band reads two rows beyond each of its edges.
 */
#include "fx_tone.h"

#include "fx_rows.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace {

// Horizontal 1-4-6-4-1 smoothing of one luminance row, for x = 2..width-3.
void smoothRow(const uint8_t *l, uint8_t *h, int width)
{
    for (int x = 2; x < width - 2; ++x)
        h[x] = uint8_t((l[x - 2] + 4 * l[x - 1] + 6 * l[x] + 4 * l[x + 1] + l[x + 2]) >> 4);
}

} // namespace

int fx_sharpen(uint8_t *bgr, int width, int height, int stride, int amount)
{
    if (amount == 0 || width < 5 || height < 5)
        return FX_OK;

    // Rows 2..height-3 change, in bands; each band smooths its own rows of the
    // luminance plane, which is read only, so the bands are independent.
    constexpr int kBand = 64;
    const int changed = height - 4;
    const int bands = (changed + kBand - 1) / kBand;
    const size_t w = size_t(width);
    std::unique_ptr<uint8_t[]> luma(new (std::nothrow) uint8_t[w * size_t(height)]);
    std::unique_ptr<uint8_t[]> rings(new (std::nothrow) uint8_t[5 * w * size_t(bands)]);
    if (!luma || !rings)
        return FX_ERR_NOMEM;

    fx_parallel_rows(height, kBand, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uint8_t *p = bgr + ptrdiff_t(y) * stride;
            uint8_t *l = luma.get() + size_t(y) * w;
            for (int x = 0; x < width; ++x, p += 3)
                l[x] = uint8_t((117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10);
        }
    });

    // Differences up to the threshold leave the pixel alone: amount 25 ignores up to 3, amount 100
    // ignores only 0.
    const int threshold = 4 - amount / 25;
    const int scale = amount * 10;
    // Calls begin at distinct multiples of kBand, so begin / kBand gives each one its own ring,
    // even when a call spans several bands.
    fx_parallel_rows(changed, kBand, [&](int begin, int end) {
        // Row y of the horizontally smoothed plane lives in slot y % 5 of the band's ring.
        uint8_t *ring = rings.get() + 5 * w * size_t(begin / kBand);
        auto smoothed = [&](int y) { return ring + size_t(y % 5) * w; };
        const int first = begin + 2;
        const int last = end + 2;
        for (int y = first - 2; y < first + 2; ++y)
            smoothRow(luma.get() + size_t(y) * w, smoothed(y), width);
        for (int y = first; y < last; ++y) {
            // Row y + 2 takes the slot of row y - 3, which the five-row window has just left.
            smoothRow(luma.get() + size_t(y + 2) * w, smoothed(y + 2), width);
            const uint8_t *h0 = smoothed(y - 2);
            const uint8_t *h1 = smoothed(y - 1);
            const uint8_t *h2 = smoothed(y);
            const uint8_t *h3 = smoothed(y + 1);
            const uint8_t *h4 = smoothed(y + 2);
            const uint8_t *l = luma.get() + size_t(y) * w;
            uint8_t *p = bgr + ptrdiff_t(y) * stride;
            for (int x = 2; x < width - 2; ++x) {
                const int blur = (h0[x] + 4 * h1[x] + 6 * h2[x] + 4 * h3[x] + h4[x]) >> 4;
                const int d = l[x] - blur;
                if (d > threshold || -d > threshold) {
                    // At amount 100 a difference of 10 adds 10 * 1000 >> 8 = 39.
                    const int m = (d * scale) >> 8;
                    uint8_t *q = p + 3 * x;
                    q[0] = uint8_t(std::clamp(q[0] + m, 0, 255));
                    q[1] = uint8_t(std::clamp(q[1] + m, 0, 255));
                    q[2] = uint8_t(std::clamp(q[2] + m, 0, 255));
                }
            }
        }
    });
    return FX_OK;
}
