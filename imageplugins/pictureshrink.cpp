#include "pictureshrink.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

QImage shrunkPicture(const QImage &picture, QSize size, QImage::Format format)
{
    if (picture.isNull() || size.isEmpty())
        return QImage();
    QImage fast;
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
        fast = picture;
        break;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // libyuv's ARGB is QImage's 32-bit layout on little-endian machines, its RAW bytes in
    // the order R, G, B and its ABGR bytes in the order R, G, B, A.
    case QImage::Format_RGB888:
        fast = QImage(picture.size(), QImage::Format_RGB32);
        if (fast.isNull() ||
            libyuv::RAWToARGB(picture.constBits(), int(picture.bytesPerLine()), fast.bits(),
                              int(fast.bytesPerLine()), picture.width(), picture.height()) != 0)
            return QImage();
        break;
    case QImage::Format_RGBA8888:
        fast = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
        if (fast.isNull() ||
            libyuv::ABGRToARGB(picture.constBits(), int(picture.bytesPerLine()), fast.bits(),
                               int(fast.bytesPerLine()), picture.width(), picture.height()) != 0 ||
            libyuv::ARGBAttenuate(fast.constBits(), int(fast.bytesPerLine()), fast.bits(),
                                  int(fast.bytesPerLine()), fast.width(), fast.height()) != 0)
            return QImage();
        break;
#endif
    default:
        fast = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
        break;
    }
    if (fast.isNull())
        return QImage();
    const QImage shrunk = fast.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return shrunk.isNull() ? shrunk : shrunk.convertToFormat(format);
}
