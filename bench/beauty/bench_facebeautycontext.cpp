// Face Clean through the context on a 24 MP YUYV picture: the face of
// tests/data/messi5.jpg cropped and upscaled so that it is about 2000 pixels wide,
// with the real face kit and face-region library. Targets: locateOutlines plus
// process with the five features at 50 at most 2.5 s; process with every feature
// off (the copy of 48 MB) at most 40 ms; locateOutlines alone at most 150 ms.
// First measured (Release, shared 8-core host under load): 277 ms, 4.6 ms, 33 ms.

#include "fb_engine.h"
#include "fk_detect.h"
#include "fk_outline.h"
#include "iqfacebeautycontext.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The width is even, so each row splits into whole two-pixel YUYV groups. At two bytes a pixel, a
// picture takes 6192 * 2 * 3864 = 47,851,776 bytes.
constexpr int kWidth = 6192;
constexpr int kHeight = 3864;
constexpr int kFaceWidth = 2000;

// record.plane[0] points into bytes, so the two must stay together. Moving a Picture keeps the
// vector's buffer and the pointer valid; a copy's record would still point at the source's buffer.
struct Picture
{
    std::vector<uint8_t> bytes;
    IQOffscreenImage record{};
    QRect face;
};

// BGR to YUYV with BT.601 limited-range coefficients (chroma of each pixel pair
// from its left pixel).
void toYuyv(const cv::Mat &bgr, Picture &out)
{
    out.bytes.assign(size_t(bgr.cols) * 2 * size_t(bgr.rows), 128);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b *row = bgr.ptr<cv::Vec3b>(y);
        uint8_t *dst = out.bytes.data() + size_t(y) * 2 * bgr.cols;
        for (int x = 0; x < bgr.cols; ++x) {
            const int b = row[x][0], g = row[x][1], r = row[x][2];
            // White gives (220 * 255 + 128) / 256 + 16 = 235 and black gives 16. In the chroma
            // lines below, the division of a negative sum truncates toward zero, so the lowest
            // value reached is 17, not 16.
            dst[2 * x] = uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
            if (x % 2 == 0) {
                dst[2 * x + 1] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
                dst[2 * x + 3] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
            }
        }
    }
    out.record.format = IQ_OFFSCREEN_YUYV;
    out.record.width = bgr.cols;
    out.record.height = bgr.rows;
    out.record.plane[0] = out.bytes.data();
    out.record.pitch[0] = 2 * bgr.cols;
}

cv::Mat readPhoto()
{
    const QImage image =
        QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg")).convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read messi5.jpg\n");
        std::exit(1);
    }
    // The Mat borrows the QImage's pixels and row stride without copying. cvtColor then writes to
    // a buffer of its own, so the returned Mat outlives the image.
    cv::Mat rgb(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                size_t(image.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

const Picture &picture()
{
    // Built on the first call and shared by the benchmarks, so decoding, detection and upscaling
    // run once, outside the timed loops. If no face is detected, face stays empty and ready()
    // skips the benchmark.
    static const Picture p = [] {
        Picture out;
        const cv::Mat photo = readPhoto();
        Picture small;
        toYuyv(photo, small);
        const auto faces = detectFacesInOffscreen(&small.record);
        if (faces.empty())
            return out;
        // A crop of the picture's aspect around the face, scaled to 24 MP.
        const QRect r = faces[0]->rect;
        // A face 100 pixels wide gives cropW = 100 * 6192 / 2000 = 309 and cropH = 309 * 3864 /
        // 6192 = 192. Enlarging 309 to 6192 is about 20 times, which makes the face about 2000
        // wide.
        const int cropW = r.width() * kWidth / kFaceWidth, cropH = cropW * kHeight / kWidth;
        const cv::Rect crop =
            cv::Rect(r.center().x() - cropW / 2, r.center().y() - cropH / 2, cropW, cropH) &
            cv::Rect(0, 0, photo.cols, photo.rows);
        cv::Mat big;
        cv::resize(photo(crop), big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
        toYuyv(big, out);
        // Separate factors, because a crop clipped at the photo's border loses the picture's
        // aspect and is stretched differently in x and y.
        const double sx = double(kWidth) / crop.width, sy = double(kHeight) / crop.height;
        out.face = QRect(int((r.x() - crop.x) * sx), int((r.y() - crop.y) * sy), int(r.width() * sx),
                         int(r.height() * sy));
        return out;
    }();
    return p;
}

IQFaceParams faceClean(int level)
{
    IQFaceParams p;
    p.blemish = level > 0;
    p.eyeBagLevel = p.softenLevel = p.whitenLevel = p.shineLevel = level;
    // Off is written as 2, not 0: level 50 gives enable 1, level 0 gives enable 2.
    const uint8_t enable = level > 0 ? 1 : 2;
    p.eyeBagEnable = p.softenEnable = p.whitenEnable = p.shineEnable = enable;
    return p;
}

// Loads the landmark model before the caller's timed loop, so loading isn't measured. On false the
// error is already set and the caller just returns.
bool ready(benchmark::State &state, const Picture &p)
{
    if (p.face.isEmpty() || fk_landmark_model_load() != FK_MODEL_READY) {
        state.SkipWithError("no face or no landmark model (libdlib-data)");
        return false;
    }
    return true;
}

struct Run
{
    std::shared_ptr<IQFace> face = std::make_shared<IQFace>();
    std::vector<uint8_t> bytes;
    IQOffscreenImage dst{};
    explicit Run(const Picture &p) : bytes(p.bytes.size()), dst(p.record)
    {
        // dst starts as a copy of the source record, for its format, size and pitch. Redirecting
        // its plane to this run's own buffer keeps process() from writing into the shared picture.
        face->rect = p.face;
        dst.plane[0] = bytes.data();
    }
};

void BM_LocateAndProcessFiveFeatures(benchmark::State &state)
{
    const Picture &p = picture();
    if (!ready(state, p))
        return;
    Run run(p);
    IQFaceBeautyContext context({run.face});
    fb_face_status status{};
    for (auto _ : state) {
        context.locateOutlines(&p.record);
        context.setFaceParams(faceClean(50), 0);
        if (context.process(&p.record, &run.dst) != 0)
            state.SkipWithError("process failed");
    }
    // Read after the loop, so these are the statuses left by the last iteration; a nonzero one
    // marks the whole benchmark as failed.
    if (context.featureStatuses(0, &status) &&
        (status.blemish != 0 || status.eyeCircles != 0 || status.shine != 0 || status.softenWhiten != 0))
        state.SkipWithError("a feature failed");
    state.counters["faceWidth"] = p.face.width();
}
BENCHMARK(BM_LocateAndProcessFiveFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessEveryFeatureOff(benchmark::State &state)
{
    const Picture &p = picture();
    if (!ready(state, p))
        return;
    Run run(p);
    IQFaceBeautyContext context({run.face});
    // Outlines are located once before the loop, so only process() is timed.
    context.locateOutlines(&p.record);
    context.setFaceParams(faceClean(0), 0);
    for (auto _ : state)
        if (context.process(&p.record, &run.dst) != 0)
            state.SkipWithError("process failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.bytes.size()));
}
BENCHMARK(BM_ProcessEveryFeatureOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocateOutlines(benchmark::State &state)
{
    const Picture &p = picture();
    if (!ready(state, p))
        return;
    Run run(p);
    IQFaceBeautyContext context({run.face});
    for (auto _ : state)
        context.locateOutlines(&p.record);
}
BENCHMARK(BM_LocateOutlines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
