/*
 * Warps and blurs three-byte pixels around the image centre, from src into dst. The lens and
 * circle warps compute source positions on a 16-pixel node grid and interpolate between nodes,
 * while the squeeze warp uses one factor per row and per column; all three then sample src
 * bilinearly. The focus, soft-edge and large-image zoom blurs build a processed copy in their own
 * buffers and mix it with src by radial weights as the last step. The warps and the small-image
 * zoom read src while writing dst, so they need separate buffers.
 */
#include "fx_radial.h"

#include "fx_pyramid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr double kQuarterPi = 0.78539816339744830962;

// Returns null instead of throwing when memory runs out, so callers must test the pointer. The
// elements start uninitialised.
template <typename T> std::unique_ptr<T[]> allocate(size_t n)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// A view of pixels owned by the caller; at() does no bounds check, so coordinates must already be
// clamped or tested.
struct Image
{
    const uint8_t *data;
    int width;
    int height;
    int stride;

    const uint8_t *at(int x, int y) const { return data + ptrdiff_t(y) * stride + ptrdiff_t(x) * 3; }
};

// Bilinear sample at (sx, sy) in 1/256 pixel; false when the point lies outside.
bool sample(const Image &img, int64_t sx, int64_t sy, uint8_t *out)
{
    // The last valid position is the last pixel itself, (width - 1) * 256, not the end of its
    // area. On false, out is not written.
    if (sx < 0 || sy < 0 || sx > int64_t(img.width - 1) * 256 || sy > int64_t(img.height - 1) * 256)
        return false;
    const int x0 = int(sx >> 8);
    const int y0 = int(sy >> 8);
    const int fx = int(sx & 255);
    const int fy = int(sy & 255);
    // The clamp only acts when x0 is the last column; fx is then 0, so the repeated pixel has no
    // weight and merely keeps the read in bounds.
    const int x1 = std::min(x0 + 1, img.width - 1);
    const int y1 = std::min(y0 + 1, img.height - 1);
    const uint8_t *p00 = img.at(x0, y0);
    const uint8_t *p10 = img.at(x1, y0);
    const uint8_t *p01 = img.at(x0, y1);
    const uint8_t *p11 = img.at(x1, y1);
    for (int c = 0; c < 3; ++c) {
        // Each pass has weights summing to 256, so the product carries 16 fraction bits and 32768
        // rounds it. For sx = 384, x0 = 1 and fx = 128, an even mix of columns 1 and 2.
        const int top = p00[c] * (256 - fx) + p10[c] * fx;
        const int bottom = p01[c] * (256 - fx) + p11[c] * fx;
        out[c] = uint8_t((top * (256 - fy) + bottom * fy + 32768) >> 16);
    }
    return true;
}

// Copies whole strides, padding of the last row included, so both buffers must hold height x
// stride bytes and must not overlap.
void copyImage(const uint8_t *src, int height, int stride, uint8_t *dst)
{
    std::memcpy(dst, src, size_t(height) * size_t(stride));
}

// Source positions (1/256 pixel) of the 16-pixel grid nodes for a radial scale k(rho),
// rho the node's squared distance over norm2; interpolated bilinearly inside each cell.
// write(x, y, sx, sy) handles each destination pixel.
template <typename Scale, typename Write>
bool gridWarp(int width, int height, double norm2, Scale &&scale, Write &&write)
{
    const int cx = (width + 1) >> 1;
    const int cy = (height + 1) >> 1;
    // The interpolation below reads node u + 1 and row v + 1, so the grid must reach one node past
    // the last cell: a width of 32 has cells 0 and 1 and needs nodes 0 to 2.
    const int columns = fx_radial_grid_columns(width);
    const int rows = fx_radial_grid_rows(height);
    auto nodes = allocate<int64_t>(2 * size_t(columns) * size_t(rows));
    if (!nodes)
        return false;
    for (int v = 0; v < rows; ++v) {
        for (int u = 0; u < columns; ++u) {
            const double dx = 16.0 * u - cx;
            const double dy = 16.0 * v - cy;
            const double k = scale((dx * dx + dy * dy) / norm2);
            int64_t *n = nodes.get() + 2 * (size_t(v) * size_t(columns) + size_t(u));
            // A scale of 1 maps a node to itself; below 1 it reads nearer the centre, which
            // magnifies. Positions may be negative: with cx = 50, dx = -50 and k = 1.1 the result
            // is -5 pixels, or -1280.
            n[0] = std::llround((cx + dx * k) * 256);
            n[1] = std::llround((cy + dy * k) * 256);
        }
    }
    for (int y = 0; y < height; ++y) {
        const int v = y >> 4;
        const int fy = y & 15;
        for (int x = 0; x < width; ++x) {
            const int u = x >> 4;
            const int fx = x & 15;
            const int64_t *n00 = nodes.get() + 2 * (size_t(v) * size_t(columns) + size_t(u));
            const int64_t *n10 = n00 + 2;
            const int64_t *n01 = n00 + 2 * size_t(columns);
            const int64_t *n11 = n01 + 2;
            // The four weights sum to 256, so the shift by 8 returns to 1/256 pixel: fx = 4 and fy
            // = 8 give 96, 32, 96 and 32.
            const int64_t w00 = (16 - fx) * (16 - fy), w10 = fx * (16 - fy), w01 = (16 - fx) * fy,
                          w11 = fx * fy;
            // The shift rounds down, so a slightly negative position stays negative and is still
            // recognised as outside.
            const int64_t sx = (w00 * n00[0] + w10 * n10[0] + w01 * n01[0] + w11 * n11[0]) >> 8;
            const int64_t sy = (w00 * n00[1] + w10 * n10[1] + w01 * n01[1] + w11 * n11[1]) >> 8;
            write(x, y, sx, sy);
        }
    }
    return true;
}

