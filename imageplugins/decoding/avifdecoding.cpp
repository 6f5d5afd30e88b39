#include "avifdecoding.h"

#include "av1sample.h"
#include "avifboxreader.h"
#include "decodebudget.h"
#include "picturegeometry.h"
#include "pictureshrink.h"
#include "smoothscale.h"

#include <QRect>
#include <QThread>

#include <avif/avif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

class AvifDecoding::Private
{
public:
    Private(AvifDecoding &owner, const QByteArray &file) : q(owner), buffer(file) {}

    bool load();
    // The parsed image's crop, orientation, size and alpha; false for an empty image.
    bool readProperties();
    // What libavif says of a step that failed.
    bool refuse(const char *step, avifResult result);
    // The crop, turn and mirror from a decoded picture of size decoded to the image.
    PictureGeometry geometryFor(QSize decoded) const;
    // The turn and mirror of a picture already cropped (and shrunk) to size.
    PictureGeometry orientationFor(QSize size) const;
    // The crop of frame converted to RGB32 a band of rows at a time, each shrunk across at
    // once, then shrunk down the columns to size: no full-size picture is made. Null for a
    // crop that does not start on a chroma sample.
    PixelBuffer shrunkInBands(const avifImage *frame, QSize size) const;
    bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out);

    AvifDecoding &q;
    const QByteArray &buffer; // libavif reads from it without copying
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder;
    bool loaded = false;
    bool failed = false;
    QRect crop;       // in decoded pixels; the whole picture without a valid clap
    int rotation = 0; // quarter turns anticlockwise
    int mirror = -1;  // -1 none, 0 top-bottom exchanged, 1 left-right exchanged
};

AvifDecoding::AvifDecoding(const QByteArray &file) : d(std::make_unique<Private>(*this, file)) {}

AvifDecoding::~AvifDecoding() = default;

bool AvifDecoding::canRead(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    avifROData data{reinterpret_cast<const uint8_t *>(head.constData()), size_t(head.size())};
    return avifPeekCompatibleFileType(&data) == AVIF_TRUE;
}

bool AvifDecoding::load()
{
    try {
        return d->load();
    } catch (...) {
        return refuse(QStringLiteral("Reading the file ran out of memory"));
    }
}

bool AvifDecoding::read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    try {
        return out && load() && d->read(scaled, allocator, out);
    } catch (...) {
        return refuse(QStringLiteral("Decoding the image ran out of memory"));
    }
}

bool AvifDecoding::Private::refuse(const char *step, avifResult result)
{
    QString why =
        QStringLiteral("%1: %2").arg(QLatin1String(step), QLatin1String(avifResultToString(result)));
    if (decoder && decoder->diag.error[0])
        why += QStringLiteral(" (%1)").arg(QString::fromUtf8(decoder->diag.error));
    return q.refuse(why);
}

bool AvifDecoding::Private::readProperties()
{
    const avifImage *image = decoder->image;
    if (!image || image->width == 0 || image->height == 0)
        return q.refuse(QStringLiteral("The image has no size"));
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
    Properties &properties = q.m_properties;
    properties.size = crop.size();
    if (rotation & 1)
        properties.size.transpose();
    properties.hasAlpha = decoder->alphaPresent != 0;
    properties.premultiplied = false;
    properties.deep = image->depth > 8 || image->yuvFormat == AVIF_PIXEL_FORMAT_YUV444;
    return true;
}

