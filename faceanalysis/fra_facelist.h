#pragma once

// The library's private copy of the caller's face list: copied, clamped into the
// image, roll angles measured from the eyes of faces with outlines, scaled copies,
// and rectangles mapped into a cropped and scaled frame. mem is handed on, never
// used; memory comes from malloc and free.

#include "fra.h"

#ifdef __cplusplus
extern "C" {
#endif

// One outline owned by the list: count (x, y) pairs.
typedef struct fra_list_outline
{
    int32_t *points;
    int32_t count;
} fra_list_outline;

// Everything is owned by the list and released by fra_faces_free.
typedef struct fra_face_list
{
    fra_rect *rects;
    int32_t *rolls;
    fra_list_outline *outlines; // null when the caller gave none
    int32_t count;
} fra_face_list;

// Clears out, then copies the rectangles, the roll angles (0 when none are given)
// and, when outlines are given, every outline with a pointer and a positive count
// (other entries stay empty). 0, FRA_E_NULL, FRA_E_NO_FACES (count <= 0),
// FRA_E_NO_RECTS, FRA_E_NOMEM (out is then released).
int fra_faces_copy(void *mem, const fra_faces *in, fra_face_list *out);

// As fra_faces_copy with every x multiplied by floor(1024 / sx) and every y by
// floor(1024 / sy), each product shifted right by 10. A count <= 0 gives an empty
// list. 0, FRA_E_NULL (also for no rectangle array), FRA_E_ARG (sx or sy <= 0),
// FRA_E_NOMEM.
int fra_faces_copy_scaled(void *mem, float sx, float sy, const fra_faces *in, fra_face_list *out);

// Releases everything the list holds and nulls its pointers and count; null is
// accepted.
void fra_faces_free(void *mem, fra_face_list *list);

// Clamps every rectangle and outline point into [0, width - 1] x [0, height - 1]
// (0 along a side below 2) and gives every face with an outline of 4, 16 or 95
// points the angle of its eye line in degrees 0..359 (counter-clockwise, 0 for level
// eyes with the second to the right); an outline of any other count gives 270.
// 0 or FRA_E_NULL; a list with count <= 0 is left alone.
int fra_faces_prepare(fra_face_list *list, int width, int height);

// Maps in into a w x h frame with origin (originX, originY) reduced by scale:
// left, top = (v - origin) / scale truncated, clamped to [0, w - 1] / [0, h - 1];
// right, bottom the same limited to w / h and to at least 0. 0, FRA_E_NULL (null
// rectangle or scale <= 0).
int fra_rect_to_work(const fra_rect *in, fra_rect *out, int w, int h, int originX, int originY, float scale);

#ifdef __cplusplus
}
#endif
