#pragma once

#include "fb_image.h"
#include "fb_mask.h"
#include "fb_worker.h"
#include "fk_records.h"

#include <functional>
#include <vector>

namespace featurefixture {

// A packed YUYV picture that owns its bytes, with luma and chroma accessors.
class Yuyv
{
public:
    Yuyv(int width, int height, int y = 150, int cb = 120, int cr = 136);
    Yuyv(const Yuyv &other);
    Yuyv &operator=(const Yuyv &) = delete;

    fb_image *image() { return &m_image; }
    const fb_image *image() const { return &m_image; }
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    uint8_t &luma(int x, int y) { return m_bytes[size_t(y) * size_t(2 * width()) + size_t(2 * x)]; }
    uint8_t &cb(int x, int y) { return m_bytes[size_t(y) * size_t(2 * width()) + size_t(4 * (x / 2) + 1)]; }
    uint8_t &cr(int x, int y) { return m_bytes[size_t(y) * size_t(2 * width()) + size_t(4 * (x / 2) + 3)]; }
    void fillLuma(const fb_rect &r, int value);
    double meanLuma(const fb_rect &r);
    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    // Index of the first byte that differs from other outside the rectangles, or -1.
    long firstDifferenceOutside(const Yuyv &other, const std::vector<fb_rect> &rects) const;
    bool sameBytes(const Yuyv &other) const { return m_bytes == other.m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    fb_image m_image{};
};

// A worker for one face of the picture, with the given outline and a ready face
// mask at 1 / scale of the picture (so the preparation returns at once). mem: the
// worker's memory handle.
class FaceWorker
{
public:
    using MaskPainter = std::function<uint8_t(int x, int y)>;
    FaceWorker(const Yuyv &picture, const fb_rect &rect, const std::vector<fk_point> &outline, int scale,
               const MaskPainter &painter, void *mem = nullptr);
    // Without outlines and without a face mask.
    FaceWorker(const Yuyv &picture, const fb_rect &rect, void *mem = nullptr);
    ~FaceWorker();
    FaceWorker(const FaceWorker &) = delete;
    FaceWorker &operator=(const FaceWorker &) = delete;
    fb_worker *get() { return m_worker; }

private:
    fb_worker *m_worker = nullptr;
};

// A 95-point outline with every point at (cx, cy) and the eye corners (39, 45, 51, 57)
// and outer-lip points (75, 78, 81, 84) as given (null: left at the centre).
std::vector<fk_point> outline95(int cx, int cy, const fk_point eyes[4], const fk_point lips[4]);

} // namespace featurefixture
