/*
 * Drives an IQEngineDataSource with small scripted controllers and checks its working buffer,
 * signals and job order. A typical test opens a generated pattern, queues controllers with run,
 * then either processes events until a Recorder holds the results or calls waitForDone and reads
 * the buffer. LatchController fixes the timing: once a test has acquired entered, the job is
 * inside process and stays there until gate is released, so whatever is queued meanwhile is
 * certain to be waiting. AddController makes each result depend on the one before, so a run that
 * started from the wrong pixels shows up in the sum. Further tests cover work queued ahead of
 * runs, transforms, masks and face detection at open.
 */
#include "iqbaseenginecontroller.h"
#include "iqenginedatasource.h"
#include "iqface.h"
#include "scriptedfacekit.h"
#include "iqparameterslot.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fills the destination with its parameter value; can be held inside process by a latch.
class LatchController : public IQBaseEngineController
{
public:
    // Chooses how process ends once it is past the latch. The field is plain and read on the job
    // thread, so it has to be set before the controller is queued.
    enum class Behaviour
    {
        Fill,
        Throw,
        // Kept apart from Throw because the data source reports the two with different codes,
        // RunOutOfMemory and RunFailed.
        BadAlloc,
        Fail
    };

    // A latched controller needs one gate release for each run; without it process never returns
    // and waitForDone would block for good.
    explicit LatchController(int value = 1, bool latched = false) : m_value(value), m_latched(latched) {}

    // Holds the controller's mutex for the whole call, the wait at the gate included, so a held
    // controller looks to other threads like a long computation.
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        QMutexLocker locker(&mutex());
        // Released only after the mutex is taken, so a test that has acquired entered knows that
        // the job holds the lock.
        entered.release();
        if (m_latched)
            gate.acquire();
        // Read after the gate rather than on entry, so a value set while the job is held still
        // counts for this run.
        const int value = m_value.snapshot();
        switch (behaviour) {
        case Behaviour::Throw:
            // Spoils half of the destination before throwing, so that a half-written result would
            // be noticed if it reached the working buffer.
            std::memset(dst->data, 0xEE, dst->byteCount() / 2);
            throw std::runtime_error("kernel failed");
        case Behaviour::BadAlloc:
            throw std::bad_alloc();
        case Behaviour::Fail:
            return 5;
        case Behaviour::Fill:
            break;
        }
        std::memset(dst->data, value, dst->byteCount());
        // Counts completed fills only; a run that throws or returns a code leaves before this
        // line.
        ++runs;
        return 0;
    }

    // Goes to the slot without taking the controller's mutex, which a held process keeps until its
    // gate opens.
    void setValue(int value) { m_value.set(value); }

    Behaviour behaviour = Behaviour::Fill;
    QSemaphore entered;
    QSemaphore gate;
    // Atomic because the job thread increments it while the test thread may be reading it.
    std::atomic<int> runs{0};

private:
    IQParameterSlot<int> m_value;
    bool m_latched;
};

// Collects the data source's signals in the GUI thread, as the editor receives them.
struct Recorder : QObject
{
    // With this as the context object the lambdas run in the recorder's thread. A signal emitted
    // on a job thread therefore arrives only while the test processes events, which is why tests
    // wait with waitFor or call processEvents before they count.
    explicit Recorder(IQEngineDataSource *ds)
    {
        connect(ds, &IQEngineDataSource::runBegan, this, [this] { ++began; });
        // Image and code are stored together, so the same index in both vectors belongs to one
        // run.
        connect(ds, &IQEngineDataSource::runFinished, this, [this](QImage image, int code) {
            images.push_back(image);
            codes.push_back(code);
        });
        connect(ds, &IQEngineDataSource::transformChanged, this, [this] { ++transforms; });
        connect(ds, &IQEngineDataSource::dataRestored, this, [this] { ++restored; });
    }
    int began = 0;
    int transforms = 0;
    int restored = 0;
    std::vector<QImage> images;
    std::vector<int> codes;
};

