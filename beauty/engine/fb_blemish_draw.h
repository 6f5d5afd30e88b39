#pragma once

// Drawing on 8-bit planes for the blemish detection's exclusion shapes: segments,
// filled polygons, ellipses and discs, all clipped to the plane, and the shapes of
// the eyes, brows, mouth, nose and the region below the chin in work coordinates.
// Planes are fb_mask records (data, pitch, width, height; the rectangle is not
// used). Thread-safe on distinct planes.

#include "fb_blemish_records.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// One pixel per column for segments flatter than 45 degrees, one per row otherwise;
// coordinates truncated.
void fb_draw_segment(fb_mask *plane, int x0, int y0, int x1, int y1, int value);

// Draws the closed outline, then in every row of the vertices' bounding box that
// holds `value` within the box's columns sets the pixels from the first such pixel
// to one past the last (clipped to the row). Pixels already holding `value` count.
void fb_fill_polygon(fb_mask *plane, const fk_point *vertices, int count, int value);

// Ellipse from its four axis ends q[0]-q[2] and q[1]-q[3]: the pixels whose distances
// to the two foci sum to at most the longer axis. With equal half axes the disc of
// that radius is filled as well; nothing when the first half axis is 0.
void fb_fill_ellipse(fb_mask *plane, const fk_point q[4], int value);

// Pixels with dx² + dy² < radius² around (cx, cy).
void fb_fill_disc(fb_mask *plane, double cx, double cy, int radius, int value);

// Ends of the segment through the midpoint of a and b, perpendicular to a-b, each at
// (|dx| + |dy|) / 4 from the midpoint, rounded by adding 0.5 and truncating.
void fb_perpendicular(const fk_point *a, const fk_point *b, fk_point *end1, fk_point *end2);

static inline int fb_point_inside(const fk_point *p, int width, int height)
{
    return p->x >= 0 && p->y >= 0 && p->x < width && p->y < height;
}

// Eye diamond: first corner, first perpendicular end, second corner, second end.
// -701 when a perpendicular end lies outside width × height, else 0.
int fb_blemish_eye_shape(const fk_point *a, const fk_point *b, int width, int height, fk_point out[4]);
// Brow rectangle from its two points, lengthened by a quarter at each end and about
// half its length wide; vertices clamped into width × height.
void fb_blemish_brow_shape(const fk_point *p, const fk_point *q, int width, int height, fk_point out[4]);
// Nose ellipse axes q[0]-q[2] along the mouth direction through the nose base n,
// two thirds of the mouth width long, and q[1]-q[3] across it. -701 when q[1] or
// q[3] lies outside width × height.
int fb_blemish_nose_shape(const fk_point *n, const fk_point *mouth1, const fk_point *mouth2, int width, int height,
                          fk_point q[4]);
// Clears every pixel beyond the line through a point just inside the chin, parallel
// to side2 → side1, on the chin's far side. noseEnd is q[2] of the nose shape.
void fb_blemish_clear_below_chin(fb_mask *plane, const fk_point *chin, const fk_point *side1, const fk_point *side2,
                                 const fk_point *noseEnd);

// Draws every exclusion shape with 0 into the skin mask from the 16 work-coordinate
// key points: eyes, brows, mouth, nose, below the chin. 0 or -701 (eye or nose shape
// outside; the shapes drawn before it stay).
int fb_blemish_draw_exclusions(fb_mask *skin, const fk_point points[16]);

#ifdef __cplusplus
}
#endif
