#pragma once

// building.jpg enlarged, with two faces for the stand-in face network: it sees a face
// where a 32 × 32 cell of its 640 × 640 input has a mean red of about 88 % or more, so
// the photo is dimmed to 84 % (a white wall would be a face) and two cells far apart are
// painted full red. Both sides of size must be multiples of 640.

#include <QImage>
#include <QImageReader>
#include <QPoint>
#include <QSize>

#include <algorithm>
#include <cstdint>

inline QImage standInFacesPhoto(QSize size)
{
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    reader.setAutoTransform(true);
    QImage image = reader.read()
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(qRed(row[x]) * 215 / 255, qGreen(row[x]) * 215 / 255, qBlue(row[x]) * 215 / 255);
    }
    // Cells (row 5, column 4) and (row 12, column 14) of the 20 × 20 grid.
    const int cellW = image.width() / 20;
    const int cellH = image.height() / 20;
    for (const QPoint cell : {QPoint(4, 5), QPoint(14, 12)}) {
        for (int y = cell.y() * cellH; y < (cell.y() + 1) * cellH; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = cell.x() * cellW; x < (cell.x() + 1) * cellW; ++x)
                row[x] = qRgb(255, 0, 0);
        }
    }
    return image;
}

// building.jpg enlarged to size as RGB888 with a sensor's grain, so that the enlargement codes
// like a photograph rather than a smooth painting.
inline QImage grainyPhoto(QSize size)
{
    QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"));
    reader.setAutoTransform(true);
    QImage photo = reader.read()
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y) {
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < photo.width() * 3; ++x) {
            const int grain = int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28) - 8;
            row[x] = uchar(std::clamp(int(row[x]) + grain / 2, 0, 255));
        }
    }
    return photo;
}
