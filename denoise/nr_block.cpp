/*
 * Scores how alike two 8 x 8 byte blocks are, blends one block into another, and measures how far
 * a block differs from itself shifted by one sample. The distances are built from four 4 x 4
 * quarters, so that a difference gathered in one quarter costs more than the same amount spread
 * evenly. No state is kept between calls, and callers own and size the buffers.
 */
#include "nr_filter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Sixteen differences of at most 255 add up to 4080 at most. With isSigned the same bytes are read
// as -128..127.
int32_t quarterSad(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, bool isSigned)
{
    int32_t sad = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const uint8_t va = a[int64_t(r) * pitchA + c], vb = b[int64_t(r) * pitchB + c];
            sad += isSigned ? std::abs(int32_t(int8_t(va)) - int32_t(int8_t(vb))) : std::abs(va - vb);
        }
    return sad;
}

int32_t balancedDistance(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, uint32_t layout,
                         bool scaleLarge)
{
    if (!a || !b || (layout != NR_PLANE_U8 && layout != NR_PLANE_S8))
        return 0;
    const bool isSigned = layout == NR_PLANE_S8;
    int32_t q[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t r = (i / 2) * 4, c = (i % 2) * 4;
        q[i] = quarterSad(a + r * pitchA + c, pitchA, b + r * pitchB + c, pitchB, isSigned);
    }
    const int64_t total = int64_t(q[0]) + q[1] + q[2] + q[3];
    int64_t largest = *std::max_element(q, q + 4), smallest = *std::min_element(q, q + 4);
    // Rounding in this division can change the verdict of the next test: 1100 and 35 pass unscaled
    // (32 * 35 = 1120), but become 275 and 8 and fail (32 * 8 = 256).
    if (scaleLarge && largest > 1024) {
        largest /= 4;
        smallest /= 4;
    }
    // Blocks count as unlike when the worst quarter differs over 32 times as much as the best.
    // Identical blocks pass, since 0 < 0 is false, and get distance 0.
    if (32 * smallest < largest)
        return INT32_MAX;
    // Quarters 16, 16, 16, 16 give 64 * 17 / 34 = 32, while 4, 4, 4, 52 have the same total but
    // give 64 * 53 / 10 = 339. The product can exceed 32 bits, hence int64_t.
    const int64_t d = ((total * total) >> 6) * (largest + 1) / (2 * smallest + 2);
    return int32_t(std::min<int64_t>(d, INT32_MAX));
}

// Sum of |block(r, c) - block(r + dy, c + dx)| over the 8 x 8 block, split into
// two halves (rows 0..3 and 4..7 when byRows, else columns 0..3 and 4..7).
int32_t shiftSad(const uint8_t *block, int32_t pitch, int dx, int dy, bool byRows, int32_t *halves)
{
    int32_t part[2] = {0, 0};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // The shift reaches outside the block: row 8 for dy 1, column 8 for dx 1 and column -1
            // for dx -1 must be readable.
            const int32_t d = std::abs(int32_t(block[int64_t(r) * pitch + c]) -
                                       int32_t(block[int64_t(r + dy) * pitch + c + dx]));
            part[byRows ? r / 4 : c / 4] += d;
        }
    const int32_t total = part[0] + part[1];
    // The result's scale depends on halves: a sum of 80 is returned as 80 with it, and as 80 * 80
    // / 64 = 100 without.
    if (halves) {
        halves[0] = part[0];
        halves[1] = part[1];
        return total;
    }
    return int32_t((int64_t(total) * total) >> 6);
}

} // namespace

extern "C" {

int32_t nr_candidate_push(int32_t *offsets, int32_t *distances, int32_t *count, int32_t dx, int32_t dy,
                          int32_t distance)
{
    if (!offsets || !distances || !count)
        return -1;
    // The caller must leave room for one more offset pair and distance; the old count becomes the
    // new entry's index.
    const int32_t i = (*count)++;
    offsets[2 * i] = dx;
    offsets[2 * i + 1] = dy;
    distances[i] = distance;
    return i;
}

int32_t nr_block_distance_balanced(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB,
                                   uint32_t layout)
{
    return balancedDistance(a, pitchA, b, pitchB, layout, false);
}

int32_t nr_block_distance_balanced_fast(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB,
                                        uint32_t layout)
{
    return balancedDistance(a, pitchA, b, pitchB, layout, true);
}

void nr_block_blend(uint8_t *dst, int32_t dstPitch, const uint8_t *a, int32_t pitchA, const uint8_t *b,
                    int32_t pitchB, int32_t d, int32_t c)
{
    if (!dst || !a || !b || c <= 0)
        return;
    // Weight of b in units of 1/131072: d = c gives b alone, d = c / 2 an even mix.
    const int64_t f = (int64_t(d) << 17) / c;
    const bool inPlace = dst == a;
    // Under 1/128 of b the block stays as it is. A separate dst must still be filled, so the
    // shortcut needs dst == a.
    if (inPlace && f < 1024)
        return;
    for (int r = 0; r < 8; ++r) {
        uint8_t *out = dst + int64_t(r) * dstPitch;
        const uint8_t *ra = a + int64_t(r) * pitchA, *rb = b + int64_t(r) * pitchB;
        if (inPlace && f > 128000) {
            std::memmove(out, rb, 8);
            continue;
        }
        for (int k = 0; k < 8; ++k) {
            const int64_t diff = int64_t(rb[k]) - ra[k];
            const int64_t prod = diff * f + (int64_t(1) << 16);
            // Rounds to nearest with ties upward, without shifting a negative number: at f = 65536
            // a diff of 3 gives 2 and -3 gives -1.
            const int64_t step = prod >= 0 ? prod >> 17 : ~((~prod) >> 17);
            out[k] = uint8_t(std::clamp<int64_t>(ra[k] + step, 0, 255));
        }
    }
}

int32_t nr_block_shift_sad_vertical(const uint8_t *block, int32_t pitch, int32_t *halves)
{
    return block ? shiftSad(block, pitch, 0, 1, true, halves) : 0;
}

int32_t nr_block_shift_sad_horizontal(const uint8_t *block, int32_t pitch, int32_t *halves)
{
    return block ? shiftSad(block, pitch, 1, 0, false, halves) : 0;
}

int32_t nr_block_shift_sad_diagonal(const uint8_t *block, int32_t pitch, int32_t *halves)
{
    return block ? shiftSad(block, pitch, 1, 1, false, halves) : 0;
}

int32_t nr_block_shift_sad_antidiagonal(const uint8_t *block, int32_t pitch, int32_t *halves)
{
    return block ? shiftSad(block, pitch, -1, 1, false, halves) : 0;
}

void nr_copy_words(uint32_t *dst, int32_t dstPitch, const uint32_t *src, int32_t srcPitch, int32_t words,
                   int32_t rows)
{
    if (!dst || !src || dst == src || words <= 0)
        return;
    // Pitches and widths count 32-bit words, hence the factor 4. Source and destination rows must
    // not overlap, as memcpy requires.
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(dst + int64_t(r) * dstPitch, src + int64_t(r) * srcPitch, size_t(words) * 4);
}

} // extern "C"
