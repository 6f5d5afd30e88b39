#pragma once

// The photo the face controller tests retouch: a real picture, so that a pass that does
// nothing or works on the wrong pixels shows.
#include "testutil.h"

#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace facetest {

// fruits.jpg at 1280 × 640, B, G, R.
inline cv::Mat photo1280x640()
{
    const QImage image = QImage(testutil::dataPath("fruits.jpg")).convertToFormat(QImage::Format_BGR888);
    const cv::Mat view(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                       size_t(image.bytesPerLine()));
    cv::Mat out;
    cv::resize(view, out, cv::Size(1280, 640), 0, 0, cv::INTER_CUBIC);
    return out;
}

} // namespace facetest
