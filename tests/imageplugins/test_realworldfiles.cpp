/*
 * Checks files modelled on those of cameras and phones twice over: first that the files are what
 * they claim to be, then that the program's image plug-ins read them rightly. The first tests list
 * a file's items, have ffmpeg print the headers of its coded streams, and decode it with libheif,
 * libavif and command-line tools. The RealWorldPlugins tests then feed the same bytes to Qt's
 * reader, the browser's thumbnails and the HEIF decoder, and compare the pixels with the
 * libraries' decodes. Those decodes serve as references, so a failure among the earlier tests puts
 * the later ones in doubt too. Files a tool must open go into a temporary directory that lasts for
 * one test.
 */
#include "heiffixtures.h"
#include "heifdecoding.h"
#include "heifhevcdecoder.h"
#include "imagefixtures.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "realworldfixtures.h"
#include "pluginstestsupport.h"
#include "testutil.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <avif/avif.h>
#include <libheif/heif.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>

namespace {

// A unit of a stream as ffmpeg's trace_headers filter prints it (at trace level): the line
// that starts it ("Sequence Parameter Set", "Frame Header", "OBU header" ...) and its fields,
// those of the packets only, not of the extradata ffmpeg takes from them first.
struct TracedUnit
{
    // The whole text of the line that starts the unit, which unitsOfKind compares exactly.
    QString kind;
    std::map<std::string, qint64> fields;
    // Gives -1 for a field the stream does not carry, so an expectation of 0 fails when the field
    // is missing, while one of "not 1" accepts it.
    qint64 field(const char *name) const
    {
        const auto at = fields.find(name);
        return at == fields.end() ? -1 : at->second;
    }
};

// Empty when ffmpeg fails; demuxer "hevc" for an Annex B stream, "obu" for AV1 OBUs.
QList<TracedUnit> tracedUnits(const QString &path, const QString &demuxer)
{
    // Stream copy into the null muxer runs the packets through the trace filter without decoding a
    // picture.
    QProcess ffmpeg;
    // ffmpeg logs to standard error, and readAll() below takes standard output: without merging
    // the two the trace would come back empty.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("trace"),
                  QStringLiteral("-f"), demuxer, QStringLiteral("-i"), path, QStringLiteral("-c"),
                  QStringLiteral("copy"), QStringLiteral("-bsf:v"), QStringLiteral("trace_headers"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    QList<TracedUnit> units;
    // A program that cannot be started ends here as well, since the wait then fails. Callers see
    // an empty list and fail on the number of units they expect.
    if (!ffmpeg.waitForFinished(testutil::waitBound(60000)) || ffmpeg.exitCode() != 0)
        return units;
    static const QRegularExpression traced(QStringLiteral("^\\[trace_headers @ [0-9a-fx]+\\] (.*)$"));
    // Position, name, bits and value: a line such as "24 general_level_idc 10010110 = 150" gives
    // the name general_level_idc and the value 150. A line of the trace that does not have this
    // shape is taken below for the start of a unit.
    static const QRegularExpression field(QStringLiteral("^\\d+\\s+(\\S+)\\s+[01]+ = (-?\\d+)$"));
    // Set by the first "Packet:" line and never cleared. Without it the parameter sets traced from
    // the extradata would be listed besides those of the packets, and the tests that expect
    // exactly one sequence parameter set would fail.
    bool inPackets = false;
    for (const QString &line : QString::fromUtf8(ffmpeg.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = traced.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QString text = match.captured(1).trimmed();
        if (text.startsWith(QLatin1String("Packet:"))) {
            inPackets = true;
            continue;
        }
        // A "nal_unit_type:" line has no field's shape, so it would open a unit of its own and
        // take the fields that belong to the real one after it.
        if (!inPackets || text.isEmpty() || text.startsWith(QLatin1String("nal_unit_type:")))
            continue;
        // Fields go to the unit opened last, and those before any unit are dropped. Since emplace
        // does not overwrite, a name that comes twice in one unit keeps its first value.
        const QRegularExpressionMatch f = field.match(text);
        if (!f.hasMatch())
            units.append({text, {}});
        else if (!units.isEmpty())
            units.last().fields.emplace(f.captured(1).toStdString(), f.captured(2).toLongLong());
    }
    return units;
}

// Keeps the order of the stream, which the tests rely on when they take slices[0] for the first
// slice and slices[1] for the second.
QList<TracedUnit> unitsOfKind(const QList<TracedUnit> &units, const QString &kind)
{
    QList<TracedUnit> found;
    std::copy_if(units.begin(), units.end(), std::back_inserter(found),
                 [&](const TracedUnit &unit) { return unit.kind == kind; });
    return found;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // The file is closed as the function returns, so the data has left Qt's buffer before a tool
    // is started on the path. A short write counts as a failure, and an existing file of that name
    // is replaced.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// An item's coded picture as an Annex B stream: the parameter sets of its hvcC, then its
// NAL units.
QByteArray itemStream(const realworld::ItemRecord &item)
{
    // In a HEIF file the parameter sets lie in this property and not in the item's data, so the
    // data alone could not be parsed as a stream.
    const QByteArray configuration = item.property("hvcC");
    // The parameter sets go in ahead of the picture's NAL units because those refer to them. The
    // start code's length of 4 is given explicitly: taken as a C string, the literal would end at
    // its first zero byte.
    QByteArray stream;
    for (int type : {32, heiffixture::kSps, heiffixture::kPps})
        stream += QByteArray("\0\0\0\1", 4) + heiffixture::nalUnitOf(configuration, type);
    // The item's own units get start codes in the same way, since an Annex B stream finds its
    // units by these and not by stated lengths.
    for (const QByteArray &nal : heiffixture::nalUnits(item.data))
        stream += QByteArray("\0\0\0\1", 4) + nal;
    return stream;
}

// Names the file by the item's id, so that the tiles of one picture do not overwrite each other in
// the test's directory. A failed write gives an empty list, just as a failed trace does.
QList<TracedUnit> tracedItem(const realworld::ItemRecord &item, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("item%1.hevc").arg(item.id));
    return writeFile(path, itemStream(item)) ? tracedUnits(path, QStringLiteral("hevc"))
                                             : QList<TracedUnit>();
}

// The item of that id; an empty record when there is none.
const realworld::ItemRecord &itemOf(const realworld::Contents &contents, uint32_t id)
{
    // Static because the function returns a reference, which must outlive the call. A record that
    // is found belongs to contents, so contents has to live as long as the result is used.
    static const realworld::ItemRecord none;
    const realworld::ItemRecord *item = contents.item(id);
    return item ? *item : none;
}

// The property's body is four bytes of version and flags, then width and height as big-endian
// 32-bit numbers at offsets 4 and 8. A missing or short property gives an invalid QSize, which
// equals none of the sizes the tests expect.
QSize ispeOf(const realworld::ItemRecord &item)
{
    const QByteArray body = item.property("ispe");
    if (body.size() < 12)
        return QSize();
    // The casts keep a signed char from spreading its sign over the higher bytes: 00 00 01 e0
    // gives 256 + 224 = 480, where a signed e0 would give -32.
    const auto u32 = [&](int at) {
        return int(uint8_t(body[at]) << 24 | uint8_t(body[at + 1]) << 16 | uint8_t(body[at + 2]) << 8 |
                   uint8_t(body[at + 3]));
    };
    return QSize(u32(4), u32(8));
}

// The largest mean difference over the channels of any block of 64 x 64 pixels, compared at
// a quarter of their sides (in blocks of 16 x 16) when they are larger than a megapixel: a
// misplaced tile or slice moves whole blocks, coding noise only single pixels.
double worstBlockMean(const QImage &a, const QImage &b)
{
    // 255 is the largest mean there can be and lies above every limit used here, so pictures of
    // different sizes, or two null ones, fail the comparison instead of passing as equal.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // Multiplied in 64 bits so that large sides cannot overflow. A picture of 4096 x 3072 is
    // compared at 1024 x 768, where a block of 16 x 16 still covers 64 x 64 of its pixels; one of
    // exactly 1024 x 1024 is compared as it is.
    const bool large = qint64(a.width()) * a.height() > 1024 * 1024;
    const QSize compared = large ? a.size() / 4 : a.size();
    const int side = large ? 16 : 64;
    // Both pictures go through the same scaling, so its blur cancels out, and both end in RGB32,
    // which lets the loops below read a line as QRgb whatever format came in.
    const QImage x = a.scaled(compared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(compared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double worst = 0;
    for (int top = 0; top < x.height(); top += side) {
        for (int left = 0; left < x.width(); left += side) {
            qint64 sum = 0;
            int count = 0;
            // Blocks at the right and bottom edges are cut to the picture: at a width of 100 with
            // blocks of 64, the second block has 36 columns.
            for (int row = top; row < std::min(top + side, x.height()); ++row) {
                const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
                const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
                // Three channels are counted for a pixel, so a block that is off by 12 in red
                // alone has a mean of 4.
                for (int col = left; col < std::min(left + side, x.width()); ++col, count += 3)
                    sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                           std::abs(qBlue(p[col]) - qBlue(q[col]));
            }
            // The count is at least 3, as a block starts inside the picture. The maximum is kept
            // rather than an average over all blocks, in which one misplaced tile among many good
            // ones could vanish.
            worst = std::max(worst, double(sum) / count);
        }
    }
    return worst;
}

// The photograph the fixtures show, stretched to the given size. Comparing a decode with it shows
// that the file holds the right picture, which comparing two decodes of the same file could not. A
// photograph that cannot be loaded stays null and fails in worstBlockMean through its size.
QImage samplePhoto(const char *name, QSize size)
{
    return QImage(testutil::dataPath(QString::fromLatin1(name)))
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The size an image file that a command-line tool wrote states; invalid when there is none.
QSize writtenSize(const QString &path)
{
    // Asks for the stated size without reading the picture, so a match says nothing about the
    // pixels.
    return QImageReader(path).size();
}

// The references are decoded once a process: the camera's has twelve megapixels.
const QImage &cameraReference()
{
    // Decoded at the first call and kept until the process ends. A failed decode is kept too, as a
    // null image, so users test its size or isNull() before comparing with it.
    static const QImage image = realworld::libheifReference(realworld::cameraHif());
    return image;
}

const QImage &overlayReference()
{
    static const QImage image = realworld::libheifReference(realworld::overlayHeif());
    return image;
}

// Gives a test a directory of its own and a way to put files there. The suites below add nothing
// to it except RealWorldPlugins, which also registers the plug-ins.
class RealWorldFiles : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test's body from running, so the tests need not check the
    // directory again.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Returns the path even when the write failed: an ASSERT cannot be used in a function that
    // returns a value, so the failure is recorded and the tool or reader that opens the path fails
    // after it.
    QString written(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, data)) << qPrintable(path);
        return path;
    }

    QTemporaryDir dir;
};

// A suite for each kind of file, so that each makes its own in a process of its own.
class RealWorldCamera : public RealWorldFiles
{};
class RealWorldOverlay : public RealWorldFiles
{};
class RealWorldLayers : public RealWorldFiles
{};
class RealWorldCrop : public RealWorldFiles
{};
class RealWorldPhone : public RealWorldFiles
{};

} // namespace

TEST_F(RealWorldCamera, HifReadsAtItsSizeWithEveryTileAndSliceInPlace)
{
    const QByteArray &camera = realworld::cameraHif();
    ASSERT_FALSE(camera.isEmpty());
    const QImage &reference = cameraReference();
    ASSERT_EQ(reference.size(), realworld::kCameraSize);
    // The reference itself is checked against the photograph, block by block, since a swapped tile
    // or slice in it would otherwise become the standard for the plug-in tests.
    EXPECT_LT(worstBlockMean(reference, samplePhoto("building.jpg", realworld::kCameraSize)), 6);

    // Debian's heif-convert reads the picture and writes the Exif and XMP items out.
    const QString path = written(QStringLiteral("camera.HIF"), camera);
    // The tool puts the metadata beside this output under the same base name, which is where
    // camera.exif and camera.xmp below come from.
    const QString out = dir.filePath(QStringLiteral("camera.jpg"));
    ASSERT_EQ(testutil::runTool(QStringLiteral("heif-convert"),
                                {QStringLiteral("--with-exif"), QStringLiteral("--with-xmp"),
                                 QStringLiteral("-q"), QStringLiteral("50"), path, out}),
              QString());
    EXPECT_EQ(writtenSize(out), realworld::kCameraSize);
    QFile exif(dir.filePath(QStringLiteral("camera.exif")));
    ASSERT_TRUE(exif.open(QIODevice::ReadOnly));
    // The tool writes the item out as stored: four bytes stating the offset of the TIFF header,
    // here 0, and then the TIFF data.
    EXPECT_EQ(exif.readAll(), QByteArray(4, '\0') + realworld::exifTiff(realworld::cameraExif()));
    QFile xmp(dir.filePath(QStringLiteral("camera.xmp")));
    ASSERT_TRUE(xmp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xmp.readAll().startsWith("<?xpacket begin="));
}

TEST_F(RealWorldCamera, HifHasACamerasItems)
{
    const realworld::Contents contents = realworld::contentsOf(realworld::cameraHif());
    ASSERT_TRUE(contents.valid);
    // The major brand is followed by a minor version of four zero bytes, hence the explicit length
    // of 8.
    EXPECT_TRUE(contents.brands.startsWith(QByteArray("heix\0\0\0\0", 8)));
    EXPECT_TRUE(contents.brands.contains("mif1"));
    const realworld::ItemRecord *grid = contents.item(contents.primary);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->type, "grid");
    EXPECT_EQ(ispeOf(*grid), realworld::kCameraSize);
    // The direction of a reference matters: a grid points at its tiles, so they are asked for with
    // referenced(), while thumbnails and metadata point at the picture and are found with
    // referencing().
    const QList<uint32_t> tiles = contents.referenced("dimg", grid->id);
    EXPECT_EQ(tiles.size(), 4);
    for (uint32_t id : tiles) {
        const realworld::ItemRecord *tile = contents.item(id);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->type, "hvc1");
        EXPECT_TRUE(tile->hidden);
        EXPECT_EQ(ispeOf(*tile), realworld::kCameraTile);
        // Four bytes of version and flags, the number of channels, 3, and then 10 bits (0x0a) for
        // each of them.
        EXPECT_EQ(tile->property("pixi"), QByteArray("\0\0\0\0\3\x0a\x0a\x0a", 8));
    }

