#include "iqdehazeengine.h"

#include "dehaze.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr double kOmega = 0.95;
constexpr double kEpsilon = 0.00001;
constexpr double kPowBias = 1072632447.0;

// fastPow (iqcvutils) of a byte's c / 255 in two halves: the exponent bits of the base,
// read once per byte value, and the scaling by the exponent. Bit for bit the same result.
struct BytePowers
{
    std::array<double, 256> offset{};

    BytePowers()
    {
        for (int c = 0; c < 256; ++c) {
            const double base = double(float(c) / 255.0f);
            uint64_t bits;
            std::memcpy(&bits, &base, sizeof bits);
            offset[size_t(c)] = double(int32_t(uint32_t(bits >> 32))) - kPowBias;
        }
    }

    double pow(int c, double exponent) const
    {
        const double v = offset[size_t(c)] * exponent + kPowBias;
        int32_t word;
        if (v < 2147483647.0 && v > -2147483648.0)
            word = int32_t(v);
        else
            word = v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
        const uint64_t out = uint64_t(uint32_t(word)) << 32;
        double result;
        std::memcpy(&result, &out, sizeof result);
        return result;
    }
};

const BytePowers &bytePowers()
{
    static const BytePowers powers;
    return powers;
}

float reciprocal(float v)
{
    // An exponent of 0 (amount -100 under the mask) gives an infinite power, as 1 / 0 would.
    return v == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / v;
}

uchar toByte(float v)
{
    return v > 1.0f ? uchar(255) : v > 0.0f ? uchar(int(v * 255.0f)) : uchar(0);
}

template <typename F> void forEachRow(int rows, const F &body)
{
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y)
            body(y);
    });
}

} // namespace

void IQDehazeEngine::setParams(const IQDehazeParams &params)
{
    m_highlight = params.highlight;
    m_shadow = params.shadow;
    m_hazeRadius = params.hazeRadius;
}

void IQDehazeEngine::setImage(const uchar *bgr, int width, int height, int stride)
{
    if (bgr && width > 0 && height > 0 && stride >= 3 * width)
        m_source = cv::Mat(height, width, CV_8UC3, const_cast<uchar *>(bgr), size_t(stride));
    else
        m_source = cv::Mat();
    buildMasks();
}

int IQDehazeEngine::patchRadius(int hazeRadius)
{
    // Amounts of 50 and more would give a radius of 0 or less, with which the light
    // estimate's patch walk could not advance.
    return hazeRadius > 1 ? std::max(1, 25 - (hazeRadius >> 1)) : 0;
}

void IQDehazeEngine::buildMasks()
{
    if (m_source.empty()) {
        m_highlightMask.release();
        m_highlightWeight.release();
        m_shadowMask.release();
        m_shadowWeight.release();
        m_highlightMean = m_shadowMean = cv::Scalar();
        return;
    }
    const int rows = m_source.rows;
    const int cols = m_source.cols;
    m_highlightWeight.create(rows, cols, CV_32F);
    m_shadowWeight.create(rows, cols, CV_32F);
    forEachRow(rows, [&](int y) {
        const uchar *p = m_source.ptr(y);
        float *h = m_highlightWeight.ptr<float>(y);
        float *s = m_shadowWeight.ptr<float>(y);
        for (int x = 0; x < cols; ++x, p += 3) {
            const float l = float((0.114 * p[0] + 0.587 * p[1] + double(0.299f) * p[2]) / 255.0);
            h[x] = l * l;
            s[x] = (1.0f - l) * (1.0f - l);
        }
    });
    m_highlightMean = cv::mean(m_highlightWeight);
    m_shadowMean = cv::mean(m_shadowWeight);

    // Compared in double: cv::compare would round the mean to single precision.
    m_highlightMask.create(rows, cols, CV_8U);
    m_shadowMask.create(rows, cols, CV_8U);
    const double hm = m_highlightMean[0];
    const double sm = m_shadowMean[0];
    forEachRow(rows, [&](int y) {
        const float *h = m_highlightWeight.ptr<float>(y);
        const float *s = m_shadowWeight.ptr<float>(y);
        uchar *hMask = m_highlightMask.ptr(y);
        uchar *sMask = m_shadowMask.ptr(y);
        for (int x = 0; x < cols; ++x) {
            hMask[x] = double(h[x]) >= hm ? 255 : 0;
            sMask[x] = double(s[x]) >= sm ? 255 : 0;
        }
    });
}

void IQDehazeEngine::applyHighlight(cv::Mat &dst, int amount)
{
    applyTone(dst, amount, m_highlightMask, m_highlightWeight, m_highlightMean[0]);
}

void IQDehazeEngine::applyShadow(cv::Mat &dst, int amount)
{
    applyTone(dst, amount, m_shadowMask, m_shadowWeight, m_shadowMean[0]);
}

