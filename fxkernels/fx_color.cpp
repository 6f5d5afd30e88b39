/*
 * Changes the colours of a B, G, R byte image in place: contrast and saturation, a tint by a
 * filter colour, and conversion to grey. Each pixel is computed from its own values alone, in a
 * walk by forEachPixel. Contrast and saturation use tables built once per call; the tint and the
 * grey conversion share integer luminance and chroma formulas scaled by 1024. A contrast,
 * saturation or opacity of 0 skips its step.
 */
#include "fx_color.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The factors add up to 1024, so a grey of 100 gives exactly 100 and bytes give 0 to 255.
int lumaOf(int r, int g, int b)
{
    return (306 * r + 601 * g + 117 * b) >> 10;
}

// The factors cancel out, here and in chromaV, so grey gives 0. The shift rounds down: pure blue
// gives 127, pure yellow -128.
int chromaU(int r, int g, int b)
{
    return (513 * b - 340 * g - 173 * r) >> 10;
}

int chromaV(int r, int g, int b)
{
    return (512 * r - 429 * g - 83 * b) >> 10;
}

template <typename F> void forEachPixel(uint8_t *bgr, int width, int height, int stride, F &&f)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bgr + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3)
            f(p);
    }
}

} // namespace

int fx_contrast_saturation(uint8_t *bgr, int width, int height, int stride, int contrast, int saturation)
{
    if (contrast != 0) {
        // Single precision on purpose: the rounding of contrast / 200 through the sum
        // with 1 decides where the products land exactly on integers.
        const float x = (float(contrast) / 200.0f + 1.0f) - 1.0f;
        uint8_t table[256];
        for (int i = 0; i < 256; ++i) {
            // Two triangular bumps, peaking at 64 and 192, leave 0 and 128 fixed. At contrast 100,
            // x is 0.5, so 64 drops to 32 and 192 rises to 224.
            const int v = i < 128 ? i - int(float(64 - std::abs(i - 64)) * x)
                                  : i + int(float(64 - std::abs(i - 192)) * x);
            table[i] = uint8_t(v);
        }
        forEachPixel(bgr, width, height, stride, [&table](uint8_t *p) {
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        });
    }

    if (saturation == 0)
        return 1;
    // Only -100 to 100 is accepted. The contrast step has already been applied by this point.
    if (saturation + 100 < 0 || saturation + 100 > 200)
        return 0;

    int t1[256], t2[256];
    for (int i = 0; i < 256; ++i) {
        // Together the tables yield p + (p - m) * saturation / 100 in 1/128 steps, m being the
        // largest channel, which therefore stays put. Saturation 50 with m = 200 moves 100 to
        // (19199 - 12799) >> 7 = 50.
        t2[i] = (50 - 128 * saturation * i) / 100;
        t1[i] = 128 * i - t2[i];
    }
    forEachPixel(bgr, width, height, stride, [&](uint8_t *p) {
        const int m = std::max(p[0], std::max(p[1], p[2]));
        const int n = std::min(p[0], std::min(p[1], p[2]));
        if (m == n)
            return;
        const int top = t2[m];
        p[0] = clampByte((t1[p[0]] + top) >> 7);
        p[1] = clampByte((t1[p[1]] + top) >> 7);
        p[2] = clampByte((t1[p[2]] + top) >> 7);
    });
    return 1;
}

int fx_color_filter(uint8_t *bgr, int width, int height, int stride, uint8_t r, uint8_t g, uint8_t b,
                    int opacity, int keepLuma)
{
    if (opacity == 0)
        return 1;
    const int yf = lumaOf(r, g, b);
    const int uf = chromaU(r, g, b);
    const int vf = chromaV(r, g, b);
    // Percent to 1/1024 steps: 50 gives 512 and 100 gives 1024, leaving keep at 0.
    const int a = int(opacity * 10.24 + 0.5);
    const int keep = 1024 - a;

    if (keepLuma) {
        forEachPixel(bgr, width, height, stride, [=](uint8_t *p) {
            const int y = lumaOf(p[2], p[1], p[0]);
            const int u = chromaU(p[2], p[1], p[0]);
            const int v = chromaV(p[2], p[1], p[0]);
            const int u1 = (u * keep + a * ((uf * y + yf * u) >> 8)) >> 10;
            const int v1 = (v * keep + a * ((vf * y + yf * v) >> 8)) >> 10;
            // Bright pixels keep more of their own chroma.
            const int h = std::max(0, ((3 * y) >> 1) - 128);
            // h is 0 up to luminance 85 and reaches 254 at 255, where almost none of the tint
            // remains.
            const int u2 = (u1 * (256 - h) + u * h) >> 8;
            const int v2 = (v1 * (256 - h) + v * h) >> 8;
            p[2] = clampByte((1024 * y + 1437 * v2) >> 10);
            p[1] = clampByte((1024 * y - 352 * u2 - 731 * v2) >> 10);
            p[0] = clampByte((1024 * y + 2164 * u2) >> 10);
        });
    } else {
        forEachPixel(bgr, width, height, stride, [=](uint8_t *p) {
            const int y = lumaOf(p[2], p[1], p[0]);
            const int u = chromaU(p[2], p[1], p[0]);
            const int v = chromaV(p[2], p[1], p[0]);
            // Luminance kept in 1/1024 steps.
            const int y1 = (y * keep + a * ((yf * y) >> 8)) & ~1023;
            const int u1 = (u * keep + a * ((uf * y + yf * u) >> 8)) >> 10;
            const int v1 = (v * keep + a * ((vf * y + yf * v) >> 8)) >> 10;
            // y1 is already scaled by 1024, unlike y in the other branch. Opacity 50, yf 128 and y
            // 200 give 102400 + 51200 = 153600, a luminance of 150.
            p[2] = clampByte((y1 + 1437 * v1) >> 10);
            p[1] = clampByte((y1 - 352 * u1 - 731 * v1) >> 10);
            p[0] = clampByte((y1 + 2164 * u1) >> 10);
        });
    }
    return 1;
}

int fx_grayscale(uint8_t *bgr, int width, int height, int stride)
{
    forEachPixel(bgr, width, height, stride, [](uint8_t *p) {
        const uint8_t y = uint8_t(lumaOf(p[2], p[1], p[0]));
        p[0] = y;
        p[1] = y;
        p[2] = y;
    });
    return 1;
}
