#include "fx_radial.h"

#include "fx_pyramid_rows.h"

#include <algorithm>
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
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Residual of a level (Step apart values) against the enlargement of the next level,
// smoothed exactly as fx_smooth_residual does it: row y is finished once the raw
// residual of row y + 1 has been filtered horizontally.
template <int Step>
void buildResidual(const uint8_t *level, ptrdiff_t pitch, int w, int h, const uint8_t *coarse, int cw, int ch,
                   int16_t *res, uint8_t *up, int32_t *ring)
{
    auto raw = [&](int y) {
        const uint8_t *s0;
        const uint8_t *s1;
        upSources(coarse, cw, ch, y, &s0, &s1);
        upRow(s0, s1, (y & 1) != 0, w, up);
        const uint8_t *l = level + ptrdiff_t(y) * pitch;
        int16_t *r = res + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            r[x] = int16_t(l[x * Step] - up[x]);
        return r;
    };
    if (w < 3 || h < 3) {
        for (int y = 0; y < h; ++y)
            raw(y);
        return;
    }
    int32_t *slots[3] = {ring, ring + w, ring + 2 * w};
    smoothRow(raw(0), w, slots[0], 4);
    smoothRow(raw(1), w, slots[1], 4);
    for (int y = 1; y < h - 1; ++y) {
        // slots hold rows y - 1, y, y + 1 in turn.
        int32_t *next = slots[(y + 1) % 3];
        smoothRow(raw(y + 1), w, next, 4);
        const int32_t *a = slots[(y - 1) % 3];
        const int32_t *b = slots[y % 3];
        int16_t *r = res + size_t(y) * size_t(w);
        for (int x = 1; x < w - 1; ++x)
            r[x] = int16_t((a[x] + 2 * b[x] + next[x]) >> 4);
    }
}

