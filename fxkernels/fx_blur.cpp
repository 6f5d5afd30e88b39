/*
 * Blurs an image through a pyramid of smaller copies and, separately, shades it by distance from
 * the centre. fx_blur halves the source into up to seven levels, then works back up from the
 * coarsest: rebuildLevel enlarges the rebuilt coarser level, adds the finer level's smoothed
 * residual and hands each row to a sink. The last pass writes to dst instead of a level buffer,
 * mixing in the source by the weights of fx_radial_grid. fx_vignette stands apart and scales
 * pixels in place through a gain table. Both return 0 when a buffer cannot be allocated and 1
 * otherwise.
 */
#include "fx_radial.h"

#include "fx_pyramid_rows.h"
#include "fx_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

using namespace fx_rows;

namespace {

template <typename T> std::unique_ptr<T[]> allocate(size_t n)
{
    // Failure gives a null pointer instead of an exception, so the result must be tested. The
    // elements start uninitialised and have to be written before they are read.
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Row buffers of one level pass, sized for the widest level (width x 3 values).
struct LevelRows
{
    explicit LevelRows(size_t n)
        : up(allocate<uint8_t>(n)), rebuilt(allocate<uint8_t>(n)), out(allocate<uint8_t>(n)),
          raw(allocate<int16_t>(3 * n)), smooth(allocate<int16_t>(3 * n)), sums(allocate<uint16_t>(n)), n(n)
    {}
    bool ok() const { return up && rebuilt && out && raw && smooth && sums; }
    // Row y lives in slot y % 3, so storing row y + 1 replaces row y - 2 while rows y - 1, y and y
    // + 1 are held together.
    int16_t *rawRow(int y) const { return raw.get() + size_t(y % 3) * n; }
    int16_t *smoothRow(int y) const { return smooth.get() + size_t(y % 3) * n; }

    std::unique_ptr<uint8_t[]> up, rebuilt, out;
    std::unique_ptr<int16_t[]> raw;
    // Horizontally smoothed residuals: |raw| <= 255, so these stay within +-64.
    std::unique_ptr<int16_t[]> smooth;
    std::unique_ptr<uint16_t[]> sums;
    // Declared last, so it is set after the buffers; their initialisers read the constructor's
    // parameter of the same name, not this field.
    size_t n;
};

// One level of the reconstruction, row by row into sink(y, row): the enlargement of the
// rebuilt coarser level plus the residual (this level minus the enlargement of the
// original coarser level) smoothed as fx_smooth_residual does it. The residual of row
// y + 1 is made before row y is finished, so no residual plane is kept.
template <int C, typename Sink>
void rebuildLevel(const uint8_t *fine, ptrdiff_t finePitch, int w, int h, const uint8_t *coarse,
                  const uint8_t *rebuiltCoarse, int cw, int ch, LevelRows &rows, Sink &&sink)
{
    const int n = w * C;
    const ptrdiff_t coarsePitch = ptrdiff_t(cw) * C;
    // Smoothing needs a neighbour on both sides. A level under 3 pixels either way uses its raw
    // residual throughout, and the smooth rows are then neither written nor read.
    const bool smooth = w >= 3 && h >= 3;
    auto residual = [&](int y) {
        const uint8_t *s0;
        const uint8_t *s1;
        // The residual is taken against the original coarser level, not the rebuilt one. Added
        // unsmoothed to this same enlargement it would restore the fine level: fine 100 and
        // enlarged 90 leave 10, and 90 + 10 is 100 again.
        upSources(coarse, coarsePitch, ch, y, &s0, &s1);
        uint8_t *up = rows.up.get();
        upRow<C>(s0, s1, (y & 1) != 0, w, up);
        const uint8_t *l = fine + ptrdiff_t(y) * finePitch;
        int16_t *r = rows.rawRow(y);
        for (int i = 0; i < n; ++i)
            r[i] = int16_t(l[i] - up[i]);
        if (smooth)
            smoothRow<C>(r, w, rows.smoothRow(y), 4);
    };

    // Rows 0 and 1 are made ahead because the loop adds row y + 1 only from y = 1 on; smoothing
    // row 1 then finds rows 0, 1 and 2 ready.
    residual(0);
    if (h > 1)
        residual(1);
    uint8_t *out = rows.out.get();
    uint8_t *up = rows.rebuilt.get();
    for (int y = 0; y < h; ++y) {
        if (y >= 1 && y + 1 < h)
            residual(y + 1);
        const uint8_t *s0;
        const uint8_t *s1;
        upSources(rebuiltCoarse, coarsePitch, ch, y, &s0, &s1);
        upRow<C>(s0, s1, (y & 1) != 0, w, up);
        const int16_t *r = rows.rawRow(y);
        if (smooth && y > 0 && y + 1 < h) {
            const int16_t *a = rows.smoothRow(y - 1);
            const int16_t *b = rows.smoothRow(y);
            const int16_t *c = rows.smoothRow(y + 1);
            // The first and last pixel lack a neighbour on one side, so they take the raw
            // residual, as the first and last rows do below.
            for (int i = 0; i < C; ++i)
                out[i] = clampByte(up[i] + r[i]);
            // Inputs within +-64 keep the weighted sum within +-256, so int16 is wide enough.
            // Three values of 40 give 160 >> 4 = 10.
            for (int i = C; i < n - C; ++i)
                out[i] = clampByte(up[i] + int16_t(int16_t(a[i] + 2 * b[i] + c[i]) >> 4));
            for (int i = n - C; i < n; ++i)
                out[i] = clampByte(up[i] + r[i]);
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = clampByte(up[i] + r[i]);
        }
        sink(y, out);
    }
}

// Position of the highest set bit: 2048 gives 11, 1 gives 0, and 0 gives -1.
int floorLog2(uint64_t v)
{
    int bits = -1;
    while (v) {
        v >>= 1;
        ++bits;
    }
    return bits;
}

} // namespace

// Counts the halved levels fx_blur will build: at most 7, and 0 when levels is 1 or less. A side
// below 4 ends the halving, but the level then due still counts: 10 x 10 with levels = 5 shrinks
// to 5 and 3, stops at i = 2 and returns 3, for levels of 5, 3 and 2 pixels. The rounding must
// match the sizes computed in fx_blur.
int fx_blur_depth(int width, int height, int levels)
{
    const int n = std::min(levels, 8) - 1;
    int w = width;
    int h = height;
    for (int i = 0; i < n; ++i) {
        if (w < 4 || h < 4)
            return i + 1;
        w = (w + 1) >> 1;
        h = (h + 1) >> 1;
    }
    return std::max(n, 0);
}

// One node per 16 pixels, rounded up, plus one: width 300 gives 19 + 1 = 20. fx_radial_grid lays
// out its rows by this count and fx_blur steps through them by it, so both must use the same
// value.
int fx_radial_grid_columns(int width)
{
    return ((width + 15) >> 4) + 1;
}

int fx_radial_grid_rows(int height)
{
    return ((height + 15) >> 4) + 1;
}

void fx_radial_grid(int width, int height, int strength, double edge, int32_t *weights)
{
    const int cx = (width + 1) >> 1;
    const int cy = (height + 1) >> 1;
    const double norm = double(cx) * cx + double(cy) * cy;
    // Centre weight in hundredths: equal to edge at strength 0, and 0.2 at strength 100.
    const double centre = (100 - strength) * edge + strength * 0.2;
    const int columns = fx_radial_grid_columns(width);
    const int rows = fx_radial_grid_rows(height);
    for (int v = 0; v < rows; ++v) {
        const double y = 16.0 * v - cy;
        for (int u = 0; u < columns; ++u) {
            const double x = 16.0 * u - cx;
            const double s = norm > 0 ? std::sqrt((x * x + y * y) / norm) : 0.0;
            // s is 0 at the centre and 1 at the top left corner. With edge 0.9, strength 100 runs
            // from 51 of 256 at the centre to 230 at that corner, while strength 0 gives 230
            // everywhere.
            weights[size_t(v) * size_t(columns) + size_t(u)] =
                int32_t(((1 - s) * centre * 0.01 + s * edge) * 256 + 0.5);
        }
    }
}

int fx_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int levels, int strength)
{
    if (width <= 0 || height <= 0)
        return 1;
    const int n = fx_blur_depth(width, height, levels);
    if (n == 0) {
        // Without a level to smooth the blend gives back the source.
        std::memcpy(dst, src, size_t(height) * size_t(stride));
        return 1;
    }

    // The three channels are filtered side by side, each on its own. Level 0 is the
    // image itself; levels 1..n are packed, kept as made (for the residuals) and, for
    // 1..n - 1, rebuilt from the coarsest one up.
    const size_t depth = size_t(n);
    // The depth is at most 7.
    std::array<int, 8> w{};
    std::array<int, 8> h{};
    w[0] = width;
    h[0] = height;
    for (size_t i = 1; i <= depth; ++i) {
        w[i] = (w[i - 1] + 1) >> 1;
        h[i] = (h[i - 1] + 1) >> 1;
    }
    auto values = [&](size_t i) { return size_t(w[i]) * size_t(h[i]) * 3; };
    std::array<std::unique_ptr<uint8_t[]>, 8> level;
    std::array<std::unique_ptr<uint8_t[]>, 8> rebuilt;
    for (size_t i = 1; i <= depth; ++i) {
        if (!(level[i] = allocate<uint8_t>(values(i))))
            return 0;
        // The coarsest level gets no rebuilt buffer because it serves as its own rebuilt version.
        if (i < depth && !(rebuilt[i] = allocate<uint8_t>(values(i))))
            return 0;
    }
    LevelRows rows(size_t(width) * 3);
    const int columns = fx_radial_grid_columns(width);
    auto grid = allocate<int32_t>(size_t(columns) * size_t(fx_radial_grid_rows(height)));
    auto weights = allocate<uint16_t>(size_t(width) * 3);
    if (!rows.ok() || !grid || !weights)
        return 0;
    fx_radial_grid(width, height, strength, 0.9, grid.get());

    halve<3>(src, stride, width, height, level[1].get(), ptrdiff_t(w[1]) * 3, rows.sums.get());
    // Every level must exist before rebuilding starts, since each residual compares two
    // neighbouring originals.
    for (size_t i = 1; i < depth; ++i)
        halve<3>(level[i].get(), ptrdiff_t(w[i]) * 3, w[i], h[i], level[i + 1].get(), ptrdiff_t(w[i + 1]) * 3,
                 rows.sums.get());

    // With a depth of 1 this loop does not run, and level 1 is used as it is below. Stopping at 1
    // also keeps the unsigned index from wrapping.
    for (size_t j = depth - 1; j >= 1; --j) {
        const uint8_t *coarseRebuilt = j + 1 == depth ? level[j + 1].get() : rebuilt[j + 1].get();
        uint8_t *target = rebuilt[j].get();
        const size_t pitch = size_t(w[j]) * 3;
        rebuildLevel<3>(level[j].get(), ptrdiff_t(pitch), w[j], h[j], level[j + 1].get(), coarseRebuilt,
                        w[j + 1], h[j + 1], rows,
                        [&](int y, const uint8_t *r) { std::memcpy(target + size_t(y) * pitch, r, pitch); });
    }

    // Level 0 goes straight into dst, blended with the source by the grid's weights.
    const uint8_t *coarseRebuilt = depth == 1 ? level[1].get() : rebuilt[1].get();
    int weightRow = -1;
    rebuildLevel<3>(src, stride, width, height, level[1].get(), coarseRebuilt, w[1], h[1], rows,
                    [&](int y, const uint8_t *r) {
                        // One weight covers a 16 x 16 block without interpolation, so the expanded
                        // row is refilled only when y >> 4 changes; the starting -1 forces the
                        // first fill.
                        if ((y >> 4) != weightRow) {
                            weightRow = y >> 4;
                            const int32_t *g = grid.get() + size_t(weightRow) * size_t(columns);
                            for (int x = 0; x < width; ++x)
                                weights[3 * size_t(x)] = weights[3 * size_t(x) + 1] =
                                    weights[3 * size_t(x) + 2] = uint16_t(std::clamp(g[x >> 4], 0, 256));
                        }
                        const uint8_t *s = src + ptrdiff_t(y) * stride;
                        uint8_t *d = dst + ptrdiff_t(y) * stride;
                        const uint16_t *wt = weights.get();
                        // Weight 256 would take the rebuilt value whole and 0 the source. Weight
                        // 230 with rebuilt 100 and source 200 gives (23000 + 5200) >> 8 = 110.
                        for (int i = 0; i < 3 * width; ++i)
                            d[i] = uint8_t((wt[i] * r[i] + (256 - wt[i]) * s[i]) >> 8);
                    });
    return 1;
}

