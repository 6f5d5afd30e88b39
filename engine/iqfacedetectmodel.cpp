/*
 * Finds faces in a picture by running an ONNX network through OpenCV and turning its raw output
 * into pixel rectangles. detect stretches the picture to the input size, runs the network and
 * passes the first output to decode, together with the picture's own size so that the stretch can
 * be undone. decode filters by objectness first, then lets non-maximum suppression apply the class
 * score and overlap limits. The thresholds are set once by the constructors, and decode changes no
 * member.
 */
#include "iqfacedetectmodel.h"

#include "iqnetworkimage.h"

#include <opencv2/dnn/shape_utils.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

inline float logistic(float v)
{
    return 1.f / (1.f + std::exp(-v));
}

} // namespace

IQFaceDetectModel::IQFaceDetectModel(const float thresholds[3], const uchar *model, size_t modelLength)
{
    setThresholds(thresholds);
    m_net = cv::dnn::readNetFromONNX(reinterpret_cast<const char *>(model), modelLength);
}

IQFaceDetectModel::IQFaceDetectModel(const float thresholds[3], const std::string &modelPath)
{
    setThresholds(thresholds);
    m_net = cv::dnn::readNetFromONNX(modelPath);
}

void IQFaceDetectModel::setThresholds(const float thresholds[3])
{
    m_scoreThreshold = thresholds[0];
    m_nmsThreshold = thresholds[1];
    m_objThreshold = thresholds[2];
}

cv::Mat IQFaceDetectModel::detect(const cv::Mat &bgr)
{
    // Stretched to the input size (no letterbox), values 0..1, planes R, G, B.
    cv::Mat blob;
    cv::dnn::blobFromImage(bgr, blob, 1.0 / 255.0, cv::Size(m_inputWidth, m_inputHeight), cv::Scalar(0), true,
                           false, CV_32F);
    iqnet::checkNetworkSize(m_net, cv::dnn::shape(blob));
    m_net.setInput(blob, "", 1.0, cv::Scalar());
    std::vector<cv::Mat> outputs;
    m_net.forward(outputs, m_net.getUnconnectedOutLayersNames());
    if (outputs.empty())
        CV_Error(cv::Error::StsError, "The face detection network gave no output");
    return decode(outputs[0], bgr.size());
}

cv::Mat IQFaceDetectModel::decode(const cv::Mat &output, const cv::Size &source) const
{
    // A network of another layout is rejected rather than read past its end.
    if (output.depth() != CV_32F || !output.isContinuous() ||
        output.total() * size_t(output.channels()) != size_t(kRowCount) * kRowSize)
        CV_Error(cv::Error::StsUnmatchedSizes, "The face detection output is not 25200 rows of 16 floats");

    const float sx = float(source.width) / float(m_inputWidth);
    const float sy = float(source.height) / float(m_inputHeight);
    std::vector<cv::Rect> boxes;
    std::vector<float> confidences;
    // This pointer is never reset, so the loop nesting must match the output's order. The strides
    // give grids of 80 x 80, 40 x 40 and 20 x 20 cells; with three anchors each that is 3 * (6400
    // + 1600 + 400) = 25200 rows, and stride 16 starts at row 19200.
    const float *row = output.ptr<float>();
    for (int k = 0; k < 3; ++k) {
        const float stride = m_strides[k];
        const int columns = m_inputWidth / int(stride);
        const int rows = m_inputHeight / int(stride);
        for (int a = 0; a < 3; ++a) {
            const float aw = m_anchors[k * 3 + a][0];
            const float ah = m_anchors[k * 3 + a][1];
            for (int i = 0; i < rows; ++i) {
                for (int j = 0; j < columns; ++j, row += kRowSize) {
                    const float objectness = logistic(row[4]);
                    // Written as a negation so that a not-a-number objectness is skipped too; the
                    // loop header still advances row.
                    if (!(objectness > m_objThreshold))
                        continue;
                    const float confidence = logistic(row[15]);
                    // The centre can lie up to half a cell outside its own cell. With a zero logit
                    // in column 10 at stride 8, cx = (1 - 0.5 + 10) * 8 = 84 input pixels.
                    const float cx = (2.f * logistic(row[0]) - 0.5f + float(j)) * stride;
                    const float cy = (2.f * logistic(row[1]) - 0.5f + float(i)) * stride;
                    const float sw = 2.f * logistic(row[2]);
                    const float sh = 2.f * logistic(row[3]);
                    // Squaring limits the size to between 0 and 4 times the anchor; a zero logit
                    // gives the anchor's own width.
                    const float w = sw * sw * aw;
                    const float h = sh * sh * ah;
                    // From centre to left edge, then back to picture pixels: a picture 1280 wide
                    // has sx = 2, so cx = 84 and w = 4 give x = 164.
                    const float x = (cx - 0.5f * w) * sx;
                    const float y = (cy - 0.5f * h) * sy;
                    // Not-a-number logits cannot be turned into coordinates.
                    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h) ||
                        !std::isfinite(confidence))
                        continue;
                    boxes.emplace_back(int(x), int(y), int(w * sx), int(h * sy));
                    confidences.push_back(confidence);
                }
            }
        }
    }

    std::vector<int> indices;
    // Suppression runs over all strides and anchors together, as neighbouring cells often report
    // the same face. The indices come back by falling confidence, which sets the order of the
    // result; the final 0 puts no limit on the candidates.
    cv::dnn::NMSBoxes(boxes, confidences, m_scoreThreshold, m_nmsThreshold, indices, 1.f, 0);
    cv::Mat result(int(indices.size()), 1, CV_32SC4);
    for (int r = 0; r < int(indices.size()); ++r) {
        const cv::Rect &box = boxes[size_t(indices[size_t(r)])];
        result.at<cv::Vec4i>(r) = cv::Vec4i(box.x, box.y, box.width, box.height);
    }
    return result;
}

void IQFaceDetectModel::sigmoid(cv::Mat &values, int count)
{
    if (values.depth() != CV_32F || !values.isContinuous())
        return;
    // Limited to the floats the matrix holds, so a larger count cannot write past its end.
    const int n = std::min<int>(count, int(values.total() * size_t(values.channels())));
    float *v = values.ptr<float>();
    for (int i = 0; i < n; ++i)
        v[i] = logistic(v[i]);
}

void IQFaceDetectModel::drawDetection(float confidence, int left, int top, int right, int bottom,
                                      cv::Mat &image, const std::vector<int> &landmarks)
{
    cv::rectangle(image, cv::Point(left, top), cv::Point(right, bottom), cv::Scalar(0, 0, 255), 2, 8);
    const std::string label = cv::format("%.2f", confidence);
    int baseLine = 0;
    const cv::Size labelSize = cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, 0.5, 1, &baseLine);
    // The rectangle is already drawn, so this moves only the label, whose baseline is at top.
    top = std::max(top, labelSize.height);
    cv::putText(image, label, cv::Point(left, top), cv::FONT_HERSHEY_SIMPLEX, 0.75, cv::Scalar(0, 255, 0), 1);
    // Comparing p + 1 ignores an unpaired last value and copes with an empty list.
    for (size_t p = 0; p + 1 < landmarks.size(); p += 2)
        cv::circle(image, cv::Point(landmarks[p], landmarks[p + 1]), 1, cv::Scalar(0, 255, 0), -1);
}