// With the default null mask the results come out as opaque BGR888; tests of transparency pass a
// mask of their own.
std::shared_ptr<IQEngineDataSource> openImage(int w, int h, const QImage &mask = QImage())
{
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("test.png"), testutil::patternImage(w, h), mask);
    return ds;
}

// The sizes are compared first because memcmp reads a.byteCount() bytes from both buffers. Row
// padding, if there is any, takes part in the comparison too.
bool equalBuffers(const IQBGRData &a, const IQBGRData &b)
{
    return a.width == b.width && a.height == b.height && std::memcmp(a.data, b.data, a.byteCount()) == 0;
}

TEST(DataSource, SetImageResetsEverything)
{
    auto ds = openImage(40, 30);
    EXPECT_EQ(ds->fileName(), QStringLiteral("test.png"));
    ASSERT_NE(ds->working(), nullptr);
    EXPECT_TRUE(equalBuffers(*ds->working(), *ds->originalBgr()));
    // Equal bytes in separate storage: a run may overwrite the working buffer while the original
    // stays available for restore.
    EXPECT_NE(ds->working()->data, ds->originalBgr()->data);
    const IQImageTransform t = ds->transform();
    EXPECT_EQ(t.rotation, 0);
    EXPECT_FALSE(t.mirrorHorizontal || t.mirrorVertical);
    // The reset crop is the full image rectangle, not an empty one.
    EXPECT_EQ(t.crop, QRect(0, 0, 40, 30));
    EXPECT_TRUE(ds->faces().empty());
}

// While the first job is held, the second run waits in the queue and the third takes its place.
// Three calls thus give two begins, two results and a final value of 30, and the second controller
// is never entered.
TEST(DataSource, QueuedRunsReplaceEachOther)
{
    auto ds = openImage(16, 8);
    Recorder rec(ds.get());
    auto first = std::make_shared<LatchController>(10, true);
    auto second = std::make_shared<LatchController>(20);
    auto third = std::make_shared<LatchController>(30);

    ds->run(first);
    // Without this wait the first run might still be queued when the next call comes, and would be
    // replaced itself.
    first->entered.acquire();
    ds->run(second);
    ds->run(third);
    first->gate.release();

    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 2; }));
    // Having two results does not prove that there is no third, so the queue is drained and events
    // are processed once more before counting.
    ds->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.codes.size(), 2u);
    EXPECT_EQ(rec.began, 2);
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 0);
    EXPECT_EQ(third->runs, 1);
    EXPECT_EQ(rec.images.back().pixel(0, 0), qRgb(30, 30, 30));
    EXPECT_EQ(ds->working()->data[0], 30);
}

TEST(DataSource, NullControllerEmitsNothing)
{
    auto ds = openImage(8, 8);
    Recorder rec(ds.get());
    ds->run(nullptr);
    ds->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.began, 0);
    EXPECT_TRUE(rec.codes.empty());
}

// The code returned by process reaches runFinished unchanged, here 5, with a null image. runBegan
// is emitted all the same, so begins and finishes stay paired.
TEST(DataSource, ControllerCodeGivesNullImage)
{
    auto ds = openImage(8, 8);
    Recorder rec(ds.get());
    auto c = std::make_shared<LatchController>();
    c->behaviour = LatchController::Behaviour::Fail;
    ds->run(c);
    ASSERT_TRUE(testutil::waitFor([&] { return !rec.codes.empty(); }));
    EXPECT_EQ(rec.began, 1);
    EXPECT_EQ(rec.codes[0], 5);
    EXPECT_TRUE(rec.images[0].isNull());
}

