#pragma once

#include <opencv2/core.hpp>

// Single-channel matrix of the per-pixel minimum over src's channels (of src's depth).
// Raises cv::Exception for an empty source.
cv::Mat calcMinChannel(const cv::Mat &src);

// calcMinChannel(src) eroded with a (2r + 1) x (2r + 1) rectangle (the border counts as
// the largest value); r below 0 counts as 0.
cv::Mat calcDarkChannel(const cv::Mat &src, int r);
