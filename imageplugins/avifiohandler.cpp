#include "avifiohandler.h"

#include "av1sample.h"
#include "avifboxreader.h"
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
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct DecoderDeleter
{
    void operator()(avifDecoder *decoder) const { avifDecoderDestroy(decoder); }
};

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
    // The crop of frame converted to RGB32 a band of rows at a time, each shrunk across at
    // once, then shrunk down the columns to size: no full-size picture is made. Null for a
    // crop that does not start on a chroma sample.
    QImage shrunkInBands(const avifImage *frame, QSize size) const;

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
    // What libavif will hand dav1d, read before libavif parses anything.
    const AvifBoxReader layout(buffer, Limits::alphaItems);
    if (!layout.isReadable())
        return false;
    decoder.reset(avifDecoderCreate());
    if (!decoder)
        return false;
    // Files from older encoders lack properties that strict parsing demands.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // Of libavif's AV1 decoders only dav1d refuses a frame larger than a limit before it
    // decodes it; without it nothing is decoded.
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    // The source the layout was read for; libavif counts a track's samples against
    // imageCountLimit before it makes a record for any.
    decoder->requestedSource = layout.fromTracks() ? AVIF_DECODER_SOURCE_TRACKS : AVIF_DECODER_SOURCE_PRIMARY_ITEM;
    decoder->imageCountLimit = uint32_t(std::clamp<qint64>(buffer.size() / Limits::bytesPerSample, 1,
                                                           AVIF_DEFAULT_IMAGE_COUNT_LIMIT));
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(buffer.constData()),
                               size_t(buffer.size())) != AVIF_RESULT_OK)
        return false;
    // The first parse, within libavif's default size limits, gives the size shown.
    if (avifDecoderParse(decoder.get()) != AVIF_RESULT_OK || !readProperties())
        return false;
    const QSize shown = size;
    const qint64 canvas = qint64(decoder->image->width) * decoder->image->height;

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

    // Every sample decoded: one frame in each layer, the layer libavif takes among them, no
    // frame larger in bytes than its item states. The frames of the colour image and of the
    // largest alpha image libavif could take share the budget.
    const qint64 tiles = std::max<qint64>(Limits::tilesFloor, canvas / Limits::tileArea);
    if (layout.colourDecoders() > tiles || layout.alphaDecoders() > tiles)
        return false;
    qint64 frameLimit = 0;
    qint64 colourPixels = 0;
    std::map<uint32_t, qint64> alphaPixels;
    for (const AvifBoxReader::Decode &decode : layout.decodes()) {
        const Av1Sample sample(layout.dataOf(decode), decode.operatingPoint);
        if (!sample.isValid() || sample.mostFramesInALayer() > Limits::framesPerLayer ||
            !sample.hasLayer(decode.layer >= 0 ? decode.layer : sample.topLayer()))
            return false;
        const qint64 own = qint64(decode.size.width()) * decode.size.height();
        const int stated =
            decode.statedBytesPerFourPixels > 0 ? decode.statedBytesPerFourPixels : sample.bytesPerFourPixels();
        const qint64 ownBytes = own * stated;
        const QSize largest = sample.largestFrame();
        if (qint64(largest.width()) * largest.height() * sample.bytesPerFourPixels() > ownBytes)
            return false;
        // dav1d's limit counts pixels: the most that fit the item's bytes at the real format.
        frameLimit = std::max(frameLimit, ownBytes / sample.bytesPerFourPixels());
        (decode.alpha ? alphaPixels[decode.alphaOf] : colourPixels) += own * sample.frames();
    }
    qint64 alpha = 0;
    for (const auto &[item, pixels] : alphaPixels)
        alpha = std::max(alpha, pixels);
    if (colourPixels + alpha > budget || frameLimit < 1)
        return false;
    // libavif hands dav1d its limit and thread count when it opens a decoder for a frame, at
    // the first decode, and dav1d refuses a larger frame before allocating it.
    decoder->imageSizeLimit = uint32_t(std::min(frameLimit, budget));
    const int decoders = layout.colourDecoders() + layout.alphaDecoders();
    decoder->maxThreads = std::clamp(Limits::workerThreads / std::max(decoders, 1), 1,
                                     std::min(std::max(1, QThread::idealThreadCount()), Limits::threadsPerDecoder));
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

QImage AvifIOHandler::Private::shrunkInBands(const avifImage *frame, QSize size) const
{
    avifPixelFormatInfo info;
    avifGetPixelFormatInfo(frame->yuvFormat, &info);
    const int shiftX = info.monochrome ? 0 : int(info.chromaShiftX);
    const int shiftY = info.monochrome ? 0 : int(info.chromaShiftY);
    if ((crop.x() >> shiftX << shiftX) != crop.x() || (crop.y() >> shiftY << shiftY) != crop.y())
        return QImage();
    // Rows converted at a time, and the rows and columns converted on each side of them:
    // libavif upsamples chroma bilinearly from the neighbouring chroma samples, so each pixel
    // is converted as the full read converts it.
    constexpr int bandRows = 64;
    constexpr int margin = 2;
    const int left = std::max(0, crop.x() - margin);
    const int right = std::min(int(frame->width), crop.x() + crop.width() + margin);
    QImage across(size.width(), crop.height(), QImage::Format_RGB32);
    QImage band(right - left, bandRows + 2 * margin, QImage::Format_RGB32);
    if (across.isNull() || band.isNull())
        return QImage();
    for (int top = 0; top < crop.height(); top += bandRows) {
        const int rows = std::min(bandRows, crop.height() - top);
        const int first = std::max(0, crop.y() + top - margin);
        const int last = std::min(int(frame->height), crop.y() + top + rows + margin);
        // A view of the frame's rows [first, last) and columns [left, right); both start on a
        // chroma sample.
        avifImage view = *frame;
        view.width = uint32_t(right - left);
        view.height = uint32_t(last - first);
        view.alphaPlane = nullptr;
        for (int plane = 0; plane < (info.monochrome ? 1 : 3); ++plane) {
            const int sx = plane == 0 ? 0 : shiftX;
            const int sy = plane == 0 ? 0 : shiftY;
            view.yuvPlanes[plane] = frame->yuvPlanes[plane] + size_t(first >> sy) * frame->yuvRowBytes[plane] +
                                    size_t(left >> sx) * (avifImageUsesU16(frame) ? 2 : 1);
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, &view);
        rgb.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
        rgb.depth = 8;
        rgb.ignoreAlpha = AVIF_TRUE;
        rgb.pixels = band.bits();
        rgb.rowBytes = uint32_t(band.bytesPerLine());
        if (avifImageYUVToRGB(&view, &rgb) != AVIF_RESULT_OK)
            return QImage();
        const QImage part = QImage(band.constScanLine(crop.y() + top - first) + size_t(crop.x() - left) * 4,
                                   crop.width(), rows, band.bytesPerLine(), QImage::Format_RGB32)
                                .scaled(size.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (part.isNull())
            return QImage();
        for (int y = 0; y < rows; ++y)
            std::memcpy(across.scanLine(top + y), part.constScanLine(y), size_t(size.width()) * 4);
    }
    return across.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    // An opaque picture is converted and shrunk in bands.
    if (averaged && !d->hasAlpha) {
        QImage planes = d->shrunkInBands(frame, unturned);
        if (!planes.isNull()) {
            QImage result = d->oriented(shrunkPicture(std::move(planes), unturned, delivered));
            if (result.isNull())
                return false;
            *image = result;
            return true;
        }
    }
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
