/*
 * Runs IQImageReadThread on generated files and checks the picture and the transparency mask that
 * it delivers. A parameterised case holds a function that writes its file and the expected size,
 * mask kind and corner colours. readInThread() starts the thread, processes events until it has
 * finished and returns what the signal carried, along with when and in which thread it arrived.
 * Two separate tests cover a RAW suffix on a PNG file and the quality of the horizontal stretch.
 */
#include "dngwriter.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "iqimagereadthread.h"
#include "testutil.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The counters and flags start at values that fail the checks, so a signal that does not arrive is
// noticed.
struct ReadResult
{
    QString file;
    QImage image;
    QImage mask;
    int emissions = 0;
    bool beforeFinished = false;
    bool inGuiThread = false;
};

ReadResult readInThread(const QString &path)
{
    auto thread = std::make_unique<IQImageReadThread>(path);
    ReadResult result;
    bool finished = false;
    // Lives in the calling thread, so signals emitted by the worker are queued and delivered while
    // waitFor() processes events. It is declared after the variables that the lambdas capture, so
    // it is destroyed, and the connections with it, before they are.
    QObject receiver;
    QObject::connect(thread.get(), &IQImageReadThread::readFinished, &receiver,
                     [&](const QString &file, const QImage &image, const QImage &mask) {
                         result.file = file;
                         result.image = image;
                         result.mask = mask;
                         ++result.emissions;
                         // Both signals go to the same receiver and are delivered in the order of
                         // emission. A flag that is still false therefore proves that the image
                         // came before the end of the thread.
                         result.beforeFinished = !finished;
                         result.inGuiThread = QThread::currentThread() == receiver.thread();
                     });
    QObject::connect(thread.get(), &QThread::finished, &receiver, [&] { finished = true; });
    thread->start(QThread::InheritPriority);
    EXPECT_TRUE(testutil::waitFor([&] { return finished; }, 30000));
    // The finished signal is emitted while the thread is still winding down, and a QThread must
    // not be destroyed before it has ended.
    thread->wait();
    return result;
}

// On a 1-bit image pixelIndex() returns 0 or 1, so the sum is the number of set pixels. The
// function needs an indexed image.
int setMaskPixels(const QImage &mask)
{
    int count = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            count += mask.pixelIndex(x, y);
    return count;
}

QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    // The division rounds down, so a width of 1001 gives 500 red and 501 blue columns. The
    // temporary painter ends with this statement, before the image is returned.
    QPainter(&image).fillRect(0, 0, width / 2, height, QColor(255, 0, 0));
    return image;
}

enum class Mask
{
    None,
    Empty,       // present, no set pixels
    LeftQuarter, // set where the alpha pattern is transparent
};

// The file is made by a function because the cases are built when the tests are registered, before
// a temporary directory exists.
struct ReadCase
{
    const char *name;
    std::function<QString(const QTemporaryDir &)> make;
    QSize size; // of the delivered image; invalid for a failed read
    Mask mask;
    const char *quadrants; // of the delivered image, when given
};

// GoogleTest finds this overload by the argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImageReadThread : public ::testing::TestWithParam<ReadCase>
{
protected:
    void SetUp() override
    {
        // The HEIC and DNG cases need their plug-ins before the first read. This runs for each
        // case, so one case also works when it is run alone.
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

QString saved(const QTemporaryDir &dir, const char *name, const QImage &image, const char *format,
              int orientation = 0)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    // Quality 95 keeps JPEG losses small enough for the colour checks.
    EXPECT_TRUE(image.save(path, format, 95));
    if (orientation) {
        // The helper returns an error text, and an empty one means success. An orientation of 0
        // skips the call and leaves the file as saved.
        EXPECT_EQ(testutil::setExifOrientation(path, orientation), QString());
    }
    return path;
}

} // namespace

