/*
 * Prepares face pixels and coordinates: it vets an image record, cuts out brightness crops,
 * converts positions between the image as stored and a turned copy in which the face stands
 * upright, and filters and reshapes detections. checkedImage has to accept a record before
 * lumaCrop reads it, because lumaCrop clips the region but does not recheck the plane or its
 * pitch. UprightFrame must be built with the size of the unturned image, since its mappings
 * subtract from those sides. Nothing here is shared between calls.
 */
#include "fk_geometry.h"

#include "fk_status.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace fk {

// Status starts as the argument error, so the early returns report it without setting it again. On
// failure out may already hold the rounded copy, so use it only after true. A width of 641 becomes
// 640, and YUYV then needs a pitch of at least 1280 bytes. The pitch test covers plane 0, the one
// lumaCrop reads.
bool checkedImage(const IQOffscreenImage *image, IQOffscreenImage &out, int &status)
{
    status = FK_ERR_ARGUMENT;
    if (!image || !image->plane[0])
        return false;
    out = *image;
    out.width &= ~1;
    out.height &= ~1;
    if (out.width < 2 || out.height < 2)
        return false;
    switch (out.format) {
    case IQ_OFFSCREEN_YUYV:
        if (out.pitch[0] < 2 * out.width)
            return false;
        break;
    case IQ_OFFSCREEN_I420:
    case IQ_OFFSCREEN_NV21:
        if (out.pitch[0] < out.width)
            return false;
        break;
    default:
        status = FK_ERR_FORMAT;
        return false;
    }
    status = FK_OK;
    return true;
}

cv::Mat lumaCrop(const IQOffscreenImage &image, const cv::Rect &region)
{
    cv::Mat out(std::max(region.height, 0), std::max(region.width, 0), CV_8U, cv::Scalar(0));
    const cv::Rect inside = region & cv::Rect(0, 0, image.width, image.height);
    if (inside.empty())
        return out;
    const bool packed = image.format == IQ_OFFSCREEN_YUYV;
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
        const uint8_t *src = image.plane[0] + size_t(y) * size_t(image.pitch[0]);
        // Shifts the write position by the part of region outside the image: with region.x = -10
        // and a width of 50, inside starts at 0, 40 pixels are copied and they land from column 10
        // on.
        uint8_t *dst = out.ptr<uint8_t>(y - region.y) + (inside.x - region.x);
        if (packed) {
            // YUYV stores luma in every second byte, starting with the first.
            for (int x = 0; x < inside.width; ++x)
                dst[x] = src[2 * size_t(inside.x + x)];
        } else {
            std::copy(src + inside.x, src + inside.x + inside.width, dst);
        }
    }
    return out;
}

// An unknown orientation falls back to code 1, which leaves everything unturned.
UprightFrame::UprightFrame(int orientation, int width, int height)
    : m_code(orientation >= 1 && orientation <= 4 ? orientation : 1), m_width(width), m_height(height)
{
}

int UprightFrame::width() const
{
    return m_code == 2 || m_code == 3 ? m_height : m_width;
}

int UprightFrame::height() const
{
    return m_code == 2 || m_code == 3 ? m_width : m_height;
}

// Code 2 (chin right) is undone by a clockwise quarter turn, code 3 (chin left) by a
// counter-clockwise one, code 4 by a half turn.
std::array<int32_t, 4> UprightFrame::rectToUpright(const std::array<int32_t, 4> &r) const
{
    const int W = m_width, H = m_height;
    switch (m_code) {
    case 2:
        // With W = 640 and H = 480, {100, 50, 200, 150} becomes {330, 100, 430, 200}. The old
        // bottom edge gives the new left one, so left stays below right; rectFromUpright gives the
        // first rectangle back.
        return {H - r[3], r[0], H - r[1], r[2]};
    case 3:
        return {r[1], W - r[2], r[3], W - r[0]};
    case 4:
        return {W - r[2], H - r[3], W - r[0], H - r[1]};
    default:
        return r;
    }
}

std::array<int32_t, 4> UprightFrame::rectFromUpright(const std::array<int32_t, 4> &r) const
{
    const int W = m_width, H = m_height;
    switch (m_code) {
    case 2:
        return {r[1], H - r[2], r[3], H - r[0]};
    case 3:
        return {W - r[3], r[0], W - r[1], r[2]};
    case 4:
        return {W - r[2], H - r[3], W - r[0], H - r[1]};
    default:
        return r;
    }
}

