#pragma once

#include "fk_records.h"
#include "iqoffscreenimage.h"

#include <opencv2/core.hpp>

#include <QString>

#include <array>
#include <vector>

namespace kitfixture {

// A packed YUYV record owning its bytes: luma from the picture, and neutral chroma
// unless the picture's own chroma is asked for.
class Yuyv
{
public:
    explicit Yuyv(const cv::Mat &bgr, bool withChroma = false);
    Yuyv(const Yuyv &) = delete;
    Yuyv &operator=(const Yuyv &) = delete;
    const IQOffscreenImage *record() const { return &m_record; }
    IQOffscreenImage *record() { return &m_record; }
    int width() const { return m_record.width; }
    int height() const { return m_record.height; }

private:
    std::vector<uint8_t> m_bytes;
    IQOffscreenImage m_record{};
};

// BGR to YUYV with BT.601 limited-range coefficients: the region library needs the
// skin's colour.
struct ColourYuyv
{
    std::vector<uint8_t> bytes;
    IQOffscreenImage record{};
    explicit ColourYuyv(const cv::Mat &bgr);
    ColourYuyv(const ColourYuyv &other) : bytes(other.bytes), record(other.record)
    {
        record.plane[0] = bytes.data();
    }
    ColourYuyv &operator=(const ColourYuyv &) = delete;
    uint8_t &luma(int x, int y) { return bytes[size_t(y) * record.pitch[0] + 2 * size_t(x)]; }
    uint8_t luma(int x, int y) const { return bytes[size_t(y) * record.pitch[0] + 2 * size_t(x)]; }
    cv::Mat lumaPlane() const;
};

// A photo of tests/data as BGR; fails the calling test when it cannot be read.
cv::Mat photo(const char *name);
// The picture turned so that an upright face in it gets the code (2 chin right,
// 3 chin left, 4 upside down).
cv::Mat turned(const cv::Mat &bgr, int orientation);
// An upright rectangle or point of the picture, where it lies in turned(picture, code).
std::array<int32_t, 4> turnedRect(const std::array<int32_t, 4> &r, int orientation, int width, int height);
fk_point turnedPoint(const fk_point &p, int orientation, int width, int height);

// Fails the calling test, naming the package, when the landmark model cannot be used.
void requireLandmarkModel();

struct Detection
{
    int status = 0;
    std::vector<std::array<int32_t, 4>> rects;
    std::vector<int> codes;
};
Detection detect(const IQOffscreenImage *image, int orientationMode);

struct Fit
{
    int status = 0;
    fk_outline outline{};
};
Fit fit(const IQOffscreenImage *image, const std::array<int32_t, 4> &rect, int orientation);

// Checks the outline's point conventions for a face of the orientation: groups run
// left to right in the face's upright view, the lid and lip middles and the chin lie
// where they belong, and every point is inside rect. Returns "" or what failed.
std::string conventionFault(const fk_outline &outline, int orientation, const std::array<int32_t, 4> &rect);

// Point i of the outline, and the mean of its points first to last.
cv::Point2d at(const fk_outline &o, int i);
cv::Point2d mean(const fk_outline &o, int first, int last);

// A dark spot put on a picture: its centre and radius in pixels.
struct Spot
{
    cv::Point2d c;
    double radius;
};

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> v);

} // namespace kitfixture
