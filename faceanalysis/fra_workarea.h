#pragma once

// Per-face work areas of the mask build: the analysis rectangle around a face, the
// scale of its work image, the work image itself and the paste of a face's work
// mask into the output plane. Thread-safe; mem is handed on, never used.

#include "fra_image.h"
#include "fra_input.h"

#ifdef __cplusplus
extern "C" {
#endif

// The face's size along its axis: the height when roll lies in 46..134 or
// 226..314 (on its side), else the width.
int fra_face_axis_size(const fra_rect *face, int roll);

// Grows the face rectangle inside the W x H image: towards the chin by a face
// length and towards the top of the head by 0.6 of it when roll is less than
// tolerance degrees from an axis, else by the face length along the roll and a third
// of it back. 0 or FRA_E_NULL.
int fra_face_crop_rect(const fra_rect *face, int roll, int W, int H, int tolerance, fra_rect *out);

// Work scale of a face of size faceSize in the analysis rectangle crop:
// max(1, min(faceSize / 45, max(ratio, sqrt(area / 20000), d))) with
// d = ((100 - blend) (faceSize / 65) + max(1, faceSize / 300) blend) / 100, the area
// that of the rectangle turned by roll when roll lies in 20..340. 0 or FRA_E_NULL.
int fra_work_scale(const fra_rect *crop, int faceSize, int roll, float ratio, float *scale, int blend);

// The analysis rectangle of image cut out and reduced by scale into work: formats
// 16 and 33 directly, 48, 49, 50, 64 and 65 through their own format and then
// converted to packed YUYV; other formats leave work empty. work must be zeroed or
// hold no planes; the caller releases it with fra_input_free on every path.
// 0, FRA_E_NULL (image, crop or work null), FRA_E_ARG (scale not above 0), or the
// codes of fra_input_crop_scale, fra_input_alloc and fra_input_convert.
int fra_face_work_image(void *mem, const fra_input *image, float scale, const fra_rect *crop,
                        fra_input *work);

// Pastes the 8-bit work mask over the plane rectangle area (left, top, right, bottom;
// right and bottom exclusive) of dst, keeping the larger value. The step through the
// work mask is q = trunc(1024 / ((right - left) / work width)) in 1/1024, for rows and
// columns alike; plane column k of the run (from max(left, 0)) reads work column
// (512 + k q) >> 10, plane row j work row (512 + j q) >> 10. Work columns beyond the
// work width are skipped and the rows end with the work rows. right <= left pastes
// nothing. 0 or FRA_E_NULL.
int fra_mask_paste_max10(const fra_image *work8, const fra_rect *area, fra_mask *dst);

// 1 for the input formats the build operations take: 33, 48, 49, 50, 64, 65.
int fra_build_format_accepted(int format);
// Planes and pitches of an input of an accepted format: every plane that holds
// samples is present and each pitch covers its row (YUYV rows hold whole pairs).
// 0, FRA_E_NULL, FRA_E_ARG.
int fra_build_check_planes(const fra_input *img);

#ifdef __cplusplus
}
#endif