void IQDehazeEngine::applyTone(cv::Mat &dst, int amount, const cv::Mat &mask, const cv::Mat &weight, double mean)
{
    if (dst.type() != CV_8UC3 || dst.size() != mask.size() || mask.empty())
        return;
    const BytePowers &powers = bytePowers();
    const float f = (float(amount) / 100.0f) * 0.25f;
    const float g = 4.0f * f + 1.0f;

    // Under the mask exponent and lift are g and f for every pixel: one table.
    std::array<uchar, 256> full{};
    {
        const double e = reciprocal(g);
        const double k = 1.0 / double(1.0f - f);
        for (int c = 0; c < 256; ++c)
            full[size_t(c)] = toByte(float(powers.pow(c, e) * k));
    }

    const int cols = dst.cols;
    forEachRow(dst.rows, [&](int y) {
        const uchar *m = mask.ptr(y);
        const float *w = weight.ptr<float>(y);
        uchar *p = dst.ptr(y);
        for (int x = 0; x < cols; ++x, p += 3) {
            if (m[x]) {
                p[0] = full[p[0]];
                p[1] = full[p[1]];
                p[2] = full[p[2]];
                continue;
            }
            // Below the mean: E = 1 + 4 f q and K = f q with q = H / mean.
            const double h = w[x];
            const float exponent = float(double(g - 1.0f) / mean * h + 1.0);
            const float lift = float((1.0 / mean) * h * double(f));
            const double e = reciprocal(exponent);
            const double k = 1.0 / double(1.0f - lift);
            p[0] = toByte(float(powers.pow(p[0], e) * k));
            p[1] = toByte(float(powers.pow(p[1], e) * k));
            p[2] = toByte(float(powers.pow(p[2], e) * k));
        }
    });
}

int IQDehazeEngine::process(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                            int dstHeight, int dstStride)
{
    if (!src || !dst || width <= 0 || height <= 0 || dstWidth != width || dstHeight != height ||
        stride < 3 * width || dstStride < 3 * width)
        return BadArgument;
    const cv::Mat in(height, width, CV_8UC3, const_cast<uchar *>(src), size_t(stride));
    cv::Mat out(height, width, CV_8UC3, dst, size_t(dstStride));
    try {
        if (src != dst)
            in.copyTo(out);
        const int radius = patchRadius(m_hazeRadius);
        if (radius > 0) {
            HazeRemover remover(radius, kOmega, kEpsilon);
            remover.imageHazeRemove(in, out);
        }
        if (m_highlight == 0 && m_shadow == 0)
            return Ok;
        if (m_highlightMask.size() != out.size())
            return BadArgument;
        if (m_highlight != 0)
            applyHighlight(out, m_highlight);
        if (m_shadow != 0)
            applyShadow(out, m_shadow);
    } catch (const std::bad_alloc &) {
        return OutOfMemory;
    } catch (const cv::Exception &e) {
        return e.code == cv::Error::StsNoMem ? OutOfMemory : BadArgument;
    }
    return Ok;
}

cv::Mat equalizeLuma(const cv::Mat &src)
{
    if (src.channels() < 3 || src.depth() != CV_8U)
        return cv::Mat();
    cv::Mat ycrcb;
    cv::cvtColor(src, ycrcb, src.channels() == 4 ? cv::COLOR_BGRA2BGR : cv::COLOR_BGR2YCrCb);
    if (src.channels() == 4)
        cv::cvtColor(ycrcb, ycrcb, cv::COLOR_BGR2YCrCb);
    std::vector<cv::Mat> planes;
    cv::split(ycrcb, planes);
    cv::equalizeHist(planes[0], planes[0]);
    cv::merge(planes, ycrcb);
    cv::Mat out;
    cv::cvtColor(ycrcb, out, cv::COLOR_YCrCb2BGR);
    return out;
}

cv::Mat equalizeChannels(const cv::Mat &src)
{
    if (src.channels() < 3 || src.depth() != CV_8U)
        return cv::Mat();
    std::vector<cv::Mat> planes;
    cv::split(src, planes);
    for (int c = 0; c < 3; ++c)
        cv::equalizeHist(planes[size_t(c)], planes[size_t(c)]);
    cv::Mat out;
    cv::merge(planes, out);
    return out;
}

cv::Mat autoLevels(const cv::Mat &src, double low, double high)
{
    if (src.type() != CV_8UC3)
        return cv::Mat();
    std::array<std::array<double, 256>, 3> hist{};
    for (int y = 0; y < src.rows; ++y) {
        const uchar *p = src.ptr(y);
        for (int x = 0; x < src.cols; ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                hist[size_t(c)][p[c]] += 1;
    }
    const double total = double(src.rows) * double(src.cols);
    std::array<int, 3> lows{}, highs{};
    for (int c = 0; c < 3; ++c) {
        const auto &h = hist[size_t(c)];
        double count = 0;
        int level = 0;
        for (; level < 255; ++level) {
            count += h[size_t(level)];
            if (count >= total * low / 100.0)
                break;
        }
        lows[size_t(c)] = level;
        count = 0;
        level = 255;
        for (; level > 0; --level) {
            count += h[size_t(level)];
            if (count >= total * high / 100.0)
                break;
        }
        highs[size_t(c)] = level;
    }
    std::printf("%d %d %d %d %d %d\n", lows[1], highs[1], lows[2], highs[2], lows[0], highs[0]);
    std::fflush(stdout);

    cv::Mat table(1, 256, CV_8UC3);
    for (int x = 0; x < 256; ++x) {
        cv::Vec3b &entry = table.at<cv::Vec3b>(x);
        for (int c = 0; c < 3; ++c) {
            const int lo = lows[size_t(c)];
            const int hi = highs[size_t(c)];
            entry[c] = x <= lo ? 0 : x > hi ? 255 : uchar(int(double(x - lo) / (hi - lo) * 255));
        }
    }
    cv::Mat out;
    cv::LUT(src, table, out);
    return out;
}
