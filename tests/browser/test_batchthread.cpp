/*
 * Runs IQBatchThread on real files and checks what it writes, how it names the outputs and what
 * its signals report. The fixture gives each test separate source and output folders; a typical
 * test writes its pictures, hands the paths to runBatch and compares the returned lists, the
 * folder entries and the decoded pixels with what it expects. Mode 0 is the classic path and mode
 * 1 the network one. Two static naming functions are also tested alone, without files. On Linux a
 * process-wide file-size limit makes writes fail on purpose, to check that failed outputs are
 * removed.
 */
#include "batch_test_support.h"
#include "dngwriter.h"
#include "iqbatchthread.h"
#include "iqimageplugins.h"
#include "standinkit.h"
#include "testutil.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cmath>
#include <random>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace batchtest;

namespace {

class BatchThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(sources.isValid());
        ASSERT_TRUE(output.isValid());
    }

    QString source(const QString &name) const { return sources.filePath(name); }
    QString out(const QString &name) const { return output.filePath(name); }

    // Writes the picture under name in the format its suffix names (any case); a RAW
    // suffix gets a small DNG.
    QString writeSource(const QString &name, const QImage &image = testutil::patternImage(48, 32))
    {
        const QString path = source(name);
        // The format is given as the lower-cased suffix, so photo.JPG really holds a JPEG. For a
        // RAW suffix the image argument is ignored and the DNG bytes go under that name, even for
        // .CR2.
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix == QLatin1String("cr2") || suffix == QLatin1String("dng")) {
            EXPECT_TRUE(testutil::writeDng(path));
        } else {
            QImageWriter writer(path, suffix.toLatin1());
            EXPECT_TRUE(writer.write(image))
                << name.toStdString() << ": " << writer.errorString().toStdString();
        }
        return path;
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir sources;
    QTemporaryDir output;
};

// The Mat first borrows the memory of the local image, which ends with this function; clone()
// gives the result its own copy. The row stride is passed because QImage pads rows to four bytes:
// a row 33 pixels wide holds 99 bytes and takes 100.
cv::Mat bgrMat(const QImage &image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    return cv::Mat(bgr.height(), bgr.width(), CV_8UC3, const_cast<uchar *>(bgr.constBits()),
                   size_t(bgr.bytesPerLine()))
        .clone();
}

// The largest channel difference and where it is.
struct Difference
{
    int value = 0;
    int x = -1;
    int y = -1;
};

// Both matrices must be 8-bit with three channels, and b at least as large as a, so callers assert
// the written size first. Only a strictly greater difference replaces the record, so the first of
// several equal ones in row order is reported.
Difference maxDifference(const cv::Mat &a, const cv::Mat &b)
{
    Difference d;
    for (int y = 0; y < a.rows; ++y) {
        for (int x = 0; x < a.cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int v = std::abs(int(a.at<cv::Vec3b>(y, x)[c]) - int(b.at<cv::Vec3b>(y, x)[c]));
                if (v > d.value)
                    d = {v, x, y};
            }
        }
    }
    return d;
}

