#pragma once

// Synthetic skin for the softening tests: YUYV patches with Y about 150, seeded
// noise and dark pores, and a worker whose face mask is ready, so the preparation
// returns at once.

#include "fb_imagebuffer.h"
#include "fb_mask.h"
#include "fb_worker.h"

#include <cstdint>
#include <vector>

namespace softenfx {

// One YUYV picture: Y 150 with noise and pores over a soft gradient, Cb 112, Cr 152.
void fillSkin(fb::ImageBuffer &image, uint32_t seed);

// The descriptor the engine receives for a YUYV record (internal code 2).
fb_image_desc descOf(const fb_image &image);

// An elliptic face region at mask scale: 254 inside 80 % of the radii, falling to
// 0 at the ellipse, even values only.
void drawFace(fb_mask &mask, int cx, int cy, int rx, int ry);

// Byte access to a YUYV record.
inline uint8_t lumaAt(const fb_image &im, int x, int y)
{
    return im.data[ptrdiff_t(y) * im.pitch[0] + 2 * x];
}
uint64_t hashOf(const fb_image &im);
// The record's pixel bytes, row after row without padding.
std::vector<uint8_t> recordBytes(const fb_image &im);

// A worker holding one face over the image and a face mask of image / s, cleared.
class Face
{
public:
    Face(int width, int height, int s, uint32_t seed = 1);
    ~Face();
    Face(const Face &) = delete;
    Face &operator=(const Face &) = delete;

    fb_worker *worker() const { return m_worker; }
    fb_mask &mask() const { return m_worker->faceMask; }
    fb::ImageBuffer &image() { return m_image; }
    fb_image_desc desc() const { return descOf(m_image.record()); }
    int scale() const { return m_scale; }
    // Runs the feature in place at the given levels.
    int run(int soften, int whiten);

private:
    fb::ImageBuffer m_image;
    fb_worker *m_worker = nullptr;
    int m_scale;
};

} // namespace softenfx
