#pragma once

// Tile pyramids: one tile of an image read into a Gaussian/Laplacian pyramid per
// plane (luminance, then the two chrominance components in the order the layout
// stores them), decomposed, rebuilt and written back. Geometry per plane and
// level i, with the plane's subsampling already applied:
// - the tile core at level i + 1 is ceil(core_i / 2), the image plane
//   ceil(image_i / 2), the origin origin_0 >> (i + 1);
// - the margins (image pixels read around the core) halve from level to level,
//   left and top rounded down, right and bottom rounded up; the borders are
//   max(minimum border, margin);
// - the known rectangle is the core and its margins clipped to the image plane;
//   everything else is mirrored (reflect-101).
// A Laplacian level is a view into the Gaussian plane of the same index (borders of
// the minimum border around the core); decomposing overwrites the Gaussian level
// with its detail and rebuilding turns it back. A pyramid belongs to one thread.

#include "nr_image.h"
#include "nr_plane.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nr_tile_pyramid
{
    int32_t plane_count; // 1 (luminance only) or 3
    int32_t levels[3];   // Gaussian levels per plane
    nr_plane gauss[3][NR_MAX_LEVELS];
    nr_plane laplace[3][NR_MAX_LEVELS]; // levels 0 .. levels - 2

    uint32_t layout;
    int32_t shift_x[3], shift_y[3];  // subsampling of each plane
    int32_t tile_width, tile_height; // largest tile, luminance samples
    int32_t margins[4];              // largest margins left, top, right, bottom
    int32_t min_border;
    int32_t shared;                         // 1: Laplacian levels are views
    int32_t tile_x, tile_y, tile_w, tile_h; // current tile, luminance samples
    int32_t image_width, image_height;      // after the layout's evenness rule
    uint8_t *block;                         // every plane's samples
    int64_t capacity[3][2][NR_MAX_LEVELS];  // bytes reserved per plane
} nr_tile_pyramid;

// Allocates every level of every plane (only the luminance plane when
// chromaLevels <= 0) for tiles of up to tileWidth x tileHeight with the given
// largest margins (left, top, right, bottom), then places the tile at (0, 0).
// shared = 1 makes the Laplacian levels views; 0 gives them planes of their own.
// Levels are 1..NR_MAX_LEVELS; the minimum border must be even and margins on a
// subsampled axis even. 0, -2, -101 (layout), -201 (nothing stays allocated).
int nr_pyramid_create(void *memory, nr_tile_pyramid *pyramid, uint32_t layout, int32_t imageWidth,
                      int32_t imageHeight, int32_t tileWidth, int32_t tileHeight, const int32_t margins[4],
                      int32_t minBorder, int32_t lumaLevels, int32_t chromaLevels, int32_t shared);

// Places the tile (x0, y0, w, h) of a W x H image: stores position and image size
// in every level of every plane and recomputes inner rectangles, borders and known
// rectangles. The 4:2:0 class clears bit 0 of W and H, the 4:2:2 class of W. The
// tile must fit the allocated size, and its origin (and the start of its margins)
// must lie on the grid of the plane's coarsest level; on a subsampled axis x0 and
// w are even. 0 or -2.
int nr_pyramid_set_tile(nr_tile_pyramid *pyramid, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t W,
                        int32_t H);

// Copies the known rectangle of the tile out of src (layout word and planes set)
// into the level-0 planes and fills their borders. A luminance-only pyramid takes
// only the luminance samples. YUYV chroma comes from the first row of each row
// pair. 0, or -101 when src's layout is not the pyramid's or is not handled.
int nr_pyramid_read(nr_tile_pyramid *pyramid, const nr_image *src);

// Reads the area [x0, x1) x [y0, y1) of the tile's known rectangle (luminance
// image coordinates) from src, whose pixel (0, 0) lies at image position
// (srcX, srcY); borders are not filled. 0, -2 (area outside the known rectangle or
// the source, or off the chroma grid), -101.
int nr_pyramid_read_area(nr_tile_pyramid *pyramid, const nr_image *src, int32_t srcX, int32_t srcY,
                         int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// Writes the tile core of the level-0 planes into dst at the tile's place (YUYV
// chroma into both rows of each pair; only the luminance for a luminance-only
// pyramid). A tile at or beyond the image writes nothing. 0, -2 when the tile core
// does not fit dst, -101.
int nr_pyramid_write(const nr_tile_pyramid *pyramid, nr_image *dst);

// Builds Gaussian levels 1 .. n - 1 and Laplacian levels 0 .. n - 2 of every plane.
// 0, or -701 from a kernel.
int nr_pyramid_decompose(nr_tile_pyramid *pyramid);

// Gaussian level k = expansion of Gaussian level k + 1 plus Laplacian level k, in
// place over the view (or through the separate planes), then fills the Gaussian
// level's borders. -701 unless both Gaussian levels are NR_PLANE_U8 and the
// Laplacian level NR_PLANE_S8.
int nr_level_rebuild(nr_plane *gauss, nr_plane *laplace, const nr_plane *coarser);

// Frees the planes and zeroes the record; a zeroed record is accepted.
void nr_pyramid_free(void *memory, nr_tile_pyramid *pyramid);

// Helpers outside the processing path.

// Rebuilds every level of one plane from its top level down. 0, -2, -701.
int nr_pyramid_rebuild_plane(nr_tile_pyramid *pyramid, int32_t plane);

// Decomposition that first takes level-0 border bands from a neighbouring pyramid
// of the same layout: each band between the known rectangle and the plane's edge
// (left and right, then top and bottom) that the neighbour knows entirely is
// copied from it and joins the known rectangle; then decomposes as
// nr_pyramid_decompose. 0, -2 (no neighbour or another layout), -701.
int nr_pyramid_decompose_with(nr_tile_pyramid *pyramid, const nr_tile_pyramid *neighbour);

#ifdef __cplusplus
}
#endif