TEST_P(ImageReadThread, DeliversImageAndMask)
{
    const ReadCase &c = GetParam();
    const QString path = c.make(dir);
    const ReadResult result = readInThread(path);

    // A failed read also has to emit exactly once, so that whoever waits for the result gets an
    // answer.
    EXPECT_EQ(result.emissions, 1);
    EXPECT_TRUE(result.beforeFinished);
    EXPECT_TRUE(result.inGuiThread);
    EXPECT_EQ(result.file, path);
    // An invalid size marks a read that must fail: the signal still carries the path, but both
    // images are null.
    if (!c.size.isValid()) {
        EXPECT_TRUE(result.image.isNull());
        EXPECT_TRUE(result.mask.isNull());
        return;
    }
    ASSERT_FALSE(result.image.isNull());
    EXPECT_EQ(result.image.size(), c.size);
    // Widths are rounded up to a multiple of 4: 1001 becomes 1004, 301 becomes 304 and 63 becomes
    // 64. This also holds a new case to the rule if its expected size is mistyped.
    EXPECT_EQ(result.image.width() % 4, 0);
    EXPECT_EQ(result.image.format(), QImage::Format_ARGB32);
    if (c.quadrants) {
        EXPECT_EQ(testutil::quadrantCode(result.image), QString::fromLatin1(c.quadrants));
    }

    switch (c.mask) {
    case Mask::None:
        EXPECT_TRUE(result.mask.isNull());
        break;
    case Mask::Empty:
        ASSERT_FALSE(result.mask.isNull());
        EXPECT_EQ(result.mask.size(), result.image.size());
        EXPECT_EQ(setMaskPixels(result.mask), 0);
        break;
    case Mask::LeftQuarter: {
        ASSERT_FALSE(result.mask.isNull());
        // The mask has to be stretched together with the picture, or it would no longer cover the
        // same pixels.
        EXPECT_EQ(result.mask.size(), result.image.size());
        EXPECT_EQ(result.mask.depth(), 1);
        const int w = result.image.width();
        // Samples every seventh row at columns that keep clear of the pattern's edges. At a width
        // of 304 columns 2 and 72 must be set and 156 and 303 clear; the columns between 72 and
        // 156 are not checked.
        for (int y = 0; y < result.mask.height(); y += 7) {
            EXPECT_EQ(result.mask.pixelIndex(2, y), 1) << y;
            EXPECT_EQ(result.mask.pixelIndex(w / 4 - 4, y), 1) << y;
            EXPECT_EQ(result.mask.pixelIndex(w / 2 + 4, y), 0) << y;
            EXPECT_EQ(result.mask.pixelIndex(w - 1, y), 0) << y;
        }
        break;
    }
    }
}

