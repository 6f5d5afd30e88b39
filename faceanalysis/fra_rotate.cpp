/*
 * Turns images by exact quarter turns or by any angle with nearest-pixel sampling, and rebuilds an
 * image from a grid of source positions. fra_image_rotate normalises the angle and chooses the
 * turn; the free-angle path takes its output size from fra_rotated_size and also produces a map
 * from source pixels to output pixels. A successful call finishes its result before it releases
 * and replaces the image behind the caller's pointer. The free-angle path fills pixels without a
 * source with 255, the value the remap treats as empty when it cleans its output.
 */
#include "fra_image.h"
#include "fra_math.h"

#include <cstring>

namespace {

const double kPiDouble = 3.14159265358979323846;

int pixelBytes(const fra_image *img)
{
    return img->channels * img->depth / 8;
}

const uint8_t *pixelAt(const fra_image *img, int64_t x, int64_t y)
{
    return img->data + y * img->pitch + x * pixelBytes(img);
}

uint8_t *pixelAt(fra_image *img, int64_t x, int64_t y)
{
    return img->data + y * img->pitch + x * pixelBytes(img);
}

enum class Turn { Quarter, Half, ThreeQuarter };

int quarterTurn(void *mem, const fra_image *src, fra_image **dst, Turn turn)
{
    if (!src || !dst || !src->data)
        return FRA_E_ARG;
    const int W = src->width;
    const int H = src->height;
    const bool swap = turn != Turn::Half;
    fra_image *out = fra_image_create(mem, swap ? H : W, swap ? W : H, src->depth, src->channels);
    if (!out)
        return FRA_E_NOMEM;
    const int bytes = pixelBytes(src);
    for (int y = 0; y < out->height; ++y) {
        for (int x = 0; x < out->width; ++x) {
            int sx;
            int sy;
            switch (turn) {
            // Source column y, read upwards, becomes output row y, a clockwise turn: source (0, 0)
            // lands at output (H - 1, 0).
            case Turn::Quarter:
                sx = y;
                sy = H - 1 - x;
                break;
            case Turn::Half:
                sx = W - 1 - x;
                sy = H - 1 - y;
                break;
            default:
                sx = W - 1 - y;
                sy = x;
                break;
            }
            std::memcpy(pixelAt(out, x, y), pixelAt(src, sx, sy), bytes);
        }
    }
    // Released last: src may be the image held in *dst.
    fra_image_free(mem, dst);
    *dst = out;
    return FRA_OK;
}

// Truncation towards zero of v + 0.5, the addition in double; saturated to int.
int roundHalfUp(float v)
{
    // In single precision 0.49999997 + 0.5 would round up to 1. Because the cast truncates,
    // everything above -1.5 and below 0.5 gives 0.
    const double r = static_cast<double>(v) + 0.5;
    // Written as a negation so that a NaN is caught here too and never reaches the cast.
    if (!(r < 2147483647.0))
        return 2147483647;
    if (!(r > -2147483647.0))
        return -2147483647;
    return static_cast<int>(r);
}

void turnCosSin(int angle, float *c, float *s)
{
    const float theta = static_cast<float>(angle * kPiDouble / 180.0);
    *c = fra_cos(theta);
    *s = fra_sin(theta);
}

float absf(float v)
{
    return v < 0.0f ? -v : v;
}

} // namespace

