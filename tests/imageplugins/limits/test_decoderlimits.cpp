#include "av1fixtures.h"
#include "decoderlimits.h"
#include "decoderpool.h"
#include "dngwriter.h"
#include "heiffixtures.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"
#include "pluginstestsupport.h"
#include "qtformatfixtures.h"
#include "testutil.h"
#include "workerprocess.h"
#include "workertestsupport.h"

#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using pluginstest::PeakAllocation;
using pluginstest::readFile;
using workertest::LogCapture;

namespace metadatafixture {

void PrintTo(const MetadataAttack &attack, std::ostream *out)
{
    *out << attack.name;
}

} // namespace metadatafixture

namespace {

// These read with the worker built as the product's, whose limits are the product's.
class DecoderLimitsTest : public workertest::WorkerTest
{};

class MetadataLimits : public DecoderLimitsTest,
                       public ::testing::WithParamInterface<metadatafixture::MetadataAttack>
{};

} // namespace

// Metadata that costs Exiv2 5-9 s (IPTC of 100,000 datasets, XMP of 36,000 attributes),
// QuickTime's endless loop or 160 MB (a JPEG segment of shared values) on a file of at most
// 1.2 MB has no rows: the worker passes the limit its size allows. A sanitized worker would
// spend 4-5 s on each at four times the time, and read the JPEG's within twice the memory; the
// rest of the crafted metadata is read in the browser's tests.
TEST_P(MetadataLimits, CraftedMetadataIsStoppedAtItsLimit)
{
    const metadatafixture::MetadataAttack &attack = GetParam();
    workertest::expectMetadataRefused(written(QLatin1String(attack.fileName), attack.make()), false,
                                      attack.limit == metadatafixture::MetadataAttack::Memory
                                          ? QStringLiteral("memory")
                                          : QStringLiteral("of processor time"));
}

QList<metadatafixture::MetadataAttack> productOnlyAttacks()
{
    QList<metadatafixture::MetadataAttack> attacks;
    for (const metadatafixture::MetadataAttack &attack : metadatafixture::metadataAttacks()) {
        if (!attack.sanitizedToo)
            attacks.append(attack);
    }
    return attacks;
}

INSTANTIATE_TEST_SUITE_P(Files, MetadataLimits, ::testing::ValuesIn(productOnlyAttacks()),
                         [](const ::testing::TestParamInfo<metadatafixture::MetadataAttack> &info) {
                             return std::string(info.param.name);
                         });

// A decoding that goes on past the processor time its file's size allows is stopped by the
// system at the limit, through the reader and the thumbnail alike: here a parameter set sent
// 300,000 times (a read of about 25 s) and a reference to 65,000 items, which libavif's parse
// goes over again for each.
TEST_F(DecoderLimitsTest, DecodingPastTheProcessorLimitIsStoppedAtTheLimit)
{
    const QString heic = repeatedPictureSets(300000, QStringLiteral("repeated.heic"));
    heiffixture::File references;
    const heiffixture::CodedPicture small = heiffixture::codedAv1Picture(
        readFile(encodedAvif(pluginstest::gradientImage(64, 64), QStringLiteral("small.avif"))));
    ASSERT_EQ(small.size, QSize(64, 64));
    references.properties = {heiffixture::av1CProperty(small.configuration),
                             heiffixture::ispeProperty(small.size)};
    references.items = {{1, "av01", {1, 2}, small.data, false, {}}};
    heiffixture::Reference many{"dimg", 1, {}};
    for (uint32_t id = 2; id < 65002; ++id)
        many.to.append(id);
    references.references = {many};
    const QString avif = written(QStringLiteral("references.avif"), av1fixture::avifFile(references));

    for (const QString &path : {heic, avif}) {
        SCOPED_TRACE(path.toStdString());
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(QImageReader(path).read().isNull());
        EXPECT_TRUE(IQImageFileItem(path).thumbnail(QSize(120, 120)).isNull());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const QStringList said = log.linesAbout(path);
        ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
        // "... took more than its 2.03 s of processor time (stopped after 2.41 s)"
        const QRegularExpressionMatch match =
            QRegularExpression(
                QStringLiteral("more than its ([0-9.]+) s of processor time \\(stopped after ([0-9.]+) s\\)"))
                .match(said.first());
        ASSERT_TRUE(match.hasMatch()) << said.first().toStdString();
        const double allowed = match.captured(1).toDouble();
        const double used = match.captured(2).toDouble();
        // The limit counts the worker's own processor time, exactly.
        EXPECT_GE(used, allowed - 0.01);
        EXPECT_LE(used, allowed + 0.1);
        // Both reads of the file stopped there: the second on the first's verdict.
        EXPECT_LT(seconds, allowed + testutil::waitBound(3000) / 1000.0);
    }
}

