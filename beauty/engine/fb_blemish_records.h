#pragma once

// Records and rules shared by blemish detection and repair: the 16 key points of a
// face, its search rectangle, the work ratio and work size of the detection, and
// the detection's result. Rectangles are fb_rect (right and bottom one past).
// Plain C interface; no state.

#include "fb_common.h"
#include "fk_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_BLEMISH_KEYPOINTS = 16,
    FB_ERR_NO_OUTLINE = -1301,    // the worker has no outline table
    FB_ERR_OUTLINE_COUNT = -1302, // an outline of neither 16 nor 95 points
    FB_ERR_SHAPE_OUTSIDE = -701   // an eye or nose exclusion shape leaves the work area
};

// Key-point indices: eye corners, brow points, mouth corners and lip middles, nose
// base, the two contour sides and the chin.
enum
{
    FB_KP_EYE1_A = 0,
    FB_KP_EYE1_B = 1,
    FB_KP_EYE2_A = 2,
    FB_KP_EYE2_B = 3,
    FB_KP_BROW1_A = 4,
    FB_KP_BROW1_B = 5,
    FB_KP_BROW2_A = 6,
    FB_KP_BROW2_B = 7,
    FB_KP_MOUTH_CORNER1 = 8,
    FB_KP_MOUTH_MIDDLE1 = 9,
    FB_KP_MOUTH_CORNER2 = 10,
    FB_KP_MOUTH_MIDDLE2 = 11,
    FB_KP_NOSE = 12,
    FB_KP_SIDE1 = 13,
    FB_KP_SIDE2 = 14,
    FB_KP_CHIN = 15
};

// One face's entry of the key-point list: 16 points in image pixels.
typedef struct fb_blemish_points
{
    fk_point *points;
    int32_t count; // 16
} fb_blemish_points;

// Candidate map values.
enum
{
    FB_BLEMISH_EXCLUDED = 0,    // not skin, excluded, or on a long edge
    FB_BLEMISH_CANDIDATE = 100, // to be healed
    FB_BLEMISH_FREE = 255       // free skin
};

// The detection's result for one face; every field zero when the face is skipped.
// Both planes are owned by the caller of the detection: fb_blemish_map_free.
typedef struct fb_blemish_map
{
    uint8_t *map;       // candidate map, width × height
    int32_t map_pitch;  // bytes per row, a multiple of 4
    int32_t width;      // work size
    int32_t height;
    uint16_t *gradient; // |gx| + |gy| of the work luma, width × height
    int32_t gradient_pitch; // elements per row
    int32_t ratio;      // work ratio, 16.16: image pixels per work pixel
    fb_rect search;     // search rectangle in image pixels
} fb_blemish_map;

// Frees both planes and clears the record; null is accepted.
void fb_blemish_map_free(void *mem, fb_blemish_map *map);

// The 16 key points from a 95-point or a 16-point outline. 0, -2 for null
// arguments, -1302 for any other point count (out untouched).
int fb_blemish_points_from_outline(const fk_outline *outline, fk_point out[FB_BLEMISH_KEYPOINTS]);

// Search rectangle around a face: a margin of about a tenth of its width, clipped
// to the image, left and top rounded down and right and bottom rounded up to a
// multiple of 4 × maskScale (at most the image size). maskScale below 1 counts as 1.
void fb_blemish_search_rect(const fb_rect *face, int imageWidth, int imageHeight, int maskScale, fb_rect *out);

// Work ratio, 16.16, from the face rectangle: the larger side brought to 300 pixels
// when either side exceeds 300; 0 (the face is skipped) when both are at most 150 or
// a side is below 1; otherwise 65536.
int32_t fb_blemish_work_ratio(const fb_rect *face);

// Work size: the search rectangle's size divided by the ratio (0 × 0 for ratio 0).
void fb_blemish_work_size(const fb_rect *search, int32_t ratio, int32_t *width, int32_t *height);

#ifdef __cplusplus
}

static_assert(sizeof(fb_blemish_points) == 16, "fb_blemish_points entry: pointer and count");
#endif
