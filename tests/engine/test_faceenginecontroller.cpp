// The face controller: the beauty pass on the YUYV copy, back to BGR where it changed
// something, then the mosaic in place.
#include "facemaskrecord.h"
#include "facephoto.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfaceenginecontroller.h"
#include "iqmosaicengine.h"
#include "networkfixtures.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using facetest::mask;
using facetest::photo1280x640;
using netfix::roundTrip;

namespace {

// The controller with a face list of the test's choosing.
class FaceController : public IQFaceEngineController
{
public:
    // Lays the faces out on a grid of eight per row, 150 pixels apart across and 100 down,
    // starting at first. Two default faces start at x 100 and x 250 and, being 160 wide, share a
    // strip ten pixels wide. The box equals the rect, so masks built from either cover the same
    // pixels.
    void setFaces(int count, const QRect &first = QRect(100, 100, 160, 160))
    {
        m_faces.clear();
        for (int i = 0; i < count; ++i) {
            auto face = std::make_shared<IQFace>();
            face->rect = first.translated((i % 8) * 150, (i / 8) * 100);
            face->box = face->rect;
            m_faces.push_back(face);
        }
    }
    bool hasResult() const { return m_result != nullptr; }
};

// Runs the controller once into a fresh buffer. The buffer is zeroed so that pixels the run leaves
// unwritten come out black and fail the comparisons. The clone gives the returned matrix its own
// pixels, since dst is gone once the function returns.
cv::Mat runFaces(IQFaceEngineController &controller, int width, int height)
{
    auto dst = IQBGRData::create(width, height);
    std::memset(dst->data, 0, dst->byteCount());
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    return netfix::viewOf(*dst).clone();
}

// IQMosaicEngine over the masks, in place on image.
cv::Mat mosaicOf(cv::Mat image, const QList<IQFaceMask> &masks)
{
    // Passing a cv::Mat by value copies the header and shares the pixels, so the engine draws
    // straight into the caller's image. Callers pass a clone to keep the photo intact.
    IQMosaicEngine engine;
    engine.setMasks(masks);
    EXPECT_EQ(engine.process(image.data, image.cols, image.rows, int(image.step), image.data, image.cols,
                             image.rows, int(image.step)),
              0);
    return image;
}

// Settings under which the beauty pass does change pixels. A default IQFaceParams leaves the photo
// as it is, so tests that look at the mosaic alone use that instead.
IQFaceParams cleanParams()
{
    IQFaceParams p;
    p.softenLevel = 60;
    p.softenEnable = 1;
    p.blemish = true;
    return p;
}

// A spans x 200 to 439 and y 120 to 379, B spans x 360 to 579 and y 200 to 439. They share 80 x
// 180 pixels, where the drawing order shows.
const QRect kFaceA(200, 120, 240, 260);
const QRect kFaceB(360, 200, 220, 240); // overlaps A

} // namespace

// Nothing to retouch: the source itself, not its YUYV round trip, with the mosaic drawn on it.
TEST(FaceEngineController, RunsGiveTheSourceAndTheMosaicInListOrder)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    // If the round trip were exact, output built from the YUYV copy would equal the source, and
    // the cases below could not tell the two apart.
    ASSERT_GT(netfix::maxDifference(roundTrip(*source), photo), 0.0) << "the round trip is not exact";
    IQFaceParams softenAtZero;
    softenAtZero.softenEnable = 1;
    softenAtZero.whitenEnable = 1;
    const QList<IQFaceMask> overlapping = {mask(kFaceA, IQMosaicEngine::Mosaic, 1, IQMosaicEngine::RoundedRect),
                                           mask(kFaceB, IQMosaicEngine::Blur, 2, IQMosaicEngine::Ellipse)};
    struct Case
    {
        const char *name;
        IQFaceParams params;
        QList<IQFaceMask> masks;
        cv::Mat expected;
    } cases[] = {
        {"no masks, Face Clean defaults", IQFaceParams(), {}, photo},
        {"Skin Soften and Whiten on at 0", softenAtZero, {}, photo},
        {"all None", IQFaceParams(), {mask(kFaceA, 0, 2, 1), mask(kFaceB, 0, 1, 0)}, photo},
        {"Mosaic then Blur, overlapping", IQFaceParams(), overlapping, mosaicOf(photo.clone(), overlapping)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FaceController controller;
        controller.setData(source.get(), QImage());
        // Faces are present in each case, so an unchanged picture comes from the settings and not
        // from an empty face list.
        controller.setFaces(2);
        controller.setFaceParams(c.params);
        controller.setFaceMasks(c.masks);
        const cv::Mat first = runFaces(controller, 1280, 640);
        EXPECT_EQ(netfix::maxDifference(first, c.expected), 0.0);
        // The same controller runs again to show that the first run neither altered the source
        // buffer nor left state behind that changes the result.
        EXPECT_EQ(netfix::maxDifference(runFaces(controller, 1280, 640), first), 0.0) << "a second run";
    }
    // The order matters where the entries overlap: the blur reads the pixelated face.
    const QList<IQFaceMask> reversed = {overlapping[1], overlapping[0]};
    EXPECT_GT(netfix::maxDifference(mosaicOf(photo.clone(), overlapping), mosaicOf(photo.clone(), reversed)),
              0.0);
}

