/*
 * Decodes a file held in memory through QImageReader. load() reads only what the reader states
 * before decoding, and read() runs it first if no valid size is recorded yet, then decodes with a
 * reader of its own. The pixels land straight in the allocator's memory when the stored size and a
 * format with a layout allow it; otherwise they pass through a QImage, are converted if need be
 * and copied row by row. The static functions sort files by their first bytes and prepare Qt's
 * plug-ins.
 */
#include "qtreaderdecoding.h"

#include "avifdecoding.h"
#include "heifdecoding.h"
#include "qimageformats.h"
#include "rawdecoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <memory>

namespace {

// Qt's reader of the file's format alone, no other tried on its bytes; without a format, the
// reader its contents call for.
std::unique_ptr<QImageReader> readerOf(QBuffer *buffer, const char *format)
{
    auto reader = std::make_unique<QImageReader>(buffer, QByteArray(format));
    reader->setAutoDetectImageFormat(*format == '\0');
    // Were the turn applied here, a 400 x 300 file with a quarter turn would come out 300 x 400
    // and no longer match the size load() records.
    reader->setAutoTransform(false);
    return reader;
}

// Codec::Other must stay out of this list: startsLike() answers for Other by way of
// namedCodecOf(), which calls startsLike() for each entry, so the two would call each other
// without end.
constexpr ImageDecoding::Codec namedCodecs[] = {ImageDecoding::Codec::Jpeg, ImageDecoding::Codec::Png,
                                                ImageDecoding::Codec::Tiff, ImageDecoding::Codec::Webp,
                                                ImageDecoding::Codec::Bmp};

bool hasAlpha(QImage::Format format)
{
    return QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
}

// The 30-bit formats have ten bits a colour but fill only 32 bits a pixel, so the size test misses
// them and they are named. Grayscale16 is not caught, but deliveredFormat() has returned it by
// then.
bool isDeep(QImage::Format format)
{
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    return pixel.bitsPerPixel() > 32 || format == QImage::Format_RGB30 || format == QImage::Format_BGR30 ||
           format == QImage::Format_A2RGB30_Premultiplied || format == QImage::Format_A2BGR30_Premultiplied;
}

// The layout an image of format is delivered in: its own, or the one it converts to without loss.
QImage::Format deliveredFormat(QImage::Format format, bool alpha)
{
    if (isPixelFormat(int(pixelFormatOf(format))))
        return format;
    if (isDeep(format))
        return alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    // An Indexed8 image, for one, becomes ARGB32 if its colour table has transparency and RGB32 if
    // not.
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

} // namespace

QtReaderDecoding::QtReaderDecoding(Codec codec, const QByteArray &file) : m_codec(codec), m_file(file) {}

QtReaderDecoding::~QtReaderDecoding() = default;

const char *QtReaderDecoding::formatName(Codec codec)
{
    switch (codec) {
    case Codec::Jpeg:
        return "jpeg";
    case Codec::Png:
        return "png";
    case Codec::Tiff:
        return "tiff";
    case Codec::Webp:
        return "webp";
    case Codec::Bmp:
        return "bmp";
    default:
        return "";
    }
}

bool QtReaderDecoding::startsLike(Codec codec, const QByteArray &head)
{
    switch (codec) {
    case Codec::Jpeg:
        return head.startsWith("\xff\xd8");
    case Codec::Png:
        return head.startsWith("\x89PNG\r\n\x1a\n");
    case Codec::Tiff:
        // The lengths are given because the signatures contain a zero byte: as a plain string, the
        // second would end after "MM" and match far too much.
        return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
    case Codec::Webp:
        // Bytes 4 to 7 hold the RIFF size and are skipped, so the head must reach 12 bytes for a
        // WebP file to be recognised.
        return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    case Codec::Bmp:
        return head.startsWith("BM");
    case Codec::Other: {
        Codec named;
        return !namedCodecOf(head, &named) && !head.isEmpty() && !HeifDecoding::canRead(head) &&
               !AvifDecoding::canRead(head) && !RawDecoding::canRead(head);
    }
    default:
        return false;
    }
}

// codec must not be null, and is written only when the result is true.
bool QtReaderDecoding::namedCodecOf(const QByteArray &head, Codec *codec)
{
    for (const Codec named : namedCodecs) {
        if (startsLike(named, head)) {
            *codec = named;
            return true;
        }
    }
    return false;
}

void QtReaderDecoding::loadReaders()
{
    QImageReader::setAllocationLimit(0);
    // A reader of each format name makes Qt load the plug-in that reads it; what the readers
    // say of the empty device is no news.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        QByteArray none;
        QBuffer buffer(&none);
        buffer.open(QIODevice::ReadOnly);
        readerOf(&buffer, format.constData())->canRead();
    }
    // The message handler is process-wide, so until it is put back here the messages of other
    // threads are dropped too.
    qInstallMessageHandler(previous);
}

