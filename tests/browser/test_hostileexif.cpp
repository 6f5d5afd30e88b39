#include "browser_test_support.h"
#include "heiffixtures.h"
#include "hostilefixtures.h"
#include "iqdocumentinfo.h"
#include "iqimageplugins.h"
#include "metadatafixtures.h"
#include "pluginstestsupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hostilefixture {

void PrintTo(const ExifFile &file, std::ostream *out)
{
    *out << file.name;
}

} // namespace hostilefixture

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

} // namespace