    // Two HEVC thumbnails and a JPEG one, in that order.
    const QList<uint32_t> thumbnails = contents.referencing("thmb", grid->id);
    ASSERT_EQ(thumbnails.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const realworld::ItemRecord *thumbnail = contents.item(thumbnails[i]);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->type, "hvc1");
        // The item states the size to be shown. The stream codes a larger picture, which
        // ThumbnailsAreCodedLargerThanTheyShow checks.
        EXPECT_EQ(ispeOf(*thumbnail), realworld::kCameraThumbnails[i].stated);
    }
    const realworld::ItemRecord *jpeg = contents.item(thumbnails[2]);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->type, "jpeg");
    EXPECT_EQ(QImage::fromData(jpeg->data, "JPG").size(), realworld::kCameraJpegThumbnail);

    // Exif with its TIFF header at offset 0, and XMP.
    const QList<uint32_t> metadata = contents.referencing("cdsc", grid->id);
    ASSERT_EQ(metadata.size(), 2);
    const realworld::ItemRecord *exif = contents.item(metadata[0]);
    const realworld::ItemRecord *xmp = contents.item(metadata[1]);
    ASSERT_TRUE(exif && xmp);
    EXPECT_EQ(exif->type, "Exif");
    // An offset of 0 and then a big-endian TIFF header: "MM" and the number 42 (0x2a) in two
    // bytes.
    EXPECT_TRUE(exif->data.startsWith(QByteArray("\0\0\0\0MM\0\x2a", 8)));
    EXPECT_EQ(xmp->type, "mime");
    EXPECT_EQ(xmp->contentType, "application/rdf+xml");

    // libheif finds the same.
    heif_context *context = heif_context_alloc();
    // The context reads these bytes in place instead of copying them, so they must stay alive and
    // unchanged until it is freed.
    const QByteArray &data = realworld::cameraHif();
    ASSERT_EQ(
        heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()), nullptr)
            .code,
        heif_error_Ok);
    heif_image_handle *primary = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &primary).code, heif_error_Ok);
    EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(primary), 10);
    EXPECT_EQ(heif_image_handle_get_number_of_thumbnails(primary), 2); // libheif 1.15 reads no JPEG
    heif_item_id mime = 0;
    // The "mime" filter leaves the Exif item out, and there is room for one id, the XMP item's.
    ASSERT_EQ(heif_image_handle_get_list_of_metadata_block_IDs(primary, "mime", &mime, 1), 1);
    EXPECT_STREQ(heif_image_handle_get_metadata_content_type(primary, mime), "application/rdf+xml");
    heif_image_handle_release(primary);
    heif_context_free(context);
}

