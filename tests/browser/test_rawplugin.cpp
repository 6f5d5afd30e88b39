#include "decodedimage.h"
#include "decoderpool.h"
#include "dngwriter.h"
#include "iqimagefileitem.h"
#include "iqimageplugins.h"
#include "qrawplugin.h"
#include "rawdecoding.h"
#include "rawiohandler.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

using testutil::DngOptions;

namespace {

// Collects the debug messages of the handlers (from any thread) while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        QMutexLocker lock(&mutex());
        messageList().clear();
        previous() = qInstallMessageHandler(&DebugCapture::handle);
    }
    ~DebugCapture() { qInstallMessageHandler(previous()); }

    QStringList messages() const
    {
        QMutexLocker lock(&mutex());
        return messageList();
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &messageList()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&mutex());
            messageList() << message;
        }
        if (type != QtDebugMsg && previous())
            previous()(type, context, message);
    }
};

struct RawRead
{
    bool ok = false;
    QImage image;
    // Of the same read in this process (RawDecoding): which picture it decoded.
    QStringList messages;
};

// The read in this process, the reference a worker's read is compared with.
RawRead readInProcess(const QByteArray &data, QSize scaled)
{
    RawRead result;
    DebugCapture capture;
    RawDecoding decoding(data);
    DecodedPicture picture;
    result.ok = decoding.load() && decoding.read(scaled, PixelBuffer::heap(), &picture);
    result.messages = capture.messages();
    if (result.ok)
        result.image = imageOf(std::move(picture));
    return result;
}

RawRead readRaw(const QByteArray &data, std::optional<QSize> scaled = std::nullopt)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    handler.setDevice(&buffer);
    if (scaled)
        handler.setOption(QImageIOHandler::ScaledSize, *scaled);
    RawRead result;
    result.ok = handler.read(&result.image);
    // The worker's read gives what the read in this process gives, pixel for pixel.
    const RawRead reference = readInProcess(data, scaled.value_or(QSize(-1, -1)));
    EXPECT_EQ(result.ok, reference.ok);
    if (result.ok && reference.ok)
        EXPECT_TRUE(result.image == reference.image) << "the worker's pixels differ from this process's";
    result.messages = reference.messages;
    return result;
}

const QString thumbnailMessage = QStringLiteral("Using thumbnail");
const QString developMessage = QStringLiteral("Decoding raw data");

DngOptions orientedDng(int orientation, DngOptions::Preview preview = DngOptions::Preview::Jpeg)
{
    DngOptions options;
    options.orientation = orientation;
    options.preview = preview;
    return options;
}

} // namespace

TEST(RawPlugin, CapabilitiesByFormatName)
{
    QRawPlugin plugin;
    for (const char *format : {"crw", "cr2", "cr3", "arw", "sr2", "srf", "nef", "nrw", "raf", "orf", "dng",
                               "pef", "mrw", "x3f", "rw2", "raw", "tif", "tiff"})
        EXPECT_EQ(plugin.capabilities(nullptr, format), QImageIOPlugin::CanRead) << format;
    // Case-sensitive, and nothing for other names, even with a RAW file behind it.
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    for (const char *format : {"CR2", "Dng", "jpg", "heic", "png"})
        EXPECT_EQ(plugin.capabilities(&dng, format), QImageIOPlugin::Capabilities()) << format;
}

TEST(RawPlugin, ContentTestForAnEmptyFormat)
{
    QRawPlugin plugin;
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    dng.seek(5);
    EXPECT_EQ(plugin.capabilities(&dng, QByteArray()), QImageIOPlugin::CanRead);
    EXPECT_EQ(dng.pos(), 5) << "the content test leaves the device where it was";

    QBuffer png;
    QImage(8, 8, QImage::Format_RGB32).save(&png, "PNG");
    png.open(QIODevice::ReadOnly);
    EXPECT_EQ(plugin.capabilities(&png, QByteArray()), QImageIOPlugin::Capabilities());
    EXPECT_EQ(png.pos(), 0);

    QBuffer unopened;
    unopened.setData(testutil::makeDng());
    EXPECT_EQ(plugin.capabilities(&unopened, QByteArray()), QImageIOPlugin::Capabilities());
    EXPECT_EQ(plugin.capabilities(nullptr, QByteArray()), QImageIOPlugin::Capabilities());
}

