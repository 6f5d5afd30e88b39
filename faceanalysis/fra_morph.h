#pragma once

// Mask morphology, smoothing, runs, measures and border bands. Masks are 8-bit
// one-channel images (foreground 255, background 0) changed in place; rows are
// walked by pitch, so views without a row table are accepted. Work copies are
// released before each function returns. Thread-safe on distinct masks.

#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// Closing with a (2r + 1)-square, pixels outside the mask counting as 0.
// r <= 0 changes nothing. 0, FRA_E_NULL, FRA_E_NOMEM (mask unchanged).
int fra_mask_close(void *mem, fra_image *mask, int r);
// Closing with a cross of arm r, computed only for pixels at least r away from every
// side; the others keep their value. 0, FRA_E_ARG (null mask), FRA_E_NOMEM.
int fra_mask_close_cross(void *mem, fra_mask *mask, int r);
// Erosion with a cross of arm r for pixels at least r away from every side.
// 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_mask_erode(void *mem, fra_image *mask, int r);
// Box mean over the (2r + 1)-square in 16-bit fixed point, (65536 / (2r + 1)^2 * S)
// >> 16, for pixels at least r away from every side; the others are unchanged.
// 0, FRA_E_ARG (null image or data), FRA_E_NOMEM.
int fra_box_smooth(void *mem, fra_image *img, int r);
// passes x: smooth a copy by fra_box_smooth(r), then mask pixels whose smoothed
// value is above high become 255, below low 0. The smoothing's own status is not
// looked at. 0, FRA_E_NULL, FRA_E_NOMEM (work copy not made; mask unchanged).
int fra_mask_hysteresis(void *mem, fra_image *mask, int r, int passes, int low, int high);

// Cuts complete runs of 255 (followed by a pixel that is not 255; a run still open
// at the end of its row or column is never cut), rows first, then columns on the
// result: runs of length 1 always, runs shorter than maxLen when they lie outside
// the box (rows: ending left of box.left, starting right of box.right, or above
// box.top; columns: left of box.left or right of box.right). box.bottom is unused.
// 0 or FRA_E_ARG (a null pointer).
int fra_mask_cut_runs(fra_image *mask, const fra_rect *box, int maxLen);
// The same without a box: every complete run of length <= maxLen. 0 or FRA_E_NULL.
int fra_mask_cut_short_runs(fra_image *mask, int maxLen);

// Inclusive bounds of the non-zero pixels; an empty mask gives (w - 1, h - 1, 0, 0).
int fra_mask_bounds(const fra_image *mask, fra_rect *out);
// Mean column and row (integer division) of the pixels equal to value; (-1, -1)
// when there is none. 0 or FRA_E_NULL.
int fra_mask_centroid(const fra_image *mask, int value, int *x, int *y);
// Signed city-block distance to the border of the region of pixels equal to value:
// 0 on its border (and on its pixels at the image's edge), negative inside,
// positive outside; far pixels stay 2^30. dist is a 32-bit one-channel image of
// src's size. 0, FRA_E_NULL, FRA_E_ARG (sizes or depths that do not fit).
int fra_distance_transform(const fra_image *src, fra_image *dist, int value);

// Clears dst, then writes mark over the cross of arm r around every border pixel of
// src (equal to value, at least r away from every side, with a 4-neighbour not equal
// to value). Needs 0 < r and 2r + 1 below both sides. Each plane is walked with its
// own pitch. 0, FRA_E_NULL, FRA_E_ARG (radius or sizes).
int fra_mask_boundary_band(const fra_mask *src, fra_mask *dst, int r, uint8_t value, uint8_t mark);
// The same marking without clearing, for border pixels inside area (clamped).
int fra_mask_boundary_band_rect(const fra_mask *src, fra_mask *dst, const fra_rect *area, int r, uint8_t value,
                                uint8_t mark);

// Draws a line, one pixel per column (flat lines) or per row (steep lines), both
// ends included; a single point draws nothing. The plane has no size: the caller
// keeps the line inside it. Each pixel gets value, or combine(old, value).
void fra_draw_line(uint8_t *plane, int pitch, int x1, int y1, int x2, int y2, uint8_t (*combine)(uint8_t, uint8_t),
                   uint8_t value);

// Raises left and top to at least the given ones, lowers right and bottom to at
// most the given ones.
void fra_rect_clip(fra_rect *r, int left, int top, int right, int bottom);
void fra_rect_union(fra_rect *out, const fra_rect *a, const fra_rect *b);
// Largest left and top, smallest right and bottom; no emptiness check.
void fra_rect_intersect(fra_rect *out, const fra_rect *a, const fra_rect *b);

#ifdef __cplusplus
}
#endif
