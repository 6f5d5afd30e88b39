#include "pictureshrink.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// Rows of the picture converted to 32 bits at a time.
constexpr int bandRows = 64;

// An RGB888 picture scaled across a band of rows at a time, each converted to RGB32 in one
// small buffer (libyuv's ARGB is QImage's 32-bit layout on little-endian machines, its RAW
// bytes in the order R, G, B), then down the columns: no full-size copy is made. The first
// pass rounds to 8 bits once more; with premultiplied alpha that can make two levels.
QImage shrunkInBands(const QImage &picture, QSize size)
{
    QImage across(size.width(), picture.height(), QImage::Format_RGB32);
    QImage band(picture.width(), std::min(bandRows, picture.height()), QImage::Format_RGB32);
    if (across.isNull() || band.isNull())
        return QImage();
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        if (libyuv::RAWToARGB(picture.constScanLine(top), int(picture.bytesPerLine()), band.bits(),
                              int(band.bytesPerLine()), picture.width(), rows) != 0)
            return QImage();
        const QImage part =
            QImage(band.constBits(), band.width(), rows, band.bytesPerLine(), QImage::Format_RGB32)
                .scaled(size.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (part.isNull())
            return QImage();
        for (int y = 0; y < rows; ++y)
            std::memcpy(across.scanLine(top + y), part.constScanLine(y), size_t(size.width()) * 4);
    }
    return across.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An RGBA8888 picture made premultiplied ARGB32 in place when no other image shares its
// pixels (libyuv's ABGR bytes are in the order R, G, B, A; both steps work in place).
QImage premultiplied(QImage picture)
{
    uchar *pixels = picture.bits();
    const int stride = int(picture.bytesPerLine());
    if (!pixels ||
        libyuv::ABGRToARGB(pixels, stride, pixels, stride, picture.width(), picture.height()) != 0 ||
        libyuv::ARGBAttenuate(pixels, stride, pixels, stride, picture.width(), picture.height()) != 0 ||
        !picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied))
        return QImage();
    return picture;
}
#endif

} // namespace

bool shrinksByAveraging(QSize from, QSize to)
{
    return !to.isEmpty() &&
           (qint64(to.width()) * 2 < from.width() || qint64(to.height()) * 2 < from.height());
}

QImage shrunkPicture(QImage picture, QSize size, QImage::Format format)
{
    if (picture.isNull() || size.isEmpty())
        return QImage();
    QImage shrunk;
    if (!shrinksByAveraging(picture.size(), size)) {
        shrunk = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        switch (picture.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_RGBX8888:
            shrunk = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            break;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        case QImage::Format_RGB888:
            shrunk = shrunkInBands(picture, size);
            break;
        case QImage::Format_RGBA8888:
            shrunk = premultiplied(std::move(picture))
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            break;
#endif
        default:
            shrunk = picture
                         .convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32)
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            break;
        }
    }
    return shrunk.isNull() ? shrunk : shrunk.convertToFormat(format);
}
