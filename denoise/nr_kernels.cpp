/*
 * Runs the arithmetic of an 8-bit image pyramid: same-size subtract, add, scale and absolute sum,
 * a halving reduce and a doubling expand. The plane-record calls turn an image rectangle into a
 * pointer and local coordinates, the pointer entries clip it to the sizes given, and the loops
 * beneath trust those bounds. Signed detail is kept in uint8_t buffers as two's complement bytes,
 * so the layout word, not the pointer type, tells how a byte must be read. The fast loops fall
 * back on the per-sample helpers at the borders, so a change to taps or rounding has to be made in
 * both. Nothing is kept between calls.
 */
#include "nr_kernels.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline int clampS8(int v)
{
    return std::min(127, std::max(-128, v));
}
inline int clampU8(int v)
{
    return std::min(255, std::max(0, v));
}
// Reads a stored byte as two's complement, so 0xFB counts as -5 and not as 251.
inline int asSigned(uint8_t v)
{
    return int(int8_t(v));
}

inline bool isU8(uint32_t word)
{
    return nr_layout_sample_bytes(word) == 1 && !nr_layout_is_signed(word);
}
inline bool isS8(uint32_t word)
{
    return nr_layout_sample_bytes(word) == 1 && nr_layout_is_signed(word);
}

// Rounds towards minus infinity, where plain C++ division would round towards zero: -3 gives -2,
// not -1. Image coordinates can be negative, and their even neighbour must still lie at or below
// them.
inline int32_t floorHalf(int32_t v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}
// Rounds towards plus infinity: 3 gives 2 and -3 gives -1.
inline int32_t ceilHalf(int32_t v)
{
    return -floorHalf(-v);
}

// Taps of one reduce axis for destination index i over a source of n samples.
struct Taps
{
    int index[3];
    int weight[3];
    int count;
    int sum; // 2 or 4
};

// Needs 0 <= i and 2 * i < n. The test for i == 0 has to come before the interior case, which
// would read index -1. With n = 5, i = 0 takes samples 0 and 1, i = 1 takes 1, 2 and 3, and i = 2
// takes 3 and 4. A single sample gets weight 2, so that every sum is a power of two.
inline Taps reduceTaps(int i, int n)
{
    if (n == 1)
        return {{0, 0, 0}, {2, 0, 0}, 1, 2};
    if (i == 0)
        return {{0, 1, 0}, {1, 1, 0}, 2, 2};
    if (2 * i + 1 >= n)
        return {{2 * i - 1, 2 * i, 0}, {1, 1, 0}, 2, 2};
    return {{2 * i - 1, 2 * i, 2 * i + 1}, {1, 2, 1}, 3, 4};
}

// Weights the tap rows by ty and the samples inside them by tx, then divides by the weights really
// used, so a flat area keeps its value at the borders. A corner over 10, 20 / 30, 40 has total 4
// and gives (100 + 2) >> 2 = 25.
inline int reduceSample(const uint8_t *src, int32_t pitch, int32_t ws, int32_t hs, int X, int Y)
{
    const Taps tx = reduceTaps(X, ws), ty = reduceTaps(Y, hs);
    int sum = 0;
    for (int j = 0; j < ty.count; ++j) {
        const uint8_t *row = src + int64_t(ty.index[j]) * pitch;
        int rowSum = 0;
        for (int i = 0; i < tx.count; ++i)
            rowSum += tx.weight[i] * row[tx.index[i]];
        sum += ty.weight[j] * rowSum;
    }
    const int total = tx.sum * ty.sum; // 4, 8 or 16
    const int shift = total == 4 ? 2 : total == 8 ? 3 : 4;
    return (sum + total / 2) >> shift;
}