// An exception ends the run but not the queue: it becomes a code with a null image, and the
// working buffer keeps the bytes it had before the run.
TEST(DataSource, ThrowingControllerKeepsWorkingBufferAndReportsCode)
{
    auto ds = openImage(20, 10);
    auto before = ds->copyWorking();
    Recorder rec(ds.get());

    auto thrower = std::make_shared<LatchController>();
    thrower->behaviour = LatchController::Behaviour::Throw;
    ds->run(thrower);
    auto oom = std::make_shared<LatchController>();
    oom->behaviour = LatchController::Behaviour::BadAlloc;
    // The first run has to finish before the second is queued, otherwise the second could replace
    // it and only one code would arrive.
    ds->waitForDone();
    ds->run(oom);

    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 2; }));
    EXPECT_EQ(rec.codes[0], IQEngineDataSource::RunFailed);
    EXPECT_EQ(rec.codes[1], IQEngineDataSource::RunOutOfMemory);
    EXPECT_TRUE(rec.images[0].isNull());
    // None of the 0xEE bytes written before the throw may show here.
    EXPECT_TRUE(equalBuffers(*before, *ds->working()));

    // The queue still works afterwards.
    ds->run(std::make_shared<LatchController>(77));
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 3; }));
    EXPECT_EQ(rec.codes[2], 0);
    EXPECT_EQ(ds->working()->data[5], 77);
}

TEST(DataSource, ResultsNeverShareTheWorkingBuffer)
{
    auto ds = openImage(16, 16);
    Recorder rec(ds.get());
    ds->run(std::make_shared<LatchController>(9));
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 1; }));
    // Copying a QImage shares its pixels, so this still refers to the delivered memory, and a
    // later write into that memory would show in the check at the end.
    const QImage result = rec.images[0];
    EXPECT_EQ(result.format(), QImage::Format_BGR888);
    EXPECT_NE(result.constBits(), ds->working()->data);

    // The delivered image stays intact when the working buffer changes again.
    ds->run(std::make_shared<LatchController>(200));
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 2; }));
    EXPECT_EQ(result.pixel(3, 3), qRgb(9, 9, 9));
}

// The controller fills the whole buffer with 100, so the alpha of 0 in the top row and 255 below
// can come only from the mask given to setImage.
TEST(DataSource, MaskMakesPixelsTransparent)
{
    const int w = 12, h = 6;
    QImage source = testutil::patternImage(w, h);
    for (int x = 0; x < w; ++x)
        source.setPixel(x, 0, qRgba(1, 2, 3, 0)); // top row transparent
    QImage mask = source.createAlphaMask();
    mask.invertPixels();
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("alpha.png"), source, mask);

    Recorder rec(ds.get());
    ds->run(std::make_shared<LatchController>(100));
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 1; }));
    const QImage result = rec.images[0];
    ASSERT_TRUE(result.hasAlphaChannel());
    EXPECT_EQ(qAlpha(result.pixel(4, 0)), 0);
    EXPECT_EQ(qAlpha(result.pixel(4, 1)), 255);
    EXPECT_EQ(qRed(result.pixel(4, 1)), 100);
}

TEST(DataSource, CropThenRotateThenMirror)
{
    auto ds = openImage(400, 300);
    Recorder rec(ds.get());

    IQImageTransform t;
    t.rotation = 90;
    // QRect built from two points includes both corners: 109 - 10 + 1 = 100 wide and 69 - 20 + 1 =
    // 50 high. Turned by 90 degrees that gives the 50 x 100 result expected below.
    t.crop = QRect(QPoint(10, 20), QPoint(109, 69));
    ds->setTransform(t);
    EXPECT_EQ(rec.transforms, 1);

    // The base controller serves as a run that leaves the pixels alone, so the differences seen
    // here come from the transform.
    auto identity = std::make_shared<IQBaseEngineController>();
    ds->run(identity);
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 1; }));
    const QImage rotated = rec.images[0];
    EXPECT_EQ(rotated.size(), QSize(50, 100));

    // The unrotated crop's top-left pixel lands at the top-right after 90 degrees.
    const QImage source = ds->original();
    const QRgb topLeft = source.pixel(10, 20);
    EXPECT_EQ(rotated.pixel(49, 0), topLeft);

    t.mirrorHorizontal = true;
    ds->setTransform(t);
    ds->run(identity);
    // The same size again shows that crop and rotation shape the delivered image and are not baked
    // into the working buffer; otherwise the second run would crop an already cropped picture.
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 2; }));
    const QImage mirrored = rec.images[1];
    EXPECT_EQ(mirrored.size(), QSize(50, 100));
    // The pixel at x = 49 of a 50 pixel wide row moves to 49 - 49 = 0 when mirrored.
    EXPECT_EQ(mirrored.pixel(0, 0), topLeft);
    EXPECT_EQ(mirrored.format(), QImage::Format_BGR888);
    EXPECT_EQ(mirrored, rotated.mirrored(true, false));
}