// dst = (w x processed + (256 - w) x src) >> 8 with the radial grid's weights; the
// processed image may be dst itself.
bool blendRadial(const uint8_t *src, const uint8_t *processed, int processedStride, int width, int height,
                 int stride, uint8_t *dst, int strength, double edge)
{
    const int columns = fx_radial_grid_columns(width);
    auto grid = allocate<int32_t>(size_t(columns) * size_t(fx_radial_grid_rows(height)));
    if (!grid)
        return false;
    // Filled with one weight per 16-pixel cell; 256 selects the processed image and 0 selects src.
    fx_radial_grid(width, height, strength, edge, grid.get());
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = src + ptrdiff_t(y) * stride;
        const uint8_t *p = processed + ptrdiff_t(y) * processedStride;
        uint8_t *d = dst + ptrdiff_t(y) * stride;
        const int32_t *g = grid.get() + size_t(y >> 4) * size_t(columns);
        for (int x = 0; x < 3 * width; ++x) {
            // x counts bytes, so x / 3 is the pixel and the shift finds its cell. The weight is
            // constant within a cell, not interpolated.
            const int wt = g[(x / 3) >> 4];
            // With weight 64, a processed 200 over a source 100 gives (12800 + 19200) >> 8 = 125.
            // Source and destination use the same index, so dst may be src itself.
            d[x] = uint8_t((wt * p[x] + (256 - wt) * s[x]) >> 8);
        }
    }
    return true;
}

