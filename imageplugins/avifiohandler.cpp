#include "avifiohandler.h"

#include "decodebudget.h"
#include "pictureshrink.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QThread>
#include <QTransform>
#include <QVariant>

#include <avif/avif.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

struct DecoderDeleter
{
    void operator()(avifDecoder *decoder) const { avifDecoderDestroy(decoder); }
};

constexpr uint32_t fourcc(const char *text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Big-endian unsigned of bytes bytes at at, advancing at; false past end.
bool number(const QByteArray &data, qsizetype &at, qsizetype end, int bytes, uint64_t *value)
{
    if (at < 0 || end > data.size() || end - at < bytes)
        return false;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uint8_t(data[at + i]);
    at += bytes;
    *value = v;
    return true;
}

struct Box
{
    uint32_t type = 0;
    qsizetype body = 0; // the first byte after the header
    qsizetype end = 0;
};

// The box at at, which must end by end; false when none does.
bool boxAt(const QByteArray &data, qsizetype at, qsizetype end, Box *box)
{
    const qsizetype start = at;
    uint64_t size = 0;
    uint64_t type = 0;
    if (!number(data, at, end, 4, &size) || !number(data, at, end, 4, &type))
        return false;
    if (size == 1 && !number(data, at, end, 8, &size))
        return false;
    if (size == 0)
        size = uint64_t(end - start);
    if (size < uint64_t(at - start) || size > uint64_t(end - start))
        return false;
    box->type = uint32_t(type);
    box->body = at;
    box->end = start + qsizetype(size);
    return true;
}

// Calls visit(type, from, to) for each item reference of the file's top-level meta boxes,
// or with type pitm and from the primary item for each primary item box. libavif takes the
// items and references of every top-level meta box together.
template <typename Visit> void forEachReference(const QByteArray &data, Visit &&visit)
{
    Box meta;
    for (qsizetype at = 0; boxAt(data, at, data.size(), &meta); at = meta.end) {
        if (meta.type != fourcc("meta"))
            continue;
        Box child;
        for (qsizetype next = meta.body + 4; boxAt(data, next, meta.end, &child); next = child.end) {
            qsizetype field = child.body;
            uint64_t version = 0;
            if (!number(data, field, child.end, 4, &version))
                continue;
            const int idBytes = (version >> 24) == 0 ? 2 : 4;
            uint64_t id = 0;
            if (child.type == fourcc("pitm") && number(data, field, child.end, idBytes, &id))
                visit(child.type, uint32_t(id), 0u);
            if (child.type != fourcc("iref"))
                continue;
            Box reference;
            for (qsizetype entry = field; boxAt(data, entry, child.end, &reference); entry = reference.end) {
                qsizetype at = reference.body;
                uint64_t from = 0;
                uint64_t count = 0;
                if (!number(data, at, reference.end, idBytes, &from) ||
                    !number(data, at, reference.end, 2, &count))
                    continue;
                for (uint64_t to = 0; count > 0 && number(data, at, reference.end, idBytes, &to); --count)
                    visit(reference.type, uint32_t(from), uint32_t(to));
            }
        }
    }
}

// An upper bound of the AV1 frames libavif decodes for the primary item: each input of a grid
// (dimg; the item itself when it has none), and when it has alpha as many again as the
// largest of its auxiliary items (auxl) takes, whichever of them libavif decodes (an item may
// even be its own alpha). -1 for a file with more auxiliary items than any real one has.
qint64 framesDecoded(const QByteArray &data, bool alpha)
{
    constexpr size_t maxAuxiliaries = 16;
    uint32_t primary = 0;
    forEachReference(data, [&](uint32_t type, uint32_t from, uint32_t) {
        if (type == fourcc("pitm") && primary == 0)
            primary = from;
    });
    qint64 inputs = 0;
    std::set<uint32_t> auxiliaries;
    bool tooMany = false;
    forEachReference(data, [&](uint32_t type, uint32_t from, uint32_t to) {
        if (type == fourcc("dimg") && from == primary)
            ++inputs;
        else if (type == fourcc("auxl") && to == primary && !tooMany) {
            auxiliaries.insert(from);
            tooMany = auxiliaries.size() > maxAuxiliaries;
        }
    });
    if (tooMany)
        return -1;
    std::map<uint32_t, qint64> auxiliaryInputs;
    forEachReference(data, [&](uint32_t type, uint32_t from, uint32_t) {
        if (type == fourcc("dimg") && auxiliaries.count(from))
            ++auxiliaryInputs[from];
    });
    qint64 frames = std::max<qint64>(inputs, 1);
    if (alpha) {
        qint64 alphaFrames = 1;
        for (const auto &[item, count] : auxiliaryInputs)
            alphaFrames = std::max(alphaFrames, count);
        frames += alphaFrames;
    }
    return frames;
}

} // namespace

