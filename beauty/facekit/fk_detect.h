#pragma once

// Face kit detector: finds faces in an image record (packed YUYV 0x501, or the luma
// plane of I420 0x601 and NV21 0x802) with a HOG frontal-face detector.
//
// The image is reduced by an integer factor to a longer side of at most 1200 and
// searched once upscaled by two, so faces down to about 20 pixels are found.
// Orientation mode 2 searches upright faces (code 1); mode 3 also searches the three
// quarter turns (codes 2, 3, 4). Overlapping finds (IoU above 0.3) keep the better
// score; the result is sorted best first. Each rectangle is the detector's box grown
// by 1.35 about its centre, so that it holds the whole outline; right and bottom are
// exclusive.
//
// The caller's record is only read (the width and height are used rounded down to
// even numbers, never written back). One detector serves one thread at a time;
// separate detectors may run at once.

#include "fk_records.h"
#include "fk_status.h"
#include "iqoffscreenimage.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fk_detector fk_detector;

typedef struct fk_detect_result
{
    int32_t (*rects)[4]; // caller room for FK_MAX_FACES rectangles: left, top, right, bottom
    int32_t count;
    int32_t *orientations; // caller room for FK_MAX_FACES codes: 1..12 = 0, 90, 270, 180, 30, 60,
                           // 120, 150, 210, 240, 300, 330 degrees (this detector gives 1 to 4)
} fk_detect_result;

// orientationMode 2 or 3 (other values search upright faces only); scale is accepted
// and unused; maxFaces 1 to 32 (clamped). *out is set only on success; fails with
// FK_ERR_NO_MODEL when the detector cannot be built.
int fk_detect_create(void *memory, fk_detector **out, int orientationMode, int scale, int maxFaces);

// Fills result->rects, result->orientations and result->count (0 when nothing is
// found, as for a picture with a side under 2 pixels). The trailing arguments are
// reserved.
int fk_detect_faces(void *memory, fk_detector *detector, const IQOffscreenImage *image, int mode,
                    fk_detect_result *result, void *reserved, int r1, int r2, int r3);

// Null is accepted.
void fk_detect_destroy(void *memory, fk_detector *detector);

#ifdef __cplusplus
}
#endif
