#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string>
#include <vector>

// Anchor-based single-shot face detector (three strides, three anchors each) run at
// 640 x 640. The network's first output holds 25,200 rows of 16 floats, ordered by
// stride, anchor, grid row and grid column: centre offset logits x, y, size logits
// w, h, objectness logit, five landmark points, face class logit. One thread at a
// time; OpenCV's exceptions (unparsable bytes, a network that rejects the input or
// gives another output) pass to the caller.
class IQFaceDetectModel
{
public:
    static constexpr int kRowCount = 25200;
    static constexpr int kRowSize = 16;

    // thresholds: score (class confidence), non-maximum suppression IoU, objectness.
    IQFaceDetectModel(const float thresholds[3], const uchar *model, size_t modelLength);
    IQFaceDetectModel(const float thresholds[3], const std::string &modelPath);

    // One row per face of type CV_32SC4: x, y, width, height in the pixels of bgr
    // (8-bit, 3 channels), unclamped, strongest first; 0 rows when nothing passes.
    cv::Mat detect(const cv::Mat &bgr);

    // The decoding of detect: output is the network's first output (kRowCount x
    // kRowSize floats), source the size of the image it came from.
    cv::Mat decode(const cv::Mat &output, const cv::Size &source) const;

    // Replaces the first count floats of values (continuous CV_32F) by 1 / (1 + e^-v).
    static void sigmoid(cv::Mat &values, int count);

    // Debugging overlay of one face with its confidence and landmark points.
    static void drawDetection(float confidence, int left, int top, int right, int bottom, cv::Mat &image,
                              const std::vector<int> &landmarks);

private:
    void setThresholds(const float thresholds[3]);

    float m_anchors[9][2] = {{4, 5},    {8, 10},    {13, 16},   {23, 29},  {43, 55},
                             {73, 105}, {146, 217}, {231, 300}, {335, 433}};
    float m_strides[3] = {8, 16, 32};
    int m_inputWidth = 640;
    int m_inputHeight = 640;
    float m_scoreThreshold = 0;
    float m_nmsThreshold = 0;
    float m_objThreshold = 0;
    cv::dnn::Net m_net;
};