class AvifIOHandler::Private
{
public:
    // Reads and parses the file once; false when it is not a readable AVIF file or one whose
    // decoding would cost more than it shows.
    bool load(QIODevice *device);
    // The parsed image's crop, orientation, size and alpha; false for an empty image.
    bool readProperties();
    // The decoded picture's crop (clap) and orientation (irot, then imir).
    QImage cropped(const QImage &decoded) const;
    QImage oriented(const QImage &picture) const;

    QByteArray buffer; // libavif reads from it without copying
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder;
    bool loaded = false;
    bool failed = false;
    QRect crop;         // in decoded pixels; the whole picture without a valid clap
    int rotation = 0;   // quarter turns anticlockwise
    int mirror = -1;    // -1 none, 0 top-bottom exchanged, 1 left-right exchanged
    QSize size{-1, -1}; // after the transformations
    bool hasAlpha = false;
    QSize scaledSize{-1, -1};
};

bool AvifIOHandler::Private::readProperties()
{
    const avifImage *image = decoder->image;
    if (!image || image->width == 0 || image->height == 0)
        return false;
    crop = QRect(0, 0, int(image->width), int(image->height));
    if (image->transformFlags & AVIF_TRANSFORM_CLAP) {
        avifCropRect rect;
        avifDiagnostics diagnostics;
        if (avifCropRectConvertCleanApertureBox(&rect, &image->clap, image->width, image->height,
                                                image->yuvFormat, &diagnostics))
            crop = QRect(int(rect.x), int(rect.y), int(rect.width), int(rect.height)) & crop;
        if (crop.isEmpty())
            crop = QRect(0, 0, int(image->width), int(image->height));
    }
    rotation = image->transformFlags & AVIF_TRANSFORM_IROT ? image->irot.angle & 3 : 0;
    mirror = image->transformFlags & AVIF_TRANSFORM_IMIR ? image->imir.mode & 1 : -1;
    size = crop.size();
    if (rotation & 1)
        size.transpose();
    hasAlpha = decoder->alphaPresent != 0;
    return true;
}

bool AvifIOHandler::Private::load(QIODevice *device)
{
    if (loaded || failed)
        return loaded;
    failed = true;
    if (!device)
        return false;
    buffer = device->readAll();
    if (buffer.isEmpty())
        return false;
    decoder.reset(avifDecoderCreate());
    if (!decoder)
        return false;
    // Files from older encoders lack properties that strict parsing demands.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    decoder->maxThreads = std::max(1, std::min(QThread::idealThreadCount(), 8));
    // Of libavif's AV1 decoders only dav1d refuses a frame larger than a limit before it
    // decodes it; without it nothing is decoded.
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(buffer.constData()),
                               size_t(buffer.size())) != AVIF_RESULT_OK)
        return false;
    // The first parse, within libavif's default limits, gives the size shown.
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || !readProperties())
        return false;
    const QSize shown = size;

    // The parse again, with the limits that what is shown allows: every item's stated size
    // (colour, alpha, grid tiles, thumbnails) and every grid canvas within the budget of
    // pixels and no side longer than four times the shown one's longest (at least the side
    // of the floor's square).
    const qint64 budget =
        std::min(std::max(decodedPerDelivered * qint64(crop.width()) * qint64(crop.height()), decodedFloor),
                 qint64(AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    const qint64 side =
        std::min(std::max(decodedPerDelivered * qint64(std::max(crop.width(), crop.height())), qint64(1024)),
                 qint64(AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT));
    decoder->imageSizeLimit = uint32_t(budget);
    decoder->imageDimensionLimit = uint32_t(side);
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || !readProperties() || size != shown)
        return false;
    // The frames share the budget. libavif hands dav1d its limit when it opens a decoder for
    // a frame, at the first decode, and dav1d refuses a larger frame before allocating it.
    const qint64 frames = framesDecoded(buffer, hasAlpha);
    const qint64 frameLimit = frames > 0 ? budget / frames : 0;
    if (frameLimit < 1)
        return false;
    decoder->imageSizeLimit = uint32_t(frameLimit);
    failed = false;
    loaded = true;
    return true;
}

