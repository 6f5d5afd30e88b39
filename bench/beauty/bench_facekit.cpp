// The face kit on a 24 MP YUYV upscale of tests/data/messi5.jpg: detection through
// detectFacesInOffscreen (modes 2 and 3), one outline fit, and the landmark model load.
// Targets: mode 2 at most 500 ms, mode 3 at most 1.6 s, a fit at most 10 ms, the model
// load at most 2 s. Then the search at 6, 12 and 24 MP: its time on the portrait
// enlarged to fill the picture, the smallest face it finds (the portrait shrunk step by
// step on a grey picture of that size until its face is missed; target at 24 MP: a
// side of 1/40 of the picture's longer side or less in at most 600 ms), and the faces
// it finds on the face-free sample photos enlarged to that size (target: none).

#include "fk_backend.h"
#include "fk_detect.h"
#include "fk_outline.h"
#include "iqfacebeautycontext.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Photo
{
    std::vector<uint8_t> bytes;
    IQOffscreenImage record{};
};

// A sample photo as 8-bit grey.
cv::Mat greySample(const char *name)
{
    const QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + QLatin1String(name))
                             .convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", name);
        std::exit(1);
    }
    return cv::Mat(image.height(), image.width(), CV_8U, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()))
        .clone();
}

// Grey pixels as YUYV with neutral chroma.
Photo yuyvOf(const cv::Mat &grey)
{
    Photo out;
    out.bytes.assign(size_t(grey.cols) * 2 * size_t(grey.rows), 128);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            out.bytes[(size_t(y) * grey.cols + x) * 2] = grey.at<uint8_t>(y, x);
    out.record.format = IQ_OFFSCREEN_YUYV;
    out.record.width = grey.cols;
    out.record.height = grey.rows;
    out.record.plane[0] = out.bytes.data();
    out.record.pitch[0] = 2 * grey.cols;
    return out;
}

// messi5.jpg enlarged 11 times (6028 x 3762), as YUYV.
const Photo &photo()
{
    static const Photo p = [] {
        cv::Mat big;
        cv::resize(greySample("messi5.jpg"), big, cv::Size(), 11, 11, cv::INTER_CUBIC);
        return yuyvOf(big);
    }();
    return p;
}

std::vector<std::array<int32_t, 4>> detect(int mode, const IQOffscreenImage &image = photo().record)
{
    fk_detector *detector = nullptr;
    std::vector<std::array<int32_t, 4>> rects;
    if (fk_detect_create(nullptr, &detector, mode, 32, 32) != FK_OK)
        return rects;
    int32_t r[FK_MAX_FACES][4];
    int32_t codes[FK_MAX_FACES];
    fk_detect_result result{r, 0, codes};
    if (fk_detect_faces(nullptr, detector, &image, 1, &result, nullptr, 0, 0, 0) == FK_OK) {
        for (int i = 0; i < result.count; ++i)
            rects.push_back({r[i][0], r[i][1], r[i][2], r[i][3]});
    }
    fk_detect_destroy(nullptr, detector);
    return rects;
}

// The picture sizes of the search benchmarks, 3:2: 6, 12 and 24 MP.
cv::Size pictureSize(int megapixels)
{
    const int height = int(std::lround(std::sqrt(megapixels * 1e6 / 1.5) / 2)) * 2;
    return cv::Size(height * 3 / 2, height);
}

// The rectangle of the one face of the native portrait.
std::array<int32_t, 4> portraitFace()
{
    static const std::array<int32_t, 4> face = [] {
        const Photo native = yuyvOf(greySample("messi5.jpg"));
        const auto rects = detect(2, native.record);
        if (rects.size() != 1) {
            std::fprintf(stderr, "the kit does not find the portrait's face\n");
            std::exit(1);
        }
        return rects[0];
    }();
    return face;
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

// The search (mode 2) on the portrait enlarged to fill a picture of the size.
void BM_SearchTime(benchmark::State &state)
{
    const cv::Size size = pictureSize(int(state.range(0)));
    cv::Mat big;
    cv::resize(greySample("messi5.jpg"), big, size, 0, 0, cv::INTER_CUBIC);
    const Photo picture = yuyvOf(big);
    detect(2, picture.record);
    size_t faces = 0;
    for (auto _ : state) {
        faces = detect(2, picture.record).size();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = double(faces);
    state.SetLabel(std::to_string(size.width) + " x " + std::to_string(size.height));
}
BENCHMARK(BM_SearchTime)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The portrait shrunk by 3 % a step, from a face of 1/12 of the longer side, at the
// centre of a mid-grey picture of the size, until the kit misses its face: the side of
// the smallest face rectangle it found, in pixels and as a fraction of the longer side.
void BM_SmallestFace(benchmark::State &state)
{
    const cv::Size size = pictureSize(int(state.range(0)));
    const cv::Mat portrait = greySample("messi5.jpg");
    const std::array<int32_t, 4> face = portraitFace();
    const double nativeSide = face[2] - face[0];
    const double cx = (face[0] + face[2]) / 2.0, cy = (face[1] + face[3]) / 2.0;
    double smallest = 0;
    int steps = 0;
    for (auto _ : state) {
        smallest = 0;
        steps = 0;
        for (double side = size.width / 12.0; side >= nativeSide; side *= 0.97, ++steps) {
            const double scale = side / nativeSide;
            cv::Mat shrunk;
            cv::resize(portrait, shrunk, cv::Size(), scale, scale, cv::INTER_AREA);
            cv::Mat canvas(size, CV_8U, cv::Scalar(128));
            const cv::Rect at((size.width - shrunk.cols) / 2, (size.height - shrunk.rows) / 2,
                              std::min(shrunk.cols, size.width), std::min(shrunk.rows, size.height));
            shrunk(cv::Rect(0, 0, at.width, at.height)).copyTo(canvas(at));
            const Photo picture = yuyvOf(canvas);
            const double x = at.x + cx * scale, y = at.y + cy * scale;
            const auto rects = detect(2, picture.record);
            const auto hit = std::find_if(rects.begin(), rects.end(), [&](const std::array<int32_t, 4> &r) {
                return std::abs((r[0] + r[2]) / 2.0 - x) < side / 2 && std::abs((r[1] + r[3]) / 2.0 - y) < side / 2;
            });
            if (hit == rects.end())
                break;
            smallest = (*hit)[2] - (*hit)[0];
        }
    }
    state.counters["smallest_face_px"] = smallest;
    state.counters["longer_side_per_face"] = smallest > 0 ? size.width / smallest : 0;
    state.counters["steps"] = steps;
    state.SetLabel(std::to_string(size.width) + " x " + std::to_string(size.height));
}
BENCHMARK(BM_SmallestFace)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Faces found on the face-free sample photos enlarged to fill a picture of the size.
void BM_FaceFreePhotos(benchmark::State &state)
{
    const cv::Size size = pictureSize(int(state.range(0)));
    std::vector<Photo> pictures;
    for (const char *name : {"fruits.jpg", "butterfly.jpg", "building.jpg", "smarties.png"}) {
        cv::Mat big;
        cv::resize(greySample(name), big, size, 0, 0, cv::INTER_CUBIC);
        pictures.push_back(yuyvOf(big));
    }
    size_t faces = 0;
    for (auto _ : state) {
        faces = 0;
        for (const Photo &picture : pictures)
            faces += detect(2, picture.record).size();
    }
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_FaceFreePhotos)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
