#include "iqpixmapimage.h"

#include "iqlargeblock.h"
#include "iqparallel.h"

#include <QPixmap>

#include <libyuv.h>

#include <atomic>
#include <memory>

namespace {

constexpr int kRowsPerTask = 64;

void copyMetadata(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setDevicePixelRatio(from.devicePixelRatio());
}

// Every alpha byte of an ARGB32 image is 255.
bool isOpaque(const QImage &image)
{
    const int width = image.width();
    std::atomic<bool> translucent{false};
    parallelRanges(image.height(), kRowsPerTask, [&](int begin, int end) {
        for (int y = begin; y < end && !translucent.load(std::memory_order_relaxed); ++y) {
            const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            quint32 all = 0xff000000u;
            for (int x = 0; x < width; ++x)
                all &= src[x];
            if ((all & 0xff000000u) != 0xff000000u)
                translucent.store(true, std::memory_order_relaxed);
        }
    });
    return !translucent.load();
}

void releaseHeldImage(void *held)
{
    delete static_cast<QImage *>(held);
}

// The pixels of an opaque ARGB32 image read as RGB32, the same bytes, without a copy: the
// view holds a reference to the image, so its pixels live as long as the view and any
// copy of it (a pixmap made from it shares them too); writing to a copy detaches it.
QImage opaqueView(const QImage &image)
{
    auto held = std::make_unique<QImage>(image);
    const uchar *bits = held->constBits();
    QImage view(bits, held->width(), held->height(), held->bytesPerLine(), QImage::Format_RGB32,
                releaseHeldImage, held.get());
    if (view.isNull())
        return view;
    held.release();
    copyMetadata(image, view);
    return view;
}

} // namespace

QImage::Format opaquePixmapFormat()
{
    QImage probe(1, 1, QImage::Format_BGR888);
    probe.fill(Qt::black);
    return QPixmap::fromImage(probe).toImage().format();
}

QImage pixmapReadyImage(const QImage &image, QImage::Format pixmapFormat, QImage target)
{
    const QImage::Format format = image.format();
    if (pixmapFormat != QImage::Format_RGB32 || image.isNull() ||
        (format != QImage::Format_BGR888 && format != QImage::Format_ARGB32))
        return QImage();
    if (format == QImage::Format_ARGB32)
        return isOpaque(image) ? opaqueView(image) : QImage();
    const bool reusable =
        target.size() == image.size() && target.format() == QImage::Format_RGB32 && target.isDetached();
    QImage ready = reusable ? std::move(target) : largeImage(image.size(), QImage::Format_RGB32);
    if (ready.isNull())
        return ready;
    copyMetadata(image, ready);
    const int width = image.width();
    uchar *bits = ready.bits();
    const qsizetype stride = ready.bytesPerLine();
    parallelRanges(image.height(), kRowsPerTask, [&](int begin, int end) {
        libyuv::RGB24ToARGB(image.constScanLine(begin), int(image.bytesPerLine()), bits + begin * stride,
                            int(stride), width, end - begin);
    });
    return ready;
}