TEST_F(BatchThread, OutputNamesNeverTakeAnExistingEntry)
{
    struct Case
    {
        const char *source;
        QStringList existing; // files, or folders when ending in '/'
        const char *expected;
    };
    // The plain name is tried first, then _1, _2 and so on: with b.png, b_1.png and b_2.png taken,
    // the output is b_3.png. A free plain name is used even when a_1.jpg exists, and a folder
    // blocks a name as a file does. The %1 in the last source must come through unchanged, though
    // QString::arg would treat it as a place marker.
    const Case cases[] = {
        {"a.jpg", {}, "a.jpg"},
        {"a.jpg", {"a.jpg"}, "a_1.jpg"},
        {"a.jpg", {"a.jpg", "a_1.jpg"}, "a_2.jpg"},
        {"a.jpg", {"a_1.jpg"}, "a.jpg"},
        {"a.jpg", {"a.jpg/"}, "a_1.jpg"},
        {"b.png", {"b.png", "b_1.png", "b_2.png"}, "b_3.png"},
        {"c.bmp", {}, "c.bmp"},
        {"d.tif", {}, "d.tif"},
        // Not a writer's format name as written: the whole name, as PNG.
        {"photo.JPG", {}, "photo.JPG.png"},
        {"photo.JPG", {"photo.JPG.png"}, "photo.JPG_1.png"},
        {"IMG_0001.CR2", {}, "IMG_0001.CR2.png"},
        {"IMG_0001.CR2", {"IMG_0001.CR2.png"}, "IMG_0001.CR2_1.png"},
        // The base name ends at the first dot.
        {"my.photo.jpg", {}, "my.jpg"},
        {"100%1.png", {}, "100%1.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QByteArray keep("an existing file that must stay");
        for (const QString &name : c.existing) {
            if (name.endsWith(QLatin1Char('/')))
                ASSERT_TRUE(QDir(folder.path()).mkdir(name.chopped(1)));
            else
                writeBytes(folder.filePath(name), keep);
        }
        const QString path = writeSource(QString::fromUtf8(c.source));

        const BatchResult result = runBatch({path}, 0, folder.path());

        EXPECT_EQ(result.finished, QStringList{path});
        QStringList expectedEntries = c.existing;
        for (QString &name : expectedEntries)
            name.remove(QLatin1Char('/'));
        expectedEntries.append(QString::fromUtf8(c.expected));
        expectedEntries.sort();
        EXPECT_EQ(entries(folder.path()), expectedEntries);
        const QImage written = readImage(folder.filePath(QString::fromUtf8(c.expected)));
        EXPECT_EQ(written.size(), readImage(path).size());
        for (const QString &name : c.existing) {
            if (!name.endsWith(QLatin1Char('/')))
                EXPECT_EQ(readBytes(folder.filePath(name)), keep) << name.toStdString();
        }
    }
}

TEST_F(BatchThread, DanglingLinkIsNeverWrittenThrough)
{
    const QString target = sources.filePath(QStringLiteral("elsewhere.jpg"));
    // The link's target does not exist, so an existence test that follows links, as
    // QFileInfo::exists does, calls a.jpg free. Opening that name for writing would then create
    // elsewhere.jpg; the batch has to treat the link as taken and use a_1.jpg.
    ASSERT_TRUE(QFile::link(target, out(QStringLiteral("a.jpg"))));
    const QString path = writeSource(QStringLiteral("a.jpg"));

    const BatchResult result = runBatch({path}, 0, output.path());

    EXPECT_EQ(result.finished, QStringList{path});
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(out(QStringLiteral("a.jpg"))).isSymLink());
    EXPECT_FALSE(readImage(out(QStringLiteral("a_1.jpg"))).isNull());
}

TEST_F(BatchThread, ProgressAndResultListsFollowTheFileOrder)
{
    const QString good1 = writeSource(QStringLiteral("first.png"));
    const QString broken = source(QStringLiteral("broken.jpg"));
    // Three kinds of failure: this file starts with JPEG marker bytes but has no picture behind
    // them, notes.txt is no picture at all, and gone.png is never created.
    writeBytes(broken, QByteArray("\xff\xd8\xff not really a JPEG"));
    const QString good2 = writeSource(QStringLiteral("second.png"));
    const QString text = source(QStringLiteral("notes.txt"));
    writeBytes(text, QByteArray("plain text"));
    const QString missing = source(QStringLiteral("gone.png"));
    const QStringList files{good1, broken, good2, text, missing};

    struct Case
    {
        int mode;
        QStringList finished;
        QStringList failed;
    };
    const Case cases[] = {
        {0, {good1, good2}, {broken, text, missing}},
        {1, {good1, good2}, {broken, text, missing}},
        // No such mode: nothing is processed.
        {2, {}, files},
        {-1, {}, files},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir folder;
        const BatchResult result = runBatch(files, c.mode, folder.path());
        // Failed files advance the progress too, so five files give 0 to 4 in every mode, even one
        // that does not exist.
        EXPECT_EQ(result.progress, indexes(5));
        EXPECT_EQ(result.finishedSignals, 1);
        EXPECT_EQ(result.finished, c.finished);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_FALSE(result.modelUnavailable);
        EXPECT_EQ(entries(folder.path()).size(), c.finished.size());
    }
}

TEST_F(BatchThread, EmptyListOnlyFinishes)
{
    const BatchResult result = runBatch({}, 0, output.path());
    EXPECT_TRUE(result.progress.empty());
    EXPECT_EQ(result.finishedSignals, 1);
    EXPECT_TRUE(result.finished.isEmpty());
    EXPECT_TRUE(result.failed.isEmpty());
}

