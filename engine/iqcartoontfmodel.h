#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string>
#include <vector>

// Cartoon lifestyle by one pass of a TensorFlow graph at the image's own size. Images
// are 8-bit B, G, R; the graph sees R, G, B in -1..1 with 32 edge pixels repeated on
// every side, cut away again afterwards. The caller bounds the size. OpenCV's
// exceptions (unparsable bytes, a graph that rejects its input) reach the caller,
// with dst unwritten.
class IQCartoonTFModel
{
public:
    static constexpr int kBorder = 32;

    IQCartoonTFModel() = default;
    ~IQCartoonTFModel() = default;

    // A graph that parses to nothing leaves dst as it was. Otherwise dst becomes
    // bgr's size (when the graph keeps its input size) and CV_8UC3, in its own memory
    // when it already is.
    void run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst);
    // Both buffers are rows of width * 3 bytes at their own stride, of equal size.
    void run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
             int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    void runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst);
    void runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                     int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // Does nothing for an empty network.
    void runNet(cv::dnn::Net &net, const cv::Mat &bgr, cv::Mat &dst);
    void pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects);

    // The pipeline around the forward pass: the graph's input for bgr, and dst from
    // the graph's output with the border cut away.
    cv::Mat inputBlob(const cv::Mat &bgr) const;
    void outputImage(const cv::Mat &netOutput, cv::Mat &dst) const;
};