// Read back by ffmpeg: 10-bit 4:2:2 pictures of the tile's size, without a window, at level
// 5, each of two independent slices, the second at the start of its thirteenth row of coding
// tree blocks, without tiles or wavefront.
TEST_F(RealWorldCamera, TilesAreTenBit422PicturesOfTwoSlices)
{
    const realworld::Contents contents = realworld::contentsOf(realworld::cameraHif());
    const QList<uint32_t> tiles = contents.referenced("dimg", contents.primary);
    ASSERT_EQ(tiles.size(), 4);
    for (uint32_t id : tiles) {
        SCOPED_TRACE(id);
        const QList<TracedUnit> units = tracedItem(itemOf(contents, id), dir);
        const QList<TracedUnit> sps = unitsOfKind(units, QStringLiteral("Sequence Parameter Set"));
        const QList<TracedUnit> pps = unitsOfKind(units, QStringLiteral("Picture Parameter Set"));
        const QList<TracedUnit> slices = unitsOfKind(units, QStringLiteral("Slice Segment Header"));
        ASSERT_EQ(sps.size(), 1);
        ASSERT_EQ(pps.size(), 1);
        // A chroma_format_idc of 2 is 4:2:2, and the depths are stated less 8, so 2 means 10 bits.
        EXPECT_EQ(sps[0].field("chroma_format_idc"), 2);
        EXPECT_EQ(sps[0].field("bit_depth_luma_minus8"), 2);
        EXPECT_EQ(sps[0].field("bit_depth_chroma_minus8"), 2);
        EXPECT_EQ(sps[0].field("pic_width_in_luma_samples"), realworld::kCameraTile.width());
        EXPECT_EQ(sps[0].field("pic_height_in_luma_samples"), realworld::kCameraTile.height());
        EXPECT_EQ(sps[0].field("conformance_window_flag"), 0);
        // HEVC states a level as 30 times its number: 5 * 30 = 150.
        EXPECT_EQ(sps[0].field("general_level_idc"), 150);
        EXPECT_EQ(pps[0].field("tiles_enabled_flag"), 0);
        EXPECT_EQ(pps[0].field("entropy_coding_sync_enabled_flag"), 0);
        ASSERT_EQ(slices.size(), 2);
        EXPECT_EQ(slices[0].field("first_slice_segment_in_pic_flag"), 1);
        EXPECT_EQ(slices[1].field("first_slice_segment_in_pic_flag"), 0);
        // The flag is in the stream only if the picture parameter set allows dependent slices.
        // Where it is absent field() gives -1, and the slice is independent then too, so the test
        // is for "not 1" rather than for 0.
        EXPECT_NE(slices[1].field("dependent_slice_segment_flag"), 1);
        // The address counts coding tree blocks line by line, and a row of the tile has 34 of
        // them. With twelve rows in the first slice, the second starts at 12 * 34 = 408.
        EXPECT_EQ(slices[1].field("slice_segment_address"), realworld::kCameraSliceRows * 34);
    }
}

