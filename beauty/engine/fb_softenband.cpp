/*
 * Holds the pixel arithmetic of a softening band: the weight of a mask cell, the storage of a
 * weight plane and the whitening of the coarsest luma level. fb_whiten_base interpolates the
 * band's mask cells across the level's samples and lifts each sample through whitened.
 * fb_soften_band does no filtering of its own; it passes its band to fb_soften_region as a list of
 * one rectangle.
 */
#include "fb_softenband.h"

#include "fb_softenregion.h"

#include <algorithm>
#include <cstring>

// The segments join without a jump (63 gives 4, 64 gives 5, 95 gives 16, 96 gives 17, 143 gives
// 64) and never fall, so a brighter sample never gets a smaller weight.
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

// No bounds check: callers keep x and y inside the mask's width and height.
inline int maskAt(const fb_mask *m, int x, int y)
{
    return m->data[ptrdiff_t(y) * m->pitch + x];
}

// V is the whitening weight scaled by 2^20. The lift k grows with the sample itself, so dark
// samples change little and 0 stays 0. With w = 128 and p = 128, k is 64 and the result is (16384
// + 128 × 192) >> 8 = 160.
inline uint8_t whitened(uint8_t p, int64_t V)
{
    const int w = int(V >> 20);
    if (w <= 0 || p == 0)
        return p;
    const int k = (w * p) >> 8;
    return uint8_t(std::min(255, ((k << 8) + p * (256 - k)) >> 8));
}

} // namespace

// With luma 144 or more and a full mask of 255, gain 256 gives 63 and gain 1024 (softening level
// 100) gives 255. Negative products become 0.
int fb_soften_cell_weight(int gain, int luma, int mask)
{
    const int64_t w = (int64_t(gain) * fb_soften_weight_curve[luma & 0xFF] * mask) >> 16;
    return w >= 256 ? 255 : int(std::max<int64_t>(0, w));
}

int fb_weight_plane_alloc(void *mem, fb_weight_plane *plane, int cells, int rows)
{
    if (!plane)
        return FB_ERR_NULL;
    // Cleared before the size check, so a failed call leaves a plane that fb_weight_plane_free can
    // take.
    plane->data = nullptr;
    const int width = cells + 8, height = rows + 8;
    const int pitch = fb_align4(width);
    // The product is tested in 64 bits because the allocation below computes it as an int.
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
    // D cancels the st × st factor of the interpolation, so V >> 20 comes to about amount × mask /
    // 256. Above st = 64 the division would give 0, hence the limit in the check above.
    const int64_t D = 4096 / (st * st);
    const int64_t AD = int64_t(amount) * D;
    // The cell range also covers the margins around G's window, as far as the mask has cells for
    // them.
    const int wl = std::max(0, band->left - G->left / st), wt = std::max(0, band->top - G->top / st);
    const int wr = std::min(band->right + G->right / st, band->width);
    const int wb = std::min(band->bottom + G->bottom / st, band->height);
    if (wr - wl <= 0 || wb - wt <= 0)
        return FB_OK;
    // Interpolation needs the next column and row. At the mask's edge these do not exist, so the
    // last column or row is handled separately with weights that vary along one axis only.
    const bool rightReached = wr == band->width, bottomReached = wb == band->height;
    const int rowsEnd = bottomReached ? wb - 1 : wb; // rows of the main cells
    const int colsEnd = wr - 1;                      // columns of the main cells

    // The st × st block of cell (x, y); the weight function gets the row i and
    // column j inside the block.
    auto whitenCell = [&](int x, int y, auto &&weightAt) {
        // Cells in the margin can start before the buffer (negative px or py) or run past its end;
        // the i and j limits cut the block to G's samples.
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
            // Four zero corners give weight 0 everywhere in the block, which would leave its
            // samples unchanged.
            if ((c00 | c01 | c10 | c11) == 0)
                continue;
            // Bilinear weight between the four corners. With st = 4, amount 256, c00 = c10 = 0 and
            // c01 = c11 = 200, sample i = 0, j = 2 gets 65536 × 1600, which shifted by 20 is 100,
            // half of 200.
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

// The unnamed int argument is ignored.
int fb_soften_band(void *mem, fb_image *dst, const fb_image *src, const fb_mask *band, int s, int,
                   const fb_soften_plan *plan)
{
    if (!dst || !src || !band || !plan || !band->data)
        return FB_ERR_NULL;
    const fb_rect rect{band->left, band->top, band->right, band->bottom};
    return fb_soften_region(mem, dst, src, band, &rect, 1, s, plan);
}