TEST(DataSource, RestoreEmitsOnlyDataRestored)
{
    auto ds = openImage(32, 16);
    Recorder rec(ds.get());
    IQImageTransform t;
    t.rotation = 180;
    t.mirrorVertical = true;
    t.crop = QRect(1, 1, 5, 5);
    ds->setTransform(t);
    ds->run(std::make_shared<LatchController>(3));
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 1; }));
    // Makes sure that the run really changed the buffer, since the comparison after restore would
    // prove nothing otherwise.
    ASSERT_FALSE(equalBuffers(*ds->working(), *ds->originalBgr()));
    const int transformsBefore = rec.transforms;

    ds->restore();
    // Gives a queued transformChanged the chance to arrive before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.restored, 1);
    EXPECT_EQ(rec.transforms, transformsBefore);
    const IQImageTransform r = ds->transform();
    EXPECT_EQ(r.rotation, 0);
    EXPECT_FALSE(r.mirrorHorizontal || r.mirrorVertical);
    EXPECT_EQ(r.crop, QRect(0, 0, 32, 16));
    EXPECT_TRUE(equalBuffers(*ds->working(), *ds->originalBgr()));
    EXPECT_TRUE(ds->faces().empty());
}

TEST(DataSource, SetImageWaitsForTheRunningJob)
{
    auto ds = openImage(16, 16);
    auto slow = std::make_shared<LatchController>(50, true);
    ds->run(slow);
    // The job must have started: one that is still queued could be dropped by setImage, and runs
    // would stay 0.
    slow->entered.acquire();
    // The gate is opened from another thread because setImage blocks this one until the job is
    // done.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        slow->gate.release();
    });
    ds->setImage(QStringLiteral("next.png"), testutil::patternImage(8, 8), QImage());
    // The job wrote the old buffer before it was replaced.
    EXPECT_EQ(slow->runs, 1);
    EXPECT_EQ(ds->working()->width, 8);
    EXPECT_TRUE(equalBuffers(*ds->working(), *ds->originalBgr()));
    releaser.join();
}

TEST(DataSource, SetterDuringLongRunReturnsAtOnce)
{
    auto ds = openImage(16, 16);
    Recorder rec(ds.get());
    auto slow = std::make_shared<LatchController>(1, true);
    ds->run(slow);
    slow->entered.acquire(); // the job now holds the controller's mutex

    auto setter = std::async(std::launch::async, [&] { slow->setValue(42); });
    // An expectation rather than an assertion, so that the gate is released below even if the
    // setter is stuck; leaving early would keep the job waiting while the data source is
    // destroyed.
    EXPECT_EQ(setter.wait_for(std::chrono::milliseconds(testutil::waitBound(5000))), std::future_status::ready);
    slow->gate.release();
    ASSERT_TRUE(testutil::waitFor([&] { return rec.codes.size() == 1; }));
    // The setter came before the job took its snapshot, so this run sees it.
    EXPECT_EQ(ds->working()->data[0], 42);
}

TEST(DataSource, DestructionWaitsForTheJob)
{
    auto slow = std::make_shared<LatchController>(1, true);
    {
        auto ds = openImage(16, 16);
        ds->run(slow);
        slow->entered.acquire();
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            slow->gate.release();
        });
        // Drops the last reference, so the destructor runs here and has to wait for the job until
        // the other thread opens the gate.
        ds.reset();
        releaser.join();
    }
    EXPECT_EQ(slow->runs, 1);
    // The test's own pointer is the only one left, so the data source has let go of the finished
    // controller.
    EXPECT_EQ(slow.use_count(), 1);
}

