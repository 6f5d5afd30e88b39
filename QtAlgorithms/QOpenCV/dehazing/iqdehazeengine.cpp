/*
 * Copies or dehazes a BGR buffer, then recovers highlights and shadows in place; a few stand-alone
 * histogram utilities follow. The weights and masks of the tone passes come from the image kept by
 * setImage, not from the buffer being processed, so both must have the same size. They are built
 * by the first pass that needs them and last until the next setImage. Each tone pass turns its
 * amount into constants once, then runs the rows in parallel through a table-driven approximate
 * power, four pixels at a time where SSE2 exists and singly for the rest.
 */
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

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

constexpr double kOmega = 0.95;
constexpr double kEpsilon = 0.00001;
// Subtracted when the offsets are tabulated and added back in powFromOffset, so both must use the
// same value.
constexpr double kPowBias = 1072632447.0;
// Limits of int32_t: converting a double beyond them to int32_t is undefined, so powFromOffset
// tests first.
constexpr double kWordMin = -2147483648.0;
constexpr double kWordMax = 2147483647.0;

// fastPow (iqcvutils) of a byte's c / 255 split in two: the exponent bits of the base,
// read once per byte value (offset), and the scaling by the exponent. Bit for bit the
// same result.
struct PowOffsets
{
    std::array<double, 256> offset{};

    PowOffsets()
    {
        for (int c = 0; c < 256; ++c) {
            const double base = double(float(c) / 255.0f);
            uint64_t bits;
            std::memcpy(&bits, &base, sizeof bits);
            // The high word of a double holds its exponent and top fraction bits, and so grows
            // roughly with the logarithm of the value; multiplying it, once the bias is off,
            // approximates a power. For c = 255 it is 1072693248, leaving an offset of 60801.
            offset[size_t(c)] = double(int32_t(uint32_t(bits >> 32))) - kPowBias;
        }
    }
};

const double *powOffsets()
{
    // Built once, on the first call; the language guards the initialisation of a local static
    // against concurrent callers.
    static const PowOffsets table;
    return table.offset.data();
}

double powFromOffset(double offset, double exponent)
{
    const double v = offset * exponent + kPowBias;
    int32_t word;
    if (v < kWordMax && v > kWordMin)
        word = int32_t(v);
    else
        word = v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    // Going through uint32_t keeps a negative word from being sign-extended into the wider type.
    const uint64_t out = uint64_t(uint32_t(word)) << 32;
    double result;
    std::memcpy(&result, &out, sizeof result);
    return result;
}

float reciprocal(float v)
{
    // An exponent of 0 (amount -100 under the mask) gives an infinite power, as 1 / 0 would.
    return v == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / v;
}

uchar toByte(float v)
{
    // The product is truncated, not rounded: 0.5 gives 127. NaN fails both comparisons and becomes
    // 0.
    return v > 1.0f ? uchar(255) : v > 0.0f ? uchar(int(v * 255.0f)) : uchar(0);
}

// The constants of one highlight or shadow pass.
struct Tone
{
    double fullExponent; // 1 / g under the mask
    double fullGain;     // 1 / (1 - f)
    double rise;         // (g - 1) / mean: E = rise H + 1 below the mean
    double inverseMean;  // K = (1 / mean) H f
    double lift;         // f
};

// One pixel: exponent and gain from its weight, then each channel through fastPow.
inline void tonePixel(uchar *p, bool masked, float weight, const Tone &t, const double *offset)
{
    double e = t.fullExponent;
    double k = t.fullGain;
    if (!masked) {
        const double h = weight;
        // The roundings to float match the conversions in toneRowSse2; without them a pixel's
        // result could depend on whether its column fell in a group of four.
        e = reciprocal(float(t.rise * h + 1.0));
        k = 1.0 / double(1.0f - float(t.inverseMean * h * t.lift));
    }
    for (int c = 0; c < 3; ++c)
        p[c] = toByte(float(powFromOffset(offset[p[c]], e) * k));
}

