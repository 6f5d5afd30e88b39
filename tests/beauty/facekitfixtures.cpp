/*
 * Turns pictures into packed 4:2:2 test images, runs the face detector and the outline fit on
 * them, and checks the order of the fitted points. A picture can go from photo through turned into
 * Yuyv or ColourYuyv, whose record points at bytes held by the object, so the object must outlive
 * the record's use. A rectangle from detect can be handed to fit, and its outline to
 * conventionFault. Orientation codes 2, 3 and 4 stand for the same turns in turned, turnedRect,
 * turnedPoint and conventionFault, so these must change together.
 */
#include "facekitfixtures.h"

#include "fk_detect.h"
#include "fk_outline.h"
#include "testutil.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kitfixture {

Yuyv::Yuyv(const cv::Mat &bgr, bool withChroma)
{
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    const int width = gray.cols, height = gray.rows;
    const int pitch = 2 * width;
    // 128 is neutral chroma, so without the chroma pass below the image is plain grey. Luma is
    // squeezed from 0..255 to 16..235: 255 gives 16 + 219.
    m_bytes.assign(size_t(pitch) * size_t(height), 128);
    for (int y = 0; y < height; ++y) {
        const uint8_t *src = gray.ptr<uint8_t>(y);
        uint8_t *dst = m_bytes.data() + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x)
            dst[2 * x] = uint8_t(16 + src[x] * 219 / 255);
    }
    if (withChroma) {
        // Cb and Cr of each pixel pair, averaged, in video range.
        cv::Mat ycc;
        cv::cvtColor(bgr, ycc, cv::COLOR_BGR2YCrCb);
        for (int y = 0; y < height; ++y) {
            const cv::Vec3b *src = ycc.ptr<cv::Vec3b>(y);
            uint8_t *dst = m_bytes.data() + size_t(y) * size_t(pitch);
            // OpenCV orders the channels Y, Cr, Cb, so index 2 goes to byte 1 and index 1 to byte
            // 3. Neutral 128 stays 128: 128 · 224 / 255 = 112, plus 16. With an odd width the last
            // column has no partner and keeps neutral chroma.
            for (int x = 0; x + 1 < width; x += 2) {
                dst[2 * x + 1] = uint8_t(16 + (src[x][2] + src[x + 1][2]) / 2 * 224 / 255);
                dst[2 * x + 3] = uint8_t(16 + (src[x][1] + src[x + 1][1]) / 2 * 224 / 255);
            }
        }
    }
    m_record.format = IQ_OFFSCREEN_YUYV;
    m_record.width = width;
    m_record.height = height;
    m_record.plane[0] = m_bytes.data();
    m_record.pitch[0] = pitch;
}

ColourYuyv::ColourYuyv(const cv::Mat &bgr)
{
    bytes.assign(size_t(bgr.cols) * 2 * size_t(bgr.rows), 128);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b *row = bgr.ptr<cv::Vec3b>(y);
        uint8_t *dst = bytes.data() + size_t(y) * 2 * bgr.cols;
        for (int x = 0; x < bgr.cols; ++x) {
            const int b = row[x][0], g = row[x][1], r = row[x][2];
            // The weights sum to 220, so white gives (220 · 255 + 128) / 256 = 219, plus 16 = 235.
            dst[2 * x] = uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
            if (x % 2 == 0) {
                // Chroma comes from the even pixel alone, not from an average as in Yuyv. Division
                // rounds towards zero, which a shift would not do: pure red gives -9562 / 256 =
                // -37, so Cb is 91.
                dst[2 * x + 1] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
                dst[2 * x + 3] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
            }
        }
    }
    record.format = IQ_OFFSCREEN_YUYV;
    record.width = bgr.cols;
    record.height = bgr.rows;
    record.plane[0] = bytes.data();
    record.pitch[0] = 2 * bgr.cols;
}

cv::Mat ColourYuyv::lumaPlane() const
{
    cv::Mat m(record.height, record.width, CV_8U);
    for (int y = 0; y < record.height; ++y)
        for (int x = 0; x < record.width; ++x)
            m.at<uint8_t>(y, x) = luma(x, y);
    return m;
}

