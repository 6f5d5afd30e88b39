/*
 * Checks how a controller takes in pixels, gives them out again and ends its life. Test pictures
 * become BGR buffers through bufferFrom, go in by setData or setImage, and come out through
 * displayImage and transformedPreview, whose sizes and pixels are compared with worked values or
 * with Qt's own cut, turn and scale. The lifetime test records events through NotedController,
 * whose notes and lock belong to the test and have to outlive the controller. The last group holds
 * the quarter-turn and copy helpers to Qt's results, byte for byte.
 */
#include "iqbaseenginecontroller.h"
#include "iqcropenginecontroller.h"
#include "iqquarterturn.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// copyImageToBGR leaves the buffer untouched for formats it does not take, such as grayscale, so
// the picture is brought to ARGB32 first.
std::unique_ptr<IQBGRData> bufferFrom(const QImage &image)
{
    auto buffer = IQBGRData::create(image.width(), image.height());
    copyImageToBGR(image.convertToFormat(QImage::Format_ARGB32), buffer.get());
    return buffer;
}

TEST(Controller, SetDataCopiesSourceAndMakesYuyv)
{
    auto buffer = bufferFrom(testutil::patternImage(20, 10));
    IQCropEngineController controller;
    controller.setData(buffer.get(), QImage());
    ASSERT_NE(controller.source(), nullptr);
    // A different address with equal bytes proves a copy, so the caller may free or change its
    // buffer after setData.
    EXPECT_NE(controller.source()->data, buffer->data);
    EXPECT_EQ(std::memcmp(controller.source()->data, buffer->data, buffer->byteCount()), 0);
    ASSERT_NE(controller.sourceYuyv(), nullptr);
    EXPECT_EQ(controller.sourceYuyv()->format, uint32_t(IQ_OFFSCREEN_YUYV));
    EXPECT_EQ(controller.sourceYuyv()->width, 20);

    // The base process writes nothing.
    auto dst = IQBGRData::create(20, 10);
    std::memset(dst->data, 3, dst->byteCount());
    EXPECT_EQ(controller.process(dst.get(), nullptr), 0);
    EXPECT_EQ(dst->data[0], 3);

    // Both forms of the source have to go together, or later code could work on a YUYV record
    // whose BGR picture is gone.
    controller.release();
    EXPECT_EQ(controller.source(), nullptr);
    EXPECT_EQ(controller.sourceYuyv(), nullptr);
}

