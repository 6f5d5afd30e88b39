#pragma once

// Blemish candidate detection for one face: small, round spots darker than the
// skin around them, on the face's skin, away from the eyes, brows, mouth, nose,
// nose bridge and the region below the chin, and not part of a longer edge. Works
// on the luma of the face's search rectangle at the work scale. Not thread-safe on
// one result record; nothing is kept between calls.

#include "fb_blemish_records.h"
#include "fb_image.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// Samples the luma of the view (left, top, right, bottom) of the image to a
// width × height plane by nearest neighbour: source index (k × step) >> 16 with
// step = (view size << 16) / size per axis. Planar layouts read plane 0; YUYV,
// UYVY and the reversed packed layout read their luma bytes. 0, or -101 for any
// other format.
int fb_luma_sample(const fb_image *image, const fb_rect *view, uint8_t *out, int outPitch, int width, int height);

// Finds the candidates of faces[0] (with count above 1 the search rectangle is the
// union of the faces' search rectangles; the ratio, key points and orientation are
// those of the first face). faceMask is the worker's face mask at scale
// image width / mask width; points holds the face's 16 key points in image pixels.
// On 0, *out holds the candidate map, gradient plane, work ratio and search
// rectangle, or all zeros for a face of at most 150 × 150 pixels. -2 for a count
// below 1 or a null argument, -101 for a luma layout that cannot be read, -201 out
// of memory, -701 when an eye or nose shape leaves the work area. On failure *out
// holds what was built; release it with fb_blemish_map_free either way.
int fb_blemish_detect(void *mem, const fb_image *image, const fb_mask *faceMask, const fb_rect *faces,
                      const fb_blemish_points *points, int count, fb_blemish_map *out);

#ifdef __cplusplus
}
#endif
