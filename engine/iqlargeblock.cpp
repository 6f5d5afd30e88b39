/*
 * Hands out memory for pixel buffers and wraps it in images. Blocks of 8 MiB and more on Linux
 * come from posix_memalign, the others from malloc, and std::free releases both kinds. largeImage
 * computes the row stride, takes a block and ties its release to the image. touchLargeBlock writes
 * into the block, so it must run before pixels are stored there.
 */
#include "iqlargeblock.h"

#include "iqparallel.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLargeBlock = size_t(8) << 20;

} // namespace

void *allocateLargeBlock(size_t bytes)
{
    if (bytes == 0)
        return std::malloc(1);
#if defined(__linux__)
    // The upper bound keeps the rounding up to whole huge pages below from wrapping around.
    if (bytes >= kLargeBlock && bytes <= std::numeric_limits<size_t>::max() - kHugePage) {
        void *block = nullptr;
        if (posix_memalign(&block, kHugePage, bytes) != 0)
            return nullptr;
        // Advice only: without huge pages the block works all the same.
        madvise(block, (bytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
        return block;
    }
#endif
    return std::malloc(bytes);
}

void touchLargeBlock(void *block, size_t bytes)
{
    if (!block || bytes == 0)
        return;
    constexpr size_t kPage = 4096;
    constexpr size_t kChunk = size_t(1) << 22;
    // volatile keeps the compiler from dropping stores that nothing reads back.
    auto *bytesOf = static_cast<volatile unsigned char *>(block);
    // Rounded up: 9 MiB gives 3 chunks of 4 MiB, and the last range is cut back to bytes.
    const int chunks = int((bytes + kChunk - 1) / kChunk);
    parallelRanges(chunks, 1, [&](int begin, int end) {
        const size_t to = std::min(bytes, size_t(end) * kChunk);
        for (size_t at = size_t(begin) * kChunk; at < to; at += kPage)
            bytesOf[at] = 0;
    });
}

QImage largeImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
    const qint64 rowBytes = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (rowBytes > std::numeric_limits<int>::max() ||
        size_t(size.height()) > std::numeric_limits<size_t>::max() / size_t(rowBytes))
        return QImage();
    auto *block = static_cast<uchar *>(allocateLargeBlock(size_t(rowBytes) * size_t(size.height())));
    if (!block)
        return QImage();
    QImage image(
        block, size.width(), size.height(), qsizetype(rowBytes), format, [](void *info) { std::free(info); },
        block);
    // A null image has not taken over the block, so it is freed here.
    if (image.isNull())
        std::free(block);
    return image;
}
