#pragma once

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

// Haze removal by one pass of an ONNX network given as bytes. Images are 8-bit
// B, G, R; the network sees R, G, B in 0..1 inside a black border of 64 pixels.
// Stateless: any number of calls may run at once. OpenCV's exceptions (unparsable
// bytes, a network that rejects its input) reach the caller, with dst unwritten.
class IQDehazeModel
{
public:
    // Above this many pixels the image is halved once before the network.
    static constexpr int64_t kPixelLimit = 5760000;
    static constexpr int kBorder = 64;

    IQDehazeModel() = default;
    ~IQDehazeModel() = default;

    // Both buffers are rows of width * 3 bytes at their own stride, of equal size.
    void run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
             int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // dst becomes src's size and CV_8UC3, in its own memory when it already is.
    void runMat(const uchar *model, size_t modelLength, const cv::Mat &src, cv::Mat &dst);
    void pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects);

    // The pipeline around the forward pass: the network's input for src, and dst
    // (src's size) from the network's output for that input.
    cv::Mat inputBlob(const cv::Mat &src) const;
    void outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const;

    // The file-path forms keep the network's byte range: R, G, B in 0..255 at the
    // image's own size with no border, halved once above kFilePixelLimit pixels and
    // enlarged back to src's size. An image not halved comes back at the network
    // output's size; runFromFile throws when that is not the buffers'.
    static constexpr int64_t kFilePixelLimit = 1440000;
    void runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                     int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    void runMatFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst);
};
