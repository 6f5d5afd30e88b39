#pragma once

// Records shared by the face kit and the beauty engine: the face set handed to
// outline location, the 95-point outline of one face, the key-point groups derived
// from it, and the orientation codes. Layouts are fixed (little-endian, no padding
// beyond what is stated).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FK_MAX_FACES = 32,
    FK_OUTLINE_POINTS = 95
};

// Orientation of a face. A turned face is an upright one turned as a whole: its
// outline points are turned with it.
enum
{
    FK_ORIENT_NONE = 0,    // not recognised: no outline
    FK_ORIENT_UPRIGHT = 1, // chin down
    FK_ORIENT_90 = 2,      // turned by 90 degrees counter-clockwise on screen: chin right
    FK_ORIENT_270 = 3,     // turned by 90 degrees clockwise: chin left
    FK_ORIENT_180 = 4      // upside down: chin up
};

typedef struct fk_point
{
    int32_t x;
    int32_t y;
} fk_point;

// The faces handed to outline location; only the first count entries are read.
typedef struct fk_face_set
{
    int32_t rects[FK_MAX_FACES][4]; // left, top, right, bottom (right and bottom exclusive)
    int32_t count;
    int32_t rolls[FK_MAX_FACES]; // degrees
} fk_face_set;

// One face's outline in image pixels. count is 95 for a face with a recognised
// orientation (also when its fitting failed, which the engine records apart), 0
// otherwise; the points of a count-0 outline are not read.
//
// Point order, for an upright face (each group runs image-left to image-right):
//   0 to 18   contour from the left temple over the chin to the right temple;
//             9 is the chin, 3 and 15 the sides of the face
//   19 to 28  left eyebrow: 19 to 24 along its upper edge, 25 to 28 back along its
//             lower edge
//   29 to 38  right eyebrow, likewise
//   39 to 50  left eye, a ring: 39 outer corner, 42 upper lid middle, 45 inner corner,
//             48 lower lid middle
//   51 to 62  right eye, a ring: 51 inner corner, 54 upper lid middle, 57 outer
//             corner, 60 lower lid middle
//   63 to 74  nose: 63 to 66 down its left side, 67 to 70 along its base (67 and 70
//             the nostril wings), 71 to 74 up its right side
//   75 to 86  outer lips, a ring: 75 left corner, 78 top middle, 81 right corner,
//             84 bottom middle
//   87 to 94  inner lips, a ring from the left corner: 89 top middle, 93 bottom middle
typedef struct fk_outline
{
    fk_point points[FK_OUTLINE_POINTS];
    int32_t count;
} fk_outline;

// One face's key-point groups: eight groups, each a pointer into one block owned by
// the record (the first group's pointer is the block's start), a count and four
// reserved bytes. The 24-point layout takes: sides 3, 15; eyebrows 19, mid(21, 26),
// 24 and 29, mid(32, 37), 34; eyes 39, 42, 45, 48 and 51, 54, 57, 60; nose 67, 70;
// outer lips 75, 78, 81, 84; inner lips 89, 93.
typedef struct fb_keypoint_group
{
    fk_point *points;
    int32_t count;
    int32_t reserved;
} fb_keypoint_group;

typedef struct fb_keypoints
{
    fb_keypoint_group groups[8];
} fb_keypoints;

#ifdef __cplusplus
}

static_assert(sizeof(fk_point) == 8, "fk_point is two int32");
static_assert(sizeof(fk_face_set) == 32 * 16 + 4 + 32 * 4, "fk_face_set layout");
static_assert(sizeof(fk_outline) == 764, "fk_outline is 760 bytes of points and a count");
static_assert(sizeof(fb_keypoints) == 128, "fb_keypoints is eight 16-byte groups");
#endif
