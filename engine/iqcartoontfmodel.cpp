/*
 * Turns a picture into a cartoon with one pass of a TensorFlow graph, without resizing it. The
 * overloads load the graph from memory or a file and meet in runNet, which pads the picture in
 * inputBlob, runs the graph and cuts the padding off in outputImage. Both of those steps use
 * kBorder, so they must change together. No state is kept between runs, and the graph is parsed
 * each time.
 */
#include "iqcartoontfmodel.h"

#include "iqnetworkimage.h"

#include <opencv2/imgproc.hpp>

namespace {

// Bytes to and from the graph's -1..1.
constexpr float kInScale = 2.f / 255.f;
// Byte 51 becomes 51 * 2 / 255 - 1 = -0.6.
constexpr float kInOffset = -1.f;
// And back again: -0.6 * 127.5 + 127.5 = 51.
constexpr float kOutScale = 127.5f;
constexpr float kOutOffset = 127.5f;

} // namespace

void IQCartoonTFModel::run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst)
{
    // The null pointer and 0 stand for the optional text description of the graph, so the binary
    // model has to be complete by itself.
    cv::dnn::Net net =
        cv::dnn::readNetFromTensorflow(reinterpret_cast<const char *>(model), modelLength, nullptr, 0);
    runNet(net, bgr, dst);
}

void IQCartoonTFModel::run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth,
                           int srcHeight, int srcStride, uchar *dst, int dstWidth, int dstHeight,
                           int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    run(model, modelLength, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    // The result's size follows the graph's output, not dst. A cv::Mat given another size
    // allocates new memory, and the pixels would then miss the caller's rows, hence this check of
    // out against dst.
    iqnet::checkWrittenInPlace(out, dst);
}

void IQCartoonTFModel::runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst)
{
    cv::dnn::Net net = cv::dnn::readNetFromTensorflow(modelPath, std::string());
    runNet(net, bgr, dst);
}

void IQCartoonTFModel::runFromFile(const std::string &modelPath, const uchar *src, int srcWidth,
                                   int srcHeight, int srcStride, uchar *dst, int dstWidth, int dstHeight,
                                   int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runFromFile(modelPath, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    iqnet::checkWrittenInPlace(out, dst);
}

void IQCartoonTFModel::runNet(cv::dnn::Net &net, const cv::Mat &bgr, cv::Mat &dst)
{
    if (net.empty())
        return;
    const cv::Mat blob = inputBlob(bgr);
    const cv::Mat output = iqnet::forward(net, blob);
    outputImage(output, dst);
}

void IQCartoonTFModel::pasteTile(const cv::Mat &netOutput, cv::Mat &result,
                                 const std::vector<cv::Rect> &rects)
{
    iqnet::pasteTile(netOutput, result, rects);
}

cv::Mat IQCartoonTFModel::inputBlob(const cv::Mat &bgr) const
{
    CV_Assert(bgr.type() == CV_8UC3);
    // 32 pixels on every side repeat the edge pixels.
    const cv::Size padded(bgr.cols + 2 * kBorder, bgr.rows + 2 * kBorder);
    // The picture sits at (32, 32) inside the padded input, so a 640 x 480 picture enters the
    // graph as 704 x 544.
    return iqnet::makeBlob(bgr, kInScale, kInOffset, padded, cv::Point(kBorder, kBorder),
                           iqnet::Border::Replicate);
}

void IQCartoonTFModel::outputImage(const cv::Mat &netOutput, cv::Mat &dst) const
{
    const cv::Size out = iqnet::blobImageSize(netOutput);
    // For an output of 704 x 544 this keeps 640 x 480 from (32, 32), the original picture area. A
    // graph that changes the size gives a dst of its output size less 64 each way.
    const cv::Rect keep(kBorder, kBorder, out.width - 2 * kBorder, out.height - 2 * kBorder);
    iqnet::blobToBgr(netOutput, kOutScale, kOutOffset, keep, dst);
}
