// The face kit on a 24 MP YUYV upscale of tests/data/messi5.jpg: detection through
// detectFacesInOffscreen (modes 2 and 3), one outline fit, and the landmark model load.
// Targets: mode 2 at most 500 ms, mode 3 at most 1.6 s, a fit at most 10 ms, the model
// load at most 2 s.

#include "fk_backend.h"
#include "fk_detect.h"
#include "fk_outline.h"
#include "iqfacebeautycontext.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Photo
{
    std::vector<uint8_t> bytes;
    IQOffscreenImage record{};
};

// messi5.jpg enlarged 11 times (6028 x 3762), as YUYV.
const Photo &photo()
{
    static const Photo p = [] {
        Photo out;
        const QImage image =
            QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg")).convertToFormat(QImage::Format_Grayscale8);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read messi5.jpg\n");
            std::exit(1);
        }
        const cv::Mat gray(image.height(), image.width(), CV_8U, const_cast<uchar *>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::Mat big;
        cv::resize(gray, big, cv::Size(), 11, 11, cv::INTER_CUBIC);
        out.bytes.assign(size_t(big.cols) * 2 * size_t(big.rows), 128);
        for (int y = 0; y < big.rows; ++y)
            for (int x = 0; x < big.cols; ++x)
                out.bytes[(size_t(y) * big.cols + x) * 2] = big.at<uint8_t>(y, x);
        out.record.format = IQ_OFFSCREEN_YUYV;
        out.record.width = big.cols;
        out.record.height = big.rows;
        out.record.plane[0] = out.bytes.data();
        out.record.pitch[0] = 2 * big.cols;
        return out;
    }();
    return p;
}

std::vector<std::array<int32_t, 4>> detect(int mode)
{
    fk_detector *detector = nullptr;
    std::vector<std::array<int32_t, 4>> rects;
    if (fk_detect_create(nullptr, &detector, mode, 32, 32) != FK_OK)
        return rects;
    int32_t r[FK_MAX_FACES][4];
    int32_t codes[FK_MAX_FACES];
    fk_detect_result result{r, 0, codes};
    if (fk_detect_faces(nullptr, detector, &photo().record, 1, &result, nullptr, 0, 0, 0) == FK_OK) {
        for (int i = 0; i < result.count; ++i)
            rects.push_back({r[i][0], r[i][1], r[i][2], r[i][3]});
    }
    fk_detect_destroy(nullptr, detector);
    return rects;
}

void BM_DetectFacesInOffscreenMode2(benchmark::State &state)
{
    detect(2); // the detector is built once per process
    for (auto _ : state) {
        auto faces = detectFacesInOffscreen(&photo().record);
        if (faces.size() != 1)
            state.SkipWithError("expected one face");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_DetectFacesInOffscreenMode2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectMode3(benchmark::State &state)
{
    detect(2);
    for (auto _ : state) {
        auto rects = detect(3);
        if (rects.size() != 1)
            state.SkipWithError("expected one face");
        benchmark::DoNotOptimize(rects);
    }
}
BENCHMARK(BM_DetectMode3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OutlineFit(benchmark::State &state)
{
    const auto rects = detect(2);
    if (rects.size() != 1 || fk_landmark_model_load() != FK_MODEL_READY) {
        state.SkipWithError("no face or no landmark model (libdlib-data)");
        return;
    }
    fk_fit_state fit;
    fk_fit_state_init(&fit);
    fk_model_state *model = nullptr;
    fk_outline outline{};
    for (auto _ : state) {
        outline.count = 95;
        if (fk_outline_fit(&fit, &photo().record, rects[0].data(), 1, 1, &model, nullptr, &outline, 0) != FK_OK)
            state.SkipWithError("fit failed");
        benchmark::DoNotOptimize(outline);
    }
    fk_outline_model_free(nullptr, &model);
}
BENCHMARK(BM_OutlineFit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandmarkModelLoad(benchmark::State &state)
{
    for (auto _ : state) {
        resetDlibLandmarkModel();
        if (fk_landmark_model_load() != FK_MODEL_READY)
            state.SkipWithError("no landmark model (libdlib-data)");
    }
}
BENCHMARK(BM_LandmarkModelLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
