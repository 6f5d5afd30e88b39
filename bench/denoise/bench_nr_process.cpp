// Noise reduction of a 24-megapixel YUYV photograph-like scene with camera-like
// noise through IQDenoiser (four workers): the first call of a front (context,
// estimation and filtering) and a repeat call with the kept profile. Beside it,
// OpenCV's non-local means on a 2-megapixel crop of the same noisy input, its time
// scaled to 24 megapixels, with the PSNR of both against the clean scene on that
// crop.
#include "iqbgrdata.h"
#include "iqdenoiser.h"
#include "iqimageconversion.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
const cv::Rect kCrop(2200, 1400, 1632, 1224); // 2.0 MP
constexpr double kCropScale = double(kWidth) * kHeight / (1632.0 * 1224.0);
// Photosite electrons at linear 1 and read noise: luma noise of about 5 (8-bit).
constexpr double kFullWell = 330.0;
constexpr double kReadNoise = 3.0;
// Non-local means strength (luma and colour alike): 3 looks like the engine at
// levels 50; 6 is run beside it as a stronger setting.
constexpr int kNlmMatched = 3;
constexpr int kNlmStrong = 6;

float srgbDecode(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float srgbEncode(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The five sample photographs enlarged to 1000 rows (about twice their size) and
// softened, tiled over the frame.
cv::Mat scene()
{
    cv::Mat img(kHeight, kWidth, CV_8UC3, cv::Scalar(0, 0, 0));
    std::vector<cv::Mat> photos;
    for (const char *name : {"building.jpg", "fruits.jpg", "butterfly.jpg", "smarties.png", "messi5.jpg"}) {
        const QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + QLatin1String(name))
                                 .convertToFormat(QImage::Format_BGR888);
        if (image.isNull())
            continue;
        const cv::Mat view(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                           size_t(image.bytesPerLine()));
        cv::Mat big;
        const double scale = 1000.0 / view.rows;
        cv::resize(view, big, cv::Size(), scale, scale, cv::INTER_CUBIC);
        cv::GaussianBlur(big, big, cv::Size(0, 0), 0.8);
        photos.push_back(big);
    }
    if (photos.empty())
        return img;
    size_t next = 0;
    for (int y = 0; y < kHeight; y += 1000) {
        for (int x = 0; x < kWidth;) {
            const cv::Mat &p = photos[next++ % photos.size()];
            const cv::Rect part(0, 0, std::min(p.cols, kWidth - x), std::min(p.rows, kHeight - y));
            p(part).copyTo(img(cv::Rect(x, y, part.width, part.height)));
            x += part.width;
        }
    }
    return img;
}

// RGGB mosaic in linear light with Poisson-Gaussian noise per photosite, demosaiced
// and gamma-encoded.
cv::Mat camera(const cv::Mat &clean, bool noise)
{
    const int w = clean.cols, h = clean.rows;
    float decode[256];
    for (int i = 0; i < 256; ++i)
        decode[i] = srgbDecode(i / 255.0f);
    cv::Mat mosaic(h, w, CV_16U);
    std::mt19937 rng(5);
    std::normal_distribution<double> read(0.0, kReadNoise);
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = clean.ptr(y);
        uint16_t *m = mosaic.ptr<uint16_t>(y);
        for (int x = 0; x < w; ++x) {
            const int c = (y & 1) == 0 ? ((x & 1) == 0 ? 2 : 1) : ((x & 1) == 0 ? 1 : 0);
            double v = decode[p[3 * x + c]];
            if (noise) {
                std::poisson_distribution<int> shot(std::max(v * kFullWell, 1e-9));
                v = (shot(rng) + read(rng)) / kFullWell;
            }
            m[x] = uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
        }
    }
    cv::Mat linear;
    cv::demosaicing(mosaic, linear, cv::COLOR_BayerBG2BGR);
    uint8_t encode[4096];
    for (int i = 0; i < 4096; ++i)
        encode[i] = uint8_t(std::lround(srgbEncode(i / 4095.0f) * 255.0f));
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        const uint16_t *l = linear.ptr<uint16_t>(y);
        uint8_t *o = out.ptr(y);
        for (int i = 0; i < 3 * w; ++i)
            o[i] = encode[l[i] >> 4];
    }
    return out;
}

std::unique_ptr<IQBGRData> bufferOf(const cv::Mat &bgr)
{
    auto b = IQBGRData::create(bgr.cols, bgr.rows);
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(b->data + size_t(y) * b->stride, bgr.ptr(y), size_t(bgr.cols) * 3);
    return b;
}

