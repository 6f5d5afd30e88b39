#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string>
#include <vector>

// Prior-box face detector. The network takes the image's B, G, R bytes at the input
// size and gives three outputs, one row per prior box: loc (box offsets dx, dy, dw,
// dh and five landmark offsets, 14 floats), conf (background and face score) and iou
// (the box's predicted overlap). Priors lie on grids of (side + 1) / stride cells for
// strides 8, 16, 32 and 64, a few sizes per cell. One thread at a time; OpenCV's
// exceptions (a missing or unparsable file, a network that rejects the input or
// whose outputs do not fit the input size) pass to the caller.
class IQFacePriorModel
{
public:
    static constexpr int kFaceSize = 15;
    static constexpr int kTopK = 5000;

    // The network is read from modelPath by cv::dnn::readNet. Faces need a score above
    // scoreThreshold; of two overlapping by an IoU above nmsThreshold the weaker goes.
    IQFacePriorModel(const std::string &modelPath, float scoreThreshold, float nmsThreshold);

    // The network's input size (320 x 320 until set); the priors follow it.
    void setInputSize(cv::Size size);
    cv::Size inputSize() const { return m_inputSize; }

    // One row of kFaceSize floats per face (CV_32F): x, y, width, height, five landmark
    // points (x, y) and the score, in the pixels of bgr (8-bit, 3 channels; stretched
    // to the input size for the network), strongest first; 0 rows when none passes.
    cv::Mat detect(const cv::Mat &bgr);

    // The decoding of detect for the network's three outputs (any order), in input
    // pixels.
    cv::Mat decode(const std::vector<cv::Mat> &outputs) const;

private:
    // Centre and size in input pixels.
    struct Prior
    {
        float cx;
        float cy;
        float width;
        float height;
    };

    void makePriors();

    cv::Size m_inputSize{320, 320};
    float m_scoreThreshold;
    float m_nmsThreshold;
    std::vector<Prior> m_priors;
    cv::dnn::Net m_net;
};