Box UprightFrame::boxFromUpright(const Box &b) const
{
    const double W = m_width, H = m_height;
    switch (m_code) {
    case 2:
        return {b.top, H - b.right, b.bottom, H - b.left};
    case 3:
        return {W - b.bottom, b.left, W - b.top, b.right};
    case 4:
        return {W - b.right, H - b.bottom, W - b.left, H - b.top};
    default:
        return b;
    }
}

cv::Point2d UprightFrame::pointFromUpright(const cv::Point2d &p) const
{
    const double W = m_width, H = m_height;
    switch (m_code) {
    case 2:
        // Pixel centres run from 0 to H - 1, hence the extra 1 that the exclusive edges above do
        // without. With H = 480, upright (330, 100) maps to (100, 149), the last row inside a
        // rectangle whose bottom is 150.
        return {p.y, H - 1 - p.x};
    case 3:
        return {W - 1 - p.y, p.x};
    case 4:
        return {W - 1 - p.x, H - 1 - p.y};
    default:
        return p;
    }
}

cv::Mat UprightFrame::turnUpright(const cv::Mat &image) const
{
    cv::Mat out;
    switch (m_code) {
    case 2:
        cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
        return out;
    case 3:
        cv::rotate(image, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        return out;
    case 4:
        cv::rotate(image, out, cv::ROTATE_180);
        return out;
    default:
        return image;
    }
}

// Edges 0 and 200 have centre 100 and half width 100 * 1.35 = 135, giving -35 and 235. The result
// is not clipped to the image. shrunkBox undoes this up to the rounding.
std::array<int32_t, 4> grownRect(const Box &b)
{
    const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const double hw = b.width() / 2 * kBoxGrowth, hh = b.height() / 2 * kBoxGrowth;
    return {int32_t(std::lround(cx - hw)), int32_t(std::lround(cy - hh)), int32_t(std::lround(cx + hw)),
            int32_t(std::lround(cy + hh))};
}

Box shrunkBox(const std::array<int32_t, 4> &r)
{
    const double cx = (double(r[0]) + r[2]) / 2, cy = (double(r[1]) + r[3]) / 2;
    const double hw = (double(r[2]) - r[0]) / 2 / kBoxGrowth, hh = (double(r[3]) - r[1]) / 2 / kBoxGrowth;
    return {cx - hw, cy - hh, cx + hw, cy + hh};
}

// Two 100 x 100 squares shifted by 50 share 5000 of 15000 pixels, giving 0.33, enough for
// suppressed to drop one. Conversion to double comes before subtraction so that extreme
// coordinates cannot overflow.
double overlap(const std::array<int32_t, 4> &a, const std::array<int32_t, 4> &b)
{
    const double w = std::min(a[2], b[2]) - double(std::max(a[0], b[0]));
    const double h = std::min(a[3], b[3]) - double(std::max(a[1], b[1]));
    // Also catches empty rectangles, so the union below is never zero.
    if (w <= 0 || h <= 0)
        return 0;
    const double inter = w * h;
    const double areaA = (double(a[2]) - a[0]) * (double(a[3]) - a[1]);
    const double areaB = (double(b[2]) - b[0]) * (double(b[3]) - b[1]);
    return inter / (areaA + areaB - inter);
}

std::vector<FaceKitBackend::Face> suppressed(std::vector<FaceKitBackend::Face> faces, int maxFaces)
{
    // The stable sort keeps input order between equal scores, which makes the choice repeatable.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const FaceKitBackend::Face &a, const FaceKitBackend::Face &b) { return a.score > b.score; });
    std::vector<FaceKitBackend::Face> kept;
    for (const auto &face : faces) {
        if (int(kept.size()) >= maxFaces)
            break;
        // Compares with kept faces only: a face that overlaps nothing but a dropped one still
        // stays.
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const FaceKitBackend::Face &k) {
            return overlap(k.rect, face.rect) > 0.3;
        });
        if (!duplicate)
            kept.push_back(face);
    }
    return kept;
}

