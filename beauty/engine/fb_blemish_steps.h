#pragma once

// The steps of the blemish detection after the edge map and the spot score: the
// face's orientation and central zone, long-edge removal, seed growth, spot-shape
// and skin-cover filters, the nose-bridge zone and the final candidate map. Planes
// are fb_mask records at the work size (the rectangle fields are not used); every
// fill takes the caller's point buffer as its stack. Thread-safe on distinct planes.

#include "fb_blemish_records.h"
#include "fb_mask.h"

#ifdef __cplusplus
extern "C" {
#endif

// 65536 × (4 / π) × atan(index / 20), index = 20 × shorter side / longer side.
extern const int32_t fb_blemish_roundness[21];

// Orientation code from the eye corners, the side where the chin lies: 1 down,
// 2 right, 3 left, 4 up. 1 for a list of fewer than 16 points.
int fb_blemish_orientation(const fb_blemish_points *points);

// The lower-face rectangle of a width × height box for an orientation code: the
// right half's middle for 2, the left's for 3, the upper for 4, the lower for any
// other. Its inside is open: left < x < right and top < y < bottom.
void fb_blemish_central_zone(int width, int height, int code, fb_rect *out);
static inline int fb_blemish_in_zone(const fb_rect *zone, int x, int y)
{
    return zone->left < x && x < zone->right && zone->top < y && y < zone->bottom;
}

// Components of 2 (4-connected) become 1 when long: at least 30 pixels (15 when the
// first pixel lies in the zone) and either more than 14 across or not compact;
// every other component becomes 255.
void fb_edge_filter(fb_mask *edges, const fb_rect *zone, fk_point *buffer, int capacity);

// Seeds at score maxima above 148 (up to 1024; border pixels and scores below 133
// become 128 first), grown from the highest down into 4-connected regions of 0 over
// the scores at or above a threshold of about 0.72 to 0.8 of the seed's. 0 or -201.
int fb_seed_grow(void *mem, fb_mask *map, fk_point *buffer, int capacity);

// Regions of 0 become 90 when they have more than 2 and at most sizeLimit pixels
// (half of it when the first pixel lies in the zone), fit 9 × 9 and are compact and
// round enough; every other region becomes 255.
void fb_blob_filter(fb_mask *map, const fb_rect *zone, int64_t sizeLimit, fk_point *buffer, int capacity);

// Sets 128 in the disc of diameter |p1 - p2| around the nose base n, on the eyes'
// side of a line parallel to p1-p2 a little short of n (and its mirror beyond the
// eye line).
void fb_nose_bridge(fb_mask *map, const fk_point *p1, const fk_point *p2, const fk_point *n);

// Regions of 90 become 100, or 255 when more than half of their pixels lie where
// the skin mask is 0.
void fb_skin_cover_filter(fb_mask *map, const fb_mask *skin, fk_point *buffer, int capacity);

// 0 where the skin mask is 0 or the edge map holds 1; else 100 stays 100 and every
// other value becomes 255.
void fb_blemish_final_map(fb_mask *map, const fb_mask *skin, const fb_mask *edges);

#ifdef __cplusplus
}
#endif
