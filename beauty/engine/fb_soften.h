#pragma once

// Skin softening and whitening of one face inside its face mask: the mask is split
// into 4-connected regions, each region into row bands that fit the memory budget,
// and the region pass runs the bands so that every row gets the one-window result of
// the band pass (fb_softenregion.h). Works in place on the image;
// an odd last column or row is never changed. Runs on the caller's thread; one call
// at a time per face mask (bit 0 of its values serves as a visited mark and is
// cleared before and after).

#include "fb_common.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fb_softenband.h"
#include "fb_worker.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_SOFTEN_MODE = 259,     // filter mode of the system: both flag words 0x10101014
    FB_SOFTEN_NOTHING = -1001 // nothing to soften; reported to callers as success
};

// Softens and whitens the worker's face at its levels (fb_soften_set_level,
// fb_whiten_set_level) in place, region by region of the face mask (built by
// fb_prepare_face when the worker has none). src and dst describe the same image
// in the system; when they differ, src is copied into dst and dst is retouched in
// place, which gives the one-image result. Returns 0; -2 null worker or image; -102
// sizes differ; -101 formats differ; -201 out of memory; or the preparation's or a
// band's status.
int fb_soften_whiten(fb_worker *worker, const fb_image_desc *src, const fb_image_desc *dst);

// Each returns the previous value, or -2 for a null worker.
int fb_soften_set_level(fb_worker *worker, int level);
int fb_whiten_set_level(fb_worker *worker, int level);
int fb_soften_set_mode(fb_worker *worker, int mode);

// The pass over the worker's face mask; see fb_soften_mask_pass.
int fb_soften_pass(fb_worker *worker, const fb_image *src, fb_image *dst);

// Runs the bands of one region view (region plane, the region's rectangle in mask
// cells) at mask scale s through the region pass: each band's rows are read from src
// and stored into dst. 0, -201, or the first failing band's status.
int fb_soften_bands(void *mem, const fb_image *src, const fb_mask *region, int s, const fb_soften_plan *plan,
                    fb_image *dst);

// The pass over the face mask at scale s with the softening and whitening levels
// (0 to 100) and the filter mode. 0 with nothing changed when both levels are 0 or
// less; -2 null image or mask; -102 sizes differ; -101 formats differ; -201 out of
// memory; or a band's status (bands already written stay, the rest is unchanged).
int fb_soften_mask_pass(void *mem, const fb_image *src, fb_image *dst, fb_mask *faceMask, int s,
                        int softenLevel, int whitenLevel, int mode);

#ifdef __cplusplus
}
#endif
