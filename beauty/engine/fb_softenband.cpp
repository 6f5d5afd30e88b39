#include "fb_softenband.h"

#include "fb_pyramid.h"

#include <algorithm>
#include <cstring>

extern "C" const uint8_t fb_soften_weight_curve[256] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  // 0: v / 16 + 1
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  // 16
    3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3,  // 32
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 48
    5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,  8,  8,  // 64: 5 + (v - 64) / 4
    9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, // 80: 9 + (v - 80) / 2
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, // 96: v - 79
    33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, // 112
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, // 128
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, // 144: 64
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, //
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, //
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, //
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, //
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, //
    64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64};

namespace {

inline int maskAt(const fb_mask *m, int x, int y)
{
    return m->data[ptrdiff_t(y) * m->pitch + x];
}

// Sample (x, y) of a level's buffer, clamped to it.
inline uint8_t clampedSample(const fb_level &l, int x, int y)
{
    x = std::min(l.width - 1, std::max(0, x));
    y = std::min(l.height - 1, std::max(0, y));
    return l.data[ptrdiff_t(y) * l.pitch + x];
}

inline uint8_t whitened(uint8_t p, int64_t V)
{
    const int w = int(V >> 20);
    if (w <= 0 || p == 0)
        return p;
    const int k = (w * p) >> 8;
    return uint8_t(std::min(255, ((k << 8) + p * (256 - k)) >> 8));
}

inline uint32_t flagsByte(uint32_t word, int level)
{
    return (word >> (8 * std::min(level, 3))) & 0xFFu;
}

struct PyramidHolder
{
    void *mem;
    fb_pyramid pyramid{};
    ~PyramidHolder() { fb_pyramid_free(mem, &pyramid); }
};

struct WeightHolder
{
    void *mem;
    fb_weight_plane plane{};
    ~WeightHolder() { fb_weight_plane_free(mem, &plane); }
};

// Weights of the cells around the band: gain × brightness curve × mask, read from
// the coarsest luma level at the cell's position.
void fillWeights(fb_weight_plane &wp, const fb_mask *band, const fb_level &G, int st, int gain)
{
    const int left = band->left, top = band->top, right = band->right, bottom = band->bottom;
    const int ml = std::min({4, left, G.left / st});
    const int mt = std::min({4, top, G.top / st});
    const int mr = std::min({4, band->width - right, G.right / st});
    const int mb = std::min({4, band->height - bottom, G.bottom / st});
    for (int y = top - mt; y < bottom + mb; ++y) {
        uint8_t *row = wp.data + ptrdiff_t(4 + y - top) * wp.pitch + 4 - left;
        const int gy = G.top + (y - top) * st;
        for (int x = left - ml; x < right + mr; ++x) {
            const int Y = clampedSample(G, G.left + (x - left) * st, gy);
            row[x] = uint8_t(fb_soften_cell_weight(gain, Y, maskAt(band, x, y)));
        }
    }
}

} // namespace

int fb_soften_cell_weight(int gain, int luma, int mask)
{
    const int64_t w = (int64_t(gain) * fb_soften_weight_curve[luma & 0xFF] * mask) >> 16;
    return w >= 256 ? 255 : int(std::max<int64_t>(0, w));
}

int fb_weight_plane_alloc(void *mem, fb_weight_plane *plane, int cells, int rows)
{
    if (!plane)
        return FB_ERR_NULL;
    plane->data = nullptr;
    const int width = cells + 8, height = rows + 8;
    const int pitch = fb_align4(width);
    if (cells < 0 || rows < 0 || int64_t(pitch) * height > INT32_MAX)
        return FB_ERR_MEMORY;
    plane->data = static_cast<uint8_t *>(fb_mem_calloc(mem, pitch * height));
    if (!plane->data)
        return FB_ERR_MEMORY;
    plane->pitch = pitch;
    plane->width = width;
    plane->height = height;
    plane->rx = plane->ry = 1;
    return FB_OK;
}

void fb_weight_plane_free(void *mem, fb_weight_plane *plane)
{
    if (!plane)
        return;
    fb_mem_free(mem, plane->data);
    plane->data = nullptr;
}

