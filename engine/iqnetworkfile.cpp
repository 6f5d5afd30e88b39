#include "iqnetworkfile.h"

#include "iqnetworkimage.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

namespace iqnet {

void runBytesFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst, int64_t limit)
{
    CV_Assert(src.type() == CV_8UC3);
    const cv::Size size = workingSize(src.size(), limit);
    cv::Mat working = src;
    if (size != src.size())
        cv::resize(src, working, size, 0, 0, cv::INTER_LINEAR);
    // makeBlob puts R, G, B in the planes itself: the RGB conversion of the image
    // and the blob without a channel swap in one step.
    const cv::Mat blob = makeBlob(working, 1.f, 0.f, size);
    cv::dnn::Net net = cv::dnn::readNetFromONNX(modelPath);
    const cv::Mat output = forward(net, blob);
    const cv::Size out = blobImageSize(output);
    const cv::Size target = size != src.size() ? src.size() : out;
    keptToSource(output, 1.f, 0.f, cv::Rect(cv::Point(), out), target, dst, cv::INTER_LINEAR);
}

} // namespace iqnet
