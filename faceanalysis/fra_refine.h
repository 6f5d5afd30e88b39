#pragma once

// The tracked analysis of a face in the cached build: a skin seed with its colour
// histograms, a trimap made from a prior by marking a band around its border, and a
// graph-cut refinement of that band with histograms kept from earlier calls. Masks
// are 8-bit one-channel fra_image of the work image's size. mem is handed on, never
// used; thread-safe on distinct images.

#include "fra.h"
#include "fra_colorstats.h"
#include "fra_hist.h"
#include "fra_image.h"
#include "fra_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// The colour histograms a tracked face keeps between calls.
typedef struct fra_kept_hists
{
    const fra_hist *fg;
    const fra_hist *bg;
} fra_kept_hists;

// Histogram cells a channel for a work image: 16 for format 16, 32 for 32 and 33,
// 0 for any other format.
int fra_refine_bins(int format);

// *seed becomes a new seed image (fra_skin_seed) and out its colour histograms
// (foreground 255, background 0) with out->bins cells a channel; the caller frees
// the seed with fra_image_free and the cells with free. 0, FRA_E_NULL, FRA_E_NOMEM,
// or a called operation's code (nothing is then kept).
int fra_skin_seed_hist(void *mem, const fra_input *work, const fra_face_rec *face, fra_hist_pair *out,
                       fra_image **seed);

// On a copy, every 255 pixel of the first or last row marks 128 on itself and the b
// pixels inwards along its column, of the first or last column the same along its
// row, and every inner 255 pixel with a 4-neighbour other than 255 marks a cross of
// arm b (clipped) with 128; the copy then replaces the mask. 0, FRA_E_NULL,
// FRA_E_ARG (b not below both sides, or b below 0), FRA_E_NOMEM.
int fra_mask_edge_band(void *mem, fra_image *mask8, int b);
// The same with a band of 4 (FRA_E_ARG for a side below 5).
int fra_mask_edge_band4(void *mem, fra_image *mask8);

// out (cleared) = the face's region refined from prior8: the seed's histograms with
// the kept foreground cells and total added and the background replaced by the kept
// one, a trimap from the prior, a graph cut of its band and the selection of the
// face's region (type 2). 0, FRA_E_NULL (also kept histograms without cells or of
// other bins), FRA_E_ARG (an outline count without points, a format without
// histogram bins), FRA_E_NOMEM, or a called operation's code.
int fra_face_region_refine(void *mem, const fra_input *work, const fra_face_rec *face, const fra_image *prior8,
                           const fra_kept_hists *kept, fra_image *out8);

#ifdef __cplusplus
}
#endif
