#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imagefixtures.h"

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

// A one-frame 1 x 1 GIF.
inline QByteArray gifBytes()
{
    static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                        0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                        0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return QByteArray(reinterpret_cast<const char *>(gif), sizeof(gif));
}

// Applies exiv2 modify commands ("set Exif.Image.Make Canon") to a file in place; empty on
// success, else the tool's complaint.
inline QString setExif(const QString &path, const QStringList &commands)
{
    QStringList arguments;
    for (const QString &command : commands)
        arguments << QStringLiteral("-M") << command;
    return testutil::runTool(QStringLiteral("exiv2"), arguments << path);
}

// Overwrites the byte-order mark of a JPEG's Exif block, which makes Exiv2 throw while the
// picture itself still decodes. False when the file has no Exif block.
inline bool damageExifByteOrder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const int tiff = bytes.indexOf(QByteArray("Exif\0\0", 6));
    if (tiff < 0)
        return false;
    bytes[tiff + 6] = 'X';
    bytes[tiff + 7] = 'X';
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace browsertest