// Zoom blur at the image's own scale into dst (dstStride apart rows).
void zoomCells(const Image &img, uint8_t *dst, int dstStride, int amount, int inner)
{
    static const int directions[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                         {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const int cx = (img.width + 1) >> 1;
    const int cy = (img.height + 1) >> 1;
    const double radius = std::sqrt(double(cx) * cx + double(cy) * cy);
    // The blur starts at this fraction of the centre-to-corner distance: 0.5 for inner 0, 0.9 for
    // inner 100.
    const double s0 = inner * 0.004 + 0.5;
    for (int v = 0; v * 16 < img.height; ++v) {
        for (int u = 0; u * 16 < img.width; ++u) {
            // Distance and direction are taken at the cell's middle, and all its pixels share
            // them.
            const double X = 16.0 * u + 8 - cx;
            const double Y = 16.0 * v + 8 - cy;
            const double s = std::sqrt(X * X + Y * Y) / radius;
            int n = 0;
            // The s0 < 1 test keeps the divisor positive. With amount 40, inner 0 and s = 0.75, n
            // = 40 x 0.25 / 0.5 = 20 extra samples.
            if (s > s0 && s0 < 1)
                n = std::max(0, int(amount * (s - s0) / (1 - s0) + 0.5));
            // Towards the centre along the nearest of eight directions.
            const int octant = (int(std::lround(std::atan2(Y, X) / kQuarterPi)) + 8) % 8;
            // The rounded angle lies in -4..4, and adding 8 before the modulo makes it a valid
            // index. Straight above the centre, -2 becomes 6, direction (0, -1), whose negation
            // steps down towards the centre.
            const int sx = -directions[octant][0];
            const int sy = -directions[octant][1];
            const int xEnd = std::min(16 * u + 16, img.width);
            const int yEnd = std::min(16 * v + 16, img.height);
            for (int y = 16 * v; y < yEnd; ++y) {
                uint8_t *d = dst + ptrdiff_t(y) * dstStride;
                for (int x = 16 * u; x < xEnd; ++x) {
                    int sum[3] = {0, 0, 0};
                    // The pixel itself is sample 0, so n = 0 copies it unchanged. Clamped
                    // coordinates repeat edge pixels, which keeps the divisor at n + 1.
                    for (int k = 0; k <= n; ++k) {
                        const uint8_t *p = img.at(std::clamp(x + k * sx, 0, img.width - 1),
                                                  std::clamp(y + k * sy, 0, img.height - 1));
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                    for (int c = 0; c < 3; ++c)
                        d[3 * x + c] = uint8_t((sum[c] + (n + 1) / 2) / (n + 1));
                }
            }
        }
    }
}

} // namespace

int fx_lens_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount, int balance)
{
    if (width <= 0 || height <= 0)
        return 1;
    // With amount 0 the scale would be 1 everywhere, so the grid is skipped. The copy also carries
    // row padding over, which the warp leaves alone.
    if (amount == 0) {
        copyImage(src, height, stride, dst);
        return 1;
    }
    const double a = amount * 0.01;
    const double b = balance * 0.01;
    const double cx = (width + 1) >> 1;
    const double cy = (height + 1) >> 1;
    double m, o, norm;
    if (amount < 0) {
        // In both branches balance cancels out of m + o, which is 0.2 a here and 0.25 a below. It
        // only shifts weight between the squared and the linear term, so the centre's scale
        // depends on amount alone.
        m = 0.2 * a * (0.1 + 0.1 * b);
        o = 0.2 * a * (0.9 - 0.1 * b);
        norm = std::min(cx, cy);
    } else {
        m = 0.25 * a * (0.5 + 0.5 * b);
        o = 0.25 * a * (0.5 - 0.5 * b);
        norm = std::sqrt(cx * cx + cy * cy);
    }
    const Image img{src, width, height, stride};
    // The three terms add up to 1 at rho = 1, so points at distance norm stay fixed while the
    // centre is scaled by 1 - m - o. For amount 100 that is 0.75, which enlarges the middle.
    const bool ok = gridWarp(
        width, height, norm * norm, [&](double rho) { return m * rho + o * std::sqrt(rho) + (1 - m - o); },
        [&](int x, int y, int64_t sx, int64_t sy) {
            sample(img, sx, sy, dst + ptrdiff_t(y) * stride + ptrdiff_t(x) * 3);
        });
    return ok ? 1 : 0;
}

int fx_circle_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount)
{
    if (width <= 0 || height <= 0)
        return 1;
    if (amount == 0) {
        copyImage(src, height, stride, dst);
        return 1;
    }
    const double e = amount * 0.005;
    const int cx = (width + 1) >> 1;
    const int cy = (height + 1) >> 1;
    const double larger = std::max(cx, cy);
    const double smaller = std::min(cx, cy);
    // Moves from the larger half side at amount 0 to the smaller at 100: halves of 400 and 300
    // with amount 50 give 350. The floor of 1 keeps the division by r2 valid.
    const double radius = std::max(1.0, larger + (smaller - larger) * amount * 0.01);
    const double r2 = radius * radius;
    const Image img{src, width, height, stride};
    // The scale is 1 on the circle and 1 - e at the centre, 0.5 for amount 100.
    const bool ok = gridWarp(
        width, height, r2, [&](double rho) { return (1 - e) + e * std::sqrt(rho); },
        [&](int x, int y, int64_t sx, int64_t sy) {
            uint8_t *d = dst + ptrdiff_t(y) * stride + ptrdiff_t(x) * 3;
            const double dx = x - cx;
            const double dy = y - cy;
            // The circle is tested on the destination pixel, before any sampling; pixels beyond
            // it, or with a source outside the image, turn black.
            if (dx * dx + dy * dy > r2 || !sample(img, sx, sy, d))
                d[0] = d[1] = d[2] = 0;
        });
    return ok ? 1 : 0;
}

