#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

// Style transfer by one pass of an ONNX network at the image's own size. Images are
// 8-bit B, G, R; the network sees R, G, B in 0..255 and its output is clamped to
// 0..255. The caller bounds the size. OpenCV's exceptions (unparsable or empty bytes,
// a network that rejects its input) reach the caller, with dst unwritten.
class IQStyleModel
{
public:
    // runFromFile halves images above this many pixels.
    static constexpr int64_t kFilePixelLimit = 1440000;

    IQStyleModel() = default;
    ~IQStyleModel() = default;

    // dst becomes the network output's size (bgr's, for a network that keeps it) and
    // CV_8UC3, in its own memory when it already is.
    void run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst);
    // Both buffers are rows of width * 3 bytes at their own stride, of equal size.
    void run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
             int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // The network read from a file; the image halved once above kFilePixelLimit and
    // the result enlarged back to bgr's size.
    void runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst);
    void runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                     int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);

    // The pipeline around the forward pass: the network's input for bgr, and dst
    // from the network's output.
    cv::Mat inputBlob(const cv::Mat &bgr) const;
    void outputImage(const cv::Mat &netOutput, cv::Mat &dst) const;
};
