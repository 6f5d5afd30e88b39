#include "standinkit.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace standin {

namespace {

// The network's planes R, G, B in double.
std::vector<cv::Mat> networkPlanes(const cv::Mat &bgr, const Domain &domain)
{
    CV_Assert(bgr.type() == CV_8UC3);
    std::vector<cv::Mat> planes;
    cv::split(bgr, planes);
    std::vector<cv::Mat> rgb(3);
    // Index 2 - c swaps blue and red, since split gives B, G, R.
    for (int c = 0; c < 3; ++c)
        planes[size_t(2 - c)].convertTo(rgb[size_t(c)], CV_64F, domain.inScale, domain.inOffset);
    return rgb;
}

cv::Mat toBytes(const std::vector<cv::Mat> &rgb, const Domain &domain)
{
    std::vector<cv::Mat> bgr(3);
    for (int c = 0; c < 3; ++c) {
        cv::Mat scaled = rgb[size_t(c)] * domain.outScale + domain.outOffset;
        cv::Mat bytes(scaled.size(), CV_8U);
        // lround takes halves away from zero and saturation follows: in kSigned, 0 gives 127.5 and
        // so 128, and 1.2 gives 281 and so 255.
        for (int y = 0; y < scaled.rows; ++y)
            for (int x = 0; x < scaled.cols; ++x)
                bytes.at<uchar>(y, x) = cv::saturate_cast<uchar>(std::lround(scaled.at<double>(y, x)));
        bgr[size_t(2 - c)] = bytes;
    }
    cv::Mat out;
    cv::merge(bgr, out);
    return out;
}

cv::Mat kernelOf(const float k[3][3])
{
    cv::Mat kernel(3, 3, CV_64F);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            kernel.at<double>(r, c) = k[r][c];
    return kernel;
}

} // namespace

QString plainModelPath(const QString &fileName)
{
    return QStringLiteral(GLOSSMERE_STANDIN_DIR "/plain/") + fileName;
}

cv::Mat expectPointwise(const cv::Mat &bgr, const Pointwise &net, const Domain &domain)
{
    const std::vector<cv::Mat> x = networkPlanes(bgr, domain);
    std::vector<cv::Mat> y(3);
    // Row c of m weighs the three inputs for output c.
    for (int c = 0; c < 3; ++c)
        y[size_t(c)] = x[0] * double(net.m[c][0]) + x[1] * double(net.m[c][1]) + x[2] * double(net.m[c][2]) +
                       double(net.b[c]);
    return toBytes(y, domain);
}

cv::Mat expectDepthwise(const cv::Mat &bgr, const Depthwise &net, const Domain &domain, int borderType)
{
    const std::vector<cv::Mat> x = networkPlanes(bgr, domain);
    std::vector<cv::Mat> y(3);
    for (int c = 0; c < 3; ++c) {
        // filter2D correlates without flipping the kernel, as network convolutions do; the bias
        // goes in as its delta.
        cv::filter2D(x[size_t(c)], y[size_t(c)], CV_64F, kernelOf(net.k[c]), cv::Point(-1, -1), net.b[c],
                     borderType);
    }
    return toBytes(y, domain);
}

cv::Mat expectLifestyle(const cv::Mat &bgr, int borderType)
{
    const std::vector<cv::Mat> x = networkPlanes(bgr, kSigned);
    std::vector<cv::Mat> y(3);
    for (int c = 0; c < 3; ++c) {
        cv::filter2D(x[size_t(c)], y[size_t(c)], CV_64F, kernelOf(kLifestyleKernel[c]), cv::Point(-1, -1),
                     kLifestyleBias[c], borderType);
        // The mix reads the unfiltered input x, so it adds to the filtered plane rather than
        // following it.
        for (int k = 0; k < 3; ++k)
            y[size_t(c)] += x[size_t(k)] * double(kLifestyleMix[c][k]);
    }
    return toBytes(y, kSigned);
}

cv::Rect expectedFaceBox(int strideIndex, int anchor, int gridRow, int gridCol, float sx, float sy)
{
    const float s = float(kFaceStrides[strideIndex]);
    const float w = kFaceAnchors[strideIndex][anchor][0];
    const float h = kFaceAnchors[strideIndex][anchor][1];
    // Stride index 2, anchor 0, row 3, column 4 has its centre at (144, 112), giving x 71, y 3.5
    // cut to 3, and size 146 x 217.
    const float cx = (float(gridCol) + 0.5f) * s;
    const float cy = (float(gridRow) + 0.5f) * s;
    return cv::Rect(int((cx - 0.5f * w) * sx), int((cy - 0.5f * h) * sy), int(w * sx), int(h * sy));
}

void paintFaceCell(cv::Mat &bgr, int strideIndex, int gridRow, int gridCol)
{
    const int s = kFaceStrides[strideIndex];
    const double sx = bgr.cols / 640.0;
    const double sy = bgr.rows / 640.0;
    const cv::Rect cell(int(gridCol * s * sx), int(gridRow * s * sy), int(s * sx), int(s * sy));
    const cv::Scalar colour = strideIndex == 2 ? cv::Scalar(0, 0, 255) : cv::Scalar(0, 255, 0);
    bgr(cell & cv::Rect(0, 0, bgr.cols, bgr.rows)).setTo(colour);
}

} // namespace standin
