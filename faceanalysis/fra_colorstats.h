#pragma once

// Colour statistics under a mask, colour pruning of a mask, and pairs of
// hard-count colour histograms (a foreground and a background label).
//
// Channels are the three bytes of a 3-byte pixel in memory order, or (Y, U, V) for
// a YUYV pixel with the U and V of its pair. Masks and labels are 8-bit
// one-channel fra_image of the image's size. Sums are 64-bit. Memory from malloc;
// mem is handed on, never used. Thread-safe on distinct records.

#include "fra.h"
#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// Integer means, then population variances, of the three channels.
typedef struct fra_color_stats
{
    int32_t mean[3];
    int32_t var[3];
} fra_color_stats;

// Two hard-count histograms of bins^3 cells. A colour's cell is
// bins^2 (bins c0 >> 8) + bins (bins c1 >> 8) + (bins c2 >> 8). The cells are
// allocated by fra_label_color_histograms and released by the caller with free.
typedef struct fra_hist_pair
{
    int32_t bins;     // per axis, set by the caller
    int32_t fg_total; // pixels counted into each histogram
    int32_t bg_total;
    int32_t *fg;
    int32_t *bg;
} fra_hist_pair;

// Statistics of the work image's pixels whose mask value is 255, every row and
// column included; means and variances by integer division, all six 0 when no
// pixel counts. Formats 16 and 32 go to the 3-byte form, 33 to the YUYV form; any
// other format returns 0 with out untouched. 0, FRA_E_NULL, FRA_E_ARG (a mask
// smaller than the image).
int fra_mask_color_stats_any(const fra_input *work, const fra_image *mask8, fra_color_stats *out);
// YUYV pairs: a pair counts, both its pixels with their own Y and the pair's U and
// V, when either pixel's mask value is 255; an odd last column is not read.
// FRA_E_ARG for another format.
int fra_mask_color_stats_yuyv(const fra_input *work, const fra_image *mask8, fra_color_stats *out);
// Formats 16 and 32, pixel by pixel; FRA_E_ARG for another format.
int fra_mask_color_stats_3byte(const fra_input *work, const fra_image *mask8, fra_color_stats *out);

// Statistics of the 3-byte pixels of img (its channel count, at least 3, is the
// step) whose label equals label, the outermost rows and columns left out. With n
// pixels and k = 65536 / n, mean = (sum k) >> 16 and variance = (sum of squared
// deviations from that mean times k) >> 16; above 65,536 pixels plain integer
// division. 0, FRA_E_NULL, FRA_E_FACE_SIZE (fewer than three rows, or no such
// pixel), FRA_E_ARG (labels of another size, fewer than three channels).
int fra_mask_color_stats(const fra_image *img, const fra_image *labels8, int label, fra_color_stats *out);

// Drops the non-zero mask pixels whose Gaussian likelihood under the statistics of
// the mask's 255 pixels lies below a threshold: type 1 0.008, 2 0.015, 3 0.05,
// 4 0.1, other types nothing. Component 0 counts a tenth as much as the others.
// 0, FRA_E_NULL, or the statistics' status with the mask unchanged.
int fra_mask_color_prune(const fra_image *img, fra_image *mask, int type);
// Clears the non-zero mask pixels with (ck - Mk)^2 >= fk Vk on some channel, the
// factors by type: 0 (8, 4, 4), 1 (6, 3, 3), 2 (6, 2, 2), 3 (4, 2, 2), any other
// (0, 0, 0), which clears every non-zero pixel. img has exactly three channels.
// 0, FRA_E_NULL, FRA_E_ARG, or the statistics' status with the mask unchanged.
int fra_mask_color_clip(const fra_image *img, fra_image *mask, int type);

// Allocates both cell arrays (bins^3 each, zero-filled; the pair's previous
// pointers are not released) and counts every pixel labelled fg into the
// foreground, else labelled bg into the background. Formats 16 and 32 pixel by
// pixel, 33 by pairs (an odd last column is not counted). bins <= 0 allocates
// and counts nothing. 0, FRA_E_NULL, FRA_E_FORMAT (checked before anything is
// allocated), FRA_E_ARG (bins above 256), FRA_E_NOMEM.
int fra_label_color_histograms(void *mem, const fra_input *img, const fra_image *labels8, int fg, int bg,
                               fra_hist_pair *pair);
// The counting behind it on allocated cells; FRA_E_ARG for another format.
int fra_label_histograms_3byte(const fra_input *img, const fra_image *labels8, int fg, int bg, fra_hist_pair *pair);
int fra_label_histograms_yuyv(const fra_input *img, const fra_image *labels8, int fg, int bg, fra_hist_pair *pair);

// Statistics of every pixel of a 3-byte image, by integer division.
// 0, FRA_E_NULL, FRA_E_ARG (fewer than three channels), FRA_E_FACE_SIZE (empty).
int fra_image_color_stats(const fra_image *img, fra_color_stats *out);
// Statistics of the pixels labelled label inside r (clamped into the image), by
// integer division. 0, FRA_E_NULL, FRA_E_ARG, FRA_E_FACE_SIZE (no such pixel).
int fra_rect_color_stats(const fra_image *img, const fra_image *labels8, int label, const fra_rect *r,
                         fra_color_stats *out);
// Adds 1 to cell (c0 / s) bins^2 + (c1 / s) bins + c2 / s, s = 256 / bins, for
// every pixel labelled label; cells holds bins^3 counts and is not cleared.
// Returns the number of pixels counted, FRA_E_NULL, or FRA_E_ARG (bins outside
// 1..256, labels of another size, fewer than three channels).
int fra_color_histogram(const fra_image *img, const fra_image *labels8, int label, int bins, int32_t *cells);

#ifdef __cplusplus
}
#endif
