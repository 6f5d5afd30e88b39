#pragma once

// Records that the library's per-face steps hand on to each other.

#include "fra.h"

#ifdef __cplusplus
extern "C" {
#endif

// One face in the coordinates of a work image. points (count x, y pairs) is owned
// by the caller; count is 0, 4, 16 or 95.
typedef struct fra_face_rec
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t roll; // degrees 0..359, counter-clockwise
    int32_t count;
    const int32_t *points;
} fra_face_rec;

#ifdef __cplusplus
}
#endif
