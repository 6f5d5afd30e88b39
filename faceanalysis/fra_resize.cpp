/*
 * Scales 8-bit images with bilinear weights in integer fixed point; the scale follows from the
 * sizes of src and of a dst the caller has already allocated. Each entry point checks the pair and
 * passes it to one kernel, with 7 fractional bits or 8 in the fine form. A pair that fails the
 * checks leaves dst as it was, and nothing is reported.
 */
#include "fra_image.h"

namespace {

bool resizable(const fra_image *src, const fra_image *dst, int channels)
{
    if (!src || !dst || !src->data || !dst->data)
        return false;
    if (src->width < 1 || src->height < 1 || dst->width < 1 || dst->height < 1)
        return false;
    if (src->depth != 8 || dst->depth != 8)
        return false;
    // Only a lower bound; the entry points also demand equal counts, since the kernel steps
    // exactly `channels` bytes per pixel.
    return src->channels >= channels && dst->channels >= channels;
}

// Bilinear resize with `bits` fractional bits in positions and weights. The pixel
// stride is `channels` bytes; every channel follows the same rule.
void bilinear(const fra_image *src, fra_image *dst, int channels, int bits)
{
    const int W = src->width;
    const int H = src->height;
    const int64_t one = int64_t(1) << bits;
    const int64_t mask = one - 1;
    // Truncating the step keeps c * stepX below W * one, so x0 never passes W - 1. With W 4, a
    // target width of 8 and 7 bits the step is 64; column 3 gives 192, halfway between source
    // pixels 1 and 2.
    const int64_t stepX = static_cast<int64_t>(W) * one / dst->width;
    const int64_t stepY = static_cast<int64_t>(H) * one / dst->height;
    for (int r = 0; r < dst->height; ++r) {
        const int64_t sy = r * stepY;
        const int64_t y0 = sy >> bits;
        const int64_t fy = sy & mask;
        const uint8_t *row0 = src->data + y0 * src->pitch;
        const uint8_t *row1 = y0 < H - 1 ? row0 + src->pitch : row0;
        uint8_t *out = dst->data + static_cast<int64_t>(r) * dst->pitch;
        for (int c = 0; c < dst->width; ++c) {
            const int64_t sx = c * stepX;
            const int64_t x0 = sx >> bits;
            const int64_t fx = sx & mask;
            for (int k = 0; k < channels; ++k) {
                const int64_t i0 = x0 * channels + k;
                int64_t v;
                // The last source column and row have no further neighbour, so there the blend
                // drops that direction instead of reading past the edge.
                if (x0 < W - 1 && y0 < H - 1) {
                    const int64_t i1 = i0 + channels;
                    v = ((one - fx) * (row0[i0] * (one - fy) + row1[i0] * fy) +
                         fx * (row1[i1] * fy + row0[i1] * (one - fy))) >>
                        (2 * bits);
                } else if (x0 < W - 1) {
                    v = ((one - fx) * row0[i0] + fx * row0[i0 + channels]) >> bits;
                } else if (y0 < H - 1) {
                    v = (row0[i0] * (one - fy) + row1[i0] * fy) >> bits;
                } else {
                    v = row0[i0];
                }
                out[static_cast<int64_t>(c) * channels + k] = static_cast<uint8_t>(v);
            }
        }
    }
}

} // namespace

extern "C" {

void fra_image_resize_c1(const fra_image *src, fra_image *dst)
{
    if (resizable(src, dst, 1) && src->channels == 1 && dst->channels == 1)
        bilinear(src, dst, 1, 7);
}

void fra_image_resize_c3(const fra_image *src, fra_image *dst)
{
    if (resizable(src, dst, 3) && src->channels == 3 && dst->channels == 3)
        bilinear(src, dst, 3, 7);
}

void fra_image_resize_c3_fine(const fra_image *src, fra_image *dst)
{
    if (resizable(src, dst, 3) && src->channels == 3 && dst->channels == 3)
        bilinear(src, dst, 3, 8);
}

} // extern "C"