extern "C" {

int fra_image_rotate90(void *mem, const fra_image *src, fra_image **dst)
{
    return quarterTurn(mem, src, dst, Turn::Quarter);
}

int fra_image_rotate180(void *mem, const fra_image *src, fra_image **dst)
{
    return quarterTurn(mem, src, dst, Turn::Half);
}

int fra_image_rotate270(void *mem, const fra_image *src, fra_image **dst)
{
    return quarterTurn(mem, src, dst, Turn::ThreeQuarter);
}

int fra_rotated_size(int w, int h, int angle, int *outW, int *outH)
{
    if (!outW || !outH)
        return FRA_E_NULL;
    float c;
    float s;
    turnCosSin(angle, &c, &s);
    // Half the distance between the outermost pixel centres. Opposite corners mirror each other
    // around the centre, so projecting the two diagonals is enough, and the larger absolute value
    // is the side.
    const float a = (static_cast<float>(w) - 1.0f) / 2.0f;
    const float b = (static_cast<float>(h) - 1.0f) / 2.0f;
    const float w1 = absf(2.0f * a * c + 2.0f * b * s);
    const float w2 = absf(2.0f * b * s - 2.0f * a * c);
    const float h1 = absf(2.0f * a * s + 2.0f * b * c);
    const float h2 = absf(2.0f * b * c - 2.0f * a * s);
    *outW = roundHalfUp(w1 > w2 ? w1 : w2);
    *outH = roundHalfUp(h1 > h2 ? h1 : h2);
    return FRA_OK;
}

int fra_image_rotate_any(void *mem, const fra_image *src, int angle, fra_image **dst, fra_image **map)
{
    if (!src || !dst || !map || !src->data)
        return FRA_E_NULL;
    const int W = src->width;
    const int H = src->height;
    int ow = 0;
    int oh = 0;
    fra_rotated_size(W, H, angle, &ow, &oh);
    fra_image *newMap = fra_image_create(mem, W, H, 32, 2);
    fra_image *out = newMap ? fra_image_create(mem, ow, oh, src->depth, src->channels) : nullptr;
    // Unlike the quarter turns, which keep the caller's image when memory runs out, this path
    // releases both old outputs before it reports the failure.
    if (!out) {
        fra_image_free(mem, &newMap);
        fra_image_free(mem, map);
        fra_image_free(mem, dst);
        return FRA_E_NOMEM;
    }
    float c;
    float s;
    turnCosSin(angle, &c, &s);
    // e and f place the output's centre on the source's centre. The loop below goes from output to
    // source, so that every output pixel is written.
    const float e = (static_cast<float>(W) - 1.0f) / 2.0f - c * (static_cast<float>(ow) - 1.0f) / 2.0f -
                    s * (static_cast<float>(oh) - 1.0f) / 2.0f;
    const float f = (static_cast<float>(H) - 1.0f) / 2.0f + s * (static_cast<float>(ow) - 1.0f) / 2.0f -
                    c * (static_cast<float>(oh) - 1.0f) / 2.0f;
    const int bytes = pixelBytes(src);
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            const int xs = roundHalfUp(fx * c + fy * s + e);
            const int ys = roundHalfUp(-fx * s + fy * c + f);
            uint8_t *o = pixelAt(out, x, y);
            if (xs >= 0 && xs < W && ys >= 0 && ys < H) {
                std::memcpy(o, pixelAt(src, xs, ys), bytes);
                int32_t *m = reinterpret_cast<int32_t *>(pixelAt(newMap, xs, ys));
                // Several output pixels can pick the same source pixel, and the last one in scan
                // order stays in the map; a source pixel that none picks gets no entry here.
                m[0] = x;
                m[1] = y;
            } else {
                std::memset(o, 255, bytes);
            }
        }
    }
    fra_image_free(mem, map);
    fra_image_free(mem, dst);
    *map = newMap;
    *dst = out;
    return FRA_OK;
}

// Only the free-angle path writes *map; after a quarter turn it still holds what the caller put
// there.
int fra_image_rotate(void *mem, const fra_image *src, int angle, fra_image **dst, fra_image **map, int tolerance)
{
    if (!src || !dst || !map)
        return FRA_E_NULL;
    // Brings the angle into 0..360: -90 becomes 270, -360 becomes 0, 450 becomes 90, while 360
    // itself stays.
    if (angle < 0)
        angle = angle % 360 == 0 ? 0 : angle % 360 + 360;
    else if (angle > 360)
        angle %= 360;
    const auto near = [&](int axis) {
        // The bound is exclusive: a tolerance of 5 sends 86..94 to the exact quarter turn, and 0
        // sends every angle to the free path.
        const int d = angle - axis;
        return (d < 0 ? -d : d) < tolerance;
    };
    if (near(90))
        return fra_image_rotate90(mem, src, dst);
    if (near(180))
        return fra_image_rotate180(mem, src, dst);
    if (near(270))
        return fra_image_rotate270(mem, src, dst);
    return fra_image_rotate_any(mem, src, angle, dst, map);
}

int fra_image_remap(void *mem, const fra_point_grid *grid, const fra_image *src, fra_image **dst)
{
    if (!grid || !src || !dst || !src->data || (!grid->points && grid->width > 0 && grid->height > 0))
        return FRA_E_NULL;
    fra_image *out = fra_image_create(mem, grid->width, grid->height, src->depth, src->channels);
    if (!out)
        return FRA_E_NOMEM;
    const int bytes = pixelBytes(src);
    const int W = src->width;
    const int H = src->height;
    const auto clampTo = [](int v, int side) {
        if (v < 0 || side < 2)
            return 0;
        return v >= side ? side - 1 : v;
    };
    if (W > 0 && H > 0) {
        const int32_t *pt = grid->points;
        for (int y = 0; y < out->height; ++y) {
            for (int x = 0; x < out->width; ++x, pt += 2) {
                std::memcpy(pixelAt(out, x, y), pixelAt(src, clampTo(pt[0], W), clampTo(pt[1], H)), bytes);
            }
        }
    }
    // A pixel with at least three of its four neighbours at 255 becomes 255 itself. The pass works
    // in place, so it runs along a strand one pixel high: once the left end is gone, the next
    // pixel has three such neighbours too. The outer rows and columns are skipped because they
    // lack a neighbour.
    for (int y = 1; y < out->height - 1; ++y) {
        for (int x = 1; x < out->width - 1; ++x) {
            uint8_t *p = pixelAt(out, x, y);
            if (p[0] == 255)
                continue;
            const int full = (pixelAt(out, x, y - 1)[0] == 255) + (pixelAt(out, x - 1, y)[0] == 255) +
                             (pixelAt(out, x + 1, y)[0] == 255) + (pixelAt(out, x, y + 1)[0] == 255);
            if (full >= 3)
                std::memset(p, 255, bytes);
        }
    }
    fra_image_free(mem, dst);
    *dst = out;
    return FRA_OK;
}

} // extern "C"
