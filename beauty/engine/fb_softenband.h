#pragma once

// One band of skin softening and whitening: the band's image rectangle goes through
// a Laplacian pyramid of luma and chroma, the coarsest luma level is brightened
// under the interpolated mask, every level is smoothed by the block filter under a
// weight plane made from the mask and the local brightness, the middle luma detail
// levels are amplified, and the pyramid is collapsed into the destination. Also the
// per-region plan of smoothing amounts and the brightness weight curve. Runs on the
// caller's thread; everything it allocates is freed before it returns.

#include "fb_blockfilter.h"
#include "fb_common.h"
#include "fb_image.h"
#include "fb_level.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// Smoothing amounts of one region, index i the pyramid level (0 the finest).
typedef struct fb_soften_plan
{
    int32_t lumaGain[6];       // weight-plane gain, Q8
    int32_t lumaSmooth[6];     // smoothing amount; the filter keeps 256 - amount
    int32_t lumaDetailGain[5]; // gain of detail plane i, Q8
    uint32_t lumaFlags;        // byte i: flags of level i (levels 4 and 5 use byte 3)
    int32_t chromaGain[6];
    int32_t chromaSmooth[6];
    int32_t chromaDetailGain[5];
    uint32_t chromaFlags;
    void *pyramidCache;   // always null: the band pass makes its own pyramid
    int32_t lumaLevels;   // L, 2 to 6
    int32_t chromaLevels; // C
    int32_t whitenAmount; // 0 to 256
    int32_t reserved;
} fb_soften_plan;

// Brightness weight by luma value: 1 in the shadows up to 64 from 144 on.
extern const uint8_t fb_soften_weight_curve[256];

// Weight of a mask cell for the block filter: (gain × curve[luma] × mask) >> 16,
// 255 from 256 on.
int fb_soften_cell_weight(int gain, int luma, int mask);

// Allocates a cleared weight plane of (cells + 8) × (rows + 8) with pitch
// fb_align4(width) and ratios 1. 0, -2 or -201.
int fb_weight_plane_alloc(void *mem, fb_weight_plane *plane, int cells, int rows);
void fb_weight_plane_free(void *mem, fb_weight_plane *plane);

// Whitens the coarsest luma level G in place under the band view (mask cells of the
// region plane; the band's rectangle in band->left..bottom), st level samples per
// cell, amount 0 to 256. Band cell `left` maps to G's window origin. Samples outside
// G's buffer are not written. Returns 0.
int fb_whiten_base(fb_level *G, const fb_mask *band, int st, int amount);

// One band: band view over the region plane with the band's rectangle in mask cells,
// s the mask scale, zero the unused argument (0). dst and src are the same image in
// the system; the window is read from src and stored into dst (the region pass with
// this one band). 0, -201 out of memory, or a pyramid or filter status; an empty image
// rectangle is success.
int fb_soften_band(void *mem, fb_image *dst, const fb_image *src, const fb_mask *band, int s, int zero,
                   const fb_soften_plan *plan);

#ifdef __cplusplus
}
#endif
