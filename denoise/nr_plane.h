#pragma once

// Single-component 8-bit work plane with borders, the unit every pyramid kernel
// and level filter works on.

#include "nr_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Geometry, in samples. Plane sample (0, 0) lies at image position
// (origin_x - left, origin_y - top) of this level; the inner rectangle is the tile's
// core at this level less whatever lies beyond the image plane. The known
// rectangle holds image samples (the core and the margins read or computed for it,
// clipped to the image plane); nr_plane_fill_borders mirrors it over the rest.
typedef struct nr_plane
{
    uint8_t *data;
    uint32_t layout; // NR_PLANE_U8 or NR_PLANE_S8
    int32_t width;   // whole plane, borders included
    int32_t height;
    int32_t pitch;                                  // samples per row
    int32_t left, top, right, bottom;               // borders around the inner rectangle
    int32_t origin_x, origin_y;                     // tile core at this level, in image coordinates
    int32_t image_width, image_height;              // image plane at this level
    int32_t known_x0, known_y0, known_x1, known_y1; // plane coordinates, half-open
} nr_plane;

// Allocates a plane of width x height samples, pitch rounded up to a multiple of 4,
// no borders, the whole plane known; 0, -2 for a negative size or another layout
// word, -201. The samples are not initialised.
int nr_plane_alloc(void *memory, nr_plane *plane, int32_t width, int32_t height, uint32_t layout);

// Frees a plane made by nr_plane_alloc and zeroes the record; null is accepted.
void nr_plane_free(void *memory, nr_plane *plane);

// Fills everything outside the known rectangle by mirroring without repeating the
// edge sample (reflect-101): columns left and right of it within its rows, then the
// rows above and below over the whole width. Where the known rectangle is narrower
// than the band to fill, the mirrored index stops at its far edge. A plane with an
// empty known rectangle is zero-filled. Either layout word.
void nr_plane_fill_borders(nr_plane *plane);

#ifdef __cplusplus
}
#endif
