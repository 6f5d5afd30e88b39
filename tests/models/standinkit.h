#pragma once

// The stand-in networks of the tests (README.md beside this file): their constants,
// where the unencrypted copies are, and the outputs they are expected to give.

#include "standinconstants.h"

#include <QString>

#include <opencv2/core.hpp>

namespace standin {

// An unencrypted network of the build folder: the six style networks
// ("candys.onnx", ...), "facev5s.onnx" and the networks of unusual size
// ("oversized_resize.onnx", "oversized_pad.onnx", "wide_features.onnx").
QString plainModelPath(const QString &fileName);

// How bytes enter and leave a network: x = byte * inScale + inOffset, and
// byte = saturate(round(y * outScale + outOffset)).
struct Domain
{
    double inScale;
    double inOffset;
    double outScale;
    double outOffset;
};
constexpr Domain kUnit{1.0 / 255.0, 0.0, 255.0, 0.0};      // lowlight, dehaze, denoise
constexpr Domain kSigned{2.0 / 255.0, -1.0, 127.5, 127.5}; // cartoon networks
constexpr Domain kBytes{1.0, 0.0, 1.0, 0.0};               // style networks

// Expected network results on an 8-bit B, G, R image, of the same size, computed in
// double; the network works in R, G, B. Padding (borderType) applies to the network
// values, so BORDER_CONSTANT is the network's zero padding. Rounding may differ from
// OpenCV's float path by one step.
cv::Mat expectPointwise(const cv::Mat &bgr, const Pointwise &net, const Domain &domain);
cv::Mat expectDepthwise(const cv::Mat &bgr, const Depthwise &net, const Domain &domain,
                        int borderType = cv::BORDER_CONSTANT);
cv::Mat expectLifestyle(const cv::Mat &bgr, int borderType);

// Face detector. kFaceActive lists the rows that respond: stride index 2 (32) anchor 0
// (146 x 217) to the mean red of its 32 x 32 cell, stride index 1 (16) anchor 2
// (73 x 105) to the mean green of its 16 x 16 cell. Fully lit cells pass every
// threshold; the other offsets are zero logits, so the box is the anchor about the
// cell's centre.
constexpr int kFaceStrides[3] = {8, 16, 32};
constexpr float kFaceAnchors[3][3][2] = {
    {{4, 5}, {8, 10}, {13, 16}}, {{23, 29}, {43, 55}, {73, 105}}, {{146, 217}, {231, 300}, {335, 433}}};

// The box (x, y, width, height, truncated toward zero) decoded for the lit cell
// (gridRow, gridCol) of an active row, for a source of (640 sx) x (640 sy) pixels.
cv::Rect expectedFaceBox(int strideIndex, int anchor, int gridRow, int gridCol, float sx = 1.f,
                         float sy = 1.f);

// Paints the network-input cell (gridRow, gridCol) of stride index 2 full red, or of
// stride index 1 full green, into an 8-bit B, G, R image that the detector stretches
// to 640 x 640. The cell stays whole when each side is a multiple of 640.
void paintFaceCell(cv::Mat &bgr, int strideIndex, int gridRow, int gridCol);

} // namespace standin
