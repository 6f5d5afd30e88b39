// Super B/W's detail enhancement on 24-megapixel photos: the whole picture in one call
// against the banded filter (argument: bands; 0 = what the effect picks for the size),
// with the resident peak over the size before the call (Linux) and, for banded runs, how
// far the result lies from the whole-picture call (largest and mean difference in levels,
// and the share of values that differ at all). Then the whole Super B/W effect.
// Run one benchmark per process for a peak of its own, e.g.
//   bench_detailenhance --benchmark_filter='BM_DetailEnhance/photo:0/bands:1/'
#include "benchmemory.h"
#include "iqeffectfilter.h"
#include "iqeffectrecipes.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
const char *const kPhotos[] = {"building.jpg", "fruits.jpg", "messi5.jpg"};

// A sample photo enlarged to 24 MP with sensor-like grain, as BGR.
const cv::Mat &photo(int index)
{
    static std::map<int, cv::Mat> photos;
    cv::Mat &m = photos[index];
    if (m.empty()) {
        const QImage read =
            QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + QLatin1String(kPhotos[index]))
                .convertToFormat(QImage::Format_BGR888);
        const cv::Mat view(read.height(), read.width(), CV_8UC3, const_cast<uchar *>(read.constBits()),
                           size_t(read.bytesPerLine()));
        cv::resize(view, m, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(m.size(), CV_16SC3);
        cv::RNG rng(24);
        rng.fill(grain, cv::RNG::UNIFORM, -8, 9);
        cv::Mat wide;
        m.convertTo(wide, CV_16SC3);
        wide += grain;
        wide.convertTo(m, CV_8UC3);
    }
    return m;
}

// The whole-picture call, made once per photo in a process that compares against it.
const cv::Mat &wholePicture(int index)
{
    static std::map<int, cv::Mat> results;
    cv::Mat &m = results[index];
    if (m.empty())
        cv::detailEnhance(photo(index), m, kDetailSigmaS, kDetailSigmaR);
    return m;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_DetailEnhance(benchmark::State &state)
{
    const int index = int(state.range(0));
    const int asked = int(state.range(1));
    const cv::Mat &src = photo(index);
    const int bands = asked > 0 ? asked : detailBands(src.cols, src.rows);
    state.SetLabel(std::string(kPhotos[index]) + ", " + std::to_string(bands) + " bands");
    cv::Mat dst;
    std::vector<double> peaks;
    for (auto _ : state) {
        dst.release();
        const double before = residentMiB("VmRSS:");
        resetPeak();
        enhanceDetailInBands(src, dst, bands, kDetailOverlap);
        peaks.push_back(residentMiB("VmHWM:") - before);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["peak_MiB"] = median(peaks);
    if (bands > 1) {
        cv::Mat diff;
        cv::absdiff(dst, wholePicture(index), diff);
        double largest = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
        const cv::Scalar mean = cv::mean(diff);
        state.counters["max_diff"] = largest;
        state.counters["mean_diff"] = (mean[0] + mean[1] + mean[2]) / 3;
        state.counters["differing_share"] =
            double(cv::countNonZero(diff.reshape(1))) / double(diff.total() * 3);
    }
}
BENCHMARK(BM_DetailEnhance)
    ->ArgNames({"photo", "bands"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The whole Super B/W effect (12) as the Filters controller runs it.
void BM_SuperBlackWhite(benchmark::State &state)
{
    const cv::Mat &src = photo(0);
    cv::Mat dst(src.size(), CV_8UC3);
    IQEffectFilter filter;
    filter.setParams({12, 0});
    std::vector<double> peaks;
    for (auto _ : state) {
        const double before = residentMiB("VmRSS:");
        resetPeak();
        filter.apply(src.data, src.cols, src.rows, int(src.step), dst.data, dst.cols, dst.rows,
                     int(dst.step));
        peaks.push_back(residentMiB("VmHWM:") - before);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["peak_MiB"] = median(peaks);
}
BENCHMARK(BM_SuperBlackWhite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
