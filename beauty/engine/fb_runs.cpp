/*
 * Turns a mask into runs of unknowns and blends the plane's inside pixels into the surrounding
 * ones by solving a Poisson system in integer arithmetic. fb_runs_build scans the mask into row
 * and column runs, numbers the unknowns along the row runs and records where runs of adjacent rows
 * touch, so that the operator can be applied without looking at the mask. fb_runs_solve derives
 * its right-hand sides from the untouched plane, lets fb_line_guess overwrite the inside pixels
 * with a first estimate, then refines that with conjugate gradients and writes it back. Build must
 * come before solve, and the mask pixels must stay alive and unchanged between them, because the
 * solve reads them again.
 */
#include "fb_runs.h"

#include "fb_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kMaxSide = 32765; // plane coordinates (side + 2) fit int16

// Zeroed array of n elements. At least one element is requested even for n = 0, so a null result
// means failure and not an empty table. Sizes above INT32_MAX bytes are refused because the
// allocator takes an int.
template <typename T> bool allocArray(void *mem, T **out, size_t n)
{
    *out = nullptr;
    const size_t bytes = std::max<size_t>(n, 1) * sizeof(T);
    if (bytes > size_t(INT32_MAX))
        return false;
    *out = static_cast<T *>(fb_mem_calloc(mem, int(bytes)));
    return *out != nullptr;
}

template <typename T> bool copyArray(void *mem, T **out, const std::vector<T> &v)
{
    if (!allocArray(mem, out, v.size()))
        return false;
    // An empty vector may hand out a null data pointer, which memcpy must not receive.
    if (!v.empty())
        std::memcpy(*out, v.data(), v.size() * sizeof(T));
    return true;
}