TEST(RawPlugin, CreateSetsDeviceAndFormat)
{
    QRawPlugin plugin;
    QBuffer buffer;
    std::unique_ptr<QImageIOHandler> handler(plugin.create(&buffer, "nef"));
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->device(), &buffer);
    EXPECT_EQ(handler->format(), QByteArray("nef"));
}

TEST(RawIOHandler, CanReadSetsTheFormatRaw)
{
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    EXPECT_FALSE(handler.canRead());
    handler.setDevice(&dng);
    EXPECT_TRUE(handler.canRead());
    EXPECT_EQ(handler.format(), QByteArray("raw"));
    EXPECT_FALSE(RawIOHandler::canRead(nullptr));
}

TEST(RawIOHandler, Options)
{
    QBuffer dng;
    dng.setData(testutil::makeDng(orientedDng(6)));
    dng.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    handler.setDevice(&dng);

    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::Size));
    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::ScaledSize));
    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::ImageFormat));
    for (auto option : {QImageIOHandler::ImageTransformation, QImageIOHandler::ClipRect,
                        QImageIOHandler::Quality, QImageIOHandler::Gamma})
        EXPECT_FALSE(handler.supportsOption(option)) << option;

    EXPECT_EQ(handler.option(QImageIOHandler::ScaledSize).toSize(), QSize(-1, -1));
    // Size opens the file; a quarter turn exchanges the sensor's width and height.
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(160, 240));
    EXPECT_EQ(handler.option(QImageIOHandler::ImageFormat).toInt(), int(QImage::Format_RGB32));
    EXPECT_FALSE(handler.option(QImageIOHandler::Description).isValid());

    handler.setOption(QImageIOHandler::ScaledSize, QSize(30, 20));
    handler.setOption(QImageIOHandler::Quality, 5);
    EXPECT_EQ(handler.option(QImageIOHandler::ScaledSize).toSize(), QSize(30, 20));
    EXPECT_FALSE(handler.option(QImageIOHandler::Quality).isValid());
}

// Which picture a read develops and what size it delivers, for the scaled size asked.
struct TargetCase
{
    const char *name;
    DngOptions options;
    std::optional<QSize> scaled;
    bool fromPreview;
    QSize size;
};

void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.name;
}

class RawTarget : public ::testing::TestWithParam<TargetCase>
{};

TEST_P(RawTarget, PicksPreviewOrSensorData)
{
    const TargetCase &c = GetParam();
    const RawRead read = readRaw(testutil::makeDng(c.options), c.scaled);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.messages.contains(thumbnailMessage), c.fromPreview)
        << read.messages.join('|').toStdString();
    EXPECT_EQ(read.messages.contains(developMessage), !c.fromPreview);
    EXPECT_EQ(read.image.size(), c.size);
    EXPECT_EQ(read.image.format(), QImage::Format_RGB32);
    // Turned like the developed picture.
    const QString expected = c.options.orientation == 6 ? QStringLiteral("BRWG") : QStringLiteral("RGBW");
    EXPECT_EQ(testutil::quadrantCode(read.image), expected);
}

