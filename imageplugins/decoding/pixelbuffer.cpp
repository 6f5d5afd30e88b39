/*
 * Ties a picture's memory to the function that releases it, and works out row and buffer sizes for
 * each format. A buffer gets its memory from an allocator in the constructor or from the caller in
 * adopted; either way, memory that is refused is released at once. After that the release function
 * travels with the data through moves and take, so that only the current holder runs it, in reset.
 */
#include "pixelbuffer.h"

#include <cstdlib>
#include <limits>
#include <utility>

bool isPixelFormat(int value)
{
    // Relies on the enumerators' order: a format numbered outside these two is refused.
    return value >= int(PixelFormat::Rgb888) && value <= int(PixelFormat::Rgba64Premultiplied);
}

int bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Rgb888:
        return 3;
    case PixelFormat::Grayscale8:
        return 1;
    case PixelFormat::Grayscale16:
        return 2;
    case PixelFormat::Rgbx64:
    case PixelFormat::Rgba64:
    case PixelFormat::Rgba64Premultiplied:
        return 8;
    default:
        return 4;
    }
}

qsizetype strideFor(int width, PixelFormat format)
{
    // Rounded up to a multiple of 4 bytes: 5 pixels of Rgb888 take 15 bytes, and (15 + 3) / 4 * 4
    // gives 16.
    return (qsizetype(width) * bytesPerPixel(format) + 3) / 4 * 4;
}

PixelBuffer::Allocator PixelBuffer::heap()
{
    return [](size_t bytes) {
        Memory memory;
        memory.data = static_cast<uint8_t *>(std::calloc(bytes, 1));
        uint8_t *data = memory.data;
        memory.release = [data] { std::free(data); };
        return memory;
    };
}

PixelBuffer::PixelBuffer(QSize size, PixelFormat format, const Allocator &allocator)
{
    // The sides a QImage can have, and a byte count that fits a signed size.
    constexpr qint64 maxSide = 1 << 20;
    if (size.isEmpty() || size.width() > maxSide || size.height() > maxSide)
        return;
    const qsizetype stride = strideFor(size.width(), format);
    // Cannot overflow itself: with sides of at most 2^20 and 8 bytes a pixel, the product is at
    // most 2^43.
    if (qint64(stride) * size.height() > std::numeric_limits<qsizetype>::max() / 2)
        return;
    Memory memory = allocator(size_t(stride) * size_t(size.height()));
    if (!memory.data) {
        if (memory.release)
            memory.release();
        return;
    }
    m_data = memory.data;
    m_release = std::move(memory.release);
    m_size = size;
    m_format = format;
    m_stride = stride;
}

PixelBuffer PixelBuffer::adopted(QSize size, PixelFormat format, qsizetype stride, Memory memory)
{
    PixelBuffer picture;
    // The stride need only hold a row's pixels; unlike strideFor's, it may be no multiple of 4.
    if (!memory.data || size.isEmpty() || stride < qsizetype(size.width()) * bytesPerPixel(format)) {
        if (memory.release)
            memory.release();
        return picture;
    }
    picture.m_data = memory.data;
    picture.m_release = std::move(memory.release);
    picture.m_size = size;
    picture.m_format = format;
    picture.m_stride = stride;
    return picture;
}

PixelBuffer::~PixelBuffer()
{
    reset();
}

PixelBuffer::PixelBuffer(PixelBuffer &&other) noexcept
{
    *this = std::move(other);
}

PixelBuffer &PixelBuffer::operator=(PixelBuffer &&other) noexcept
{
    // Without this check, a self-move would release the pixels it is meant to keep.
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_release = std::exchange(other.m_release, {});
        m_size = std::exchange(other.m_size, QSize());
        m_format = other.m_format;
        m_stride = std::exchange(other.m_stride, 0);
    }
    return *this;
}

bool PixelBuffer::reinterpretAs(PixelFormat format)
{
    // An equal pixel size keeps the stride and dimensions true; the bytes stay as they are, so
    // converting them is up to the caller.
    if (bytesPerPixel(format) != bytesPerPixel(m_format))
        return false;
    m_format = format;
    return true;
}

PixelBuffer::Memory PixelBuffer::take()
{
    // With m_release emptied the destructor frees nothing, and the caller must run the returned
    // release.
    Memory memory{std::exchange(m_data, nullptr), std::exchange(m_release, {})};
    m_size = QSize();
    m_stride = 0;
    return memory;
}

void PixelBuffer::reset()
{
    if (m_release)
        m_release();
    // Cleared so that a second reset, such as the destructor's, does not release again.
    m_release = {};
    m_data = nullptr;
    m_size = QSize();
    m_stride = 0;
}
