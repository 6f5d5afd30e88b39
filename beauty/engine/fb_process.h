#pragma once

// The beauty pass: copies the source into the destination, merges the caller's
// per-face records into the engine's states and runs, face by face and in place on
// the destination, every feature that is on: blemish removal, eye-circle removal,
// eye-area and mouth-area smoothing, shine removal, softening with whitening, skin
// tint, skin filter and second skin tone; then the makeup and the enhancement
// passes. Works with the faces, outlines and workers of the last fk_outline_locate.
// No locks: one thread at a time per engine.

#include "fb_engine.h"
#include "fb_image.h"
#include "fb_worker.h"
#include "iqoffscreenimage.h"

#ifdef __cplusplus
extern "C" {
#endif

// Progress: percent 0 to 100, the second argument 0. A non-zero return ends
// fb_process, which returns that value.
typedef int (*fb_progress_fn)(int percent, int reserved, void *user);

// src and dst: records of the same width, height and format; they may describe the
// same planes (no copy then). params: one record per face in the engine's face
// order (face v from byte v of record v), or null to keep the states. keypoints:
// not read. include: one entry per face, 0 leaves the face out of the merge, the
// beauty and the enhancement passes; null takes all.
// Returns 0; -2 null engine, src or dst; -102 width, height or format differ; -101
// different images of a format other than 0x501, 0x506, 0x601, 0x603, 0x604,
// 0x801, 0x802, 0x803 (dst untouched for these); or the callback's value. The
// features' own statuses are kept in engine->passStatus, not returned.
int fb_process(fb_engine *engine, const IQOffscreenImage *src, const fb_face_params *params,
               const void *keypoints, const int32_t *include, IQOffscreenImage *dst, fb_progress_fn progress,
               void *user);

// Copies the pixels of src into dst row by row (each row its image bytes, both
// pitches honoured); nothing when both describe the same planes. 0; -2 null record;
// -102 width, height or format differ; -101 a format of none of the layouts above.
int fb_offscreen_copy(const IQOffscreenImage *src, IQOffscreenImage *dst);

// The features behind the pass's dispatch. Tests install their own to see the
// order and arguments of the calls; null restores the engine's. Not thread-safe
// against running passes.
typedef struct fb_pass_features
{
    int (*prepare)(fb_worker *worker, void *user, const fb_image_desc *image, fb_image_desc *out);
    int (*deblemish)(fb_worker *worker, const fb_image_desc *src, const fb_image_desc *dst, void *reserved1,
                     void *reserved2);
    int (*depouch)(fb_worker *worker, const fb_image *src, fb_image *dst, void *reserved, int reservedInt);
    int (*shine)(fb_worker *worker, const fb_image *src, fb_image *dst);
    int (*softenWhiten)(fb_worker *worker, const fb_image_desc *src, const fb_image_desc *dst);
} fb_pass_features;

void fb_pass_set_features(const fb_pass_features *features);

#ifdef __cplusplus
}
#endif