inline uint8_t clampU8(int64_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline int32_t sat32(int64_t v)
{
    return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// A double into int32 with saturation; NaN gives 0.
inline int32_t sat32(double v)
{
    // The range tests come before the cast because converting NaN or an out-of-range double to
    // int32 is undefined behaviour.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// Products and updates go through 64 bits; dot products keep the low 32 bits.
int32_t dot(const std::vector<int32_t> &a, const std::vector<int32_t> &b)
{
    // Values carry 19 fractional bits, so a product carries 38; one shift per product and one on
    // the sum bring the result down to whole squared grey levels. Two entries of 1 << 19 (one grey
    // level each) give 2^19 + 2^19 = 2^20, and 2^20 >> 19 = 2.
    int64_t sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (int64_t(a[i]) * b[i]) >> 19;
    return int32_t(uint32_t(uint64_t(sum >> 19)));
}

// out = A·v for the 5-point operator over the unknowns.
void applyOperator(const fb_runs &t, const std::vector<int32_t> &v, std::vector<int64_t> &out)
{
    // The horizontal part of each row assigns out and must run before the overlap loops, which
    // subtract from it. Neighbours that aren't unknowns are left out here, since their fixed
    // values already sit in the right-hand side. A lone run holding 1, 1, 1 gives 3, 2, 3.
    for (int r = 0; r < t.row_count; ++r) {
        const int base = t.row_first_unknown[r];
        const int first = t.row_first_run[r];
        for (int k = 0; k < t.row_run_counts[r]; ++k) {
            const fb_run &run = t.row_runs[first + k];
            const int off = base + t.run_offsets[first + k];
            const int len = run.end - run.start;
            for (int i = 0; i < len; ++i) {
                // 64 bits are needed: four times an int32 plus four neighbours can exceed the
                // int32 range.
                int64_t s = 4 * int64_t(v[size_t(off + i)]);
                if (i > 0)
                    s -= v[size_t(off + i - 1)];
                if (i + 1 < len)
                    s -= v[size_t(off + i + 1)];
                out[size_t(off + i)] = s;
            }
        }
        // Vertical neighbours come from the overlap lists. self and other count from the first
        // unknown of their own row, hence the two different bases.
        if (r > 0) {
            const int other = t.row_first_unknown[r - 1];
            for (int o = t.above_start[r]; o < t.above_start[r + 1]; ++o) {
                const fb_run_overlap &ov = t.above[o];
                for (int i = 0; i < ov.length; ++i)
                    out[size_t(base + ov.self + i)] -= v[size_t(other + ov.other + i)];
            }
        }
        if (r + 1 < t.row_count) {
            const int other = t.row_first_unknown[r + 1];
            for (int o = t.below_start[r]; o < t.below_start[r + 1]; ++o) {
                const fb_run_overlap &ov = t.below[o];
                for (int i = 0; i < ov.length; ++i)
                    out[size_t(base + ov.self + i)] -= v[size_t(other + ov.other + i)];
            }
        }
    }
}

// r = b - A·x, saturated to int32. r must already have its full size, as its length drives the
// loop; scratch receives A·x and is overwritten.
void residual(const fb_runs &t, const std::vector<int32_t> &b, const std::vector<int32_t> &x,
              std::vector<int64_t> &scratch, std::vector<int32_t> &r)
{
    applyOperator(t, x, scratch);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = sat32(int64_t(b[i]) - scratch[i]);
}

// Solves one run of length n in place: rhs in, values with 11 fractional bits out.
void solveLine(const int32_t *rhs, int n, std::vector<int64_t> &e, std::vector<int64_t> &x)
{
    // Gaussian elimination of the tridiagonal matrix with 2 on the diagonal and -1 beside it,
    // whose pivots are (i + 2) / (i + 1), so no pivot array is needed. n must be at least 1. For
    // rhs 100, 100: e = 204800, then 204800 / 2 + 204800 = 307200; back substitution gives x[1] =
    // 307200 · 2 / 3 = 204800 and x[0] = 409600 / 2 = 204800, which is 100 in both places.
    e.resize(size_t(n));
    x.resize(size_t(n));
    e[0] = int64_t(rhs[0]) * 2048;
    for (int i = 1; i < n; ++i)
        e[size_t(i)] = e[size_t(i - 1)] * i / (i + 1) + int64_t(rhs[i]) * 2048;
    x[size_t(n - 1)] = e[size_t(n - 1)] * n / (n + 1);
    for (int i = n - 2; i >= 0; --i)
        x[size_t(i)] = (e[size_t(i)] + x[size_t(i + 1)]) * (i + 1) / (i + 2);
}

inline int at(const uint8_t *plane, int pitch, int x, int y)
{
    return plane[ptrdiff_t(y) * pitch + x];
}

// Right-hand sides of the one-dimensional problems along the runs; `step` walks
// from one pixel of a run to the next.
void lineRhs(const uint8_t *plane, const fb_run *runs, int count, ptrdiff_t along, ptrdiff_t across,
             std::vector<int32_t> &out)
{
    // Values are appended in table order, which is how fb_line_guess consumes them. Column runs
    // use along = pitch and across = 1, row runs the reverse. Reading a - 1 and b + 1 relies on
    // the one-pixel ring around the mask area.
    for (int k = 0; k < count; ++k) {
        const fb_run &run = runs[k];
        const uint8_t *p = plane + run.line * across;
        const int a = run.start, b = run.end - 1;
        auto g = [&](int i) { return int32_t(p[i * along]); };
        // A single pixel has two fixed neighbours and no gradient of its own: neighbours 10 and 20
        // give 30, which solveLine halves to 15.
        if (a == b) {
            out.push_back(g(a - 1) + g(a + 1));
            continue;
        }
        // At an end, the link to the outside contributes the fixed value itself, while the link to
        // the inside contributes the plane's own difference. Interior pixels have two such
        // differences.
        out.push_back(g(a) - g(a + 1) + g(a - 1));
        for (int i = a + 1; i < b; ++i)
            out.push_back(2 * g(i) - g(i - 1) - g(i + 1));
        out.push_back(g(b) - g(b - 1) + g(b + 1));
    }
}

} // namespace

void fb_runs_free(void *mem, fb_runs *runs)
{
    if (!runs)
        return;
    fb_mem_free(mem, runs->row_runs);
    fb_mem_free(mem, runs->column_runs);
    fb_mem_free(mem, runs->row_unknowns);
    fb_mem_free(mem, runs->row_run_counts);
    fb_mem_free(mem, runs->row_first_run);
    fb_mem_free(mem, runs->row_first_unknown);
    fb_mem_free(mem, runs->run_offsets);
    fb_mem_free(mem, runs->above_start);
    fb_mem_free(mem, runs->above);
    fb_mem_free(mem, runs->below_start);
    fb_mem_free(mem, runs->below);
    // Clearing the record also drops the mask copy, whose pixels aren't released here;
    // fb_runs_build puts the copy back after calling this on failure.
    std::memset(runs, 0, sizeof(*runs));
}

int fb_runs_build(void *mem, fb_runs *runs, const fb_mask *mask)
{
    if (!runs || !mask)
        return FB_ERR_NULL;
    // The old contents are overwritten without being released, so a table that was built before
    // has to go through fb_runs_free first. The zeroes also let a failure part-way free a
    // half-filled record.
    std::memset(runs, 0, sizeof(*runs));
    runs->mask = *mask;
    const int w = mask->width, h = mask->height;
    if (w <= 0 || h <= 0 || !mask->data)
        return FB_OK;
    if (w > kMaxSide || h > kMaxSide)
        return FB_ERR_MEMORY;
    try {
        auto inside = [&](int i, int j) {
            return fb_runs_inside(mask->data[ptrdiff_t(j) * mask->pitch + i]);
        };
        std::vector<fb_run> rows, cols;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w;) {
                if (!inside(i, j)) {
                    ++i;
                    continue;
                }
                int e = i;
                while (e < w && inside(e, j))
                    ++e;
                rows.push_back(fb_run{int16_t(i + 1), int16_t(e + 1), int16_t(j + 1)});
                i = e;
            }
        // Columns form the outer loop here, so the runs come out column by column.
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h;) {
                if (!inside(i, j)) {
                    ++j;
                    continue;
                }
                int e = j;
                while (e < h && inside(i, e))
                    ++e;
                cols.push_back(fb_run{int16_t(j + 1), int16_t(e + 1), int16_t(i + 1)});
                j = e;
            }

        // Raster order makes the first and last runs bound the row range; rows in between may have
        // no runs and still get an entry.
        const int nRows = rows.empty() ? 0 : rows.back().line - rows.front().line + 1;
        const int firstRow = rows.empty() ? 0 : rows.front().line;
        std::vector<int32_t> unknownsPerRow(size_t(nRows), 0), runsPerRow(size_t(nRows), 0),
            firstRun(size_t(nRows), 0), firstUnknown(size_t(nRows), 0), offsets(rows.size(), 0);
        int total = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            const int r = rows[k].line - firstRow;
            if (runsPerRow[size_t(r)] == 0) {
                firstRun[size_t(r)] = int32_t(k);
                firstUnknown[size_t(r)] = total;
            }
            // Two runs [3, 6) and [8, 10) in one row get offsets 0 and 3, and the row ends with 5
            // unknowns.
            offsets[k] = unknownsPerRow[size_t(r)];
            const int len = rows[k].end - rows[k].start;
            unknownsPerRow[size_t(r)] += len;
            runsPerRow[size_t(r)] += 1;
            total += len;
        }
        // Rows without runs still get a first unknown, so that lookups stay ordered.
        for (int r = 0, next = 0; r < nRows; ++r) {
            // firstRun stays 0 for such a row, which does no harm because its run count of 0 keeps
            // the loops from using it.
            if (runsPerRow[size_t(r)] == 0)
                firstUnknown[size_t(r)] = next;
            next = firstUnknown[size_t(r)] + unknownsPerRow[size_t(r)];
        }

        // Overlaps of row r with row r - 1, listed from both sides.
        std::vector<int32_t> aboveStart(size_t(nRows) + 1, 0), belowStart(size_t(nRows) + 1, 0);
        std::vector<std::vector<fb_run_overlap>> up(static_cast<size_t>(nRows)),
            down(static_cast<size_t>(nRows));
        for (int r = 1; r < nRows; ++r) {
            int a = 0, b = 0;
            const int na = runsPerRow[size_t(r)], nb = runsPerRow[size_t(r - 1)];
            const int fa = firstRun[size_t(r)], fb = firstRun[size_t(r - 1)];
            // Merge of two sorted run lists: the run that ends first can't meet any later run of
            // the other row, so it is the one to advance. On equal ends b moves, and a follows at
            // the next comparison.
            while (a < na && b < nb) {
                const fb_run &ra = rows[size_t(fa + a)];
                const fb_run &rb = rows[size_t(fb + b)];
                const int lo = std::max(ra.start, rb.start), hi = std::min(ra.end, rb.end);
                if (lo < hi) {
                    // Run [3, 8) under run [5, 10), both first in their rows, shares columns 5 to
                    // 7: self offset 2, other offset 0, length 3.
                    const int selfOff = offsets[size_t(fa + a)] + lo - ra.start;
                    const int otherOff = offsets[size_t(fb + b)] + lo - rb.start;
                    up[size_t(r)].push_back(fb_run_overlap{selfOff, otherOff, hi - lo});
                    down[size_t(r - 1)].push_back(fb_run_overlap{otherOff, selfOff, hi - lo});
                }
                if (ra.end < rb.end)
                    ++a;
                else
                    ++b;
            }
        }
        std::vector<fb_run_overlap> above, below;
        // The per-row lists are packed into one array each. The extra start entry after the last
        // row lets the overlaps of row r be read as start[r] to start[r + 1] for the last row too.
        for (int r = 0; r < nRows; ++r) {
            aboveStart[size_t(r)] = int32_t(above.size());
            above.insert(above.end(), up[size_t(r)].begin(), up[size_t(r)].end());
            belowStart[size_t(r)] = int32_t(below.size());
            below.insert(below.end(), down[size_t(r)].begin(), down[size_t(r)].end());
        }
        aboveStart[size_t(nRows)] = int32_t(above.size());
        belowStart[size_t(nRows)] = int32_t(below.size());

        const bool ok = copyArray(mem, &runs->row_runs, rows) && copyArray(mem, &runs->column_runs, cols) &&
                        copyArray(mem, &runs->row_unknowns, unknownsPerRow) &&
                        copyArray(mem, &runs->row_run_counts, runsPerRow) &&
                        copyArray(mem, &runs->row_first_run, firstRun) &&
                        copyArray(mem, &runs->row_first_unknown, firstUnknown) &&
                        copyArray(mem, &runs->run_offsets, offsets) &&
                        copyArray(mem, &runs->above_start, aboveStart) &&
                        copyArray(mem, &runs->above, above) &&
                        copyArray(mem, &runs->below_start, belowStart) && copyArray(mem, &runs->below, below);
        // The counts are set only after every copy has succeeded, so a failed table has zero
        // counts and no arrays.
        if (!ok) {
            fb_runs_free(mem, runs);
            runs->mask = *mask;
            return FB_ERR_MEMORY;
        }
        runs->row_run_count = int32_t(rows.size());
        runs->column_run_count = int32_t(cols.size());
        runs->first_row = firstRow;
        runs->row_count = nRows;
        runs->unknowns = total;
        return FB_OK;
    } catch (...) {
        fb_runs_free(mem, runs);
        runs->mask = *mask;
        return FB_ERR_MEMORY;
    }
}

