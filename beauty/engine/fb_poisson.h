#pragma once

// Masked Poisson solver: for one mask component, the 8-bit plane that satisfies
// 4u(p) - Σ u(q) = Σ (g(p) - g(q)) over inside neighbours + Σ g(q) over outside
// neighbours at every inside pixel (mask bytes 65 to 192). Large components are
// solved on a coarse grid first, their deep interior filled from it, and only the
// band near the border is then solved at full resolution. Thread-safe on distinct
// systems and planes.

#include "fb_level.h"
#include "fb_mask.h"
#include "fb_runs.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fb_poisson_system
{
    fb_runs coarse_runs;   // the only table without a coarse grid
    fb_runs fine_runs;     // coarse grid only
    fb_mask coarse_mask;   // without a coarse grid: a copy of the component record
    fb_mask fine_mask;     // the component without its interior blocks
    fb_mask interior_mask; // 128 at the coarse cells whose block was removed
    int32_t S;             // horizontal grid factor
    int32_t U;             // vertical grid factor
    fb_mask component;     // record copy; the pixels stay the caller's
} fb_poisson_system;

// Builds the system of a Q × R component; a coarse grid with S > 1 or U > 1.
// 0, -201, or -1201 when a table has no run (no inside pixel). On failure the
// system holds nothing to free, but fb_poisson_free accepts it.
int fb_poisson_build(void *mem, fb_poisson_system *sys, const fb_mask *component, int S, int U);

// Solves in place: `in` and `out` are 8-bit planes whose window (data at the left
// and top margins) is the (Q + 2) × (R + 2) plane with its one-pixel ring; a
// different `out` first receives a copy of `in`. Only inside pixels are written.
// Nothing for a negative iteration count. 0 or -201.
int fb_poisson_solve(void *mem, fb_level *out, fb_level *in, const fb_poisson_system *sys, int iterations);

// Releases the tables and, with a coarse grid, the three masks; null is accepted.
void fb_poisson_free(void *mem, fb_poisson_system *sys);

#ifdef __cplusplus
}
#endif