// Each thumbnail's sequence parameter set codes more than its ispe states, without a window:
// libheif 1.15 delivers the coded picture whole, the thumbnail at its top left, black beyond.
TEST_F(RealWorldCamera, ThumbnailsAreCodedLargerThanTheyShow)
{
    const QByteArray &camera = realworld::cameraHif();
    const realworld::Contents contents = realworld::contentsOf(camera);
    const QList<uint32_t> thumbnails = contents.referencing("thmb", contents.primary);
    ASSERT_GE(thumbnails.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const realworld::Thumbnail &expected = realworld::kCameraThumbnails[i];
        const QList<TracedUnit> sps = unitsOfKind(tracedItem(itemOf(contents, thumbnails[i]), dir),
                                                  QStringLiteral("Sequence Parameter Set"));
        ASSERT_EQ(sps.size(), 1);
        EXPECT_EQ(sps[0].field("pic_width_in_luma_samples"), expected.coded.width());
        EXPECT_EQ(sps[0].field("pic_height_in_luma_samples"), expected.coded.height());
        // With no window in the stream, a decoder has nothing there to crop by: the item's ispe
        // alone tells how much of the coded picture is the thumbnail.
        EXPECT_EQ(sps[0].field("conformance_window_flag"), 0);

        const QImage shown = realworld::libheifThumbnailReference(camera, i);
        ASSERT_EQ(shown.size(), expected.stated);
        EXPECT_LT(worstBlockMean(shown, samplePhoto("building.jpg", expected.stated)), 8);
        if (i == 0) {
            // Decodes the thumbnail without the cut to its stated size, which shows what lies
            // beyond it.
            const QImage whole = heiffixture::libheifDecoded(camera, 0);
            ASSERT_EQ(whole.size(), expected.coded);
            // Exact equality holds because both come from the same decoder and differ just in the
            // cut, which starts at the top left corner.
            EXPECT_EQ(whole.copy(QRect(QPoint(), expected.stated)), shown);
            // The strip to the right of the thumbnail over the full coded height. It is coded with
            // loss, so it may stray from black by up to 4 levels.
            QImage black(expected.coded.width() - expected.stated.width(), expected.coded.height(),
                         QImage::Format_RGB888);
            black.fill(Qt::black);
            EXPECT_LE(testutil::maxChannelDifference(
                          whole.copy(QRect(QPoint(expected.stated.width(), 0), black.size())), black),
                      4);
        }
    }
}

// The canvas shows the fill where neither picture lies, the second picture where its alpha
// is opaque and the first through its transparent corners.
TEST_F(RealWorldOverlay, ComposesTwoPicturesAndAnAlphaInLibheif)
{
    const QByteArray &overlay = realworld::overlayHeif();
    const realworld::Contents contents = realworld::contentsOf(overlay);
    ASSERT_TRUE(contents.valid);
    const realworld::ItemRecord *canvas = contents.item(contents.primary);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->type, "iovl");
    EXPECT_EQ(ispeOf(*canvas), realworld::kOverlayCanvas);
    const QList<uint32_t> inputs = contents.referenced("dimg", canvas->id);
    // The order counts: pictures listed later in an overlay are drawn over earlier ones, so
    // inputs[1] is the one on top and the one that needs the alpha.
    ASSERT_EQ(inputs.size(), 2);
    for (uint32_t id : inputs) {
        EXPECT_EQ(itemOf(contents, id).type, "hvc1");
        EXPECT_EQ(ispeOf(itemOf(contents, id)), realworld::kOverlayPicture);
    }
    EXPECT_TRUE(contents.referencing("auxl", inputs[0]).isEmpty());
    const QList<uint32_t> alpha = contents.referencing("auxl", inputs[1]);
    ASSERT_EQ(alpha.size(), 1);
    // Four bytes of version and flags, the 26 characters of the name and the zero byte that ends
    // it make 31. That last byte is the literal's own terminator.
    EXPECT_EQ(itemOf(contents, alpha[0]).property("auxC"),
              QByteArray("\0\0\0\0urn:mpeg:hevc:2015:auxid:1", 31));

    const QImage &reference = overlayReference();
    ASSERT_EQ(reference.size(), realworld::kOverlayCanvas);
    // The fill is given in 16 bits a channel and the reference has 8, so the high byte is taken:
    // 0x8000 becomes 0x80.
    const QRgb fill = qRgb(realworld::kOverlayFill[0] >> 8, realworld::kOverlayFill[1] >> 8,
                           realworld::kOverlayFill[2] >> 8);
    const QPoint offset = realworld::kOverlayOffset;
    const QSize picture = realworld::kOverlayPicture;
    // The second picture is moved right and down from the first, which leaves the canvas's top
    // right and bottom left corners to the fill.
    for (QPoint uncovered : {QPoint(reference.width() - 1, 0), QPoint(0, reference.height() - 1)})
        EXPECT_EQ(reference.pixel(uncovered), fill);
    const QImage first = samplePhoto("building.jpg", picture);
    const QImage second = samplePhoto("butterfly.jpg", picture);
    const QSize patch(64, 64);
    // The second picture's centre, and its top left corner over the first.
    const QPoint centre(picture.width() / 2 - 32, picture.height() / 2 - 32);
    // A point of the second picture lies at offset plus that point on the canvas, so the two
    // rectangles differ by the offset. The patch is one block of 64 x 64, which makes the result
    // its plain mean.
    EXPECT_LT(
        worstBlockMean(reference.copy(QRect(offset + centre, patch)), second.copy(QRect(centre, patch))), 6);
    // At the offset itself the second picture's corner is transparent and the first shows through.
    // The first lies at the canvas's origin, so the same rectangle serves for both.
    EXPECT_LT(worstBlockMean(reference.copy(QRect(offset, patch)), first.copy(QRect(offset, patch))), 6);

    const QString out = dir.filePath(QStringLiteral("overlay.jpg"));
    ASSERT_EQ(testutil::runTool(QStringLiteral("heif-convert"),
                                {written(QStringLiteral("overlay.heic"), overlay), out}),
              QString());
    EXPECT_EQ(writtenSize(out), realworld::kOverlayCanvas);
}

