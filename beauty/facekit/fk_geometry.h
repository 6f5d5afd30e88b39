#pragma once

// Geometry and luma access shared by the face kit's backends: quarter-turn frames,
// the 1.35 face box, overlap suppression and the 68-to-95 point conversion.
// C++ only, inside the kit.

#include "fk_backend.h"
#include "fk_records.h"
#include "iqoffscreenimage.h"

#include <opencv2/core.hpp>

#include <array>
#include <vector>

namespace fk {

// Grown face rectangle = detector box scaled by this about its centre.
constexpr double kBoxGrowth = 1.35;

// A box with exclusive right and bottom, in real pixels.
struct Box
{
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};

// The record with width and height rounded down to even, or false when it cannot be
// read (null planes, short pitches, sizes below 2, unknown format; status says which).
bool checkedImage(const IQOffscreenImage *image, IQOffscreenImage &out, int &status);

// The luma of region (image coordinates, may reach outside; zeros there).
cv::Mat lumaCrop(const IQOffscreenImage &image, const cv::Rect &region);

// The frame in which a face of the given orientation code stands upright: the image
// turned by the quarter turn that undoes the code's.
class UprightFrame
{
public:
    UprightFrame(int orientation, int width, int height);

    int width() const;  // of the turned image
    int height() const;
    // Exclusive-edge rectangles, exact in both directions.
    std::array<int32_t, 4> rectToUpright(const std::array<int32_t, 4> &r) const;
    std::array<int32_t, 4> rectFromUpright(const std::array<int32_t, 4> &r) const;
    Box boxFromUpright(const Box &b) const;
    // Pixel-centre coordinates.
    cv::Point2d pointFromUpright(const cv::Point2d &p) const;
    // Turns an image of this orientation upright (a copy; the same Mat for code 1).
    cv::Mat turnUpright(const cv::Mat &image) const;

private:
    int m_code;
    int m_width;
    int m_height;
};

std::array<int32_t, 4> grownRect(const Box &detectorBox);
Box shrunkBox(const std::array<int32_t, 4> &rect);

double overlap(const std::array<int32_t, 4> &a, const std::array<int32_t, 4> &b); // IoU
// Best first; of two faces with IoU above 0.3 the better score stays; at most maxFaces.
std::vector<FaceKitBackend::Face> suppressed(std::vector<FaceKitBackend::Face> faces, int maxFaces);

// The 95 outline points from the predictor's 68 (upright face), table in fk_outline.h.
std::array<cv::Point2d, FK_OUTLINE_POINTS> outlineFrom68(const std::array<cv::Point2d, 68> &d);

} // namespace fk