// What happened to a controller, and whether in the thread it belongs to.
struct Note
{
    QString what;
    bool inItsThread;
    bool operator==(const Note &other) const { return what == other.what && inItsThread == other.inItsThread; }
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Note; a failed
// comparison then prints words instead of raw bytes.
void PrintTo(const Note &note, std::ostream *os)
{
    *os << note.what.toStdString() << (note.inItsThread ? " in its thread" : " elsewhere");
}

class NotedController : public IQBaseEngineController
{
public:
    explicit NotedController(std::vector<Note> *notes, QMutex *lock) : notes(notes), lock(lock) {}
    // By the time the base destructor runs, this class's override is out of reach, so a
    // releaseBuffers call made from there leaves no note. A "buffers" note therefore means the
    // call came before destruction began.
    ~NotedController() override { note(QStringLiteral("end")); }
    void releaseBuffers() override
    {
        note(QStringLiteral("buffers"));
        IQBaseEngineController::releaseBuffers();
    }
    void note(const QString &what)
    {
        // Notes can come from the test's thread and from the one that drops the reference, so the
        // shared vector is guarded. The thread is compared with the object's Qt thread affinity,
        // which is the thread that created it.
        QMutexLocker locker(lock);
        notes->push_back({what, QThread::currentThread() == thread()});
    }

private:
    std::vector<Note> *notes;
    QMutex *lock;
};

// Its last reference dropped in another thread, a controller frees its buffers there and
// is destroyed in its own thread, after the calls queued to it; dropped in its own thread
// it is destroyed at once.
TEST(Controller, EndsInItsOwnThreadWhereverItsLastReferenceGoes)
{
    for (const bool elsewhere : {true, false}) {
        SCOPED_TRACE(elsewhere ? "dropped in another thread" : "dropped in its own thread");
        std::vector<Note> notes;
        QMutex lock;
        const auto buffer = bufferFrom(testutil::patternImage(16, 8));
        auto made = IQBaseEngineController::endingInOwnThread(std::make_shared<NotedController>(&notes, &lock));
        made->setData(buffer.get(), QImage());
        notes.clear(); // setData's own release
        // The weak pointer shows when the last reference is gone, which in the first case happens
        // before the object itself is destroyed.
        const std::weak_ptr<IQBaseEngineController> weak = made;
        // The plain pointer is taken before made is moved into the thread, since made is empty
        // afterwards.
        auto *noted = static_cast<NotedController *>(made.get());
        if (elsewhere) {
            std::thread job([held = std::move(made), noted]() mutable {
                // This call is queued before the reference is dropped, so it stands ahead of the
                // destruction in the queue and must still find a living object.
                QMetaObject::invokeMethod(
                    noted, [noted] { noted->note(QStringLiteral("queued call")); }, Qt::QueuedConnection);
                held.reset();
            });
            job.join();
            EXPECT_TRUE(weak.expired());
            {
                QMutexLocker locker(&lock);
                // After the join the buffers are already freed, in the other thread, but the
                // object waits: neither the queued call nor the end has been noted.
                EXPECT_EQ(notes, (std::vector<Note>{{QStringLiteral("buffers"), false}}));
            }
            // Delivers the waiting events in this thread, which is the one the controller belongs
            // to; without it the object would still be alive when notes and lock go out of scope.
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(notes, (std::vector<Note>{{QStringLiteral("buffers"), false},
                                                {QStringLiteral("queued call"), true},
                                                {QStringLiteral("end"), true}}));
        } else {
            made.reset();
            // Dropped at home, the object is destroyed within reset(), with no separate
            // releaseBuffers step and no events to deliver.
            EXPECT_EQ(notes, (std::vector<Note>{{QStringLiteral("end"), true}}));
        }
    }
}

TEST(Controller, SetImageLoadsMaskFromAlpha)
{
    QImage image = testutil::patternImage(8, 4);
    // One fully transparent pixel must turn black in the mask while its opaque neighbour at (3, 2)
    // turns white.
    image.setPixel(2, 2, qRgba(10, 10, 10, 0));
    IQBaseEngineController controller;
    controller.setImage(image);
    ASSERT_FALSE(controller.mask().isNull());
    EXPECT_EQ(controller.mask().pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(controller.mask().pixel(3, 2), qRgb(255, 255, 255));

    // The same picture without an alpha channel has to clear the earlier mask; keeping it would
    // apply an old mask to a new picture.
    controller.setImage(image.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(controller.mask().isNull());
    ASSERT_NE(controller.source(), nullptr);
    EXPECT_EQ(controller.source()->data[0], qBlue(image.pixel(0, 0)));
}

TEST(Controller, DisplayImageCropsAndRotates)
{
    const QImage image = testutil::patternImage(40, 20);
    auto buffer = bufferFrom(image);
    IQBaseEngineController controller;
    controller.setData(buffer.get(), QImage());

    IQImageTransform t;
    t.crop = QRect(0, 0, 40, 20);
    QImage shown = controller.displayImage(t);
    EXPECT_EQ(shown.size(), QSize(40, 20));
    // Even a crop covering the whole picture is given out as a copy, which is what lets the image
    // outlive release() below.
    EXPECT_NE(shown.constBits(), controller.source()->data);

    // QRect built from two corners includes both, so this is 10 wide and 5 high. Turned by 270
    // degrees it becomes 5 x 10, and its top left pixel (5, 5) ends at the bottom left, (0, 9).
    t.crop = QRect(QPoint(5, 5), QPoint(14, 9));
    t.rotation = 270;
    shown = controller.displayImage(t);
    EXPECT_EQ(shown.size(), QSize(5, 10));
    EXPECT_EQ(shown.pixel(0, 9), image.pixel(5, 5));

    // A malformed crop (x2 < x1) is ignored.
    t.crop = QRect(QPoint(5, 5), QPoint(4, 100));
    // The turn still applies when the crop is dropped: the whole 40 x 20 picture comes out as 20 x
    // 40.
    t.rotation = 90;
    shown = controller.displayImage(t);
    EXPECT_EQ(shown.size(), QSize(20, 40));

    // The result stays valid after the controller drops its source.
    controller.release();
    // A turn by 90 degrees clockwise takes the top left pixel to the top right, here x = 19.
    EXPECT_EQ(shown.pixel(19, 0), image.pixel(0, 0));
}

TEST(Controller, TransformedPreviewFitsTheSize)
{
    auto buffer = bufferFrom(testutil::patternImage(400, 200));
    IQImageTransform t;
    t.crop = QRect(0, 0, 400, 200);
    // The longer side sets the scale: 96 / 400 is 0.24, and 200 times that is 48. After the turn
    // the picture is 200 x 400, so the result is 48 x 96.
    QImage preview = transformedPreview(*buffer, QSize(96, 96), t);
    EXPECT_EQ(preview.size(), QSize(96, 48));
    t.rotation = 90;
    preview = transformedPreview(*buffer, QSize(96, 96), t);
    EXPECT_EQ(preview.size(), QSize(48, 96));
    EXPECT_EQ(IQBaseEngineController::transformedPreview(*buffer, QSize(96, 96), t), preview);
}

// A picture far larger than the preview goes a shorter way (averaged down first) to the
// same preview: cut, turned and fitted as the whole-picture way does it.
TEST(Controller, TransformedPreviewOfALargePictureMatchesTheWholePictureWay)
{
    // Smooth gradients under four differently coloured quarters: a wrong cut or turn shows.
    QImage picture(1200, 720, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The right half adds 1 and the lower half adds 2, so (700, 100) falls in quarter 1
            // and (700, 400) in quarter 3. The largest sum, 200 + 49, still fits a byte.
            const int quarter = (x >= 600) + 2 * (y >= 360);
            const int base[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
            picture.setPixel(
                x, y,
                qRgb(base[quarter][0] + x % 50, base[quarter][1] + y % 50, base[quarter][2] + (x + y) % 50));
        }
    }
    const auto buffer = bufferFrom(picture);
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    struct Case
    {
        QRect crop;
        int rotation;
    };
    const Case cases[] = {{QRect(0, 0, 1200, 720), 0},     {QRect(0, 0, 1200, 720), 90},
                          {QRect(100, 50, 900, 600), 180}, {QRect(500, 300, 640, 400), 270},
                          {QRect(0, 0, 400, 720), 90},     {QRect(0, 0, 383, 720), 0}};
    for (const Case &c : cases) {
        IQImageTransform t;
        t.crop = c.crop;
        t.rotation = c.rotation;
        SCOPED_TRACE(testing::Message() << c.crop.x() << "," << c.crop.y() << " " << c.crop.width() << "x"
                                        << c.crop.height() << " turned " << c.rotation);
        // The crop is in coordinates of the unturned picture, so the cut comes first, then the
        // turn, then the fit. The 640 x 400 crop turned by 270 degrees is 400 x 640 and fits as 60
        // x 96.
        const QImage expected = bgr.copy(c.crop)
                                    .transformed(QTransform().rotate(c.rotation), Qt::SmoothTransformation)
                                    .scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage preview =
            transformedPreview(*buffer, QSize(96, 96), t).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(preview.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < preview.height(); ++y) {
            for (int x = 0; x < preview.width(); ++x) {
                const QRgb a = preview.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Both average the same pixels, rounding in other steps.
        EXPECT_LE(worst, 3);
    }
}

TEST(Controller, ModelPathAndPlainModels)
{
    IQBaseEngineController controller;
    EXPECT_EQ(controller.modelPath(QStringLiteral("/Models/Style/udnies.onnx")),
              QCoreApplication::applicationDirPath() + QStringLiteral("/Models/Style/udnies.onnx"));

    const QString path = testutil::outputPath(QStringLiteral("plain.model"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("net-bytes");
    // Closing flushes the buffered bytes to disk, so loadModel, which opens the path for itself,
    // finds them.
    file.close();
    EXPECT_EQ(controller.loadModel(path, false), QByteArray("net-bytes"));
    EXPECT_TRUE(controller.loadModel(path + QStringLiteral(".missing"), false).isEmpty());
}

} // namespace

namespace {

TEST(QuarterTurns, MatchQtTransformed)
{
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        // At 131 x 70 the lines carry padding both before and after a turn: in 24-bit formats 393
        // bytes sit in 396, and 210 in 212. A turn that took lines as contiguous would skew the
        // picture.
        const QImage image = testutil::patternImage(131, 70, format);
        for (int turns : {1, 2, 3}) {
            const QImage expected =
                image.transformed(QTransform().rotate(turns * 90), Qt::SmoothTransformation);
            const QImage actual = rotatedQuarterTurns(image, turns);
            ASSERT_EQ(actual.format(), image.format());
            EXPECT_EQ(actual, expected) << "format " << format << " turns " << turns;
        }
    }
    const QImage big = testutil::patternImage(1000, 700);
    EXPECT_EQ(parallelCopy(big), big);
    // Plain assignment of a QImage shares its pixels, so the addresses are compared to make sure a
    // real copy was made.
    EXPECT_NE(parallelCopy(big).constBits(), big.constBits());
}

} // namespace
