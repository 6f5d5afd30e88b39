#pragma once

// Per-face preparation: builds the worker's face mask once per location (the face
// regions of the face-region library, faded out below the chin and blurred), and
// the lower-face rectangles of a face box.

#include "fb_common.h"
#include "fb_image.h"
#include "fb_worker.h"

#ifdef __cplusplus
extern "C" {
#endif

// The face mask at 1 / s of the image, with s the smallest of 2, 4, 8 ... for which
// (W / s) × (H / s) <= 32768; built on the first call after fb_worker_set_faces and
// returned without work by every later call (whatever image is given then).
// image: null uses the descriptor stored on the worker. user: when not null, stored
// on the worker. out: when given, the mask as a one-plane descriptor (code 0, width,
// height, pitch[0], data).
// Returns 0; -2 null worker; -905 a worker without faces; -201 out of memory; or the
// face-region step's status. After a failure the worker has no mask and the next
// call builds it again.
int fb_prepare_face(fb_worker *worker, void *user, const fb_image_desc *image, fb_image_desc *out);

// Parts of a width × height face box where the chin lies, as left, top, right,
// bottom: lower (orientation 1 and 0), right (2), left (3), upper (4).
void fb_subrect_lower(int width, int height, int32_t out[4]);
void fb_subrect_right(int width, int height, int32_t out[4]);
void fb_subrect_upper(int width, int height, int32_t out[4]);
void fb_subrect_left(int width, int height, int32_t out[4]);

#ifdef __cplusplus
}
#endif
