/*
 * Halves and doubles 8-bit planes with a 1-2-1 reduction and a matching linear expansion, where
 * coarse sample X sits on fine sample 2X. The public functions check their arguments, wrap raw
 * pointers in Grids whose inclusive bounds limit what may be read, and call reduce or expand. Both
 * work row by row in pieces: vertical sums go into a small stack array first, and the horizontal
 * pass reads that array. Expansion can store its result, add it to signed detail, or subtract it
 * from full samples in place. No state is kept between calls.
 */
#include "fb_resample.h"

#include "fb_resample_core.h"

#include <algorithm>

namespace fb {
namespace resample {

namespace {

// The stack arrays below are sized from this value. Expansion covers 2 * kChunk outputs per piece,
// because one coarse column serves two of them.
constexpr int kChunk = 1024; // output samples per pass over a row piece

inline int clampTo(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The data pointer addresses sample (x0, y0), so rows are counted from y0; the caller clamps y to
// the readable rows first.
inline const uint8_t *rowAt(const Grid &g, int y) { return g.data + ptrdiff_t(y - g.y0) * g.pitch; }

inline uint8_t satU8(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
// The signed result is kept as its two's complement byte: -30 is stored as 226.
inline uint8_t satS8(int v) { return uint8_t(int8_t(v < -128 ? -128 : (v > 127 ? 127 : v))); }

} // namespace

// Away from the borders each output weighs a 3 × 3 block around fine sample (2X, 2Y) by 1-2-1 in
// both directions, 16 in total. At an image border the filter shrinks to two equally weighted
// samples in that direction. Outputs cover X0 to X1 - 1 and Y0 to Y1 - 1; an empty region or an
// empty readable range writes nothing.
void reduce(const Grid &fine, int fineWidth, int fineHeight, const Grid &coarse, int X0, int X1, int Y0, int Y1)
{
    if (X0 >= X1 || Y0 >= Y1 || fine.xa > fine.xb || fine.ya > fine.yb)
        return;
    // One piece needs 2 * kChunk + 1 fine columns. A vertical sum is at most 4 * 255 = 1020, well
    // within 16 bits.
    uint16_t vs[2 * kChunk + 2];
    // The border is recognised from the end of the requested region, so a region that stops
    // earlier keeps the full filter in its last column.
    const bool lastColumnEdge = 2 * X1 >= fineWidth;
    for (int Y = Y0; Y < Y1; ++Y) {
        int rows[3] = {2 * Y - 1, 2 * Y, 2 * Y + 1};
        int rowCount = 3;
        // The top row has no row above it and averages fine rows 0 and 1.
        if (Y == 0) {
            rows[0] = 0;
            rows[1] = 1;
            // The bottom row averages fine rows 2Y - 1 and 2Y. With fineHeight 7 and Y1 4, output
            // row 3 uses rows 5 and 6, since row 7 does not exist.
            rowCount = 2;
        } else if (Y == Y1 - 1 && 2 * Y1 >= fineHeight) {
            rowCount = 2;
        }
        const uint8_t *r0 = rowAt(fine, clampTo(rows[0], fine.ya, fine.yb));
        const uint8_t *r1 = rowAt(fine, clampTo(rows[1], fine.ya, fine.yb));
        const uint8_t *r2 = rowCount == 3 ? rowAt(fine, clampTo(rows[2], fine.ya, fine.yb)) : nullptr;
        // The shift matches the vertical weight: 1 + 2 + 1 = 4 for three rows, 1 + 1 = 2 for two.
        // The later shifts build on it, so both must change together.
        const int vShift = rowCount == 3 ? 2 : 1;
        uint8_t *out = coarse.data + ptrdiff_t(Y - coarse.y0) * coarse.pitch;
        const int cx0 = coarse.x0;
        for (int Xa = X0; Xa < X1; Xa += kChunk) {
            const int Xb = std::min(X1, Xa + kChunk);
            // Vertical sums of fine columns u = 2Xa - 1 .. 2Xb - 1 at vs[u - u0].
            const int u0 = 2 * Xa - 1, u1 = 2 * Xb - 1;
            // Only columns ua to ub can be read directly. The sums outside them repeat the nearest
            // readable one, which gives the same result as clamping each column.
            const int ua = std::max(u0, fine.xa), ub = std::min(u1, fine.xb);
            auto column = [&](int u) {
                const int c = clampTo(u, fine.xa, fine.xb) - fine.x0;
                return uint16_t(r2 ? r0[c] + 2 * r1[c] + r2[c] : r0[c] + r1[c]);
            };
            if (ua <= ub) {
                const uint8_t *p0 = r0 + (ua - fine.x0), *p1 = r1 + (ua - fine.x0);
                uint16_t *v = vs + (ua - u0);
                const int n = ub - ua + 1;
                if (r2) {
                    const uint8_t *p2 = r2 + (ua - fine.x0);
                    for (int k = 0; k < n; ++k)
                        v[k] = uint16_t(p0[k] + 2 * p1[k] + p2[k]);
                } else {
                    for (int k = 0; k < n; ++k)
                        v[k] = uint16_t(p0[k] + p1[k]);
                }
                for (int u = u0; u < ua; ++u)
                    vs[u - u0] = vs[ua - u0];
                for (int u = ub + 1; u <= u1; ++u)
                    vs[u - u0] = vs[ub - u0];
            } else {
                // The whole piece lies beside the readable columns, so there is no sum to repeat
                // and each column is clamped on its own.
                for (int u = u0; u <= u1; ++u)
                    vs[u - u0] = column(u);
            }
            // vs[k] holds fine column 2Xa - 1 + k; output X uses k = 2(X - Xa), +1, +2.
            int X = Xa;
            int end = Xb;
            // vs[0] stands for column -1 here, so the first output averages columns 0 and 1. In
            // the top left corner that is four samples: (sum + 2) >> 2.
            if (X == 0) {
                const int s = vShift + 1;
                out[X - cx0] = uint8_t((vs[1] + vs[2] + (1 << (s - 1))) >> s);
                ++X;
            }
            const bool edgeHere = lastColumnEdge && Xb == X1;
            // Holds back the last column for the two-sample filter below. If the region is the
            // single column 0, it was already written above, end equals X and nothing is held
            // back.
            if (edgeHere && end > X)
                --end;
            const int shift = vShift + 2;
            // Rounds to nearest. With three rows the shift is 4, and an all-white block gives
            // (4080 + 8) >> 4 = 255, so the byte cannot overflow.
            const int round = 1 << (shift - 1);
            {
                const uint16_t *v = vs + 2 * (X - Xa);
                uint8_t *o = out + (X - cx0);
                const int n = end - X;
                for (int k = 0; k < n; ++k)
                    o[k] = uint8_t((v[2 * k] + 2 * v[2 * k + 1] + v[2 * k + 2] + round) >> shift);
                X = std::max(X, end);
            }
            // Averages fine columns 2X - 1 and 2X, the same rule as for the bottom row.
            if (edgeHere && X < Xb) {
                const int k = 2 * (X - Xa);
                const int s = vShift + 1;
                out[X - cx0] = uint8_t((vs[k] + vs[k + 1] + (1 << (s - 1))) >> s);
            }
        }
    }
}

namespace {

// Add and Diff read the byte they replace. Diff turns a full sample into signed detail and Add
// reverses it with the same e: 100 - 130 = -30, and 130 - 30 = 100. Saturation loses the excess:
// 200 - 30 is stored as 127, and adding 30 gives 157.
template <ExpandMode M> inline void apply(uint8_t *p, int e)
{
    if (M == ExpandMode::Round || M == ExpandMode::Truncate)
        *p = uint8_t(e);
    else if (M == ExpandMode::Add)
        *p = satU8(e + int(int8_t(*p)));
    else
        *p = satS8(int(*p) - e);
}

// Even outputs take the coarse sample at half their position, odd ones the mean of two neighbours,
// in each direction. Round keeps the full sum of four samples and rounds once; the other modes
// halve after each direction and drop the fraction. For coarse rows 1, 2 and 2, 2 the middle
// output is (3 + 4 + 2) >> 2 = 2 in Round, but (1 + 2) >> 1 = 1 otherwise.
template <ExpandMode M>
void expandRows(const Grid &coarse, const Grid &fine, int X0, int X1, int Y0, int Y1)
{
    // Coarse column x of the piece at index x - xs; one spare entry past the end.
    int16_t v[kChunk + 4];
    // Filled by the direct loop on odd rows only, so even rows must read v.
    int16_t w[kChunk + 4]; // Round mode, odd rows: the unhalved vertical sums
    for (int Y = Y0; Y < Y1; ++Y) {
        const int y = Y >> 1;
        const bool oddRow = (Y & 1) != 0;
        const uint8_t *ra = rowAt(coarse, clampTo(y, coarse.ya, coarse.yb));
        // Clamping repeats the last coarse row for an odd output row below it, instead of reading
        // past the plane.
        const uint8_t *rb = rowAt(coarse, clampTo(y + 1, coarse.ya, coarse.yb));
        uint8_t *row = fine.data + ptrdiff_t(Y - fine.y0) * fine.pitch;
        for (int Xa = X0; Xa < X1; Xa += 2 * kChunk) {
            const int Xb = std::min(X1, Xa + 2 * kChunk);
            // Includes the right neighbour of the last output. An odd Xa also starts halfway into
            // a coarse column, so a full piece may need kChunk + 2 entries: outputs 1 to 2048 use
            // columns 0 to 1025.
            const int xs = Xa >> 1, xe = ((Xb - 1) >> 1) + 1; // coarse columns used
            const int ca = std::max(xs, coarse.xa), cb = std::min(xe, coarse.xb);
            auto fill = [&](int x, int c) {
                const int a = ra[c - coarse.x0], b = rb[c - coarse.x0];
                v[x - xs] = int16_t(oddRow ? (a + b) >> 1 : a);
                w[x - xs] = int16_t(a + b);
            };
            if (ca <= cb) {
                const uint8_t *pa = ra + (ca - coarse.x0), *pb = rb + (ca - coarse.x0);
                int16_t *pv = v + (ca - xs), *pw = w + (ca - xs);
                const int n = cb - ca + 1;
                if (!oddRow) {
                    for (int k = 0; k < n; ++k)
                        pv[k] = pa[k];
                } else if (M == ExpandMode::Round) {
                    for (int k = 0; k < n; ++k) {
                        pw[k] = int16_t(pa[k] + pb[k]);
                        pv[k] = int16_t(pw[k] >> 1);
                    }
                } else {
                    for (int k = 0; k < n; ++k)
                        pv[k] = int16_t((pa[k] + pb[k]) >> 1);
                }
                // Columns outside the readable range repeat its nearest column, so the output
                // loops need no bounds checks.
                for (int x = xs; x < ca; ++x)
                    fill(x, ca);
                for (int x = cb + 1; x <= xe; ++x)
                    fill(x, cb);
            } else {
                for (int x = xs; x <= xe; ++x)
                    fill(x, clampTo(x, coarse.xa, coarse.xb));
            }
            // Output X reads v[(X >> 1) - xs] and the entry after it.
            uint8_t *out = row + (Xa - fine.x0);
            int X = Xa;
            if (M == ExpandMode::Round) {
                // An odd start lies between two coarse columns. Writing it alone leaves X even, as
                // the pair loops require.
                if (X & 1) {
                    const int k = (X >> 1) - xs;
                    int e;
                    if (!oddRow)
                        e = (v[k] + v[k + 1] + 1) >> 1;
                    else if (X == X0 && Y == Y0)
                        e = ((w[k] >> 1) + (w[k + 1] >> 1) + 1) >> 1;
                    else
                        e = (w[k] + w[k + 1] + 2) >> 2;
                    out[X - Xa] = uint8_t(e);
                    ++X;
                }
                const int k0 = (X >> 1) - xs;
                uint8_t *o = out + (X - Xa);
                const int pairs = (Xb - X) / 2;
                if (!oddRow) {
                    for (int k = 0; k < pairs; ++k) {
                        o[2 * k] = uint8_t(v[k0 + k]);
                        o[2 * k + 1] = uint8_t((v[k0 + k] + v[k0 + k + 1] + 1) >> 1);
                    }
                } else {
                    for (int k = 0; k < pairs; ++k) {
                        o[2 * k] = uint8_t((w[k0 + k] + 1) >> 1);
                        o[2 * k + 1] = uint8_t((w[k0 + k] + w[k0 + k + 1] + 2) >> 2);
                    }
                }
                X += 2 * pairs;
                // One even output is left when the pairs do not fill the piece; it needs no right
                // neighbour.
                if (X < Xb) {
                    const int k = (X >> 1) - xs;
                    out[X - Xa] = uint8_t(oddRow ? (w[k] + 1) >> 1 : v[k]);
                }
                continue;
            }
            if (X & 1) {
                const int k = (X >> 1) - xs;
                // Add and Diff must share this truncating estimate, or detail added back would not
                // restore the original sample.
                apply<M>(out + (X - Xa), (v[k] + v[k + 1]) >> 1);
                ++X;
            }
            const int k0 = (X >> 1) - xs;
            uint8_t *o = out + (X - Xa);
            const int pairs = (Xb - X) / 2;
            for (int k = 0; k < pairs; ++k) {
                apply<M>(o + 2 * k, v[k0 + k]);
                apply<M>(o + 2 * k + 1, (v[k0 + k] + v[k0 + k + 1]) >> 1);
            }
            X += 2 * pairs;
            if (X < Xb)
                apply<M>(out + (X - Xa), v[(X >> 1) - xs]);
        }
    }
}

} // namespace

// Only the coarse grid's readable range is checked. The caller must make sure that the fine grid
// has room for the whole region.
void expand(ExpandMode mode, const Grid &coarse, const Grid &fine, int X0, int X1, int Y0, int Y1)
{
    if (X0 >= X1 || Y0 >= Y1 || coarse.xa > coarse.xb || coarse.ya > coarse.yb)
        return;
    switch (mode) {
    case ExpandMode::Round:
        expandRows<ExpandMode::Round>(coarse, fine, X0, X1, Y0, Y1);
        break;
    case ExpandMode::Truncate:
        expandRows<ExpandMode::Truncate>(coarse, fine, X0, X1, Y0, Y1);
        break;
    case ExpandMode::Add:
        expandRows<ExpandMode::Add>(coarse, fine, X0, X1, Y0, Y1);
        break;
    case ExpandMode::Diff:
        expandRows<ExpandMode::Diff>(coarse, fine, X0, X1, Y0, Y1);
        break;
    }
}

} // namespace resample
} // namespace fb

using fb::resample::ExpandMode;
using fb::resample::Grid;

namespace {

Grid originGrid(const uint8_t *data, int pitch, int readX0, int readX1, int readY0, int readY1)
{
    Grid g;
    // The cast lets one Grid type serve sources and targets; grids made from a source are only
    // read.
    g.data = const_cast<uint8_t *>(data);
    g.pitch = pitch;
    g.xa = readX0;
    g.xb = readX1;
    g.ya = readY0;
    g.yb = readY1;
    return g;
}

void expandPublic(ExpandMode mode, uint8_t *dst, int dstPitch, int X0, int X1, int Y0, int Y1, const uint8_t *src,
                  int srcPitch, int srcWidth, int srcHeight)
{
    if (!dst || !src || X0 >= X1 || Y0 >= Y1 || srcWidth <= 0 || srcHeight <= 0)
        return;
    const Grid coarse = originGrid(src, srcPitch, 0, srcWidth - 1, 0, srcHeight - 1);
    // The zero range is harmless because expansion never consults the fine grid's bounds.
    const Grid fine = originGrid(dst, dstPitch, 0, 0, 0, 0);
    fb::resample::expand(mode, coarse, fine, X0, X1, Y0, Y1);
}

} // namespace

void fb_reduce2x(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, int x0, int x1, int y0, int y1,
                 uint8_t *dst, int dstPitch)
{
    if (!src || !dst || x0 >= x1 || y0 >= y1 || srcWidth <= 0 || srcHeight <= 0)
        return;
    // The lower bounds are the first column and row the filter needs. If the region starts too far
    // out, the range is empty and nothing is written: x0 = 5 with srcWidth 9 gives 9 to 8, while
    // x0 = 4 gives 7 to 8.
    const Grid fine = originGrid(src, srcPitch, x0 > 0 ? 2 * x0 - 1 : 0, srcWidth - 1, y0 > 0 ? 2 * y0 - 1 : 0,
                                 srcHeight - 1);
    const Grid coarse = originGrid(dst, dstPitch, 0, 0, 0, 0);
    fb::resample::reduce(fine, srcWidth, srcHeight, coarse, x0, x1, y0, y1);
}

void fb_expand2x(uint8_t *dst, int dstPitch, int X0, int X1, int Y0, int Y1, const uint8_t *src, int srcPitch,
                 int srcWidth, int srcHeight)
{
    expandPublic(ExpandMode::Round, dst, dstPitch, X0, X1, Y0, Y1, src, srcPitch, srcWidth, srcHeight);
}

void fb_expand_add(uint8_t *detail, int pitch, const int32_t rect[4], const uint8_t *src, int srcPitch, int srcWidth,
                   int srcHeight)
{
    if (rect)
        expandPublic(ExpandMode::Add, detail, pitch, rect[0], rect[2], rect[1], rect[3], src, srcPitch, srcWidth,
                     srcHeight);
}

// Overwrites the full samples with their detail, so whatever still needs them, such as a reduction
// of this plane, must run first.
void fb_expand_diff(uint8_t *full, int pitch, const int32_t rect[4], const uint8_t *src, int srcPitch, int srcWidth,
                    int srcHeight)
{
    if (rect)
        expandPublic(ExpandMode::Diff, full, pitch, rect[0], rect[2], rect[1], rect[3], src, srcPitch, srcWidth,
                     srcHeight);
}

int fb_reduce2x_rect(void *, const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, int x0, int x1, int y0,
                     int y1, uint8_t *dst, int dstPitch, uint32_t type)
{
    // Another sample type or an empty region leaves dst untouched and still returns FB_OK, so the
    // status does not show whether anything was written.
    if (type == FB_SAMPLE_U8 && x0 < x1 && y0 < y1)
        fb_reduce2x(src, srcPitch, srcWidth, srcHeight, x0, x1, y0, y1, dst, dstPitch);
    return FB_OK;
}

int fb_expand2x_rect(uint8_t *dst, int dstPitch, int X0, int X1, int Y0, int Y1, const uint8_t *src, int srcPitch,
                     int srcWidth, int srcHeight, uint32_t type)
{
    if (type == FB_SAMPLE_U8 && X0 < X1 && Y0 < Y1)
        fb_expand2x(dst, dstPitch, X0, X1, Y0, Y1, src, srcPitch, srcWidth, srcHeight);
    return FB_OK;
}

int fb_expand_add_rect(void *, uint8_t *plane, int pitch, int X0, int X1, int Y0, int Y1, const uint8_t *src,
                       int srcPitch, int srcWidth, int srcHeight, uint32_t type)
{
    // Reordered from x pair and y pair to the corner order that the rect functions read.
    const int32_t rect[4] = {X0, Y0, X1, Y1};
    if (type == FB_SAMPLE_U8 && X0 < X1 && Y0 < Y1)
        fb_expand_add(plane, pitch, rect, src, srcPitch, srcWidth, srcHeight);
    return FB_OK;
}

int fb_expand_diff_rect(void *, uint8_t *plane, int pitch, int X0, int X1, int Y0, int Y1, const uint8_t *src,
                        int srcPitch, int srcWidth, int srcHeight, uint32_t type)
{
    const int32_t rect[4] = {X0, Y0, X1, Y1};
    if (type == FB_SAMPLE_U8 && X0 < X1 && Y0 < Y1)
        fb_expand_diff(plane, pitch, rect, src, srcPitch, srcWidth, srcHeight);
    return FB_OK;
}