// A camera RAW file is held to the size its sensor shows: raw data (one stream, or tiles that
// all name one stream) or a preview stating more is refused within the allowance of that size,
// the program's memory does not grow, and the refusal is logged once.
TEST_F(DecoderLimitsTest, RawDataOrPreviewStatingMoreThanTheSensorIsRefused)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QSize shown;
        bool developedRefused; // the preview's is refused either way
    };
    testutil::DngOptions small;
    small.previewSize = QSize(180, 120);
    const Case cases[] = {
        {"lossless stream of 16384 x 16384", testutil::makeLosslessDng(QSize(256, 256), QSize(16384, 16384)),
         QSize(256, 256), true},
        {"preview of 16000 x 16000", testutil::withPreviewStating(small, QSize(16000, 16000)),
         QSize(240, 160), false},
        {"nine tiles naming one stream of 16384 x 16384",
         testutil::makeTiledLosslessDng(QSize(768, 768), QSize(256, 256), QSize(16384, 16384)), QSize(768, 768),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.isEmpty());
        const QString path =
            written(QStringLiteral("%1.dng").arg(QString::fromLatin1(c.name).left(4)), c.file);
        ImageDecoding::Properties properties;
        properties.size = c.shown;
        const DecoderLimits::Allowance allowance =
            DecoderLimits::read(ImageDecoding::Codec::Raw, properties, c.file.size());
        LogCapture log;
        QSize size;
        QImage full;
        QImage thumbnail;
        const auto start = std::chrono::steady_clock::now();
        const qint64 peak = PeakAllocation::during([&] {
            size = QImageReader(path).size();
            full = QImageReader(path).read();
            thumbnail = IQImageFileItem(path).thumbnail(QSize(64, 64));
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(size, c.shown);
        EXPECT_EQ(full.isNull(), c.developedRefused);
        EXPECT_TRUE(thumbnail.isNull());
        EXPECT_LT(peak, 8 * 1024 * 1024);
        EXPECT_LT(seconds, 2 * allowance.seconds + testutil::waitBound(3000) / 1000.0);
        const QStringList said = log.linesAbout(path);
        ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(said.first().contains(QStringLiteral("limit")) ||
                    said.first().contains(QStringLiteral("memory")))
            << said.first().toStdString();
    }
}

// A PNG that shows one pixel with 400 compressed comments, each expanding to 7.9 MB (under
// libpng's limit of a chunk), which Qt's reader expands one by one as it reads the file's
// header (4-5 s in the program): refused at the probe's limit, in every path, once, without
// the program's memory growing.
TEST_F(DecoderLimitsTest, APngWhoseTextsExpandFarPastItsPictureIsRefused)
{
    const QByteArray bomb = qtformatfixture::textBombPng(400, 7900000);
    ASSERT_LT(bomb.size(), 4 << 20);
    const QString path = written(QStringLiteral("comments.png"), bomb);
    const DecoderLimits::Allowance probe = DecoderLimits::probe(bomb.size());
    LogCapture log;
    QSize size;
    QImage full;
    QImage thumbnail;
    const qint64 requests = DecoderPool::instance().load().requests;
    const auto start = std::chrono::steady_clock::now();
    const qint64 peak = PeakAllocation::during([&] {
        size = QImageReader(path).size();
        full = QImageReader(path).read();
        thumbnail = IQImageFileItem(path).thumbnail(QSize(64, 64));
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(size.isValid());
    EXPECT_TRUE(full.isNull());
    EXPECT_TRUE(thumbnail.isNull());
    // One probe, whose refusal is remembered.
    EXPECT_EQ(DecoderPool::instance().load().requests, requests + 1);
    EXPECT_LT(peak, 8 * 1024 * 1024);
    EXPECT_LT(seconds, 2 * probe.seconds + testutil::waitBound(3000) / 1000.0);
    const QStringList said = log.linesAbout(path);
    ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("processor time"))) << said.first().toStdString();
}

// The processor time each worker has spent, by process id.
std::map<qint64, double> workerTimes()
{
    std::map<qint64, double> times;
    for (const qint64 pid : DecoderPool::instance().workerPids())
        times[pid] = workertest::processorSeconds(pid);
    return times;
}

// A file given the same allowance is read every time or refused every time, whatever the worker
// has done before: a fresh one, one that has read honest files, one reused after many. The
// files cost 2.5 and 0.3 times their allowance, calibrated on this machine by the processor
// time a worker spends on a parameter set sent again: on a busy machine whose cores share their
// units, the same work can cost twice the processor time from one read to the next.
// How exactly the allowance is held is the processor-limit test's.
TEST_F(DecoderLimitsTest, TheSameFileGetsTheSameVerdictWhateverTheWorkersHistory)
{
    const QString honest = encodedHeic(pluginstest::gradientImage(1024, 768), QStringLiteral("history.heic"));
    // Enough sets for the worker's time, counted in clock ticks, to be known within a few per cent
    // (and well within the allowance); the cheaper of two reads, as a busy machine only makes a
    // read dearer.
    constexpr int calibrationSets = 8000;
    const QString calibration = repeatedPictureSets(calibrationSets, QStringLiteral("calibration.heic"));
    ASSERT_EQ(QImageReader(calibration).read().size(), QSize(256, 256));
    double spent = 0;
    for (int i = 0; i < 2; ++i) {
        const std::map<qint64, double> before = workerTimes();
        const QString copy = written(QStringLiteral("calibration-%1.heic").arg(i), readFile(calibration));
        EXPECT_EQ(QImageReader(copy).read().size(), QSize(256, 256));
        double read = 0;
        for (const auto &[pid, seconds] : workerTimes()) {
            const auto known = before.find(pid);
            read = std::max(read, seconds - (known == before.end() ? 0.0 : known->second));
        }
        spent = i == 0 ? read : std::min(spent, read);
    }
    ASSERT_GT(spent, 0.05);
    const QByteArray sample = readFile(calibration);
    const double allowed =
        DecoderLimits::read(ImageDecoding::Codec::Heif, {QSize(256, 256)}, sample.size()).seconds;
    const auto costing = [&](double factor, const QString &name) {
        return readFile(
            repeatedPictureSets(std::max(1, int(calibrationSets * factor * allowed / spent)), name));
    };
    const QByteArray over = costing(2.5, QStringLiteral("over.heic"));
    const QByteArray under = costing(0.3, QStringLiteral("under.heic"));

    LogCapture log;
    int refused = 0;
    int read = 0;
    constexpr int tries = 6;
    for (int i = 0; i < tries; ++i) {
        SCOPED_TRACE(testing::Message() << "try " << i << ", calibrated at " << spent << " s");
        // Its history: none, honest reads of 0.05-0.3 s, the last try's worker.
        if (i % 3 == 0) {
            for (const qint64 pid : DecoderPool::instance().workerPids())
                ::kill(pid_t(pid), SIGKILL);
        } else if (i % 3 == 1) {
            for (int r = 0; r < i; ++r)
                QImageReader(honest).read();
        }
        const QString overPath = written(QStringLiteral("over-%1.heic").arg(i), over);
        refused += QImageReader(overPath).read().isNull() ? 1 : 0;
        const QStringList said = log.linesAbout(overPath);
        EXPECT_TRUE(said.size() == 1 && said.first().contains(QStringLiteral("of processor time")))
            << said.join('\n').toStdString();
        read += QImageReader(written(QStringLiteral("under-%1.heic").arg(i), under)).read().isNull() ? 0 : 1;
    }
    EXPECT_EQ(refused, tries);
    EXPECT_EQ(read, tries);
}

// The probe of a large honest file reads: libheif copies an image item's data while it looks at
// the file, so the probe holds the file twice. Here a picture whose data ends in 120 MiB of
// filler data, as long as a camera's 16384 x 12000 HEIC.
TEST_F(DecoderLimitsTest, TheProbeOfALargeFileReads)
{
    heiffixture::CodedPicture picture = heiffixture::codedPicture(
        readFile(encodedHeic(pluginstest::gradientImage(64, 64), QStringLiteral("large-source.heic"))));
    ASSERT_EQ(picture.size, QSize(64, 64));
    // A filler data NAL unit (type 38): its header, then 0xff bytes.
    QByteArray filler(120 << 20, '\xff');
    filler[0] = char(38 << 1);
    filler[1] = 1;
    filler[filler.size() - 1] = char(0x80);
    picture.data += heiffixture::lengthPrefixed(filler);
    const QString path = written(QStringLiteral("large.heic"), heiffixture::heicFile({picture, 0, 0, {}}));
    LogCapture log;
    EXPECT_EQ(QImageReader(path).size(), QSize(64, 64));
    EXPECT_TRUE(log.linesAbout(path).isEmpty()) << log.lines().join('\n').toStdString();
}

// A file whose parse needs more memory than its limit is refused, and the program's own memory
// does not grow: an image sequence stating 300,000 sample descriptions, which libavif makes a
// record of each of (about 1.3 KiB each).
TEST_F(DecoderLimitsTest, AFileNeedingMoreMemoryThanItsLimitIsRefused)
{
    QImage frame = pluginstest::gradientImage(64, 64);
    const QString frames = dir.filePath(QStringLiteral("frame%1.png"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frame.save(frames.arg(i)));
    const QString sequence = dir.filePath(QStringLiteral("sequence.avifs"));
    ASSERT_EQ(testutil::runTool(QStringLiteral("avifenc"), {frames.arg(0), frames.arg(1), frames.arg(2),
                                                            QStringLiteral("-o"), sequence}),
              QString());
    const QByteArray entries = av1fixture::withSampleEntries(readFile(sequence), 300000);
    ASSERT_GT(entries.size(), 10 << 20);
    const QString path = written(QStringLiteral("entries.avif"), entries);
    const QString honest =
        written(QStringLiteral("honest.avif"), av1fixture::withSampleEntries(readFile(sequence), 1));

    LogCapture log;
    bool read = true;
    QImage thumbnail;
    const qint64 peak = PeakAllocation::during([&] {
        read = !QImageReader(path).read().isNull();
        thumbnail = IQImageFileItem(path).thumbnail(QSize(120, 120));
    });
    EXPECT_FALSE(read);
    EXPECT_TRUE(thumbnail.isNull());
    EXPECT_LT(peak, 8 * 1024 * 1024);
    const QStringList said = log.linesAbout(path);
    ASSERT_EQ(said.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("limit of"))) << said.first().toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("memory"))) << said.first().toStdString();
    EXPECT_EQ(QImageReader(honest).read().size(), QSize(64, 64));
}

