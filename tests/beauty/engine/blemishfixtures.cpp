/*
 * Draws a picture with dark spots at known places and measures how well a blemish map agrees with
 * them. The constructor lays down noisy skin first, then the mask and key points, and last the
 * spots and the line, which are subtracted from the luma already there. The image and mask records
 * point into vectors of the same object and are valid only while it lives. candidatesNear and
 * distanceToSegment then relate work pixels to image coordinates.
 */
#include "blemishfixtures.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace blemishtest {

SyntheticFace::SyntheticFace(unsigned seed)
{
    const int w = 400, h = 400;
    // 128 is neutral chroma; setLuma later touches only the luma bytes, so the picture stays grey.
    m_pixels.assign(size_t(w) * 2 * h, 128);
    image.width = w;
    image.height = h;
    image.format = FB_FMT_YUYV;
    image.pitch[0] = 2 * w;
    image.data = m_pixels.data();
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setLuma(x, y, int(std::lround(165 + noise(rng))));

    // Mask scale 4 (400 × 400 is above 32,768 samples at scale 2).
    m_mask.assign(100 * 100, 0);
    mask = fb_mask{m_mask.data(), 100, 100, 100, 0, 0, 100, 100};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Tests the middle of each 4 × 4 block. In row 50, column 14 lies at 58, 142 from the
            // centre and inside the half axis of 145; column 13 lies at 54, 146 away and outside.
            const double dx = (x * 4 + 2 - 200) / 145.0, dy = (y * 4 + 2 - 200) / 175.0;
            if (dx * dx + dy * dy <= 1.0)
                m_mask[size_t(y) * 100 + x] = 255;
        }

    const fk_point kp[16] = {{120, 160}, {165, 160}, {235, 160}, {280, 160}, {115, 125}, {170, 120},
                             {230, 120}, {285, 125}, {160, 280}, {200, 268}, {240, 280}, {200, 295},
                             {200, 235}, {70, 230},  {330, 230}, {200, 340}};
    std::copy(kp, kp + 16, points);

    skinSpots = {
        {150, 85, 2.0, 30},  {200, 80, 3.0, 20},  {250, 88, 1.5, 60},  {125, 215, 2.5, 25}, {275, 215, 4.0, 15},
        {110, 255, 3.5, 40}, {290, 255, 2.0, 45}, {140, 310, 1.5, 50}, {262, 312, 3.0, 35}, {95, 190, 2.5, 30},
        {305, 190, 3.0, 25}, {175, 200, 2.0, 40},
    };
    excludedSpots = {
        {142, 160, 2.5, 40}, // first eye
        {258, 160, 2.5, 40}, // second eye
        {142, 124, 2.5, 40}, // first brow
        {257, 123, 2.5, 40}, // second brow
        {200, 282, 2.5, 40}, // mouth
        {188, 238, 2.0, 40}, // nose
        {200, 215, 2.5, 40}, // nose bridge
        {200, 333, 2.5, 40}, // below the chin
    };
    for (const Spot &s : skinSpots)
        darken(s);
    for (const Spot &s : excludedSpots)
        darken(s);
    for (int x = lineFrom.x; x <= lineTo.x; ++x)
        setLuma(x, lineFrom.y, luma(x, lineFrom.y) - 40);
}

// Luma sits on the even bytes of an 800-byte row. Values are clamped, coordinates are not, so x
// and y must lie within the picture.
void SyntheticFace::setLuma(int x, int y, int v) { m_pixels[size_t(y) * 800 + 2 * x] = uint8_t(std::clamp(v, 0, 255)); }

int SyntheticFace::luma(int x, int y) const { return m_pixels[size_t(y) * 800 + 2 * x]; }

void SyntheticFace::darken(const Spot &s)
{
    const int r = int(std::ceil(s.radius)) + 1;
    for (int y = int(s.y) - r; y <= int(s.y) + r; ++y)
        for (int x = int(s.x) - r; x <= int(s.x) + r; ++x) {
            // The edge fades over one pixel: radius 2 and contrast 30 take off the full 30 up to
            // distance 1.5, 15 at distance 2 and nothing from 2.5 on.
            const double d = std::hypot(x - s.x, y - s.y);
            const double cover = std::clamp(s.radius + 0.5 - d, 0.0, 1.0);
            setLuma(x, y, luma(x, y) - int(std::lround(s.contrast * cover)));
        }
}

int candidatesNear(const fb_blemish_map &map, double x, double y, double reach)
{
    if (!map.map || map.ratio <= 0)
        return 0;
    // The ratio is 16.16 fixed point, 65536 meaning 1:1. With a search rectangle starting at 16,
    // image x 150 then becomes work x 134.
    const double k = 65536.0 / map.ratio;
    const double wx = (x - map.search.left) * k, wy = (y - map.search.top) * k;
    int n = 0;
    for (int yy = std::max(0, int(wy - reach)); yy <= std::min(map.height - 1, int(wy + reach)); ++yy)
        for (int xx = std::max(0, int(wx - reach)); xx <= std::min(map.width - 1, int(wx + reach)); ++xx)
            if (map.map[size_t(yy) * map.map_pitch + xx] == FB_BLEMISH_CANDIDATE &&
                std::hypot(xx - wx, yy - wy) <= reach)
                ++n;
    return n;
}

double distanceToSegment(double px, double py, const fk_point &a, const fk_point &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Clamping t measures beyond the ends from the nearer end point: for a segment from (140, 60)
    // to (260, 60), the point (100, 60) is 40 away. A segment of no length is treated as the point
    // a.
    const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

} // namespace blemishtest
