#pragma once

// Steps shared by the network runners: 8-bit B, G, R images into and out of
// 1 x 3 x H x W float blobs whose planes are R, G, B, and one forward pass.
// Every function may be called from any thread; OpenCV's exceptions pass through.

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <cstdint>
#include <vector>

namespace iqnet {

// A CV_8UC3 header over caller memory (rows = height, cols = width, step = stride).
cv::Mat bgrView(const uchar *data, int width, int height, int stride);

// Throws when a runner gave view (a header over the caller's buffer at data) new
// memory, that is when the network's output did not have the buffer's size.
void checkWrittenInPlace(const cv::Mat &view, const uchar *data);

// The working size of an image-to-image runner: the size itself up to limit pixels,
// else both sides halved (rounded down), once.
cv::Size workingSize(cv::Size size, int64_t limit);

// What a blob holds around the image placed in it.
enum class Border
{
    Zero,     // 0, after the mapping
    Replicate // the nearest edge pixel of the image
};

// A blob of blobSize whose planes hold R, G, B of image (CV_8UC3 or CV_32FC3, B, G, R
// order) mapped by v * scale + offset, placed with its top-left corner at at, and
// border around it.
cv::Mat makeBlob(const cv::Mat &image, float scale, float offset, cv::Size blobSize,
                 cv::Point at = cv::Point(), Border border = Border::Zero);

// A blob of blobSize holding the 8-bit image stretched to that size by linear
// interpolation at cv::resize's INTER_LINEAR sample positions, of the values
// v * scale + offset: what resizing the mapped float image would give, without
// mapping every pixel of a large image first.
cv::Mat makeStretchedBlob(const cv::Mat &bgr, float scale, float offset, cv::Size blobSize);

// The part rect of a network output blob (1 x 3 x H x W float, R, G, B) as B, G, R
// bytes: round(v * scale + offset) clamped to 0..255. Pixels of rect outside the
// blob are 0. dst keeps its memory when it already has rect's size and CV_8UC3.
void blobToBgr(const cv::Mat &blob, float scale, float offset, const cv::Rect &rect, cv::Mat &dst);

// blobToBgr of keep, written into dst at srcSize: directly when keep has that size,
// else through a resize with interpolation.
void keptToSource(const cv::Mat &blob, float scale, float offset, const cv::Rect &keep, cv::Size srcSize,
                  cv::Mat &dst, int interpolation);

// result = zeros of rects[0]'s size with the part of rects[0] inside netOutput
// copied in at its place relative to the rectangle's corner.
void pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects);

// Default output of one pass of net on blob (unnamed input, scale 1, no mean), after
// checkNetworkSize.
cv::Mat forward(cv::dnn::Net &net, const cv::Mat &blob);

// Bounds of checkNetworkSize, in multiples of the input blob's bytes and at least
// kSizeFloor. An image-to-image network gives its input's size, but its layers may widen
// to 64 or 128 feature channels at full resolution: 21 to 43 times a 3-channel input.
constexpr uint64_t kOutputFactor = 16;
constexpr uint64_t kLayerFactor = 64;
constexpr uint64_t kSizeFloor = uint64_t(512) << 20;

// Throws cv::Exception when net, given an input of that shape (float), would give a
// default output above the output bound or hold more than the layer bound in one layer's
// outputs. Only infers the shapes; nothing runs.
void checkNetworkSize(const cv::dnn::Net &net, const cv::dnn::MatShape &input);

// Height and width of a 1 x 3 x H x W blob; throws for any other shape.
cv::Size blobImageSize(const cv::Mat &blob);

} // namespace iqnet