// The beauty pass changes the faces' areas of the YUYV copy; back in BGR, a pixel whose
// samples it left alone is the source's, any other the plain conversion of the result.
TEST(FaceEngineController, PixelsTheBeautyPassLeavesAloneKeepTheSourceBytes)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    const cv::Mat trip = roundTrip(*source);
    FaceController controller;
    controller.setData(source.get(), QImage());
    controller.setFaces(2);
    controller.setFaceParams(cleanParams());
    const cv::Mat got = runFaces(controller, 1280, 640);

    // The pass on its own, and its result converted whole.
    const IQOffscreenImage *yuyv = controller.sourceYuyv();
    // The YUYV copy is taken from the controller after its run. The pass is repeated from it into
    // a separate buffer, so that before and after can be compared sample by sample.
    ASSERT_NE(yuyv, nullptr);
    IQOffscreenImagePtr retouched(offscreenCreate(IQ_OFFSCREEN_YUYV, yuyv->width, yuyv->height));
    ASSERT_EQ(controller.processOffscreen(yuyv, retouched.get()), 0);
    auto convertedBuffer = IQBGRData::create(1280, 640);
    offscreenToBGR(retouched.get(), convertedBuffer.get());
    const cv::Mat converted = netfix::viewOf(*convertedBuffer);

    int edited = 0, kept = 0, keptWhereTheTripDiffers = 0;
    for (int y = 0; y < 640; ++y) {
        // Each buffer is stepped by its own pitch, because the two need not pad their rows alike.
        const uchar *a = yuyv->plane[0] + size_t(y) * yuyv->pitch[0];
        const uchar *b = retouched->plane[0] + size_t(y) * retouched->pitch[0];
        for (int x = 0; x < 1280; ++x) {
            // Two neighbouring pixels share four bytes: luma, U, luma, V. For x = 5 the pair
            // starts at byte 8, its luma is at 10 and the shared chroma at 9 and 11; for x = 4 the
            // luma is at 8.
            const int pair = (x / 2) * 4, luma = pair + (x & 1) * 2;
            // A changed chroma sample marks both pixels of the pair as edited, while a changed
            // luma marks just its own pixel.
            const bool same = a[luma] == b[luma] && a[pair + 1] == b[pair + 1] && a[pair + 3] == b[pair + 3];
            const cv::Vec3b expected = same ? photo.at<cv::Vec3b>(y, x) : converted.at<cv::Vec3b>(y, x);
            ASSERT_EQ(got.at<cv::Vec3b>(y, x), expected) << x << "," << y << (same ? " kept" : " edited");
            (same ? kept : edited) += 1;
            keptWhereTheTripDiffers += same && trip.at<cv::Vec3b>(y, x) != photo.at<cv::Vec3b>(y, x);
        }
    }
    // These counts keep the pixel loop from passing emptily: there must be edited pixels, a
    // majority of kept ones, and enough kept ones where source and round trip differ to tell which
    // of the two was written.
    EXPECT_GT(edited, 1000) << "the faces are retouched";
    EXPECT_GT(kept, 1280 * 640 / 2);
    EXPECT_GT(keptWhereTheTripDiffers, 1000) << "a round trip would have changed these";
}

