/*
 * Changes one pyramid plane at a time, in place, under a weight mask. The residual step blends a
 * coarse plane towards a blurred copy of itself, passed through a brightening curve for luma. The
 * spot step resamples the mask to a signed detail plane, marks strong samples, removes tiny blobs
 * and shrinks what stays marked, first for dark and then for bright samples. Integer blends use
 * 256 as one, and strength is a percentage scaled to that.
 */
#include "fb_depouch_steps.h"

#include "fb_image.h"
#include "fb_maskowner.h"
#include "fb_memblock.h"
#include "fb_plane.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Block = fb::MemBlock;
using MaskGuard = fb::MaskOwner;

// A gamma below 1 lifts the middle tones and keeps 0 and 255 fixed. With 0.80, input 128 becomes
// 147.
std::array<uint8_t, 256> makeCurve(double gamma)
{
    std::array<uint8_t, 256> t{};
    for (int x = 0; x < 256; ++x)
        t[size_t(x)] = uint8_t(std::floor(255.0 * std::pow(x / 255.0, gamma) + 0.5));
    return t;
}

// Coordinates are 16-bit to keep the flood list small, so mask sides must stay within that range.
struct Cell
{
    int16_t x, y;
};

} // namespace

const uint8_t *fb_depouch_curve(int meanLuma)
{
    // The tables are built on the first call and live until the program ends, so callers may keep
    // the returned pointer. A brighter mean selects a smaller gamma and thus a stronger lift.
    static const std::array<uint8_t, 256> c092 = makeCurve(0.92);
    static const std::array<uint8_t, 256> c088 = makeCurve(0.88);
    static const std::array<uint8_t, 256> c080 = makeCurve(0.80);
    if (meanLuma <= 105)
        return c092.data();
    if (meanLuma <= 160)
        return c088.data();
    return c080.data();
}

int fb_mask_drop_specks(void *mem, fb_mask *marks)
{
    if (!marks || !marks->data)
        return FB_ERR_NULL;
    const int left = std::max(0, marks->left), top = std::max(0, marks->top);
    const int right = std::min(marks->width, marks->right), bottom = std::min(marks->height, marks->bottom);
    if (left >= right || top >= bottom)
        return FB_OK;
    // The list covers half the rectangle's samples, with at least one entry so that the seed
    // always fits.
    const int64_t capacity = std::max<int64_t>(1, int64_t(bottom - top) * (right - left) / 2);
    Block list(mem, capacity * int64_t(sizeof(Cell)));
    if (!list.data())
        return FB_ERR_MEMORY;
    Cell *cells = reinterpret_cast<Cell *>(list.data());
    auto at = [&](int x, int y) -> uint8_t & { return marks->data[ptrdiff_t(y) * marks->pitch + x]; };
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (at(x, y) != 255)
                continue;
            int64_t size = 0;
            cells[size++] = Cell{int16_t(x), int16_t(y)};
            // Marking a sample 128 as it enters the list keeps it from being entered again, and
            // keeps the outer scan from starting a second flood at it.
            at(x, y) = 128;
            // The list doubles as the queue: i reads entries while size grows behind it, and the
            // flood ends when i catches up. Afterwards it still holds the whole blob for erasing.
            for (int64_t i = 0; i < size; ++i) {
                const int cx = cells[i].x, cy = cells[i].y;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < left || nx >= right || ny < top || ny >= bottom || at(nx, ny) != 255)
                            continue;
                        if (size >= capacity)
                            continue;
                        at(nx, ny) = 128;
                        cells[size++] = Cell{int16_t(nx), int16_t(ny)};
                    }
            }
            // A 2 by 2 blob is erased here; larger blobs keep their 128, which fb_detail_attenuate
            // accepts as a mark.
            if (size <= 4)
                for (int64_t i = 0; i < size; ++i)
                    at(cells[i].x, cells[i].y) = 0;
        }
    return FB_OK;
}

