#pragma once

// Outline location: the engine's entry for a new set of faces on a picture.

#include "fb_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

// Location flags.
enum
{
    FB_LOCATE_REGIONS = 0x100000u, // face regions through the face-region library (always)
    FB_LOCATE_TRACKING = 0x10000u,
    FB_LOCATE_MAKEUP_OPTION = 0x80u
};

// Keeps the first min(count, 32) faces (a negative count as 0), turns each roll
// angle into an orientation code (0, 30, 330 upright; 60, 90, 120 code 2; 150, 180,
// 210 code 4; 240, 270, 300 code 3; anything else 0, no outline), has the kit fit
// every recognised face, derives the key points, resets all 32 state records, hands
// each face to its worker and makeup context and lets the kit lock what a face
// without outline cannot support.
//
// The workers keep only the image's descriptor: image must stay valid, unchanged in
// size and layout, until the next location, and the beauty pass retouches the same
// picture.
//
// outlines (null here): per face an outline taken instead of fitting. paramsOut
// (null here): receives the count state records. faceSetOut (null here): receives
// the count, rectangles and angles kept.
// Returns 0; -2 for a null engine, face list or image, or an image side below 1;
// -201 out of memory (the engine then has no located faces); else the non-zero
// status of a failed fit (that face gets no outline, the others are processed).
int fk_outline_locate(fb_engine *engine, const IQOffscreenImage *image, const fk_face_set *faces,
                      const fk_outline *outlines, fb_face_params *paramsOut, fk_face_set *faceSetOut,
                      uint32_t flags);

// Orientation code of a roll angle in degrees.
int fb_orientation_from_roll(int roll);

// Fills the points of the 24-point key-point groups from a 95-point outline, into a
// record whose block outline location has laid out (midpoints truncate toward zero).
void fb_keypoints_from_outline(fb_keypoints *keypoints, const fk_outline *outline);

#ifdef __cplusplus
}
#endif
