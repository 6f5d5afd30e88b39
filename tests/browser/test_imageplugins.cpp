/*
 * Checks the application's image plugins through Qt's own classes: which plugins, formats and MIME
 * types Qt lists, and whether camera RAW, HEIC, AVIF, TIFF and WebP files come back with the right
 * size, turn, transparency and pixels. The fixture registers the plugins before each test and
 * gives it a temporary folder, into which the reading tests write the files they decode. Pictures
 * are compared by the colours of their four quadrants or by their pixels. The last test reads RAW
 * files from several threads and compares them with reads made beforehand by one.
 */
#include "dngwriter.h"
#include "imagefixtures.h"
#include "iqimageplugins.h"
#include "testutil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using testutil::DngOptions;

namespace {

class ImagePlugins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerImagePlugins();
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Uses EXPECT because ASSERT needs a function returning void. A failed write is therefore
    // recorded, but the path is returned all the same and the calling test goes on.
    QString writeDng(const QString &name, const DngOptions &options = {}) const
    {
        const QString file = path(name);
        EXPECT_TRUE(testutil::writeDng(file, options));
        return file;
    }

    QTemporaryDir dir;
};

// Qt lists the static plugins of every kind; the interface identifier keeps those that read or
// write images. The order of the list is kept, since the caller compares it too.
QStringList staticPluginClasses()
{
    QStringList names;
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins()) {
        const QJsonObject meta = plugin.metaData();
        if (meta.value(QStringLiteral("IID")).toString() ==
            QLatin1String("org.qt-project.Qt.QImageIOHandlerFactoryInterface"))
            names << meta.value(QStringLiteral("className")).toString();
    }
    return names;
}

} // namespace

TEST_F(ImagePlugins, RegisteredOnceInOrder)
{
    // SetUp has registered the plugins already, so this is a repeated call. A plugin added twice
    // would appear twice in the list compared next.
    registerImagePlugins();
    EXPECT_EQ(staticPluginClasses(), QStringList({QStringLiteral("QHeifPlugin"), QStringLiteral("QRawPlugin"),
                                                  QStringLiteral("QAvifPlugin"),
                                                  QStringLiteral("QWorkerFormatsPlugin")}));

    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char *format :
         {"heic", "heif", "dng", "cr2", "nef", "x3f", "avif", "webp", "tif", "tiff", "jpg"})
        EXPECT_TRUE(formats.contains(format)) << format;
    const QList<QByteArray> mimeTypes = QImageReader::supportedMimeTypes();
    for (const char *type :
         {"image/heic", "image/x-adobe-dng", "image/x-sigma-x3f", "image/avif", "image/webp"})
        EXPECT_TRUE(mimeTypes.contains(type)) << type;
    // Reading only; Qt's own writers still write the formats the workers read.
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const char *format : {"heic", "dng", "avif"})
        EXPECT_FALSE(writable.contains(format)) << format;
    for (const char *format : {"jpg", "jpeg", "png", "tif", "tiff", "webp", "bmp"})
        EXPECT_TRUE(writable.contains(format)) << format;
}

TEST_F(ImagePlugins, RawPluginMetadata)
{
    // Stays empty if the plugin is not found; both lists below are then empty and the checks fail
    // without reading past an end.
    QJsonObject meta;
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        if (plugin.metaData().value(QStringLiteral("className")).toString() == QLatin1String("QRawPlugin"))
            meta = plugin.metaData().value(QStringLiteral("MetaData")).toObject();
    const QStringList keys = meta.value(QStringLiteral("Keys")).toVariant().toStringList();
    const QStringList types = meta.value(QStringLiteral("MimeTypes")).toVariant().toStringList();
    EXPECT_EQ(keys.join(' '),
              QStringLiteral("crw cr2 cr3 arw sr2 srf orf nef nrw dng rw2 raw pef mrw raf x3f"));
    // Qt pairs the two lists by position, so there must be one type for each of the 16 keys: "dng"
    // is key 9 and "x3f" key 15, as are their types. The assertion also guards the at() calls.
    ASSERT_EQ(types.size(), 16);
    EXPECT_EQ(types.at(0), QStringLiteral("image/x-canon-crw"));
    EXPECT_EQ(types.at(9), QStringLiteral("image/x-adobe-dng"));
    EXPECT_EQ(types.at(15), QStringLiteral("image/x-sigma-x3f"));
}