TEST_F(BatchThread, MissingOutputFolderFailsEveryFile)
{
    const QString a = writeSource(QStringLiteral("a.png"));
    const QString b = writeSource(QStringLiteral("b.jpg"));
    const QString folder = output.filePath(QStringLiteral("not/there"));

    const BatchResult result = runBatch({a, b}, 0, folder);

    EXPECT_EQ(result.failed, (QStringList{a, b}));
    EXPECT_EQ(result.progress, indexes(2));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(BatchThread, ConcurrentBatchesClaimDistinctNames)
{
    const QString a = writeSource(QStringLiteral("a.png"), testutil::patternImage(160, 120));
    // The same source four times in each of two threads means eight claims on one base name.
    // Looking for a free name and creating it in separate steps could let both threads pick the
    // same one; the result would be fewer than the eight entries expected, a.png to a_7.png.
    const QStringList files{a, a, a, a};
    QStringList firstFinished;
    QStringList secondFinished;
    {
        IQBatchThread first(files, levels(20, 20), 0, output.path());
        IQBatchThread second(files, levels(20, 20), 0, output.path());
        QObject::connect(
            &first, &IQBatchThread::batchFinished, &first,
            [&](const QStringList &done, const QStringList &) { firstFinished = done; },
            Qt::DirectConnection);
        QObject::connect(
            &second, &IQBatchThread::batchFinished, &second,
            [&](const QStringList &done, const QStringList &) { secondFinished = done; },
            Qt::DirectConnection);
        first.start();
        second.start();
        first.wait();
        second.wait();
    }
    EXPECT_EQ(firstFinished, files);
    EXPECT_EQ(secondFinished, files);
    EXPECT_EQ(entries(output.path()), (QStringList{"a.png", "a_1.png", "a_2.png", "a_3.png", "a_4.png",
                                                   "a_5.png", "a_6.png", "a_7.png"}));
    // Reading each one back also catches a name that was claimed but left empty or cut short.
    for (const QString &name : entries(output.path()))
        EXPECT_EQ(readImage(out(name)).size(), QSize(160, 120)) << name.toStdString();
}

#ifdef Q_OS_LINUX
// A file-size limit makes every write past it fail, as a full disk does.
class FileSizeLimit
{
public:
    // Writing past RLIMIT_FSIZE sends SIGXFSZ, which by default ends the process, so the signal is
    // ignored before the limit goes down; the write then fails with EFBIG. Only the soft limit is
    // lowered, as an ordinary process may raise that again up to the hard limit. Both settings are
    // process-wide and thus reach the batch thread.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first; until then a write past it could still raise the signal.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(BatchThread, ShortWriteCountsTheFileAsFailedAndLeavesNothing)
{
    // Uncompressed, so far beyond the limit. (Qt's PNG writer leaks a row on a failed
    // write, which the leak check would report.)
    const QString big = writeSource(QStringLiteral("big.bmp"), testutil::patternImage(512, 384));
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    // 512 x 384 pixels at three bytes each are 589,824 bytes against a limit of 16,384, while the
    // 8 x 8 picture needs a few hundred. One file thus fails and the next succeeds in the same
    // batch.
    const QString small = writeSource(QStringLiteral("small.bmp"), tiny);
    const QByteArray keep("the user's own big.bmp");
    // big.bmp is taken, so the failing output would be big_1.bmp. That name must be gone
    // afterwards, and this file, which the batch did not make, must be untouched.
    writeBytes(out(QStringLiteral("big.bmp")), keep);

    BatchResult result;
    {
        FileSizeLimit limit(16 * 1024);
        result = runBatch({big, small}, 0, output.path());
    }

    EXPECT_EQ(result.failed, QStringList{big});
    EXPECT_EQ(result.finished, QStringList{small});
    EXPECT_EQ(result.progress, indexes(2));
    EXPECT_EQ(entries(output.path()), (QStringList{"big.bmp", "small.bmp"}));
    EXPECT_EQ(readBytes(out(QStringLiteral("big.bmp"))), keep);
}

TEST_F(BatchThread, FailedPngWritesLeakNothing)
{
    // Qt's PNG writer gives up on a device that refuses its bytes and leaks the row it was
    // encoding; written through the checked output it never sees a failure. The leak check
    // at the end of the test program reports any leak.
    auto noise = [](unsigned seed) {
        QImage image(512, 384, QImage::Format_RGB32);
        std::mt19937 random(seed);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(int(random() & 0xff), int(random() & 0xff), int(random() & 0xff)));
        return image;
    };
    // Far beyond the limit however the noise reduction smooths them.
    const QString big = writeSource(QStringLiteral("noise.png"), noise(5));
    const QString other = writeSource(QStringLiteral("noise2.png"), noise(6));
    BatchResult result;
    {
        FileSizeLimit limit(16 * 1024);
        result = runBatch({big, other}, 0, output.path());
    }
    EXPECT_EQ(result.failed, (QStringList{big, other}));
    EXPECT_TRUE(result.finished.isEmpty());
    EXPECT_TRUE(entries(output.path()).isEmpty());
}
#endif

TEST_F(BatchThread, ClassicModeReducesNoise)
{
    // Flat grey with independent noise in every channel: luminance and colour noise.
    QImage noisy(256, 160, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 10.0);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) {
            // Each channel gets its own draw. With a deviation of 10 around 128 the clamp hardly
            // ever acts, so the mean stays near 128.
            auto channel = [&] { return std::clamp(int(std::lround(128 + noise(random))), 0, 255); };
            noisy.setPixel(x, y, qRgb(channel(), channel(), channel()));
        }
    }
    const QString path = writeSource(QStringLiteral("noisy.png"), noisy);

    const BatchResult result = runBatch({path}, 0, output.path(), levels(100, 100));
    ASSERT_EQ(result.finished, QStringList{path});
    const cv::Mat before = bgrMat(noisy);
    const cv::Mat after = bgrMat(readImage(out(QStringLiteral("noisy.png"))));
    ASSERT_EQ(after.size(), before.size());

    // Leaves out a border of 16 pixels on each side (256 - 32 = 224, 160 - 32 = 128), where a
    // filter sees fewer neighbours.
    const cv::Rect inner(16, 16, 224, 128);
    cv::Scalar meanBefore, sdBefore, meanAfter, sdAfter;
    cv::meanStdDev(before(inner), meanBefore, sdBefore);
    cv::meanStdDev(after(inner), meanAfter, sdAfter);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // With noise of about 10 going in, less than about 6 may remain in each channel. The mean
        // check below keeps a picture that was merely blanked to black from passing.
        EXPECT_LT(sdAfter[c], 0.6 * sdBefore[c]);
        EXPECT_NEAR(meanAfter[c], meanBefore[c], 4.0);
    }
}

