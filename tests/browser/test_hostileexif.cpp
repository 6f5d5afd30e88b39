#include "browser_test_support.h"
#include "heiffixtures.h"
#include "hostilefixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"
#include "pluginstestsupport.h"
#include "workertestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <signal.h>

namespace hostilefixture {

void PrintTo(const ExifFile &file, std::ostream *out)
{
    *out << file.name;
}

} // namespace hostilefixture

namespace metadatafixture {

void PrintTo(const MetadataAttack &attack, std::ostream *out)
{
    *out << attack.name;
}

} // namespace metadatafixture

namespace {

using metadatafixture::cameraTiff;
using pluginstest::PeakAllocation;

// A small JPEG whose APP1 segment holds tiff.
QByteArray jpegWithExif(const QByteArray &tiff)
{
    return metadatafixture::withExifSegment(browsertest::jpegBytes(browsertest::halvesImage(16, 8)), tiff);
}

class ExifFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString write(const QByteArray &data, const QString &name = QStringLiteral("file.heic")) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(browsertest::writeFile(path, data));
        return path;
    }

    QTemporaryDir dir;
};

class HostileExif : public ExifFiles, public ::testing::WithParamInterface<hostilefixture::ExifFile>
{
protected:
    void SetUp() override
    {
        ExifFiles::SetUp();
        registerImagePlugins();
    }

    // The rise of the heap while the Exif of path is read.
    static qint64 exifPeak(const QString &path)
    {
        IQDocumentInfo info(path);
        return PeakAllocation::during([&] { info.exifData(); });
    }
};

// The Exif read of each neither crashes nor costs the program more than a JPEG's of the same
// Exif block and a few MiB: the decoding worker reads it. In the program the nested boxes took
// up to 1.2 GB or overflowed the stack, the large boxes twice their size, and the large Exif
// item 540 MB.
TEST_P(HostileExif, ReadCheaply)
{
    const QByteArray data = GetParam().make();
    ASSERT_FALSE(data.isEmpty()) << "the file could not be made";
    const qint64 jpeg = exifPeak(write(jpegWithExif(GetParam().tiff), QStringLiteral("twin.jpg")));
    const qint64 peak = exifPeak(write(data));
    constexpr qint64 more = qint64(4) << 20;
    EXPECT_LE(peak, jpeg + more) << "a JPEG's: " << jpeg;
}

INSTANTIATE_TEST_SUITE_P(Files, HostileExif, ::testing::ValuesIn(hostilefixture::exifFiles()),
                         [](const ::testing::TestParamInfo<hostilefixture::ExifFile> &info) {
                             return std::string(info.param.name);
                         });

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizedWorker = true;
#else
constexpr bool sanitizedWorker = false;
#endif

class MetadataAttacks : public ExifFiles,
                        public ::testing::WithParamInterface<metadatafixture::MetadataAttack>
{};

// Metadata that would cost Exiv2 a gigabyte on a file of 225 KB has no rows: its worker passes
// its memory limit and is stopped, and the program does not notice. The crafted metadata that
// costs seconds is read in the limits suite, whose worker is the product's.
TEST_P(MetadataAttacks, AreRefusedWithinTheirAllowance)
{
    const metadatafixture::MetadataAttack &attack = GetParam();
    const QString path = write(attack.make(), QLatin1String(attack.fileName));
    workertest::expectMetadataRefused(path, sanitizedWorker,
                                      attack.limit == metadatafixture::MetadataAttack::Memory
                                          ? QStringLiteral("memory")
                                          : QStringLiteral("of processor time"));
}

QList<metadatafixture::MetadataAttack> sanitizedWorkersAttacks()
{
    QList<metadatafixture::MetadataAttack> attacks;
    for (const metadatafixture::MetadataAttack &attack : metadatafixture::metadataAttacks()) {
        if (attack.sanitizedToo)
            attacks.append(attack);
    }
    return attacks;
}

INSTANTIATE_TEST_SUITE_P(Files, MetadataAttacks, ::testing::ValuesIn(sanitizedWorkersAttacks()),
                         [](const ::testing::TestParamInfo<metadatafixture::MetadataAttack> &info) {
                             return std::string(info.param.name);
                         });

// The worker's refusal of a file's metadata is kept: the file read again costs no request,
// until it changes, even to another file of the same size in its place.
TEST_F(ExifFiles, ARefusalIsKeptUntilTheFileChanges)
{
    const QByteArray crafted = metadatafixture::sharedBlobExif(200000);
    const QString path = write(crafted, QStringLiteral("changing.tif"));
    DecoderPool &pool = DecoderPool::instance();
    EXPECT_TRUE(IQDocumentInfo(path).exifData().isEmpty());
    const qint64 requests = pool.load().requests;
    EXPECT_TRUE(IQDocumentInfo(path).exifData().isEmpty());
    EXPECT_EQ(pool.load().requests, requests);

    const QByteArray honest = metadatafixture::cameraTiffFile();
    ASSERT_LT(honest.size(), crafted.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(honest.leftJustified(crafted.size(), '\0')), crafted.size());
    file.close();
    EXPECT_EQ(IQDocumentInfo(path).exifData().value(QStringLiteral("Model")),
              QLatin1String("iPhone 12 mini"));
    EXPECT_EQ(pool.load().requests, requests + 1);
}

// A worker killed from outside while it reads a file's metadata says nothing of the file: the
// file is read again.
TEST_F(ExifFiles, AWorkerKilledFromOutsideLeavesNoRefusal)
{
    const QString path = write(metadatafixture::quickTimeLoop(), QStringLiteral("killed.mov"));
    DecoderPool &pool = DecoderPool::instance();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const qint64 requests = pool.load().requests;
        std::atomic<bool> finished{false};
        std::thread reader([&] {
            EXPECT_TRUE(IQDocumentInfo(path).exifData().isEmpty());
            finished = true;
        });
        const qint64 reading = workertest::decodingWorker(workertest::workerTimes(), finished);
        if (reading > 0)
            ::kill(pid_t(reading), SIGKILL);
        reader.join();
        EXPECT_GT(reading, 0);
        EXPECT_EQ(pool.load().requests, requests + 1);
    }
}

} // namespace
