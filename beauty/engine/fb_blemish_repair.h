#pragma once

// Blemish repair for one face: every 4-connected group of candidates (100) in the
// candidate map is covered by a patch, and the least textured free patch of the
// same size above, left, right or below it is cloned over the group (seamless
// clone, mode 1). Works at full resolution in the view of the face's search
// rectangle; the search and bookkeeping run on the map. Nothing is kept.

#include "fb_common.h"
#include "fb_image.h"

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_ERR_EMPTY_MAP = -103 // the candidate map has no width or height
};

// A fresh plane of 255 receives, for every pixel at least w/2 columns and h/2 rows
// from the border, its own value when that is neither 255 nor `value`, and `value`
// over its w × h window, on the window pixels holding `value` or 255, when it holds
// `value`. The fresh plane replaces the input: the border becomes 255. 0 or -201.
int fb_dilate_into_free(void *mem, uint8_t *plane, int pitch, int width, int height, int w, int h, int value);

// Dilation window and patch pad for the map-to-view scales sx, sy (integer parts):
// 5 and 2 when either is below 5, else 3 and 1.
void fb_blemish_repair_window(int sx, int sy, int *window, int *pad);

// Heals the candidates of the map (mapWidth × mapHeight, values 0, 100, 255) in the
// view (the search rectangle of the image, in a YCbCr layout the clone takes),
// guided by the 16-bit gradient plane of the map's size. Candidate groups are
// rewritten to 80 in the map. Patches are clamped to the map and to the view.
// 0; -2 null view, map or gradient; -101 a view layout the clone cannot take;
// -103 an empty map; -201; or a clone's status.
int fb_blemish_repair(void *mem, const fb_image *view, uint8_t *map, int mapPitch, int mapWidth,
                      int mapHeight, const uint16_t *gradient, int gradientPitch);

#ifdef __cplusplus
}
#endif