bool AvifDecoding::Private::load()
{
    if (loaded || failed)
        return loaded;
    failed = true;
    if (buffer.isEmpty())
        return q.refuse(QStringLiteral("The file is empty"));
    // What libavif will hand dav1d, read before libavif parses anything.
    const AvifBoxReader layout(buffer, Limits::alphaItems);
    if (!layout.isReadable())
        return q.refuse(QStringLiteral("The file's image data cannot be found within it"));
    decoder.reset(avifDecoderCreate());
    if (!decoder)
        return q.refuse(QStringLiteral("libavif could not start"));
    // Files from older encoders lack properties that strict parsing demands.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    // Of libavif's AV1 decoders only dav1d refuses a frame larger than a limit before it
    // decodes it; without it nothing is decoded.
    decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
    // The source the layout was read for; libavif counts a track's samples against
    // imageCountLimit before it makes a record for any.
    decoder->requestedSource =
        layout.fromTracks() ? AVIF_DECODER_SOURCE_TRACKS : AVIF_DECODER_SOURCE_PRIMARY_ITEM;
    decoder->imageCountLimit = uint32_t(
        std::clamp<qint64>(buffer.size() / Limits::bytesPerSample, 1, AVIF_DEFAULT_IMAGE_COUNT_LIMIT));
    avifResult result = avifDecoderSetIOMemory(
        decoder.get(), reinterpret_cast<const uint8_t *>(buffer.constData()), size_t(buffer.size()));
    if (result != AVIF_RESULT_OK)
        return refuse("libavif could not read the file", result);
    // The first parse, within libavif's default size limits, gives the size shown.
    result = avifDecoderParse(decoder.get());
    if (result != AVIF_RESULT_OK)
        return refuse("libavif could not parse the file", result);
    if (!readProperties())
        return false;
    const QSize shown = q.m_properties.size;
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
    result = avifDecoderParse(decoder.get());
    if (result != AVIF_RESULT_OK)
        return refuse("The file states images far larger than the one it shows", result);
    if (!readProperties())
        return false;
    if (q.m_properties.size != shown)
        return q.refuse(QStringLiteral("The file states two sizes for its image"));

    // Every sample decoded: one frame in each layer, the layer libavif takes among them, no
    // frame far larger than the image shown (the layers below the one an operating point or
    // layer selector takes are smaller than it, those above it larger, decoded or skipped).
    // The frames of the colour image and of the largest alpha image libavif could take share
    // the budget, at the size their items state.
    const qint64 tiles = std::max<qint64>(Limits::tilesFloor, canvas / Limits::tileArea);
    if (layout.colourDecoders() > tiles || layout.alphaDecoders() > tiles)
        return q.refuse(QStringLiteral("The image's grid has more tiles than its size needs"));
    qint64 frameLimit = 0;
    qint64 colourPixels = 0;
    std::map<uint32_t, qint64> alphaPixels;
    for (const AvifBoxReader::Decode &decode : layout.decodes()) {
        const Av1Sample sample(layout.dataOf(decode), decode.operatingPoint);
        if (!sample.isValid())
            return q.refuse(QStringLiteral("An AV1 sample cannot be read"));
        if (sample.mostFramesInALayer() > Limits::framesPerLayer)
            return q.refuse(QStringLiteral("An AV1 sample holds more than one frame in a layer"));
        if (!sample.hasLayer(decode.layer >= 0 ? decode.layer : sample.topLayer()))
            return q.refuse(QStringLiteral("An AV1 sample lacks the layer it is to be read at"));
        const qint64 own = qint64(decode.size.width()) * decode.size.height();
        const QSize largest = sample.largestFrame();
        if (largest.width() > side || largest.height() > side)
            return q.refuse(QStringLiteral("An AV1 frame is far larger than the image it shows"));
        // dav1d's limit counts pixels: the largest frame the sequence headers declare; libavif
        // checks against it the item's size it scales a smaller frame to.
        frameLimit = std::max({frameLimit, qint64(largest.width()) * largest.height(), own});
        (decode.alpha ? alphaPixels[decode.alphaOf] : colourPixels) += own * sample.frames();
    }
    qint64 alpha = 0;
    for (const auto &[item, pixels] : alphaPixels)
        alpha = std::max(alpha, pixels);
    if (colourPixels + alpha > budget || frameLimit < 1)
        return q.refuse(QStringLiteral("The image's frames cost more than the image shows"));
    // libavif hands dav1d its limit and thread count when it opens a decoder for a frame, at
    // the first decode, and dav1d refuses a larger frame before allocating it.
    decoder->imageSizeLimit = uint32_t(std::min(frameLimit, qint64(AVIF_DEFAULT_IMAGE_SIZE_LIMIT)));
    const int decoders = layout.colourDecoders() + layout.alphaDecoders();
    decoder->maxThreads =
        std::clamp(Limits::workerThreads / std::max(decoders, 1), 1,
                   std::min(std::max(1, QThread::idealThreadCount()), Limits::threadsPerDecoder));
    failed = false;
    loaded = true;
    return true;
}

PictureGeometry AvifDecoding::Private::orientationFor(QSize size) const
{
    PictureGeometry geometry = PictureGeometry(size).turned(rotation);
    return mirror >= 0 ? geometry.mirrored(mirror) : geometry;
}

PictureGeometry AvifDecoding::Private::geometryFor(QSize decoded) const
{
    PictureGeometry geometry = PictureGeometry(decoded).cropped(crop).turned(rotation);
    return mirror >= 0 ? geometry.mirrored(mirror) : geometry;
}