int fb_whiten_base(fb_level *G, const fb_mask *band, int st, int amount)
{
    if (!G || !band || !G->data || !band->data || st < 1 || st > 64 || amount <= 0)
        return FB_OK;
    const int64_t D = 4096 / (st * st);
    const int64_t AD = int64_t(amount) * D;
    const int wl = std::max(0, band->left - G->left / st), wt = std::max(0, band->top - G->top / st);
    const int wr = std::min(band->right + G->right / st, band->width);
    const int wb = std::min(band->bottom + G->bottom / st, band->height);
    if (wr - wl <= 0 || wb - wt <= 0)
        return FB_OK;
    const bool rightReached = wr == band->width, bottomReached = wb == band->height;
    const int rowsEnd = bottomReached ? wb - 1 : wb; // rows of the main cells
    const int colsEnd = wr - 1;                      // columns of the main cells

    // The st × st block of cell (x, y); the weight function gets the row i and
    // column j inside the block.
    auto whitenCell = [&](int x, int y, auto &&weightAt) {
        const int px = G->left + (x - band->left) * st, py = G->top + (y - band->top) * st;
        const int i0 = std::max(0, -py), i1 = std::min(st, G->height - py);
        const int j0 = std::max(0, -px), j1 = std::min(st, G->width - px);
        for (int i = i0; i < i1; ++i) {
            uint8_t *row = G->data + ptrdiff_t(py + i) * G->pitch + px;
            for (int j = j0; j < j1; ++j)
                row[j] = whitened(row[j], weightAt(i, j));
        }
    };

    for (int y = wt; y < rowsEnd; ++y) {
        for (int x = wl; x < colsEnd; ++x) {
            const int64_t c00 = maskAt(band, x, y), c01 = maskAt(band, x + 1, y);
            const int64_t c10 = maskAt(band, x, y + 1), c11 = maskAt(band, x + 1, y + 1);
            if ((c00 | c01 | c10 | c11) == 0)
                continue;
            whitenCell(x, y, [&](int i, int j) {
                return AD * (st * st * c00 + st * i * (c10 - c00) + st * j * (c01 - c00) +
                             i * j * (c11 - c10 - c01 + c00));
            });
        }
        if (rightReached && colsEnd >= wl) {
            const int x = colsEnd;
            const int64_t c00 = maskAt(band, x, y), c10 = maskAt(band, x, y + 1);
            if (c00 | c10)
                whitenCell(x, y, [&](int i, int) { return AD * st * (st * c00 + i * (c10 - c00)); });
        }
    }
    if (bottomReached && rowsEnd >= wt) {
        const int y = rowsEnd;
        for (int x = wl; x < colsEnd; ++x) {
            const int64_t c00 = maskAt(band, x, y), c01 = maskAt(band, x + 1, y);
            if (c00 | c01)
                whitenCell(x, y, [&](int, int j) { return AD * st * (st * c00 + j * (c01 - c00)); });
        }
    }
    return FB_OK;
}