// libavif takes the base layer however it is selected, and decodes its 360 x 182 frame.
TEST_F(RealWorldLayers, LibavifReadsTheBaseLayer)
{
    using realworld::LayerSelection;
    const struct
    {
        const char *name;
        LayerSelection selection;
        bool a1op;
        bool lsel;
    } cases[] = {
        {"a1op", LayerSelection::OperatingPoint, true, false},
        {"lsel", LayerSelection::LayerSelector, false, true},
        {"both", LayerSelection::Both, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray avif = realworld::layeredAvif(c.selection);
        ASSERT_FALSE(avif.isEmpty());
        const realworld::Contents contents = realworld::contentsOf(avif);
        const realworld::ItemRecord *item = contents.item(contents.primary);
        ASSERT_TRUE(item);
        EXPECT_EQ(ispeOf(*item), realworld::kLayerSizes[0]);
        // One byte with the index of the operating point: 2, the one that holds the base layer
        // alone. A case without the property expects it empty, so a property added by mistake
        // fails as well.
        EXPECT_EQ(item->property("a1op"), c.a1op ? QByteArray(1, char(2)) : QByteArray());
        // Two bytes with the number of the layer, 0 for the base.
        EXPECT_EQ(item->property("lsel"), c.lsel ? QByteArray(2, '\0') : QByteArray());

        const QImage reference = realworld::libavifReference(avif);
        ASSERT_EQ(reference.size(), realworld::kLayerSizes[0]);
        EXPECT_LT(worstBlockMean(reference, samplePhoto("building.jpg", realworld::kLayerSizes[0])), 6);

        // Named by the case, so that one pass cannot be satisfied by a picture left over from
        // another.
        const QString out = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(c.name)));
        ASSERT_EQ(
            testutil::runTool(QStringLiteral("avifdec"),
                              {written(QStringLiteral("%1.avif").arg(QLatin1String(c.name)), avif), out}),
            QString());
        EXPECT_EQ(writtenSize(out), realworld::kLayerSizes[0]);
    }
}

// As ffmpeg reads the item's data: three operating points, a frame of each size in its
// spatial layer; dav1d through ffmpeg decodes the top layer of operating point 0 and the
// base layer of operating point 2.
TEST_F(RealWorldLayers, ItemHoldsThreeSpatialLayers)
{
    const realworld::Contents contents =
        realworld::contentsOf(realworld::layeredAvif(realworld::LayerSelection::Both));
    ASSERT_TRUE(contents.valid);
    const QString obu = dir.filePath(QStringLiteral("layers.obu"));
    // The item's data already is a run of OBUs that ffmpeg can read, so it is written unchanged,
    // without the start codes and parameter sets an HEVC item needs.
    ASSERT_TRUE(writeFile(obu, itemOf(contents, contents.primary).data));
    const QList<TracedUnit> units = tracedUnits(obu, QStringLiteral("obu"));
    const QList<TracedUnit> sequence = unitsOfKind(units, QStringLiteral("Sequence Header"));
    ASSERT_EQ(sequence.size(), 1);
    EXPECT_EQ(sequence[0].field("operating_points_cnt_minus_1"), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sequence[0].field(("operating_point_idc[" + std::to_string(i) + "]").c_str()),
                  realworld::kLayerOperatingPoints[i]);
    // AV1 states sizes less one. The sequence's maximum is that of the largest layer, and the
    // smaller layers state their own sizes in their frame headers.
    EXPECT_EQ(sequence[0].field("max_frame_width_minus_1"), realworld::kLayerSizes[2].width() - 1);
    EXPECT_EQ(sequence[0].field("max_frame_height_minus_1"), realworld::kLayerSizes[2].height() - 1);
    // Each frame OBU's header with its spatial id, then its frame header, of the sequence's
    // size unless it states its own.
    QList<int> layers;
    QList<QSize> sizes;
    for (const TracedUnit &unit : units) {
        if (unit.kind == QLatin1String("OBU header") && unit.field("obu_type") == 6)
            layers.append(int(unit.field("spatial_id")));
        if (unit.kind == QLatin1String("Frame Header")) {
            EXPECT_EQ(unit.field("frame_type"), 0);
            EXPECT_EQ(unit.field("show_frame"), 1);
            // A layer 360 pixels wide that overrides the size is stated as 359, hence the 1 added
            // to both sides. Without the override, the fields are not in the header and the
            // sequence's size holds.
            sizes.append(unit.field("frame_size_override_flag") == 1
                             ? QSize(int(unit.field("frame_width_minus_1")) + 1,
                                     int(unit.field("frame_height_minus_1")) + 1)
                             : realworld::kLayerSizes[2]);
        }
    }
    // Comparing whole lists checks the number of frames and their order along with the values,
    // from the base layer up.
    EXPECT_EQ(layers, (QList<int>{0, 1, 2}));
    EXPECT_EQ(sizes, QList<QSize>(std::begin(realworld::kLayerSizes), std::end(realworld::kLayerSizes)));

    // Operating point 0 takes in the layers up to the largest, and point 2 is the base layer
    // alone.
    for (const auto &[point, size] :
         {std::pair<int, QSize>{0, realworld::kLayerSizes[2]}, {2, realworld::kLayerSizes[0]}}) {
        const QString out = dir.filePath(QStringLiteral("point%1.png").arg(point));
        // The decoder and its operating point stand before -i, so they apply to reading the input
        // and not to writing the PNG.
        EXPECT_EQ(
            testutil::runTool(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                               QStringLiteral("error"), QStringLiteral("-c:v"), QStringLiteral("libdav1d"),
                               QStringLiteral("-oppoint"), QString::number(point), QStringLiteral("-f"),
                               QStringLiteral("obu"), QStringLiteral("-i"), obu, out}),
            QString());
        EXPECT_EQ(writtenSize(out), size) << point;
    }
}

