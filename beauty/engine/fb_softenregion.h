#pragma once

// Skin softening and whitening of one region in row bands, so that a row gets the same
// result whichever band computes it. Pyramid levels from level 2 on (the coarsest level at
// least) are built once for the region's whole window, from rows reduced a strip at a
// time, and whitened and smoothed there; each band then builds only the finer levels over
// its rows and a few block rows around them, takes the shared level in, smooths its finer
// levels on the region's block grid and stores its own rows. A region given as one band
// gets the one-window result of the band pass. The change fades out in a border around the
// region's window, so that it ends without a step. Runs on the caller's thread; everything it
// allocates is freed before it returns.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fb_softenband.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs the bands of one region view (the region plane; `bands` are mask-cell rectangles,
// top to bottom) at mask scale s. The region's window is the bands' union by the band
// pass's rounding; the pass works on that window widened on every side by
// fb_soften_fade_width pixels (less where the image ends), and in the added rows and
// columns the change falls linearly to 0 at the outermost sample. A band stores its rows
// up to the next band's top (the first band from the widened top, the last to the widened
// bottom) over the widened columns. src and dst may be the same image: rows already
// stored are not read back as source. 0 (also for no bands or an empty window), -2 null
// arguments, -201 out of memory, or a pyramid or filter status (bands stored before the
// failure stay).
int fb_soften_region(void *mem, fb_image *dst, const fb_image *src, const fb_mask *region,
                     const fb_rect *bands, int count, int s, const fb_soften_plan *plan);

// Pixels the region's window is widened by on each side for mask scale s and a pyramid
// of `levels` levels: the larger of two cells, four samples of the coarsest level and 16.
int fb_soften_fade_width(int s, int levels);

#ifdef __cplusplus
}
#endif
