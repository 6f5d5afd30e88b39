#include "decodedimage.h"

#include "pictureshrink.h"
#include "unpremultiply.h"

#include <QPainter>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Qt's smooth scaling of an RGBA8888 image, left premultiplied: Qt averages in premultiplied
// ARGB32 where it shrinks to less than half or the image has 2^20 pixels or more, and
// otherwise paints a filtered transform onto a transparent image in 16 bits a channel. The
// unpremultiplying it does last is left to unpremultiplied(). The picture is painted from
// RGBA64 (each byte times 257), which Qt premultiplies in integers alike with or without
// SSE4.1; its own RGBA8888 conversion with SSE4.1 rounds a few 16-bit levels otherwise.
QImage scaledPremultiplied(const QImage &image, QSize size)
{
    const QSize from = image.size();
    if (shrinksByAveraging(from, size) || qint64(from.width()) * from.height() >= qint64(1) << 20)
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
    QImage scaled(size, QImage::Format_RGBA64_Premultiplied);
    if (wide.isNull() || scaled.isNull())
        return QImage();
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(
        QTransform::fromScale(qreal(size.width()) / from.width(), qreal(size.height()) / from.height()));
    painter.drawImage(QPoint(0, 0), wide);
    painter.end();
    return scaled;
}

// Calls rows(first, end) for bands of height rows that cover them, on a thread for each
// megapixel of pixels up to the processor's threads (the current one among them), as Qt
// converts a large image.
template <typename Rows> void inBands(int height, qint64 pixels, const Rows &rows)
{
    const int bands =
        int(std::clamp<qint64>(pixels >> 20, 1, std::max(1, std::min(QThread::idealThreadCount(), height))));
    const auto top = [&](int band) { return int(qint64(height) * band / bands); };
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        for (; started < bands; ++started)
            helpers.emplace_back(rows, top(started), top(started + 1));
    } catch (const std::system_error &) {
        // The bands no thread took are done here.
    }
    rows(0, top(1));
    for (int band = started; band < bands; ++band)
        rows(top(band), top(band + 1));
    for (std::thread &helper : helpers)
        helper.join();
}

// A premultiplied ARGB32 or RGBA64 image as RGBA8888 (unpremultiply.h), an ARGB32 one in its
// own memory; null when memory runs out.
QImage unpremultiplied(QImage image)
{
    const qint64 pixels = qint64(image.width()) * image.height();
    const int width = image.width();
    if (image.format() == QImage::Format_ARGB32_Premultiplied) {
        // Detached once, before the threads write.
        uint8_t *bits = image.bits();
        if (!bits)
            return QImage();
        const qsizetype stride = image.bytesPerLine();
        inBands(image.height(), pixels, [=](int first, int end) {
            for (qsizetype y = first; y < end; ++y)
                unpremultiplyArgb32(bits + y * stride, bits + y * stride, width);
        });
        image.reinterpretAsFormat(QImage::Format_RGBA8888);
        return image;
    }
    QImage plain(image.size(), QImage::Format_RGBA8888);
    uint8_t *out = plain.bits();
    if (!out)
        return QImage();
    const uint8_t *in = image.constBits();
    const qsizetype inStride = image.bytesPerLine();
    const qsizetype outStride = plain.bytesPerLine();
    inBands(image.height(), pixels, [=](int first, int end) {
        for (qsizetype y = first; y < end; ++y)
            unpremultiplyRgba64(reinterpret_cast<const uint16_t *>(in + y * inStride), out + y * outStride,
                                width);
    });
    return plain;
}

} // namespace

QImage finishedImage(QImage pixels, QSize size, PixelFormat format)
{
    QImage image = std::move(pixels);
    const QImage::Format target = qImageFormatOf(format);
    if (!image.isNull() && image.size() != size) {
        image = image.format() == QImage::Format_RGBA8888
                    ? scaledPremultiplied(image, size)
                    : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.isNull() || image.format() == target)
        return image;
    // Plain alpha from premultiplied pixels the same on every processor.
    if (target == QImage::Format_RGBA8888 && (image.format() == QImage::Format_ARGB32_Premultiplied ||
                                              image.format() == QImage::Format_RGBA64_Premultiplied))
        return unpremultiplied(std::move(image));
    return image.convertToFormat(target);
}

QImage imageOf(DecodedPicture picture)
{
    PixelBuffer &pixels = picture.pixels;
    if (pixels.isNull())
        return QImage();
    const QSize size = pixels.size();
    const qsizetype stride = pixels.stride();
    const QImage::Format format = qImageFormatOf(pixels.format());
    auto memory = std::make_unique<PixelBuffer::Memory>(pixels.take());
    uint8_t *data = memory->data;
    const QImage wrapped(
        data, size.width(), size.height(), stride, format,
        [](void *held) {
            std::unique_ptr<PixelBuffer::Memory> memory(static_cast<PixelBuffer::Memory *>(held));
            if (memory->release)
                memory->release();
        },
        memory.get());
    if (wrapped.isNull()) {
        if (memory->release)
            memory->release();
        return QImage();
    }
    memory.release();
    return finishedImage(wrapped, picture.size, picture.format);
}
