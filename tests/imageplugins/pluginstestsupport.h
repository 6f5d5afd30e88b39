#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QString>

#include <memory>

namespace pluginstest {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An opaque picture with smooth colour ramps, which survives chroma subsampling.
inline QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb(40 + x * 160 / width, 200 - y * 150 / height, 90 + (x + y) * 60 / (width + height)));
    return image;
}

// Reads data with a handler of the given type, with an optional scaled size.
template <typename Handler>
bool readWith(const QByteArray &data, QImage *image, const QSize &scaled = QSize())
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    Handler handler;
    handler.setDevice(&buffer);
    if (scaled.isValid())
        handler.setOption(QImageIOHandler::ScaledSize, scaled);
    return handler.read(image);
}

// Reads a file through Qt's reader, with automatic orientation on or off.
inline QImage readerImage(const QString &path, bool autoTransform)
{
    QImageReader reader(path);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

} // namespace pluginstest
