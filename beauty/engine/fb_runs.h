#pragma once

// Run tables of a mask's inside pixels (bytes 65 to 192) and the solve of the
// discrete Poisson equation over them: one-dimensional guesses along the runs, then
// fixed-point conjugate gradients on the 5-point operator. Coordinates are those of
// a work plane with a one-pixel ring: mask pixel (i, j) is plane pixel (i + 1, j + 1).
// Thread-safe on distinct tables and planes.

#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// A maximal run of inside pixels: [start, end) along the run, on plane row (or
// column) `line`.
typedef struct fb_run
{
    int16_t start;
    int16_t end;
    int16_t line;
} fb_run;

// Where two runs of neighbouring rows share columns: the first unknown of the shared
// part within this row's unknowns and within the other row's, and its length.
typedef struct fb_run_overlap
{
    int32_t self;
    int32_t other;
    int32_t length;
} fb_run_overlap;

typedef struct fb_runs
{
    int32_t row_run_count;
    fb_run *row_runs; // raster order; line = plane row
    int32_t column_run_count;
    fb_run *column_runs; // column order; line = plane column
    // Laplacian structure over rows first_row .. first_row + row_count - 1. Unknowns
    // are numbered row by row, run by run, left to right.
    int32_t first_row;
    int32_t row_count;
    int32_t unknowns;
    int32_t *row_unknowns;      // per row
    int32_t *row_run_counts;    // per row
    int32_t *row_first_run;     // per row: its first entry of row_runs
    int32_t *row_first_unknown; // per row
    int32_t *run_offsets;       // per row run: unknowns before it in its row
    int32_t *above_start;       // row_count + 1 indices into `above`
    fb_run_overlap *above;      // overlaps with the row above, seen from this row
    int32_t *below_start;
    fb_run_overlap *below; // overlaps with the row below, seen from this row
    fb_mask mask;          // record copy; the pixels stay the caller's
} fb_runs;

// Inside byte of a Poisson mask.
static inline int fb_runs_inside(uint8_t v)
{
    return v >= 65 && v <= 192;
}

// Builds the table of a width × height mask (at most 32,765 on a side). 0, -201
// (the table is left empty). A mask without inside pixel gives a table without runs.
int fb_runs_build(void *mem, fb_runs *runs, const fb_mask *mask);
// Releases the arrays and clears the record; null is accepted.
void fb_runs_free(void *mem, fb_runs *runs);

// The initial guess: every column run solved as 2x(i) - x(i-1) - x(i+1) = rhs(i)
// with fixed ends (11 fractional bits) and written to the plane, then every row
// run the same way, the plane taking the rounded-up average. rhs arrays hold one
// value per pixel of the runs, in table order.
void fb_line_guess(uint8_t *plane, int pitch, const fb_runs *runs, const int32_t *columnRhs,
                   const int32_t *rowRhs);

// One solve in place on the 8-bit plane (pixel (0, 0) is the ring's corner): the
// guess, then iterations - 1 conjugate-gradient steps; only the unknowns are
// written. Nothing for a negative count or a table without runs. 0 or -201.
int fb_runs_solve(void *mem, uint8_t *plane, int pitch, const fb_runs *runs, int iterations);

#ifdef __cplusplus
}
#endif