void fb_detail_attenuate(int8_t *detail, int pitch, int strength, const fb_mask *weights,
                         const fb_mask *spots)
{
    if (!detail || !weights || !spots || !weights->data || !spots->data)
        return;
    // Strength 50 gives 128 and strength 100 gives 256, at which the weighted value replaces the
    // sample fully.
    const int e = strength * 256 / 100;
    const int left = std::max(0, weights->left), top = std::max(0, weights->top);
    const int right = std::min(weights->width, weights->right),
              bottom = std::min(weights->height, weights->bottom);
    for (int y = top; y < bottom; ++y) {
        int8_t *d = detail + ptrdiff_t(y) * pitch;
        const uint8_t *w = weights->data + ptrdiff_t(y) * weights->pitch;
        const uint8_t *s = spots->data + ptrdiff_t(y) * spots->pitch;
        for (int x = left; x < right; ++x) {
            if (!s[x])
                continue;
            const int f = d[x];
            // The weight pulls the sample towards zero, then e blends that with the original. For
            // f -10, weight 255 and strength 50, t is 118 >> 8 = 0 and the result is -1152 >> 8 =
            // -5. With strength from 0 to 100 the result stays between zero and f, so it fits the
            // signed byte.
            const int t = (f * 256 - f * w[x] + 128) >> 8;
            d[x] = int8_t(uint8_t((t * e + f * (256 - e) + 128) >> 8));
        }
    }
}

int fb_depouch_residual(void *mem, const fb_plane_view *plane, int strength, const fb_mask *weights, int luma)
{
    if (!plane || !weights || !plane->data || !weights->data)
        return FB_ERR_NULL;
    const int lw = plane->width, lh = plane->height;
    if (lw <= 0 || lh <= 0 || weights->width <= 0 || weights->height <= 0)
        return FB_OK;
    const int tpitch = fb_align4(lw);
    Block blurred(mem, int64_t(tpitch) * lh);
    if (!blurred.data())
        return FB_ERR_MEMORY;
    // The blur runs on a copy because the blend below needs the unblurred samples as well.
    fb_copy_rows(blurred.data(), tpitch, plane->data, plane->pitch, lw, lh);
    int status = fb_box_filter(mem, blurred.data(), tpitch, FB_SAMPLE_U8, blurred.data(), tpitch,
                               FB_SAMPLE_U8, lw, lh, 12);
    if (status != FB_OK)
        return status;

    // Steps in 1/65536 of a mask sample. A mask 40 wide over a plane 20 wide steps by two, so x 19
    // reads column 38. The division rounds down, which keeps the last index inside the mask.
    const int64_t stepX = int64_t(weights->width) * 65536 / lw;
    const int64_t stepY = int64_t(weights->height) * 65536 / lh;
    auto weightAt = [&](int x, int y) {
        const int mx = int((x * stepX) >> 16), my = int((y * stepY) >> 16);
        return weights->data[ptrdiff_t(my) * weights->pitch + mx];
    };
    // Averages the plane's samples with a non-zero weight, counting each once whatever its weight.
    // A mask that touches no sample ends the step before the division.
    int64_t sum = 0, count = 0;
    for (int y = 0; y < lh; ++y) {
        const uint8_t *row = plane->data + ptrdiff_t(y) * plane->pitch;
        for (int x = 0; x < lw; ++x)
            if (weightAt(x, y)) {
                sum += row[x];
                ++count;
            }
    }
    if (count == 0)
        return FB_OK;
    const int mean = int((sum + count / 2) / count);
    const uint8_t *curve = fb_depouch_curve(mean);
    const int B = strength * 256 / 100;
    for (int y = 0; y < lh; ++y) {
        uint8_t *row = plane->data + ptrdiff_t(y) * plane->pitch;
        const uint8_t *arow = blurred.data() + ptrdiff_t(y) * tpitch;
        for (int x = 0; x < lw; ++x) {
            const int v = weightAt(x, y);
            if (!v)
                continue;
            const int value = row[x];
            int a = arow[x];
            if (luma) {
                a = curve[a];
                // Luma may only rise: a sample already brighter than its target stays as it is.
                if (value > a)
                    continue;
            }
            // First blends by weight, then by strength. For value 80, target 100 and weight 128, t
            // is 23168 >> 8 = 90; at strength 50 the output is 21888 >> 8 = 85.
            const int t = (v * (a - value) + value * 256 + 128) >> 8;
            const int out = (value * (256 - B) + t * B + 128) >> 8;
            row[x] = uint8_t(std::clamp(out, 0, 255));
        }
    }
    return FB_OK;
}