PixelBuffer AvifDecoding::Private::shrunkInBands(const avifImage *frame, QSize size) const
{
    avifPixelFormatInfo info;
    avifGetPixelFormatInfo(frame->yuvFormat, &info);
    const int shiftX = info.monochrome ? 0 : int(info.chromaShiftX);
    const int shiftY = info.monochrome ? 0 : int(info.chromaShiftY);
    if ((crop.x() >> shiftX << shiftX) != crop.x() || (crop.y() >> shiftY << shiftY) != crop.y())
        return PixelBuffer();
    // Rows converted at a time, and the rows and columns converted on each side of them:
    // libavif upsamples chroma bilinearly from the neighbouring chroma samples, so each pixel
    // is converted as the full read converts it.
    constexpr int bandRows = 64;
    constexpr int margin = 2;
    const int left = std::max(0, crop.x() - margin);
    const int right = std::min(int(frame->width), crop.x() + crop.width() + margin);
    PixelBuffer across(QSize(size.width(), crop.height()), PixelFormat::Rgb32);
    PixelBuffer band(QSize(right - left, bandRows + 2 * margin), PixelFormat::Rgb32);
    if (across.isNull() || band.isNull())
        return PixelBuffer();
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
            view.yuvPlanes[plane] = frame->yuvPlanes[plane] +
                                    size_t(first >> sy) * frame->yuvRowBytes[plane] +
                                    size_t(left >> sx) * (avifImageUsesU16(frame) ? 2 : 1);
        }
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, &view);
        rgb.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
        rgb.depth = 8;
        rgb.ignoreAlpha = AVIF_TRUE;
        rgb.pixels = band.bits();
        rgb.rowBytes = uint32_t(band.stride());
        if (avifImageYUVToRGB(&view, &rgb) != AVIF_RESULT_OK)
            return PixelBuffer();
        // libavif leaves the fourth byte as it found it; RGB32's is 0xff.
        const uint8_t *part = band.constScanLine(crop.y() + top - first) + size_t(crop.x() - left) * 4;
        if (!smoothScale32(part, crop.width(), rows, band.stride(), across.scanLine(top), size.width(), rows,
                           across.stride(), SmoothScaleAlpha::Opaque))
            return PixelBuffer();
    }
    PixelBuffer small(size, PixelFormat::Rgb32);
    if (small.isNull() ||
        !smoothScale32(across.constBits(), across.width(), across.height(), across.stride(), small.bits(),
                       size.width(), size.height(), small.stride(), SmoothScaleAlpha::Opaque))
        return PixelBuffer();
    return small;
}

bool AvifDecoding::Private::read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    const avifResult result = avifDecoderNextImage(decoder.get());
    if (result != AVIF_RESULT_OK)
        return refuse("The image could not be decoded", result);
    const avifImage *frame = decoder->image;
    if (!frame || !QRect(0, 0, int(frame->width), int(frame->height)).contains(crop))
        return q.refuse(QStringLiteral("The decoded picture is smaller than the file states"));
    const auto outOfMemory = [&] {
        return q.refuse(QStringLiteral("Delivering the image ran out of memory"));
    };

    const Properties &properties = q.m_properties;
    const PixelFormat delivered = properties.format();
    if (scaled == properties.size)
        scaled = QSize(-1, -1);
    out->size = scaled.isValid() ? scaled : properties.size;
    out->format = delivered;
    const QSize unturned = rotation & 1 ? scaled.transposed() : scaled;
    const int threads = std::max(1, QThread::idealThreadCount());
    // Where Qt shrinks by averaging, a scaled read decodes to 32-bit pixels, premultiplied when
    // there is alpha, which it averages without converting each one, and shrinks between the
    // crop and the orientation.
    const bool averaged = scaled.isValid() && shrinksByAveraging(crop.size(), unturned);
    // An opaque picture is converted and shrunk in bands.
    if (averaged && !properties.hasAlpha) {
        const PixelBuffer planes = shrunkInBands(frame, unturned);
        if (!planes.isNull()) {
            out->pixels = orientationFor(unturned).transformed(planes, 1, allocator);
            return !out->pixels.isNull() || outOfMemory();
        }
    }
    // The whole frame, converted straight into the delivered picture when nothing is left to
    // do to it.
    const QSize frameSize(int(frame->width), int(frame->height));
    const PictureGeometry geometry = geometryFor(frameSize);
    const bool asDelivered = !averaged && geometry.isIdentity() && geometry.size() == frameSize;
    PixelBuffer decoded(frameSize,
                        !averaged             ? delivered
                        : properties.hasAlpha ? PixelFormat::Argb32Premultiplied
                                              : PixelFormat::Rgb32,
                        asDelivered ? allocator : PixelBuffer::heap());
    if (decoded.isNull())
        return outOfMemory();
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, frame);
    if (averaged)
        rgb.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
    else
        rgb.format = properties.hasAlpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.alphaPremultiplied = averaged && properties.hasAlpha ? AVIF_TRUE : AVIF_FALSE;
    rgb.pixels = decoded.bits();
    rgb.rowBytes = uint32_t(decoded.stride());
    const avifResult converted = avifImageYUVToRGB(frame, &rgb);
    if (converted != AVIF_RESULT_OK)
        return refuse("The decoded picture could not be converted", converted);
    if (asDelivered) {
        out->pixels = std::move(decoded);
        return true;
    }
    if (!averaged) {
        out->pixels = geometry.transformed(decoded, threads, allocator);
        return !out->pixels.isNull() || outOfMemory();
    }
    // Cropped, shrunk, then turned.
    PixelBuffer cropped =
        crop == QRect(QPoint(0, 0), frameSize)
            ? std::move(decoded)
            : PictureGeometry(frameSize).cropped(crop).transformed(decoded, threads, PixelBuffer::heap());
    if (cropped.isNull())
        return outOfMemory();
    DecodedPicture small = shrunkPicture(std::move(cropped), unturned, delivered, PixelBuffer::heap());
    if (small.pixels.isNull())
        return outOfMemory();
    out->pixels = orientationFor(small.pixels.size()).transformed(small.pixels, 1, allocator);
    return !out->pixels.isNull() || outOfMemory();
}
