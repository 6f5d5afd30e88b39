// The AI Retouch controller over the stand-in networks, alone and through the data
// source.
#include "iqaienginecontroller.h"
#include "iqenginedatasource.h"
#include "iqnetworkrun.h"
#include "networkfixtures.h"
#include "standinkit.h"
#include "testutil.h"

#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

namespace {

using netfix::Expectation;
using netfix::holds;

// Serves chosen bytes in place of every model.
class RetouchModelOverride : public IQAIEngineController
{
public:
    explicit RetouchModelOverride(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // The path and the flag are ignored, so a test can switch modes and still get the same bytes.
    QByteArray loadModel(const QString &, bool) override { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The default branch answers for mode 3, so callers must pass 1, 2 or 3; mode 0 would get the
// denoise expectation instead of a copy.
Expectation retouchExpectationOf(int mode)
{
    switch (mode) {
    case 1:
        return
            [](const cv::Mat &m) { return standin::expectPointwise(m, standin::kLowlight, standin::kUnit); };
    case 2:
        return [](const cv::Mat &m) { return standin::expectDepthwise(m, standin::kDehaze, standin::kUnit); };
    default:
        return
            [](const cv::Mat &m) { return standin::expectDepthwise(m, standin::kDenoise, standin::kUnit); };
    }
}

// True when another thread can take the controller's mutex at once.
bool mutexIsFree(IQBaseEngineController &controller)
{
    // The try is made in a thread of its own, so a lock that the calling thread still holds counts
    // as taken even for a recursive mutex. A successful try is undone in that same thread, and
    // get() waits for the answer, which keeps the captured reference valid.
    return std::async(std::launch::async,
                      [&] {
                          if (!controller.mutex().tryLock(0))
                              return false;
                          controller.mutex().unlock();
                          return true;
                      })
        .get();
}

TEST(AIEngineController, EachModeRunsItsOwnNetwork)
{
    // On a flat colour every stand-in gives its own bytes, so the result shows which
    // file the mode loaded.
    const cv::Vec3b colour(30, 90, 200);
    const cv::Size size(40, 30);
    auto source = netfix::bufferOf(netfix::flatImage(size, colour));
    IQAIEngineController controller;
    controller.setData(source.get(), QImage());
    for (const int mode : {1, 2, 3}) {
        controller.setMode(mode);
        auto dst = IQBGRData::create(size.width, size.height);
        // The fill makes a run that returns 0 without writing show up as a difference from the
        // expectation.
        std::memset(dst->data, 9, dst->byteCount());
        // The result has to land in the caller's own pixels; replacing the buffer's memory would
        // pass the pixel comparison but break callers that hold the pointer.
        const uchar *memory = dst->data;
        EXPECT_EQ(controller.process(dst.get(), nullptr), 0) << mode;
        EXPECT_EQ(dst->data, memory);
        EXPECT_LE(netfix::maxDifference(netfix::viewOf(*dst),
                                        netfix::flatExpected(size, colour, retouchExpectationOf(mode))),
                  1.0)
            << "mode " << mode;
    }
}

// Return code 0 does not say that the destination was written. Mode 0 copies the source, while the
// unknown modes 4, 7 and -1 also return 0 but leave the destination bytes as they were.
TEST(AIEngineController, ModesWithoutANetwork)
{
    const cv::Mat pattern = netfix::randomImage({17, 9}, 3);
    auto source = netfix::bufferOf(pattern);
    IQAIEngineController controller;
    EXPECT_EQ(controller.mode(), 0);
    controller.setData(source.get(), QImage());
    for (const int mode : {0, 7, -1, 4}) {
        controller.setMode(mode);
        auto dst = IQBGRData::create(17, 9);
        std::memset(dst->data, 9, dst->byteCount());
        EXPECT_EQ(controller.process(dst.get(), nullptr), 0) << mode;
        if (mode == 0)
            EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*dst), pattern), 0.0) << "mode 0 copies";
        else
            EXPECT_TRUE(holds(*dst, 9)) << "mode " << mode << " wrote the destination";
    }
    // modelBytes takes the mode number itself, so the modes that run no network have to give empty
    // bytes.
    EXPECT_TRUE(controller.modelBytes(0).isEmpty());
    EXPECT_TRUE(controller.modelBytes(4).isEmpty());
    EXPECT_FALSE(controller.modelBytes(3).isEmpty());
}

TEST(AIEngineController, PreviewsAreBgrImagesOfTheInputSize)
{
    const cv::Vec3b colour(200, 100, 20);
    // The matrix is a temporary and the inner QImage only points at its pixels. Converting to
    // another format makes a copy before the statement ends; asking for BGR888 here would leave
    // the image on freed memory.
    const QImage image =
        QImage(netfix::flatImage({96, 96}, colour).data, 96, 96, 96 * 3, QImage::Format_BGR888)
            .convertToFormat(QImage::Format_RGB32);
    IQAIEngineController controller;
    for (const int mode : {0, 1, 2, 3}) {
        controller.setMode(mode);
        const QImage preview = controller.processImage(image);
        ASSERT_EQ(preview.format(), QImage::Format_BGR888);
        ASSERT_EQ(preview.size(), QSize(96, 96));
        // The step comes from the image because QImage pads its lines to four bytes; at 96 pixels
        // a line is 288 bytes and needs no padding, but another width could. The const_cast is
        // harmless as the view is only read.
        const cv::Mat view(96, 96, CV_8UC3, const_cast<uchar *>(preview.constBits()),
                           size_t(preview.bytesPerLine()));
        const cv::Mat expected = mode == 0
                                     ? netfix::flatImage({96, 96}, colour)
                                     : netfix::flatExpected({96, 96}, colour, retouchExpectationOf(mode));
        EXPECT_LE(netfix::maxDifference(view, expected), 1.0) << "mode " << mode;
    }
    // A null picture comes back null, here with mode 3 still set, so the check covers a mode that
    // has a network.
    EXPECT_TRUE(controller.processImage(QImage()).isNull());
}

TEST(AIEngineController, UnusableModelsLeaveTheDestinationAndReportACode)
{
    // Missing, damaged, and a sound network that rejects the input (the portrait
    // stand-in runs only at 512 x 512).
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int code;
    };
    // The three cases fail at different points: there are no bytes at all, the first 60 bytes of a
    // model file, and a whole model whose fixed input size does not fit 24 x 16. Only the first
    // has a code of its own; the other two share IQNetworkFailed.
    const Case cases[] = {
        {"missing", QByteArray(), IQNetworkNoModel},
        {"damaged", netfix::retouchModel("dehaze_aod_256_256_cv.onnx").left(60), IQNetworkFailed},
        {"foreign", netfix::cartoonModel("cartoon_portrait_fixed_512.onnx"), IQNetworkFailed},
    };
    const cv::Mat pattern = netfix::randomImage({24, 16}, 9);
    auto source = netfix::bufferOf(pattern);
    for (const Case &c : cases) {
        RetouchModelOverride controller(c.bytes);
        controller.setData(source.get(), QImage());
        for (const int mode : {1, 2, 3}) {
            controller.setMode(mode);
            auto dst = IQBGRData::create(24, 16);
            std::memset(dst->data, 9, dst->byteCount());
            EXPECT_EQ(controller.process(dst.get(), nullptr), c.code) << c.name << " mode " << mode;
            EXPECT_TRUE(holds(*dst, 9)) << c.name << " mode " << mode;
            // A failing run must also give the lock back, otherwise the next run or setData on
            // this controller could block.
            EXPECT_TRUE(mutexIsFree(controller)) << c.name;

            const QImage image = borrowedImage(*source);
            const QImage preview = controller.processImage(image);
            // When the network cannot run, the preview is the input picture in BGR888, so a caller
            // gets an image of the usual format and no error code.
            EXPECT_EQ(preview, image.convertToFormat(QImage::Format_BGR888)) << c.name << " preview changed";
        }
    }
}