// Level j = enlargement of level j + 1 plus the residual, row by row into sink(y, row).
template <typename Sink>
void rebuild(const uint8_t *coarse, int cw, int ch, const int16_t *res, int w, int h, uint8_t *row, Sink &&sink)
{
    for (int y = 0; y < h; ++y) {
        const uint8_t *s0;
        const uint8_t *s1;
        upSources(coarse, cw, ch, y, &s0, &s1);
        upRow(s0, s1, (y & 1) != 0, w, row);
        const int16_t *r = res + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            row[x] = clampByte(row[x] + r[x]);
        sink(y, row);
    }
}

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
    const double centre = ((100 - strength) * edge + strength * 0.2) * 0.01;
    const int columns = fx_radial_grid_columns(width);
    const int rows = fx_radial_grid_rows(height);
    for (int v = 0; v < rows; ++v) {
        const double y = 16.0 * v - cy;
        for (int u = 0; u < columns; ++u) {
            const double x = 16.0 * u - cx;
            const double s = norm > 0 ? std::sqrt((x * x + y * y) / norm) : 0.0;
            weights[size_t(v) * size_t(columns) + size_t(u)] = int32_t(((1 - s) * centre + s * edge) * 256 + 0.5);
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

    std::vector<int> w(size_t(n) + 1);
    std::vector<int> h(size_t(n) + 1);
    w[0] = width;
    h[0] = height;
    for (int i = 1; i <= n; ++i) {
        w[size_t(i)] = (w[size_t(i) - 1] + 1) >> 1;
        h[size_t(i)] = (h[size_t(i) - 1] + 1) >> 1;
    }
    auto area = [&](int i) { return size_t(w[size_t(i)]) * size_t(h[size_t(i)]); };

    // Level 0 is read from the image itself; levels 1..n are packed planes, rebuilt in
    // place from the coarsest one up.
    const size_t depth = size_t(n);
    std::vector<std::unique_ptr<uint8_t[]>> level(depth + 1);
    std::vector<std::unique_ptr<int16_t[]>> residual(depth);
    for (int i = 0; i <= n; ++i) {
        if (i > 0 && !(level[size_t(i)] = allocate<uint8_t>(area(i))))
            return 0;
        if (i < n && !(residual[size_t(i)] = allocate<int16_t>(area(i))))
            return 0;
    }
    auto row = allocate<uint8_t>(size_t(width));
    auto sums = allocate<uint16_t>(size_t(width));
    auto ring = allocate<int32_t>(3 * size_t(width));
    const int columns = fx_radial_grid_columns(width);
    auto grid = allocate<int32_t>(size_t(columns) * size_t(fx_radial_grid_rows(height)));
    if (!row || !sums || !ring || !grid)
        return 0;
    fx_radial_grid(width, height, strength, 0.9, grid.get());

    for (int c = 0; c < 3; ++c) {
        halve<3>(src + c, stride, width, height, level[1].get(), w[1], sums.get());
        for (int i = 1; i < n; ++i)
            halve<1>(level[size_t(i)].get(), w[size_t(i)], w[size_t(i)], h[size_t(i)], level[size_t(i) + 1].get(),
                     w[size_t(i) + 1], sums.get());

        buildResidual<3>(src + c, stride, width, height, level[1].get(), w[1], h[1], residual[0].get(), row.get(),
                         ring.get());
        for (int i = 1; i < n; ++i)
            buildResidual<1>(level[size_t(i)].get(), w[size_t(i)], w[size_t(i)], h[size_t(i)],
                             level[size_t(i) + 1].get(), w[size_t(i) + 1], h[size_t(i) + 1],
                             residual[size_t(i)].get(), row.get(), ring.get());

        for (int j = n - 1; j >= 1; --j) {
            uint8_t *target = level[size_t(j)].get();
            const int tw = w[size_t(j)];
            rebuild(level[size_t(j) + 1].get(), w[size_t(j) + 1], h[size_t(j) + 1], residual[size_t(j)].get(), tw,
                    h[size_t(j)], row.get(), [&](int y, const uint8_t *r) {
                        std::memcpy(target + size_t(y) * size_t(tw), r, size_t(tw));
                    });
        }

        rebuild(level[1].get(), w[1], h[1], residual[0].get(), width, height, row.get(),
                [&](int y, const uint8_t *r) {
                    const uint8_t *s = src + ptrdiff_t(y) * stride + c;
                    uint8_t *d = dst + ptrdiff_t(y) * stride + c;
                    const int32_t *g = grid.get() + size_t(y >> 4) * size_t(columns);
                    for (int x = 0; x < width; ++x) {
                        const int wt = g[x >> 4];
                        d[3 * x] = uint8_t((wt * r[x] + (256 - wt) * s[3 * x]) >> 8);
                    }
                });
    }
    return 1;
}

int fx_vignette(uint8_t *bgr, int width, int height, int stride, int amount)
{
    if (amount == 0 || width <= 0 || height <= 0)
        return 1;
    const int64_t cx = (width + 1) >> 1;
    const int64_t cy = (height + 1) >> 1;
    const int64_t r2 = cx * cx + cy * cy;
    const int shift = std::max(0, floorLog2(uint64_t(r2)) - 11);
    const size_t entries = size_t(r2 >> shift) + 1;

    uint16_t gain[4096];
    const double step = double(int64_t(1) << shift);
    for (size_t t = 0; t < entries; ++t) {
        const double g = std::pow(4.0, (double(t) * step / double(r2)) * (-0.02 * amount)) * 1024 + 0.5;
        // Only a brightening (negative) amount goes past 1024; keep the table in range.
        gain[t] = uint16_t(int(std::min(g, 65535.0)));
    }

    for (int y = 0; y < height; ++y) {
        uint8_t *p = bgr + ptrdiff_t(y) * stride;
        const int64_t dy = y - cy;
        const int64_t dy2 = dy * dy;
        for (int x = 0; x < width; ++x, p += 3) {
            const int64_t dx = x - cx;
            const uint32_t g = gain[size_t((dx * dx + dy2) >> shift)];
            p[0] = uint8_t(std::min<uint32_t>((p[0] * g) >> 10, 255));
            p[1] = uint8_t(std::min<uint32_t>((p[1] * g) >> 10, 255));
            p[2] = uint8_t(std::min<uint32_t>((p[2] * g) >> 10, 255));
        }
    }
    return 1;
}