// What the first retouching run makes can be made ahead of it; the runs then give the
// bytes of a controller that made everything itself. Without faces nothing is made.
TEST(FaceEngineController, APreparedFirstRunGivesTheBytesOfAnUnpreparedOne)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    FaceController plain, prepared, faceless;
    for (FaceController *controller : {&plain, &prepared, &faceless}) {
        controller->setData(source.get(), QImage());
        controller->setFaceParams(cleanParams());
    }
    plain.setFaces(2);
    prepared.setFaces(2);
    // Called once the source, settings and faces are all set. The faceless controller gets the
    // same call and the same settings, so the missing faces alone account for its lack of a
    // result.
    prepared.prepareBeautyRun();
    faceless.prepareBeautyRun();
    EXPECT_TRUE(prepared.hasResult());
    EXPECT_FALSE(faceless.hasResult());

    const cv::Mat expected = runFaces(plain, 1280, 640);
    EXPECT_GT(netfix::maxDifference(expected, photo), 0.0) << "the faces are retouched";
    // The first run uses what was prepared and the second reuses the controller after a run; both
    // have to match the unprepared controller byte for byte.
    EXPECT_EQ(netfix::maxDifference(runFaces(prepared, 1280, 640), expected), 0.0);
    EXPECT_EQ(netfix::maxDifference(runFaces(prepared, 1280, 640), expected), 0.0) << "and again";
    EXPECT_EQ(netfix::maxDifference(runFaces(faceless, 1280, 640), photo), 0.0);
}

TEST(FaceEngineController, FortyFacesGiveThirtyTwoToTheBeautyPassAndFortyToTheMosaic)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    FaceController controller;
    controller.setData(source.get(), QImage());
    // Tiles of 140 x 90 on a 150 x 100 grid do not overlap. The 40th, index 39, sits at column 7,
    // row 4, so at (1050, 400), and still ends inside the 1280 x 640 photo.
    controller.setFaces(40, QRect(0, 0, 140, 90));
    controller.setFaceParams(cleanParams());
    const cv::Mat retouched = runFaces(controller, 1280, 640);

    IQFaceBeautyContext *context = controller.beautyContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->faceCount(), 32);
    int32_t rect[4];
    int32_t roll = -1;
    // Index 31 is the last entry the context accepts. It is column 7, row 3 of the grid, so its
    // corner is (1050, 300); a match shows that the list is cut at its end and keeps its order.
    ASSERT_TRUE(context->faceEntry(31, rect, &roll));
    const QRect thirtySecond = controller.faces()[31]->rect;
    EXPECT_EQ(rect[0], thirtySecond.x());
    EXPECT_EQ(rect[1], thirtySecond.y());

    QList<IQFaceMask> masks;
    for (const auto &face : controller.faces())
        masks.append(mask(face->box, IQMosaicEngine::Mosaic, 2, IQMosaicEngine::RoundedRect));
    controller.setFaceMasks(masks);
    // The settings are unchanged, so the beauty pass gives the same pixels as in the first run and
    // retouched can serve as the base for the expected mosaic.
    const cv::Mat got = runFaces(controller, 1280, 640);
    // The 40th face is hidden too, on the retouched pixels.
    const QRect last = masks.last().rect;
    // Leaves out 20 pixels on each side, so the 100 x 50 area compared lies clear of the mask's
    // rounded corners.
    const cv::Rect inside(last.x() + 20, last.y() + 20, last.width() - 40, last.height() - 40);
    EXPECT_GT(netfix::maxDifference(got(inside), retouched(inside)), 0.0);
    EXPECT_EQ(netfix::maxDifference(got, mosaicOf(retouched.clone(), masks)), 0.0);
}