// Op is a compile-time constant, so the choice costs nothing per sample. ADD reads fine as signed
// and leaves it unsigned, SUB does the reverse, so a sample must be visited once only: SUB of 60
// from 50 stores -10 as 0xF6, and a second pass would read that as 246.
template <int Op> inline void apply(uint8_t &fine, int value)
{
    if (Op == NR_EXPAND_SET)
        fine = uint8_t(value);
    else if (Op == NR_EXPAND_ADD)
        fine = uint8_t(clampU8(asSigned(fine) + value));
    else
        fine = uint8_t(int8_t(clampS8(int(fine) - value)));
}

// Expansion at fine (x, y); an odd x needs x / 2 + 1 < wc.
inline int expandValue(const uint8_t *coarse, int32_t pitch, int32_t hc, int x, int y)
{
    const int X = x >> 1, Y = y >> 1;
    const uint8_t *ra = coarse + int64_t(Y) * pitch;
    // On the last odd row there is no coarse row below. rb then equals ra, and averaging a row
    // with itself returns it unchanged.
    const bool two = (y & 1) && Y + 1 < hc;
    const uint8_t *rb = two ? ra + pitch : ra;
    const int a0 = (ra[X] + rb[X]) >> 1;
    if (!(x & 1))
        return a0;
    // Rows are averaged first, then columns, and both steps truncate. The fast form must keep this
    // order: columns 1, 2 and 2, 3 give 1 and 2, then 1, although the exact mean of the four is 2.
    return (a0 + ((ra[X + 1] + rb[X + 1]) >> 1)) >> 1;
}

template <int Op>
void expandPlain(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                 const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    for (int y = y0; y < y1; ++y) {
        uint8_t *row = fine + int64_t(y) * pitchFine;
        for (int x = x0; x < x1; ++x) {
            if ((x & 1) && (x >> 1) + 1 >= wc)
                continue; // no coarse sample to the right: keeps what it held
            apply<Op>(row[x], expandValue(coarse, pitchCoarse, hc, x, y));
        }
    }
}

// Splits a row into a leading odd sample, whole even-odd pairs and a trailing even sample. With wc
// = 4 and columns 1 to 7, xEnd is 7: column 1 goes alone, (2, 3) and (4, 5) are pairs, 6 goes
// alone and 7 is left untouched.
template <int Op>
void expandFast(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    const int xEnd = std::min(x1, 2 * wc - 1); // 2 * wc - 1 has no right neighbour
    for (int y = y0; y < y1; ++y) {
        uint8_t *row = fine + int64_t(y) * pitchFine;
        const int Y = y >> 1;
        const uint8_t *ra = coarse + int64_t(Y) * pitchCoarse;
        const bool two = (y & 1) && Y + 1 < hc;
        int x = x0;
        if ((x & 1) && x < xEnd) {
            apply<Op>(row[x], expandValue(coarse, pitchCoarse, hc, x, y));
            ++x;
        }
        if (x & 1)
            continue; // the rectangle ends before its first even sample
        // Pairs (2X, 2X + 1) while 2X + 1 < xEnd, expanded into a chunk on the stack
        // and then applied in one contiguous loop.
        const int pairs = xEnd > x ? (xEnd - x) / 2 : 0;
        // Bounds the stack buffer to 512 bytes whatever the row width; wider rows take several
        // rounds.
        constexpr int kChunk = 256; // pairs per chunk
        uint8_t expanded[2 * kChunk];
        const uint8_t *rb = two ? ra + pitchCoarse : ra;
        for (int done = 0; done < pairs; done += kChunk) {
            const int count = std::min(kChunk, pairs - done);
            const int X0 = (x >> 1) + done;
            const uint8_t *a = ra + X0, *b = rb + X0;
            // Reading a[k + 1] stays inside the coarse row, because a pair needs 2X + 1 < xEnd <=
            // 2 * wc - 1, hence X + 1 < wc.
            for (int k = 0; k < count; ++k) {
                const int a0 = (a[k] + b[k]) >> 1;
                const int a1 = (a[k + 1] + b[k + 1]) >> 1;
                expanded[2 * k] = uint8_t(a0);
                expanded[2 * k + 1] = uint8_t((a0 + a1) >> 1);
            }
            uint8_t *f = row + 2 * X0;
            for (int k = 0; k < 2 * count; ++k)
                apply<Op>(f[k], expanded[k]);
        }
        x += 2 * pairs;
        if (x < xEnd) // one even sample left
            apply<Op>(row[x], expandValue(coarse, pitchCoarse, hc, x, y));
    }
}