TEST(AIEngineController, ForeignBuffersAreRefused)
{
    // The destination has to match the source the controller holds. Before setData there is no
    // source, so even an 8 x 8 buffer is refused; afterwards a buffer one column wider is refused
    // before a byte is written.
    auto source = netfix::bufferOf(netfix::randomImage({8, 8}, 1));
    IQAIEngineController controller;
    auto dst = IQBGRData::create(8, 8);
    EXPECT_EQ(controller.process(dst.get(), nullptr), IQNetworkBadBuffer) << "no source";
    controller.setData(source.get(), QImage());
    auto other = IQBGRData::create(9, 8);
    std::memset(other->data, 9, other->byteCount());
    EXPECT_EQ(controller.process(other.get(), nullptr), IQNetworkBadBuffer);
    EXPECT_TRUE(holds(*other, 9));
}

// One thread holds the controller's mutex, as a run would, while a second calls setMode. The two
// promises fix the order: locked says the mutex is taken before setMode starts, and release lets
// the holder go.
TEST(AIEngineController, SetModeNeverWaitsForARun)
{
    IQAIEngineController controller;
    std::promise<void> locked;
    std::promise<void> release;
    std::thread job([&] {
        QMutexLocker locker(&controller.mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    auto set = std::async(std::launch::async, [&] { controller.setMode(2); });
    // The outcome is stored and checked only after the holder is released and joined. Leaving the
    // test earlier would destroy a joinable thread, which ends the program, and a blocked setMode
    // would never finish.
    const bool returned = set.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))) == std::future_status::ready;
    release.set_value();
    job.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(controller.mode(), 2);
}