void fb_line_guess(uint8_t *plane, int pitch, const fb_runs *runs, const int32_t *columnRhs,
                   const int32_t *rowRhs)
{
    // The row right-hand sides must have been computed beforehand, since the column pass
    // overwrites the pixels they are derived from.
    std::vector<int64_t> e, x;
    const int32_t *rhs = columnRhs;
    for (int k = 0; k < runs->column_run_count; ++k) {
        const fb_run &run = runs->column_runs[k];
        const int n = run.end - run.start;
        solveLine(rhs, n, e, x);
        // Adding 2047 before dropping 11 bits rounds up: 15.5 is stored as 31744, and 33791 >> 11
        // = 16.
        for (int i = 0; i < n; ++i)
            plane[ptrdiff_t(run.start + i) * pitch + run.line] = clampU8((x[size_t(i)] + 2047) >> 11);
        rhs += n;
    }
    rhs = rowRhs;
    for (int k = 0; k < runs->row_run_count; ++k) {
        const fb_run &run = runs->row_runs[k];
        const int n = run.end - run.start;
        solveLine(rhs, n, e, x);
        uint8_t *row = plane + ptrdiff_t(run.line) * pitch;
        for (int i = 0; i < n; ++i) {
            // v already holds the column solution, as both run lists cover the same pixels. The
            // row value enters the average unclamped: column 10 and row 13 give (10 + 1 + 13) >> 1
            // = 12.
            uint8_t &v = row[run.start + i];
            v = clampU8((int64_t(v) + 1 + ((x[size_t(i)] + 2047) >> 11)) >> 1);
        }
        rhs += n;
    }
}

