#pragma once

// The file-path form of the lowlight and dehaze runners, whose network works on
// bytes: R, G, B in 0..255 at the working image's own size, no border. Any thread;
// OpenCV's exceptions (a missing or unparsable file, a network that rejects the
// input) pass through with dst unwritten.

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>

namespace iqnet {

// One pass of the ONNX network at modelPath over src (CV_8UC3, B, G, R), halved once
// when it has more than limit pixels. dst receives the output rounded and clamped to
// 0..255 as B, G, R: enlarged back to src's size when halved, else at the network
// output's size (src's, for a network that keeps it). dst keeps its memory when it
// already has that size and CV_8UC3.
void runBytesFromFile(const std::string &modelPath, const cv::Mat &src, cv::Mat &dst, int64_t limit);

} // namespace iqnet
