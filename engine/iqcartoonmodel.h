#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string>

// Cartoon portrait by one pass of an ONNX network with a fixed input size. Images are
// 8-bit B, G, R; the network sees R, G, B in -1..1 stretched to its input size, and
// its output is enlarged back to the image's size. OpenCV's exceptions (unparsable
// bytes, a network that rejects its input) reach the caller, with dst unwritten.
class IQCartoonModel
{
public:
    explicit IQCartoonModel(cv::Size input);

    cv::Size inputSize() const { return m_inputSize; }

    // A network that parses to nothing leaves dst as it was. Otherwise dst becomes
    // bgr's size and CV_8UC3, in its own memory when it already is.
    void run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst);
    // Both buffers are rows of width * 3 bytes at their own stride, of equal size.
    void run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
             int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    void runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst);
    void runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                     int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // Does nothing for an empty network.
    void runNet(cv::dnn::Net &net, const cv::Mat &bgr, cv::Mat &dst);

    // The pipeline around the forward pass: the network's input for bgr, and dst
    // (srcSize) from the network's output.
    cv::Mat inputBlob(const cv::Mat &bgr) const;
    void outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const;

private:
    cv::Size m_inputSize;
};
