/*
 * Solves the masked samples of an 8-bit plane with the run solver, either directly or through a
 * coarse grid first. Building samples the mask every S columns and U rows, takes blocks lying
 * wholly inside out of the fine mask, and turns both masks into runs. Solving copies the input
 * window to the output, solves the sampled plane, spreads the resulting change over the removed
 * blocks and finishes on the remaining fine samples. A system has to be built before it is solved,
 * and it can serve several solves until it is freed.
 */
#include "fb_poisson.h"

#include "fb_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Build status when a mask yields no row runs or no column runs.
constexpr int kNoInside = -1201;

inline bool hasCoarseGrid(const fb_poisson_system &s)
{
    return s.S > 1 || s.U > 1;
}

inline uint8_t *maskAt(const fb_mask &m, int x, int y)
{
    return m.data + ptrdiff_t(y) * m.pitch + x;
}

inline uint8_t clampU8(int64_t v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The 8-bit window of a level: its first sample and pitch.
uint8_t *windowOf(const fb_level *l)
{
    return l->data + ptrdiff_t(l->top) * l->pitch + l->left;
}

} // namespace

void fb_poisson_free(void *mem, fb_poisson_system *sys)
{
    if (!sys)
        return;
    // Read before the record is cleared. Without a coarse grid, coarse_mask shares the caller's
    // data and must not be freed here.
    const bool coarse = hasCoarseGrid(*sys);
    fb_runs_free(mem, &sys->coarse_runs);
    fb_runs_free(mem, &sys->fine_runs);
    if (coarse) {
        fb_mask_free(mem, &sys->coarse_mask);
        fb_mask_free(mem, &sys->fine_mask);
        fb_mask_free(mem, &sys->interior_mask);
    }
    // With S and U back at zero, a repeated call skips the masks.
    std::memset(sys, 0, sizeof(*sys));
}

int fb_poisson_build(void *mem, fb_poisson_system *sys, const fb_mask *component, int S, int U)
{
    if (!sys || !component)
        return FB_ERR_NULL;
    std::memset(sys, 0, sizeof(*sys));
    sys->component = *component;
    const int Q = component->width, R = component->height;
    if (S <= 1 && U <= 1) {
        sys->S = S;
        sys->U = U;
        sys->coarse_mask = *component;
        int status = fb_runs_build(mem, &sys->coarse_runs, component);
        if (status == FB_OK &&
            (sys->coarse_runs.row_run_count == 0 || sys->coarse_runs.column_run_count == 0))
            status = kNoInside;
        if (status != FB_OK)
            fb_poisson_free(mem, sys);
        return status;
    }

    // Raised to 1 so that a single coarse axis works and the divisions below never divide by zero.
    S = std::max(S, 1);
    U = std::max(U, 1);
    // Stored before the allocations, because the cleanup after a failure uses them to decide
    // whether to free the masks.
    sys->S = S;
    sys->U = U;
    // Rounds down: width 10 with S = 4 gives two coarse columns, sampled at 0 and 4.
    const int c = Q / S, d = R / U;
    int status = fb_mask_alloc(mem, &sys->coarse_mask, c, d);
    if (status == FB_OK)
        status = fb_mask_alloc(mem, &sys->fine_mask, Q, R);
    if (status == FB_OK)
        status = fb_mask_alloc(mem, &sys->interior_mask, c, d);
    if (status != FB_OK) {
        fb_poisson_free(mem, sys);
        return FB_ERR_MEMORY;
    }
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < c; ++i)
            *maskAt(sys->coarse_mask, i, j) = *maskAt(*component, i * S, j * U);
    for (int y = 0; y < R; ++y)
        std::memcpy(maskAt(sys->fine_mask, 0, y), maskAt(*component, 0, y), size_t(Q));

    // Blocks whose (S + 1) × (U + 1) corners and inner pixels are all inside leave the
    // fine problem; the coarse solution fills them.
    for (int j = 0; j * U < R - U; ++j)
        for (int i = 0; i * S < Q - S; ++i) {
            // The loop bounds keep x0 + S below Q and y0 + U below R, so the far corners can be
            // read.
            const int x0 = i * S, y0 = j * U;
            bool full = true;
            for (int y = y0; y <= y0 + U && full; ++y)
                for (int x = x0; x <= x0 + S; ++x)
                    if (!fb_runs_inside(*maskAt(*component, x, y))) {
                        full = false;
                        break;
                    }
            if (!full)
                continue;
            *maskAt(sys->interior_mask, i, j) = 128;
            // Clears S × U samples, without the right and lower edges that were tested too; those
            // belong to the neighbouring blocks.
            for (int y = y0; y < y0 + U; ++y)
                std::memset(maskAt(sys->fine_mask, x0, y), 0, size_t(S));
        }

    status = fb_runs_build(mem, &sys->fine_runs, &sys->fine_mask);
    if (status == FB_OK)
        status = fb_runs_build(mem, &sys->coarse_runs, &sys->coarse_mask);
    if (status == FB_OK && (sys->fine_runs.row_run_count == 0 || sys->fine_runs.column_run_count == 0 ||
                            sys->coarse_runs.row_run_count == 0 || sys->coarse_runs.column_run_count == 0))
        status = kNoInside;
    if (status != FB_OK)
        fb_poisson_free(mem, sys);
    return status;
}

