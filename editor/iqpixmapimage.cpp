#include "iqpixmapimage.h"

#include "iqlargeblock.h"
#include "iqparallel.h"

#include <QPixmap>

#include <libyuv.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kRowsPerTask = 64;

} // namespace

QImage::Format opaquePixmapFormat()
{
    QImage probe(1, 1, QImage::Format_BGR888);
    probe.fill(Qt::black);
    return QPixmap::fromImage(probe).toImage().format();
}

QImage pixmapReadyImage(const QImage &image, QImage::Format pixmapFormat)
{
    const QImage::Format format = image.format();
    if (pixmapFormat != QImage::Format_RGB32 || image.isNull() ||
        (format != QImage::Format_BGR888 && format != QImage::Format_ARGB32))
        return QImage();
    QImage ready = largeImage(image.size(), QImage::Format_RGB32);
    if (ready.isNull())
        return ready;
    ready.setDotsPerMeterX(image.dotsPerMeterX());
    ready.setDotsPerMeterY(image.dotsPerMeterY());
    ready.setDevicePixelRatio(image.devicePixelRatio());
    const int width = image.width();
    uchar *bits = ready.bits();
    const qsizetype stride = ready.bytesPerLine();
    std::atomic<bool> translucent{false};
    parallelRanges(image.height(), kRowsPerTask, [&](int begin, int end) {
        uchar *rows = bits + begin * stride;
        if (format == QImage::Format_BGR888) {
            libyuv::RGB24ToARGB(image.constScanLine(begin), int(image.bytesPerLine()), rows, int(stride), width,
                                end - begin);
            return;
        }
        // An opaque ARGB32 picture is kept byte for byte as RGB32.
        for (int y = begin; y < end && !translucent.load(std::memory_order_relaxed); ++y) {
            const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            quint32 all = 0xff000000u;
            for (int x = 0; x < width; ++x)
                all &= src[x];
            if ((all & 0xff000000u) != 0xff000000u)
                translucent.store(true, std::memory_order_relaxed);
            std::memcpy(bits + y * stride, src, size_t(width) * 4);
        }
    });
    if (translucent.load())
        return QImage();
    return ready;
}