TEST_F(ImagePlugins, ReadsDngThroughImageReader)
{
    const QString file = writeDng(QStringLiteral("photo.dng"));
    {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        // Asked before a scaled size is set, this is the size of the developed picture.
        EXPECT_EQ(reader.size(), QSize(240, 160));
        // Smaller than the embedded preview of 180 x 120, so this read is answered from the
        // preview, while the full read below develops the sensor data. Both must show the same
        // quadrants.
        reader.setScaledSize(QSize(120, 80));
        const QImage thumb = reader.read();
        EXPECT_EQ(thumb.size(), QSize(120, 80));
        EXPECT_EQ(testutil::quadrantCode(thumb), QStringLiteral("RGBW"));
    }
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage full = reader.read();
    EXPECT_EQ(full.size(), QSize(240, 160));
    EXPECT_EQ(testutil::quadrantCode(full), QStringLiteral("RGBW"));

    // Upper-case suffix, quarter turn: size exchanged, preview turned, nothing turned twice.
    DngOptions turned;
    turned.orientation = 6;
    const QString upper = writeDng(QStringLiteral("TURNED.DNG"), turned);
    QImageReader turnedReader(upper);
    turnedReader.setAutoTransform(true);
    // The handler exchanges the sides itself and does not offer Qt a transformation, so
    // setAutoTransform has nothing left to turn.
    EXPECT_EQ(turnedReader.size(), QSize(160, 240));
    turnedReader.setScaledSize(QSize(80, 120));
    const QImage thumb = turnedReader.read();
    EXPECT_EQ(thumb.size(), QSize(80, 120));
    // The code names top-left, top-right, bottom-left and bottom-right. A clockwise quarter turn
    // moves the bottom-left B to the top left and the top-left R to the top right, so RGBW becomes
    // BRWG.
    EXPECT_EQ(testutil::quadrantCode(thumb), QStringLiteral("BRWG"));
}

TEST_F(ImagePlugins, ReadsHeicAvifTiffAndWebp)
{
    const QImage source = testutil::alphaPattern(64, 48);
    const QImage opaque = testutil::patternImage(64, 48, QImage::Format_RGB32);
    ASSERT_EQ(testutil::encodeHeic(source, path(QStringLiteral("alpha.heic"))), QString());
    ASSERT_EQ(testutil::encodeAvif(source, path(QStringLiteral("alpha.avif"))), QString());
    ASSERT_TRUE(opaque.save(path(QStringLiteral("plain.tif")), "tiff"));
    // Qt's WebP writer encodes without loss at quality 100, which the tolerance of 0 below depends
    // on.
    ASSERT_TRUE(source.save(path(QStringLiteral("alpha.webp")), "webp", 100));

    struct Case
    {
        const char *file;
        // A reference, so the pictures have to outlive the cases; both are locals of the test.
        const QImage &expected;
        bool alpha;
        int tolerance;
    };
    for (const Case &c : {Case{"alpha.heic", source, true, 24}, Case{"alpha.avif", source, true, 24},
                          Case{"plain.tif", opaque, false, 0}, Case{"alpha.webp", source, true, 0}}) {
        SCOPED_TRACE(c.file);
        QImageReader reader(path(QString::fromLatin1(c.file)));
        reader.setAutoTransform(true);
        EXPECT_EQ(reader.size(), QSize(64, 48));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        const int difference = testutil::maxChannelDifference(image, c.expected);
        // A negative result would pass the upper bound alone, so it is ruled out separately.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);

        // Thumbnails ask for a scaled size.
        QImageReader scaled(path(QString::fromLatin1(c.file)));
        // A new reader, because the first one has already read its picture and the scaled size
        // must be set before reading.
        scaled.setScaledSize(QSize(32, 24));
        EXPECT_EQ(scaled.read().size(), QSize(32, 24));
    }

    // Found by content when the suffix says nothing.
    for (const char *name : {"alpha.heic", "alpha.avif"}) {
        const QString renamed = path(QString::fromLatin1(name) + QStringLiteral(".bin"));
        ASSERT_TRUE(QFile::copy(path(QString::fromLatin1(name)), renamed));
        QImageReader reader(renamed);
        EXPECT_EQ(reader.read().size(), QSize(64, 48)) << name;
    }
}

