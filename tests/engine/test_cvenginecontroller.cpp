// The Adjust controller: noise reduction on the YUYV copy of its source, then
// highlights and shadows, then the colour and tone adjustments.
#include "iqcvenginecontroller.h"
#include "networkfixtures.h"
#include "testutil.h"

#include <QMutexLocker>

#include <gtest/gtest.h>

#include <dirent.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <iterator>
#include <set>
#include <thread>

using netfix::roundTrip;

namespace {

// The ids of this process's threads, from /proc/self/task.
std::set<int> threadIds()
{
    std::set<int> ids;
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return ids;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
            ids.insert(std::atoi(e->d_name));
    closedir(dir);
    return ids;
}

std::set<int> without(const std::set<int> &a, const std::set<int> &b)
{
    std::set<int> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// The noise reduction engine starts four workers; other thread pools may start their own
// threads at any time, so the check is on threads by id: at least four threads started
// during the first run, and at least four of those are gone once the engines are.
constexpr int kDenoiseWorkers = 4;

struct ThreadWatch
{
    std::set<int> before = threadIds();
    std::set<int> started;
    void afterRun() { started = without(threadIds(), before); }
    // Threads started during the run that still exist.
    int stillRunning() const { return int(started.size() - without(started, threadIds()).size()); }
    // The kernel may list a joined thread in /proc for a moment after the join returns, so
    // the count of those still listed is read until it falls to what may remain or the
    // wait's bound passes.
    int stillRunningAfterJoin() const
    {
        const int mayRemain = int(started.size()) - kDenoiseWorkers;
        testutil::waitFor([&] { return stillRunning() <= mayRemain; }, 2000);
        return stillRunning();
    }
};

// A noisy photograph of 400 x 300.
cv::Mat noisyPhoto()
{
    const QImage image = QImage(testutil::dataPath("fruits.jpg")).convertToFormat(QImage::Format_BGR888);
    const cv::Mat view(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                       size_t(image.bytesPerLine()));
    cv::Mat photo;
    cv::resize(view, photo, cv::Size(400, 300), 0, 0, cv::INTER_AREA);
    cv::Mat noise(photo.size(), CV_16SC3);
    cv::randn(noise, 0, 6);
    cv::Mat noisy;
    photo.convertTo(noisy, CV_16SC3);
    noisy += noise;
    noisy.convertTo(noisy, CV_8UC3);
    return noisy;
}

cv::Mat run(IQCVEngineController &controller, const IQBGRData &like)
{
    auto dst = IQBGRData::create(like.width, like.height);
    std::memset(dst->data, 0, dst->byteCount());
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    return netfix::viewOf(*dst).clone();
}

IQDenoiseParams luminance(int level)
{
    IQDenoiseParams p;
    p.luminance = level;
    return p;
}

// Starts the thread pools that conversions and filtering use, so that thread counts taken
// afterwards change only by the denoiser's own workers.
void warmUpThreadPools(const IQBGRData &source)
{
    IQCVEngineController warmUp;
    warmUp.setData(&source, QImage());
    warmUp.setDenoiseParams(luminance(30));
    run(warmUp, source);
}

// Every record at its defaults (also after other settings, as a group's Restore leaves
// it): the source byte for byte, not its YUYV round trip.
TEST(CVEngineController, DefaultsGiveTheSourceExactly)
{
    auto source = netfix::bufferOf(noisyPhoto());
    const cv::Mat photo = netfix::viewOf(*source);
    ASSERT_GT(netfix::maxDifference(roundTrip(*source), photo), 0.0) << "the round trip is not exact";
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    EXPECT_EQ(netfix::maxDifference(run(controller, *source), photo), 0.0);

    IQAdjustParams exposure;
    exposure.exposure = 30;
    IQDehazeParams shadow;
    shadow.shadow = 40;
    controller.setAdjustParams(exposure);
    controller.setDehazeParams(shadow);
    controller.setDenoiseParams(luminance(20));
    EXPECT_GT(netfix::maxDifference(run(controller, *source), photo), 2.0);
    controller.setAdjustParams(IQAdjustParams());
    controller.setDehazeParams(IQDehazeParams());
    controller.setDenoiseParams(luminance(0));
    EXPECT_EQ(netfix::maxDifference(run(controller, *source), photo), 0.0) << "after a restore";
}

TEST(CVEngineController, EveryRunStartsFromTheSource)
{
    auto source = netfix::bufferOf(noisyPhoto());
    warmUpThreadPools(*source);
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    ThreadWatch threads;
    const cv::Mat plain = netfix::viewOf(*source).clone();

    controller.setDenoiseParams(luminance(30));
    const cv::Mat filtered = run(controller, *source);
    threads.afterRun();
    EXPECT_GT(netfix::maxDifference(filtered, plain), 4.0);
    EXPECT_GE(int(threads.started.size()), kDenoiseWorkers) << "the denoiser's workers started";

    controller.setDenoiseParams(luminance(0));
    EXPECT_EQ(netfix::maxDifference(run(controller, *source), plain), 0.0)
        << "no noise reduction the second time";

    controller.setDenoiseParams(luminance(30));
    EXPECT_EQ(netfix::maxDifference(run(controller, *source), filtered), 0.0) << "the same again";

    controller.releaseEngines();
    EXPECT_LE(threads.stillRunningAfterJoin(), int(threads.started.size()) - kDenoiseWorkers)
        << "the denoiser's workers are joined";
}

TEST(CVEngineController, DenoiserIsMadeAtTheFirstRunEvenWhenOff)
{
    auto source = netfix::bufferOf(noisyPhoto());
    warmUpThreadPools(*source);
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    ThreadWatch threads;
    run(controller, *source);
    threads.afterRun();
    EXPECT_GE(int(threads.started.size()), kDenoiseWorkers) << "the denoiser's workers started";
    // A new source drops the engines.
    controller.setData(source.get(), QImage());
    EXPECT_LE(threads.stillRunningAfterJoin(), int(threads.started.size()) - kDenoiseWorkers);
}

// Controllers made, run and destroyed one after another: each starts its workers at its
// first run and joins them when it is destroyed.
TEST(CVEngineController, DestroyedControllersLeaveNoWorkers)
{
    auto source = netfix::bufferOf(noisyPhoto());
    warmUpThreadPools(*source);
    for (int i = 0; i < 3; ++i) {
        ThreadWatch threads;
        {
            IQCVEngineController controller;
            controller.setData(source.get(), QImage());
            controller.setDenoiseParams(luminance(20 + i));
            run(controller, *source);
            threads.afterRun();
            EXPECT_GE(int(threads.started.size()), kDenoiseWorkers) << "cycle " << i;
        }
        EXPECT_LE(threads.stillRunningAfterJoin(), int(threads.started.size()) - kDenoiseWorkers)
            << "cycle " << i << " left workers behind";
    }
}

// YUYV bytes are Y U Y V: even offsets hold luma, odd ones chroma.
struct YuyvBytes
{
    std::vector<uchar> luma, chroma;
    explicit YuyvBytes(const IQOffscreenImage &image)
    {
        for (int y = 0; y < image.height; ++y) {
            const uchar *row = image.plane[0] + size_t(y) * size_t(image.pitch[0]);
            for (int x = 0; x < image.width * 2; ++x)
                (x % 2 ? chroma : luma).push_back(row[x]);
        }
    }
};

int differingBytes(const std::vector<uchar> &a, const std::vector<uchar> &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n + int(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

// Chrominance alone filters the chroma bytes and keeps the luma bytes; luminance alone the
// other way round. Either level alone runs the noise reduction.
TEST(CVEngineController, EachNoiseLevelAloneFiltersItsOwnBytes)
{
    auto source = netfix::bufferOf(noisyPhoto());
    const cv::Mat plain = roundTrip(*source);
    const struct
    {
        int luminance, chrominance;
        bool lumaChanges, chromaChanges;
    } cases[] = {
        {0, 60, false, true},
        {60, 0, true, false},
        {0, 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "luminance " << c.luminance << ", chrominance " << c.chrominance);
        IQCVEngineController controller;
        controller.setData(source.get(), QImage());
        IQDenoiseParams params;
        params.luminance = c.luminance;
        params.chrominance = c.chrominance;
        controller.setDenoiseParams(params);

        const cv::Mat got = run(controller, *source);
        if (c.lumaChanges || c.chromaChanges)
            EXPECT_GT(netfix::maxDifference(got, plain), 2.0) << "the run filtered the pixels";
        else
            EXPECT_EQ(netfix::maxDifference(got, netfix::viewOf(*source)), 0.0) << "the source as it is";

        const IQOffscreenImage *src = controller.sourceYuyv();
        ASSERT_NE(src, nullptr);
        IQOffscreenImagePtr out(offscreenCreate(IQ_OFFSCREEN_YUYV, src->width, src->height));
        EXPECT_EQ(controller.processOffscreen(src, out.get()), 0);
        const YuyvBytes before(*src), after(*out);
        const int total = int(before.luma.size());
        const int lumaChanged = differingBytes(before.luma, after.luma);
        const int chromaChanged = differingBytes(before.chroma, after.chroma);
        if (c.lumaChanges)
            EXPECT_GT(lumaChanged, total / 4);
        else
            EXPECT_EQ(lumaChanged, 0);
        if (c.chromaChanges)
            EXPECT_GT(chromaChanged, total / 4);
        else
            EXPECT_EQ(chromaChanged, 0);
    }
}

TEST(CVEngineController, EnginesRunInOrder)
{
    auto source = netfix::bufferOf(noisyPhoto());
    IQDenoiseParams denoise;
    denoise.luminance = 60;
    denoise.chrominance = 40;
    IQDehazeParams dehaze;
    dehaze.highlight = -60;
    dehaze.shadow = 70;
    IQAdjustParams adjust;
    adjust.contrast = 40;
    adjust.saturation = -30;
    adjust.exposure = 20;

    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    controller.setDenoiseParams(denoise);
    controller.setDehazeParams(dehaze);
    controller.setAdjustParams(adjust);
    const cv::Mat got = run(controller, *source);

    // By hand: noise reduction on the YUYV copy, back to BGR, highlights and shadows
    // with masks of the source, then the adjustments.
    IQOffscreenImagePtr yuyv(offscreenCreate(IQ_OFFSCREEN_YUYV, source->width, source->height));
    bgrToOffscreen(source.get(), yuyv.get());
    IQOffscreenImagePtr result(offscreenCreate(IQ_OFFSCREEN_YUYV, source->width, source->height));
    offscreenCopy(yuyv.get(), result.get());
    IQDenoiser denoiser;
    denoiser.setLuminance(denoise.luminance);
    denoiser.setChrominance(denoise.chrominance);
    ASSERT_EQ(denoiser.process(yuyv.get(), result.get()), 0);
    auto expected = IQBGRData::create(source->width, source->height);
    offscreenToBGR(result.get(), expected.get());
    IQDehazeEngine dehazeEngine;
    dehazeEngine.setImage(source->data, source->width, source->height, source->stride);
    dehazeEngine.setParams(dehaze);
    uchar *px = expected->data;
    dehazeEngine.process(px, source->width, source->height, expected->stride, px, source->width,
                         source->height, expected->stride);
    IQAdjustEngine adjustEngine(source->width, source->height);
    adjustEngine.setParams(adjust);
    adjustEngine.apply(px, source->width, source->height, expected->stride);
    EXPECT_EQ(netfix::maxDifference(got, netfix::viewOf(*expected)), 0.0);
}

// The dehaze masks are built by the first run that moves highlights or shadows, from the
// controller's source, with the bytes of masks built when the source arrived.
TEST(CVEngineController, OnlyHighlightsAndShadowsBuildTheMasks)
{
    auto source = netfix::bufferOf(noisyPhoto());
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    EXPECT_FALSE(controller.dehazeEngine()->hasMasks()) << "setData builds none";
    run(controller, *source);
    IQAdjustParams adjust;
    adjust.contrast = 30;
    adjust.vibrance = 25;
    controller.setAdjustParams(adjust);
    controller.setDenoiseParams(luminance(40));
    run(controller, *source);
    EXPECT_FALSE(controller.dehazeEngine()->hasMasks()) << "the other controls read no mask";

    IQCVEngineController eager;
    eager.setData(source.get(), QImage());
    eager.dehazeEngine()->buildMasks();
    eager.setAdjustParams(adjust);
    eager.setDenoiseParams(luminance(40));
    for (const IQDehazeParams &dehaze : {IQDehazeParams{0, 55, 0, 0}, IQDehazeParams{-40, 0, 0, 0}}) {
        controller.setDehazeParams(dehaze);
        eager.setDehazeParams(dehaze);
        EXPECT_EQ(netfix::maxDifference(run(controller, *source), run(eager, *source)), 0.0)
            << dehaze.highlight << " " << dehaze.shadow;
        EXPECT_TRUE(controller.dehazeEngine()->hasMasks());
    }

    // A new source drops them again.
    controller.setData(source.get(), QImage());
    EXPECT_FALSE(controller.dehazeEngine()->hasMasks());
}

// Released buffers leave the dehaze engine nothing to build masks from: a pass on a
// buffer of the old size changes nothing and reads no freed pixels.
TEST(CVEngineController, ReleasedBuffersLeaveNoSourceForTheMasks)
{
    auto source = netfix::bufferOf(noisyPhoto());
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    controller.releaseBuffers();
    controller.setDehazeParams({60, 0, 0, 0});
    auto buffer = source->clone();
    EXPECT_EQ(controller.processBuffer(buffer->data, buffer->width, buffer->height, buffer->stride, nullptr,
                                       0, 0, 0),
              0);
    EXPECT_FALSE(controller.dehazeEngine()->hasMasks());
    EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*buffer), netfix::viewOf(*source)), 0.0);
}

TEST(CVEngineController, SettersNeverWaitAndReleaseWaitsForARun)
{
    auto source = netfix::bufferOf(noisyPhoto());
    IQCVEngineController controller;
    controller.setData(source.get(), QImage());
    run(controller, *source);
    std::promise<void> locked, release;
    std::thread job([&] {
        QMutexLocker locker(&controller.mutex()); // stands for a running pass
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto set = std::async(std::launch::async, [&] {
        controller.setDenoiseParams(luminance(20));
        controller.setDehazeParams(IQDehazeParams());
        controller.setAdjustParams(IQAdjustParams());
    });
    const bool setReturned = set.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))) == std::future_status::ready;
    auto releasing = std::async(std::launch::async, [&] { controller.releaseEngines(); });
    const bool releasedEarly =
        releasing.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
    release.set_value();
    job.join();
    EXPECT_TRUE(setReturned);
    EXPECT_FALSE(releasedEarly) << "releaseEngines waits for the run";
    EXPECT_EQ(releasing.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))), std::future_status::ready);
}

TEST(CVEngineController, ForeignBuffersAreLeftAlone)
{
    auto source = netfix::bufferOf(noisyPhoto());
    IQCVEngineController controller;
    auto dst = IQBGRData::create(400, 300);
    std::memset(dst->data, 9, dst->byteCount());
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0) << "no source";
    controller.setData(source.get(), QImage());
    auto other = IQBGRData::create(398, 300);
    std::memset(other->data, 9, other->byteCount());
    EXPECT_EQ(controller.process(other.get(), nullptr), 0);
    for (size_t i = 0; i < other->byteCount(); ++i)
        ASSERT_EQ(other->data[i], 9);
    EXPECT_EQ(controller.processBuffer(nullptr, 4, 4, 12, nullptr, 0, 0, 0), 0);
}

} // namespace