#if defined(__SSE2__) || defined(_M_X64)
// Four pixels at a time, each step the same IEEE operation as in tonePixel. Weights of
// masked pixels are computed too and then discarded, so infinities there do no harm.
int toneRowSse2(uchar *p, const uchar *mask, const float *weight, int cols, const Tone &t,
                const double *offset)
{
    const __m128d rise = _mm_set1_pd(t.rise);
    const __m128d inverseMean = _mm_set1_pd(t.inverseMean);
    const __m128d lift = _mm_set1_pd(t.lift);
    const __m128d fullExponent = _mm_set1_pd(t.fullExponent);
    const __m128d fullGain = _mm_set1_pd(t.fullGain);
    const __m128d oneD = _mm_set1_pd(1.0);
    const __m128 oneF = _mm_set1_ps(1.0f);
    const __m128d bias = _mm_set1_pd(kPowBias);
    const __m128d wordMin = _mm_set1_pd(kWordMin);
    const __m128d wordMax = _mm_set1_pd(kWordMax);
    const __m128 zero = _mm_setzero_ps();
    const __m128 scale = _mm_set1_ps(255.0f);

    // Two channel values with their exponents and gains: two floats v.
    auto pair = [&](const uchar *q, __m128d e, __m128d k) {
        __m128d v = _mm_loadh_pd(_mm_load_sd(offset + q[0]), offset + q[1]);
        v = _mm_add_pd(_mm_mul_pd(v, e), bias);
        // Out-of-range words saturate, NaN goes low (max returns its second operand).
        v = _mm_min_pd(_mm_max_pd(v, wordMin), wordMax);
        const __m128i words = _mm_cvttpd_epi32(v);
        // Zeros go to the low halves and the words to the high halves, the same layout as the
        // shift by 32 in powFromOffset.
        const __m128d power = _mm_castsi128_pd(_mm_unpacklo_epi32(_mm_setzero_si128(), words));
        return _mm_cvtpd_ps(_mm_mul_pd(power, k));
    };
    // Bytes of four v: 255 above 1, 0 at or below 0 (and for NaN), else (int)(v x 255).
    auto bytes = [&](__m128 v) {
        v = _mm_min_ps(_mm_max_ps(v, zero), oneF);
        return _mm_cvttps_epi32(_mm_mul_ps(v, scale));
    };
    auto select = [](bool a, bool b, __m128d full, __m128d own) {
        const __m128d m = _mm_castsi128_pd(_mm_set_epi64x(b ? -1 : 0, a ? -1 : 0));
        return _mm_or_pd(_mm_and_pd(m, full), _mm_andnot_pd(m, own));
    };

    int x = 0;
    // Columns that do not fill a group are left to the caller: for 10 columns this handles 8 and
    // returns 8.
    for (; x + 4 <= cols; x += 4, p += 12) {
        const __m128 h = _mm_loadu_ps(weight + x);
        const __m128d h01 = _mm_cvtps_pd(h);
        const __m128d h23 = _mm_cvtps_pd(_mm_movehl_ps(h, h));
        const __m128 E = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(rise, h01), oneD)),
                                       _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(rise, h23), oneD)));
        const __m128 K = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(inverseMean, h01), lift)),
                                       _mm_cvtpd_ps(_mm_mul_pd(_mm_mul_pd(inverseMean, h23), lift)));
        const __m128 e = _mm_div_ps(oneF, E);
        const __m128 rest = _mm_sub_ps(oneF, K);
        const bool m0 = mask[x] != 0, m1 = mask[x + 1] != 0, m2 = mask[x + 2] != 0, m3 = mask[x + 3] != 0;
        const __m128d e01 = select(m0, m1, fullExponent, _mm_cvtps_pd(e));
        const __m128d e23 = select(m2, m3, fullExponent, _mm_cvtps_pd(_mm_movehl_ps(e, e)));
        const __m128d k01 = select(m0, m1, fullGain, _mm_div_pd(oneD, _mm_cvtps_pd(rest)));
        const __m128d k23 =
            select(m2, m3, fullGain, _mm_div_pd(oneD, _mm_cvtps_pd(_mm_movehl_ps(rest, rest))));

        // Twelve values: B G | R B | G R of pixels 0 and 1, then of pixels 2 and 3.
        const __m128i v0 = bytes(_mm_movelh_ps(pair(p, _mm_unpacklo_pd(e01, e01), _mm_unpacklo_pd(k01, k01)),
                                               pair(p + 2, e01, k01)));
        const __m128i v1 =
            bytes(_mm_movelh_ps(pair(p + 4, _mm_unpackhi_pd(e01, e01), _mm_unpackhi_pd(k01, k01)),
                                pair(p + 6, _mm_unpacklo_pd(e23, e23), _mm_unpacklo_pd(k23, k23))));
        const __m128i v2 = bytes(_mm_movelh_ps(
            pair(p + 8, e23, k23), pair(p + 10, _mm_unpackhi_pd(e23, e23), _mm_unpackhi_pd(k23, k23))));
        // v2 is packed with itself only as filler: 12 of the 16 bytes count, and copying just
        // those leaves the fifth pixel, or the memory after the row, untouched.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v0, v1), _mm_packs_epi32(v2, v2));
        alignas(16) uchar out[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(out), packed);
        std::memcpy(p, out, 12);
    }
    return x;
}
#endif

void toneRow(uchar *p, const uchar *mask, const float *weight, int cols, const Tone &t, const double *offset)
{
    int x = 0;
#if defined(__SSE2__) || defined(_M_X64)
    x = toneRowSse2(p, mask, weight, cols, t, offset);
#endif
    for (p += 3 * x; x < cols; ++x, p += 3)
        tonePixel(p, mask[x] != 0, weight[x], t, offset);
}

template <typename F> void forEachRow(int rows, const F &body)
{
    // Rows may run concurrently and in no fixed order, so body may write only to its own row. The
    // call returns after the last row, which keeps captures by reference valid.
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
    m_highlightMask.release();
    m_highlightWeight.release();
    m_shadowMask.release();
    m_shadowWeight.release();
    m_highlightMean = m_shadowMean = cv::Scalar();
    m_masksBuilt = false;
}

