// The face mosaic on a 24-megapixel photo.
#include "iqmosaicengine.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::vector<unsigned char> photo()
{
    // The Mat below is only a header over this vector, so the pixels written through it land in p
    // and outlive m.
    std::vector<unsigned char> p(size_t(kWidth) * kHeight * 3);
    cv::Mat m(kHeight, kWidth, CV_8UC3, p.data());
    for (int y = 0; y < kHeight; ++y) {
        auto *row = m.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = cv::Vec3b(uchar(x + y), uchar(x * 3 - y), uchar(y * 5 + x / 7));
    }
    return p;
}

IQFaceMask face(QRect rect, int type, int shape)
{
    IQFaceMask m;
    m.rect = rect;
    m.type = type;
    m.strength = 2;
    m.shape = shape;
    return m;
}

// Arg: face width. Three faces: mosaic, blur, and a mosaic touching the right edge.
void BM_Mosaic(benchmark::State &state)
{
    const int a = int(state.range(0));
    std::vector<unsigned char> image = photo();
    IQMosaicEngine engine;
    // The rectangles do not overlap. The third starts half a face width before the right edge: at
    // a = 300 it spans x = 5850 to 6150, so 150 of its columns lie outside the photo.
    engine.setMasks({face(QRect(400, 300, a, a * 5 / 4), 1, 0), face(QRect(2500, 1200, a, a * 5 / 4), 2, 1),
                     face(QRect(kWidth - a / 2, 2000, a, a * 5 / 4), 1, 1)});
    for (auto _ : state) {
        // Source and destination are the same buffer, so each iteration after the first works on
        // the previous one's output.
        engine.process(image.data(), kWidth, kHeight, kWidth * 3, image.data(), kWidth, kHeight, kWidth * 3);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_Mosaic)->Arg(300)->Arg(1200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
