#pragma once

// Synthetic YUYV images for the noise reduction tests.

#include "nr_image.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace nrtest {

// Y, U and V of a scene at normalised position (u, v) in 0..1.
struct Yuv
{
    double y, u, v;
};
using Scene = std::function<Yuv(double u, double v)>;

// A YUYV image owning its bytes: each Y sample and each U and V sample of a pixel
// pair gets its own Gaussian noise of the given sigma.
struct YuyvImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
    nr_image img{};

    YuyvImage(int w, int h, const Scene &scene, double sigma, uint64_t seed = 1)
        : width(w), height(h), bytes(size_t(w) * 2 * h)
    {
        cv::Mat noise(h, w * 2, CV_32F);
        cv::RNG rng(seed);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma > 0 ? sigma : 1e-9);
        for (int y = 0; y < h; ++y) {
            const float *n = noise.ptr<float>(y);
            uint8_t *row = bytes.data() + size_t(y) * w * 2;
            for (int x = 0; x + 1 < w; x += 2) {
                const Yuv a = scene((x + 0.5) / w, (y + 0.5) / h), b = scene((x + 1.5) / w, (y + 0.5) / h);
                const double s = sigma > 0 ? 1.0 : 0.0;
                row[2 * x] = sat(a.y + s * n[2 * x]);
                row[2 * x + 1] = sat((a.u + b.u) / 2 + s * n[2 * x + 1]);
                row[2 * x + 2] = sat(b.y + s * n[2 * x + 2]);
                row[2 * x + 3] = sat((a.v + b.v) / 2 + s * n[2 * x + 3]);
            }
        }
        img.width = w;
        img.height = h;
        img.format = NR_INDEX_YUYV;
        img.buffer = bytes.data();
        img.pitches[0] = w * 2;
    }
    static uint8_t sat(double v) { return uint8_t(std::lround(std::min(255.0, std::max(0.0, v)))); }
};

// A photo-like scene: a brightness ramp under soft blobs and gentle colour shifts.
inline Yuv photoScene(double u, double v)
{
    auto blob = [&](double cx, double cy, double r) {
        const double d2 = ((u - cx) * (u - cx) + (v - cy) * (v - cy)) / (r * r);
        return std::exp(-d2);
    };
    const double y =
        40 + 150 * u + 40 * blob(0.3, 0.4, 0.15) - 30 * blob(0.7, 0.6, 0.2) + 15 * std::sin(6 * v);
    const double cu = 128 + 20 * blob(0.6, 0.3, 0.25) - 10 * v;
    const double cv = 128 - 15 * blob(0.25, 0.7, 0.2) + 10 * u;
    return {y, cu, cv};
}

} // namespace nrtest
