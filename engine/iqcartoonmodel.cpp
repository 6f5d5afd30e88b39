/*
 * Turns a picture into a cartoon with one forward pass of an ONNX network. The entry points differ
 * in where the network and the pixels come from; those taking raw pointers wrap the rows in
 * cv::Mat views and call the others. A parsed network goes to runNet, which chains inputBlob, the
 * pass and outputImage. The network is parsed again at each run, as the object keeps only the
 * input size.
 */
#include "iqcartoonmodel.h"

#include "iqnetworkimage.h"

#include <opencv2/imgproc.hpp>

namespace {

// Bytes to and from the network's -1..1.
constexpr float kInScale = 2.f / 255.f;
// Byte 0 becomes -1 and byte 255 becomes 255 * 2 / 255 - 1 = 1.
constexpr float kInOffset = -1.f;
// The inverse: -1 gives -127.5 + 127.5 = 0, and 1 gives 255.
constexpr float kOutScale = 127.5f;
constexpr float kOutOffset = 127.5f;

} // namespace

IQCartoonModel::IQCartoonModel(cv::Size input) : m_inputSize(input) {}

void IQCartoonModel::run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst)
{
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char *>(model), modelLength);
    if (!net.empty())
        runNet(net, bgr, dst);
}

void IQCartoonModel::run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth,
                         int srcHeight, int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    // out is a view of the caller's rows, so a result of the same size and type lands in them
    // directly; the size checks above keep that true.
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    run(model, modelLength, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
}

void IQCartoonModel::runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst)
{
    cv::dnn::Net net = cv::dnn::readNetFromONNX(modelPath);
    runNet(net, bgr, dst);
}

void IQCartoonModel::runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                                 int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runFromFile(modelPath, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
}

void IQCartoonModel::runNet(cv::dnn::Net &net, const cv::Mat &bgr, cv::Mat &dst)
{
    if (net.empty())
        return;
    // dst is first touched in outputImage, so an exception from the blob or the pass leaves it as
    // it was.
    const cv::Mat blob = inputBlob(bgr);
    const cv::Mat output = iqnet::forward(net, blob);
    outputImage(output, bgr.size(), dst);
}

cv::Mat IQCartoonModel::inputBlob(const cv::Mat &bgr) const
{
    CV_Assert(bgr.type() == CV_8UC3);
    // Mapped to -1..1 and stretched to the input size whatever the aspect.
    return iqnet::makeStretchedBlob(bgr, kInScale, kInOffset, m_inputSize);
}

void IQCartoonModel::outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const
{
    // The whole output is kept, whatever its size, and resized to srcSize, which undoes the
    // stretch: a 500 x 500 output for a 1000 x 750 source grows 2 times across and 1.5 times down.
    const cv::Size out = iqnet::blobImageSize(netOutput);
    iqnet::keptToSource(netOutput, kOutScale, kOutOffset, cv::Rect(cv::Point(), out), srcSize, dst,
                        cv::INTER_CUBIC);
}
