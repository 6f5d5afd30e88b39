// What each network runner costs around its forward pass on a 24-megapixel photo:
// the input blob, and the result from an output of the input's shape (the input
// itself, as an identity network would give it).
#include "iqcartoonmodel.h"
#include "iqcartoontfmodel.h"
#include "iqdehazemodel.h"
#include "iqdenoisemodel.h"
#include "iqlowlightmodel.h"
#include "iqstylemodel.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const cv::Mat &photo()
{
    // Built once, on the first call, and then shared by the benchmarks in this program. They call
    // photo() before their timed loop, so filling the image is not measured. The fixed seed
    // repeats the noise, and the upper bound of 256 is exclusive.
    static const cv::Mat image = [] {
        cv::Mat m(kHeight, kWidth, CV_8UC3);
        cv::RNG rng(42);
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        return m;
    }();
    return image;
}

// Fits models that have a default constructor and whose outputImage takes the source size. The
// benchmarks further down spell the loop out because their model differs in one of these.
template <typename Model> void imageToImage(benchmark::State &state)
{
    const cv::Mat &src = photo();
    // Allocated once ahead of the loop, so setting up the result image stays out of the
    // measurement.
    cv::Mat dst(src.size(), CV_8UC3);
    const Model model;
    for (auto _ : state) {
        const cv::Mat blob = model.inputBlob(src);
        model.outputImage(blob, src.size(), dst);
        benchmark::DoNotOptimize(dst.data);
    }
    // An item is a pixel, 24,000,000 per iteration. The iteration count comes first and is 64-bit,
    // which keeps the whole product from overflowing an int.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_LowlightPipeline(benchmark::State &state)
{
    imageToImage<IQLowlightModel>(state);
}
// Wall time is what counts here: CPU time would cover only the main thread and miss work handed to
// other threads.
BENCHMARK(BM_LowlightPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DehazePipeline(benchmark::State &state)
{
    imageToImage<IQDehazeModel>(state);
}
BENCHMARK(BM_DehazePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DenoisePipeline(benchmark::State &state)
{
    imageToImage<IQDenoiseModel>(state);
}
BENCHMARK(BM_DenoisePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CartoonPortraitPipeline(benchmark::State &state)
{
    const cv::Mat &src = photo();
    cv::Mat dst(src.size(), CV_8UC3);
    // Needs a size at construction, so imageToImage, which default-constructs its model, cannot be
    // used.
    const IQCartoonModel model(cv::Size(512, 512));
    for (auto _ : state) {
        const cv::Mat blob = model.inputBlob(src);
        model.outputImage(blob, src.size(), dst);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CartoonPortraitPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CartoonLifestylePipeline(benchmark::State &state)
{
    const cv::Mat &src = photo();
    cv::Mat dst(src.size(), CV_8UC3);
    const IQCartoonTFModel model;
    for (auto _ : state) {
        const cv::Mat blob = model.inputBlob(src);
        // This overload takes no source size, which is why the loop is not shared with
        // imageToImage.
        model.outputImage(blob, dst);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_CartoonLifestylePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StylePipeline(benchmark::State &state)
{
    const cv::Mat &src = photo();
    cv::Mat dst(src.size(), CV_8UC3);
    const IQStyleModel model;
    for (auto _ : state) {
        const cv::Mat blob = model.inputBlob(src);
        model.outputImage(blob, dst);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_StylePipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