// Several threads decode camera RAW files at once, each with its own reader. LibRaw keeps
// some working state of development process-wide, so developed pictures are compared whole.
TEST_F(ImagePlugins, ThreeThreadsDecodeRawAtOnce)
{
    DngOptions turned;
    turned.orientation = 6;
    DngOptions bitmap;
    bitmap.preview = DngOptions::Preview::Bitmap;
    // The three files differ in what they exercise: an upright one, a turned one, and one with a
    // bitmap preview under another RAW suffix.
    const QStringList files{writeDng(QStringLiteral("a.dng")), writeDng(QStringLiteral("b.dng"), turned),
                            writeDng(QStringLiteral("c.nef"), bitmap)};
    std::vector<QImage> expected;
    // Read one after the other before any thread starts, so the references cannot be affected by
    // reads running side by side. Without a scaled size, these are the developed pictures.
    for (const QString &file : files)
        expected.push_back(QImageReader(file).read());

    constexpr int threadCount = 3;
    constexpr int rounds = 6;
    std::atomic<int> waiting{threadCount};
    std::mutex failuresMutex;
    QStringList failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it; everything else is shared
        // by reference and stays alive until the threads are joined.
        threads.emplace_back([&, t] {
            // Start together, so that the reads overlap.
            --waiting;
            // The last thread to arrive brings the count to 0 and so releases the others.
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int round = 0; round < rounds; ++round) {
                // In any one round the threads read three different files: in round 0 thread 0
                // takes file 0, thread 1 file 1 and thread 2 file 2. Over six rounds each thread
                // reads each file twice.
                const int index = (t + round) % 3;
                const QImage &reference = expected[size_t(index)];
                QImageReader reader(files.at(index));
                // Every third round reads the preview, the others develop the sensor data.
                const bool preview = round % 3 == 2;
                // A quarter of 240 x 160 is 60 x 40, small enough for the preview to be used.
                const QSize size = preview ? reference.size() / 4 : reference.size();
                if (preview)
                    reader.setScaledSize(size);
                const QImage image = reader.read();
                QString problem;
                // The checks run from coarse to fine, and the first that fails names the problem.
                // A preview is a separate, scaled picture, so only its quadrants are compared,
                // while a developed picture must match the reference exactly.
                if (image.isNull())
                    problem = QStringLiteral("null: ") + reader.errorString();
                else if (image.size() != size)
                    problem = QStringLiteral("size %1x%2").arg(image.width()).arg(image.height());
                else if (preview && testutil::quadrantCode(image) != testutil::quadrantCode(reference))
                    problem = QStringLiteral("quadrants ") + testutil::quadrantCode(image);
                else if (!preview && image != reference)
                    problem = QStringLiteral("pixels differ by up to %1")
                                  .arg(testutil::maxChannelDifference(image, reference));
                if (!problem.isEmpty()) {
                    // QStringList is not made for writes from several threads, so they take turns
                    // here and the test reports the collected text at the end.
                    const std::lock_guard<std::mutex> lock(failuresMutex);
                    failures << QStringLiteral("thread %1 round %2 %3 (%4): %5")
                                    .arg(t)
                                    .arg(round)
                                    .arg(QFileInfo(files.at(index)).fileName(),
                                         preview ? QStringLiteral("preview") : QStringLiteral("developed"),
                                         problem);
                }
            }
        });
    }
    // The list may be read without the lock only after every thread has ended.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}
