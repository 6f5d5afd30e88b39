/*
 * Rotates images by quarter turns and makes deep copies of them, splitting the work over threads.
 * Both allocate through largeImage, return its null image on failure, and carry over the colour
 * table and resolution before copying pixels.
 */
#include "iqquarterturn.h"

#include "iqlargeblock.h"
#include "iqparallel.h"

#include <QTransform>

#include <algorithm>
#include <cstring>

namespace {

// A quarter turn reads down source columns while writing along rows; square tiles keep those reads
// within few source rows at a time.
constexpr int kTile = 64;

template <int Bpp> void turnRows(const QImage &src, QImage &dst, int turns, int rowBegin, int rowEnd)
{
    const int w = src.width();
    const int h = src.height();
    const int dw = dst.width();
    const qsizetype srcStride = src.bytesPerLine();
    const uchar *srcBits = src.constBits();
    for (int ty = rowBegin; ty < rowEnd; ty += kTile) {
        const int yEnd = std::min(rowEnd, ty + kTile);
        for (int tx = 0; tx < dw; tx += kTile) {
            const int xEnd = std::min(dw, tx + kTile);
            for (int dy = ty; dy < yEnd; ++dy) {
                uchar *d = dst.scanLine(dy) + size_t(tx) * Bpp;
                for (int dx = tx; dx < xEnd; ++dx, d += Bpp) {
                    int sx, sy;
                    // One turn is clockwise: in a 4 x 3 source, destination pixel (0, 0) comes
                    // from (0, 2), the bottom-left corner.
                    if (turns == 1) {
                        sx = dy;
                        sy = h - 1 - dx;
                    } else if (turns == 2) {
                        sx = w - 1 - dx;
                        sy = h - 1 - dy;
                    } else {
                        sx = w - 1 - dy;
                        sy = dx;
                    }
                    std::memcpy(d, srcBits + sy * srcStride + size_t(sx) * Bpp, Bpp);
                }
            }
        }
    }
}

} // namespace

QImage rotatedQuarterTurns(const QImage &image, int quarterTurns)
{
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (image.isNull() || turns == 0)
        return image;
    const int depth = image.depth();
    // turnRows moves whole pixels of 3 or 4 bytes, so other depths go through Qt.
    if (depth != 24 && depth != 32)
        return image.transformed(QTransform().rotate(turns * 90.0), Qt::SmoothTransformation);
    const QSize size = turns == 2 ? image.size() : image.size().transposed();
    QImage out = largeImage(size, image.format());
    if (out.isNull())
        return out;
    out.setColorTable(image.colorTable());
    // An odd number of turns swaps the axes, and the two resolutions with them.
    out.setDotsPerMeterX(turns == 2 ? image.dotsPerMeterX() : image.dotsPerMeterY());
    out.setDotsPerMeterY(turns == 2 ? image.dotsPerMeterY() : image.dotsPerMeterX());
    parallelRanges(size.height(), kTile, [&](int begin, int end) {
        if (depth == 32)
            turnRows<4>(image, out, turns, begin, end);
        else
            turnRows<3>(image, out, turns, begin, end);
    });
    return out;
}

void parallelMemcpy(void *dst, const void *src, size_t bytes)
{
    constexpr size_t kChunk = size_t(1) << 22;
    // Rounded up: 10 MiB makes three chunks of 4 MiB, the last cut to 2 MiB by the min below. Zero
    // bytes make no chunks.
    const int chunks = int((bytes + kChunk - 1) / kChunk);
    parallelRanges(chunks, 1, [&](int begin, int end) {
        const size_t from = size_t(begin) * kChunk;
        const size_t to = std::min(bytes, size_t(end) * kChunk);
        std::memcpy(static_cast<char *>(dst) + from, static_cast<const char *>(src) + from, to - from);
    });
}

QImage parallelCopy(const QImage &image)
{
    if (image.isNull())
        return image;
    QImage out = largeImage(image.size(), image.format());
    if (out.isNull())
        return out;
    out.setColorTable(image.colorTable());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    const size_t rowBytes = size_t(std::min(image.bytesPerLine(), out.bytesPerLine()));
    // With equal strides the image is one block, padding included. Otherwise rows go singly, at
    // the shorter stride so neither buffer is overrun.
    if (image.bytesPerLine() == out.bytesPerLine()) {
        parallelMemcpy(out.bits(), image.constBits(), size_t(image.sizeInBytes()));
    } else {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(out.scanLine(y), image.constScanLine(y), rowBytes);
    }
    return out;
}
