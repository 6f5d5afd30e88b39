#pragma once

// Dark-spot score of the blemish detection: normalised correlation of square
// windows of the work luma with a fixed template (dark centre, bright surround),
// 128 ± 128 × ρ² (above 128 for a dark spot). Window sums come from summed-area
// tables built in row strips of at most 2 MiB. Pitches in bytes. Thread-safe on
// distinct planes.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Template value at Chebyshev distance d from the centre for a side of 7, 11, 15
// or 21; any other positive side uses the row of side 7. Distances past the row
// take its last value.
int fb_spot_template_value(int side, int d);
// Writes side × side values (values may be null) and returns their sum; 0 for a
// side below 1.
int fb_spot_template(int side, int32_t *values);
// Σ (16k - (mean256 >> 4))² >> 8 over the template, mean256 = 256 × sum / side².
int fb_spot_template_kv(int side);

// Number of row strips the score works in for a plane of width × height.
int fb_spot_strips(int width, int height);

// Clears the score plane, then for window parameters w = first, first + step, ...
// below limit scores every window of side (w × 3 / 10) × 2 + 1 whose centre is open
// (0) in the strong-gradient mask: a score of 128 or less closes the centre (255),
// a higher one is kept in the score plane when it exceeds the value there. Windows
// have their top-left x below width - side; rows past the last whole strip get no
// score. 0, or -201 (the planes keep what was written).
int fb_spot_score(void *mem, const uint8_t *luma, int lumaPitch, int width, int height, uint8_t *strong,
                  int strongPitch, uint8_t *score, int scorePitch, int first, int limit, int step);

#ifdef __cplusplus
}
#endif
