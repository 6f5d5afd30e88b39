#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace cvtest {

// Deterministic BGR image whose three channels differ from each other and from pixel to
// pixel, with smooth areas and edges.
inline cv::Mat pattern(int width, int height)
{
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto *row = m.ptr<cv::Vec3b>(y);
        for (int x = 0; x < width; ++x) {
            const bool block = ((x / 8) + (y / 8)) % 2 == 0;
            row[x] = cv::Vec3b(uchar((x * 7 + y * 3) & 0xff), uchar((x * 13 + y * 29 + 40) & 0xff),
                               uchar(block ? 200 - (x + y) % 60 : 30 + (x * y) % 50));
        }
    }
    return m;
}

// A header over a buffer with padding after every row, filled with a copy of image.
struct PaddedImage
{
    explicit PaddedImage(const cv::Mat &image, int padding = 7)
        : buffer(size_t(image.rows) * size_t(image.cols * 3 + padding), uchar(0xA5)),
          mat(image.rows, image.cols, CV_8UC3, buffer.data(), size_t(image.cols * 3 + padding))
    {
        image.copyTo(mat);
    }
    std::vector<uchar> buffer;
    cv::Mat mat;
};

inline int differingPixels(const cv::Mat &a, const cv::Mat &b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

// "x,y" of the first byte where a and b differ, or "" when equal.
inline std::string firstDifference(const cv::Mat &a, const cv::Mat &b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return "size or type";
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols * a.channels(); ++x)
            if (a.ptr(y)[x] != b.ptr(y)[x])
                return std::to_string(x / a.channels()) + "," + std::to_string(y);
    return "";
}

} // namespace cvtest