DngOptions previewOf(QSize size, DngOptions::Preview kind = DngOptions::Preview::Jpeg)
{
    DngOptions options;
    options.preview = kind;
    options.previewSize = size;
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RawTarget,
    ::testing::Values(TargetCase{"SmallerThanPreview", {}, QSize(120, 80), true, QSize(120, 80)},
                      TargetCase{"NoScaledSize", {}, std::nullopt, false, QSize(240, 160)},
                      TargetCase{"NegativeWidthMeansDefault", {}, QSize(-1, 50), false, QSize(240, 160)},
                      TargetCase{"AsLargeAsPreview", {}, QSize(180, 120), false, QSize(180, 120)},
                      TargetCase{"OneSideSmaller", {}, QSize(200, 100), true, QSize(150, 100)},
                      // The preview keeps its aspect ratio inside the box asked for.
                      TargetCase{"PreviewKeepsAspect", previewOf(QSize(160, 120)), QSize(120, 80), true,
                                 QSize(106, 80)},
                      TargetCase{"BitmapPreview", previewOf(QSize(180, 120), DngOptions::Preview::Bitmap),
                                 QSize(60, 40), true, QSize(60, 40)},
                      TargetCase{"NoPreview", previewOf(QSize(), DngOptions::Preview::None), QSize(120, 80),
                                 false, QSize(120, 80)},
                      TargetCase{"NoPreviewNoScale", previewOf(QSize(), DngOptions::Preview::None),
                                 std::nullopt, false, QSize(240, 160)},
                      TargetCase{"QuarterTurnSmall", orientedDng(6), QSize(80, 120), true, QSize(80, 120)},
                      TargetCase{"QuarterTurnDefault", orientedDng(6), std::nullopt, false, QSize(160, 240)},
                      // The preview is compared as shown: 130 x 200 is larger than the turned 120 x 180.
                      TargetCase{"QuarterTurnLargerThanTurnedPreview", orientedDng(6), QSize(130, 200), false,
                                 QSize(130, 200)}),
    [](const ::testing::TestParamInfo<TargetCase> &info) { return std::string(info.param.name); });

// For every orientation the preview (JPEG or bitmap) is turned like LibRaw turns the
// developed picture, and the default size follows the turn.
struct OrientationCase
{
    int orientation;
    const char *quadrants; // top-left, top-right, bottom-left, bottom-right of the shown picture
    bool exchanged;
};

void PrintTo(const OrientationCase &c, std::ostream *os)
{
    *os << "orientation " << c.orientation;
}

// picture turned as Qt turns a file of this TIFF orientation (QImageIOHandler's mirror 1, flip
// 2, quarter turn 4, mirrored first), as RGB32.
QImage turned(const QImage &picture, int orientation)
{
    constexpr int qtTurns[9] = {0, 0, 1, 3, 2, 6, 4, 5, 7};
    const int turns = qtTurns[orientation];
    QImage result = picture.mirrored(turns & 1, turns & 2);
    if (turns & 4)
        result = result.transformed(QTransform().rotate(90));
    return result.convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a channel between two pictures of one size, 255 for pictures of
// different sizes.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

class RawOrientation : public ::testing::TestWithParam<std::tuple<OrientationCase, DngOptions::Preview>>
{};

TEST_P(RawOrientation, PreviewTurnedLikeTheDevelopedPicture)
{
    const auto &[c, preview] = GetParam();
    const QByteArray dng = testutil::makeDng(orientedDng(c.orientation, preview));
    const QSize shown = c.exchanged ? QSize(160, 240) : QSize(240, 160);

    const RawRead full = readRaw(dng);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.image.size(), shown);
    EXPECT_EQ(testutil::quadrantCode(full.image), QString::fromLatin1(c.quadrants));
    // Pixel for pixel, every row and column, the upright picture turned.
    const RawRead upright = readRaw(testutil::makeDng(orientedDng(1, preview)));
    ASSERT_TRUE(upright.ok);
    EXPECT_EQ(full.image.convertToFormat(QImage::Format_RGB32), turned(upright.image, c.orientation));

    const QSize small = shown / 4;
    const RawRead thumb = readRaw(dng, small);
    ASSERT_TRUE(thumb.ok);
    ASSERT_TRUE(thumb.messages.contains(thumbnailMessage));
    EXPECT_EQ(thumb.image.size(), small);
    EXPECT_EQ(testutil::quadrantCode(thumb.image), QString::fromLatin1(c.quadrants));
    // The same of the preview, every row and column: a JPEG's within the rounding of its
    // scaling, which comes after the turn.
    const RawRead uprightThumb = readRaw(testutil::makeDng(orientedDng(1, preview)), QSize(60, 40));
    ASSERT_TRUE(uprightThumb.ok);
    EXPECT_LE(largestDifference(thumb.image, turned(uprightThumb.image, c.orientation)),
              preview == DngOptions::Preview::Jpeg ? 3 : 0);
}

