/*
 * Derives the numbers that steer softening, without keeping state. Level count and gains come from
 * the region's area, the softening level and the mode; fb_soften_band_rects then needs the
 * finished plan, since its estimate reads the level counts and flag words. It grows each band row
 * by row while fb_soften_estimate stays under fb_soften_budget.
 */
#include "fb_softenplan.h"

#include "fb_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Flag words by the mode's low four bits; the system's mode 259 gives 3.
void flagWords(int mode, uint32_t *luma, uint32_t *chroma)
{
    // Byte 0, the lowest, belongs to the finest level.
    switch (mode & 0xF) {
    case 3:
        *luma = *chroma = 0x10101014u;
        break;
    case 2:
        *luma = *chroma = 0x10101414u;
        break;
    case 1:
        *luma = *chroma = 0x14141400u;
        break;
    default:
        *luma = 0x14141900u;
        *chroma = 0x14140000u;
        break;
    }
}

inline uint32_t byteOf(uint32_t word, int i)
{
    return (word >> (8 * i)) & 0xFFu;
}
inline uint32_t withByte(uint32_t word, int i, uint32_t value)
{
    return (word & ~(0xFFu << (8 * i))) | ((value & 0xFFu) << (8 * i));
}

// The cap leaves headroom, so a running total that reaches it can take further terms without
// overflowing.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    return std::min<int64_t>(INT64_MAX / 4, a + b);
}

} // namespace

void fb_soften_params(fb_soften_plan *plan, int L, int b, int mode)
{
    if (!plan)
        return;
    // Below level 50 the smoothing amounts grow with b; from 50 on they stay at the values the
    // formulas reach there (128, 179, 204, 256) and the weight gain grows instead. Level 30 gives
    // d = 153, gain 256, luma amounts 76 and 107, detail 294. Level 80 gives gain 655 and detail
    // 358.
    const int d = b * 256 / 50;
    const bool strong = b >= 50;
    const int gain = strong ? b * b * 256 / 2500 : 256;
    const int detail = b > 100 ? 384 : ((b / 2 + 100) * 256) / 100;
    for (int i = 0; i < 6; ++i) {
        plan->lumaGain[i] = gain;
        plan->chromaGain[i] = gain;
        plan->lumaSmooth[i] = i == 0 ? (strong ? 128 : b * 256 / 100) : (strong ? 179 : d * 70 / 100);
        if (i == 0)
            plan->chromaSmooth[i] = strong ? 179 : d * 70 / 100;
        else if (i == 1)
            plan->chromaSmooth[i] = strong ? 204 : d * 80 / 100;
        else
            plan->chromaSmooth[i] = strong ? 256 : d;
    }
    for (int i = 0; i < 5; ++i) {
        // The finest luma detail keeps gain 256, so only the coarser planes are amplified.
        plan->lumaDetailGain[i] = i == 0 ? 256 : detail;
        plan->chromaDetailGain[i] = 256;
    }
    uint32_t luma, chroma;
    flagWords(mode, &luma, &chroma);
    // In a shallow pyramid the coarsest level takes the flags of byte 3. Chroma gets them one
    // level earlier too, because fb_soften_mask_pass may give it one level fewer than luma. With L
    // = 3, chroma 0x14140000 becomes 0x14141400.
    if (L <= 3 && L >= 1) {
        luma = withByte(luma, L - 1, byteOf(luma, 3));
        chroma = withByte(chroma, L - 1, byteOf(chroma, 3));
        if (L > 1)
            chroma = withByte(chroma, L - 2, byteOf(chroma, 3));
    }
    plan->lumaFlags = luma;
    plan->chromaFlags = chroma;
}

int fb_soften_level_count(int64_t area)
{
    int64_t h = 2;
    // h is the side reduction at the coarsest level and L is its log2 plus 1. An area of 1,000,000
    // gives 62,500 at h = 4, still too many, then 15,625 at h = 8, so L = 4.
    if (area > 131075) {
        h = 4;
        while (area / (h * h) > 32768)
            h *= 2;
    }
    int L = 1;
    while (h > 1) {
        h >>= 1;
        ++L;
    }
    return std::min(L, 6);
}

int fb_whiten_amount(int whitenLevel)
{
    // Level 133 still gives 255 by the formula below; from 134 on the amount is 256. Level 50
    // gives 96, and negative levels give 0.
    if (whitenLevel * 96 > 12849)
        return 256;
    return std::max(0, whitenLevel * 96 / 50);
}