template <int Op>
void dispatchExpand(bool fast, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0,
                    int32_t y1, const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    if (fast)
        expandFast<Op>(fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
    else
        expandPlain<Op>(fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

// Turns the run-time op into a template argument once per call, so the sample loops carry no
// switch. An unknown op writes nothing.
void expandOp(bool fast, int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1, const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    switch (op) {
    case NR_EXPAND_SET:
        dispatchExpand<NR_EXPAND_SET>(fast, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
        break;
    case NR_EXPAND_ADD:
        dispatchExpand<NR_EXPAND_ADD>(fast, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
        break;
    case NR_EXPAND_SUB:
        dispatchExpand<NR_EXPAND_SUB>(fast, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
        break;
    default:
        break;
    }
}

// Null pointers, empty coarse planes and rectangles that clip to nothing count as success with no
// write. The fine plane's own size is not known here, so the caller must make sure it holds the
// clipped rectangle.
int expandEntry(int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    if (!fine || !coarse || wc <= 0 || hc <= 0)
        return NR_OK;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // Doubled in 64 bits because 2 * wc may not fit int32_t; the minimum with x1 always does.
    x1 = int32_t(std::min<int64_t>(x1, 2 * int64_t(wc)));
    y1 = int32_t(std::min<int64_t>(y1, 2 * int64_t(hc)));
    if (x0 >= x1 || y0 >= y1)
        return NR_OK;
    expandOp(true, op, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
    return NR_OK;
}

} // namespace

extern "C" {

// Differences beyond the signed range saturate, so adding b back does not always restore a: 200 -
// 20 is stored as 127, and 20 + 127 gives 147.
void nr_plane_sub(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, uint8_t *out,
                  int32_t pitchOut, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *ra = a + int64_t(y) * pitchA, *rb = b + int64_t(y) * pitchB;
        uint8_t *ro = out + int64_t(y) * pitchOut;
        for (int32_t x = 0; x < width; ++x)
            ro[x] = uint8_t(int8_t(clampS8(int(ra[x]) - int(rb[x]))));
    }
}

void nr_plane_add(const uint8_t *a, int32_t pitchA, const uint8_t *d, int32_t pitchD, uint8_t *out,
                  int32_t pitchOut, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *ra = a + int64_t(y) * pitchA, *rd = d + int64_t(y) * pitchD;
        uint8_t *ro = out + int64_t(y) * pitchOut;
        for (int32_t x = 0; x < width; ++x)
            ro[x] = uint8_t(clampU8(int(ra[x]) + asSigned(rd[x])));
    }
}

// The gain is in 1/256, and the added 128 rounds halves upwards for both signs: with gain 128, 5
// becomes 768 >> 8 = 3 and -5 becomes -512 >> 8 = -2.
void nr_plane_scale(const uint8_t *src, int32_t pitchSrc, uint8_t *out, int32_t pitchOut, int32_t width,
                    int32_t height, int32_t gain)
{
    // Beyond +-65536 every non-zero sample saturates already, so the clamp keeps
    // results and rules out overflow.
    const int g = std::clamp(gain, -65536, 65536);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *rs = src + int64_t(y) * pitchSrc;
        uint8_t *ro = out + int64_t(y) * pitchOut;
        for (int32_t x = 0; x < width; ++x)
            ro[x] = uint8_t(int8_t(clampS8((g * asSigned(rs[x]) + 128) >> 8)));
    }
}

// A sample of -128 counts as 128, which int holds. The sum is modulo 2^32, which takes at least
// 2^25 samples to reach.
uint32_t nr_plane_abs_sum(const uint8_t *src, int32_t pitch, int32_t width, int32_t height)
{
    uint32_t sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *row = src + int64_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x)
            sum += uint32_t(std::abs(asSigned(row[x])));
    }
    return sum;
}

int nr_plane_sub_checked(const uint8_t *a, int32_t pitchA, uint32_t layoutA, const uint8_t *b, int32_t pitchB,
                         uint32_t layoutB, uint8_t *out, int32_t pitchOut, uint32_t layoutOut, int32_t width,
                         int32_t height)
{
    // The kernel reads a and b as 0..255 and writes signed bytes, so words of another kind would
    // give wrong values without any error. On refusal out is untouched.
    if (layoutA != layoutB || !isU8(layoutA) || !isS8(layoutOut))
        return NR_ERR_SAMPLES;
    nr_plane_sub(a, pitchA, b, pitchB, out, pitchOut, width, height);
    return NR_OK;
}

int nr_plane_add_checked(const uint8_t *a, int32_t pitchA, uint32_t layoutA, const uint8_t *d, int32_t pitchD,
                         uint32_t layoutD, uint8_t *out, int32_t pitchOut, uint32_t layoutOut, int32_t width,
                         int32_t height)
{
    if (layoutA != layoutOut || !isU8(layoutA) || !isS8(layoutD))
        return NR_ERR_SAMPLES;
    nr_plane_add(a, pitchA, d, pitchD, out, pitchOut, width, height);
    return NR_OK;
}

int nr_plane_scale_checked(const uint8_t *src, int32_t pitchSrc, uint32_t layoutSrc, uint8_t *out,
                           int32_t pitchOut, uint32_t layoutOut, int32_t width, int32_t height, int32_t gain)
{
    if (layoutSrc != layoutOut)
        return NR_ERR_SAMPLES;
    // This comes before the sign test, so unsigned words also pass at unit gain. Nothing is
    // copied: a separate out buffer keeps its old contents.
    if (gain == 256)
        return NR_OK;
    if (layoutSrc != NR_PLANE_S8)
        return NR_ERR_SAMPLES;
    nr_plane_scale(src, pitchSrc, out, pitchOut, width, height, gain);
    return NR_OK;
}

void nr_reduce_plain(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
                     int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst)
{
    for (int Y = y0; Y < y1; ++Y) {
        uint8_t *row = dst + int64_t(Y) * pitchDst;
        for (int X = x0; X < x1; ++X)
            row[X] = uint8_t(reduceSample(src, pitchSrc, ws, hs, X, Y));
    }
}

void nr_reduce_fast(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
                    int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst)
{
    // Interior columns have all three taps: 1 <= X and 2X + 1 < ws.
    const int xa = std::max(x0, 1);
    // Gives the first X past the interior: ws = 7 gives 3, since 2 * 3 + 1 reaches 7, and ws = 8
    // gives 4. The outer maximum stops xb falling below xa when there is no interior.
    const int xb = std::max(xa, std::min(x1, ws >= 3 ? (ws - 2) / 2 + 1 : 0));
    for (int Y = y0; Y < y1; ++Y) {
        uint8_t *d = dst + int64_t(Y) * pitchDst;
        for (int X = x0; X < std::min(xa, x1); ++X)
            d[X] = uint8_t(reduceSample(src, pitchSrc, ws, hs, X, Y));
        const Taps ty = reduceTaps(Y, hs);
        // Three taps are consecutive rows, so r1 and r2 follow from r0 by the pitch. Column sums
        // weigh 4 and the horizontal taps 4 more, hence + 8 and >> 4.
        if (ty.count == 3) {
            const uint8_t *r0 = src + int64_t(ty.index[0]) * pitchSrc;
            const uint8_t *r1 = r0 + pitchSrc, *r2 = r1 + pitchSrc;
            for (int X = xa; X < xb; ++X) {
                const int x = 2 * X;
                const int c0 = r0[x - 1] + 2 * r1[x - 1] + r2[x - 1];
                const int c1 = r0[x] + 2 * r1[x] + r2[x];
                const int c2 = r0[x + 1] + 2 * r1[x + 1] + r2[x + 1];
                d[X] = uint8_t((c0 + 2 * c1 + c2 + 8) >> 4);
            }
        } else {
            // At the top or bottom edge two rows count once each. With a single source row r1 is
            // r0, which counts it twice and matches the weight 2 from reduceTaps. Either way the
            // total is 8, hence + 4 and >> 3.
            const uint8_t *r0 = src + int64_t(ty.index[0]) * pitchSrc;
            const uint8_t *r1 = ty.count == 2 ? src + int64_t(ty.index[1]) * pitchSrc : r0;
            for (int X = xa; X < xb; ++X) {
                const int x = 2 * X;
                const int c0 = r0[x - 1] + r1[x - 1];
                const int c1 = r0[x] + r1[x];
                const int c2 = r0[x + 1] + r1[x + 1];
                d[X] = uint8_t((c0 + 2 * c1 + c2 + 4) >> 3);
            }
        }
        // Finishes the right border from where the interior stopped. For ws = 5 and columns 0 to
        // 2, X = 0 is done by the left loop, X = 1 by the interior and X = 2 here, from source
        // columns 3 and 4.
        for (int X = std::max(xb, x0); X < x1; ++X)
            d[X] = uint8_t(reduceSample(src, pitchSrc, ws, hs, X, Y));
    }
}

int nr_reduce(const uint8_t *src, int32_t pitchSrc, int32_t ws, int32_t hs, int32_t x0, int32_t x1,
              int32_t y0, int32_t y1, uint8_t *dst, int32_t pitchDst)
{
    if (!src || !dst || ws <= 0 || hs <= 0)
        return NR_OK;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // Clipping to the rounded-up half keeps 2 * X below ws, as reduceTaps needs. The 64-bit sum
    // avoids overflow at the largest ws.
    x1 = std::min(x1, int32_t((int64_t(ws) + 1) / 2));
    y1 = std::min(y1, int32_t((int64_t(hs) + 1) / 2));
    if (x0 >= x1 || y0 >= y1)
        return NR_OK;
    nr_reduce_fast(src, pitchSrc, ws, hs, x0, x1, y0, y1, dst, pitchDst);
    return NR_OK;
}

void nr_expand_plain(int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    expandOp(false, op, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

void nr_expand_fast(int op, uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                    const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    expandOp(true, op, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

int nr_expand(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
              const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    return expandEntry(NR_EXPAND_SET, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

int nr_expand_add(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    return expandEntry(NR_EXPAND_ADD, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

// Undone by nr_expand_add with the same coarse plane and rectangle unless the difference
// saturated: 200 - 180 leaves 20, and 20 + 180 is 200 again. Both skip column 2 * wc - 1, so its
// bytes pass through unchanged.
int nr_expand_sub(uint8_t *fine, int32_t pitchFine, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                  const uint8_t *coarse, int32_t pitchCoarse, int32_t wc, int32_t hc)
{
    return expandEntry(NR_EXPAND_SUB, fine, pitchFine, x0, x1, y0, y1, coarse, pitchCoarse, wc, hc);
}

int nr_reduce_rect(const nr_plane *src, nr_plane *dst, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (!src || !dst || src->layout != NR_PLANE_U8 || dst->layout != NR_PLANE_U8)
        return NR_OK;
    // Image coordinates of the sample that data points to, for each plane in its own level's
    // scale. Subtracting them from an image coordinate gives an offset into data.
    const int32_t dx = dst->origin_x - dst->left, dy = dst->origin_y - dst->top;
    const int32_t sx = src->origin_x - src->left, sy = src->origin_y - src->top;
    // ceilHalf(sx) is the first coarse column whose fine position 2X lies in the source: sx = 3
    // gives 2, read at fine column 4. Rounding down would start before the plane.
    x0 = std::max({x0, dx, ceilHalf(sx)});
    y0 = std::max({y0, dy, ceilHalf(sy)});
    x1 = std::min(x1, dx + dst->width);
    y1 = std::min(y1, dy + dst->height);
    if (x0 >= x1 || y0 >= y1)
        return NR_OK;
    // nr_reduce sees this sample as column 0 and so uses the two-tap edge rule there, even if the
    // source has samples further left. With sx = 0 and x0 = 4, ox is 8 and the first column comes
    // from 8 and 9, without 7.
    const int32_t ox = 2 * x0 - sx, oy = 2 * y0 - sy; // source offset of the first fine tap
    // What remains of the source right of and below that tap. nr_reduce clips the far edges by it
    // and writes nothing if it is not positive.
    const int32_t ws = src->width - ox, hs = src->height - oy;
    return nr_reduce(src->data + int64_t(oy) * src->pitch + ox, src->pitch, ws, hs, 0, x1 - x0, 0, y1 - y0,
                     dst->data + int64_t(y0 - dy) * dst->pitch + (x0 - dx), dst->pitch);
}

int nr_expand_rect(nr_plane *fine, const nr_plane *coarse, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    // Plain expansion writes values 0..255, so a signed fine plane is refused here;
    // nr_expand_planes leaves that check to its caller.
    if (!fine || !coarse || fine->layout != NR_PLANE_U8 || coarse->layout != NR_PLANE_U8)
        return NR_OK;
    return nr_expand_planes(NR_EXPAND_SET, fine, coarse, x0, x1, y0, y1);
}

int nr_expand_planes(int op, nr_plane *fine, const nr_plane *coarse, int32_t x0, int32_t x1, int32_t y0,
                     int32_t y1)
{
    if (!fine || !coarse)
        return NR_OK;
    const int32_t fx = fine->origin_x - fine->left, fy = fine->origin_y - fine->top;
    const int32_t cx = coarse->origin_x - coarse->left, cy = coarse->origin_y - coarse->top;
    // 2 * cx is the first fine column that the coarse plane covers, so X0 - cx below cannot be
    // negative.
    x0 = std::max({x0, fx, 2 * cx});
    y0 = std::max({y0, fy, 2 * cy});
    // An odd first sample whose even neighbour lies before the fine plane is skipped.
    if (2 * floorHalf(x0) < fx)
        ++x0;
    // Same rule for rows, needed because f below points to the even sample (2 * X0, 2 * Y0), which
    // must be in the plane. With fy = 3, row 3 would need row 2, so the start moves to 4.
    if (2 * floorHalf(y0) < fy)
        ++y0;
    x1 = std::min(x1, fx + fine->width);
    y1 = std::min(y1, fy + fine->height);
    if (x0 >= x1 || y0 >= y1)
        return NR_OK;
    // Starting from an even fine sample keeps the parity that expandValue relies on: the local x0
    // and y0 are 0 or 1. For x0 = -3, X0 is -2 and the local start is 1.
    const int32_t X0 = floorHalf(x0), Y0 = floorHalf(y0);
    uint8_t *f = fine->data + int64_t(2 * Y0 - fy) * fine->pitch + (2 * X0 - fx);
    const uint8_t *c = coarse->data + int64_t(Y0 - cy) * coarse->pitch + (X0 - cx);
    // The coarse size shrinks by the samples before X0 and Y0, so the far edge stays in place.
    // With both planes starting at 0, coarse width 6 and columns 5 to 11, X0 is 2, the local range
    // is 1 to 7 and the remaining width 4 sets the limit 8; local 7 is fine column 11, the last
    // odd one, and keeps its value.
    return expandEntry(op, f, fine->pitch, x0 - 2 * X0, x1 - 2 * X0, y0 - 2 * Y0, y1 - 2 * Y0, c,
                       coarse->pitch, coarse->width - (X0 - cx), coarse->height - (Y0 - cy));
}

} // extern "C"