int fx_focus_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, double sigma,
                  int strength)
{
    if (width <= 0 || height <= 0)
        return 1;
    // A radius past the image adds nothing but work: clamp it there.
    const int radius = sigma > 0 ? int(std::min(std::ceil(2 * sigma), double(std::max(width, height)))) : 0;
    // Gaussian weights scaled to 256 at the centre. Sigma 1 gives radius 2 and weights 35, 155,
    // 256, 155, 35 with total 636; a sigma of 0 or less gives the single weight 256 and avoids
    // dividing by sigma.
    std::vector<int> weights;
    int total = 0;
    // The vector can throw where the other allocations return null; catching it here keeps failure
    // a plain return of 0.
    try {
        for (int d = -radius; d <= radius; ++d) {
            const int w = radius ? int(std::exp(-double(d) * d / (2 * sigma * sigma)) * 256 + 0.5) : 256;
            weights.push_back(w);
            total += w;
        }
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // Two buffers are needed because the vertical pass reads rows above and below the one it
    // writes. Both are packed without padding.
    auto horizontal = allocate<uint8_t>(size_t(height) * size_t(width) * 3);
    auto blurred = allocate<uint8_t>(size_t(height) * size_t(width) * 3);
    if (!horizontal || !blurred)
        return 0;
    const size_t pitch = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = src + ptrdiff_t(y) * stride;
        uint8_t *h = horizontal.get() + size_t(y) * pitch;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d)
                    sum += weights[size_t(d + radius)] * s[3 * std::clamp(x + d, 0, width - 1) + c];
                // Dividing by the actual total, with half of it added to round, keeps flat areas
                // exact although the rounded weights have no fixed sum.
                h[3 * x + c] = uint8_t((sum + total / 2) / total);
            }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t *b = blurred.get() + size_t(y) * pitch;
        // Vertical neighbours are one pitch apart whatever the channel, so the row is treated as
        // plain bytes.
        for (size_t x = 0; x < pitch; ++x) {
            int sum = 0;
            for (int d = -radius; d <= radius; ++d)
                sum += weights[size_t(d + radius)] *
                       horizontal[size_t(std::clamp(y + d, 0, height - 1)) * pitch + x];
            b[x] = uint8_t((sum + total / 2) / total);
        }
    }
    // dst is first written inside this call, after its grid allocation has succeeded, so a failure
    // leaves it untouched.
    return blendRadial(src, blurred.get(), int(pitch), width, height, stride, dst, strength, 0.8) ? 1 : 0;
}

int fx_soft_edges(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int strength)
{
    if (width <= 0 || height <= 0)
        return 1;
    const size_t area = size_t(width) * size_t(height);
    auto plane = allocate<uint8_t>(area);
    auto smoothed = allocate<uint8_t>(area * 3);
    if (!plane || !smoothed)
        return 0;
    // The smoothing works on single-channel planes, so each channel is extracted, smoothed in
    // place and interleaved again, reusing one plane. The outermost rows and columns are not
    // smoothed, so blending leaves them equal to src.
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y) {
            const uint8_t *s = src + ptrdiff_t(y) * stride + c;
            for (int x = 0; x < width; ++x)
                plane[size_t(y) * size_t(width) + size_t(x)] = s[3 * x];
        }
        if (!fx_smooth_plane(plane.get(), width, width, height))
            return 0;
        for (size_t i = 0; i < area; ++i)
            smoothed[3 * i + size_t(c)] = plane[i];
    }
    return blendRadial(src, smoothed.get(), width * 3, width, height, stride, dst, strength, 0.9) ? 1 : 0;
}

int fx_squeeze_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int a, int b)
{
    if (width <= 0 || height <= 0)
        return 1;
    const int cx = (width + 1) >> 1;
    const int cy = (height + 1) >> 1;
    // 10-bit factors: the horizontal one by row, the vertical one by column.
    auto xFactor = allocate<int32_t>(size_t(height));
    // b bends rows through xFactor and a bends columns through yFactor. Neither table depends on
    // the other axis, so one entry per row and per column is enough.
    auto yFactor = allocate<int32_t>(size_t(width));
    if (!xFactor || !yFactor)
        return 0;
    for (int y = 0; y < height; ++y) {
        const double r = double(y - cy) / cy;
        // At the top row r = -1, so b = 100 gives sqrt(0.5) x 1024, stored as 724, and the row is
        // stretched; a negative b gives more than 1024 and reads further out. The floor of 0 keeps
        // the root defined for b above 200.
        xFactor[size_t(y)] = int32_t(std::sqrt(std::max(0.0, 1 - 0.005 * b * r * r)) * 1024 + 0.5);
    }
    for (int x = 0; x < width; ++x) {
        const double r = double(x - cx) / cx;
        yFactor[size_t(x)] = int32_t(std::sqrt(std::max(0.0, 1 - 0.005 * a * r * r)) * 1024 + 0.5);
    }
    const Image img{src, width, height, stride};
    for (int y = 0; y < height; ++y) {
        uint8_t *d = dst + ptrdiff_t(y) * stride;
        const int64_t dy = y - cy;
        for (int x = 0; x < width; ++x, d += 3) {
            const int64_t dx = x - cx;
            // 1/1024 factors into 1/256 pixel positions.
            const int64_t sx = int64_t(cx) * 256 + ((dx * xFactor[size_t(y)]) >> 2);
            // Shifting by 2 turns 1024ths into 256ths: an offset of 100 with factor 1024 gives
            // 102400 >> 2 = 25600, which is 100 pixels.
            const int64_t sy = int64_t(cy) * 256 + ((dy * yFactor[size_t(x)]) >> 2);
            if (!sample(img, sx, sy, d))
                d[0] = d[1] = d[2] = 0;
        }
    }
    return 1;
}