int fb_poisson_solve(void *mem, fb_level *out, fb_level *in, const fb_poisson_system *sys, int iterations)
{
    if (!out || !in || !sys || !out->data || !in->data)
        return FB_ERR_NULL;
    // The plane is Q + 2 by R + 2: the component with a ring one sample wide. Component sample (x,
    // y) therefore lies at (x + 1, y + 1), which explains the added ones below.
    const int Q = sys->component.width, R = sys->component.height;
    uint8_t *plane = windowOf(out);
    const int pitch = out->pitch;
    const uint8_t *source = windowOf(in);
    if (source != plane)
        for (int y = 0; y < R + 2; ++y)
            std::memcpy(plane + ptrdiff_t(y) * pitch, source + ptrdiff_t(y) * in->pitch, size_t(Q + 2));
    // A negative count asks for the copy alone.
    if (iterations < 0)
        return FB_OK;
    if (!hasCoarseGrid(*sys))
        return fb_runs_solve(mem, plane, pitch, &sys->coarse_runs, iterations);

    const int S = sys->S, U = sys->U;
    const int c = sys->coarse_mask.width, d = sys->coarse_mask.height;
    const int cw = c + 2, ch = d + 2;
    fb_mask coarse{};
    if (fb_mask_alloc(mem, &coarse, cw, ch) != FB_OK)
        return FB_ERR_MEMORY;
    auto fine = [&](int x, int y) -> uint8_t & { return plane[ptrdiff_t(y) * pitch + x]; };
    auto cAt = [&](int x, int y) -> uint8_t & { return *maskAt(coarse, x, y); };
    // Ring: corners from the corners, edges from every S-th (U-th) fine ring sample.
    cAt(0, 0) = fine(0, 0);
    cAt(cw - 1, 0) = fine(Q + 1, 0);
    cAt(0, ch - 1) = fine(0, R + 1);
    cAt(cw - 1, ch - 1) = fine(Q + 1, R + 1);
    for (int i = 0; i < c; ++i) {
        cAt(1 + i, 0) = fine(1 + i * S, 0);
        cAt(1 + i, ch - 1) = fine(1 + i * S, R + 1);
    }
    for (int j = 0; j < d; ++j) {
        cAt(0, 1 + j) = fine(0, 1 + j * U);
        cAt(cw - 1, 1 + j) = fine(Q + 1, 1 + j * U);
    }
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < c; ++i)
            cAt(1 + i, 1 + j) = fine(1 + i * S, 1 + j * U);

    int status = fb_runs_solve(mem, coarse.data, coarse.pitch, &sys->coarse_runs, iterations);
    // On this path the output still holds the copied input.
    if (status != FB_OK) {
        fb_mask_free(mem, &coarse);
        return status;
    }

    // Interior fill: the block's values plus the bilinear blend of the corrections at
    // its corners. Raster order reads every corner before a later block writes it.
    const int area = S * U;
    // Reciprocal of the block area in 20-bit fixed point, replacing a division per sample. A 4 × 4
    // block gives 65536.
    const int64_t weight = ((int64_t(1) << 20) + area / 2) / area;
    for (int j = 0; j < d; ++j)
        for (int i = 0; i < c; ++i) {
            if (*maskAt(sys->interior_mask, i, j) != 128)
                continue;
            const int fx = 1 + i * S, fy = 1 + j * U;
            // The coarse samples started as copies of these fine ones, so each difference is what
            // the coarse solve changed at that corner.
            const int c00 = cAt(1 + i, 1 + j) - fine(fx, fy);
            const int c10 = cAt(2 + i, 1 + j) - fine(fx + S, fy);
            const int c01 = cAt(1 + i, 2 + j) - fine(fx, fy + U);
            const int c11 = cAt(2 + i, 2 + j) - fine(fx + S, fy + U);
            for (int b = 0; b < U; ++b)
                for (int a = 0; a < S; ++a) {
                    // The four weights add up to S * U. With all corrections at 10 in a 4 × 4
                    // block, sum is 160 and corr comes out as 10.
                    const int64_t sum = int64_t(c00) * (S - a) * (U - b) + int64_t(c10) * a * (U - b) +
                                        int64_t(c01) * (S - a) * b + int64_t(c11) * a * b;
                    const int64_t corr = (sum * weight + (int64_t(1) << 19)) >> 20;
                    // Adding the correction keeps the block's own detail, and the clamp stops a
                    // sum outside 0 to 255 from wrapping.
                    uint8_t &v = fine(fx + a, fy + b);
                    v = clampU8(v + corr);
                }
        }
    fb_mask_free(mem, &coarse);
    // The caller's count went to the coarse solve. This pass gets S + U instead, 8 for 4 × 4
    // blocks, and covers the samples left in the fine mask.
    return fb_runs_solve(mem, plane, pitch, &sys->fine_runs, S + U);
}
