#pragma once

// A photo-like YUYV scene with camera-like noise: a real photograph enlarged and
// softened into a clean scene, taken into linear light, sampled as an RGGB mosaic,
// given Poisson-Gaussian noise per photosite, demosaiced with cv::demosaicing,
// gamma-encoded and converted to YUYV as the application converts. The clean
// reference goes through the same steps without noise.

#include "iqbgrdata.h"
#include "iqimageconversion.h"
#include "testutil.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace nrtest {

struct YuyvFrame
{
    IQOffscreenImagePtr rec;
    int width = 0, height = 0;
};

inline YuyvFrame yuyvFromBgr(const cv::Mat &bgr)
{
    auto buffer = IQBGRData::create(bgr.cols, bgr.rows);
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(buffer->data + size_t(y) * buffer->stride, bgr.ptr(y), size_t(bgr.cols) * 3);
    YuyvFrame f;
    f.width = bgr.cols;
    f.height = bgr.rows;
    f.rec.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, bgr.cols, bgr.rows));
    bgrToOffscreen(buffer.get(), f.rec.get());
    return f;
}

inline YuyvFrame yuyvCopy(const YuyvFrame &from)
{
    YuyvFrame f;
    f.width = from.width;
    f.height = from.height;
    f.rec.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, from.width, from.height));
    offscreenCopy(from.rec.get(), f.rec.get());
    return f;
}

// Luma (every other byte from 0) or chroma (the other bytes) of a YUYV frame.
inline cv::Mat yuyvPlane(const YuyvFrame &f, bool chroma)
{
    cv::Mat out(f.height, f.width, CV_8U);
    for (int y = 0; y < f.height; ++y) {
        const uint8_t *row = f.rec->plane[0] + size_t(y) * f.rec->pitch[0];
        for (int x = 0; x < f.width; ++x)
            out.at<uint8_t>(y, x) = row[2 * x + (chroma ? 1 : 0)];
    }
    return out;
}

inline double psnr(const cv::Mat &a, const cv::Mat &b)
{
    const double mse = cv::norm(a, b, cv::NORM_L2SQR) / double(a.total());
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

inline float srgbDecode(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
inline float srgbEncode(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The clean scene: fruits.jpg enlarged by `scale` and softened.
inline cv::Mat cleanScene(double scale)
{
    const QImage image = QImage(testutil::dataPath("fruits.jpg")).convertToFormat(QImage::Format_BGR888);
    const cv::Mat photo(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                        size_t(image.bytesPerLine()));
    cv::Mat big;
    cv::resize(photo, big, cv::Size(), scale, scale, cv::INTER_CUBIC);
    cv::GaussianBlur(big, big, cv::Size(0, 0), 1.0);
    big = big(cv::Rect(0, 0, big.cols & ~1, big.rows & ~1)).clone();
    return big;
}

// The scene through the camera: electrons full well at linear 1, read noise in
// electrons (0 electrons: no noise at all).
inline cv::Mat cameraImage(const cv::Mat &scene, double fullWell, double readNoise, uint32_t seed)
{
    const int w = scene.cols, h = scene.rows;
    cv::Mat mosaic(h, w, CV_16U);
    std::mt19937 rng(seed);
    std::normal_distribution<double> read(0.0, readNoise);
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = scene.ptr(y);
        uint16_t *m = mosaic.ptr<uint16_t>(y);
        for (int x = 0; x < w; ++x) {
            // RGGB: R on even rows and columns, B on odd rows and columns.
            const int c = (y & 1) == 0 ? ((x & 1) == 0 ? 2 : 1) : ((x & 1) == 0 ? 1 : 0); // BGR index
            double v = srgbDecode(p[3 * x + c] / 255.0f);
            if (fullWell > 0) {
                std::poisson_distribution<int> shot(std::max(v * fullWell, 1e-9));
                v = (shot(rng) + read(rng)) / fullWell;
            }
            m[x] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
        }
    }
    cv::Mat linear;
    // OpenCV names Bayer patterns by the second row: BG here is R G / G B from the top left.
    cv::demosaicing(mosaic, linear, cv::COLOR_BayerBG2BGR);
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        const uint16_t *l = linear.ptr<uint16_t>(y);
        uint8_t *o = out.ptr(y);
        for (int i = 0; i < 3 * w; ++i)
            o[i] = uint8_t(std::lround(srgbEncode(l[i] / 65535.0f) * 255.0f));
    }
    return out;
}

} // namespace nrtest
