/*
 * Finds faces in a BGR image with a neural network and a fixed grid of candidate boxes. makePriors
 * lays the boxes out for the current input size; detect stretches the image to that size, runs the
 * network and lets decode turn its offsets into boxes, landmarks and scores, which detect then
 * scales back to the image. Prior p belongs to entry p of each output, so the nesting order of the
 * loops in makePriors must match the network's.
 */
#include "iqfacepriormodel.h"

#include "iqnetworkimage.h"

#include <opencv2/dnn/shape_utils.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kStrides[4] = {8, 16, 32, 64};
// Indexed together with kStrides. At 320 x 320 the grids are 40, 20, 10 and 5 cells a side, which
// gives 4800 + 800 + 200 + 75 = 5875 priors.
const std::vector<float> kMinSizes[4] = {{10, 16, 24}, {32, 48}, {64, 96}, {128, 192, 256}};
// Offsets are in units of the prior's size times a variance: the first for the centre,
// the landmarks and the width, the second for the height, as the network's decoding
// has it.
constexpr float kVariance[2] = {0.1f, 0.2f};

const float *outputWithCount(const std::vector<cv::Mat> &outputs, size_t count)
{
    // Outputs are told apart by their number of floats alone, 14, 2 or 1 per prior, so their order
    // and shape do not matter. The caller reads the result as one flat array, hence the test for
    // continuity.
    for (const cv::Mat &out : outputs)
        if (out.depth() == CV_32F && out.isContinuous() && out.total() * size_t(out.channels()) == count)
            return out.ptr<float>();
    return nullptr;
}

} // namespace

IQFacePriorModel::IQFacePriorModel(const std::string &modelPath, float scoreThreshold, float nmsThreshold)
    : m_scoreThreshold(scoreThreshold), m_nmsThreshold(nmsThreshold)
{
    m_net = cv::dnn::readNet(modelPath);
    makePriors();
}

void IQFacePriorModel::setInputSize(cv::Size size)
{
    CV_Assert(size.width > 0 && size.height > 0);
    m_inputSize = size;
    makePriors();
}

void IQFacePriorModel::makePriors()
{
    m_priors.clear();
    for (int k = 0; k < 4; ++k) {
        const int s = kStrides[k];
        const int cols = (m_inputSize.width + 1) / s;
        const int rows = (m_inputSize.height + 1) / s;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                for (const float size : kMinSizes[k])
                    m_priors.push_back(
                        {(float(j) + 0.5f) * float(s), (float(i) + 0.5f) * float(s), size, size});
    }
}

cv::Mat IQFacePriorModel::detect(const cv::Mat &bgr)
{
    CV_Assert(bgr.type() == CV_8UC3 && !bgr.empty());
    cv::Mat blob;
    // No mean, no channel swap and no crop: each axis is stretched on its own, so the way back
    // needs two factors.
    cv::dnn::blobFromImage(bgr, blob, 1.0, m_inputSize, cv::Scalar(), false, false, CV_32F);
    iqnet::checkNetworkSize(m_net, cv::dnn::shape(blob));
    m_net.setInput(blob, "", 1.0, cv::Scalar());
    std::vector<cv::Mat> outputs;
    m_net.forward(outputs, m_net.getUnconnectedOutLayersNames());
    cv::Mat faces = decode(outputs);
    // Back from the input size to the image's.
    const float sx = float(bgr.cols) / float(m_inputSize.width);
    const float sy = float(bgr.rows) / float(m_inputSize.height);
    for (int r = 0; r < faces.rows; ++r) {
        float *f = faces.ptr<float>(r);
        // Columns 0 to 13 alternate between x and y quantities; the score in column 14 is left
        // out. A 640 x 480 image at an input of 320 x 320 gives the factors 2 and 1.5.
        for (int c = 0; c < kFaceSize - 1; c += 2) {
            f[c] *= sx;
            f[c + 1] *= sy;
        }
    }
    return faces;
}

cv::Mat IQFacePriorModel::decode(const std::vector<cv::Mat> &outputs) const
{
    const size_t n = m_priors.size();
    cv::Mat none(0, kFaceSize, CV_32F);
    if (n == 0)
        return none;
    // A network for another input size is rejected rather than read past its end.
    const float *loc = outputWithCount(outputs, 14 * n);
    const float *conf = outputWithCount(outputs, 2 * n);
    const float *iou = outputWithCount(outputs, n);
    if (!loc || !conf || !iou)
        CV_Error(cv::Error::StsUnmatchedSizes, "The face network's outputs do not fit its input size");

    std::vector<std::array<float, kFaceSize>> candidates;
    std::vector<cv::Rect2d> boxes;
    std::vector<float> scores;
    for (size_t p = 0; p < n; ++p) {
        // The geometric mean of the face score and the predicted overlap: 0.9 and 0.4 give 0.6.
        const float score = std::sqrt(conf[2 * p + 1] * std::clamp(iou[p], 0.f, 1.f));
        // Written as a negated test so that a NaN score is dropped too.
        if (!(score > m_scoreThreshold))
            continue;
        const Prior &prior = m_priors[p];
        const float *d = loc + 14 * p;
        std::array<float, kFaceSize> face;
        const float cx = prior.cx + d[0] * kVariance[0] * prior.width;
        const float cy = prior.cy + d[1] * kVariance[0] * prior.height;
        // The exponential keeps the size positive; an offset of 0 gives the prior's own size.
        const float w = prior.width * std::exp(d[2] * kVariance[0]);
        const float h = prior.height * std::exp(d[3] * kVariance[1]);
        face[0] = cx - 0.5f * w;
        face[1] = cy - 0.5f * h;
        face[2] = w;
        face[3] = h;
        for (int l = 0; l < 5; ++l) {
            face[size_t(4 + 2 * l)] = prior.cx + d[4 + 2 * l] * kVariance[0] * prior.width;
            face[size_t(5 + 2 * l)] = prior.cy + d[5 + 2 * l] * kVariance[0] * prior.height;
        }
        face[14] = score;
        candidates.push_back(face);
        boxes.emplace_back(face[0], face[1], face[2], face[3]);
        scores.push_back(score);
    }

    std::vector<int> keep;
    // keep receives indices into candidates, strongest first, and so sets the row order of the
    // result.
    if (candidates.size() > 1)
        cv::dnn::NMSBoxes(boxes, scores, m_scoreThreshold, m_nmsThreshold, keep, 1.f, kTopK);
    else if (candidates.size() == 1)
        keep.push_back(0);
    cv::Mat faces(int(keep.size()), kFaceSize, CV_32F);
    for (int r = 0; r < faces.rows; ++r)
        std::copy(candidates[size_t(keep[size_t(r)])].begin(), candidates[size_t(keep[size_t(r)])].end(),
                  faces.ptr<float>(r));
    return faces;
}
