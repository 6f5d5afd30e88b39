#pragma once

// Packed 8-bit BGR test images for the fx_ kernels.

#include "fx_image.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace fxtest {

struct Bgr
{
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> pixels;

    Bgr() = default;
    Bgr(int w, int h, int padding = 0) : width(w), height(h), stride(3 * w + padding)
    {
        pixels.assign(size_t(stride) * size_t(h), 0);
    }

    uint8_t *data() { return pixels.data(); }
    uint8_t *at(int x, int y) { return pixels.data() + size_t(y) * stride + size_t(x) * 3; }
    const uint8_t *at(int x, int y) const { return pixels.data() + size_t(y) * stride + size_t(x) * 3; }
    void set(int x, int y, int b, int g, int r)
    {
        uint8_t *p = at(x, y);
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
    }
    fx_image image() { return fx_image{width, height, FX_MODE_BGR8, stride, pixels.data()}; }
};

// One pixel image.
inline Bgr pixel(int b, int g, int r)
{
    Bgr img(1, 1);
    img.set(0, 0, b, g, r);
    return img;
}

// Every byte differs from its neighbours and the channels differ from each other.
inline Bgr pattern(int w, int h, int padding = 0)
{
    Bgr img(w, h, padding);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.set(x, y, (x * 7 + y * 3) & 0xff, (x * 13 + y * 29 + 40) & 0xff,
                    (x * 3 + y * 17 + 90) & 0xff);
    return img;
}

// A checked-in photograph as packed BGR.
Bgr photo(const QString &name);

// "" when equal, otherwise where the first differing pixel is (and the actual image
// is written to the test output folder under name).
std::string firstDifference(const Bgr &expected, const Bgr &actual, const QString &name);

} // namespace fxtest