namespace {

// Gives p1 at u = 0 and p2 at u = 1; p0 and p3 only bend the path between them.
cv::Point2d catmullRom(const cv::Point2d &p0, const cv::Point2d &p1, const cv::Point2d &p2,
                       const cv::Point2d &p3, double u)
{
    const double u2 = u * u, u3 = u2 * u;
    return 0.5 * (2 * p1 + (p2 - p0) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u2 +
                  (3 * p1 - p0 - 3 * p2 + p3) * u3);
}

// Position t (0 to n - 1) along the open curve through pts[0 .. n - 1].
cv::Point2d along(const cv::Point2d *pts, int n, double t)
{
    // Needs n of at least 2. The clamp keeps pts[i + 1] in range: t = n - 1 gives the last segment
    // with u = 1, and so the last point itself.
    const int i = std::clamp(int(std::floor(t)), 0, n - 2);
    const double u = t - i;
    if (u <= 0)
        return pts[i];
    if (u >= 1)
        return pts[i + 1];
    // Past the ends the curve continues straight.
    const cv::Point2d p0 = i > 0 ? pts[i - 1] : 2 * pts[0] - pts[1];
    const cv::Point2d p3 = i + 2 < n ? pts[i + 2] : 2 * pts[n - 1] - pts[n - 2];
    return catmullRom(p0, pts[i], pts[i + 1], p3, u);
}

// Halfway between ring[i] and ring[i + 1] on the closed curve through ring[0 .. n - 1].
cv::Point2d halfway(const cv::Point2d *ring, int n, int i)
{
    // Adding n before the modulo keeps the index from going negative at i = 0.
    return catmullRom(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n], ring[(i + 2) % n], 0.5);
}

} // namespace

std::array<cv::Point2d, FK_OUTLINE_POINTS> outlineFrom68(const std::array<cv::Point2d, 68> &d)
{
    std::array<cv::Point2d, FK_OUTLINE_POINTS> o;
    const cv::Point2d *p = d.data();

    // Spreads 19 points over the 17 jaw points; j = 9 gives t = 8, so the chin point is kept
    // exactly.
    for (int j = 0; j <= 18; ++j)
        o[j] = along(p, 17, 16.0 * j / 18);

    cv::Point2d leftEye(0, 0), rightEye(0, 0);
    for (int k = 0; k < 6; ++k) {
        leftEye += d[36 + k] / 6.0;
        rightEye += d[42 + k] / 6.0;
    }
    const cv::Point2d across = rightEye - leftEye;
    const double eyeDistance = std::hypot(across.x, across.y);
    // If both eye centres coincide, a level axis avoids dividing by zero.
    const cv::Point2d side = eyeDistance > 0 ? across / eyeDistance : cv::Point2d(1, 0);
    const cv::Point2d down(-side.y, side.x);

    // Makes a ten-point loop from five brow points: six along the brow, then four back at
    // positions 3.2, 2.4, 1.6 and 0.8, moved down by 9 percent of the eye distance (9 pixels for
    // 100).
    const auto brow = [&](int first, int out) {
        for (int k = 0; k <= 5; ++k)
            o[out + k] = along(p + first, 5, 4.0 * k / 5);
        for (int k = 0; k < 4; ++k)
            o[out + 6 + k] = along(p + first, 5, 4.0 * (4 - k) / 5) + down * (0.09 * eyeDistance);
    };
    brow(17, 19);
    brow(22, 29);

    // Detected points take the even places, curve midpoints the odd ones.
    const auto eye = [&](int first, int out) {
        for (int k = 0; k < 6; ++k) {
            o[out + 2 * k] = d[first + k];
            o[out + 2 * k + 1] = halfway(p + first, 6, k);
        }
    };
    eye(36, 39);
    eye(42, 51);

    o[67] = d[31];
    o[68] = along(p + 31, 5, 4.0 / 3);
    o[69] = along(p + 31, 5, 8.0 / 3);
    o[70] = d[35];
    const cv::Point2d wing = d[35] - d[31];
    const double noseWidth = std::hypot(wing.x, wing.y);
    for (int k = 0; k < 4; ++k) {
        // The half width grows from 0.12 to 0.30 of the nose width, so 4.8 to 12 pixels for 40.
        // The second side is filled from 74 back to 71, so the numbering runs down one side, along
        // the base and up the other.
        const double half = noseWidth * (0.12 + 0.18 * k / 3.0);
        o[63 + k] = d[27 + k] - side * half;
        o[74 - k] = d[27 + k] + side * half;
    }

    for (int k = 0; k < 20; ++k)
        o[75 + k] = d[48 + k];
    return o;
}

} // namespace fk
