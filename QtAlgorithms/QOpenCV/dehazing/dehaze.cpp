/*
 * Removes haze from a BGR image in stages that hand their results on through members. An entry
 * call stores a float copy and its YUV form, picks the airlight from tile scores, derives the
 * transmission from luma divided by the airlight's luma, and lastly inverts the haze model into
 * out. The order is fixed, since each stage reads what earlier ones stored. Video differs only in
 * averaging the airlight before the transmission is estimated; transmissionMap repeats that one
 * stage on the stored state.
 */
#include "dehaze.h"

#include "darkchannel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

// Transmission floor: only values that would reach 0 or below are raised (a division by
// them gives no finite pixel), and everything under it saturates the pixel anyway.
constexpr float kMinTransmission = 0.001f;
// The luma of A divides the image; an airlight darker than one grey level (a black
// image) counts as one.
constexpr double kMinAirlightLuma = 1.0;

class StageTimer
{
public:
    StageTimer() : m_start(std::chrono::steady_clock::now()) {}
    double milliseconds() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// Fast guided filter (He and Sun): the linear coefficients are computed on images
// subsampled by ratio and enlarged back.
cv::Mat fastGuidedFilter(const cv::Mat &guide, const cv::Mat &input, int radius, double eps, int ratio)
{
    // Integer division gives 0 for an image narrower than ratio, hence the floor of 1. With ratio
    // 4, 1920 x 1080 is worked at 480 x 270.
    const cv::Size small(std::max(1, guide.cols / ratio), std::max(1, guide.rows / ratio));
    cv::Mat I, p;
    cv::resize(guide, I, small, 0, 0, cv::INTER_NEAREST);
    cv::resize(input, p, small, 0, 0, cv::INTER_NEAREST);
    const int r = std::max(1, radius / ratio);
    const cv::Size box(2 * r + 1, 2 * r + 1);
    auto mean = [&box](const cv::Mat &m) {
        cv::Mat out;
        cv::boxFilter(m, out, CV_32F, box);
        return out;
    };
    const cv::Mat meanI = mean(I);
    const cv::Mat meanP = mean(p);
    const cv::Mat corrI = mean(I.mul(I));
    const cv::Mat corrIp = mean(I.mul(p));
    const cv::Mat varI = corrI - meanI.mul(meanI);
    const cv::Mat covIp = corrIp - meanI.mul(meanP);
    // In flat areas the variance is near 0, so eps drives a towards 0 and b towards the local mean
    // of the input; across a strong guide edge a follows the covariance and the edge survives.
    cv::Mat a = covIp / (varI + eps);
    cv::Mat b = meanP - a.mul(meanI);
    cv::Mat meanA, meanB;
    // Overlapping windows give a pixel several coefficient pairs, so these are averaged. The
    // coefficients are enlarged, not the result: multiplied with the full-size guide they keep its
    // sharp edges.
    cv::resize(mean(a), meanA, guide.size(), 0, 0, cv::INTER_LINEAR);
    cv::resize(mean(b), meanB, guide.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat q = meanA.mul(guide) + meanB;
    q.convertTo(q, input.depth());
    return q;
}

} // namespace

HazeRemover::HazeRemover(int radius, double omega, double eps)
    : m_radius(std::max(radius, 1)), m_omega(omega), m_eps(eps), m_gamma(1, 256, CV_8U)
{
    for (int i = 0; i < 256; ++i)
        m_gamma.at<uchar>(i) = cv::saturate_cast<uchar>(std::pow(i / 255.0, 0.7) * 255.0);
}

HazeRemover::~HazeRemover() = default;

void HazeRemover::setAverageFrames(int n)
{
    m_frames = std::max(n, 1);
    // m_sums is the sum of m_recent, so both are emptied together.
    m_recent.clear();
    m_sums = cv::Vec3f();
}

void HazeRemover::prepare(const cv::Mat &in)
{
    CV_Assert(in.channels() == 3);
    in.convertTo(m_image, CV_32F);
    cv::cvtColor(m_image, m_yuv, cv::COLOR_BGR2YUV);
}

void HazeRemover::imageHazeRemove(const cv::Mat &in, cv::Mat &out)
{
    prepare(in);
    atmosphericLight();
    estimateTransmission();
    recover(out);
}

void HazeRemover::videoHazeRemove(const cv::Mat &in, cv::Mat &out)
{
    prepare(in);
    atmosphericLight();
    const size_t window = 2 * size_t(m_frames);
    // The first frame is pushed until the window is full; later frames find one place free and are
    // pushed once. With N = 1 and first lights of 100 and 120, the averages are 100 and (100 +
    // 120) / 2 = 110.
    do {
        m_recent.push_back(m_airlight);
        m_sums += m_airlight;
    } while (m_recent.size() < window);
    m_airlight = m_sums * (1.0f / float(window));
    m_sums -= m_recent.front();
    m_recent.pop_front();
    estimateTransmission();
    recover(out);
}

cv::Mat HazeRemover::transmissionMap()
{
    // Needs an image from an earlier haze removal: without one the channel check in
    // estimateTransmission raises cv::Exception. After a video frame the averaged airlight is
    // used.
    estimateTransmission();
    return m_transmission.clone();
}

void HazeRemover::atmosphericLight()
{
    const StageTimer timer;
    const cv::Mat dark = calcMinChannel(m_image);
    const int r = m_radius;
    const int rows = dark.rows;
    const int cols = dark.cols;
    const int tileColumns = (cols + r - 1) / r;

    // Tiles of r x r from the top-left, row by row; mean and standard deviation as
    // cv::meanStdDev gives them, summed here in one pass per band of tiles.
    double best = 0.0;
    cv::Rect chosen;
    std::vector<double> sum(static_cast<size_t>(tileColumns));
    std::vector<double> squares(static_cast<size_t>(tileColumns));
    for (int y0 = 0; y0 < rows; y0 += r) {
        const int y1 = std::min(y0 + r, rows);
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(squares.begin(), squares.end(), 0.0);
        for (int y = y0; y < y1; ++y) {
            const float *d = dark.ptr<float>(y);
            for (int t = 0; t < tileColumns; ++t) {
                double s = 0.0;
                double q = 0.0;
                for (int x = t * r, end = std::min(x + r, cols); x < end; ++x) {
                    const double v = d[x];
                    s += v;
                    q += v * v;
                }
                sum[size_t(t)] += s;
                squares[size_t(t)] += q;
            }
        }
        for (int t = 0; t < tileColumns; ++t) {
            const int x0 = t * r;
            const double n = double(std::min(r, cols - x0)) * double(y1 - y0);
            const double mean = sum[size_t(t)] / n;
            // Rounding can push the variance of a flat tile slightly below 0, and the root would
            // then be NaN; hence the clamp.
            const double sd = std::sqrt(std::max(0.0, squares[size_t(t)] / n - mean * mean));
            // Bright and even tiles win: mean 200 with deviation 10 scores 190, ahead of mean 210
            // with deviation 40. On a tie the earlier tile stays.
            if (mean - sd > best) {
                best = mean - sd;
                chosen = cv::Rect(x0, y0, std::min(r, cols - x0), y1 - y0);
            }
        }
    }
    // No tile scores above 0 (a black image): the light of the whole image.
    if (chosen.empty())
        chosen = cv::Rect(0, 0, cols, rows);
    cv::Scalar mean, sd;
    cv::meanStdDev(m_image(chosen), mean, sd);
    m_airlight = cv::Vec3f(float(mean[0]), float(mean[1]), float(mean[2]));

    std::cout << "atmosphericLight"
              << "[" << m_airlight[0] << ", " << m_airlight[1] << ", " << m_airlight[2] << "]" << std::endl;
    std::cout << "估计大气光耗时：" << timer.milliseconds() << "ms" << std::endl;
}

void HazeRemover::estimateTransmission()
{
    const StageTimer timer;
    CV_Assert(m_image.channels() == 3);
    const double luma =
        std::max(kMinAirlightLuma, 0.299 * m_airlight[2] + 0.114 * m_airlight[0] + 0.587 * m_airlight[1]);
    cv::Mat y;
    cv::extractChannel(m_yuv, y, 0);
    const cv::Mat normalised = y / luma;
    const cv::Mat dark = calcDarkChannel(normalised, m_radius);

    cv::Mat t(dark.size(), CV_32F);
    const float omega = float(m_omega);
    for (int row = 0; row < dark.rows; ++row) {
        const float *d = dark.ptr<float>(row);
        float *out = t.ptr<float>(row);
        for (int x = 0; x < dark.cols; ++x) {
            // With omega 0.95, d = 0.6 gives raw 0.43 and no boost, as 0.3 / 0.4 is below 1; d =
            // 0.9 gives raw 0.145, boosted by 0.3 / 0.1 = 3 to 0.435.
            const float raw = 1.0f - omega * d[x];
            const float distance = std::abs(1.0f - d[x]);
            // Where the dark channel is exactly 1 the boost is unbounded and raw > 0.
            out[x] = distance == 0.0f ? 1.0f : std::min(1.0f, std::max(1.0f, 0.3f / distance) * raw);
        }
    }
    m_transmission = fastGuidedFilter(normalised, t, 8 * m_radius, m_eps, 4);
    // The filter's linear model can undershoot its input, so the floor comes after it and before
    // recover divides.
    cv::max(m_transmission, kMinTransmission, m_transmission);
    std::cout << "估计透射率耗时：" << timer.milliseconds() << "ms" << std::endl;
}

void HazeRemover::recover(cv::Mat &out)
{
    const StageTimer timer;
    CV_Assert(m_image.channels() == 3 && m_image.depth() == CV_32F);
    std::vector<cv::Mat> planes;
    cv::split(m_image, planes);
    // With A = 200 and t = 0.5, a value of 180 becomes -20 / 0.5 + 200 = 160: the distance from
    // the airlight grows as t falls.
    for (int c = 0; c < 3; ++c)
        planes[size_t(c)] = (planes[size_t(c)] - m_airlight[c]) / m_transmission + m_airlight[c];
    cv::Mat merged, bytes;
    cv::merge(planes, merged);
    merged.convertTo(bytes, CV_8U);
    cv::LUT(bytes, m_gamma, out);
    std::cout << "恢复图像耗时：" << timer.milliseconds() << "ms" << std::endl;
}