// The last argument turns the case name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageReadThread,
    ::testing::Values(
        ReadCase{"WideJpegStretched",
                 [](const QTemporaryDir &d) {
                     return saved(d, "wide.jpg", testutil::dngScene(QSize(1001, 600)), "JPEG");
                 },
                 {1004, 600},
                 Mask::None,
                 "RGBW"},
        // The width after the orientation counts: stored 602 x 1001, shown 1001 x 602.
        ReadCase{"OrientedJpeg",
                 [](const QTemporaryDir &d) {
                     // Orientation 6 is shown turned 90 degrees clockwise. Read from top left to
                     // bottom right, RGBW becomes BRWG: the bottom-left blue moves to the top left
                     // and the top-left red to the top right.
                     return saved(d, "turned.jpg", testutil::dngScene(QSize(602, 1001)), "JPEG", 6);
                 },
                 {1004, 602},
                 Mask::None,
                 "BRWG"},
        ReadCase{"WidthAlreadyAMultipleOf4",
                 [](const QTemporaryDir &d) { return saved(d, "exact.jpg", halves(1000, 60), "JPEG"); },
                 {1000, 60},
                 Mask::None,
                 nullptr},
        // Read as 8-bit grey, delivered as ARGB32 like any other photo.
        ReadCase{"GreyJpeg",
                 [](const QTemporaryDir &d) {
                     return saved(d, "grey.jpg", halves(1000, 60).convertToFormat(QImage::Format_Grayscale8),
                                  "JPEG");
                 },
                 {1000, 60},
                 Mask::None,
                 nullptr},
        ReadCase{"TransparentPng",
                 [](const QTemporaryDir &d) {
                     return saved(d, "alpha.png", testutil::alphaPattern(301, 40), "PNG");
                 },
                 {304, 40},
                 Mask::LeftQuarter,
                 nullptr},
        ReadCase{"OpaquePngWithAlphaChannel",
                 [](const QTemporaryDir &d) {
                     // The format has an alpha channel but no transparent pixel, which gives a
                     // mask without set pixels. The RGB case below has no alpha channel and gives
                     // no mask.
                     return saved(d, "opaque.png", testutil::patternImage(64, 40, QImage::Format_ARGB32),
                                  "PNG");
                 },
                 {64, 40},
                 Mask::Empty,
                 nullptr},
        ReadCase{"RgbPng",
                 [](const QTemporaryDir &d) {
                     return saved(d, "rgb.png", testutil::patternImage(63, 40, QImage::Format_RGB32), "PNG");
                 },
                 {64, 40},
                 Mask::None,
                 nullptr},
        ReadCase{"TransparentHeic",
                 [](const QTemporaryDir &d) {
                     const QString path = d.filePath(QStringLiteral("alpha.heic"));
                     EXPECT_EQ(testutil::encodeHeic(testutil::alphaPattern(64, 48), path), QString());
                     return path;
                 },
                 {64, 48},
                 Mask::LeftQuarter,
                 nullptr},
        ReadCase{"CameraRaw",
                 [](const QTemporaryDir &d) {
                     const QString path = d.filePath(QStringLiteral("photo.dng"));
                     EXPECT_TRUE(testutil::writeDng(path));
                     return path;
                 },
                 {240, 160},
                 Mask::None,
                 "RGBW"},
        ReadCase{"NotAnImage",
                 [](const QTemporaryDir &d) {
                     // The suffix is a supported one, so the read fails on the content and not on
                     // the name.
                     const QString path = d.filePath(QStringLiteral("notes.jpg"));
                     QFile file(path);
                     EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                     file.write("these are not pixels\n");
                     return path;
                 },
                 QSize(), Mask::None, nullptr},
        ReadCase{"MissingFile",
                 [](const QTemporaryDir &d) { return d.filePath(QStringLiteral("absent.png")); }, QSize(),
                 Mask::None, nullptr}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(ImageReadThreadRaw, NoMaskForARawSuffixEvenWithTransparency)
{
    // A transparent PNG named like a camera RAW file. With the RAW plug-in registered the
    // plug-in owns the suffix and the read fails; without it Qt finds the PNG by content
    // and the picture arrives with transparency but without a mask. Neither gives a mask.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("transparent.DNG"));
    ASSERT_TRUE(testutil::alphaPattern(40, 20).save(path, "PNG"));
    const ReadResult result = readInThread(path);
    EXPECT_EQ(result.emissions, 1);
    EXPECT_TRUE(result.mask.isNull());
    // This test does not register the plug-ins itself, so the branch follows from what the process
    // has registered by now.
    if (QImageReader::supportedImageFormats().contains("dng")) {
        EXPECT_TRUE(result.image.isNull());
    } else {
        ASSERT_FALSE(result.image.isNull());
        // The pixel lies in the left quarter, where the pattern is transparent.
        EXPECT_EQ(qAlpha(result.image.pixel(1, 1)), 0);
    }
}

TEST(ImageReadThreadRaw, StretchIsSmoothAndKeepsTheHeight)
{
    // Stretching 1001 to 1004 columns interpolates: the colour boundary stays in place and
    // a pixel on it is a blend.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("halves.png"));
    // PNG is lossless, so the outer columns can be compared exactly and a mixed colour can come
    // only from the stretch.
    ASSERT_TRUE(halves(1001, 9).save(path, "PNG"));
    const ReadResult result = readInThread(path);
    ASSERT_EQ(result.image.size(), QSize(1004, 9));
    EXPECT_EQ(result.image.pixel(0, 4), qRgb(255, 0, 0));
    EXPECT_EQ(result.image.pixel(1003, 4), qRgb(0, 0, 255));
    bool blended = false;
    // The boundary after 500 of 1001 columns moves to about 500 * 1004 / 1001 = 501.5, well inside
    // the searched range of 495 to 509.
    for (int x = 495; x < 510; ++x) {
        const QRgb p = result.image.pixel(x, 4);
        blended = blended || (qRed(p) > 0 && qBlue(p) > 0);
    }
    EXPECT_TRUE(blended);
}
