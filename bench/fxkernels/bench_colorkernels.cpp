// Colour and tone kernels on a 24-megapixel photo, single-threaded, beside OpenCV's
// per-pixel 3 x 3 transform and table lookup as the figures to beat.
#include "fx_color.h"
#include "fx_tone.h"
#include "fx_whitebalance.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Rows are packed without padding, 18,000 bytes each.
constexpr int kStride = kWidth * 3;

std::vector<uint8_t> photo()
{
    std::vector<uint8_t> px(size_t(kStride) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *row = px.data() + size_t(y) * kStride;
        for (int x = 0; x < kWidth; ++x) {
            // The casts wrap modulo 256, which makes repeating ramps: x * 3 - y is -1 at x = 0, y
            // = 1 and is stored as 255.
            row[x * 3] = uint8_t(x + y);
            row[x * 3 + 1] = uint8_t(x * 3 - y);
            row[x * 3 + 2] = uint8_t(y * 5 + x / 7);
        }
    }
    return px;
}

// Each iteration starts from the same photo; the copy is timed apart and subtracted.
template <typename F> void runOnCopy(benchmark::State &state, F &&kernel)
{
    const std::vector<uint8_t> source = photo();
    std::vector<uint8_t> work(source.size());
    for (auto _ : state) {
        state.PauseTiming();
        // The kernels work in place, so without this they would process their own output from the
        // second iteration on. Both vectors have the same size, so the assignment reuses the
        // buffer and does not allocate.
        work = source;
        state.ResumeTiming();
        kernel(work.data());
        benchmark::ClobberMemory();
    }
    // Items are pixels; the cast keeps the product in 64 bits.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_WhiteBalance(benchmark::State &state)
{
    fx_wb_context *ctx = nullptr;
    // The context is created once for all iterations, so its setup is not part of the time.
    fx_wb_create(&ctx);
    // BM_OpenCvTransform3x3 prepares its matrix from the same 3200 and -20. Change them together,
    // or the two figures no longer compare the same correction.
    const fx_wb_params params{FX_WB_CUSTOM, 3200, -20};
    runOnCopy(state, [&](uint8_t *data) {
        // Wraps the work buffer without copying, so the result is written straight into it.
        const fx_image image{kWidth, kHeight, FX_MODE_BGR8, kStride, data};
        fx_white_balance(ctx, &params, &image);
    });
    fx_wb_destroy(ctx);
}
BENCHMARK(BM_WhiteBalance)->Unit(benchmark::kMillisecond);

void BM_OpenCvTransform3x3(benchmark::State &state)
{
    fx_wb_transform t;
    fx_wb_prepare(3200, -20, &t);
    // The same matrix in B, G, R order.
    cv::Matx33f m;
    // Reversing both indices swaps red and blue on the input and the output side: element [0][2]
    // goes to (2, 0), and the middle element stays where it is.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(2 - i, 2 - j) = float(t.matrix.m[i][j]);
    runOnCopy(state, [&](uint8_t *data) {
        cv::Mat image(kHeight, kWidth, CV_8UC3, data);
        // The destination already has the right size and type, so OpenCV writes into the same
        // buffer.
        cv::transform(image, image, m);
    });
}
BENCHMARK(BM_OpenCvTransform3x3)->Unit(benchmark::kMillisecond);

void BM_Exposure(benchmark::State &state)
{
    fx_tone_context *ctx = nullptr;
    // As with white balance, one context serves every iteration and its creation is not timed.
    fx_tone_create(&ctx);
    runOnCopy(state, [&](uint8_t *data) {
        const fx_image image{kWidth, kHeight, FX_MODE_BGR8, kStride, data};
        fx_exposure(ctx, 40, &image);
    });
    fx_tone_destroy(ctx);
}
BENCHMARK(BM_Exposure)->Unit(benchmark::kMillisecond);

void BM_OpenCvLut(benchmark::State &state)
{
    cv::Mat lut(1, 256, CV_8U);
    // An inverting table, so the lookup really changes the pixels. Its single channel is applied
    // to B, G and R alike.
    for (int i = 0; i < 256; ++i)
        lut.at<uint8_t>(i) = uint8_t(255 - i);
    runOnCopy(state, [&](uint8_t *data) {
        cv::Mat image(kHeight, kWidth, CV_8UC3, data);
        cv::LUT(image, lut, image);
    });
}
BENCHMARK(BM_OpenCvLut)->Unit(benchmark::kMillisecond);

void BM_ColorPreset(benchmark::State &state)
{
    runOnCopy(state, [](uint8_t *data) { fx_color_preset(data, kWidth, kHeight, kStride); });
}
BENCHMARK(BM_ColorPreset)->Unit(benchmark::kMillisecond);

void BM_ContrastSaturation(benchmark::State &state)
{
    runOnCopy(state, [](uint8_t *data) { fx_contrast_saturation(data, kWidth, kHeight, kStride, 35, 40); });
}
BENCHMARK(BM_ContrastSaturation)->Unit(benchmark::kMillisecond);

void BM_ColorFilter(benchmark::State &state)
{
    // Registered with 1 and then 0, so each setting is reported as a benchmark of its own.
    const int keepLuma = int(state.range(0));
    runOnCopy(state, [=](uint8_t *data) {
        fx_color_filter(data, kWidth, kHeight, kStride, 255, 140, 0, 60, keepLuma);
    });
}
BENCHMARK(BM_ColorFilter)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Grayscale(benchmark::State &state)
{
    runOnCopy(state, [](uint8_t *data) { fx_grayscale(data, kWidth, kHeight, kStride); });
}
BENCHMARK(BM_Grayscale)->Unit(benchmark::kMillisecond);

void BM_Sharpen(benchmark::State &state)
{
    runOnCopy(state, [](uint8_t *data) { fx_sharpen(data, kWidth, kHeight, kStride, 60); });
}
BENCHMARK(BM_Sharpen)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN so that OpenCV is held to one thread before anything
// runs. Initialize must precede the run because it reads the command-line flags, such as the
// filter.
int main(int argc, char **argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
