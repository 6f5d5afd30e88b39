/*
 * Reduces an image to its per-pixel channel minimum, then spreads that minimum over a square
 * window.
 */
#include "darkchannel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

cv::Mat calcMinChannel(const cv::Mat &src)
{
    CV_Assert(!src.empty());
    // Cloned, so that writing to the result leaves src's pixels alone.
    if (src.channels() == 1)
        return src.clone();
    std::vector<cv::Mat> planes;
    cv::split(src, planes);
    cv::Mat result = planes[0].clone();
    for (size_t i = 1; i < planes.size(); ++i)
        cv::min(result, planes[i], result);
    return result;
}

cv::Mat calcDarkChannel(const cv::Mat &src, int r)
{
    const int side = 2 * std::max(r, 0) + 1;
    cv::Mat dark;
    cv::erode(calcMinChannel(src), dark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)));
    return dark;
}
