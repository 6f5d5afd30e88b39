#pragma once

// Owning wrappers and scenes for the colour-model and segmentation tests.

#include "fra_image.h"
#include "fra_input.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace fratest {

class Input
{
public:
    Input(int format, int w, int h)
    {
        std::memset(&rec, 0, sizeof rec);
        ok = fra_input_alloc(nullptr, &rec, format, w, h) == 0;
    }
    ~Input() { fra_input_free(nullptr, &rec); }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    uint8_t *row(int y) { return rec.plane[0] + int64_t(y) * rec.pitch[0]; }
    uint8_t *px3(int x, int y) { return row(y) + 3 * x; }
    // Pixel x of a YUYV row: its Y, and the pair's U and V.
    void setYuyv(int x, int y, int Y, int U, int V)
    {
        uint8_t *p = row(y) + 4 * (x / 2);
        p[2 * (x % 2)] = uint8_t(Y);
        p[1] = uint8_t(U);
        p[3] = uint8_t(V);
    }

    fra_input rec;
    bool ok;
};

class Image
{
public:
    Image(int w, int h, int depth = 8, int channels = 1) : img(fra_image_create(nullptr, w, h, depth, channels)) {}
    ~Image() { fra_image_free(nullptr, &img); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    uint8_t &at(int x, int y) { return img->data[int64_t(y) * img->pitch + x * img->channels]; }
    uint8_t *px(int x, int y) { return &at(x, y); }
    int32_t &at32(int x, int y)
    {
        return reinterpret_cast<int32_t *>(img->data + int64_t(y) * img->pitch)[x];
    }
    void fill(int v)
    {
        for (int y = 0; y < img->height; ++y)
            std::memset(img->data + int64_t(y) * img->pitch, v, size_t(img->width) * img->channels);
    }

    fra_image *img;
};

inline int clampByte(double v)
{
    return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5);
}

// A face-like scene: inside the ellipse centred at (cx, cy) with half axes (ax,
// ay) the colour is `in`, outside `out`, each channel with Gaussian noise.
struct Scene
{
    int w, h;
    double cx, cy, ax, ay;
    int in[3], out[3];
    double sigma;
    unsigned seed;

    bool inside(int x, int y) const
    {
        const double dx = (x - cx) / ax, dy = (y - cy) / ay;
        return dx * dx + dy * dy <= 1.0;
    }
    // Signed distance-like value: below 0 inside, above 0 outside, in pixels.
    double edgeDistance(int x, int y) const
    {
        const double dx = (x - cx) / ax, dy = (y - cy) / ay;
        const double r = dx * dx + dy * dy;
        return (r - 1.0) * (ax < ay ? ax : ay) / 2.0;
    }
};

// Pixels of the scene: three bytes a pixel in memory order for format 16, or YUYV
// with (Y, U, V) = the colour (pairs take the rounded mean of their chroma).
inline void paint(const Scene &s, Input &img)
{
    std::mt19937 rng(s.seed);
    std::normal_distribution<double> noise(0.0, s.sigma);
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            const int *c = s.inside(x, y) ? s.in : s.out;
            int v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = clampByte(c[k] + noise(rng));
            if (img.rec.format == FRA_FORMAT_YUYV) {
                uint8_t *p = img.row(y) + 4 * (x / 2);
                p[2 * (x % 2)] = uint8_t(v[0]);
                if (x % 2 == 0) {
                    p[1] = uint8_t(v[1]);
                    p[3] = uint8_t(v[2]);
                } else {
                    p[1] = uint8_t((p[1] + v[1] + 1) / 2);
                    p[3] = uint8_t((p[3] + v[2] + 1) / 2);
                }
            } else {
                uint8_t *p = img.px3(x, y);
                for (int k = 0; k < 3; ++k)
                    p[k] = uint8_t(v[k]);
            }
        }
    }
}

} // namespace fratest
