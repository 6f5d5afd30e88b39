/*
 * Makes the inputs of the network tests and the images their results are held against. Model bytes
 * are read from Qt resources, and pixels pass between cv::Mat, which the expectations compute on,
 * and IQBGRData, which the engine code takes. bufferOf copies pixels into a new buffer, while
 * viewOf borrows them, so a view must not outlive its buffer.
 */
#include "networkfixtures.h"

#include "iqimageconversion.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace netfix {

QByteArray resourceModel(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray retouchModel(const char *name)
{
    return resourceModel(QStringLiteral(":/ai/retouch/retouchmodels/") + QLatin1String(name));
}

QByteArray cartoonModel(const char *name)
{
    return resourceModel(QStringLiteral(":/ai/cartoon/cartoonmodels/") + QLatin1String(name));
}

cv::Mat flatImage(cv::Size size, cv::Vec3b bgr)
{
    return cv::Mat(size, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
}

cv::Mat randomImage(cv::Size size, int seed)
{
    cv::Mat image(size, CV_8UC3);
    // The state depends on seed alone, so a test sees the same picture in each run: seed 3 gives
    // 23758, and seed 0 still gives a nonzero state, 1.
    cv::RNG rng(uint64_t(seed) * 7919 + 1);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

cv::Mat flatExpected(cv::Size size, cv::Vec3b bgr, const Expectation &expect)
{
    const cv::Size small(std::min(size.width, 3), std::min(size.height, 3));
    const cv::Mat cells = expect(flatImage(small, bgr));
    // A side of one pixel leaves the inner range empty and lets first and last coincide; a side of
    // 30 splits into 0, 1 to 28, and 29.
    cv::Mat out(size, CV_8UC3);
    // First, inner and last rows (columns) take the small result's first, middle and last.
    const cv::Range rows[3] = {{0, 1}, {1, std::max(1, size.height - 1)}, {size.height - 1, size.height}};
    const cv::Range cols[3] = {{0, 1}, {1, std::max(1, size.width - 1)}, {size.width - 1, size.width}};
    const int cellRow[3] = {0, small.height / 2, small.height - 1};
    const int cellCol[3] = {0, small.width / 2, small.width - 1};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (rows[r].empty() || cols[c].empty())
                continue;
            const cv::Vec3b v = cells.at<cv::Vec3b>(cellRow[r], cellCol[c]);
            out(rows[r], cols[c]).setTo(cv::Scalar(v[0], v[1], v[2]));
        }
    return out;
}

double maxDifference(const cv::Mat &a, const cv::Mat &b)
{
    // cv::norm throws on images that do not match, so the mismatch is answered first, with a
    // number beyond what two bytes can differ by.
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    if (a.empty())
        return 0;
    return cv::norm(a, b, cv::NORM_INF);
}

std::unique_ptr<IQBGRData> bufferOf(const cv::Mat &bgr)
{
    auto buffer = IQBGRData::create(bgr.cols, bgr.rows);
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(buffer->data + size_t(y) * buffer->stride, bgr.ptr(y), size_t(bgr.cols) * 3);
    return buffer;
}

cv::Mat viewOf(const IQBGRData &buffer)
{
    return cv::Mat(buffer.height, buffer.width, CV_8UC3, buffer.data, size_t(buffer.stride));
}

bool holds(const IQBGRData &buffer, uchar value)
{
    for (size_t i = 0; i < buffer.byteCount(); ++i)
        if (buffer.data[i] != value)
            return false;
    return true;
}

cv::Mat roundTrip(const IQBGRData &source)
{
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, source.width, source.height));
    bgrToOffscreen(&source, yuyv.get());
    auto back = IQBGRData::create(source.width, source.height);
    offscreenToBGR(yuyv.get(), back.get());
    // The view points into back, which is freed on return, hence the clone.
    return viewOf(*back).clone();
}

} // namespace netfix
