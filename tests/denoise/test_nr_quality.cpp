/*
 * Measures IQDenoiser on a synthetic camera picture by comparing its output with a noise-free
 * rendering of the same scene. The scene is built once and shared read-only; denoised() runs the
 * engine on it with one strength at a time. The tests then read PSNR on the luma or chroma plane
 * that should improve, and demand that the other plane stays byte for byte the same.
 */
#include "iqdenoiser.h"
#include "nr_camerascene.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using nrtest::YuyvFrame;

// Photosite electrons that give a luma noise of about 5 (8-bit) in the mid-tones.
constexpr double kFullWell = 330.0;
constexpr double kReadNoise = 3.0;

struct Scene
{
    YuyvFrame clean, noisy;
    // The C planes hold U and V interleaved, U in even columns and V in odd ones.
    cv::Mat cleanY, cleanC, noisyY, noisyC;
};

const Scene &scene()
{
    // Built on the first call. Clean and noisy take the same path and differ only in the arguments
    // to cameraImage, so errors of the conversion itself don't count as noise.
    static const Scene s = [] {
        Scene sc;
        const cv::Mat base = nrtest::cleanScene(3.2); // 1638 x 1536, 2.5 MP
        sc.clean = nrtest::yuyvFromBgr(nrtest::cameraImage(base, 0.0, 0.0, 0));
        sc.noisy = nrtest::yuyvFromBgr(nrtest::cameraImage(base, kFullWell, kReadNoise, 11));
        sc.cleanY = nrtest::yuyvPlane(sc.clean, false);
        sc.cleanC = nrtest::yuyvPlane(sc.clean, true);
        sc.noisyY = nrtest::yuyvPlane(sc.noisy, false);
        sc.noisyC = nrtest::yuyvPlane(sc.noisy, true);
        return sc;
    }();
    return s;
}

YuyvFrame denoised(const YuyvFrame &src, int luminance, int chrominance)
{
    YuyvFrame out = nrtest::yuyvCopy(src);
    IQDenoiser d;
    d.setLuminance(luminance);
    d.setChrominance(chrominance);
    // EXPECT, not ASSERT: a fatal assertion can't be used in a function that returns a value.
    EXPECT_EQ(d.process(src.rec.get(), out.rec.get()), 0);
    return out;
}

TEST(NoiseQuality, MosaicPatternIsRggb)
{
    cv::Mat red(4, 4, CV_8UC3, cv::Scalar(0, 0, 255));
    const cv::Mat out = nrtest::cameraImage(red, 0.0, 0.0, 0);
    const cv::Vec3b px = out.at<cv::Vec3b>(1, 1);
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[0], 0);
}

// Bars measured on the first run (luma 34.47 -> 38.81 dB, chroma 35.58 -> 40.52 dB,
// clean input 51.88 dB), kept as regression bars.
TEST(NoiseQuality, LuminanceRaisesLumaPsnr)
{
    const Scene &s = scene();
    cv::Mat diff;
    // The float result keeps negative differences: in 8 bits 100 - 105 would saturate to 0 and
    // sigma would come out too small.
    cv::subtract(s.noisyY, s.cleanY, diff, cv::noArray(), CV_32F);
    cv::Scalar mean, sigma;
    cv::meanStdDev(diff, mean, sigma);
    ASSERT_NEAR(sigma[0], 5.0, 0.5) << "camera noise of about sigma 5";

    const double before = nrtest::psnr(s.noisyY, s.cleanY);
    const YuyvFrame out = denoised(s.noisy, 50, 0);
    const double after = nrtest::psnr(nrtest::yuyvPlane(out, false), s.cleanY);
    // The measured gain is 38.81 - 34.47 = 4.34 dB, which leaves 0.34 dB of slack.
    EXPECT_GE(after - before, 4.0) << before << " -> " << after << " dB";
    EXPECT_TRUE(nrtest::yuyvPlane(out, true).size() == s.noisyC.size());
    // NORM_INF is the largest single difference, so 0.0 means no chroma byte changed.
    EXPECT_EQ(cv::norm(nrtest::yuyvPlane(out, true), s.noisyC, cv::NORM_INF), 0.0) << "chroma off";
}

// U and V as planes of half width, each blurred with a Gaussian of sigma.
cv::Mat blurredChroma(const cv::Mat &c, double sigma)
{
    cv::Mat out = c.clone();
    cv::Mat u(c.rows, c.cols / 2, CV_8U), v(c.rows, c.cols / 2, CV_8U);
    for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.cols / 2; ++x) {
            // Split first, as blurring the interleaved plane would mix U with V. Columns 6 and 7
            // both go to x = 3.
            u.at<uint8_t>(y, x) = c.at<uint8_t>(y, 2 * x);
            v.at<uint8_t>(y, x) = c.at<uint8_t>(y, 2 * x + 1);
        }
    cv::GaussianBlur(u, u, cv::Size(0, 0), sigma);
    cv::GaussianBlur(v, v, cv::Size(0, 0), sigma);
    for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.cols / 2; ++x) {
            out.at<uint8_t>(y, 2 * x) = u.at<uint8_t>(y, x);
            out.at<uint8_t>(y, 2 * x + 1) = v.at<uint8_t>(y, x);
        }
    return out;
}

TEST(NoiseQuality, ChrominanceAgainstAGaussianBlur)
{
    const Scene &s = scene();
    const YuyvFrame out = denoised(s.noisy, 0, 50);
    const double noisy = nrtest::psnr(s.noisyC, s.cleanC);
    const double engine = nrtest::psnr(nrtest::yuyvPlane(out, true), s.cleanC);
    EXPECT_GE(engine, 40.2) << noisy << " -> " << engine << " dB";
    EXPECT_EQ(cv::norm(nrtest::yuyvPlane(out, false), s.noisyY, cv::NORM_INF), 0.0) << "luma off";
    // It beats a light blur; the best blur of this smooth scene (sigma 2: 42.89 dB)
    // stays ahead of it.
    EXPECT_GT(engine, nrtest::psnr(blurredChroma(s.noisyC, 0.5), s.cleanC));
}

TEST(NoiseQuality, CleanInputStaysClose)
{
    const Scene &s = scene();
    const YuyvFrame out = denoised(s.clean, 50, 0);
    EXPECT_GT(nrtest::psnr(nrtest::yuyvPlane(out, false), s.cleanY), 51.5);
}

} // namespace