cv::Mat viewOf(const IQBGRData &b)
{
    return cv::Mat(b.height, b.width, CV_8UC3, b.data, size_t(b.stride));
}

struct Inputs
{
    cv::Mat clean, noisy;
    cv::Mat cleanRoundTrip; // the clean scene through YUYV and back
    IQOffscreenImagePtr noisyYuyv;
};

cv::Mat roundTrip(const cv::Mat &bgr)
{
    auto buffer = bufferOf(bgr);
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, bgr.cols, bgr.rows));
    bgrToOffscreen(buffer.get(), yuyv.get());
    offscreenToBGR(yuyv.get(), buffer.get());
    return viewOf(*buffer).clone();
}

const Inputs &inputs()
{
    static const Inputs in = [] {
        Inputs i;
        i.clean = camera(scene(), false);
        i.noisy = camera(scene(), true);
        i.cleanRoundTrip = roundTrip(i.clean);
        auto buffer = bufferOf(i.noisy);
        i.noisyYuyv.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
        bgrToOffscreen(buffer.get(), i.noisyYuyv.get());
        return i;
    }();
    return in;
}

double psnr(const cv::Mat &a, const cv::Mat &b)
{
    const double mse = cv::norm(a, b, cv::NORM_L2SQR) / double(a.total() * a.channels());
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

// PSNR on the crop of a YUYV result against the clean scene, or against the clean
// scene through YUYV (what the conversion alone loses left out).
double cropPsnr(const IQOffscreenImage *result, bool againstRoundTrip)
{
    auto bgr = IQBGRData::create(kWidth, kHeight);
    offscreenToBGR(result, bgr.get());
    const cv::Mat &reference = againstRoundTrip ? inputs().cleanRoundTrip : inputs().clean;
    return psnr(viewOf(*bgr)(kCrop), reference(kCrop));
}

void BM_DenoiserFirstCall(benchmark::State &state)
{
    const Inputs &in = inputs();
    IQOffscreenImagePtr out(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    for (auto _ : state) {
        IQDenoiser denoiser;
        denoiser.setLuminance(50);
        denoiser.setChrominance(50);
        if (denoiser.process(in.noisyYuyv.get(), out.get()) != 0) {
            state.SkipWithError("process");
            break;
        }
    }
    IQOffscreenImagePtr noisy(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    offscreenCopy(in.noisyYuyv.get(), noisy.get());
    state.counters["psnr_noisy_dB"] = cropPsnr(noisy.get(), false);
    state.counters["psnr_dB"] = cropPsnr(out.get(), false);
    state.counters["psnr_yuyv_dB"] = cropPsnr(out.get(), true);
    state.counters["psnr_conversion_dB"] = psnr(in.cleanRoundTrip(kCrop), in.clean(kCrop));
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DenoiserFirstCall)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_DenoiserRepeatCall(benchmark::State &state)
{
    const Inputs &in = inputs();
    IQOffscreenImagePtr out(offscreenCreate(IQ_OFFSCREEN_YUYV, kWidth, kHeight));
    IQDenoiser denoiser;
    denoiser.setLuminance(50);
    denoiser.setChrominance(50);
    if (denoiser.process(in.noisyYuyv.get(), out.get()) != 0) {
        state.SkipWithError("process");
        return;
    }
    for (auto _ : state) {
        if (denoiser.process(in.noisyYuyv.get(), out.get()) != 0) {
            state.SkipWithError("process");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_DenoiserRepeatCall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FastNlMeansCrop(benchmark::State &state)
{
    const Inputs &in = inputs();
    const cv::Mat crop = in.noisy(kCrop).clone();
    cv::Mat out;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::fastNlMeansDenoisingColored(crop, out, float(state.range(0)), float(state.range(0)), 7, 21);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["per_24MP_s"] = seconds / double(state.iterations()) * kCropScale;
    state.counters["psnr_noisy_dB"] = psnr(crop, in.clean(kCrop));
    state.counters["psnr_dB"] = psnr(out, in.clean(kCrop));
    state.counters["psnr_yuyv_dB"] = psnr(roundTrip(out), in.cleanRoundTrip(kCrop));
    state.SetItemsProcessed(state.iterations() * int64_t(kCrop.area()));
}
BENCHMARK(BM_FastNlMeansCrop)
    ->Arg(kNlmMatched)
    ->Arg(kNlmStrong)
    ->ArgName("h")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // image plug-ins for the sample photographs
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