QImage AvifIOHandler::Private::cropped(const QImage &decoded) const
{
    return crop == decoded.rect() ? decoded : decoded.copy(crop);
}

QImage AvifIOHandler::Private::oriented(const QImage &picture) const
{
    QImage result = picture;
    if (rotation != 0)
        result = result.transformed(QTransform().rotate(-90.0 * rotation), Qt::FastTransformation);
    if (mirror == 0)
        result = result.mirrored(false, true);
    else if (mirror == 1)
        result = result.mirrored(true, false);
    return result;
}

AvifIOHandler::AvifIOHandler() : d(std::make_unique<Private>()) {}

AvifIOHandler::~AvifIOHandler() = default;

bool AvifIOHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("avif");
    return true;
}

bool AvifIOHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray head = device->peek(256);
    if (head.size() < 12)
        return false;
    avifROData data{reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())};
    return avifPeekCompatibleFileType(&data) == AVIF_TRUE;
}

bool AvifIOHandler::read(QImage *image)
{
    if (!image || !d->load(device()))
        return false;
    if (avifDecoderNextImage(d->decoder.get()) != AVIF_RESULT_OK)
        return false;
    const avifImage *frame = d->decoder->image;
    if (!frame || !QRect(0, 0, int(frame->width), int(frame->height)).contains(d->crop))
        return false;

    const QImage::Format delivered = d->hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const bool scaled = d->scaledSize.isValid() && d->scaledSize != d->size;
    const QSize unturned = d->rotation & 1 ? d->scaledSize.transposed() : d->scaledSize;
    // Where Qt shrinks by averaging, a scaled read decodes to 32-bit pixels, premultiplied when
    // there is alpha, which it averages without converting each one, and shrinks between the
    // crop and the orientation.
    const bool averaged = scaled && shrinksByAveraging(d->crop.size(), unturned);
    QImage decoded(int(frame->width), int(frame->height),
                   !averaged     ? delivered
                   : d->hasAlpha ? QImage::Format_ARGB32_Premultiplied
                                 : QImage::Format_RGB32);
    if (decoded.isNull())
        return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, frame);
    if (averaged)
        rgb.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
    else
        rgb.format = d->hasAlpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.alphaPremultiplied = averaged && d->hasAlpha ? AVIF_TRUE : AVIF_FALSE;
    rgb.pixels = decoded.bits();
    rgb.rowBytes = uint32_t(decoded.bytesPerLine());
    if (avifImageYUVToRGB(frame, &rgb) != AVIF_RESULT_OK)
        return false;

    QImage result = d->cropped(decoded);
    if (averaged && !result.isNull())
        result = shrunkPicture(std::move(result), unturned, delivered);
    if (!result.isNull())
        result = d->oriented(result);
    if (scaled && !averaged && !result.isNull())
        result = shrunkPicture(std::move(result), d->scaledSize, delivered);
    if (result.isNull())
        return false;
    *image = result;
    return true;
}

QVariant AvifIOHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        d->load(device());
        return d->size;
    case ScaledSize:
        return d->scaledSize;
    case ImageFormat:
        if (!d->load(device()))
            return QImage::Format_Invalid;
        return d->hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    default:
        return QVariant();
    }
}

void AvifIOHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        d->scaledSize = value.toSize();
}

bool AvifIOHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageFormat;
}
