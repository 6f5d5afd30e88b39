// Film runs on a 24-megapixel photo, single-threaded: setImage, the setters and apply.
#include "iqfilmengine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kStride = kWidth * 3;

const std::vector<uint8_t> &photo()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> img(size_t(kStride) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t *row = img.data() + size_t(y) * kStride;
            for (int x = 0; x < kWidth; ++x) {
                row[x * 3] = uint8_t(x + y);
                row[x * 3 + 1] = uint8_t(x * 3 - y);
                row[x * 3 + 2] = uint8_t(y * 5 + x / 7);
            }
        }
        return img;
    }();
    return image;
}

// Film type, colour table and grain block of a film id of the Filters tool.
void runFilm(benchmark::State &state, int type, int table, int grain)
{
    const auto &src = photo();
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        IQFilmEngine engine;
        engine.setImage(src.data(), kWidth, kHeight, kStride, false);
        engine.setFilmType(type);
        engine.setFilm(table);
        engine.setGrain(grain);
        if (engine.apply(dst.data(), kWidth, kHeight, kStride) != 0)
            state.SkipWithError("film run failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Grain 16 zooms by 2.53 at this size (B-spline), grain 13 by 1.46 (bilinear).
void BM_FilmAcrosBSplineGrain(benchmark::State &state)
{
    runFilm(state, 3, 21, 16);
}
BENCHMARK(BM_FilmAcrosBSplineGrain)->Unit(benchmark::kMillisecond);

void BM_FilmBw400cnBilinearGrain(benchmark::State &state)
{
    runFilm(state, 3, 18, 13);
}
BENCHMARK(BM_FilmBw400cnBilinearGrain)->Unit(benchmark::kMillisecond);

void BM_FilmChillNoGrain(benchmark::State &state)
{
    runFilm(state, 4, 28, 0);
}
BENCHMARK(BM_FilmChillNoGrain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
