/*
 * Prepares plain YUYV pictures and a worker that already holds one face. A test can copy a Yuyv,
 * let the code under test change one of the two, and use firstDifferenceOutside to see whether
 * anything changed beyond the permitted rectangles. FaceWorker passes the picture on through
 * descOf and can add a painted face mask; outline95 makes outlines for it. Its setup checks are
 * EXPECTs, so a failure is reported but the test runs on.
 */
#include "featurefixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace featurefixture {

Yuyv::Yuyv(int width, int height, int y, int cb, int cr) : m_bytes(size_t(2) * size_t(width) * size_t(height))
{
    // Each step writes two pixels as Y Cb Y Cr, so width × height must be even.
    for (size_t i = 0; i < m_bytes.size(); i += 4) {
        m_bytes[i] = uint8_t(y);
        m_bytes[i + 1] = uint8_t(cb);
        m_bytes[i + 2] = uint8_t(y);
        m_bytes[i + 3] = uint8_t(cr);
    }
    m_image.width = width;
    m_image.height = height;
    m_image.format = FB_FMT_YUYV;
    m_image.pitch[0] = 2 * width;
    m_image.data = m_bytes.data();
}

Yuyv::Yuyv(const Yuyv &other) : m_bytes(other.m_bytes), m_image(other.m_image)
{
    // The copied record still points at the other picture's bytes and has to be turned to its own.
    m_image.data = m_bytes.data();
}

void Yuyv::fillLuma(const fb_rect &r, int value)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            luma(x, y) = uint8_t(value);
}

double Yuyv::meanLuma(const fb_rect &r)
{
    double sum = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            sum += luma(x, y);
    // The rectangle must hold at least one pixel, or this divides by zero.
    return sum / double((r.right - r.left) * (r.bottom - r.top));
}

long Yuyv::firstDifferenceOutside(const Yuyv &other, const std::vector<fb_rect> &rects) const
{
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (m_bytes[i] == other.m_bytes[i])
            continue;
        // Both pictures must have the same size. At width 400, byte 1605 is row 2, pixel 2. Cb
        // thus counts for the even pixel of a pair and Cr for the odd one, so a rectangle with odd
        // edges splits their chroma.
        const int y = int(i / size_t(2 * width())), x = int((i % size_t(2 * width())) / 2);
        bool inside = false;
        for (const fb_rect &r : rects)
            inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        if (!inside)
            return long(i);
    }
    return -1;
}

namespace {

fb_image_desc descOf(const Yuyv &picture)
{
    fb_image_desc d{};
    // Relies on both records starting with the same layout and on the description being no larger
    // than the image; only code is then set separately.
    std::memcpy(&d, picture.image(), sizeof(d));
    d.code = 2;
    return d;
}

} // namespace

FaceWorker::FaceWorker(const Yuyv &picture, const fb_rect &rect, const std::vector<fk_point> &outline,
                       int scale, const MaskPainter &painter, void *mem)
{
    EXPECT_EQ(fb_worker_create(mem, FB_WORKER_FLAG_REGIONS, &m_worker), FB_OK);
    if (!m_worker)
        return;
    const fb_image_desc desc = descOf(picture);
    std::vector<fk_point> points = outline;
    fb_face_outline o{points.empty() ? nullptr : points.data(), int32_t(points.size())};
    fb_face_list faces{&rect, nullptr, &o, 1, nullptr};
    EXPECT_EQ(fb_worker_set_faces(m_worker, &desc, &faces), FB_OK);
    // The painter gets mask coordinates: at scale 4, sample (10, 5) stands for the picture block
    // starting at (40, 20). Scale 0 or an empty painter adds no mask.
    if (scale > 0 && painter) {
        fb_mask &m = m_worker->faceMask;
        EXPECT_EQ(fb_mask_alloc(mem, &m, picture.width() / scale, picture.height() / scale), FB_OK);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                m.data[y * m.pitch + x] = painter(x, y);
        m.left = m.top = 0;
        m.right = m.width;
        m.bottom = m.height;
        m_worker->maskScale = scale;
    }
}

FaceWorker::FaceWorker(const Yuyv &picture, const fb_rect &rect, void *mem)
{
    EXPECT_EQ(fb_worker_create(mem, FB_WORKER_FLAG_REGIONS, &m_worker), FB_OK);
    if (!m_worker)
        return;
    const fb_image_desc desc = descOf(picture);
    fb_face_list faces{&rect, nullptr, nullptr, 1, nullptr};
    EXPECT_EQ(fb_worker_set_faces(m_worker, &desc, &faces), FB_OK);
}

FaceWorker::~FaceWorker()
{
    fb_worker_destroy(m_worker);
}

std::vector<fk_point> outline95(int cx, int cy, const fk_point eyes[4], const fk_point lips[4])
{
    // Points not overwritten below all stay at the centre, so only the given eye and lip points
    // spread the outline.
    std::vector<fk_point> points(FK_OUTLINE_POINTS, fk_point{cx, cy});
    const int eyeIdx[4] = {39, 45, 51, 57}, lipIdx[4] = {75, 78, 81, 84};
    for (int k = 0; k < 4; ++k) {
        if (eyes)
            points[size_t(eyeIdx[k])] = eyes[k];
        if (lips)
            points[size_t(lipIdx[k])] = lips[k];
    }
    return points;
}

} // namespace featurefixture