cv::Mat photo(const char *name)
{
    // BGR888 has the channel order that OpenCV expects.
    const QImage image = QImage(testutil::dataPath(QString::fromLatin1(name))).convertToFormat(QImage::Format_BGR888);
    // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value; the
    // small black picture lets the caller carry on to its own checks.
    EXPECT_FALSE(image.isNull()) << name;
    if (image.isNull())
        return cv::Mat(8, 8, CV_8UC3, cv::Scalar(0));
    // The matrix first wraps the QImage's bytes, which die with the image on return, so clone must
    // copy them. The line length is passed because QImage pads its rows: 5 pixels take 15 bytes
    // but 16 per line.
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()))
        .clone();
}

cv::Mat turned(const cv::Mat &bgr, int orientation)
{
    cv::Mat out;
    if (orientation == 2)
        cv::rotate(bgr, out, cv::ROTATE_90_COUNTERCLOCKWISE);
    else if (orientation == 3)
        cv::rotate(bgr, out, cv::ROTATE_90_CLOCKWISE);
    else if (orientation == 4)
        cv::rotate(bgr, out, cv::ROTATE_180);
    else
        out = bgr.clone();
    return out;
}

// Width and height are those of the picture before the turn. Right and bottom are exclusive, so no
// 1 is subtracted: {10, 20, 30, 50} in a 100 × 80 picture becomes {20, 70, 50, 90} for orientation
// 2.
std::array<int32_t, 4> turnedRect(const std::array<int32_t, 4> &r, int orientation, int width, int height)
{
    // Counter-clockwise: (x, y) -> (y, W - 1 - x); clockwise: (x, y) -> (H - 1 - y, x).
    switch (orientation) {
    case 2:
        return {r[1], width - r[2], r[3], width - r[0]};
    case 3:
        return {height - r[3], r[0], height - r[1], r[2]};
    case 4:
        return {width - r[2], height - r[3], width - r[0], height - r[1]};
    default:
        return r;
    }
}

// A point names a pixel, hence the - 1 that the rectangle lacks: (10, 20) in a 100 × 80 picture
// becomes (59, 10) for orientation 3.
fk_point turnedPoint(const fk_point &p, int orientation, int width, int height)
{
    switch (orientation) {
    case 2:
        return {p.y, width - 1 - p.x};
    case 3:
        return {height - 1 - p.y, p.x};
    case 4:
        return {width - 1 - p.x, height - 1 - p.y};
    default:
        return p;
    }
}

// A failed ASSERT leaves just this function, so a caller that must stop has to check for the fatal
// failure itself.
void requireLandmarkModel()
{
    ASSERT_EQ(fk_landmark_model_load(), FK_MODEL_READY)
        << "the landmark model " << fk_landmark_model_path()
        << " is needed: install the Debian package libdlib-data (scripts/install-deps.sh)";
}

Detection detect(const IQOffscreenImage *image, int orientationMode)
{
    Detection out;
    fk_detector *detector = nullptr;
    out.status = fk_detect_create(nullptr, &detector, orientationMode, 32, 32);
    if (out.status != FK_OK)
        return out;
    int32_t rects[FK_MAX_FACES][4] = {};
    int32_t codes[FK_MAX_FACES] = {};
    // The result points at the two local arrays, so the faces are copied out before returning.
    // Count starts at 0, and the copying does not depend on the status.
    fk_detect_result result{rects, 0, codes};
    out.status = fk_detect_faces(nullptr, detector, image, 1, &result, nullptr, 0, 0, 0);
    for (int i = 0; i < result.count; ++i) {
        out.rects.push_back({rects[i][0], rects[i][1], rects[i][2], rects[i][3]});
        out.codes.push_back(codes[i]);
    }
    fk_detect_destroy(nullptr, detector);
    return out;
}

Fit fit(const IQOffscreenImage *image, const std::array<int32_t, 4> &rect, int orientation)
{
    Fit out;
    for (auto &p : out.outline.points)
        p = {-77, -77}; // must all be overwritten
    // The points start at -77, outside a rectangle with no negative edges, so conventionFault
    // would report one left unwritten.
    out.outline.count = 95;
    fk_fit_state state;
    fk_fit_state_init(&state);
    fk_model_state *model = nullptr;
    fk_outline scratch;
    out.status = fk_outline_fit(&state, image, rect.data(), orientation, 1, &model, &scratch, &out.outline, 0);
    fk_outline_model_free(nullptr, &model);
    return out;
}