void IQDehazeEngine::ensureMasks()
{
    // The flag is set as the last step of buildMasks, so a build that throws is tried again at the
    // next pass.
    if (!m_masksBuilt)
        buildMasks();
}

// An amount of 2 gives 24, 20 gives 15, and from 48 on the result stays at 1: a higher amount
// means smaller patches.
int IQDehazeEngine::patchRadius(int hazeRadius)
{
    // Amounts of 50 and more would give a radius of 0 or less, with which the light
    // estimate's patch walk could not advance.
    return hazeRadius > 1 ? std::max(1, 25 - (hazeRadius >> 1)) : 0;
}

void IQDehazeEngine::buildMasks()
{
    m_masksBuilt = false;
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
            // A pixel with l = 0.8 weighs 0.64 as highlight and 0.04 as shadow. 0.299f is widened
            // from float and differs slightly from 0.299, so swapping the literal can change the
            // last bits.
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
    m_masksBuilt = true;
}

void IQDehazeEngine::applyHighlight(cv::Mat &dst, int amount)
{
    ensureMasks();
    applyTone(dst, amount, m_highlightMask, m_highlightWeight, m_highlightMean[0]);
}

// The weights still come from the source, not from dst, so an earlier highlight pass does not
// shift which pixels count as shadow.
void IQDehazeEngine::applyShadow(cv::Mat &dst, int amount)
{
    ensureMasks();
    applyTone(dst, amount, m_shadowMask, m_shadowWeight, m_shadowMean[0]);
}

void IQDehazeEngine::applyTone(cv::Mat &dst, int amount, const cv::Mat &mask, const cv::Mat &weight,
                               double mean)
{
    // Returns without a report; an empty mask means there was no valid image to build from.
    if (dst.type() != CV_8UC3 || dst.size() != mask.size() || mask.empty())
        return;
    // An amount of 100 gives f = 0.25 and g = 2, so under the mask the exponent is 0.5 and the
    // gain 1.33; -100 gives f = -0.25 and g = 0.
    const float f = (float(amount) / 100.0f) * 0.25f;
    const float g = 4.0f * f + 1.0f;
    // Under the mask E = g and K = f; below the mean E = 1 + 4 f q and K = f q with
    // q = H / mean, as (g - 1) / mean x H + 1 and (1 / mean) x H x f in double.
    // A mean of 0 (a black image for highlights) puts every pixel under the mask.
    const double rise = mean > 0 ? double(g - 1.0f) / mean : 0.0;
    const double inverseMean = mean > 0 ? 1.0 / mean : 0.0;
    // At a weight equal to the mean the faded formulas give E = g and K = f, the same as under the
    // mask, so tones pass over the mask's edge without a jump.
    const Tone tone{reciprocal(g), 1.0 / double(1.0f - f), rise, inverseMean, double(f)};
    const double *offset = powOffsets();
    forEachRow(dst.rows, [&](int y) {
        toneRow(dst.ptr(y), mask.ptr(y), weight.ptr<float>(y), dst.cols, tone, offset);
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
            // HazeRemover reads in into its own float image before writing, so a shared buffer
            // works; out already has the right size and type, so the result lands in dst.
            HazeRemover remover(radius, kOmega, kEpsilon);
            remover.imageHazeRemove(in, out);
        }
        if (m_highlight == 0 && m_shadow == 0)
            return Ok;
        // Checked against the source first, so that a mismatched call builds nothing.
        if (m_source.size() != out.size())
            return BadArgument;
        ensureMasks();
        if (m_highlightMask.size() != out.size())
            return BadArgument;
        if (m_highlight != 0)
            applyHighlight(out, m_highlight);
        if (m_shadow != 0)
            applyShadow(out, m_shadow);
    } catch (const std::bad_alloc &) {
        return OutOfMemory;
    } catch (const cv::Exception &e) {
        // OpenCV reports its own failed allocations as StsNoMem, not as std::bad_alloc.
        return e.code == cv::Error::StsNoMem ? OutOfMemory : BadArgument;
    }
    return Ok;
}

cv::Mat equalizeLuma(const cv::Mat &src)
{
    if (src.channels() < 3 || src.depth() != CV_8U)
        return cv::Mat();
    cv::Mat ycrcb;
    // Four channels take two steps, as OpenCV has no direct conversion from BGRA to YCrCb.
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
    // A fourth channel is left as it is and merged back. Each colour gets its own mapping, so the
    // colour balance can shift.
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
        // Stops at the first level where the running count reaches low % of the pixels: 10 of 1000
        // for low = 1. A low of 0 stops at once, at level 0.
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
            // With lo = 50 and hi = 200, x = 125 gives 75 / 150 x 255 = 127.5, cut to 127. If hi
            // is not above lo, the first two cases cover every x, so the division never meets a
            // zero hi - lo.
            entry[c] = x <= lo ? 0 : x > hi ? 255 : uchar(int(double(x - lo) / (hi - lo) * 255));
        }
    }
    cv::Mat out;
    cv::LUT(src, table, out);
    return out;
}