TEST_F(BatchThread, ClassicModeKeepsTheSizeAndTheRowsStraight)
{
    // Widths below, at and above the engine's multiple of 32; a grey ramp across each row,
    // so a wrong row stride or a lost stretch shows as a shifted ramp.
    for (int width : {1, 33, 999, 1000, 1024}) {
        SCOPED_TRACE(width);
        QImage ramp(width, 9, QImage::Format_RGB32);
        for (int y = 0; y < ramp.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                // The ramp runs from 40 to 210; width 1 is set apart because width - 1 would
                // divide by zero. At width 33 neighbours differ by 5 or 6 (x = 16 gives 125, x =
                // 17 gives 130), so a shift by one pixel already breaks the tolerance of 4. At
                // width 1000 a grey step takes about six pixels, so only wider shifts show.
                const int v = width == 1 ? 128 : 40 + x * 170 / (width - 1);
                ramp.setPixel(x, y, qRgb(v, v, v));
            }
        }
        QTemporaryDir folder;
        const QString path = writeSource(QStringLiteral("ramp%1.png").arg(width), ramp);
        const BatchResult result = runBatch({path}, 0, folder.path(), levels(0, 0));
        ASSERT_EQ(result.finished, QStringList{path});
        const QImage written = readImage(folder.filePath(QStringLiteral("ramp%1.png").arg(width)));
        ASSERT_EQ(written.size(), ramp.size());
        const Difference d = maxDifference(bgrMat(written), bgrMat(ramp));
        EXPECT_LE(d.value, 4) << "at " << d.x << ", " << d.y;
    }
}