// A preparation copies the working buffer as the running job left it, before the runs
// queued around it; a later run neither drops it nor overtakes it.
TEST(DataSource, PreparationRunsAfterTheRunningJobAndBeforeQueuedRuns)
{
    auto ds = openImage(16, 16);
    Recorder rec(ds.get());
    auto running = std::make_shared<LatchController>(10, true);
    auto queued = std::make_shared<LatchController>(20);
    auto later = std::make_shared<LatchController>(30);
    ds->run(running);
    running->entered.acquire();
    ds->run(queued);
    std::vector<int> seen;
    std::atomic<bool> onPoolThread{false};
    const auto *gui = QThread::currentThread();
    // Writes seen without a lock; that works because the test reads it only after waitForDone.
    ds->prepare([&] {
        seen.push_back(ds->working()->data[0]);
        onPoolThread = QThread::currentThread() != gui;
    });
    ds->prepare([&] { seen.push_back(-1); });
    ds->run(later); // drops the queued run and the preparation task, not the preparations
    running->gate.release();
    ds->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], 10) << "copied after the running job, before the next run";
    EXPECT_EQ(seen[1], -1) << "in the order asked";
    EXPECT_TRUE(onPoolThread);
    EXPECT_EQ(queued->runs, 0);
    EXPECT_EQ(later->runs, 1);
    EXPECT_EQ(rec.began, 2) << "a preparation is no run";
}

// Each call comes while a job is held and a preparation is waiting behind it. runSync and restore
// carry out the preparation first, because it needs the buffer they are about to change; setImage
// and clear drop it along with the old picture.
TEST(DataSource, WaitingCallsFinishPreparationsAndClearDiscardsThem)
{
    const struct
    {
        const char *name;
        std::function<void(IQEngineDataSource &)> call;
        bool runs;
    } cases[] = {
        {"runSync", [](IQEngineDataSource &ds) { ds.runSync(std::make_shared<LatchController>(5)); }, true},
        {"restore", [](IQEngineDataSource &ds) { ds.restore(); }, true},
        {"setImage",
         [](IQEngineDataSource &ds) { ds.setImage(QString(), testutil::patternImage(8, 8), QImage()); }, false},
        {"clear", [](IQEngineDataSource &ds) { ds.clear(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = openImage(16, 16);
        auto slow = std::make_shared<LatchController>(1, true);
        ds->run(slow);
        slow->entered.acquire();
        int prepared = 0;
        int value = -1;
        ds->prepare([&] {
            ++prepared;
            // The -2 marks a preparation that found no working buffer, which keeps that case apart
            // from the -1 of one that never ran.
            value = ds->working() ? ds->working()->data[0] : -2;
        });
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            slow->gate.release();
        });
        c.call(*ds);
        releaser.join();
        EXPECT_EQ(prepared, c.runs ? 1 : 0);
        if (c.runs)
            EXPECT_EQ(value, 1) << "done before the call changed the buffer";
        // Looks a second time after draining the queue, to catch a preparation that would run late
        // or twice.
        ds->waitForDone();
        EXPECT_EQ(prepared, c.runs ? 1 : 0) << "nothing left over";
    }
}

// Adds its value to every byte the run starts from: each result depends on the one before.
class AddController : public IQBaseEngineController
{
public:
    explicit AddController(int add) : m_add(add) {}
    // The sum wraps at 256, so adding step by step gives the same bytes as adding the total once:
    // 250 + 5 + 7 and 250 + 12 both end at 6. patternPlus relies on this.
    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        for (size_t i = 0; i < dst->byteCount(); ++i)
            dst->data[i] = uchar(dst->data[i] + m_add);
        return 0;
    }

private:
    int m_add;
};

// The opened pattern with add added to every byte, as a BGR888 image.
QImage patternPlus(int width, int height, int add)
{
    QImage image = testutil::patternImage(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        // Touches only the three bytes of each pixel and leaves row padding as it is; samePixels
        // ignores padding as well.
        for (int x = 0; x < width * 3; ++x)
            row[x] = uchar(row[x] + add);
    }
    return image;
}

