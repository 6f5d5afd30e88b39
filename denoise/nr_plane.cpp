/*
 * Creates, releases and pads 8-bit sample planes held in a plain record. A new plane starts with a
 * known rectangle that covers it whole, and padding later works in place from whatever known
 * rectangle the record holds at that moment. Bytes between the width and the pitch are left alone
 * by the padding.
 */
#include "nr_plane.h"

#include <algorithm>
#include <cstring>

extern "C" {

// On an error the record stays untouched. On success it is overwritten whole, without freeing a
// data pointer it held before.
int nr_plane_alloc(void *memory, nr_plane *plane, int32_t width, int32_t height, uint32_t layout)
{
    if (!plane || width < 0 || height < 0 || (layout != NR_PLANE_U8 && layout != NR_PLANE_S8))
        return NR_ERR_ARGUMENT;
    // 64-bit arithmetic keeps the rounding from overflowing for widths near INT32_MAX; a width of
    // 5 gives a pitch of 8.
    const int64_t pitch = (int64_t(width) + 3) & ~int64_t(3);
    if (pitch > INT32_MAX)
        return NR_ERR_ARGUMENT;
    auto *data = static_cast<uint8_t *>(nr_alloc(memory, size_t(pitch * height)));
    if (!data)
        return NR_ERR_MEMORY;
    *plane = nr_plane{};
    plane->data = data;
    plane->layout = layout;
    plane->width = width;
    plane->height = height;
    plane->pitch = int32_t(pitch);
    plane->image_width = width;
    plane->image_height = height;
    plane->known_x1 = width;
    plane->known_y1 = height;
    return NR_OK;
}

void nr_plane_free(void *memory, nr_plane *plane)
{
    if (!plane)
        return;
    nr_free(memory, plane->data);
    *plane = nr_plane{};
}

void nr_plane_fill_borders(nr_plane *plane)
{
    if (!plane || !plane->data || plane->width <= 0 || plane->height <= 0)
        return;
    const int32_t w = plane->width, h = plane->height, pitch = plane->pitch;
    // The upper bound is clamped to at least the lower one, so a reversed rectangle counts as
    // empty instead of giving a negative size.
    const int32_t kx0 = std::clamp(plane->known_x0, 0, w), kx1 = std::clamp(plane->known_x1, kx0, w);
    const int32_t ky0 = std::clamp(plane->known_y0, 0, h), ky1 = std::clamp(plane->known_y1, ky0, h);
    uint8_t *data = plane->data;
    if (kx0 == kx1 || ky0 == ky1) {
        for (int32_t y = 0; y < h; ++y)
            std::memset(data + int64_t(y) * pitch, 0, size_t(w));
        return;
    }
    const int32_t kw = kx1 - kx0, kh = ky1 - ky0;
    if (kx0 > 0 || kx1 < w) {
        for (int32_t y = ky0; y < ky1; ++y) {
            uint8_t *row = data + int64_t(y) * pitch;
            // With w = 8 and known columns 2 to 4, columns 1 and 0 copy 3 and 4, while 5, 6 and 7
            // copy 3, 2 and 2. A single known column is simply repeated.
            for (int32_t k = 1; k <= kx0; ++k)
                row[kx0 - k] = row[kx0 + std::min(k, kw - 1)];
            for (int32_t k = 1; k < w - kx1 + 1; ++k)
                row[kx1 - 1 + k] = row[kx1 - 1 - std::min(k, kw - 1)];
        }
    }
    // Rows come after columns because whole rows are copied: the source rows already hold their
    // side borders, which fills the corners too.
    for (int32_t k = 1; k <= ky0; ++k)
        std::memcpy(data + int64_t(ky0 - k) * pitch, data + int64_t(ky0 + std::min(k, kh - 1)) * pitch,
                    size_t(w));
    for (int32_t k = 1; k < h - ky1 + 1; ++k)
        std::memcpy(data + int64_t(ky1 - 1 + k) * pitch,
                    data + int64_t(ky1 - 1 - std::min(k, kh - 1)) * pitch, size_t(w));
}

} // extern "C"