namespace testutil {
void PrintTo(DngOptions::Preview preview, std::ostream *os)
{
    *os << (preview == DngOptions::Preview::Jpeg ? "JPEG preview" : "bitmap preview");
}
} // namespace testutil

// Test names: the orientation and the kind of preview.
std::string
orientationName(const ::testing::TestParamInfo<std::tuple<OrientationCase, DngOptions::Preview>> &info)
{
    const bool jpeg = std::get<1>(info.param) == DngOptions::Preview::Jpeg;
    return "Orientation" + std::to_string(std::get<0>(info.param).orientation) + (jpeg ? "Jpeg" : "Bitmap");
}

INSTANTIATE_TEST_SUITE_P(
    Flips, RawOrientation,
    ::testing::Combine(::testing::Values(OrientationCase{1, "RGBW", false}, OrientationCase{2, "GRWB", false},
                                         OrientationCase{3, "WBGR", false}, OrientationCase{4, "BWRG", false},
                                         OrientationCase{5, "RBGW", true}, OrientationCase{6, "BRWG", true},
                                         OrientationCase{7, "WGBR", true}, OrientationCase{8, "GWRB", true}),
                       ::testing::Values(DngOptions::Preview::Jpeg, DngOptions::Preview::Bitmap)),
    orientationName);

TEST(RawIOHandler, DevelopedColoursFollowTheMosaic)
{
    // Camera white balance and the sRGB colour matrix keep the scene's colours close.
    const RawRead read = readRaw(testutil::makeDng());
    ASSERT_TRUE(read.ok);
    const QRgb red = read.image.pixel(60, 40);
    const QRgb white = read.image.pixel(180, 120);
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 60);
    EXPECT_LT(qBlue(red), 60);
    EXPECT_GT(qGray(white), 210);
}

TEST(RawIOHandler, UnreadableDevices)
{
    // Not a RAW file: read and canRead fail and the device position is restored.
    QBuffer png;
    QImage(8, 8, QImage::Format_RGB32).save(&png, "PNG");
    png.open(QIODevice::ReadOnly);
    png.seek(3);
    RawIOHandler handler;
    handler.setDevice(&png);
    QImage image;
    EXPECT_FALSE(handler.read(&image));
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(png.pos(), 3);
    EXPECT_FALSE(handler.canRead());
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));

    // Sequential devices cannot be read, even with a RAW file behind them.
    class Sequential : public QBuffer
    {
    public:
        bool isSequential() const override { return true; }
    } pipe;
    pipe.setData(testutil::makeDng());
    pipe.open(QIODevice::ReadOnly);
    RawIOHandler sequential;
    sequential.setDevice(&pipe);
    EXPECT_FALSE(sequential.canRead());
    EXPECT_FALSE(sequential.read(&image));

    RawIOHandler empty;
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    empty.setDevice(&nothing);
    EXPECT_FALSE(empty.read(&image));
    RawIOHandler noDevice;
    EXPECT_FALSE(noDevice.read(&image));
}

