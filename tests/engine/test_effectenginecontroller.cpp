// The Filters controller: the film settings of each id, the classic effects, the ids that
// smooth the faces first, the failure path and the parameter record shared with a run.
#include "iqeffectenginecontroller.h"
#include "iqeffectfilter.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfilmengine.h"
#include "scriptedfacekit.h"
#include "standinkit.h"
#include "testutil.h"

#include <QCoreApplication>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using Controller = IQEffectEngineController;

// A textured picture: smooth gradients under noise, so that every look changes it.
cv::Mat texturedPicture(int width, int height, int seed = 3)
{
    cv::Mat image(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(40 + (x * 150) / std::max(1, width)),
                                                  uchar(60 + (y * 120) / std::max(1, height)),
                                                  uchar(200 - ((x + y) * 100) / std::max(1, width + height)));
    }
    // The noise is seeded, so the same size and seed give the same picture on each call. It adds 0
    // to 39 to gradients that stay at or below 200, so no channel reaches 255 and the texture is
    // not clipped away.
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG rng{uint64_t(seed)};
    rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
    image += noise;
    return image;
}

// Copies the picture into a buffer with a stride of its own. The target header has the picture's
// size and type, so copyTo writes into the buffer; with another size or type it would allocate new
// memory and leave the buffer unwritten.
std::unique_ptr<IQBGRData> bufferOf(const cv::Mat &bgr)
{
    auto buffer = IQBGRData::create(bgr.cols, bgr.rows);
    bgr.copyTo(cv::Mat(bgr.rows, bgr.cols, CV_8UC3, buffer->data, size_t(buffer->stride)));
    return buffer;
}

cv::Mat matOf(const IQBGRData &buffer)
{
    // The clone owns its pixels, so the result stays valid after the buffer is freed or written
    // again.
    return cv::Mat(buffer.height, buffer.width, CV_8UC3, buffer.data, size_t(buffer.stride)).clone();
}