int fb_soften_band(void *mem, fb_image *dst, const fb_image *src, const fb_mask *band, int s, int,
                   const fb_soften_plan *plan)
{
    if (!dst || !src || !band || !plan || !band->data)
        return FB_ERR_NULL;
    const int L = plan->lumaLevels, C = plan->chromaLevels;
    if (L < 1 || L > 6 || C > 6 || s < 1)
        return FB_OK;
    const uint32_t format = src->format;
    const int P = C > 0 ? fb_format_components(format) : 1;
    const int Lmax = std::max(L, C);
    const int W = src->width, H = src->height;

    int x0 = (band->left * s + 3) & ~3;
    int x1 = band->right * s;
    const int y0 = band->top * s;
    int y1 = band->bottom * s;
    if (format == FB_FMT_YUV_GROUPS || P != 1) {
        x1 &= ~7;
        x0 = (x0 + 7) & ~7;
    } else {
        x1 &= ~3;
    }
    x1 = std::min(x1, W);
    y1 = std::min(y1, H);
    if (x0 >= x1 || y0 >= y1)
        return FB_OK;

    PyramidHolder pyr{mem};
    const int32_t window[2] = {x1 - x0, y1 - y0};
    const int margin = 8 << (Lmax - 1);
    const int32_t margins[4] = {margin, margin, margin, margin};
    const int32_t detailMargins[4] = {8, 8, 8, 8};
    int status = fb_pyramid_create(mem, &pyr.pyramid, format & ~0xF000u, W, H, window, margins, detailMargins,
                                   L, C, 1);
    if (status != FB_OK)
        return status;
    fb_pyramid_set_roi(&pyr.pyramid, x0, y0, x1 - x0, y1 - y0, W, H);
    fb_image source = *src;
    fb_pyramid_load_image(&pyr.pyramid, &source, 1);
    status = fb_pyramid_build_all(mem, &pyr.pyramid);
    if (status != FB_OK)
        return status;

    fb_plane_pyramid &luma = pyr.pyramid.plane[0];
    fb_level &G = luma.levels[L - 1];
    const int st = std::max(1, s >> (L - 1));
    if (plan->whitenAmount > 0)
        fb_whiten_base(&G, band, st, plan->whitenAmount);

    WeightHolder weights{mem};
    status = fb_weight_plane_alloc(mem, &weights.plane, band->right - band->left, band->bottom - band->top);
    if (status != FB_OK)
        return status;

    const int lumaWidth0 = luma.levels[0].width - luma.levels[0].left - luma.levels[0].right;
    const int lumaHeight0 = luma.levels[0].height - luma.levels[0].top - luma.levels[0].bottom;
    const int cls = fb_format_chroma_class(format);
    for (int p = 0; p < std::min(P, pyr.pyramid.planes); ++p) {
        fb_plane_pyramid &pp = pyr.pyramid.plane[p];
        const int count = pp.count;
        if (count < 1)
            continue;
        const bool isLuma = p == 0;
        const int32_t *gains = isLuma ? plan->lumaGain : plan->chromaGain;
        const int32_t *amounts = isLuma ? plan->lumaSmooth : plan->chromaSmooth;
        const int32_t *detailGains = isLuma ? plan->lumaDetailGain : plan->chromaDetailGain;
        const uint32_t word = isLuma ? plan->lumaFlags : plan->chromaFlags;
        const int width0 = pp.levels[0].width - pp.levels[0].left - pp.levels[0].right;
        const int height0 = pp.levels[0].height - pp.levels[0].top - pp.levels[0].bottom;
        for (int i = count - 1; i >= 0; --i) {
            const bool coarsest = i == count - 1;
            const int amount = amounts[i];
            const int keep = amount >= 256 ? 0 : std::min(256, 256 - amount);
            const int flags = int(flagsByte(word, i));
            int rx = lumaWidth0 > 0 ? (width0 * s / lumaWidth0) >> i : 0;
            if (!isLuma && (cls == 1 || cls == 2))
                rx = (s / 2) >> i;
            weights.plane.rx = std::max(1, rx);
            weights.plane.ry = std::max(1, lumaHeight0 > 0 ? (height0 * s / lumaHeight0) >> i : 0);
            if (flags)
                fillWeights(weights.plane, band, G, st, gains[i]);
            if (!coarsest)
                fb_plane_gain(pp.details[i].data, pp.details[i].pitch, FB_SAMPLE_S8, pp.details[i].data,
                              pp.details[i].pitch, FB_SAMPLE_S8, pp.details[i].width, pp.details[i].height,
                              detailGains[i]);
            fb_smooth_level request{keep, p, i, flags, coarsest ? nullptr : &pp.levels[i + 1]};
            if (isLuma || coarsest) {
                if (!coarsest)
                    fb_level_subview_apply(mem, &pp.levels[i], &pp.details[i], &pp.levels[i + 1]);
                status = fb_smooth_setup(mem, &pp.levels[i], &weights.plane, &request, &pp.levels[i]);
            } else {
                request.coarser = nullptr;
                status = fb_smooth_setup(mem, &pp.details[i], &weights.plane, &request, &pp.details[i]);
                if (status == FB_OK)
                    fb_level_subview_apply(mem, &pp.levels[i], &pp.details[i], &pp.levels[i + 1]);
            }
            if (status != FB_OK)
                return status;
        }
    }

    fb_weight_plane_free(mem, &weights.plane);
    fb_pyramid_load_image(&pyr.pyramid, dst, 0);
    return FB_OK;
}