// Returns the text of all the broken rules, empty when the outline keeps them.
std::string conventionFault(const fk_outline &o, int orientation, const std::array<int32_t, 4> &rect)
{
    // The face's own right and down directions in the image.
    int rx = 1, ry = 0, dx = 0, dy = 1;
    if (orientation == 2) {
        rx = 0, ry = -1, dx = 1, dy = 0;
    } else if (orientation == 3) {
        rx = 0, ry = 1, dx = -1, dy = 0;
    } else if (orientation == 4) {
        rx = -1, ry = 0, dx = 0, dy = -1;
    }
    // u grows to the face's right and v towards its chin, so one set of checks serves all
    // orientations. For orientation 2 the point (40, 70) has u = -70 and v = 40.
    const auto u = [&](int i) { return o.points[i].x * rx + o.points[i].y * ry; };
    const auto v = [&](int i) { return o.points[i].x * dx + o.points[i].y * dy; };
    const auto meanV = [&](int first, int last) {
        double sum = 0;
        for (int i = first; i <= last; ++i)
            sum += v(i);
        return sum / (last - first + 1);
    };
    std::ostringstream fault;
    const auto check = [&](bool ok, const char *what) {
        if (!ok)
            fault << what << "; ";
    };
    for (int i = 0; i < FK_OUTLINE_POINTS; ++i) {
        const fk_point &p = o.points[i];
        if (p.x < rect[0] || p.x >= rect[2] || p.y < rect[1] || p.y >= rect[3])
            fault << "point " << i << " (" << p.x << ", " << p.y << ") outside the rectangle; ";
    }
    check(u(0) < u(9) && u(9) < u(18), "contour runs left to right through the chin");
    check(u(3) < u(9) && u(9) < u(15), "sides 3 and 15 beside the chin");
    int lowest = 0;
    for (int i = 0; i <= 18; ++i)
        lowest = v(i) > v(lowest) ? i : lowest;
    // Point 8 or 10 may be the lowest instead, but by no more than 2 pixels.
    check(std::abs(lowest - 9) <= 1 && v(9) >= v(lowest) - 2, "9 is the chin");
    check(u(19) < u(24) && u(29) < u(34), "eyebrows run left to right");
    check(meanV(19, 24) < meanV(25, 28) && meanV(29, 34) < meanV(35, 38), "eyebrow upper edge above lower");
    check(meanV(19, 28) < meanV(39, 50) && meanV(29, 38) < meanV(51, 62), "eyebrows above the eyes");
    check(u(39) < u(45) && u(45) < u(51) && u(51) < u(57), "eye corners 39 outer, 45 and 51 inner, 57 outer");
    check(v(42) < v(48) && v(54) < v(60), "upper lids above lower lids");
    // The nose's left end may lie left of the inner eye corner 45, by less than the gap between
    // the inner corners. With corners at 100 and 130, point 67 must lie beyond 70.
    check(u(67) < u(70) && u(45) < u(67) + (u(51) - u(45)) && u(70) < u(57), "nose base 67 to 70");
    check(meanV(39, 62) < v(68) && v(68) < v(78), "nose between eyes and mouth");
    check(u(75) < u(78) && u(78) < u(81), "lip corners 75 left, 81 right");
    check(v(78) < v(84) && v(89) < v(93), "top lip middles above bottom");
    check(v(84) < v(9), "chin below the mouth");
    return fault.str();
}

cv::Point2d at(const fk_outline &o, int i)
{
    return {double(o.points[i].x), double(o.points[i].y)};
}

// Both ends are included, so last must not be less than first.
cv::Point2d mean(const fk_outline &o, int first, int last)
{
    cv::Point2d m(0, 0);
    for (int i = first; i <= last; ++i)
        m += at(o, i);
    return m / double(last - first + 1);
}

// Sorts its own copy, so the caller's order stays. An empty list gives 0, and {9, 1, 4, 2} gives
// (2 + 4) / 2 = 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace kitfixture
