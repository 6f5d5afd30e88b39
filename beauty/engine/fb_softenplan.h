#pragma once

// Planning of skin softening: the smoothing amounts of a region by softening level,
// the pyramid depth by region area, the working-memory estimate of a band and the
// division of a region into row bands under the memory budget. Pure functions of
// their arguments; no allocation.

#include "fb_common.h"
#include "fb_mask.h"
#include "fb_softenband.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills gains, smoothing amounts, detail gains and flag words of the plan for L
// pyramid levels, softening level b (0 to 100) and filter mode (259 in the system).
// The level counts and the whitening amount are left to the caller.
void fb_soften_params(fb_soften_plan *plan, int L, int softenLevel, int mode);

// Pyramid levels for a region of `area` image pixels: 2 up to 131,075 pixels, then
// one more for each doubling of the side until the coarsest level has at most
// 32,768 pixels, at most 6.
int fb_soften_level_count(int64_t area);

// Whitening amount (0 to 256) for a whitening level.
int fb_whiten_amount(int whitenLevel);

// Bytes a band of w × h image pixels needs: pyramid levels of both plane kinds and
// the weight planes of the levels whose flags are set, plus 16,384.
int fb_soften_estimate(int w, int h, int L, int C, int s, uint32_t lumaFlags, uint32_t chromaFlags,
                       uint32_t format);

// Working-memory budget of one band by the image's pixel count: 3.5 to 10 MiB.
int fb_soften_budget(int imageWidth, int imageHeight);

// Divides the region view (the region plane with the region's rectangle in mask
// cells) into row bands whose estimate stays below the budget. Rows without region
// cells are passed over; a band ends at its last joined row (one past it, or the
// rectangle's bottom when that lies at most one row further), so every region row
// belongs to a band, including a row that alone exceeds the budget. Writes up to
// `capacity` rectangles (mask cells, right and bottom exclusive) in top-to-bottom
// order and returns how many there are; a band never spans fewer than one row, so
// the rectangle's height is always enough capacity.
int fb_soften_band_rects(const fb_mask *region, int s, const fb_soften_plan *plan, uint32_t format,
                         int imageWidth, int imageHeight, fb_rect *out, int capacity);

#ifdef __cplusplus
}
#endif
