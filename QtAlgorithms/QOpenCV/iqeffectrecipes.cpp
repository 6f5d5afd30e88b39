/*
 * Builds layered picture effects by chaining the filters of iqcvutils with a few OpenCV calls. In
 * a chain the first step reads src and writes dst, and the later ones rework dst, so rounding to
 * bytes happens between steps and their order is part of the result. Denoising, oil painting and
 * detail enhancement read from a clone when source and destination are the same buffer. Detail
 * enhancement also splits large pictures into overlapping row bands, which bounds the memory of
 * one filter call.
 */
#include "iqeffectrecipes.h"

#include "iqcvutils.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/xphoto/oilpainting.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The photo module's filters read from a copy so that dst may be their source.
void denoiseColour(cv::Mat &img)
{
    const cv::Mat input = img.clone();
    cv::fastNlMeansDenoisingColored(input, img, 5, 3, 7, 21);
}

// The matrix sends x to x + dx, so a negative dx moves the plane left. Pixels pushed over the edge
// are lost and the strip left free becomes 0.
cv::Mat shifted(const cv::Mat &plane, float dx)
{
    const cv::Mat m = (cv::Mat_<float>(2, 3) << 1, 0, dx, 0, 1, 0);
    cv::Mat out;
    cv::warpAffine(plane, out, m, plane.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

} // namespace

void enhanceDetailInBands(const cv::Mat &src, cv::Mat &dst, int bands, int overlap)
{
    CV_Assert(src.type() == CV_8UC3 && !src.empty() && bands >= 1 && overlap >= 0);
    // With more bands than rows some would be empty; capped, a band has at least one row.
    bands = std::min(bands, src.rows);
    // The filter reads from a copy when dst is its source.
    const cv::Mat input = src.data == dst.data ? src.clone() : src;
    if (bands == 1) {
        cv::detailEnhance(input, dst, kDetailSigmaS, kDetailSigmaR);
        return;
    }
    dst.create(src.size(), CV_8UC3);
    cv::Mat filtered;
    for (int band = 0; band < bands; ++band) {
        // The end of one band is computed exactly as the start of the next, so no row is missed or
        // done twice: 1000 rows in 3 bands split at 333 and 666.
        const int top = int(int64_t(src.rows) * band / bands);
        const int bottom = int(int64_t(src.rows) * (band + 1) / bands);
        const int from = std::max(0, top - overlap);
        const int to = std::min(src.rows, bottom + overlap);
        cv::detailEnhance(input.rowRange(from, to), filtered, kDetailSigmaS, kDetailSigmaR);
        // Skips the rows borrowed from above, which the first band lacks. With overlap 256, band
        // 333 to 666 of 1000 rows is filtered as 77 to 922 and its own rows sit at 256 to 589.
        filtered.rowRange(top - from, bottom - from).copyTo(dst.rowRange(top, bottom));
    }
}

int detailBands(int width, int height)
{
    const int64_t pixels = int64_t(width) * height;
    if (pixels <= kDetailBandPixels || height < 2 * kDetailMinBandRows)
        return 1;
    // Rounded up, so 7000000 pixels ask for 3 bands. The height test above keeps the last limit at
    // 2 or more.
    const int64_t wanted = (pixels + kDetailBandPixels - 1) / kDetailBandPixels;
    return int(std::min<int64_t>({wanted, kDetailMaxBands, height / kDetailMinBandRows}));
}

void enhanceDetail(const cv::Mat &src, cv::Mat &dst)
{
    enhanceDetailInBands(src, dst, detailBands(src.cols, src.rows), kDetailOverlap);
}

void vivid(const cv::Mat &src, cv::Mat &dst)
{
    adjustSaturation(src, dst, 25);
    adjustBrightness(dst, dst, 10);
    adjustContrast(dst, dst, 30);
    sharpen(dst, dst, 30, 0);
    adjustShadow(dst, dst, -5);
    adjustHighlight(dst, dst, 15);
}

void superNature(const cv::Mat &src, cv::Mat &dst)
{
    claheLab(src, dst, 4.0, cv::Size(8, 8));
    equalizeJoint(dst, dst);
    adjustSaturation(dst, dst, 30);
    denoiseColour(dst);
}

void oldPhoto(const cv::Mat &src, cv::Mat &dst)
{
    adjustBrightness(src, dst, -20);
    adjustHighlight(dst, dst, -20);
    addNoise(dst, dst, 25);
    sepia(dst, dst);
}

void oilPaint(const cv::Mat &src, cv::Mat &dst, int size)
{
    CV_Assert(src.type() == CV_8UC3);
    if (src.data == dst.data) {
        const cv::Mat input = src.clone();
        cv::xphoto::oilPainting(input, dst, size, 1, cv::COLOR_BGR2Lab);
    } else {
        cv::xphoto::oilPainting(src, dst, size, 1, cv::COLOR_BGR2Lab);
    }
}

void pencilSketch(const cv::Mat &src, cv::Mat &dst)
{
    CV_Assert(src.type() == CV_8UC3);
    cv::Mat gray, blurred, q, a;
    cv::cvtColor(src, gray, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(gray, blurred, cv::Size(15, 15), 0, 0, cv::BORDER_DEFAULT);
    cv::divide(gray, blurred, q, 255.0);
    // A pixel equal to its blurred surroundings ends white, a darker one grey: grey 120 over blur
    // 200 gives q 153, inverse 102, a 130 and sketch 125.
    cv::Mat inverse = 255 - q;
    cv::divide(inverse, blurred, a, 255.0);
    cv::Mat sketch = 255 - a;
    dst.create(src.size(), src.type());
    cv::cvtColor(sketch, dst, cv::COLOR_GRAY2BGR);
}

void detailGrey(const cv::Mat &src, cv::Mat &dst)
{
    claheLab(src, dst, 2.0, cv::Size(8, 8));
    adjustHighlight(dst, dst, 10);
    adjustShadow(dst, dst, 10);
    sharpen(dst, dst, 10, 0);
    denoiseColour(dst);
    toGrey(dst, dst);
}

void superBlackWhite(const cv::Mat &src, cv::Mat &dst)
{
    claheLab(src, dst, 3.0, cv::Size(8, 8));
    enhanceDetail(dst, dst);
    adjustHighlight(dst, dst, 30);
    adjustShadow(dst, dst, 10);
    sharpen(dst, dst, 10, 0);
    denoiseColour(dst);
    toGrey(dst, dst);
}

void colorSuperimpose(const cv::Mat &src, cv::Mat &dst)
{
    CV_Assert(src.type() == CV_8UC3);
    std::vector<cv::Mat> planes;
    cv::split(src, planes);
    const int cols = src.cols;
    const float s = cols >= 3001 ? 100.0f : cols >= 1000 ? 55.0f : 25.0f;
    // Green stays in place, so the left s columns have no blue and the right s columns no red.
    planes[0] = shifted(planes[0], s);
    planes[2] = shifted(planes[2], -s);
    dst.create(src.size(), src.type());
    cv::merge(planes, dst);
}

void coolContrast(const cv::Mat &src, cv::Mat &dst)
{
    adjustContrast(src, dst, 25);
    adjustBrightness(dst, dst, -30);
    adjustHighlight(dst, dst, 20);
    sharpen(dst, dst, 50, 0);
    adjustSaturation(dst, dst, 20);
    shiftTemperature(dst, dst, -20);
}
