/*
 * Builds the synthetic picture, face mask and worker for softening tests, and reduces pictures to
 * a hash or byte vector for comparison. The Face constructor paints seeded skin, gives the worker
 * one face rectangle and attaches a full-size mask to it. A test can add ellipses with drawFace
 * before run, which works in place, so a second run starts from the first one's output.
 */
#include "softenfixtures.h"

#include "fb_soften.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace softenfx {

// Noise, pores and chroma draw from one generator in a fixed order, so an extra draw anywhere
// changes what follows it for the same seed.
void fillSkin(fb::ImageBuffer &image, uint32_t seed)
{
    const fb_image &r = image.record();
    std::mt19937 rng(seed);
    std::vector<int16_t> luma(size_t(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            luma[size_t(y) * r.width + x] = int16_t(150 + (x * 12) / std::max(1, r.width) -
                                                    (y * 8) / std::max(1, r.height) + int(rng() % 21) - 10);
    // Pores: small dark dots, about one per 300 pixels.
    const int pores = r.width * r.height / 300;
    for (int k = 0; k < pores; ++k) {
        const int px = int(rng() % unsigned(r.width)), py = int(rng() % unsigned(r.height));
        const int radius = 1 + int(rng() % 2);
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int x = px + dx, y = py + dy;
                // Overlapping pores subtract 30 each, so the sum is kept in int16_t and clamped
                // when the rows are written. Radius 1 darkens 5 pixels, radius 2 darkens 13.
                if (x >= 0 && y >= 0 && x < r.width && y < r.height && dx * dx + dy * dy <= radius * radius)
                    luma[size_t(y) * r.width + x] = int16_t(luma[size_t(y) * r.width + x] - 30);
            }
    }
    for (int y = 0; y < r.height; ++y) {
        uint8_t *row = r.data + ptrdiff_t(y) * r.pitch[0];
        // Gives the padding a fixed value, and at an odd width also the last pixel's chroma, which
        // the pair loop skips.
        std::memset(row, 128, size_t(r.pitch[0]));
        for (int x = 0; x < r.width; ++x)
            row[2 * x] = uint8_t(std::clamp<int>(luma[size_t(y) * r.width + x], 0, 255));
        for (int x = 0; x + 1 < r.width; x += 2) {
            row[2 * x + 1] = uint8_t(112 + int(rng() % 7) - 3);
            row[2 * x + 3] = uint8_t(152 + int(rng() % 7) - 3);
        }
    }
}

fb_image_desc descOf(const fb_image &image)
{
    fb_image_desc d;
    static_assert(sizeof(d) == sizeof(image), "shared layout");
    std::memcpy(&d, &image, sizeof(d));
    d.code = 2;
    return d;
}

void drawFace(fb_mask &mask, int cx, int cy, int rx, int ry)
{
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            const double d = std::sqrt(dx * dx + dy * dy);
            int v = d <= 0.8 ? 254 : d >= 1.0 ? 0 : int(254 * (1.0 - d) / 0.2);
            // At d = 0.9 the ramp gives about 127, stored as 126.
            v &= ~1;
            uint8_t &cell = mask.data[ptrdiff_t(y) * mask.pitch + x];
            // Keeping the larger value merges overlapping faces.
            cell = uint8_t(std::max<int>(cell, v));
        }
}

// Leaves out the row padding, so equal pixels hash alike whatever the pitch.
uint64_t hashOf(const fb_image &im)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < im.height; ++y) {
        const uint8_t *row = im.data + ptrdiff_t(y) * im.pitch[0];
        for (int x = 0; x < 2 * im.width; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

std::vector<uint8_t> recordBytes(const fb_image &im)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < im.height; ++y)
        out.insert(out.end(), im.data + ptrdiff_t(y) * im.pitch[0],
                   im.data + ptrdiff_t(y) * im.pitch[0] + 2 * im.width);
    return out;
}

Face::Face(int width, int height, int s, uint32_t seed) : m_scale(s)
{
    m_image.allocate(FB_FMT_YUYV, width, height);
    fillSkin(m_image, seed);
    fb_worker_create(nullptr, FB_WORKER_FLAG_REGIONS, &m_worker);
    const fb_image_desc d = desc();
    const fb_rect rect{width / 4, height / 4, 3 * width / 4, 3 * height / 4};
    fb_face_list faces{&rect, nullptr, nullptr, 1, nullptr};
    fb_worker_set_faces(m_worker, &d, &faces);
    // Sizes are made even before dividing: width 641 at s = 4 gives 640 / 4 = 160 columns.
    fb_mask_alloc(nullptr, &m_worker->faceMask, (width & ~1) / s, (height & ~1) / s);
    fb_mask &m = m_worker->faceMask;
    m.left = m.top = 0;
    m.right = m.width;
    m.bottom = m.height;
    m_worker->maskScale = s;
}

Face::~Face()
{
    fb_worker_destroy(m_worker);
}

// Sets both levels and the mode on each call, so a run does not depend on the levels of the
// previous one.
int Face::run(int soften, int whiten)
{
    fb_soften_set_level(m_worker, soften);
    fb_whiten_set_level(m_worker, whiten);
    fb_soften_set_mode(m_worker, FB_SOFTEN_MODE);
    const fb_image_desc d = desc();
    return fb_soften_whiten(m_worker, &d, &d);
}

} // namespace softenfx
