// Every classic effect on a 24-megapixel photo.
#include "fx_rand.h"
#include "iqeffectfilter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Smooth gradients with fine texture, so that no filter meets a trivial image.
const std::vector<unsigned char> &photo()
{
    static const std::vector<unsigned char> pixels = [] {
        std::vector<unsigned char> p(size_t(kWidth) * kHeight * 3);
        cv::Mat m(kHeight, kWidth, CV_8UC3, p.data());
        cv::RNG rng(7);
        for (int y = 0; y < kHeight; ++y) {
            auto *row = m.ptr<cv::Vec3b>(y);
            for (int x = 0; x < kWidth; ++x) {
                const int n = rng.uniform(-12, 13);
                row[x] = cv::Vec3b(cv::saturate_cast<uchar>(x / 24 + n), cv::saturate_cast<uchar>(y / 16 + n),
                                   cv::saturate_cast<uchar>(((x / 40) ^ (y / 40)) * 3 + n));
            }
        }
        return p;
    }();
    return pixels;
}

void BM_Effect(benchmark::State &state)
{
    const int id = int(state.range(0));
    const std::vector<unsigned char> &src = photo();
    std::vector<unsigned char> dst(src.size());
    IQEffectFilter filter;
    // The Filters panel's values: range 20, and an oil-painting size for a large image.
    filter.setParams({id, id == 6 ? 20 : id == 8 ? 10 : 0});
    fx_srand(1);
    for (auto _ : state) {
        const bool ok =
            filter.apply(src.data(), kWidth, kHeight, kWidth * 3, dst.data(), kWidth, kHeight, kWidth * 3);
        if (!ok)
            state.SkipWithError("effect failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Effect)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