// Compares row by row and skips padding, so images with different strides can be equal. It assumes
// three bytes a pixel, as in BGR888; a narrower format would be read past the end of its rows.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 3) != 0)
            return false;
    }
    return true;
}

// A result leaves in the buffer the next run would have written, which comes back for a
// later run once the result is gone: every result keeps its pixels while later runs go on,
// held or dropped, every run starts from the one before, and the rows are laid out as a
// plain copy lays them out (padded rows: width 15), also around a cropped run.
TEST(DataSource, ResultsKeepTheirPixelsWhileLaterRunsReuseTheirBuffers)
{
    // A row of 16 pixels takes 48 bytes and needs no padding; one of 15 takes 45, which QImage
    // rounds up to 48.
    for (const int width : {16, 15}) {
        SCOPED_TRACE(width);
        const int height = 9;
        auto ds = openImage(width, height);
        QObject context;
        QImage last;
        // The direct connection runs the lambda in the emitting thread, so last is filled when
        // waitForDone returns, without any event processing.
        QObject::connect(
            ds.get(), &IQEngineDataSource::runFinished, &context, [&](QImage image, int) { last = image; },
            Qt::DirectConnection);
        const int steps[] = {3, 5, 7, 11, 13, 17, 19, 23};
        std::vector<std::pair<QImage, int>> held;
        int total = 0;
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(i);
            // The fifth run delivers only an 8 x 5 part, yet the sixth is compared over the full
            // picture: the crop must limit the result, not the bytes the run changes.
            const bool cropped = i == 4;
            IQImageTransform transform;
            transform.crop = cropped ? QRect(2, 1, 8, 5) : QRect(0, 0, width, height);
            ds->setTransform(transform);
            ds->run(std::make_shared<AddController>(steps[i]));
            ds->waitForDone();
            total += steps[i];
            const QImage whole = patternPlus(width, height, total);
            ASSERT_TRUE(samePixels(last, cropped ? whole.copy(transform.crop) : whole));
            EXPECT_EQ(last.bytesPerLine(), QImage(last.size(), QImage::Format_BGR888).bytesPerLine());
            EXPECT_NE(last.constBits(), ds->working()->data);
            // Keeps the results of runs 0, 2, 3, 5 and 6 and lets 1, 4 and 7 go, so later runs
            // meet both buffers still in use and buffers given back.
            if (i % 3 != 1)
                held.emplace_back(last, cropped ? -total : total);
            // Drops this test's own reference, otherwise a result that is not held would still
            // keep its buffer in use during the next run.
            last = QImage();
        }
        for (const auto &[image, sum] : held) {
            const QImage whole = patternPlus(width, height, std::abs(sum));
            EXPECT_TRUE(samePixels(image, sum < 0 ? whole.copy(QRect(2, 1, 8, 5)) : whole)) << sum;
        }
        // Gives all the held buffers back at once; the run after it must still start from the sum
        // of 98 and end at 99.
        held.clear();
        ds->setTransform(IQImageTransform{0, false, false, QRect(0, 0, width, height)});
        ds->run(std::make_shared<AddController>(1));
        ds->waitForDone();
        EXPECT_TRUE(samePixels(last, patternPlus(width, height, total + 1)));
    }
}

