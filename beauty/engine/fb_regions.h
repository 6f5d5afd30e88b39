#pragma once

// Face-region mask: the bridge from the beauty engine's records to the face-region
// analysis library. Each call makes its own analyser and its own copies of the
// faces and releases them before it returns.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fk_records.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fra_context fra_context;
typedef struct fra_input fra_input;
typedef struct fra_faces fra_faces;
typedef struct fra_mask fra_mask;

// Draws the face regions of count faces into mask (allocated by the caller at the
// image size divided by one integer factor) and sets its rectangle to the whole
// mask. ctx, scaleX, scaleY and faceInfo do not change the result: the library
// takes the scale from the mask's size. An outline of count 0 or less is passed
// without points. Returns 0; -101 for a format the library does not take (packed
// Y0 Cb Y1 Cr, planar and semi-planar 4:2:2 and 4:2:0); -201; or the library's
// status unchanged (-4009 a mask of the wrong size, left untouched; after other
// errors the mask may be partly written and its rectangle is kept).
int fb_face_regions_build(void *mem, fra_context *ctx, const fb_image *image, const fb_rect *faces, int count,
                          const int32_t *rolls, const fk_outline *outlines, int scaleX, int scaleY,
                          fb_mask *mask, void *faceInfo, uint32_t flags);

// The face-region library's entry points as the engine calls them. Tests install
// their own (fb_regions_set_library) to see what the bridge hands over; null
// restores the library. Not thread-safe against running engines.
typedef struct fb_regions_library
{
    int (*create)(void *mem, fra_context **out);
    int (*build)(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask);
    void (*destroy)(fra_context *ctx);
} fb_regions_library;

void fb_regions_set_library(const fb_regions_library *library);
const fb_regions_library *fb_regions_current(void);

#ifdef __cplusplus
}
#endif