// The allowance of a metadata read is twice what bench_exifreads measures for an honest file
// of large metadata (a Lightroom XMP packet: 0.105 s a megabyte, 27.8 bytes a file byte, the
// mapped file included), at every size from a phone's JPEG to a large raw file.
TEST(DecoderAllowance, MetadataCoversTwiceTheMeasuredCostOfAnHonestFile)
{
    for (const qint64 fileBytes : {qint64(4000), qint64(1) << 20, qint64(4) << 20, qint64(80) << 20}) {
        SCOPED_TRACE(fileBytes);
        const DecoderLimits::Allowance allowance = DecoderLimits::metadata(fileBytes);
        const double megabytes = double(fileBytes) / double(1 << 20);
        EXPECT_GE(allowance.seconds, 2 * 0.105 * megabytes);
        EXPECT_GE(double(allowance.bytes), 2 * 27.8 * double(fileBytes));
        EXPECT_GE(allowance.deadlineMs, 2 * allowance.seconds * 1000);
    }
}

// The allowance of a read is twice what bench_decoderlimits measures for an honest file of its
// kind (the worst of its reads of a 6000 x 4000 photo with alpha at the dearest quality, in a
// reused worker; an opaque 16384 x 12000 grid for deep AVIF), at every size from a thumbnail's to
// the largest a side allows; a probe's is twice the copies of the file it holds.
TEST(DecoderAllowance, CoversTwiceTheMeasuredCostOfAnHonestFile)
{
    struct Kind
    {
        const char *name;
        ImageDecoding::Codec codec;
        bool deep;
        double secondsPerMegapixel;
        double bytesPerPixel;
    };
    const Kind kinds[] = {
        {"HEIF 8-bit 4:2:0", ImageDecoding::Codec::Heif, false, 0.18, 14.6},
        {"HEIF 10-bit 4:4:4", ImageDecoding::Codec::Heif, true, 0.39, 21},
        {"AVIF 8-bit 4:2:0", ImageDecoding::Codec::Avif, false, 0.067, 8.5},
        {"AVIF 10-bit 4:4:4", ImageDecoding::Codec::Avif, true, 0.13, 16.2},
        {"RAW developed", ImageDecoding::Codec::Raw, false, 0.151, 19.4},
        {"JPEG 4:4:4 progressive", ImageDecoding::Codec::Jpeg, false, 0.0556, 13.1},
        {"PNG 16-bit RGBA", ImageDecoding::Codec::Png, false, 0.0151, 13.9},
        {"PNG interlaced", ImageDecoding::Codec::Png, false, 0.0232, 9.9},
        {"TIFF 16-bit RGBA LZW", ImageDecoding::Codec::Tiff, false, 0.0329, 13.9},
        {"WebP lossless RGBA", ImageDecoding::Codec::Webp, false, 0.0284, 16.7},
        {"WebP lossy RGBA", ImageDecoding::Codec::Webp, false, 0.0427, 14.6},
        {"BMP 32-bit", ImageDecoding::Codec::Bmp, false, 0.0045, 9.9},
    };
    const qint64 fileBytes = 3 << 20;
    for (const Kind &kind : kinds) {
        for (const QSize size : {QSize(160, 120), QSize(6000, 4000), QSize(16384, 16384)}) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size.width()));
            ImageDecoding::Properties properties;
            properties.size = size;
            properties.deep = kind.deep;
            const DecoderLimits::Allowance allowance = DecoderLimits::read(kind.codec, properties, fileBytes);
            const double pixels = double(size.width()) * size.height();
            EXPECT_GE(allowance.seconds, 2 * kind.secondsPerMegapixel * pixels / 1e6);
            EXPECT_GE(double(allowance.bytes), 2 * kind.bytesPerPixel * pixels + fileBytes);
            // A worker that waits is stopped well after the processor limit.
            EXPECT_GE(allowance.deadlineMs, 2 * allowance.seconds * 1000);
        }
    }
    // The probe of a HEIC holds its file twice.
    for (const qint64 bytes : {qint64(1) << 20, qint64(160) << 20}) {
        const DecoderLimits::Allowance probe = DecoderLimits::probe(bytes);
        EXPECT_GE(probe.bytes, 2 * 2 * bytes);
        EXPECT_GE(probe.deadlineMs, 2 * probe.seconds * 1000);
    }
}
