#pragma once

// The cached mask build: face-region planes for a sequence of related images with
// per-face state kept in the context between calls (fra_context.h). Work happens on
// a grid 360 pixels wide and h360 = H * 360 / W high; per-face masks, the kept
// combined mask and the previous one are fra_mask planes of that grid. mem is
// handed on, never used.

#include "fra.h"
#include "fra_context.h"
#include "fra_facelist.h"
#include "fra_image.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FRA_GRID_WIDTH = 360
};

// Analyses faces first..last of faces (image coordinates, prepared against the
// image) into their per-face masks faceMasks[i] (grid planes): a fresh analysis,
// or for a tracked slot a refinement from the kept combined mask with the slot's
// kept histograms; then the acceptance test and the paste of the work mask.
// 0, FRA_E_ARG (a null argument, an image side of 0), FRA_E_NULL (a null per-face
// mask), FRA_E_FACE_SIZE, FRA_E_FORMAT, or a called operation's code.
int fra_faces_build_cached(void *mem, fra_context *ctx, const fra_face_list *faces, const fra_input *image,
                           int first, int last, fra_mask **faceMasks);

// A face range for running ranges side by side; run stores the status.
typedef struct fra_build_job
{
    void *mem;
    fra_context *ctx;
    const fra_face_list *faces;
    const fra_input *image;
    int32_t first;
    int32_t last;
    fra_mask **faceMasks;
    int32_t status;
} fra_build_job;
void fra_build_job_run(void *job);

// Releases the slot's histograms and rectangle, zeroes its totals and tracked flag.
// 0, FRA_E_NULL, FRA_E_FACE_SLOTS (slot outside 0..19).
int fra_slot_reset(fra_context *ctx, int slot);
// Resets all slots, releases their kept per-face masks and the kept and previous
// combined masks, clears the accepted flag. Null is accepted.
void fra_state_reset(fra_context *ctx);

// The work mask pasted over the plane rectangle area keeping the larger value, in
// 8 fractional bits: q = trunc(256 / ((right - left) / work width)), plane column k
// of the run reads work column (128 + k q) >> 8, rows alike. 0 or FRA_E_NULL.
int fra_mask_paste_max8(const fra_image *work8, const fra_rect *area, fra_mask *dst);

// Both planes receive (3 min + max) >> 2 of their two values, pixel by pixel; prev
// has cur's pitch and size.
void fra_mask_blend_prev(uint8_t *prev, fra_mask *cur);

// One horizontal strip of the final scaling: plane rows row0..row1 - 1 read source
// row and column (v k + 128) >> 8 with k = trunc(256 (source width / plane width));
// only sources below the last row and column are read.
typedef struct fra_strip
{
    const fra_mask *src;
    fra_mask *dst;
    int32_t row0;
    int32_t row1;
    int32_t status;
} fra_strip;
void fra_mask_strip_scale(void *strip);

// Chooses the skin-growing path of the per-face analysis; nothing in the library
// sets it.
void fra_cached_set_grow_path(fra_context *ctx, int on);

#ifdef __cplusplus
}
#endif