int fx_zoom_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount, int inner)
{
    if (width <= 0 || height <= 0)
        return 1;
    int halvings = 0;
    // Halves until the longer side is below 1280, at most four times: 4000 becomes 2000, then
    // 1000, so two halvings.
    for (int side = std::max(width, height); side >= 1280 && halvings < 4; side = (side + 1) >> 1)
        ++halvings;
    if (halvings == 0) {
        // Small images go straight to dst, without the radial blend used below.
        zoomCells(Image{src, width, height, stride}, dst, stride, amount, inner);
        return 1;
    }

    // Channel planes of every size from the image down to the reduced one.
    std::array<int, 5> w{width};
    // Five entries hold the full size and up to four reductions, so the cap on halvings and these
    // array sizes must change together.
    std::array<int, 5> h{height};
    for (size_t i = 1; i <= size_t(halvings); ++i) {
        w[i] = (w[i - 1] + 1) >> 1;
        h[i] = (h[i - 1] + 1) >> 1;
    }
    const size_t full = size_t(width) * size_t(height);
    const int sw = w[size_t(halvings)];
    const int sh = h[size_t(halvings)];
    // The two planes swap roles at every level, so each must be able to hold the full size.
    auto planeA = allocate<uint8_t>(full);
    auto planeB = allocate<uint8_t>(full);
    auto small = allocate<uint8_t>(size_t(sw) * size_t(sh) * 3);
    auto zoomed = allocate<uint8_t>(size_t(sw) * size_t(sh) * 3);
    auto enlarged = allocate<uint8_t>(full * 3);
    if (!planeA || !planeB || !small || !zoomed || !enlarged)
        return 0;

    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                planeA[size_t(y) * size_t(width) + size_t(x)] = src[ptrdiff_t(y) * stride + 3 * x + c];
        // After each swap planeA holds the newest level, packed at that level's own width.
        for (int i = 0; i < halvings; ++i) {
            if (!fx_pyr_down(planeA.get(), w[size_t(i)], w[size_t(i)], h[size_t(i)], planeB.get(),
                             w[size_t(i) + 1]))
                return 0;
            std::swap(planeA, planeB);
        }
        for (size_t i = 0; i < size_t(sw) * size_t(sh); ++i)
            small[3 * i + size_t(c)] = planeA[i];
    }
    // Trails are measured in reduced pixels, so after two halvings one step covers about four
    // pixels of the full image.
    zoomCells(Image{small.get(), sw, sh, sw * 3}, zoomed.get(), sw * 3, amount, inner);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < size_t(sw) * size_t(sh); ++i)
            planeA[i] = zoomed[3 * i + size_t(c)];
        // Climbs back through the stored sizes, because halving rounds up and loses parity: widths
        // 5 and 6 both become 3.
        for (int i = halvings; i > 0; --i) {
            fx_pyr_up(planeB.get(), w[size_t(i) - 1], w[size_t(i) - 1], h[size_t(i) - 1], planeA.get(),
                      w[size_t(i)]);
            std::swap(planeA, planeB);
        }
        for (size_t i = 0; i < full; ++i)
            enlarged[3 * i + size_t(c)] = planeA[i];
    }
    return blendRadial(src, enlarged.get(), width * 3, width, height, stride, dst, 100, 0.9) ? 1 : 0;
}

// Counts how often value can be halved, rounding down, without falling below bound, then returns
// one less but not below 0. For 1000 and bound 100 the values 500, 250 and 125 qualify, so the
// result is 2.
int fx_halving_count(int value, int bound)
{
    // A bound of 0 would never end the loop, since v stays at 0 once it gets there.
    const int b = std::max(bound, 1);
    int n = 0;
    for (int v = value; (v >> 1) >= b; v >>= 1)
        ++n;
    return n > 0 ? n - 1 : 0;
}
