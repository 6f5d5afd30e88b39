#include "bmffexifscreen.h"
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

using Limits = BmffExifScreen::Limits;
using metadatafixture::cameraTiff;
using pluginstest::PeakAllocation;

// A small JPEG whose APP1 segment holds tiff.
QByteArray jpegWithExif(const QByteArray &tiff)
{
    return metadatafixture::withExifSegment(browsertest::jpegBytes(browsertest::halvesImage(16, 8)), tiff);
}

QByteArray exifFile(const QByteArray &tiff, int metaBoxes = 1)
{
    return metadatafixture::itemFile("Exif", metadatafixture::exifItem(tiff), metaBoxes);
}

QByteArray heicFtyp()
{
    return heiffixture::plainBox("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
}

// A moov box whose trak box states more bytes than the moov box holds.
QByteArray childPastParent()
{
    return heicFtyp() + heiffixture::plainBox("moov", QByteArray("\0\0\0\x20trak", 8) + QByteArray(8, '\0'));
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

using ExifScreen = ExifFiles;

// Each limit passes a file at or just within it and refuses one just beyond.
TEST_F(ExifScreen, EachLimitActs)
{
    const QByteArray honest = exifFile(cameraTiff());
    // n boxes at the top level: ftyp and free boxes.
    const auto boxes = [](int n) {
        return hostilefixture::largeBox("heic", nullptr, "free", 0) +
               heiffixture::plainBox("free", {}).repeated(n - 2);
    };
    // ftyp's body and a free box's are all that is read into memory.
    const auto buffered = [](qint64 bytes) {
        return hostilefixture::largeBox("heic", nullptr, "free", int(bytes - 16));
    };
    // A CR3 whose CMT1 box hands the TIFF parser that many bytes.
    const auto canonTiff = [](int bytes) {
        return metadatafixture::canonRawFile(
            metadatafixture::uuidBox(metadatafixture::canonUuid(),
                                     heiffixture::plainBox("CMT1", cameraTiff().leftJustified(bytes, '\0'))));
    };
    struct Case
    {
        const char *name;
        QByteArray file;
        bool admitted;
    };
    const Case cases[] = {
        {"honest HEIC", honest, true},
        {"levels", hostilefixture::nestedBoxes("heic", "moov", Limits::levels), true},
        {"levels + 1", hostilefixture::nestedBoxes("heic", "moov", Limits::levels + 1), false},
        {"levels of meta + 1", hostilefixture::nestedBoxes("heic", "meta", Limits::levels + 1), false},
        {"levels of Canon uuid + 1", hostilefixture::nestedBoxes("crx ", "uuid", Limits::levels + 1), false},
        {"boxes", boxes(Limits::boxes), true},
        {"boxes + 1", boxes(Limits::boxes + 1), false},
        {"locations", hostilefixture::manyLocations(Limits::locations), true},
        {"locations + 1", hostilefixture::manyLocations(Limits::locations + 1), false},
        {"buffered bytes", buffered(Limits::bufferedBytes), true},
        {"buffered bytes + 1", buffered(Limits::bufferedBytes + 1), false},
        {"TIFF bytes in an Exif item", exifFile(cameraTiff().leftJustified(int(Limits::tiffBytes) - 4, '\0')),
         true},
        {"TIFF bytes in an Exif item + 1",
         exifFile(cameraTiff().leftJustified(int(Limits::tiffBytes) - 3, '\0')), false},
        // Exiv2 parses the Exif item again at the end of each meta box.
        {"TIFF bytes of two meta boxes",
         exifFile(cameraTiff().leftJustified(int(Limits::tiffBytes) / 2, '\0'), 2), false},
        {"TIFF bytes in a CMT box", canonTiff(int(Limits::tiffBytes)), true},
        {"TIFF bytes in a CMT box + 1", canonTiff(int(Limits::tiffBytes) + 1), false},
        {"XMP bytes", metadatafixture::itemFile("mime", QByteArray(int(Limits::xmpBytes), ' ')), true},
        {"XMP bytes + 1", metadatafixture::itemFile("mime", QByteArray(int(Limits::xmpBytes) + 1, ' ')),
         false},
        // Boxes that do not fit: in the file, in their parent, or their own header.
        {"truncated", honest.left(honest.size() - 1), false},
        {"child past its parent", childPastParent(), false},
        {"past the end", hostilefixture::claimedSize("heic", 73), false},
        {"size below the header", hostilefixture::claimedSize("heic", 7), false},
        {"size to the end", hostilefixture::claimedSize("heic", 0), false},
        {"64-bit size past the end", hostilefixture::claimedSize("heic", quint64(1) << 62), false},
        // Files Exiv2 does not give its BMFF reader.
        {"JPEG", jpegWithExif(cameraTiff()), true},
        {"QuickTime movie",
         heiffixture::plainBox("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12)) +
             heiffixture::plainBox("moov", QByteArray(64, '\xff')),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BmffExifScreen::admits(write(c.file)), c.admitted);
    }
    EXPECT_TRUE(BmffExifScreen::admits(dir.filePath(QStringLiteral("missing.heic"))));
}

// A refused file shows no Exif, though Exiv2 would have read its Exif before the boxes that
// exceed a limit.
TEST_F(ExifScreen, RefusedFilesShowNoExif)
{
    const QByteArray honest = exifFile(cameraTiff());
    const QByteArray nest = hostilefixture::nestedBoxes("heic", "moov", Limits::levels + 1);
    const QByteArray deep = honest + nest.mid(nest.indexOf("moov") - 4);
    IQDocumentInfo within(write(honest, QStringLiteral("honest.heic")));
    EXPECT_EQ(within.exifData().value(QStringLiteral("Make")), QLatin1String("Canon"));
    IQDocumentInfo beyond(write(deep, QStringLiteral("deep.heic")));
    EXPECT_TRUE(beyond.exifData().isEmpty());
}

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

// The Exif read of each neither crashes nor costs more than a JPEG's of the same Exif block
// and a few MiB: what the screen lets Exiv2 do for a file is bounded, and most of these it
// refuses. Without it the nested boxes took up to 1.2 GB or overflowed the stack, the large
// boxes twice their size, and the large Exif item 540 MB.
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
