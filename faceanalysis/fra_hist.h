#pragma once

// Three-dimensional colour histograms for the face-region segmentations: one for
// the foreground, one for the background, filled from a label or weight image laid
// over a work image.
//
// A colour is the triple (c0, c1, c2): bytes 0, 1, 2 of a 3-byte pixel (format
// 16), or (Yk, U, V) for pixel k of a YUYV pair (format 33). The bin of component
// k is (ck * bins[k]) >> 8 and the cell (bin0 * bins[1] + bin1) * bins[2] + bin2.
// Label and weight images are 8-bit one-channel fra_image of the work image's
// size. The YUYV builders walk each row in pairs (width / 2 of them): with an odd
// width the last pixel of a row is not counted.
//
// Memory from malloc and free; mem is handed on, never used. Thread-safe on
// distinct histograms.

#include "fra.h"
#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fra_hist
{
    int32_t bins[3]; // bins along the three components
    int32_t total;   // set by the builders: peak cell or pixel count
    int32_t *cells;  // bins[0] * bins[1] * bins[2]
} fra_hist;

// Allocates the cells, zero-filled. A product <= 0 allocates nothing and returns 0.
// 0, FRA_E_NULL, FRA_E_NOMEM.
int fra_hist_alloc(void *mem, fra_hist *h);
// Frees the cells and nulls the pointer; null is accepted.
void fra_hist_free(void *mem, fra_hist *h);

// Spreads weight over the up to eight cells whose centres surround the colour
// (packed c0 << 16 | c1 << 8 | c2), trilinearly, in 1 / cell-volume units. Centres
// below 1 or above 255 take nothing: weight towards the ends of the range is lost.
// Returns the largest new value among the cells it visited, at least 0; nothing
// changes and 0 is returned when a bin count is 0 or above 256, or when the cell
// volume (256 / bins0) * (256 / bins1) * (256 / bins2) is not a power of two.
int32_t fra_hist_splat(uint32_t colour, int32_t *cells, int weight, const int32_t bins[3]);

// Soft builders: both histograms are cleared, then every pixel of weight w splats
// w into fg and 255 - w into bg. Each total becomes that histogram's peak cell.
// 0, FRA_E_NULL, FRA_E_ARG (another format, a histogram without cells, or a
// weight image smaller than the work image).
int fra_hist_build_yuyv_soft(const fra_input *img, const fra_image *weights, fra_hist *fg, fra_hist *bg);
int fra_hist_build_bgr_soft(const fra_input *img, const fra_image *weights, fra_hist *fg, fra_hist *bg);

// Label builders (the histograms are not cleared): a pixel labelled fg splats into
// fg, else one labelled bg into bg; weight 255 for YUYV, 800 for format 16. Totals
// are the peaks of this call's splats. Errors as the soft builders.
int fra_hist_build_yuyv_labels(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                               fra_hist *bgHist);
int fra_hist_build_bgr_labels(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                              fra_hist *bgHist);

// Counting builders (not cleared): 1 into the cell of every pixel labelled fg
// (foreground) or else bg (background); each total becomes the number of pixels
// counted. fra_hist_count takes format 16 and 33 and returns 0 with nothing changed
// for any other format. Errors as the soft builders.
int fra_hist_count_yuyv(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                        fra_hist *bgHist);
int fra_hist_count_bgr(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                       fra_hist *bgHist);
int fra_hist_count(const fra_input *img, const fra_image *labels, int fg, int bg, fra_hist *fgHist,
                   fra_hist *bgHist);

#ifdef __cplusplus
}
#endif
