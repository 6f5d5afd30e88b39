#pragma once

// The per-face working record of the beauty engine: the face's copies of rectangle,
// roll angle and outline, the image it was located on, its face mask and the
// feature levels the beauty pass sets before each feature. One worker serves one
// face; the engine makes them in outline location and owns them. Not thread-safe
// on one worker.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fk_records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fra_context fra_context;

// Worker flags (derived from the location flags).
enum
{
    FB_WORKER_FLAG_ALT_REGIONS = 0x10u, // another face-region mode (location flag 0x1000); unused here
    FB_WORKER_FLAG_TRACKING = 0x10000u, // own face-region analysis handle
    FB_WORKER_FLAG_REGIONS = 0x100000u  // face regions through the face-region library
};

// One face's outline as the worker keeps it: count points of int32 x, y.
typedef struct fb_face_outline
{
    fk_point *points;
    int32_t count;
} fb_face_outline;

// The faces handed to a worker. rolls and outlines may be null.
typedef struct fb_face_list
{
    const fb_rect *rects;
    const int32_t *rolls;
    const fb_face_outline *outlines;
    int32_t count;
    void *user;
} fb_face_list;

typedef struct fb_worker
{
    void *mem;            // memory handle of every allocation
    void *user;           // the face's makeup context once fb_prepare_face is given it
    fra_context *regions; // own face-region analysis handle, only with FB_WORKER_FLAG_TRACKING
    uint32_t flags;

    // The image the face was located on. Only the descriptor is kept: its pixels
    // must stay valid until the next location (the callers locate on and retouch
    // the same picture).
    fb_image image;
    int32_t mode;
    int32_t faceCount; // 1 in this program

    int32_t *rolls;            // faceCount angles in degrees, or null
    fb_rect *rects;            // faceCount rectangles
    fb_face_outline *outlines; // faceCount entries with own point copies, or null

    // Face-region mask at 1 / maskScale of the image; data is null until the
    // first fb_prepare_face after fb_worker_set_faces.
    fb_mask faceMask;
    int32_t maskScale;

    // Feature levels (initial values in brackets).
    int32_t eyeCircleStrength; // fb_depouch_set_strength (100)
    int32_t mouthAreaLevel;    // fk_mouth_area_set_level (50)
    int32_t skinToneWhiten;    // fk_skin_tone_set_amounts (30)
    int32_t skinToneSecond;    // fk_skin_tone_set_second (0)
    int32_t skinTone2Amount;   // fk_skin_tone_set_level332 (0)
    int32_t whitenLevel;       // fb_whiten_set_level (0)
    int32_t eyeAreaLevel;      // fk_eye_area_set_level (50)
    int32_t softenMode;        // fb_soften_set_mode (259)
    int32_t softenLevel;       // fb_soften_set_level (50)
    int32_t skinFilterLevel;   // fk_skin_filter_set_level (0)
    int32_t skinTintAmount;    // fk_skin_tone_set_amounts (50)
    int32_t skinTintColor;     // fk_skin_tone_set_color (0xABD7EF)
    int32_t shineStrength;     // fb_shine_set_strength (50)
    int32_t shineStrength2;    // fb_shine_set_strength2 (50)

    uint8_t *regionBuffer; // faceCount × FB_REGION_BUFFER_BYTES, made by fb_prepare_face
} fb_worker;

enum
{
    FB_REGION_BUFFER_BYTES = 3072
};

// 0, -2 for a null out, or -201 (then *worker is null). Sets the initial levels and
// mode 1; with FB_WORKER_FLAG_TRACKING also makes the face-region analysis handle.
int fb_worker_create(void *mem, uint32_t flags, fb_worker **worker);
// Releases everything the worker owns and the worker; null is accepted.
void fb_worker_destroy(fb_worker *worker);
// Stores the image descriptor, drops the face mask, the region buffer and the old
// copies, then copies the rectangles, angles (when given) and outlines with their
// points (when given) and stores the user pointer. 0, -2 (a null pointer) or -201
// (the worker then keeps no faces and no mask).
int fb_worker_set_faces(fb_worker *worker, const fb_image_desc *image, const fb_face_list *faces);
// 0, or -2 for a null worker.
int fb_worker_set_mode(fb_worker *worker, int mode);

#ifdef __cplusplus
}
#endif
