#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

namespace browsertest {

// A picture whose left half is red and right half blue, so that a turn shows.
inline QImage halvesImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(Qt::blue));
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width / 2; ++x)
            row[x] = qRgb(255, 0, 0);
    }
    return image;
}

// The bytes of a JPEG with an Exif orientation tag (1 to 8) written after its start marker.
inline QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // APP1 "Exif": big-endian TIFF header and one IFD entry, tag 0x0112 SHORT.
    const char tiff[] = {'M',
                         'M',
                         0,
                         42,
                         0,
                         0,
                         0,
                         8,
                         0,
                         1,
                         0x01,
                         0x12,
                         0,
                         3,
                         0,
                         0,
                         0,
                         1,
                         char(orientation >> 8),
                         char(orientation & 0xff),
                         0,
                         0,
                         0,
                         0,
                         0,
                         0};
    QByteArray app1("\xff\xe1", 2);
    const int length = 2 + 6 + int(sizeof(tiff));
    app1.append(char(length >> 8)).append(char(length & 0xff));
    app1.append("Exif\0\0", 6).append(tiff, sizeof(tiff));
    QByteArray out = jpeg;
    out.insert(2, app1);
    return out;
}

inline QByteArray jpegBytes(const QImage &image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace browsertest
