/*
 * Passes an 8-bit BGR image through an ONNX network in three steps: inputBlob checks and converts
 * the image, iqnet::forward runs the network, and the output blob is turned back into BGR pixels.
 * The raw-buffer overloads wrap the caller's rows as matrix views, hand them to the matrix
 * overloads and then check where the result landed. A network is built for each call, so no state
 * passes between runs.
 */
#include "iqstylemodel.h"

#include "iqnetworkimage.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

void IQStyleModel::run(const uchar *model, size_t modelLength, const cv::Mat &bgr, cv::Mat &dst)
{
    const cv::Mat blob = inputBlob(bgr);
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char *>(model), modelLength);
    const cv::Mat output = iqnet::forward(net, blob);
    outputImage(output, dst);
}

void IQStyleModel::run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
                       int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    run(model, modelLength, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    // OpenCV gives a matrix new memory when its size or type has to change, so a network whose
    // output differs in size from the input would leave the caller's buffer unfilled; comparing
    // out with dst catches that.
    iqnet::checkWrittenInPlace(out, dst);
}

void IQStyleModel::runFromFile(const std::string &modelPath, const cv::Mat &bgr, cv::Mat &dst)
{
    CV_Assert(bgr.type() == CV_8UC3);
    const cv::Size size = iqnet::workingSize(bgr.size(), kFilePixelLimit);
    // Shares bgr's pixels; the resize below allocates new ones because the size differs, so the
    // caller's image stays unaltered.
    cv::Mat working = bgr;
    if (size != bgr.size())
        cv::resize(bgr, working, size, 0, 0, cv::INTER_LINEAR);
    const cv::Mat blob = inputBlob(working);
    cv::dnn::Net net = cv::dnn::readNetFromONNX(modelPath);
    const cv::Mat output = iqnet::forward(net, blob);
    const cv::Size out = iqnet::blobImageSize(output);
    // A shrunk image is brought back to bgr's size; an image used as it is takes whatever size the
    // network produced.
    const cv::Size target = size != bgr.size() ? bgr.size() : out;
    iqnet::keptToSource(output, 1.f, 0.f, cv::Rect(cv::Point(), out), target, dst, cv::INTER_LINEAR);
}

void IQStyleModel::runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                               int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runFromFile(modelPath, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    iqnet::checkWrittenInPlace(out, dst);
}

cv::Mat IQStyleModel::inputBlob(const cv::Mat &bgr) const
{
    CV_Assert(bgr.type() == CV_8UC3);
    return iqnet::makeBlob(bgr, 1.f, 0.f, bgr.size());
}

void IQStyleModel::outputImage(const cv::Mat &netOutput, cv::Mat &dst) const
{
    const cv::Size out = iqnet::blobImageSize(netOutput);
    iqnet::blobToBgr(netOutput, 1.f, 0.f, cv::Rect(cv::Point(), out), dst);
}