// Work ahead of a run runs on the pool thread without the lock and in order with the
// preparations; a run asked for while it runs waits for it, one asked for before it
// started runs it first. runSync runs it; restore, setImage and clear discard it.
TEST(DataSource, WorkAheadOfARunComesFirstAndRestoreDiscardsIt)
{
    auto ds = openImage(16, 16);
    std::vector<std::string> order;
    QSemaphore inside, leave;
    const auto *gui = QThread::currentThread();
    std::atomic<bool> onPool{false};
    ds->prepareAhead([&] {
        onPool = QThread::currentThread() != gui;
        inside.release();
        leave.acquire();
        order.push_back("ahead");
    });
    ASSERT_TRUE(inside.tryAcquire(1, testutil::waitBound(5000)));
    // Taking the lock succeeds while the work is held at leave, which shows that the work does not
    // own it. It is given back before a run is queued.
    EXPECT_TRUE(ds->mutex().tryLock()) << "runs without the lock";
    ds->mutex().unlock();
    // Notes its turn before doing the normal fill. The vector has no lock of its own: the jobs run
    // one after another and the test reads it after waitForDone.
    struct Probe : LatchController
    {
        explicit Probe(std::vector<std::string> *order) : order(order) {}
        int process(IQBGRData *dst, const IQImageTransform *t) override
        {
            order->push_back("run");
            return LatchController::process(dst, t);
        }
        std::vector<std::string> *order;
    };
    ds->run(std::make_shared<Probe>(&order));
    leave.release();
    ds->waitForDone();
    EXPECT_TRUE(onPool);

    // A held run makes certain that neither piece of work has started when the next run is queued.
    // That run must then carry out both first, in the order asked. The held controller is no Probe
    // and adds no entry of its own.
    auto running = std::make_shared<LatchController>(1, true);
    ds->run(running);
    running->entered.acquire();
    ds->prepareAhead([&] { order.push_back("second ahead"); });
    ds->prepare([&] { order.push_back("prepare"); });
    ds->run(std::make_shared<Probe>(&order));
    running->gate.release();
    ds->waitForDone();
    EXPECT_EQ(order, (std::vector<std::string>{"ahead", "run", "second ahead", "prepare", "run"}));

    const struct
    {
        const char *name;
        std::function<void(IQEngineDataSource &)> call;
        // Restore discards this work, whereas it finishes a preparation made with prepare.
        bool runs;
    } cases[] = {
        {"runSync", [](IQEngineDataSource &s) { s.runSync(std::make_shared<LatchController>(5)); }, true},
        {"restore", [](IQEngineDataSource &s) { s.restore(); }, false},
        {"setImage",
         [](IQEngineDataSource &s) { s.setImage(QString(), testutil::patternImage(8, 8), QImage()); }, false},
        {"clear", [](IQEngineDataSource &s) { s.clear(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = openImage(16, 16);
        auto slow = std::make_shared<LatchController>(1, true);
        source->run(slow);
        slow->entered.acquire();
        std::atomic<int> done{0};
        source->prepareAhead([&] { ++done; });
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            slow->gate.release();
        });
        c.call(*source);
        releaser.join();
        source->waitForDone();
        EXPECT_EQ(done, c.runs ? 1 : 0);
    }
}

// A scratch buffer made ahead asks whether it is still wanted on the pool thread and is
// made only then; a run after it, or after its release, starts from the working buffer.
TEST(DataSource, APreparedScratchBufferServesTheNextRun)
{
    // Whether the buffer is wanted, and whether it is released again, must not change any pixel,
    // so the four combinations share the same expectations.
    for (const bool want : {true, false}) {
        for (const bool release : {false, true}) {
            SCOPED_TRACE(testing::Message() << "wanted " << want << ", released " << release);
            auto ds = openImage(16, 9);
            Recorder rec(ds.get());
            std::atomic<int> asked{0};
            ds->prepareScratch([&] {
                ++asked;
                return want;
            });
            // Comes right after the request, when the pool thread may or may not have made the
            // buffer yet; the run has to work in either case.
            if (release)
                ds->releasePreparedScratch();
            ds->run(std::make_shared<AddController>(4));
            ds->waitForDone();
            // The question is put exactly once, also when the answer is no or the buffer has been
            // released.
            EXPECT_EQ(asked, 1);
            ASSERT_TRUE(testutil::waitFor([&] { return rec.images.size() == 1; }));
            EXPECT_TRUE(samePixels(rec.images[0], patternPlus(16, 9, 4)));

            // The result the recorder holds keeps the buffer the run wrote: one is made again.
            ds->prepareScratch([&] {
                ++asked;
                return true;
            });
            ds->run(std::make_shared<AddController>(2));
            ds->waitForDone();
            EXPECT_EQ(asked, 2);
            ASSERT_TRUE(testutil::waitFor([&] { return rec.images.size() == 2; }));
            // The second run adds to the first, 4 + 2 = 6, while the image still held from the
            // first run keeps its 4.
            EXPECT_TRUE(samePixels(rec.images[1], patternPlus(16, 9, 6)));
            EXPECT_TRUE(samePixels(rec.images[0], patternPlus(16, 9, 4)));
        }
    }
}

// An opaque pixel gives a set bit and a fully transparent one a clear bit.
TEST(DataSource, AlphaToMonoMask)
{
    QImage image(10, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    image.setPixel(3, 1, qRgba(0, 0, 0, 0));
    const QImage mask = alphaToMonoMask(image);
    EXPECT_EQ(mask.format(), QImage::Format_MonoLSB);
    EXPECT_EQ(mask.pixelIndex(3, 1), 0);
    EXPECT_EQ(mask.pixelIndex(4, 1), 1);
    // RGB888 has no alpha channel, so the pixel that was transparent before now counts as opaque
    // like the rest.
    const QImage opaque = alphaToMonoMask(image.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(opaque.pixelIndex(3, 1), 1);
}

// Detection at open runs on the job thread: opening returns while it is still busy,
// and a run queued right after sees the finished list.
TEST(DataSource, FacesAreFoundOnTheJobThreadBeforeAnyLaterRun)
{
    auto kit = ScriptedFaceKit::install();
    kit->setFaces({{{4, 6, 24, 26}, 2, 1.0}});
    QSemaphore detecting, release;
    // Holds the detection on the job thread, so the test can look at the data source while it is
    // still busy.
    kit->setDetectHook([&] {
        detecting.release();
        release.acquire();
    });
    auto ds = std::make_shared<IQEngineDataSource>();
    ds->setImage(QStringLiteral("face.png"), testutil::patternImage(64, 48), QImage());
    ASSERT_TRUE(detecting.tryAcquire(1, testutil::waitBound(5000))) << "the detection job did not start";
    EXPECT_TRUE(ds->faces().empty());

    // Starts at a count that the scripted single face cannot give, so a probe that never ran is
    // not mistaken for one that saw an empty list.
    std::atomic<size_t> seen{99};
    struct Probe : LatchController
    {
        Probe(IQEngineDataSource *ds, std::atomic<size_t> *seen) : ds(ds), seen(seen) {}
        int process(IQBGRData *dst, const IQImageTransform *t) override
        {
            *seen = ds->faces().size();
            return LatchController::process(dst, t);
        }
        IQEngineDataSource *ds;
        std::atomic<size_t> *seen;
    };
    ds->run(std::make_shared<Probe>(ds.get(), &seen));
    release.release();
    ds->waitForDone();
    EXPECT_EQ(seen, 1u);
    const auto faces = ds->faces();
    ASSERT_EQ(faces.size(), 1u);
    // The scripted box holds two corners, so the size is 24 - 4 = 20 by 26 - 6 = 20.
    EXPECT_EQ(faces[0]->rect, QRect(4, 6, 20, 20));
    EXPECT_EQ(faces[0]->roll, 90.0f);
    EXPECT_EQ(faces[0]->thumbnail.size(), QSize(120, 120));
    EXPECT_EQ(kit->detects(), 1);

    // A run queued before the detection job starts does the detection itself, first.
    kit->setDetectHook(nullptr);
    ds->setImage(QStringLiteral("face.png"), testutil::patternImage(64, 48), QImage());
    ds->run(std::make_shared<Probe>(ds.get(), &seen));
    ds->waitForDone();
    EXPECT_EQ(seen, 1u);
    // Only one more detection than before: the queued run and the detection job must not both
    // search the same picture.
    EXPECT_EQ(kit->detects(), 2);

    ds->restore();
    EXPECT_TRUE(ds->faces().empty());
}

} // namespace