int fb_depouch_spots(void *mem, const fb_plane_view *detail, int strength, const fb_mask *work)
{
    if (!detail || !work || !detail->data || !work->data)
        return FB_ERR_NULL;
    const int lw = detail->width, lh = detail->height;
    if (lw <= 0 || lh <= 0 || work->width <= 0 || work->height <= 0)
        return FB_OK;
    MaskGuard weights(mem), spots(mem);
    int status = fb_mask_alloc(mem, &weights.mask, lw, lh);
    if (status != FB_OK)
        return status;
    const int64_t stepX = int64_t(work->width) * 65536 / lw;
    const int64_t stepY = int64_t(work->height) * 65536 / lh;
    for (int y = 0; y < lh; ++y) {
        // Nearest-neighbour lookup as in fb_depouch_residual, but stored as a mask of the plane's
        // size, since the marking and attenuating below need matching coordinates.
        const uint8_t *src = work->data + ptrdiff_t((y * stepY) >> 16) * work->pitch;
        uint8_t *dst = weights.mask.data + ptrdiff_t(y) * weights.mask.pitch;
        for (int x = 0; x < lw; ++x)
            dst[x] = src[(x * stepX) >> 16];
    }
    weights.mask.left = weights.mask.top = 0;
    fb_rect box{};
    fb_plane_trim_bounds(&box, &weights.mask, 0);
    if (box.left >= box.right || box.top >= box.bottom)
        return FB_OK;
    // Widens the box to multiples of four, clamped to the plane: 5 to 10 becomes 4 to 12. Samples
    // gained this way are still tested for a non-zero weight.
    box.left &= ~3;
    box.top &= ~3;
    box.right = std::min(lw, (box.right + 3) & ~3);
    box.bottom = std::min(lh, (box.bottom + 3) & ~3);
    weights.mask.left = box.left;
    weights.mask.top = box.top;
    weights.mask.right = box.right;
    weights.mask.bottom = box.bottom;

    status = fb_mask_alloc(mem, &spots.mask, lw, lh);
    if (status != FB_OK)
        return status;
    int8_t *d = reinterpret_cast<int8_t *>(detail->data);
    // Dark and bright samples get separate passes so that neighbouring blobs of opposite sign are
    // not joined and counted as one. The first pass relies on the newly allocated mask being zero.
    for (int pass = 0; pass < 2; ++pass) {
        // Old marks must go, or the dark blobs would be attenuated a second time.
        if (pass)
            fb_mask_fill(&spots.mask, 0);
        for (int y = box.top; y < box.bottom; ++y) {
            const int8_t *drow = d + ptrdiff_t(y) * detail->pitch;
            const uint8_t *wrow = weights.mask.data + ptrdiff_t(y) * weights.mask.pitch;
            uint8_t *srow = spots.mask.data + ptrdiff_t(y) * spots.mask.pitch;
            for (int x = box.left; x < box.right; ++x)
                if (wrow[x] && (pass == 0 ? drow[x] <= -2 : drow[x] >= 3))
                    srow[x] = 255;
        }
        // fb_mask_drop_specks searches only inside this rectangle, so it must cover the area just
        // marked.
        spots.mask.left = box.left;
        spots.mask.top = box.top;
        spots.mask.right = box.right;
        spots.mask.bottom = box.bottom;
        status = fb_mask_drop_specks(mem, &spots.mask);
        if (status != FB_OK)
            return status;
        fb_detail_attenuate(d, detail->pitch, strength, &weights.mask, &spots.mask);
    }
    return FB_OK;
}
