#pragma once

// Spatial kernels on packed 8-bit BGR images: rows of width pixels of three bytes (B, G,
// R) starting stride bytes apart. The radial ones measure from the centre
// cx = (width + 1) >> 1, cy = (height + 1) >> 1. Each returns 1, or 0 when memory runs
// out; pointers are not checked and width or height <= 0 processes nothing.
// Thread-safe (no state). Where a kernel has src and dst, they are different buffers of
// the same geometry.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pyramid blur: the detail of every level of a pyramid (depth from fx_blur_depth) is
// smoothed and weakened to about a sixteenth, and the result is blended with the source
// through the radial weight grid of strength (stronger towards the corners). Levels 0
// and 1 copy the source. Every buffer is allocated before dst is written, so when 0 is
// returned dst is untouched.
int fx_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int levels, int strength);

// The number of halvings fx_blur makes: min(levels, 8) - 1 (0 when below), stopping one
// level below the first level narrower or lower than 4 pixels.
int fx_blur_depth(int width, int height, int levels);

// Darkens towards the corners in place with the gain 4^(-0.02 amount r^2), r the
// distance from the centre relative to the half-diagonal (1024 = 1 in a table of at
// most 4096 entries by squared distance). Amount 0 changes nothing; 100 leaves corners
// at 1/16. A negative amount brightens towards the corners, saturating at 255.
int fx_vignette(uint8_t *bgr, int width, int height, int stride, int amount);

// Radial weight grid: one weight in 1/256 for every node of a 16-pixel grid from the
// top-left corner, node (u, v) at offset (16u - cx, 16v - cy) from the centre, rows of
// fx_radial_grid_columns(width) nodes, fx_radial_grid_rows(height) rows. With s the
// node's distance relative to the half-diagonal the weight is
// ((1 - s) ((100 - strength) edge + strength 0.2) / 100 + s edge) x 256, rounded; pixel
// (x, y) takes node (x >> 4, y >> 4). edge is 0.9 for the blurs (0.8 for fx_focus_blur).
int fx_radial_grid_columns(int width);
int fx_radial_grid_rows(int height);
void fx_radial_grid(int width, int height, int strength, double edge, int32_t *weights);

// Barrel (amount > 0) or pincushion (amount < 0) distortion, -100..100, with balance
// -100..100 moving the change between the quadratic and the linear term. Source
// positions on the 16-pixel grid in 1/256 pixel, bilinear inside the cells and in the
// sampling; destination pixels whose source lies outside the image are not written.
// Amount 0 copies height x stride bytes.
int fx_lens_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount,
                 int balance);

// Bulges the image into a circle whose radius runs from the larger half-size (amount 0)
// to the smaller one (amount 100); outside the circle black. Amount 0 copies.
int fx_circle_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount);

// Separable Gaussian blur of radius ceil(2 sigma) (edges replicated) blended with the
// source through the radial grid with edge 0.8: sharp centre, blurred corners.
int fx_focus_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, double sigma,
                  int strength);

// One fx_smooth_plane pass per channel blended with the source through the radial grid.
int fx_soft_edges(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int strength);

// Squeezes horizontally by b and vertically by a (0..100 each), more towards the
// far edges: x = cx + dx sqrt(1 - 0.005 b (dy / cy)^2), y = cy + dy sqrt(1 - 0.005 a
// (dx / cx)^2); bilinear sampling, black outside the source.
int fx_squeeze_warp(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int a, int b);

// Zoom blur: every 16-pixel cell beyond the inner radius 0.5 + 0.004 inner (relative to
// the half-diagonal) averages n + 1 samples stepping towards the centre along the
// nearest of eight directions, n growing with the distance up to amount. Images whose
// longer side is at least 1280 are blurred halved (at most four times) and the
// enlargement blended with the source through the radial grid.
int fx_zoom_blur(const uint8_t *src, int width, int height, int stride, uint8_t *dst, int amount, int inner);

// How many times value can be halved with the result staying at or above bound (a bound
// below 1 counts as 1), minus one; 0 when it cannot be halved at all.
int fx_halving_count(int value, int bound);

#ifdef __cplusplus
}
#endif
