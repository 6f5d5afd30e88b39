#pragma once

// Walks an image tile by tile, row-major, and keeps unprocessed copies of the
// strips that later tiles read as margins: the right strip of the previous tile
// and the bottom strips of the previous tile row. With them a caller that writes
// each tile back into the image it reads (in place) still reads every margin as
// it was before processing. One thread per iterator.

#include "nr_image.h"
#include "nr_pyramid.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nr_tile_iter
{
    nr_image image; // the walked image, layout word and planes
    int32_t tile_width, tile_height, margin;
    int32_t x, y, w, h; // current tile, clipped to the image
    int32_t started;
    nr_image right;     // margin columns x tile height, from the previous tile
    nr_image bottom[2]; // image width x margin rows: previous tile row, current tile row
    nr_image owners[3]; // the strips' allocations
} nr_tile_iter;

// margin <= tile size, all even on a subsampled axis. 0, -2, -101, -201.
int nr_tile_iter_create(void *memory, nr_tile_iter *it, const nr_image *img, int32_t tileWidth,
                        int32_t tileHeight, int32_t margin);

// Advances to the next tile; 1 with its rectangle (clipped to the image), 0 after
// the last tile.
int nr_tile_iter_next(nr_tile_iter *it, int32_t *x0, int32_t *y0, int32_t *w, int32_t *h);

// Reads the current tile into a pyramid already placed on it: like
// nr_pyramid_read, but the margin parts within the iterator's margin above and
// left of the tile come from the kept strips. 0, -2, -101.
int nr_tile_iter_read(nr_tile_iter *it, nr_tile_pyramid *pyramid);

// Keeps the current tile's right and bottom strips from the image; call it before
// the tile is written. 0, -2.
int nr_tile_iter_keep(nr_tile_iter *it);

void nr_tile_iter_free(void *memory, nr_tile_iter *it); // a zeroed record is accepted

#ifdef __cplusplus
}
#endif