TEST(RawIOHandler, DamagedPreviewIsAReadError)
{
    // Garbage in place of the JPEG preview: the thumbnail read fails instead of answering
    // true with a null picture; the developed picture is still there.
    DngOptions options;
    QByteArray dng = testutil::makeDng(options);
    const int start = dng.indexOf(QByteArray("\xff\xd8\xff", 3));
    ASSERT_GT(start, 0);
    for (int i = start + 2; i < start + 400; ++i)
        dng[i] = char(0x5a);
    EXPECT_FALSE(readRaw(dng, QSize(60, 40)).ok);
    EXPECT_TRUE(readRaw(dng).ok);
}

TEST(RawIOHandler, ReadsTwiceWithOneHandler)
{
    QBuffer dng;
    dng.setData(testutil::makeDng());
    dng.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    handler.setDevice(&dng);
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(240, 160));
    QImage first;
    QImage second;
    ASSERT_TRUE(handler.read(&first));
    handler.setOption(QImageIOHandler::ScaledSize, QSize(90, 60));
    ASSERT_TRUE(handler.read(&second));
    EXPECT_EQ(first.size(), QSize(240, 160));
    EXPECT_EQ(second.size(), QSize(90, 60));
}

TEST(RawIOHandler, OverstatedPreviewAtTheEndOfTheFile)
{
    // Some cameras state a preview longer than the bytes left in the file. LibRaw reads what
    // is there; a whole JPEG is shown, a cut-off one is a read error.
    DngOptions options;
    options.previewLast = true;
    options.previewLengthExtra = 300;
    const QByteArray dng = testutil::makeDng(options);
    const RawRead whole = readRaw(dng, QSize(60, 40));
    ASSERT_TRUE(whole.ok);
    EXPECT_TRUE(whole.messages.contains(thumbnailMessage));
    EXPECT_EQ(whole.image.size(), QSize(60, 40));
    EXPECT_EQ(testutil::quadrantCode(whole.image), QStringLiteral("RGBW"));

    EXPECT_FALSE(readRaw(dng.left(dng.size() - 200), QSize(60, 40)).ok);
    // The mosaic before it is whole: the developed picture is still there.
    EXPECT_TRUE(readRaw(dng.left(dng.size() - 200)).ok);
}

TEST(RawIOHandler, SixBySixPatternNeedsASixBySixRepeat)
{
    // A CFA pattern of 36 entries (X-Trans) with a 2 x 2 repeat size makes LibRaw overwrite
    // its own state while identifying the file; such a file is refused. With a 6 x 6 repeat
    // size it is identified as usual.
    for (DngOptions::Preview kind : {DngOptions::Preview::None, DngOptions::Preview::Jpeg}) {
        DngOptions options;
        options.preview = kind;
        const QByteArray dng = testutil::makeDng(options);
        // Little-endian entries: tag 33422 (CFAPattern) and tag 33421 (CFARepeatPatternDim).
        const int pattern = dng.indexOf(QByteArray("\x8e\x82\x01\x00", 4));
        const int repeat = dng.indexOf(QByteArray("\x8d\x82\x03\x00", 4));
        ASSERT_GT(pattern, 0);
        ASSERT_GT(repeat, 0);
        QByteArray mismatched = dng;
        mismatched[pattern + 4] = char(36);

        QBuffer buffer;
        buffer.setData(mismatched);
        buffer.open(QIODevice::ReadOnly);
        RawIOHandler handler;
        handler.setDevice(&buffer);
        EXPECT_FALSE(handler.canRead());
        EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
        EXPECT_FALSE(readRaw(mismatched).ok);

        QByteArray xtrans = mismatched;
        xtrans[repeat + 8] = char(6);
        xtrans[repeat + 10] = char(6);
        QBuffer xtransBuffer;
        xtransBuffer.setData(xtrans);
        xtransBuffer.open(QIODevice::ReadOnly);
        RawIOHandler xtransHandler;
        xtransHandler.setDevice(&xtransBuffer);
        EXPECT_TRUE(xtransHandler.canRead());
    }
}