int fx_vignette(uint8_t *bgr, int width, int height, int stride, int amount)
{
    if (amount == 0 || width <= 0 || height <= 0)
        return 1;
    const int64_t cx = (width + 1) >> 1;
    const int64_t cy = (height + 1) >> 1;
    const int64_t r2 = cx * cx + cy * cy;
    // Brings r2 down to 12 bits so the table never needs more than 4096 entries. For 300 x 200, r2
    // is 22500 + 10000 = 32500, its floorLog2 is 14, the shift is 3 and entries is 4063. No pixel
    // lies farther out than (0, 0), at squared distance r2, so each lookup stays inside.
    const int shift = std::max(0, floorLog2(uint64_t(r2)) - 11);
    const size_t entries = size_t(r2 >> shift) + 1;

    uint16_t gain[4096];
    const double step = double(int64_t(1) << shift);
    for (size_t t = 0; t < entries; ++t) {
        // Gain in 1/1024 steps: 1024 at the centre, changing to 4 to the power -0.02 * amount at
        // the corner. Amount 50 ends near 256, a quarter; -50 ends near 4096.
        const double g = std::pow(4.0, (double(t) * step / double(r2)) * (-0.02 * amount)) * 1024 + 0.5;
        // Only a brightening (negative) amount goes past 1024; keep the table in range.
        gain[t] = uint16_t(int(std::min(g, 65535.0)));
    }

    // Squared horizontal distances once; a row adds its own.
    std::vector<int64_t> dx2;
    try {
        dx2.resize(size_t(width));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    for (int x = 0; x < width; ++x)
        dx2[size_t(x)] = (x - cx) * (x - cx);
    const bool brighten = amount < 0;
    // Rows in bands: each pixel depends on its own place only.
    fx_parallel_rows(height, 64, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            uint8_t *p = bgr + ptrdiff_t(y) * stride;
            const int64_t dy2 = (y - cy) * (y - cy);
            for (int x = 0; x < width; ++x, p += 3) {
                const uint32_t g = gain[size_t((dx2[size_t(x)] + dy2) >> shift)];
                uint32_t b = (p[0] * g) >> 10;
                uint32_t gr = (p[1] * g) >> 10;
                uint32_t r = (p[2] * g) >> 10;
                // A darkening gain is at most 1024 and cannot push a byte past 255. Brightening
                // can: 200 * 4096 >> 10 is 800, which becomes 255.
                if (brighten) {
                    b = std::min<uint32_t>(b, 255);
                    gr = std::min<uint32_t>(gr, 255);
                    r = std::min<uint32_t>(r, 255);
                }
                p[0] = uint8_t(b);
                p[1] = uint8_t(gr);
                p[2] = uint8_t(r);
            }
        }
    });
    return 1;
}
