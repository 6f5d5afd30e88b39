#pragma once

// Blemish removal, the first per-face feature of the beauty pass: for every face of
// a worker, candidate detection in the face's search rectangle at the work scale,
// then the repair of every candidate group at full resolution. Only pixels inside
// the faces' search rectangles change. Runs in the caller's thread; nothing is kept.

#include "fb_blemish_records.h"
#include "fb_image.h"
#include "fb_mask.h"
#include "fb_worker.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_ERR_NO_DESTINATION = -100
};

// Removes the blemishes of every face of the worker from src into dst (the beauty
// pass passes one image as both; a different src is first copied into dst once).
// The worker's face mask is built when missing and only read. Checks in this order:
// -101 null worker, -100 null dst, -2 null src, -102 sizes differ, -101 formats
// differ; then the preparation's status, -1301 no outline table, -1302 an outline
// of neither 16 nor 95 points, -201, or the first failing face's status (faces
// before it keep their repairs). With several faces, a face whose own part of the
// mask cannot be taken is skipped. The reserved arguments are not read.
int fb_deblemish(fb_worker *worker, const fb_image_desc *src, const fb_image_desc *dst, void *reserved1,
                 void *reserved2);

// One face: detection on src, then the repair in the view of dst over the face's
// search rectangle (src is copied into dst first when they differ). 0 also for a
// face that is skipped (at most 150 × 150 pixels); otherwise the detection's or the
// repair's status.
int fb_blemish_face(void *mem, const fb_image *src, const fb_rect *face, fb_mask *faceMask,
                    const fb_image *dst, fb_blemish_points *points, int count);

#ifdef __cplusplus
}
#endif