// The aperture starts at the picture's left edge: libheif's crop is the left 29 columns of
// its uncropped decode.
TEST_F(RealWorldCrop, LibheifReadsTheApertureAtTheLeftEdge)
{
    const struct
    {
        const char *name;
        realworld::CroppedFormat format;
        int chroma; // chroma_format_idc
        int bits;
    } cases[] = {
        {"monochrome", realworld::CroppedFormat::Monochrome, 0, 8},
        {"12-bit 4:2:0", realworld::CroppedFormat::TwelveBit420, 1, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray heic = realworld::leftCroppedHeif(c.format);
        ASSERT_FALSE(heic.isEmpty());
        const realworld::Contents contents = realworld::contentsOf(heic);
        const realworld::ItemRecord *item = contents.item(contents.primary);
        ASSERT_TRUE(item);
        EXPECT_EQ(ispeOf(*item), realworld::kCroppedCoded);
        const QList<TracedUnit> sps =
            unitsOfKind(tracedItem(*item, dir), QStringLiteral("Sequence Parameter Set"));
        ASSERT_EQ(sps.size(), 1);
        EXPECT_EQ(sps[0].field("chroma_format_idc"), c.chroma);
        // The depth is stated less 8: 0 for the monochrome file, 4 for the 12-bit one.
        EXPECT_EQ(sps[0].field("bit_depth_luma_minus8"), c.bits - 8);

        const QImage reference = realworld::libheifReference(heic);
        ASSERT_EQ(reference.size(), realworld::kCroppedAperture);
        heif_context *context = heif_context_alloc();
        heif_image_handle *handle = nullptr;
        heif_image *image = nullptr;
        heif_decoding_options *options = heif_decoding_options_alloc();
        // Leaves the crop unapplied, so the decode has the full coded size and the aperture can be
        // cut out of it below.
        options->ignore_transformations = 1;
        // The 12-bit file has to come down to the 8 bits a channel of the interleaved RGB asked
        // for and of the QImage that wraps it.
        options->convert_hdr_to_8bit = 1;
        ASSERT_EQ(heif_context_read_from_memory_without_copy(context, heic.constData(), size_t(heic.size()),
                                                             nullptr)
                      .code,
                  heif_error_Ok);
        ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
        ASSERT_EQ(
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code,
            heif_error_Ok);
        int stride = 0;
        const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        ASSERT_EQ(heif_image_get_width(image, heif_channel_interleaved), realworld::kCroppedCoded.width());
        // Wraps libheif's plane without copying it, so it may not be used after
        // heif_image_release. The stride is passed on because a line may be padded beyond its
        // three bytes a pixel.
        QImage uncropped(plane, realworld::kCroppedCoded.width(), realworld::kCroppedCoded.height(), stride,
                         QImage::Format_RGB888);
        // Exact equality fixes the aperture's place: a crop one column further right would show
        // other pixels.
        EXPECT_EQ(uncropped.copy(QRect(QPoint(), realworld::kCroppedAperture)), reference);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_decoding_options_free(options);
        heif_context_free(context);

        const QString out = dir.filePath(QStringLiteral("cropped.jpg"));
        ASSERT_EQ(testutil::runTool(QStringLiteral("heif-convert"),
                                    {written(QStringLiteral("cropped.heic"), heic), out}),
                  QString());
        EXPECT_EQ(writtenSize(out), realworld::kCroppedAperture);
    }
}

// A phone's HEIC: a grid of hidden 512 x 512 tiles, a thumbnail, a Display P3 profile, Exif
// behind its "Exif\0\0" header; its AVIF: Exif straight away.
TEST_F(RealWorldPhone, FilesHaveAPhonesItems)
{
    const QByteArray &heic = realworld::phoneHeic();
    const realworld::Contents contents = realworld::contentsOf(heic);
    ASSERT_TRUE(contents.valid);
    const realworld::ItemRecord *grid = contents.item(contents.primary);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->type, "grid");
    EXPECT_EQ(ispeOf(*grid), realworld::kPhoneSize);
    // The property's body starts with a four-character colour type, and the ICC profile follows
    // it.
    EXPECT_EQ(QColorSpace::fromIccProfile(grid->property("colr").mid(4)),
              QColorSpace(QColorSpace::DisplayP3));
    const QList<uint32_t> tiles = contents.referenced("dimg", grid->id);
    ASSERT_EQ(tiles.size(), 4);
    for (uint32_t id : tiles) {
        EXPECT_TRUE(itemOf(contents, id).hidden);
        EXPECT_EQ(ispeOf(itemOf(contents, id)), realworld::kPhoneTile);
    }
    const QList<uint32_t> thumbnails = contents.referencing("thmb", grid->id);
    ASSERT_EQ(thumbnails.size(), 1);
    EXPECT_EQ(ispeOf(itemOf(contents, thumbnails[0])), realworld::kPhoneThumbnail);
    const QList<uint32_t> exif = contents.referencing("cdsc", grid->id);
    ASSERT_EQ(exif.size(), 1);
    // The offset 6 skips the six bytes "Exif\0\0", so the TIFF data starts at byte 10. The literal
    // is in two pieces because the E is a hexadecimal digit and would otherwise be read as part of
    // the \x06 escape.
    EXPECT_EQ(itemOf(contents, exif[0]).data, QByteArray("\0\0\0\x06"
                                                         "Exif\0\0",
                                                         10) +
                                                  realworld::exifTiff(realworld::phoneExif()));
    EXPECT_EQ(realworld::libheifReference(heic).size(), realworld::kPhoneSize);
    EXPECT_EQ(realworld::libheifThumbnailReference(heic, 0).size(), realworld::kPhoneThumbnail);

    const QByteArray &avif = realworld::phoneAvif();
    const realworld::Contents avifContents = realworld::contentsOf(avif);
    ASSERT_TRUE(avifContents.valid);
    EXPECT_EQ(itemOf(avifContents, avifContents.primary).type, "av01");
    const QList<uint32_t> avifExif = avifContents.referencing("cdsc", avifContents.primary);
    ASSERT_EQ(avifExif.size(), 1);
    // Here the offset is 0 and the TIFF data follows at once, so between them the two files cover
    // both ways of storing Exif.
    EXPECT_EQ(itemOf(avifContents, avifExif[0]).data,
              QByteArray(4, '\0') + realworld::exifTiff(realworld::phoneExif()));
    EXPECT_EQ(realworld::libavifReference(avif).size(), realworld::kPhoneSize);
    avifDecoder *decoder = avifDecoderCreate();
    avifImage *image = avifImageCreateEmpty();
    ASSERT_EQ(avifDecoderReadMemory(decoder, image, reinterpret_cast<const uint8_t *>(avif.constData()),
                                    size_t(avif.size())),
              AVIF_RESULT_OK);
    // libavif hands the Exif on from its TIFF header.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(image->exif.data), qsizetype(image->exif.size)),
              realworld::exifTiff(realworld::phoneExif()));
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
}