bool QtReaderDecoding::load()
{
    // The buffer refers to m_file rather than copying it, and is declared before the reader so
    // that it outlives it.
    QBuffer buffer(&m_file);
    if (!buffer.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("The file cannot be read"));
    const std::unique_ptr<QImageReader> reader = readerOf(&buffer, formatName(m_codec));
    if (!reader->canRead())
        return refuse(m_codec == Codec::Other
                          ? QStringLiteral("The file is of no format Qt's readers read")
                          : QStringLiteral("The file is not one Qt's %1 reader reads: %2")
                                .arg(QString::fromLatin1(formatName(m_codec)), reader->errorString()));
    const QSize size = reader->size();
    if (size.isEmpty())
        return refuse(QStringLiteral("The file states no size"));
    const QImage::Format stated = reader->imageFormat();
    // The properties are set only once every check has passed, since read() takes a valid size as
    // the sign that loading is done.
    m_properties.size = size;
    m_properties.hasAlpha = hasAlpha(stated);
    // Qt's transformation is three flags, mirror 1, flip 2 and quarter turn 4, so it fits 0 to 7;
    // a turn by 270 degrees sets all three.
    m_properties.transformation = uint8_t(int(reader->transformation()) & 7);
    // A stated format without a layout is stored as 0, which keeps read() from decoding directly.
    m_properties.readerFormat = pixelFormatOf(stated);
    return true;
}

bool QtReaderDecoding::read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    if (!m_properties.size.isValid() && !load())
        return false;
    QBuffer buffer(&m_file);
    if (!buffer.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("The file cannot be read"));
    const std::unique_ptr<QImageReader> reader = readerOf(&buffer, formatName(m_codec));
    const bool scaling = scaled.isValid() && scaled != m_properties.size;
    if (scaling)
        reader->setScaledSize(scaled);
    // A read at the stored size in the format the reader states goes straight into the
    // delivered memory: Qt's readers decode into an image of that size and format given to them.
    PixelBuffer direct;
    QImage image;
    const PixelFormat stated = m_properties.readerFormat;
    if (!scaling && isPixelFormat(int(stated))) {
        // If the allocator has no memory, image stays null and the reader allocates its own.
        direct = PixelBuffer(m_properties.size, stated, allocator);
        if (!direct.isNull())
            image = QImage(direct.bits(), direct.width(), direct.height(), direct.stride(),
                           qImageFormatOf(stated));
    }
    if (!reader->read(&image) || image.isNull())
        return refuse(QStringLiteral("Qt's %1 reader failed: %2")
                          .arg(QString::fromLatin1(formatName(m_codec)), reader->errorString()));
    // A reader may put another image in place of the one it was given; only the same address,
    // format and size show that the pixels are in direct.
    if (!direct.isNull() && image.constBits() == direct.constBits() &&
        image.format() == qImageFormatOf(stated) && image.size() == direct.size()) {
        out->size = direct.size();
        out->format = stated;
        out->pixels = std::move(direct);
        return true;
    }
    direct = PixelBuffer();
    // Alpha is judged by the image actually read, whose format can differ from the stated one.
    const QImage::Format format = deliveredFormat(image.format(), image.hasAlphaChannel());
    if (image.format() != format)
        image.convertTo(format);
    const PixelFormat layout = pixelFormatOf(format);
    PixelBuffer pixels(image.size(), layout, allocator);
    if (image.isNull() || pixels.isNull())
        return refuse(QStringLiteral("The image is too large"));
    // Only the used bytes are copied, as the two strides may differ: a row of 5 RGB888 pixels has
    // 15 bytes in a stride of 16, and the padding byte is left as it was.
    const size_t rowBytes = size_t(pixels.width()) * size_t(bytesPerPixel(layout));
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(pixels.scanLine(y), image.constScanLine(y), rowBytes);
    out->size = pixels.size();
    out->format = layout;
    out->pixels = std::move(pixels);
    return true;
}