TEST(RawIOHandler, LayeredPreviewIsNotUsed)
{
    // Compression 0 makes LibRaw read the bitmap preview as colour layers, trusting the
    // stated length; it would write past its buffer. The sensor data is developed instead.
    DngOptions options;
    options.preview = DngOptions::Preview::Bitmap;
    QByteArray dng = testutil::makeDng(options);
    // The preview's directory comes first: tag 259 (Compression), SHORT, one value, 1.
    const int compression = dng.indexOf(QByteArray("\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10));
    ASSERT_GT(compression, 0);
    dng[compression + 8] = 0;
    const RawRead read = readRaw(dng, QSize(60, 40));
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.messages.contains(developMessage));
    EXPECT_EQ(read.image.size(), QSize(60, 40));
    EXPECT_EQ(testutil::quadrantCode(read.image), QStringLiteral("RGBW"));
}

namespace {

void putU16(QByteArray &data, int at, uint32_t value, bool little)
{
    data[at + (little ? 1 : 0)] = char(value >> 8);
    data[at + (little ? 0 : 1)] = char(value);
}

void putU32(QByteArray &data, int at, uint32_t value, bool little)
{
    putU16(data, at + (little ? 2 : 0), value >> 16, little);
    putU16(data, at + (little ? 0 : 2), value & 0xffff, little);
}

// 64 directories of 65,535 sub-directory entries, overlapping: directory k starts 12 bytes
// after directory k - 1, so that its entry count is the low half of the previous entry's
// value. Every entry points at one shared array of the 64 directory offsets, at 0xdffff.
QByteArray subDirectoryFlood()
{
    constexpr int directories = 64;
    constexpr uint32_t array = 0xdffff;
    QByteArray data(int(array) + 4 * directories, '\0');
    data[0] = 'M';
    data[1] = 'M';
    putU16(data, 2, 42, false);
    putU32(data, 4, 8, false);
    putU16(data, 8, 0xffff, false);
    for (int j = 0; j < 0xffff + directories; ++j) {
        const int entry = 10 + 12 * j;
        putU16(data, entry, 330, false); // SubIFDs, LONG, 64 values at the array
        putU16(data, entry + 2, 4, false);
        putU32(data, entry + 4, directories, false);
        putU32(data, entry + 8, array, false);
    }
    for (int k = 0; k < directories; ++k)
        putU32(data, int(array) + 4 * k, uint32_t(8 + 12 * k), false);
    return data;
}

} // namespace

// A directory with a 36-entry CFA pattern is refused unless it states a 6 x 6 repeat, read to
// the file's last byte: here the repeat's entry ends the file, with no offset of a next
// directory after it.
TEST(RawIOHandler, XTransPatternIsJudgedByARepeatThatEndsTheFile)
{
    struct Case
    {
        int rows;
        int columns;
        bool refused;
    };
    for (const bool little : {true, false}) {
        for (const Case &c : {Case{6, 6, false}, Case{6, 5, true}, Case{2, 2, true}}) {
            SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + (little ? " II" : " MM"));
            QByteArray file(8 + 2 + 12 * 2, '\0');
            file[0] = file[1] = little ? 'I' : 'M';
            putU16(file, 2, 42, little);
            putU32(file, 4, 8, little);
            putU16(file, 8, 2, little);
            putU16(file, 10, 33422, little); // CFAPattern
            putU16(file, 12, 1, little);
            putU32(file, 14, 36, little);
            putU32(file, 18, 8, little);
            putU16(file, 22, 33421, little); // CFARepeatPatternDim, two shorts in the entry
            putU16(file, 24, 3, little);
            putU32(file, 26, 2, little);
            putU16(file, 30, uint16_t(c.rows), little);
            putU16(file, 32, uint16_t(c.columns), little);
            EXPECT_EQ(RawDecoding::isRefusedStructure(file), c.refused);
        }
    }
}