TEST(FaceEngineController, RunsWithoutASourceOrOfAnotherSizeWriteNothing)
{
    // Both destinations are filled with the value 9, so a stray write shows up as a different
    // byte. The refused runs are one before setData, one into a buffer two columns too narrow and
    // one with a null destination.
    auto source = netfix::bufferOf(netfix::randomImage(cv::Size(64, 48), 3));
    FaceController controller;
    auto dst = IQBGRData::create(64, 48);
    std::memset(dst->data, 9, dst->byteCount());
    EXPECT_NE(controller.process(dst.get(), nullptr), 0) << "no source";
    controller.setData(source.get(), QImage());
    auto other = IQBGRData::create(62, 48);
    std::memset(other->data, 9, other->byteCount());
    EXPECT_NE(controller.process(other.get(), nullptr), 0) << "another size";
    EXPECT_NE(controller.process(nullptr, nullptr), 0);
    for (const auto *buffer : {dst.get(), other.get()})
        for (size_t i = 0; i < buffer->byteCount(); ++i)
            ASSERT_EQ(buffer->data[i], 9) << "byte " << i;
}

namespace {

// Holds its mosaic pass until released.
class LatchedController : public FaceController
{
public:
    // Set by the run's thread when it reaches the mosaic pass, which tells the test that the run
    // is under way. A promise can be set once, so a second latched run would throw.
    std::promise<void> entered;
    std::shared_future<void> release;

    int processBuffer(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                      int dstHeight, int dstStride) override
    {
        // A default-constructed shared_future is not valid, so the latch works only after the test
        // assigns release. Clearing it after the wait lets later runs go straight through and
        // leaves the promise alone.
        if (release.valid()) {
            entered.set_value();
            release.wait();
            release = {};
        }
        return FaceController::processBuffer(src, width, height, stride, dst, dstWidth, dstHeight, dstStride);
    }
};

} // namespace

TEST(FaceEngineController, SettersNeverWaitForARunAndTheNextRunTakesTheirRecords)
{
    const cv::Mat photo = photo1280x640();
    auto source = netfix::bufferOf(photo);
    LatchedController controller;
    controller.setData(source.get(), QImage());
    controller.setFaces(2);
    const QList<IQFaceMask> before = {mask(kFaceA, IQMosaicEngine::Mosaic, 0, 0)};
    const QList<IQFaceMask> after = {mask(kFaceB, IQMosaicEngine::Blur, 1, 1)};
    controller.setFaceMasks(before);

    std::promise<void> open;
    // Has to be assigned before the job starts, since the run's thread reads it without a lock.
    controller.release = open.get_future().share();
    auto entered = controller.entered.get_future();
    auto job = std::async(std::launch::async, [&] { return runFaces(controller, 1280, 640); });
    ASSERT_EQ(entered.wait_for(std::chrono::milliseconds(testutil::waitBound(10000))), std::future_status::ready);

    const auto start = std::chrono::steady_clock::now();
    // The setters run on a thread of their own, so one that blocks shows as a timeout here instead
    // of hanging the test before it can open the latch.
    auto set = std::async(std::launch::async, [&] {
        controller.setFaceMasks(after);
        controller.setFaceParams(cleanParams());
    });
    const bool returned = set.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - start;
    // In contrast to the setters, this call is expected to block: it must still be pending after
    // 100 ms while the run is held.
    auto releasing = std::async(std::launch::async, [&] { controller.releaseEngines(); });
    const bool releasedEarly = releasing.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
    // Opened before anything is joined, because the run, and releaseEngines behind it, cannot
    // finish until then.
    open.set_value();
    const cv::Mat held = job.get();
    set.wait();
    EXPECT_TRUE(returned) << "setters took "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(releasedEarly) << "releaseEngines waits for the run";
    releasing.wait();

    EXPECT_EQ(netfix::maxDifference(held, mosaicOf(photo.clone(), before)), 0.0)
        << "the held run keeps its snapshot";
    EXPECT_EQ(controller.faceMasks(), after);
    // Back to defaults, so the expected picture is the plain photo with the new masks. As this run
    // follows releaseEngines, it also shows that the controller can work again afterwards.
    controller.setFaceParams(IQFaceParams());
    EXPECT_EQ(netfix::maxDifference(runFaces(controller, 1280, 640), mosaicOf(photo.clone(), after)), 0.0);
}
