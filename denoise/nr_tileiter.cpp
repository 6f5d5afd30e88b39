/*
 * Iterates over the tiles of an image that may be overwritten while it is being read, by saving
 * the pixels along each tile's right and bottom edges. For each tile the order is next, read,
 * keep, then the caller's write: read still needs the previous tile's right strip, which keep
 * replaces, and keep needs pixels that the write destroys. Reading takes everything from the image
 * first and then patches the margins above and to the left from the strips.
 */
#include "nr_tileiter.h"

#include <algorithm>
#include <utility>

namespace {

// A strip record of the image's layout; the allocation width is rounded up to a
// multiple of 8 so that every layout can hold it.
int allocStrip(void *memory, uint32_t layout, int32_t w, int32_t h, nr_image *owner, nr_image *strip)
{
    const int status = nr_image_alloc(memory, nr_layout_index(layout), (w + 7) & ~7, h, owner);
    if (status != NR_OK)
        return status;
    *strip = nr_image_layout(owner);
    strip->width = w;
    return nr_image_planes(strip);
}

// Copies the w x h pixels at (sx, sy) of src to (dx, dy) of dst.
int copyArea(const nr_image &src, int32_t sx, int32_t sy, nr_image &dst, int32_t dx, int32_t dy, int32_t w,
             int32_t h)
{
    nr_image a{}, b{};
    int status = nr_image_sub(&src, sx, sy, w, h, &a);
    if (status == NR_OK)
        status = nr_image_sub(&dst, dx, dy, w, h, &b);
    if (status == NR_OK)
        status = nr_image_copy(&a, &b);
    return status;
}

} // namespace

extern "C" {

int nr_tile_iter_create(void *memory, nr_tile_iter *it, const nr_image *img, int32_t tileWidth,
                        int32_t tileHeight, int32_t margin)
{
    if (!it || !img)
        return NR_ERR_ARGUMENT;
    *it = nr_tile_iter{};
    if (nr_layout_index(img->format) == 0)
        return NR_ERR_FORMAT;
    int sx = 0, sy = 0;
    nr_layout_subsampling(img->format, &sx, &sy);
    // A margin may reach back at most one tile, because only the previous tile and the previous
    // tile row are kept. The OR catches an odd value on either side: 64 | 3 = 67 is odd.
    if (tileWidth < 1 || tileHeight < 1 || margin < 0 || margin > tileWidth || margin > tileHeight ||
        img->width < 1 || img->height < 1 || (sx && ((tileWidth | margin) & 1)) ||
        (sy && ((tileHeight | margin) & 1)))
        return NR_ERR_ARGUMENT;
    it->image = *img;
    int status = nr_image_planes(&it->image);
    // Strips are allocated even for margin 0, since nr_tile_iter_next takes a null owner buffer to
    // mean that there is no usable iterator.
    const int32_t stripSide = std::max<int32_t>(margin, 2);
    if (status == NR_OK)
        status = allocStrip(memory, img->format, stripSide, tileHeight, &it->owners[0], &it->right);
    for (int i = 0; i < 2 && status == NR_OK; ++i)
        status = allocStrip(memory, img->format, img->width, stripSide, &it->owners[1 + i], &it->bottom[i]);
    if (status != NR_OK) {
        nr_tile_iter_free(memory, it);
        return status;
    }
    it->tile_width = tileWidth;
    it->tile_height = tileHeight;
    it->margin = margin;
    return NR_OK;
}

int nr_tile_iter_next(nr_tile_iter *it, int32_t *x0, int32_t *y0, int32_t *w, int32_t *h)
{
    if (!it || !it->owners[0].buffer)
        return 0;
    if (!it->started) {
        it->started = 1;
        it->x = it->y = 0;
    } else if (it->y < it->image.height) {
        it->x += it->tile_width;
        if (it->x >= it->image.width) {
            it->x = 0;
            it->y += it->tile_height;
            // The finished row's strip becomes bottom[0] for reading, and bottom[1] is free to
            // collect the new row.
            std::swap(it->bottom[0], it->bottom[1]);
        }
    }
    if (it->y >= it->image.height)
        return 0;
    it->w = std::min(it->tile_width, it->image.width - it->x);
    it->h = std::min(it->tile_height, it->image.height - it->y);
    if (x0)
        *x0 = it->x;
    if (y0)
        *y0 = it->y;
    if (w)
        *w = it->w;
    if (h)
        *h = it->h;
    return 1;
}

int nr_tile_iter_keep(nr_tile_iter *it)
{
    if (!it || !it->started || it->y >= it->image.height)
        return NR_ERR_ARGUMENT;
    const int32_t m = it->margin;
    if (m == 0)
        return NR_OK;
    int status = NR_OK;
    // A narrower last tile of a row or column has no successor there.
    if (it->w >= m)
        status = copyArea(it->image, it->x + it->w - m, it->y, it->right, 0, 0, m, it->h);
    if (status == NR_OK && it->h >= m)
        status = copyArea(it->image, it->x, it->y + it->h - m, it->bottom[1], it->x, 0, it->w, m);
    return status;
}

int nr_tile_iter_read(nr_tile_iter *it, nr_tile_pyramid *pyramid)
{
    if (!it || !it->started || !pyramid)
        return NR_ERR_ARGUMENT;
    int status = nr_pyramid_read(pyramid, &it->image);
    if (status != NR_OK || it->margin == 0)
        return status;
    const nr_plane &g = pyramid->gauss[0][0];
    // Turns the known rectangle from plane positions, borders included, into image coordinates:
    // origin 256, left border 16 and known_x0 0 give 240.
    const int32_t kx0 = g.origin_x - g.left + g.known_x0, kx1 = g.origin_x - g.left + g.known_x1;
    const int32_t ky0 = g.origin_y - g.top + g.known_y0, ky1 = g.origin_y - g.top + g.known_y1;
    const int32_t m = it->margin;
    if (it->y > 0) {
        const int32_t top = std::max(ky0, it->y - m);
        // Row 0 of the strip is image row y - m, and the span from kx0 to kx1 takes in the upper
        // corners as well.
        if (top < it->y)
            status = nr_pyramid_read_area(pyramid, &it->bottom[0], 0, it->y - m, kx0, kx1, top, it->y);
    }
    if (status == NR_OK && it->x > 0) {
        // Rows stop at the tile's bottom edge: the left margin below it lies in the next tile row,
        // which the image still holds unprocessed.
        const int32_t left = std::max(kx0, it->x - m), bottom = std::min(ky1, it->y + it->h);
        if (left < it->x && it->y < bottom)
            status = nr_pyramid_read_area(pyramid, &it->right, it->x - m, it->y, left, it->x, it->y, bottom);
    }
    if (status != NR_OK)
        return status;
    // The fill done by nr_pyramid_read mirrored samples that the strips have since replaced, so
    // the borders are built again.
    for (int p = 0; p < pyramid->plane_count; ++p)
        nr_plane_fill_borders(&pyramid->gauss[p][0]);
    return NR_OK;
}

void nr_tile_iter_free(void *memory, nr_tile_iter *it)
{
    if (!it)
        return;
    // Freeing goes through the owners, so it does not matter how often the bottom strips were
    // swapped.
    for (nr_image &owner : it->owners)
        nr_image_free(memory, &owner);
    *it = nr_tile_iter{};
}

} // extern "C"
