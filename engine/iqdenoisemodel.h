#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

// Noise reduction by one pass of an ONNX network given as bytes; used by AI Retouch
// and by batch noise reduction. Images are 8-bit B, G, R; the network sees R, G, B in
// 0..1 at the image's size. Stateless: any number of calls may run at once.
// OpenCV's exceptions (unparsable bytes, a network that rejects its input) reach the
// caller, with dst unwritten.
class IQDenoiseModel
{
public:
    // Above this many pixels the image is halved once before the network.
    static constexpr int64_t kPixelLimit = 4000000;

    IQDenoiseModel() = default;
    ~IQDenoiseModel() = default;

    // Both buffers are rows of width * 3 bytes at their own stride (a BGR888 QImage's
    // padded rows are fine), of equal size.
    void run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
             int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // dst becomes src's size and CV_8UC3, in its own memory when it already is.
    void runMat(const uchar *model, size_t modelLength, const cv::Mat &src, cv::Mat &dst);

    // The pipeline around the forward pass: the network's input for src, and dst
    // (src's size) from the network's output for that input.
    cv::Mat inputBlob(const cv::Mat &src) const;
    void outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const;

    // run and runMat with the network read from a file.
    void runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                     int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    void runMatFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst);
};