// Exact equality, byte for byte. Size and type are compared first because cv::norm throws on a
// mismatch, which would end the test instead of giving false.
bool same(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The controller's run of params over its source.
cv::Mat runOf(Controller &controller, const IQEffectParams &params, int *code = nullptr)
{
    auto dst = IQBGRData::create(controller.source()->width, controller.source()->height);
    // Cleared first, so a run that writes nothing shows up as black and not as leftover memory.
    std::memset(dst->data, 0, size_t(dst->stride) * size_t(dst->height));
    controller.setEffect(params);
    const int rc = controller.process(dst.get(), nullptr);
    if (code)
        *code = rc;
    return matOf(*dst);
}

// The reference for the film ids: the film engine driven directly, without the controller. The
// engine reads a copy of src that lives until apply has returned.
cv::Mat filmDirect(const cv::Mat &src, int type, int table, int grain)
{
    IQFilmEngine engine;
    cv::Mat in = src.clone();
    cv::Mat out(src.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    EXPECT_EQ(engine.setImage(in.data, in.cols, in.rows, int(in.step), false), 0);
    EXPECT_EQ(engine.setFilmType(type), 0);
    EXPECT_EQ(engine.setFilm(table), 0);
    EXPECT_EQ(engine.setGrain(grain), 0);
    EXPECT_EQ(engine.apply(out.data, out.cols, out.rows, int(out.step)), 0);
    return out;
}

// The reference for the classic effects: the filter alone on src, with no face step before it.
// Tests choose what to smooth by choosing what they pass as src.
cv::Mat effectDirect(const cv::Mat &src, const IQEffectParams &params)
{
    IQEffectFilter filter;
    filter.setParams(params);
    cv::Mat out(src.size(), CV_8UC3, cv::Scalar(0, 0, 0));
    EXPECT_TRUE(filter.apply(src.data, src.cols, src.rows, int(src.step), out.data, out.cols, out.rows,
                             int(out.step)));
    return out;
}

TEST(EffectController, FilmIdsRunTheirTableAndGrain)
{
    const cv::Mat picture = texturedPicture(90, 64);
    auto buffer = bufferOf(picture);
    // One controller runs all the films in turn, so a setting left over from the previous id would
    // spoil the next comparison.
    Controller controller;
    controller.setData(buffer.get(), QImage());

    struct Case
    {
        int id, type, table, grain;
    };
    std::vector<Case> cases = {{14, 4, 28, 0}, {15, 4, 27, 0}};
    // The black-and-white ids follow a pattern: id 16 takes table 18 and grain 13, id 24 takes
    // table 26 and grain 21.
    for (int id = 16; id <= 24; ++id)
        cases.push_back({id, 3, id + 2, id - 3});
    std::map<int, cv::Mat> results;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        Controller::Film film{};
        ASSERT_TRUE(Controller::filmOf(c.id, &film));
        EXPECT_EQ(film.type, c.type);
        EXPECT_EQ(film.table, c.table);
        EXPECT_EQ(film.grain, c.grain);
        int code = -1;
        results[c.id] = runOf(controller, {c.id, 0}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(same(results[c.id], filmDirect(picture, c.type, c.table, c.grain)));
        // Without this check, a controller and an engine that both just copied the source would
        // pass.
        EXPECT_FALSE(same(results[c.id], picture));
    }
    // Each film differs from its neighbours, so no id runs its neighbour's settings.
    for (int id = 15; id <= 24; ++id)
        EXPECT_FALSE(same(results[id], results[id - 1])) << id;
    // The black-and-white films carry grain: without it the result is another.
    EXPECT_FALSE(same(results[16], filmDirect(picture, 3, 18, 0)));
    // 13 and 25 lie just outside the film range 14 to 24. The refusal must come with a null output
    // pointer too.
    for (int id : {13, 25, -1, 0})
        EXPECT_FALSE(Controller::filmOf(id, nullptr)) << id;
}

TEST(EffectController, ClassicIdsAndIdsWithoutAnEffect)
{
    const cv::Mat picture = texturedPicture(80, 60);
    auto buffer = bufferOf(picture);
    Controller controller;
    controller.setData(buffer.get(), QImage());

    // No faces: the smoothing ids work on an unchanged copy of the source.
    for (const IQEffectParams params :
         {IQEffectParams{1, 0}, IQEffectParams{6, 20}, IQEffectParams{8, 4}, IQEffectParams{5, 0}}) {
        SCOPED_TRACE(params.effect);
        EXPECT_TRUE(same(runOf(controller, params), effectDirect(picture, params)));
    }
    // Id 0 gives the source back byte for byte, so it does not go through a lossy conversion.
    EXPECT_TRUE(same(runOf(controller, {0, 0}), picture));

    // Twice in a row gives the same: the smoothing starts again from the source.
    const cv::Mat first = runOf(controller, {12, 0});
    EXPECT_TRUE(same(first, runOf(controller, {12, 0})));
    EXPECT_FALSE(same(first, picture));

    // 25 and -1 leave the working buffer as it was.
    for (int id : {25, -1}) {
        // Filled with other noise than the source, so a copy of the source would be noticed as
        // well as an effect. The run still reports 0.
        auto dst = bufferOf(texturedPicture(80, 60, 11));
        const cv::Mat before = matOf(*dst);
        controller.setEffect({id, 0});
        EXPECT_EQ(controller.process(dst.get(), nullptr), 0) << id;
        EXPECT_TRUE(same(matOf(*dst), before)) << id;
    }
}

TEST(EffectController, RunsWithoutUsableBuffersWriteNothing)
{
    // No setData here, so the controller has no source to work on.
    Controller empty;
    empty.setEffect({1, 0});
    auto dst = bufferOf(texturedPicture(20, 20));
    const cv::Mat before = matOf(*dst);
    EXPECT_NE(empty.process(dst.get(), nullptr), 0);
    EXPECT_TRUE(same(matOf(*dst), before));

    // The source is 30x20 and the destination stays 20x20, so the width alone makes the run fail.
    auto buffer = bufferOf(texturedPicture(30, 20));
    Controller controller;
    controller.setData(buffer.get(), QImage());
    controller.setEffect({1, 0});
    EXPECT_NE(controller.process(dst.get(), nullptr), 0) << "a destination of another size";
    EXPECT_TRUE(same(matOf(*dst), before));
    EXPECT_NE(controller.process(nullptr, nullptr), 0);
}

// A look the dispatcher refuses gives the source back and says so, once, in the
// controller's thread.
TEST(EffectController, ALookThatCannotBeAppliedGivesTheSourceBack)
{
    // Only 2 pixels wide, which is what makes effect 1 fail here; the same effect succeeds on the
    // 80x60 picture above.
    const cv::Mat picture = texturedPicture(2, 40);
    auto buffer = bufferOf(picture);
    Controller controller;
    controller.setData(buffer.get(), QImage());
    int failures = 0;
    controller.lookFailed = [&] { ++failures; };

    auto dst = bufferOf(texturedPicture(2, 40, 9));
    controller.setEffect({1, 0});
    // The run reports 0 although the look failed, so lookFailed is the only sign of it that a
    // caller gets.
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    EXPECT_TRUE(same(matOf(*dst), picture));
    EXPECT_EQ(failures, 0) << "reported later, in the event loop";
    // The report is queued, and no event loop runs during a test, so it is delivered by hand here.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);

    // A good look says nothing.
    controller.setEffect({0, 0});
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
}

// Records the faces handed to the beauty context.
class CountingController : public Controller
{
public:
    using Controller::m_faces;
    // -1 means that no context was asked for, which is distinct from one made for 0 faces.
    int handed = -1;
    int made = 0;

protected:
    std::unique_ptr<IQFaceBeautyContext>
    makeBeautyContext(const std::vector<std::shared_ptr<IQFace>> &faces) override
    {
        handed = int(faces.size());
        ++made;
        // The real context is still built, so the run goes through the actual beauty pass and only
        // the counts are added.
        return Controller::makeBeautyContext(faces);
    }
};

TEST(EffectController, AtMost32FacesGoToTheBeautyContext)
{
    auto kit = ScriptedFaceKit::install();
    auto buffer = bufferOf(texturedPicture(400, 300));
    CountingController controller;
    controller.setData(buffer.get(), QImage());
    // 40 faces in 8 columns and 5 rows, 8 more than the limit. Squares of 40 at steps of 48 and 56
    // do not overlap, and the last one ends at (376, 264), inside the 400x300 picture.
    for (int i = 0; i < 40; ++i) {
        auto face = std::make_shared<IQFace>();
        face->rect = QRect((i % 8) * 48, (i / 8) * 56, 40, 40);
        face->box = face->rect;
        controller.m_faces.push_back(face);
    }
    int code = -1;
    runOf(controller, {8, 1}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(controller.handed, 32);
    // Made once and kept for the next run.
    runOf(controller, {8, 1});
    EXPECT_EQ(controller.made, 1);
}

// The stand-in detector's two faces, each a lit cell inside a textured picture, at half
// the network's input size so that the heavy looks stay quick.
cv::Mat pictureWithTwoFaces()
{
    cv::Mat image = texturedPicture(640, 640);
    standin::paintFaceCell(image, 2, 5, 4);
    standin::paintFaceCell(image, 2, 12, 14);
    cv::Mat half;
    // At exactly half size INTER_AREA averages each 2x2 block, so the painted cells keep their
    // mean colour.
    cv::resize(image, half, cv::Size(320, 320), 0, 0, cv::INTER_AREA);
    return half;
}

TEST(EffectController, SmoothingLooksWorkOnTheBeautyPassOfTheFaces)
{
    auto kit = ScriptedFaceKit::install();
    const cv::Mat picture = pictureWithTwoFaces();
    auto buffer = bufferOf(picture);
    Controller controller;
    controller.setData(buffer.get(), QImage());
    IQImageTransform whole;
    whole.crop = QRect(0, 0, picture.cols, picture.rows);
    controller.detectFacesInCrop(whole);
    // The steps below set the parameters of faces 0 and 1, so they need exactly these two.
    ASSERT_EQ(controller.faces().size(), 2u);

    // The beauty pass as the controller is to run it: eye bags, softening and shine at 100.
    IQFaceParams params;
    params.eyeBagLevel = params.softenLevel = params.shineLevel = 100;
    params.eyeBagEnable = params.softenEnable = params.shineEnable = 1;
    IQFaceBeautyContext context(controller.faces());
    IQOffscreenImagePtr result(
        offscreenCreate(IQ_OFFSCREEN_YUYV, controller.sourceYuyv()->width, controller.sourceYuyv()->height));
    // The result starts as a copy of the source, so whatever the pass does not write still holds
    // the picture.
    offscreenCopy(controller.sourceYuyv(), result.get());
    context.locateOutlines(controller.sourceYuyv());
    for (int i = 0; i < 2; ++i)
        context.setFaceParams(params, i);
    ASSERT_EQ(context.process(controller.sourceYuyv(), result.get()), 0);
    auto smoothed = IQBGRData::create(picture.cols, picture.rows);
    offscreenToBGR(result.get(), smoothed.get());
    // YUYV shares chroma between two neighbouring pixels, so the conversion alone already changes
    // colours. The smoothed picture is therefore compared with one that made the same trip, not
    // with the original.
    const cv::Mat beautified = matOf(*smoothed);
    // The same round trip through YUYV without the beauty pass.
    auto plain = IQBGRData::create(picture.cols, picture.rows);
    offscreenToBGR(controller.sourceYuyv(), plain.get());
    const cv::Mat unsmoothed = matOf(*plain);
    ASSERT_FALSE(same(beautified, unsmoothed)) << "the beauty pass changed nothing";

    for (const IQEffectParams effect : {IQEffectParams{5, 0}, IQEffectParams{8, 6}, IQEffectParams{12, 0}}) {
        SCOPED_TRACE(effect.effect);
        const cv::Mat run = runOf(controller, effect);
        EXPECT_TRUE(same(run, effectDirect(beautified, effect)));
        EXPECT_FALSE(same(run, effectDirect(unsmoothed, effect))) << "the faces were not smoothed";
        // The preview path never smooths.
        controller.setEffect(effect);
        // The QImage only wraps the picture's bytes, so picture must outlive it.
        const QImage source(picture.data, picture.cols, picture.rows, int(picture.step), QImage::Format_BGR888);
        const QImage preview = controller.processImage(source);
        // The header reads the preview in place with the image's own row length, since QImage may
        // pad its rows. The cast only satisfies cv::Mat's constructor; nothing writes through it.
        const cv::Mat previewMat(preview.height(), preview.width(), CV_8UC3, const_cast<uchar *>(preview.bits()),
                                 size_t(preview.bytesPerLine()));
        EXPECT_TRUE(same(previewMat, effectDirect(picture, effect)));
    }
    // Read after the runs: the record now holds the levels of the beauty pass, though this test
    // never set any on the controller.
    const IQFaceParams used = controller.faceParams();
    EXPECT_EQ(used.softenLevel, 100);
    EXPECT_EQ(used.softenEnable, 1);
    EXPECT_EQ(used.whitenEnable, 2);
}

// setEffect never waits for a run: it only exchanges the record.
TEST(EffectController, SetEffectDoesNotWaitForARun)
{
    auto buffer = bufferOf(texturedPicture(40, 30));
    Controller controller;
    controller.setData(buffer.get(), QImage());
    // locked tells the test that the job holds the mutex; release lets the job give it up.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread job([&] {
        QMutexLocker locker(&controller.mutex());
        locked.set_value();
        release.get_future().wait();
    });
    // Without this wait setEffect could run before the mutex is taken, and the test would prove
    // nothing.
    locked.get_future().wait();
    // launch::async forces a thread of its own. A deferred call would not start until set.wait(),
    // and wait_for would never report ready.
    auto set = std::async(std::launch::async, [&] { controller.setEffect({7, 3}); });
    // The outcome is kept and checked only after the join. Leaving the test earlier would destroy
    // a joinable thread, which terminates the program. If setEffect does block, releasing the
    // mutex lets it finish, so the test fails and does not hang.
    const bool returned = set.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))) == std::future_status::ready;
    release.set_value();
    job.join();
    set.wait();
    EXPECT_TRUE(returned) << "setEffect waited for the controller's mutex";
    EXPECT_EQ(controller.effect(), (IQEffectParams{7, 3}));
}

} // namespace