TEST(RawIOHandler, DirectoryWalkIsBoundedByTheFileSize)
{
    // Unbounded, the walk would queue some 268 million offsets for this 0.9 MB file.
    const QByteArray flood = subDirectoryFlood();
    size_t work = 0;
    EXPECT_TRUE(RawDecoding::isRefusedStructure(flood, &work));
    EXPECT_GT(work, 0u);
    EXPECT_LE(work, size_t(flood.size()) + 1024);

    QBuffer buffer;
    buffer.setData(flood);
    buffer.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    handler.setDevice(&buffer);
    EXPECT_FALSE(handler.canRead());
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
    EXPECT_FALSE(readRaw(flood).ok);

    // One directory whose sub-directory entries all name itself and one other: each is
    // visited once, and the file is judged on its content, not refused.
    for (const bool little : {true, false}) {
        QByteArray looped(8 + 2 + 12 * 3 + 4 + 8, '\0');
        looped[0] = looped[1] = little ? 'I' : 'M';
        putU16(looped, 2, 42, little);
        putU32(looped, 4, 8, little);
        putU16(looped, 8, 3, little);
        const uint32_t array = 8 + 2 + 12 * 3 + 4;
        for (int j = 0; j < 3; ++j) {
            putU16(looped, 10 + 12 * j, 330, little);
            putU16(looped, 10 + 12 * j + 2, 4, little);
            putU32(looped, 10 + 12 * j + 4, 2, little);
            putU32(looped, 10 + 12 * j + 8, array, little);
        }
        putU32(looped, int(array), 8, little);
        putU32(looped, int(array) + 4, 8, little);
        work = 0;
        EXPECT_FALSE(RawDecoding::isRefusedStructure(looped, &work));
        EXPECT_EQ(work, 3u + 3u * 2u);
    }

    // A real file walks well inside its budget.
    const QByteArray dng = testutil::makeDng();
    work = 0;
    EXPECT_FALSE(RawDecoding::isRefusedStructure(dng, &work));
    EXPECT_LT(work, size_t(dng.size()) / 4);
    EXPECT_TRUE(readRaw(dng).ok);
}

// Through the reader and the thumbnail path, from files: a worker reads, and the pictures are
// the ones the same reads give in this process.
struct FileCase
{
    const char *name;
    DngOptions options;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class RawFiles : public ::testing::TestWithParam<FileCase>
{};

TEST_P(RawFiles, ReaderAndThumbnailGiveTheInProcessPixels)
{
    registerImagePlugins();
    const QByteArray data = testutil::makeDng(GetParam().options);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.dng"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }
    const qint64 before = DecoderPool::instance().load().requests;
    const QImage full = QImageReader(path).read();
    const QImage thumbnail = IQImageFileItem(path).thumbnail(QSize(64, 64));
    EXPECT_GT(DecoderPool::instance().load().requests, before) << "the reads ran in a worker";

    const RawRead fullReference = readInProcess(data, QSize(-1, -1));
    ASSERT_TRUE(fullReference.ok);
    EXPECT_TRUE(full == fullReference.image);
    const QSize scaled = fullReference.image.size().scaled(QSize(64, 64), Qt::KeepAspectRatio);
    const RawRead thumbnailReference = readInProcess(data, scaled);
    ASSERT_TRUE(thumbnailReference.ok);
    EXPECT_EQ(thumbnail.size(), thumbnailReference.image.size());
    EXPECT_TRUE(thumbnail == thumbnailReference.image);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RawFiles,
    ::testing::Values(FileCase{"JpegPreview", {}}, FileCase{"BitmapPreview", previewOf(QSize(180, 120), DngOptions::Preview::Bitmap)},
                      FileCase{"NoPreview", previewOf(QSize(), DngOptions::Preview::None)},
                      FileCase{"QuarterTurn", orientedDng(6)},
                      FileCase{"PreviewAtTheEnd", [] {
                                   DngOptions options;
                                   options.previewLast = true;
                                   return options;
                               }()}),
    [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });
