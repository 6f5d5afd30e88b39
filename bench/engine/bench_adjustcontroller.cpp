// The Adjust controller on a 24-megapixel photo: what the panel's attach costs (setData,
// on the pool thread in the application), then its first run with a control that reads
// no luminance mask (exposure) and with one that does (highlights). Resident figures are
// growths from the size just before the measured step (Linux): held_MiB what stays,
// peak_MiB the highest point during the step.
#include "benchmemory.h"
#include "iqbgrdata.h"
#include "iqcvenginecontroller.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const IQBGRData &photo()
{
    static const std::unique_ptr<IQBGRData> buffer = [] {
        auto b = IQBGRData::create(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            uchar *row = b->data + size_t(y) * b->stride;
            for (int x = 0; x < kWidth; ++x) {
                row[x * 3] = uchar(x / 24 + (x * 7 + y) % 13);
                row[x * 3 + 1] = uchar(y / 16 + (x + y * 3) % 11);
                row[x * 3 + 2] = uchar(((x / 40) ^ (y / 40)) * 3);
            }
        }
        return b;
    }();
    return *buffer;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The attach: the controller's copies of the working buffer.
void BM_AdjustAttach(benchmark::State &state)
{
    const IQBGRData &source = photo();
    std::vector<double> held, peak;
    for (auto _ : state) {
        IQCVEngineController controller;
        const double before = residentMiB("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        controller.setData(&source, QImage());
        state.SetIterationTime(msSince(start) / 1000.0);
        held.push_back(residentMiB("VmRSS:") - before);
        peak.push_back(residentMiB("VmHWM:") - before);
    }
    state.counters["held_MiB"] = median(held);
    state.counters["peak_MiB"] = median(peak);
}
BENCHMARK(BM_AdjustAttach)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The first run after the attach: 0 exposure +30, 1 highlights +30.
void BM_AdjustFirstRun(benchmark::State &state)
{
    const bool highlight = state.range(0) == 1;
    state.SetLabel(highlight ? "highlights" : "exposure");
    const IQBGRData &source = photo();
    auto dst = IQBGRData::create(kWidth, kHeight);
    std::vector<double> held, peak;
    for (auto _ : state) {
        IQCVEngineController controller;
        controller.setData(&source, QImage());
        IQAdjustParams adjust;
        IQDehazeParams dehaze;
        (highlight ? dehaze.highlight : adjust.exposure) = 30;
        controller.setAdjustParams(adjust);
        controller.setDehazeParams(dehaze);
        const double before = residentMiB("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        controller.process(dst.get(), nullptr);
        state.SetIterationTime(msSince(start) / 1000.0);
        held.push_back(residentMiB("VmRSS:") - before);
        peak.push_back(residentMiB("VmHWM:") - before);
        benchmark::DoNotOptimize(dst->data[0]);
    }
    state.counters["held_MiB"] = median(held);
    state.counters["peak_MiB"] = median(peak);
}
BENCHMARK(BM_AdjustFirstRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

} // namespace

BENCHMARK_MAIN();