int fb_runs_solve(void *, uint8_t *plane, int pitch, const fb_runs *runs, int iterations)
{
    if (!plane || !runs)
        return FB_ERR_NULL;
    if (iterations < 0 || runs->row_run_count == 0 || runs->column_run_count == 0)
        return FB_OK;
    try {
        const fb_runs &t = *runs;
        const size_t n = size_t(t.unknowns);
        std::vector<int32_t> columnRhs, rowRhs;
        columnRhs.reserve(n);
        rowRhs.reserve(n);
        lineRhs(plane, t.column_runs, t.column_run_count, pitch, 1, columnRhs);
        lineRhs(plane, t.row_runs, t.row_run_count, 1, pitch, rowRhs);

        // Two-dimensional right-hand side, from the plane as it was handed in.
        const fb_mask &m = t.mask;
        // Takes plane coordinates; the ring and everything beyond the mask count as outside.
        auto insideAt = [&](int px, int py) {
            const int i = px - 1, j = py - 1;
            return i >= 0 && j >= 0 && i < m.width && j < m.height &&
                   fb_runs_inside(m.data[ptrdiff_t(j) * m.pitch + i]);
        };
        // u advances in the order in which the unknowns were numbered, which keeps b aligned with
        // the operator. This loop has to finish before the guess changes the plane.
        std::vector<int32_t> b(n);
        for (int k = 0, u = 0; k < t.row_run_count; ++k) {
            const fb_run &run = t.row_runs[k];
            for (int px = run.start; px < run.end; ++px, ++u) {
                const int py = run.line;
                const int g = at(plane, pitch, px, py);
                int32_t s = 0;
                const int nx[4] = {px - 1, px + 1, px, px};
                const int ny[4] = {py, py, py - 1, py + 1};
                for (int q = 0; q < 4; ++q) {
                    const int gq = at(plane, pitch, nx[q], ny[q]);
                    // An inside neighbour adds the plane's difference, an outside one its fixed
                    // value. A pixel of 100 with three inside neighbours of 90 and one outside of
                    // 50 gives 3 · 10 + 50 = 80.
                    s += insideAt(nx[q], ny[q]) ? g - gq : gq;
                }
                // s lies within ±1020, so the scaled value stays below 2^30 and fits int32.
                b[size_t(u)] = s * (1 << 19);
            }
        }

        fb_line_guess(plane, pitch, runs, columnRhs.data(), rowRhs.data());

        std::vector<int32_t> x(n), r(n), p(n), q(n);
        std::vector<int64_t> scratch(n);
        for (int k = 0, u = 0; k < t.row_run_count; ++k) {
            const fb_run &run = t.row_runs[k];
            for (int px = run.start; px < run.end; ++px, ++u)
                x[size_t(u)] = at(plane, pitch, px, run.line) * (1 << 19);
        }
        residual(t, b, x, scratch, r);
        p = r;
        int32_t rho = dot(r, r);
        // Starting at 1 makes counts of 0 and 1 skip the refinement, so the plane keeps the guess.
        for (int k = 1; k < iterations; ++k) {
            applyOperator(t, p, scratch);
            for (size_t i = 0; i < n; ++i)
                q[i] = sat32(scratch[i]);
            const int32_t pi = dot(p, q);
            // pi is the divisor of the step length below.
            if (pi == 0)
                break;
            // The step length carries 30 fractional bits, so saturation keeps it just below 2.
            // With rho = 100 and pi = 400 it is 0.25, stored as 268435456.
            const int32_t alpha = sat32(double(rho) * 1073741824.0 / double(pi));
            for (size_t i = 0; i < n; ++i)
                x[i] = sat32(int64_t(x[i]) + ((int64_t(p[i]) * alpha) >> 30));
            // Every eighth step recomputes the residual from x, which discards the rounding error
            // that the cheaper recursive update accumulates.
            if (k % 8 == 0) {
                residual(t, b, x, scratch, r);
            } else {
                // Negated in 64 bits because -INT32_MIN doesn't fit int32.
                const int64_t minusAlpha = -int64_t(alpha);
                for (size_t i = 0; i < n; ++i)
                    r[i] = sat32(int64_t(r[i]) + ((int64_t(q[i]) * minusAlpha) >> 30));
            }
            const int32_t rhoNext = dot(r, r);
            // Stops once the squared residual, summed over all unknowns, is at most 10 grey levels
            // squared. x has already taken this step, so nothing is lost; the test on rho protects
            // the division that follows.
            if (rhoNext <= 10 || rho == 0)
                break;
            const int32_t beta = sat32(double(rhoNext) * 1073741824.0 / double(rho));
            // The next direction is the new residual plus beta times the old direction, so it must
            // be formed before rho is replaced.
            for (size_t i = 0; i < n; ++i)
                p[i] = sat32(int64_t(r[i]) + ((int64_t(p[i]) * beta) >> 30));
            rho = rhoNext;
        }

        for (int k = 0, u = 0; k < t.row_run_count; ++k) {
            const fb_run &run = t.row_runs[k];
            uint8_t *row = plane + ptrdiff_t(run.line) * pitch;
            // The shift drops the fraction, so 100.9 is stored as 100, and results outside 0 to
            // 255 are clamped. Pixels outside the runs keep their values.
            for (int px = run.start; px < run.end; ++px, ++u)
                row[px] = clampU8(x[size_t(u)] >> 19);
        }
        return FB_OK;
    } catch (...) {
        return FB_ERR_MEMORY;
    }
}
