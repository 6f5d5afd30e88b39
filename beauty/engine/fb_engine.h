#pragma once

// The beauty engine's handle: up to 32 faces of one picture with their rectangles,
// roll angles, orientation codes and fitted outlines, one parameter state record,
// one worker and one makeup context per face. Made by fb_create, filled by
// fk_outline_locate (fb_locate.h), used by the beauty pass. No locks: one thread
// at a time per engine.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_params.h"
#include "fb_worker.h"
#include "fk_outline.h"
#include "fk_records.h"
#include "iqoffscreenimage.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fk_makeup fk_makeup;

enum
{
    FB_KEYPOINT_LAYOUT_POINTS = 24, // points of the key-point layout in use (192 bytes)
    FB_FACE_INFO_BYTES = 24,
    FB_TEMPLATE_RECORDS = 15,
    FB_TEMPLATE_BUFFERS = 5
};

// Optional configuration of fb_create: the face kit's outline model.
typedef struct fb_config
{
    const void *outlineModel;
    uint32_t outlineModelSize;
} fb_config;

// What the beauty pass's calls for one face returned in the last fb_process, for
// diagnosis only (the pass itself ignores them). FB_FEATURE_NOT_RUN: not called.
enum
{
    FB_FEATURE_NOT_RUN = 1
};
typedef struct fb_face_status
{
    int32_t prepare;
    int32_t blemish;
    int32_t eyeCircles;
    int32_t shine;
    int32_t softenWhiten;
} fb_face_status;

// Heap buffers filled only by the kit's template loader; released by fb_destroy.
typedef struct fb_template_buffers
{
    void *buffers[FB_TEMPLATE_BUFFERS];
} fb_template_buffers;

typedef struct fb_engine
{
    void *mem;
    int32_t faceCount; // 0 to 32
    fb_rect rects[FB_MAX_FACES];
    int32_t rolls[FB_MAX_FACES];        // degrees
    int32_t orientations[FB_MAX_FACES]; // FK_ORIENT_ codes

    // The kit's outline-fitting state, handed to fk_outline_fit unchanged.
    fk_fit_state fitState;
    fk_model_state *modelState;
    fk_outline scratch;

    int32_t mode; // 1; handed to the workers and makeup contexts
    const void *outlineModel;
    uint32_t outlineModelSize;

    fk_outline outlines[FB_MAX_FACES];
    // One bit per face (bit i: face i has no usable outline).
    uint32_t noOutline;
    uint32_t flags;       // flags of the last location
    uint32_t workerFlags; // derived from flags

    fb_face_params states[FB_MAX_FACES];
    int32_t locatedCount;

    fb_keypoints *keypoints; // 32 records, each owning its point block
    uint8_t *faceInfo;       // 32 × FB_FACE_INFO_BYTES, zero here
    fb_template_buffers templates[FB_TEMPLATE_RECORDS];

    fb_worker *workers[FB_MAX_FACES]; // made on demand by fk_outline_locate
    fk_makeup *makeup[FB_MAX_FACES];

    // Statuses of the last fb_process; passRuns counts the calls that set them.
    fb_face_status passStatus[FB_MAX_FACES];
    int32_t passRuns;
} fb_engine;

// Face i's group of the kit's no-outline word (bit 2 of the 4-bit group at bit
// 4 × (i mod 8)), made from the engine's own bit for face i alone.
static inline uint32_t fb_kit_no_outline_word(const fb_engine *engine, int face)
{
    return (engine->noOutline >> face & 1u) ? 4u << (4 * (face % 8)) : 0u;
}

// 0, -2 for a null out, or -201 (no engine is left behind; *engine is null).
// config null: the kit's built-in outline model.
int fb_create(void *mem, const fb_config *config, fb_engine **engine);
// Releases everything the engine owns; null is accepted. Returns 0.
int fb_destroy(fb_engine *engine);

// Copies face's point count, its points (count × 8 bytes) and rectangle into the
// outputs that are given. Nothing for a null engine or a face outside 0 to 31.
void fb_get_outline(const fb_engine *engine, int face, fk_point *points, int32_t *count, fb_rect *rect);

// Merges count caller records (face v from byte v of record v) into the engine's
// state records. A state of 3 or 4 is kept; otherwise a caller byte of 1 or 2 sets
// it and any other byte leaves it. Values are copied for a feature that is then on
// with a caller byte of 1 (negative levels keep the engine's). Faces whose include
// entry is 0 are left out; include null takes all.
void fb_params_load(fb_engine *engine, const fb_face_params *records, int count, const int32_t *include);

// Descriptor of an offscreen record: size, internal code and planes (packed: plane
// 0 and its pitch into data and pitch[0]). An unknown format gives code 0 with only
// the size set.
void fb_image_to_planes(fb_image_desc *out, const IQOffscreenImage *image);
// Copy of the record with the kit's code for its layout; unknown codes are kept.
void fb_image_recode(IQOffscreenImage *out, const IQOffscreenImage *image);

#ifdef __cplusplus
}
#endif