// Collects the codes of finished runs in order. As the context object of the connection it makes a
// signal sent from another thread arrive in the thread that created it, so codes needs no lock,
// but that thread has to process events for the list to grow.
struct Results : QObject
{
    explicit Results(IQEngineDataSource *ds)
    {
        connect(ds, &IQEngineDataSource::runFinished, this,
                [this](QImage, int code) { codes.push_back(code); });
    }
    std::vector<int> codes;
};

TEST(AIEngineController, RunsThroughTheDataSource)
{
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("retouch.png"), testutil::patternImage(50, 31), QImage());
    Results results(ds.get());
    // viewOf borrows from the buffer returned here, so the clone is taken within the same
    // statement.
    const cv::Mat original = netfix::viewOf(*ds->copyWorking()).clone();

    // Repeated runs start from the controller's copy, so they give equal results.
    auto controller = std::make_shared<IQAIEngineController>();
    controller->setData(ds->working(), QImage());
    controller->setMode(2);
    ds->run(controller);
    ASSERT_TRUE(testutil::waitFor([&] { return results.codes.size() == 1; }));
    const cv::Mat first = netfix::viewOf(*ds->copyWorking()).clone();
    // The picture is patterned, not flat, so the expectation is computed on the whole original
    // instead of through flatExpected.
    EXPECT_LE(netfix::maxDifference(first, retouchExpectationOf(2)(original)), 1.0);
    // Had this run started from the working buffer, which already holds the first result, the
    // filter would be applied twice and the comparison for exact equality would fail.
    ds->run(controller);
    ASSERT_TRUE(testutil::waitFor([&] { return results.codes.size() == 2; }));
    EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*ds->copyWorking()), first), 0.0);

    // A damaged model reports a code and leaves the working buffer as it was; the
    // next run goes through.
    auto damaged = std::make_shared<RetouchModelOverride>(QByteArray("garbage"));
    damaged->setData(ds->working(), QImage());
    damaged->setMode(3);
    ds->run(damaged);
    ASSERT_TRUE(testutil::waitFor([&] { return results.codes.size() == 3; }));
    EXPECT_EQ(results.codes.back(), IQNetworkFailed);
    EXPECT_EQ(netfix::maxDifference(netfix::viewOf(*ds->copyWorking()), first), 0.0);
    // The earlier controller still has its own source and model, so the failure in between must
    // not disturb it or the data source.
    ds->run(controller);
    ASSERT_TRUE(testutil::waitFor([&] { return results.codes.size() == 4; }));
    EXPECT_EQ(results.codes, (std::vector<int>{0, 0, IQNetworkFailed, 0}));
    ds->waitForDone();
}

} // namespace
