#pragma once

// Images and expectations shared by the network runner and controller tests.

#include "iqbgrdata.h"

#include <QByteArray>
#include <QString>

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

namespace netfix {

// An embedded stand-in network, read the way the controllers read it.
QByteArray resourceModel(const QString &path);
QByteArray retouchModel(const char *name);
QByteArray cartoonModel(const char *name);

inline const uchar *bytesOf(const QByteArray &a)
{
    return reinterpret_cast<const uchar *>(a.constData());
}

cv::Mat flatImage(cv::Size size, cv::Vec3b bgr);
cv::Mat randomImage(cv::Size size, int seed);

using Expectation = std::function<cv::Mat(const cv::Mat &)>;

// expect's result for a flat image of size, built from expect on an image of at most
// 3 x 3: exact for pointwise networks and 3 x 3 kernels, whose result on a flat image
// only depends on whether a pixel lies on the first or last row or column.
cv::Mat flatExpected(cv::Size size, cv::Vec3b bgr, const Expectation &expect);

// Largest difference of two images of one size and type; huge when they differ in either.
double maxDifference(const cv::Mat &a, const cv::Mat &b);

// A buffer of the image's size holding its pixels.
std::unique_ptr<IQBGRData> bufferOf(const cv::Mat &bgr);
cv::Mat viewOf(const IQBGRData &buffer);
// Whether every byte of the buffer is value.
bool holds(const IQBGRData &buffer, uchar value);

// The source through YUYV and back, as a run converts it.
cv::Mat roundTrip(const IQBGRData &source);

} // namespace netfix
