// The Adjust tool's chain on a 24-megapixel photo, single-threaded: highlights and
// shadows, then every colour and tone step the panel reaches, each alone and all together.
#include "iqadjustengine.h"
#include "iqdehazeengine.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kStride = kWidth * 3;

// Smooth gradients with fine texture and bright and dark areas for the masks.
const std::vector<uchar> &photo()
{
    static const std::vector<uchar> pixels = [] {
        std::vector<uchar> p(size_t(kStride) * kHeight);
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

// Every parameter the Adjust panel sets, away from its default.
IQAdjustParams liveParams()
{
    IQAdjustParams p;
    p.vibrance = 40;
    p.contrast = 30;
    p.saturation = 25;
    p.exposure = 30;
    p.sharpness = 50;
    p.temperature = 6500;
    p.tint = 0;
    p.filterB = 0;
    p.filterG = 140;
    p.filterR = 255;
    p.filterOpacity = 50;
    p.blur = 60;
    p.vignetting = 40;
    return p;
}

// Each iteration starts from the photo; the copy is not timed.
void runOnCopy(benchmark::State &state, const std::function<void(uchar *)> &step)
{
    const std::vector<uchar> &source = photo();
    std::vector<uchar> work(source.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        step(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void runDehaze(benchmark::State &state, const IQDehazeParams &params)
{
    IQDehazeEngine engine;
    engine.setImage(photo().data(), kWidth, kHeight, kStride);
    engine.buildMasks(); // built once, at the first run that needs them
    engine.setParams(params);
    runOnCopy(state, [&](uchar *data) {
        engine.process(data, kWidth, kHeight, kStride, data, kWidth, kHeight, kStride);
    });
}

void runAdjust(benchmark::State &state, const IQAdjustParams &params)
{
    IQAdjustEngine engine(kWidth, kHeight);
    engine.setParams(params);
    std::vector<uchar> warm = photo();
    engine.apply(warm.data(), kWidth, kHeight, kStride); // tables and scratch made once, as in the tool
    runOnCopy(state, [&](uchar *data) { engine.apply(data, kWidth, kHeight, kStride); });
}

void BM_Highlights(benchmark::State &state)
{
    runDehaze(state, {60, 0, 0, 0});
}
BENCHMARK(BM_Highlights)->Unit(benchmark::kMillisecond);

void BM_Shadows(benchmark::State &state)
{
    runDehaze(state, {0, 60, 0, 0});
}
BENCHMARK(BM_Shadows)->Unit(benchmark::kMillisecond);

// The luminance masks of the photo, which the first highlight or shadow run builds.
void BM_BuildMasks(benchmark::State &state)
{
    for (auto _ : state) {
        IQDehazeEngine engine;
        engine.setImage(photo().data(), kWidth, kHeight, kStride);
        engine.buildMasks();
        benchmark::DoNotOptimize(engine.hasMasks());
    }
}
BENCHMARK(BM_BuildMasks)->Unit(benchmark::kMillisecond);

// One colour and tone step alone: the field of liveParams() named by the argument.
void BM_AdjustStep(benchmark::State &state)
{
    const IQAdjustParams live = liveParams();
    IQAdjustParams p;
    switch (state.range(0)) {
    case 0:
        state.SetLabel("vibrance");
        p.vibrance = live.vibrance;
        break;
    case 1:
        state.SetLabel("contrast+saturation");
        p.contrast = live.contrast;
        p.saturation = live.saturation;
        break;
    case 2:
        state.SetLabel("exposure");
        p.exposure = live.exposure;
        break;
    case 3:
        state.SetLabel("sharpness");
        p.sharpness = live.sharpness;
        break;
    case 4:
        state.SetLabel("white balance");
        p.temperature = live.temperature;
        p.tint = live.tint;
        break;
    case 5:
        state.SetLabel("colour filter");
        p.filterB = live.filterB;
        p.filterG = live.filterG;
        p.filterR = live.filterR;
        p.filterOpacity = live.filterOpacity;
        break;
    case 6:
        state.SetLabel("blur");
        p.blur = live.blur;
        break;
    case 7:
        state.SetLabel("vignetting");
        p.vignetting = live.vignetting;
        break;
    }
    runAdjust(state, p);
}
BENCHMARK(BM_AdjustStep)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void BM_AdjustAll(benchmark::State &state)
{
    runAdjust(state, liveParams());
}
BENCHMARK(BM_AdjustAll)->Unit(benchmark::kMillisecond);

// What one Adjust run does after noise reduction.
void BM_WholeChain(benchmark::State &state)
{
    IQDehazeEngine dehaze;
    dehaze.setImage(photo().data(), kWidth, kHeight, kStride);
    dehaze.setParams({60, 60, 0, 0});
    IQAdjustEngine adjust(kWidth, kHeight);
    adjust.setParams(liveParams());
    std::vector<uchar> warm = photo();
    adjust.apply(warm.data(), kWidth, kHeight, kStride);
    runOnCopy(state, [&](uchar *data) {
        dehaze.process(data, kWidth, kHeight, kStride, data, kWidth, kHeight, kStride);
        adjust.apply(data, kWidth, kHeight, kStride);
    });
}
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
