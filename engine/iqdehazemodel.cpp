/*
 * Removes haze by sending a BGR picture through an ONNX network once. The byte-model path runs
 * inputBlob, the forward pass and outputImage in turn: shrink if large, add the border, infer, cut
 * the border off, scale back. The pointer forms only wrap caller memory as matrices for the matrix
 * forms, and the file forms hand the work to iqnet with their own pixel limit.
 */
#include "iqdehazemodel.h"

#include "iqnetworkfile.h"
#include "iqnetworkimage.h"

#include <opencv2/imgproc.hpp>

void IQDehazeModel::run(const uchar *model, size_t modelLength, const uchar *src, int srcWidth, int srcHeight,
                        int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    // Equal sizes let runMat write straight into the caller's rows; a matrix of another size would
    // be reallocated and the buffer left unwritten.
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runMat(model, modelLength, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
}

void IQDehazeModel::runMat(const uchar *model, size_t modelLength, const cv::Mat &src, cv::Mat &dst)
{
    const cv::Mat blob = inputBlob(src);
    // Parsed anew on each call and local to it, so concurrent calls share no network state.
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char *>(model), modelLength);
    const cv::Mat output = iqnet::forward(net, blob);
    outputImage(output, src.size(), dst);
}

void IQDehazeModel::pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects)
{
    iqnet::pasteTile(netOutput, result, rects);
}

cv::Mat IQDehazeModel::inputBlob(const cv::Mat &src) const
{
    CV_Assert(src.type() == CV_8UC3);
    const cv::Size size = iqnet::workingSize(src.size(), kPixelLimit);
    cv::Mat working = src;
    if (size != src.size())
        cv::resize(src, working, size, 0, 0, cv::INTER_LINEAR);
    // A 3000 x 2000 picture is over the limit, goes in as 1500 x 1000 and is padded to 1628 x
    // 1128.
    const cv::Size padded(size.width + 2 * kBorder, size.height + 2 * kBorder);
    return iqnet::makeBlob(working, 1.f / 255.f, 0.f, padded, cv::Point(kBorder, kBorder));
}

void IQDehazeModel::outputImage(const cv::Mat &netOutput, cv::Size srcSize, cv::Mat &dst) const
{
    const cv::Size out = iqnet::blobImageSize(netOutput);
    // Inverse of the padding: a 1628 x 1128 output keeps 1500 x 1000 pixels from (64, 64).
    const cv::Rect keep(kBorder, kBorder, out.width - 2 * kBorder, out.height - 2 * kBorder);
    iqnet::keptToSource(netOutput, 255.f, 0.f, keep, srcSize, dst, cv::INTER_LINEAR);
}

void IQDehazeModel::runFromFile(const std::string &modelPath, const uchar *src, int srcWidth, int srcHeight,
                                int srcStride, uchar *dst, int dstWidth, int dstHeight, int dstStride)
{
    CV_CheckEQ(dstWidth, srcWidth, "The destination must have the source's size");
    CV_CheckEQ(dstHeight, srcHeight, "The destination must have the source's size");
    cv::Mat out = iqnet::bgrView(dst, dstWidth, dstHeight, dstStride);
    runMatFromFile(modelPath, iqnet::bgrView(src, srcWidth, srcHeight, srcStride), out);
    // A network output of another size makes out allocate its own memory; this turns that into an
    // exception.
    iqnet::checkWrittenInPlace(out, dst);
}

void IQDehazeModel::runMatFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst)
{
    iqnet::runBytesFromFile(modelPath, src, dst, kFilePixelLimit);
}