int fb_soften_estimate(int w, int h, int L, int C, int s, uint32_t lumaFlags, uint32_t chromaFlags,
                       uint32_t format)
{
    // Border allowance that doubles with each level. With L = 3 it is 64, so a 448 × 448 band
    // counts 512², 256² and 128² luma samples.
    const int64_t m = int64_t(8) << std::max(0, std::min(16, std::max(L, C)));
    const uint32_t cls = format & 0xE0000000u;
    // Chroma counted twice at full resolution, once at half width, half otherwise.
    auto chromaShare = [cls](int64_t t) { return cls == 0 ? 2 * t : (cls == 0x20000000u ? t : t / 2); };
    int64_t total = 0;
    for (int i = 0; i < L; ++i)
        total = saturatingAdd(total, ((m + w) >> i) * ((m + h) >> i));
    for (int i = 0; i < C; ++i)
        total = saturatingAdd(total, chromaShare(((m + w) >> i) * ((m + h) >> i)));
    // Same size as fb_weight_plane_alloc requests for w / s by h / s cells, so the two must change
    // together.
    const int64_t cells = s > 0 ? int64_t(fb_align4(w / s + 8)) * (h / s + 8) : 0;
    for (int i = 0; i < L; ++i)
        if (byteOf(lumaFlags, i % 4))
            total = saturatingAdd(total, cells);
    for (int i = 0; i < C; ++i)
        if (byteOf(chromaFlags, i % 4))
            total = saturatingAdd(total, chromaShare(cells));
    total = saturatingAdd(total, 16384);
    return int(std::min<int64_t>(total, INT_MAX));
}

int fb_soften_budget(int imageWidth, int imageHeight)
{
    // Multiplied in 64 bits so that large images do not overflow. A 4000 × 3000 image has
    // 12,000,000 pixels and gets 8 MiB.
    const int64_t pixels = int64_t(imageWidth) * imageHeight;
    if (pixels > 0x1000000)
        return 0xA00000;
    if (pixels > 0x500000)
        return 0x800000;
    if (pixels > 0x200000)
        return 0x400000;
    return 0x380000;
}

int fb_soften_band_rects(const fb_mask *region, int s, const fb_soften_plan *plan, uint32_t format,
                         int imageWidth, int imageHeight, fb_rect *out, int capacity)
{
    if (!region || !region->data || !plan)
        return 0;
    const int left = region->left, right = region->right, top = region->top, bottom = region->bottom;
    if (left >= right || top >= bottom)
        return 0;
    const int64_t budget = fb_soften_budget(imageWidth, imageHeight);
    // Tests the rectangle from column first to last over the given rows, with 32,767 bytes kept in
    // reserve.
    auto fits = [&](int first, int last, int rows) {
        const int64_t need =
            int64_t(fb_soften_estimate((last - first + 1) * s, rows * s, plan->lumaLevels, plan->chromaLevels,
                                       s, plan->lumaFlags, plan->chromaFlags, format)) +
            32767;
        return need < budget;
    };
    // First and last non-zero column of row y within the rectangle; false for none.
    auto extent = [&](int y, int *first, int *last) {
        const uint8_t *row = region->data + ptrdiff_t(y) * region->pitch;
        int x = left;
        while (x < right && !row[x])
            ++x;
        if (x == right)
            return false;
        // Needs no lower bound: column x is known to be non-zero.
        int z = right - 1;
        while (!row[z])
            --z;
        *first = x;
        *last = z;
        return true;
    };

    int count = 0;
    int r = top;
    while (r < bottom) {
        int r0 = r, first = 0, last = 0;
        while (r0 < bottom && !extent(r0, &first, &last))
            ++r0;
        if (r0 >= bottom)
            break;
        int lastRow = r0;
        // A first row that is too large on its own skips the growing and still becomes a band, so
        // the division always moves on.
        if (fits(first, last, 1)) {
            for (int y = r0 + 1; y < bottom; ++y) {
                int f, l;
                // An empty row does not end the band. It counts towards the height once a later
                // row joins.
                if (!extent(y, &f, &l))
                    continue;
                const int nf = std::min(first, f), nl = std::max(last, l);
                // The widened columns are tested before they are stored, so a rejected row leaves
                // the band's extent as it was.
                if (!fits(nf, nl, y - r0 + 1))
                    break;
                first = nf;
                last = nl;
                lastRow = y;
            }
        }
        fb_rect band;
        band.left = first;
        band.right = first < last && last + 2 < right ? last + 1 : right;
        band.top = r0;
        // A single leftover row is taken in rather than left as its own band: with bottom = 20,
        // lastRow 17 ends the band at 18, but lastRow 18 ends it at 20. The right edge follows the
        // same rule, except that a one-column band extends to the region's right.
        band.bottom = lastRow + 2 < bottom ? lastRow + 1 : bottom;
        if (band.right > band.left) {
            // Counting goes on past capacity or with a null out, so the result is the full number
            // of bands.
            if (count < capacity && out)
                out[count] = band;
            ++count;
        }
        // The bottom lies at least one row below r0, so the loop ends.
        r = band.bottom;
    }
    return count;
}
