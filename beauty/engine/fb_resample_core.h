#pragma once

// Internal: the resampling kernels over planes placed in image coordinates, with
// the range of samples they may read. Used by fb_resample.cpp and the pyramid.

#include <stddef.h>
#include <stdint.h>

namespace fb {
namespace resample {

// A buffer whose sample (0, 0) lies at image position (x0, y0); taps are clamped
// into the readable image range [xa, xb] × [ya, yb] (inclusive).
struct Grid
{
    uint8_t *data = nullptr;
    ptrdiff_t pitch = 0;
    int x0 = 0, y0 = 0;
    int xa = 0, xb = -1, ya = 0, yb = -1;
};

// Coarse samples [X0, X1) × [Y0, Y1) (image coordinates) from the fine grid; the
// edge rules take the fine image size.
void reduce(const Grid &fine, int fineWidth, int fineHeight, const Grid &coarse, int X0, int X1, int Y0, int Y1);

enum class ExpandMode
{
    Round,    // write the rounding expansion
    Truncate, // write the truncating expansion
    Add,      // signed detail -> saturate(e + d), unsigned
    Diff      // unsigned sample -> saturate(s - e), signed
};

// Fine samples [X0, X1) × [Y0, Y1) (image coordinates) from the coarse grid.
void expand(ExpandMode mode, const Grid &coarse, const Grid &fine, int X0, int X1, int Y0, int Y1);

} // namespace resample
} // namespace fb