// Exiv2's own command-line reader finds the phone's fields in each of its files.
TEST_F(RealWorldPhone, ExifReadsWithExiv2)
{
    const struct
    {
        const char *name;
        const QByteArray &data;
    } cases[] = {
        {"phone.heic", realworld::phoneHeic()},
        {"phone.avif", realworld::phoneAvif()},
        {"phone.jpg", realworld::phoneJpeg()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written(QString::fromLatin1(c.name), c.data);
        QProcess exiv2;
        // Prints just key and value, for the four keys named with -K, so other fields in the files
        // do not disturb the comparison.
        exiv2.start(QStringLiteral("exiv2"),
                    {QStringLiteral("-Pkv"), QStringLiteral("-K"), QStringLiteral("Exif.Image.Make"),
                     QStringLiteral("-K"), QStringLiteral("Exif.Image.Model"), QStringLiteral("-K"),
                     QStringLiteral("Exif.Photo.ExposureTime"), QStringLiteral("-K"),
                     QStringLiteral("Exif.Photo.ISOSpeedRatings"), path});
        ASSERT_TRUE(exiv2.waitForFinished(testutil::waitBound(30000)));
        const QStringList lines =
            QString::fromUtf8(exiv2.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // exiv2 pads its keys to a column; simplified() turns each run of spaces into one, which
        // makes the lines comparable.
        QStringList simplified;
        for (const QString &line : lines)
            simplified.append(line.simplified());
        EXPECT_EQ(simplified, (QStringList{QStringLiteral("Exif.Image.Make Apple"),
                                           QStringLiteral("Exif.Image.Model iPhone 12"),
                                           QStringLiteral("Exif.Photo.ExposureTime 1/120"),
                                           QStringLiteral("Exif.Photo.ISOSpeedRatings 64")}));
    }
    EXPECT_EQ(QImage::fromData(realworld::phoneJpeg(), "JPG").size(), realworld::kPhoneSize);
}

namespace {

// Turns sizes into text so that a failed expectation prints them readably. A null QImage has the
// size 0 x 0, which Qt calls valid, so it appears as "0 x 0"; "none" stands for a default QSize.
std::string sizeText(QSize size)
{
    return size.isValid() ? std::to_string(size.width()) + " x " + std::to_string(size.height()) : "none";
}

// A file as the plug-ins should read it: the library's own decode, the stored thumbnails a
// scaled read may decode instead (as libheif decodes them, cut to their ispe), and how far
// a full read may differ from the reference (rounding of 10 and 12 bits to 8 included).
struct PluginCase
{
    // Bytes and reference are functions, so building the list makes no file and decodes nothing;
    // the work is done when a test reaches the case.
    const char *name;
    QString fileName;
    std::function<QByteArray()> data;
    std::function<QImage()> reference;
    // 2 for the files of 10 and 12 bits, which are rounded down to 8, and 1 for the rest. The
    // scaled tests add 3 to it.
    int levels;
};

QList<QImage> storedThumbnails(const QByteArray &data)
{
    QList<QImage> thumbnails;
    // The number of thumbnails is not asked for: the first index without a picture ends the list.
    for (int i = 0;; ++i) {
        const QImage thumbnail = realworld::libheifThumbnailReference(data, i);
        if (thumbnail.isNull())
            break;
        thumbnails.append(thumbnail);
    }
    // A JPEG thumbnail item, which libheif 1.15 does not list.
    const realworld::Contents contents = realworld::contentsOf(data);
    // Added after libheif's own, so the numbers closestText prints count the HEVC thumbnails first
    // and then the JPEG ones.
    for (uint32_t id : contents.referencing("thmb", contents.primary)) {
        if (itemOf(contents, id).type == "jpeg")
            thumbnails.append(QImage::fromData(itemOf(contents, id).data, "JPG"));
    }
    return thumbnails;
}

std::vector<PluginCase> pluginCases()
{
    using realworld::CroppedFormat;
    using realworld::LayerSelection;
    // The inner function copies the selection, as it is called long after this one has returned.
    const auto layers = [](LayerSelection selection) {
        return [selection] { return realworld::layeredAvif(selection); };
    };
    const auto cropped = [](CroppedFormat format) {
        return [format] { return realworld::leftCroppedHeif(format); };
    };
    // Makes the file anew for the reference by calling data a second time, apart from the bytes
    // the test writes out. The two agree because the makers give the same picture for the same
    // arguments; a maker with chance in it would break the comparison.
    const auto heif = [](std::function<QByteArray()> data) {
        return [data] { return realworld::libheifReference(data()); };
    };
    const auto avif = [](std::function<QByteArray()> data) {
        return [data] { return realworld::libavifReference(data()); };
    };
    // The camera and overlay cases use the references kept for the process, which spares decoding
    // the largest picture again in each test.
    return {
        {"camera HIF", QStringLiteral("camera.HIF"), realworld::cameraHif, cameraReference, 2},
        {"overlay with alpha", QStringLiteral("overlay.heic"), realworld::overlayHeif, overlayReference, 1},
        {"layers by a1op", QStringLiteral("a1op.avif"), layers(LayerSelection::OperatingPoint),
         avif(layers(LayerSelection::OperatingPoint)), 1},
        {"layers by lsel", QStringLiteral("lsel.avif"), layers(LayerSelection::LayerSelector),
         avif(layers(LayerSelection::LayerSelector)), 1},
        {"layers by both", QStringLiteral("both.avif"), layers(LayerSelection::Both),
         avif(layers(LayerSelection::Both)), 1},
        {"monochrome cropped at the left", QStringLiteral("mono.heic"), cropped(CroppedFormat::Monochrome),
         heif(cropped(CroppedFormat::Monochrome)), 1},
        {"12-bit cropped at the left", QStringLiteral("deep.heic"), cropped(CroppedFormat::TwelveBit420),
         heif(cropped(CroppedFormat::TwelveBit420)), 2},
        {"phone HEIC", QStringLiteral("phone.heic"), realworld::phoneHeic, heif(realworld::phoneHeic), 1},
        {"phone AVIF", QStringLiteral("phone.avif"), realworld::phoneAvif, avif(realworld::phoneAvif), 1},
    };
}

// The smallest difference of image from the reference or a stored thumbnail, each shrunk to
// its size; which of them in *from (0 the reference, i + 1 thumbnail i).
int closestShrunkDifference(const QImage &image, const QImage &reference, const QList<QImage> &thumbnails,
                            int *from)
{
    // Stays at -1, like *from, when no candidate can be compared. The tests look at the image's
    // size or isNull() before they call, so that this is not taken for a small difference.
    int best = -1;
    *from = -1;
    QList<QImage> candidates{reference};
    candidates += thumbnails;
    for (int i = 0; i < candidates.size(); ++i) {
        const int difference = testutil::maxChannelDifference(
            image, candidates[i].scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // A negative difference marks pictures that could not be compared. On a tie the earlier
        // candidate stays, so differences of 5, 3 and 3 give 3 with *from at 1, and the reference
        // wins over an equal thumbnail.
        if (difference >= 0 && (best < 0 || difference < best)) {
            best = difference;
            *from = i;
        }
    }
    return best;
}

// Called once a comparison has failed, when from has been set: 0 is the reference and 2 gives
// "stored thumbnail 1".
std::string closestText(int from)
{
    return from == 0 ? "the reference" : "stored thumbnail " + std::to_string(from - 1);
}

class RealWorldPlugins : public RealWorldFiles
{
protected:
    // The plug-ins have to be registered before the first QImageReader is made, or Qt's reader
    // would not use them for these files.
    void SetUp() override
    {
        RealWorldFiles::SetUp();
        registerImagePlugins();
    }
};

} // namespace

// Each file read whole through Qt's reader at the reference's size and pixels.
TEST_F(RealWorldPlugins, FullReadsMatchTheReference)
{
    for (const PluginCase &c : pluginCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray data = c.data();
        const QImage reference = c.reference();
        ASSERT_FALSE(reference.isNull());
        QImageReader reader(written(c.fileName, data));
        const QImage image = reader.read();
        EXPECT_EQ(sizeText(image.size()), sizeText(reference.size())) << qPrintable(reader.errorString());
        // Pixels are compared at equal sizes only; a wrong size has been reported just above, with
        // the reader's own error.
        if (image.size() == reference.size()) {
            EXPECT_LE(testutil::maxChannelDifference(image, reference), c.levels);
        }
    }
}

// Reads to an eighth and to 160 pixels wide match the reference, or a stored thumbnail the
// read may decode instead, shrunk with Qt's smooth scaling, within a few levels.
TEST_F(RealWorldPlugins, ScaledReadsMatchTheReferenceShrunk)
{
    for (const PluginCase &c : pluginCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray data = c.data();
        const QImage reference = c.reference();
        ASSERT_FALSE(reference.isNull());
        const QList<QImage> thumbnails = storedThumbnails(data);
        const QString path = written(c.fileName, data);
        // Held to at least 1, since a side that rounds to 0 could not be asked for. A side of 29
        // gives 29 / 8 = 3.625, so 4.
        const QSize eighth(std::max(1, qRound(reference.width() / 8.0)),
                           std::max(1, qRound(reference.height() / 8.0)));
        // Computed in floating point and rounded: 360 x 182 gives 160 * 182 / 360 = 80.9, so 160 x
        // 81. For a picture narrower than 160 pixels, such as the cropped ones, this read
        // enlarges.
        const QSize wide(160, std::max(1, qRound(160.0 * reference.height() / reference.width())));
        for (QSize scaled : {eighth, wide}) {
            SCOPED_TRACE(testing::Message() << scaled.width() << " x " << scaled.height());
            QImageReader reader(path);
            reader.setScaledSize(scaled);
            const QImage image = reader.read();
            EXPECT_EQ(sizeText(image.size()), sizeText(scaled)) << qPrintable(reader.errorString());
            int from = -1;
            if (image.size() == scaled) {
                // The 3 levels more than a full read allows are for scaling that differs from Qt's
                // smooth scaling of the reference, so the camera's file may differ by 5. The
                // message names the candidate that came closest, which tells whether the read used
                // a thumbnail.
                EXPECT_LE(closestShrunkDifference(image, reference, thumbnails, &from), c.levels + 3)
                    << "closest to " << closestText(from);
            }
        }
    }
}

// The browser's thumbnails: the largest size of the picture's aspect within 120 x 120.
TEST_F(RealWorldPlugins, BrowserThumbnailsMatchTheReferenceShrunk)
{
    for (const PluginCase &c : pluginCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray data = c.data();
        const QImage reference = c.reference();
        ASSERT_FALSE(reference.isNull());
        const QImage thumbnail = IQImageFileItem(written(c.fileName, data)).thumbnail(QSize(120, 120));
        // Qt's own rule for fitting a size drops the fraction: 360 x 182 within 120 x 120 becomes
        // 120 x 60, not 61.
        EXPECT_EQ(sizeText(thumbnail.size()),
                  sizeText(reference.size().scaled(QSize(120, 120), Qt::KeepAspectRatio)));
        int from = -1;
        if (!thumbnail.isNull()) {
            EXPECT_LE(closestShrunkDifference(thumbnail, reference, storedThumbnails(data), &from),
                      c.levels + 3)
                << "closest to " << closestText(from);
        }
    }
}

// The camera's HEVC thumbnails, coded larger than their items state and without a window,
// serve scaled reads: each read within its size decodes the smallest thumbnail covering it,
// cropped to its stated size as libheif's picture is cut, and never the whole grid.
TEST_F(RealWorldPlugins, CameraThumbnailsCodedLargerServeScaledReads)
{
    const QByteArray &data = realworld::cameraHif();
    // The counter runs on through the process, so the cost of a read is the difference between its
    // values after and before. This one is the cost of decoding the whole picture, against which
    // the thumbnail reads are measured.
    const quint64 full = [&] {
        const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
        QImage image;
        EXPECT_TRUE(pluginstest::readWith<HeifDecoding>(data, &image));
        return HeifHevcDecoder::nalUnitsDecoded() - before;
    }();
    for (int index = 0; index < 2; ++index) {
        const QImage reference = realworld::libheifThumbnailReference(data, index);
        ASSERT_FALSE(reference.isNull());
        SCOPED_TRACE(sizeText(reference.size()));
        const quint64 before = HeifHevcDecoder::nalUnitsDecoded();
        QImage image;
        ASSERT_TRUE(pluginstest::readWith<HeifDecoding>(data, &image, reference.size()));
        // The pixels alone could not show this: a read that decoded the grid and shrank it might
        // look nearly the same, but it would decode as many units as the full read.
        EXPECT_LT(HeifHevcDecoder::nalUnitsDecoded() - before, full / 2);
        // Asked for at the thumbnail's own stated size, the picture needs a cut but no scaling, so
        // it must equal libheif's exactly.
        EXPECT_LE(testutil::maxChannelDifference(image, reference), 0);
    }
}
