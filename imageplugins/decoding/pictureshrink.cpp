#include "pictureshrink.h"

#include "smoothscale.h"
#include "unpremultiply.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <utility>

namespace {

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// Rows of the picture converted to 32 bits at a time.
constexpr int bandRows = 64;

// An RGB888 picture scaled across a band of rows at a time, each converted to RGB32 in one
// small buffer (libyuv's ARGB is RGB32's layout on little-endian machines, its RAW bytes in
// the order R, G, B), then down the columns: no full-size copy is made. The first pass
// rounds to 8 bits once more; with premultiplied alpha that can make two levels.
PixelBuffer shrunkInBands(const PixelBuffer &picture, QSize size, const PixelBuffer::Allocator &allocator)
{
    PixelBuffer across(QSize(size.width(), picture.height()), PixelFormat::Rgb32);
    PixelBuffer band(QSize(picture.width(), std::min(bandRows, picture.height())), PixelFormat::Rgb32);
    if (across.isNull() || band.isNull())
        return PixelBuffer();
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        if (libyuv::RAWToARGB(picture.constScanLine(top), int(picture.stride()), band.bits(), int(band.stride()),
                              picture.width(), rows) != 0 ||
            !smoothScale32(band.constBits(), band.width(), rows, band.stride(), across.scanLine(top), size.width(),
                           rows, across.stride(), SmoothScaleAlpha::Opaque))
            return PixelBuffer();
    }
    PixelBuffer small(size, PixelFormat::Rgb32, allocator);
    if (small.isNull() || !smoothScale32(across.constBits(), across.width(), across.height(), across.stride(),
                                         small.bits(), size.width(), size.height(), small.stride(), SmoothScaleAlpha::Opaque))
        return PixelBuffer();
    return small;
}

// An RGBA8888 picture made premultiplied ARGB32 in place (libyuv's ABGR bytes are in the order
// R, G, B, A; both steps work in place).
bool premultiply(PixelBuffer &picture)
{
    uint8_t *pixels = picture.bits();
    const int stride = int(picture.stride());
    return pixels &&
           libyuv::ABGRToARGB(pixels, stride, pixels, stride, picture.width(), picture.height()) == 0 &&
           libyuv::ARGBAttenuate(pixels, stride, pixels, stride, picture.width(), picture.height()) == 0 &&
           picture.reinterpretAs(PixelFormat::Argb32Premultiplied);
}

PixelBuffer averaged(const PixelBuffer &picture, QSize size, const PixelBuffer::Allocator &allocator)
{
    PixelBuffer small(size, picture.format(), allocator);
    if (small.isNull() ||
        !smoothScale32(picture.constBits(), picture.width(), picture.height(), picture.stride(), small.bits(),
                       size.width(), size.height(), small.stride(), picture.format() == PixelFormat::Rgb32 ? SmoothScaleAlpha::Opaque : SmoothScaleAlpha::Premultiplied))
        return PixelBuffer();
    return small;
}
#endif

} // namespace

bool shrinksByAveraging(QSize from, QSize to)
{
    return !to.isEmpty() &&
           (qint64(to.width()) * 2 < from.width() || qint64(to.height()) * 2 < from.height());
}

DecodedPicture shrunkPicture(PixelBuffer picture, QSize size, PixelFormat format,
                             const PixelBuffer::Allocator &allocator)
{
    DecodedPicture result;
    result.size = size;
    result.format = format;
    if (picture.isNull() || size.isEmpty())
        return result;
    if (picture.size() == size || !shrinksByAveraging(picture.size(), size)) {
        result.pixels = std::move(picture);
        return result;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    switch (picture.format()) {
    case PixelFormat::Rgb32:
    case PixelFormat::Argb32Premultiplied:
    case PixelFormat::Rgba8888Premultiplied:
        result.pixels = averaged(picture, size, allocator);
        break;
    case PixelFormat::Rgb888:
        result.pixels = shrunkInBands(picture, size, allocator);
        break;
    case PixelFormat::Rgba8888:
        if (premultiply(picture))
            result.pixels = averaged(picture, size, allocator);
        break;
    default:
        // The other layouts are left to Qt's scaling.
        result.pixels = std::move(picture);
        break;
    }
    // Plain alpha is delivered plain: the small picture unpremultiplied here, in integers.
    PixelBuffer &small = result.pixels;
    if (format == PixelFormat::Rgba8888 && small.format() == PixelFormat::Argb32Premultiplied) {
        for (int y = 0; y < small.height(); ++y)
            unpremultiplyArgb32(small.constScanLine(y), small.scanLine(y), small.width());
        small.reinterpretAs(PixelFormat::Rgba8888);
    }
#else
    // Qt makes every step on a big-endian machine.
    Q_UNUSED(allocator);
    result.pixels = std::move(picture);
#endif
    return result;
}