TEST_F(BatchThread, AiModeRunsTheNetworkAtOddWidths)
{
    // In a three-byte QImage format, rows of 37 and 101 pixels hold 111 and 303 bytes and are
    // padded to 112 and 304, while 64 pixels fill 192 without padding. Code that takes rows as
    // packed would slant the two odd pictures.
    for (const QSize size : {QSize(1, 1), QSize(37, 23), QSize(101, 67), QSize(64, 48)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage picture = testutil::patternImage(size.width(), size.height(), QImage::Format_RGB32);
        QTemporaryDir folder;
        const QString path = writeSource(QStringLiteral("odd.png"), picture);

        const BatchResult result = runBatch({path}, 1, folder.path());
        ASSERT_EQ(result.finished, QStringList{path});
        EXPECT_FALSE(result.modelUnavailable);

        const QImage written = readImage(folder.filePath(QStringLiteral("odd.png")));
        ASSERT_EQ(written.size(), size);
        const cv::Mat expected = standin::expectDepthwise(bgrMat(picture), standin::kDenoise, standin::kUnit);
        const Difference d = maxDifference(bgrMat(written), expected);
        EXPECT_LE(d.value, 1) << "at " << d.x << ", " << d.y;
        if (d.value > 1)
            written.save(testutil::outputPath(
                QStringLiteral("batch_ai_%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST_F(BatchThread, SoftAlphaComesOutTwoLevel)
{
    // Alpha rises from 0 to 255 across the picture.
    QImage soft(256, 12, QImage::Format_ARGB32);
    for (int y = 0; y < soft.height(); ++y) {
        for (int x = 0; x < soft.width(); ++x)
            soft.setPixel(x, y, qRgba(200, 120, 40, x));
    }
    const QString path = writeSource(QStringLiteral("soft.png"), soft);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        QTemporaryDir folder;
        const BatchResult result = runBatch({path}, mode, folder.path());
        ASSERT_EQ(result.finished, QStringList{path});
        const QImage written =
            readImage(folder.filePath(QStringLiteral("soft.png"))).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(written.size(), soft.size());
        ASSERT_TRUE(written.hasAlphaChannel());
        for (int y = 0; y < written.height(); ++y) {
            for (int x = 0; x < written.width(); ++x) {
                // Alpha equals x in the source, so the cut lies between columns 127 and 128: 127
                // becomes 0 and 128 becomes 255. ASSERT stops at the first wrong pixel instead of
                // reporting thousands.
                const int expected = x >= 128 ? 255 : 0;
                ASSERT_EQ(qAlpha(written.pixel(x, y)), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(BatchThread, NamesFollowTheWritersFormatNames)
{
    struct Case
    {
        const char *path;
        const char *base;
        const char *suffix;
    };
    // The paths need not exist, as only the text of the name counts. When the suffix is a format
    // name that can be written, the base ends at the first dot, so my.photo.webp gives my and
    // webp; otherwise the whole file name becomes the base and png the suffix, which also covers a
    // name with no dot.
    const Case cases[] = {
        {"/in/a.jpg", "a", "jpg"},
        {"/in/a.jpeg", "a", "jpeg"},
        {"/in/photo.JPG", "photo.JPG", "png"},
        {"/in/shot.nef", "shot.nef", "png"},
        {"/in/my.photo.webp", "my", "webp"},
        {"/in/noext", "noext", "png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        QString base;
        QString suffix;
        IQBatchThread::outputName(QString::fromUtf8(c.path), &base, &suffix);
        EXPECT_EQ(base, QString::fromUtf8(c.base));
        EXPECT_EQ(suffix, QString::fromUtf8(c.suffix));
    }
    // Number 0 means no number, and 12 gives _12. The folder and base contain place markers such
    // as %1, which must survive; filling a template with one arg() call after another would
    // replace them.
    EXPECT_EQ(
        IQBatchThread::candidateName(QStringLiteral("/o%1"), QStringLiteral("a%2"), 0, QStringLiteral("png")),
        QStringLiteral("/o%1/a%2.png"));
    EXPECT_EQ(
        IQBatchThread::candidateName(QStringLiteral("/o"), QStringLiteral("a%3"), 12, QStringLiteral("png")),
        QStringLiteral("/o/a%3_12.png"));
}

} // namespace
