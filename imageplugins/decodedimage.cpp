#include "decodedimage.h"

#include <memory>
#include <utility>

QImage::Format qImageFormatOf(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb888:
        return QImage::Format_RGB888;
    case PixelFormat::Rgba8888:
        return QImage::Format_RGBA8888;
    case PixelFormat::Rgba8888Premultiplied:
        return QImage::Format_RGBA8888_Premultiplied;
    case PixelFormat::Rgb32:
        return QImage::Format_RGB32;
    case PixelFormat::Argb32Premultiplied:
        return QImage::Format_ARGB32_Premultiplied;
    }
    return QImage::Format_Invalid;
}

QImage finishedImage(QImage pixels, QSize size, PixelFormat format)
{
    QImage image = std::move(pixels);
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.isNull() && image.format() != qImageFormatOf(format))
        image = image.convertToFormat(qImageFormatOf(format));
    return image;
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
