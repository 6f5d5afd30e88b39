/*
 * Turns a network run's exceptions into result codes and takes a preview image through a B, G, R
 * buffer pair and back.
 */
#include "iqnetworkrun.h"

#include "iqbgrdata.h"
#include "iqimageconversion.h"

#include <QtGlobal>

#include <cstring>
#include <exception>
#include <new>

int runNetworkGuarded(const char *tool, const std::function<void()> &body)
{
    // bad_alloc derives from std::exception, so its handler has to come first to keep its own
    // code.
    try {
        body();
        return IQNetworkOk;
    } catch (const std::bad_alloc &) {
        qWarning("%s: out of memory", tool);
        return IQNetworkOutOfMemory;
    } catch (const std::exception &e) {
        qWarning("%s: the network failed: %s", tool, e.what());
    } catch (...) {
        qWarning("%s: the network failed", tool);
    }
    return IQNetworkFailed;
}

void copyBgrRows(const uchar *src, int srcStride, uchar *dst, int dstStride, int width, int height)
{
    const size_t row = size_t(width) * 3;
    // Gapless rows of equal stride form one block; otherwise row copies leave dst's padding bytes
    // untouched.
    if (srcStride == dstStride && size_t(srcStride) == row) {
        std::memcpy(dst, src, row * size_t(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + size_t(y) * size_t(dstStride), src + size_t(y) * size_t(srcStride), row);
}

QImage processPreview(const QImage &image, const std::function<int(const IQBGRData &, IQBGRData &)> &process)
{
    if (image.isNull())
        return QImage();
    try {
        auto src = IQBGRData::create(image.width(), image.height());
        const QImage::Format f = image.format();
        const bool direct =
            f == QImage::Format_RGB888 || f == QImage::Format_BGR888 || f == QImage::Format_ARGB32;
        copyImageToBGR(direct ? image : image.convertToFormat(QImage::Format_ARGB32), src.get());
        auto dst = src->clone();
        // The returned code is ignored because dst starts as a copy of src, so a failed run shows
        // the unprocessed picture.
        process(*src, *dst);
        // Releasing src here frees its buffer before the result image is made.
        src.reset();
        return owningImage(std::move(dst));
    } catch (const std::bad_alloc &) {
        return image.copy();
    }
}
