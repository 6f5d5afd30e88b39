#include "avifiohandler.h"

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
#include <memory>

namespace {

struct DecoderDeleter
{
    void operator()(avifDecoder *decoder) const { avifDecoderDestroy(decoder); }
};

} // namespace

class AvifIOHandler::Private
{
public:
    // Reads and parses the file once; false when it is not a readable AVIF file.
    bool load(QIODevice *device);
    // The picture with clap, irot and imir applied.
    QImage transformed(const QImage &decoded) const;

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
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(buffer.constData()),
                               size_t(buffer.size())) != AVIF_RESULT_OK)
        return false;
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return false;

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
    if (image->transformFlags & AVIF_TRANSFORM_IROT)
        rotation = image->irot.angle & 3;
    if (image->transformFlags & AVIF_TRANSFORM_IMIR)
        mirror = image->imir.mode & 1;
    size = crop.size();
    if (rotation & 1)
        size.transpose();
    hasAlpha = decoder->alphaPresent != 0;
    failed = false;
    loaded = true;
    return true;
}

QImage AvifIOHandler::Private::transformed(const QImage &decoded) const
{
    QImage result = crop == decoded.rect() ? decoded : decoded.copy(crop);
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

    QImage decoded(int(frame->width), int(frame->height),
                   d->hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (decoded.isNull())
        return false;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, frame);
    rgb.format = d->hasAlpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.pixels = decoded.bits();
    rgb.rowBytes = uint32_t(decoded.bytesPerLine());
    if (avifImageYUVToRGB(frame, &rgb) != AVIF_RESULT_OK)
        return false;

    QImage result = d->transformed(decoded);
    if (result.isNull())
        return false;
    if (d->scaledSize.isValid() && d->scaledSize != result.size()) {
        result = result.scaled(d->scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return false;
    }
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
