/*
 * Provides pixel operations on byte planes: a bounded flood fill, nearest-neighbour resizing,
 * growing a value by one pixel, and marking one plane from another. They share no state, and the
 * caller owns the planes and the fill's buffer.
 */
#include "fb_blemish_fill.h"

#include "fb_image.h"

#include <algorithm>
#include <cstring>

int fb_flood_fill(uint8_t *plane, int pitch, int width, int height, fk_point *buffer, int capacity, int *count,
                  int value, int newValue, fb_rect *box, int seedX, int seedY)
{
    int written = 0;
    int minX = seedX, minY = seedY, maxX = seedX, maxY = seedY;
    auto at = [&](int x, int y) -> uint8_t & { return plane[ptrdiff_t(y) * pitch + x]; };
    // With value equal to newValue or to the waiting mark, a pixel already handled would still
    // match and be taken again.
    const bool fillable = plane && buffer && value != FB_FILL_WAITING && value != newValue && seedX >= 0 &&
                          seedY >= 0 && seedX < width && seedY < height && at(seedX, seedY) == value;
    if (fillable) {
        const uint8_t from = uint8_t(value), to = uint8_t(newValue);
        int64_t waiting = 0;
        bool full = false;
        auto take = [&](int x, int y) {
            if (full || at(x, y) != from)
                return;
            // Caps filled plus waiting pixels at capacity - 3, so a capacity of 10 allows 7. Once
            // full, nothing new is taken but the stack still drains, so no waiting marks remain in
            // the plane.
            if (int64_t(written) + waiting + 3 >= capacity) {
                full = true;
                return;
            }
            // The mark keeps a pixel from being stacked by a second neighbour before it is popped.
            at(x, y) = FB_FILL_WAITING;
            buffer[waiting++] = fk_point{x, y};
        };
        take(seedX, seedY);
        while (waiting > 0) {
            const fk_point p = buffer[--waiting];
            at(p.x, p.y) = to;
            ++written;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            if (p.x > 0)
                take(p.x - 1, p.y);
            if (p.x + 1 < width)
                take(p.x + 1, p.y);
            if (p.y > 0)
                take(p.x, p.y - 1);
            if (p.y + 1 < height)
                take(p.x, p.y + 1);
        }
    }
    if (count)
        *count = written;
    if (box) {
        // The box is relative to the seed with exclusive right and bottom: seed (10, 10) with
        // columns 8 to 12 and rows 9 to 10 gives {-2, -1, 3, 1}.
        if (written > 0)
            *box = fb_rect{minX - seedX, minY - seedY, maxX + 1 - seedX, maxY + 1 - seedY};
        else
            *box = fb_rect{0, 0, 0, 0};
    }
    return written;
}

void fb_mask_resize_nearest(const uint8_t *src, int srcPitch, int srcWidth, int srcHeight, uint8_t *dst,
                            int dstPitch, int dstWidth, int dstHeight)
{
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        fb_copy_rows(dst, dstPitch, src, srcPitch, dstWidth, dstHeight);
        return;
    }
    // The added half can carry the last index past the source: 2 to 8 pixels gives step 20480, and
    // 7 × 20480 >> 16 = 2, which is clamped to 1.
    const int64_t stepX = ((int64_t(srcWidth) << 16) + 0x8000) / dstWidth;
    const int64_t stepY = ((int64_t(srcHeight) << 16) + 0x8000) / dstHeight;
    for (int y = 0; y < dstHeight; ++y) {
        const int sy = int(std::min<int64_t>((y * stepY) >> 16, srcHeight - 1));
        const uint8_t *s = src + ptrdiff_t(sy) * srcPitch;
        uint8_t *d = dst + ptrdiff_t(y) * dstPitch;
        for (int x = 0; x < dstWidth; ++x)
            d[x] = s[std::min<int64_t>((x * stepX) >> 16, srcWidth - 1)];
    }
}

int fb_dilate_value(void *mem, uint8_t *plane, int pitch, int width, int height, int value)
{
    if (!plane || width < 1 || height < 1)
        return FB_OK;
    const int64_t bytes = int64_t(pitch) * height;
    if (bytes > INT32_MAX)
        return FB_ERR_MEMORY;
    uint8_t *fresh = static_cast<uint8_t *>(fb_mem_alloc(mem, int(bytes)));
    if (!fresh)
        return FB_ERR_MEMORY;
    // Growing into a second plane keeps new pixels from being grown again. Pixels not reached by
    // the value end up 255, whatever they held before.
    std::memset(fresh, 255, size_t(bytes));
    const uint8_t v = uint8_t(value);
    for (int y = 1; y + 1 < height; ++y) {
        const uint8_t *row = plane + ptrdiff_t(y) * pitch;
        // Border pixels are not grown themselves, so the 3 × 3 block stays inside the plane,
        // though a neighbour can still set them.
        for (int x = 1; x + 1 < width; ++x) {
            if (row[x] != v)
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                std::memset(fresh + ptrdiff_t(y + dy) * pitch + x - 1, v, 3);
        }
    }
    // Copies whole pitches, so padding bytes at the row ends are overwritten as well.
    std::memcpy(plane, fresh, size_t(bytes));
    fb_mem_free(mem, fresh);
    return FB_OK;
}

void fb_mark_value(const uint8_t *src, int srcPitch, int value, uint8_t *dst, int dstPitch, int width, int height,
                   int newValue)
{
    if (!src || !dst)
        return;
    for (int y = 0; y < height; ++y) {
        const uint8_t *s = src + ptrdiff_t(y) * srcPitch;
        uint8_t *d = dst + ptrdiff_t(y) * dstPitch;
        for (int x = 0; x < width; ++x)
            if (s[x] == uint8_t(value))
                d[x] = uint8_t(newValue);
    }
}
