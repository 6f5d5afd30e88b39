#pragma once

// The analyser context behind the opaque fra_context handle. fra_build_mask uses
// only the memory handle and the plane holder; the rest is the per-face state that
// the cached build keeps between calls. Everything is zeroed by fra_create and
// released by fra_destroy; all blocks come from malloc.

#include "fra.h"
#include "fra_hist.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FRA_SLOTS = 20,         // faces the cached build tracks
    FRA_OUTLINE_POINTS = 95 // points of a kept outline
};

struct fra_context
{
    void *mem; // the caller's memory handle, kept and handed on

    int32_t initialised; // the cached build has run
    int32_t callerPlane; // the first cached call's plane had pixels
    int32_t accepted;    // some face was accepted in the last cached call
    int32_t growPath;    // selects the cached build's skin-growing path; stays 0

    fra_mask plane; // a plane the library allocated for the caller

    // Per-face slots, FRA_SLOTS entries each.
    int32_t *tracked; // slot follows a face from the last call
    fra_hist *keptFg; // kept colour histograms (cells and totals)
    fra_hist *keptBg;
    fra_rect **keptRect; // the face in kept-mask coordinates; null when none
    fra_mask *faceMask;  // kept per-face masks on the 360-wide grid
    int32_t *outlines;   // FRA_SLOTS outlines of FRA_OUTLINE_POINTS (x, y) pairs

    fra_mask combined; // union of the last accepted call's per-face masks
    fra_mask previous; // combined mask of the call before, for smoothing over time
    fra_mask skinPrevious; // the cached whole-image skin map's last map

    void *pool; // the pool slot the cached build runs its slices through
};

#ifdef __cplusplus
}
#endif
