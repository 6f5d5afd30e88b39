// Conversion and result delivery on a 24-megapixel photo.
#include "iqbaseenginecontroller.h"
#include "iqbgrdata.h"
#include "iqenginedatasource.h"
#include "iqimageconversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// Both sides are even because YUYV shares one chroma pair between two neighbouring pixels and
// OpenCV's I420 conversion refuses odd sizes. 6000 × 4000 gives the 24 million pixels.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::unique_ptr<IQBGRData> photo()
{
    auto buffer = IQBGRData::create(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uchar *row = buffer->data + size_t(y) * buffer->stride;
        for (int x = 0; x < kWidth; ++x) {
            // The casts keep the low 8 bits, so the ramps wrap instead of saturating and
            // neighbouring pixels differ. At x = 10, y = 300 blue is 310 - 256 = 54, green is -270
            // + 512 = 242 and red is 1501 - 1280 = 221.
            row[x * 3] = uchar(x + y);
            row[x * 3 + 1] = uchar(x * 3 - y);
            row[x * 3 + 2] = uchar(y * 5 + x / 7);
        }
    }
    return buffer;
}

void BM_BgrToYuyvToBgr(benchmark::State &state)
{
    auto src = photo();
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    auto back = IQBGRData::create(kWidth, kHeight);
    // Both targets are allocated before the loop, so only the two conversions are timed.
    for (auto _ : state) {
        bgrToOffscreen(src.get(), yuyv.get());
        offscreenToBGR(yuyv.get(), back.get());
        benchmark::DoNotOptimize(back->data[0]);
    }
    // The iteration count is 64 bits wide and comes first, so the product is not computed in int,
    // which 90 iterations of 24 million pixels would overflow.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BgrToYuyvToBgr)->Unit(benchmark::kMillisecond);

// OpenCV has no BGR to YUYV conversion; BGR to I420 and back is its nearest trip.
void BM_OpenCvBgrToI420ToBgr(benchmark::State &state)
{
    auto src = photo();
    // A header over the photo's own memory, so src must outlive it. With no step given, OpenCV
    // takes the rows to be 6000 * 3 = 18000 bytes apart, which the buffer's stride has to match.
    cv::Mat bgr(kHeight, kWidth, CV_8UC3, src->data);
    cv::Mat i420, back;
    for (auto _ : state) {
        // The first pass allocates i420 (6000 rows of 6000 bytes, the luma plus half as much
        // chroma) and back; later passes reuse them, as size and type stay the same.
        cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
        cv::cvtColor(i420, back, cv::COLOR_YUV2BGR_I420);
        benchmark::DoNotOptimize(back.data);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_OpenCvBgrToI420ToBgr)->Unit(benchmark::kMillisecond);

void BM_YuyvToBgr(benchmark::State &state)
{
    auto src = photo();
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    // Done once before the loop, so that only the way back to BGR is timed.
    bgrToOffscreen(src.get(), yuyv.get());
    auto back = IQBGRData::create(kWidth, kHeight);
    for (auto _ : state) {
        offscreenToBGR(yuyv.get(), back.get());
        benchmark::DoNotOptimize(back->data[0]);
    }
}
BENCHMARK(BM_YuyvToBgr)->Unit(benchmark::kMillisecond);

// A Face Clean result back to BGR keeping the pixels the retouch left alone: 0 nothing
// edited (every row copied from the photo), 1 a 1500 × 1500 face edited (its rows
// converted from the first to the last edited pair).
void BM_YuyvToBgrKeeping(benchmark::State &state)
{
    auto src = photo();
    IQOffscreenImagePtr reference(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    bgrToOffscreen(src.get(), reference.get());
    IQOffscreenImagePtr edited(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    // Starting from a copy, the edited image differs from the reference only in the bytes flipped
    // below.
    offscreenCopy(reference.get(), edited.get());
    if (state.range(0) == 1) {
        for (int y = 1200; y < 2700; ++y) {
            uint8_t *row = edited->plane[0] + size_t(y) * edited->pitch[0];
            // A pixel takes two bytes, with luma at the even offsets, so steps of 2 from 4400
            // touch the luma of columns 2200 to 3699 and leave the chroma alone. Flipping the
            // lowest bit changes every value by exactly one level without overflow: 120 becomes
            // 121, and 121 becomes 120.
            for (int x = 2200 * 2; x < 3700 * 2; x += 2)
                row[x] = uint8_t(row[x] ^ 1);
        }
    }
    auto back = IQBGRData::create(kWidth, kHeight);
    for (auto _ : state) {
        offscreenToBGRKeeping(edited.get(), reference.get(), src.get(), back.get());
        benchmark::DoNotOptimize(back->data[0]);
    }
}
BENCHMARK(BM_YuyvToBgrKeeping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenCvYuyvToBgr(benchmark::State &state)
{
    auto src = photo();
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    bgrToOffscreen(src.get(), yuyv.get());
    // Two channels stand for the two bytes of a pixel. The pitch is passed as the step, so padded
    // rows would still be read correctly.
    cv::Mat packed(kHeight, kWidth, CV_8UC2, yuyv->plane[0], size_t(yuyv->pitch[0]));
    cv::Mat back;
    for (auto _ : state) {
        cv::cvtColor(packed, back, cv::COLOR_YUV2BGR_YUY2);
        benchmark::DoNotOptimize(back.data);
    }
}
BENCHMARK(BM_OpenCvYuyvToBgr)->Unit(benchmark::kMillisecond);

// One tool run that changes nothing, delivered with a mask, a crop and a quarter turn.
void BM_DeliverMaskedCroppedRotated(benchmark::State &state)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(qRgba(120, 80, 40, 255));
    QImage mask(kWidth, kHeight, QImage::Format_MonoLSB);
    mask.setColorCount(2);
    mask.setColor(0, qRgb(0, 0, 0));
    mask.setColor(1, qRgb(255, 255, 255));
    // Every pixel gets index 1, white in the colour table above.
    mask.fill(1);
    IQEngineDataSource ds;
    ds.setImage(QStringLiteral("bench"), image, mask);
    IQImageTransform t;
    t.rotation = 90;
    // The crop lies inside the photo: it ends at column 5200 and row 3700.
    t.crop = QRect(200, 100, 5000, 3600);
    ds.setTransform(t);
    auto controller = std::make_shared<IQBaseEngineController>();
    QImage last;
    // A direct connection runs the lambda inside the emission, so no event loop is needed to
    // deliver the result. The assignment shares the pixels instead of copying them.
    QObject::connect(
        &ds, &IQEngineDataSource::runFinished, &ds, [&](QImage result, int) { last = result; },
        Qt::DirectConnection);
    for (auto _ : state) {
        ds.runSync(controller);
        // constBits does not detach; bits() could add a deep copy of a shared image to the
        // measured time.
        benchmark::DoNotOptimize(last.constBits());
    }
    state.counters["width"] = last.width();
}
BENCHMARK(BM_DeliverMaskedCroppedRotated)->Unit(benchmark::kMillisecond);

void BM_DeliverPlain(benchmark::State &state)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(qRgba(120, 80, 40, 255));
    IQEngineDataSource ds;
    // A null mask and no transform: the gap to the benchmark above is the price of mask, crop and
    // turn.
    ds.setImage(QStringLiteral("bench"), image, QImage());
    auto controller = std::make_shared<IQBaseEngineController>();
    QImage last;
    QObject::connect(
        &ds, &IQEngineDataSource::runFinished, &ds, [&](QImage result, int) { last = result; },
        Qt::DirectConnection);
    for (auto _ : state) {
        ds.runSync(controller);
        benchmark::DoNotOptimize(last.constBits());
    }
}
BENCHMARK(BM_DeliverPlain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags out of argv, after Qt has taken its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
