#pragma once

// Graph-cut segmentation of a face's work image: one graph node per pixel
// considered, terminal capacities from colour models, 4-neighbour capacities that
// fall with the colour difference, a minimum cut, and 255 for the source (face)
// side, 0 for the sink side. Capacities are whole units shifted left by 16.
//
// Work images are fra_input of format 16 (3-byte pixels) or 33 (YUYV); the
// refinement also takes 32. Weight, trimap and output images are 8-bit
// one-channel fra_image and the penalty image a 32-bit one-channel fra_image, all
// of the work image's size. Colours as in fra_hist.h. An odd last YUYV pixel of a
// row gets no terminal capacities and joins only through its edges.
//
// Every call frees its working data before it returns; on an error the output is
// incomplete. mem is handed on, never used. Thread-safe on distinct images.

#include "fra.h"
#include "fra_colorstats.h"
#include "fra_graph.h"
#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

// Segments every pixel. weights: 255 surely face, 0 surely not, values between the
// prior belief; it may also be out. penalty (YUYV only, required there): a signed
// distance, positive outside the face's prior region, that adds 2p sink units.
// rect must be present and is not used. 0, FRA_E_NULL, FRA_E_ARG (format 32 or
// another format, an image of another depth), FRA_E_SIZE_MISMATCH, FRA_E_SCALE
// (no pixel has a weight above 0), FRA_E_GRAPH_SIZE (more than 81,910 pixels,
// checked before anything is allocated), FRA_E_NOMEM.
int fra_graphcut_segment(void *mem, const fra_input *work, const fra_image *weights, const fra_rect *rect,
                         fra_image *out, const fra_image *penalty);

// The graph fra_graphcut_segment cuts, built into *g (nodes in raster order) with
// the same checks and codes; on success the caller runs and frees it.
int fra_graphcut_segment_graph(void *mem, const fra_input *work, const fra_image *weights,
                               const fra_image *penalty, fra_graph *g);

// Segments the undecided band (trimap 128) with the caller's counting histograms;
// 255 stays 255, every value other than 128 and 255 becomes 0. 3-byte cells use
// the pair's bins on every axis, YUYV cells 32 a channel (the pair needs at least
// 32 bins). 0, FRA_E_NULL (a null argument or a pair without cells), FRA_E_ARG,
// FRA_E_SIZE_MISMATCH, FRA_E_GRAPH_SIZE (more than 81,870 band pixels, checked
// before anything is allocated), FRA_E_NOMEM.
int fra_graphcut_refine(void *mem, const fra_input *work, const fra_image *trimap, const fra_hist_pair *pair,
                        fra_image *out);

#ifdef __cplusplus
}
#endif
