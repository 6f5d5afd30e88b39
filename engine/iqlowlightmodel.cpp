/*
 * Runs a network on an 8-bit BGR image and writes a result of the same size. The image is shrunk
 * to a pixel limit where needed, padded and turned into a blob; after the forward pass the padding
 * is cut off and the rest scaled back to the source's size. The raw-pointer entry points check the
 * sizes, wrap the buffers in cv::Mat views and pass them to the cv::Mat versions. The file
 * variants leave the whole job to iqnet::runBytesFromFile with a pixel limit of their own.
 */
#include "iqlowlightmodel.h"

#include "iqnetworkfile.h"
#include "iqnetworkimage.h"

#include <opencv2/imgproc.hpp>

void IQLowlightModel::run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth,
                          int srcHeight, int srcStride, uchar *dst, int dstWidth, int dstHeight,
                          int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runMat(model, modelLength, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
}

void IQLowlightModel::runMat(const uchar *model, size_t modelLength, const cv::Mat &src, cv::Mat &dst)
{
    const cv::Mat blob = inputBlob(src);
    // The network is parsed from the bytes on each call, so nothing is kept between runs.
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char *>(model), modelLength);
    const cv::Mat output = iqnet::forward(net, blob);
    outputImage(output, src.size(), dst);
}

void IQLowlightModel::pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects)
{
    iqnet::pasteTile(netOutput, result, rects);
}

cv::Mat IQLowlightModel::inputBlob(const cv::Mat &src) const
{
    CV_Assert(src.type() == CV_8UC3);
    const cv::Size size = iqnet::workingSize(src.size(), kPixelLimit);
    cv::Mat working = src;
    if (size != src.size())
        cv::resize(src, working, size, 0, 0, cv::INTER_LINEAR);
    // Black rows and columns at the bottom and right; never none.
    const cv::Size padded(size.width + kSideMultiple - size.width % kSideMultiple,
                          size.height + kSideMultiple - size.height % kSideMultiple);
    // With a side multiple of 32, for example, a width of 100 is padded to 128 and a width of 128
    // to 160.
    return iqnet::makeBlob(working, 1.f / 255.f, 0.f, padded);
}

void IQLowlightModel::outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const
{
    // Must give the same size as in inputBlob, because the rectangle at the origin selects the
    // unpadded part of the output.
    const cv::Size size = iqnet::workingSize(srcSize, kPixelLimit);
    iqnet::keptToSource(netOutput, 255.f, 0.f, cv::Rect(cv::Point(), size), srcSize, dst, cv::INTER_LINEAR);
}

void IQLowlightModel::runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                                  int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    // out is a view of the caller's memory. Had the call given it a new buffer, dst would stay
    // unwritten, hence the check afterwards.
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runMatFromFile(modelPath, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    iqnet::checkWrittenInPlace(out, dst);
}

void IQLowlightModel::runMatFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst)
{
    iqnet::runBytesFromFile(modelPath, src, dst, kFilePixelLimit);
}
