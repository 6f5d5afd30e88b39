#pragma once

#include <QSize>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>

// Layouts of pixels, as QImage's formats of the same names hold them: RGB888 and the RGBA8888
// formats byte by byte (R, G, B, A), RGB32 and ARGB32 as 32-bit words (B, G, R, A in memory on
// little-endian machines; RGB32's fourth byte is 0xff), the 64-bit ones as four 16-bit words
// (R, G, B, A).
enum class PixelFormat : uint8_t
{
    Rgb888 = 1,
    Rgba8888 = 2,
    Rgba8888Premultiplied = 3,
    Rgb32 = 4,
    Argb32Premultiplied = 5,
    Argb32 = 6,
    Grayscale8 = 7,
    Grayscale16 = 8,
    Rgbx64 = 9,
    Rgba64 = 10,
    Rgba64Premultiplied = 11,
};

// Whether value names a PixelFormat.
bool isPixelFormat(int value);
int bytesPerPixel(PixelFormat format);
// Bytes a row of width pixels takes, rounded up to four as QImage rounds it.
qsizetype strideFor(int width, PixelFormat format);

// A picture's pixels in memory that the buffer owns: on the heap, or wherever its allocator
// puts them (memory shared with another process, for a decoding worker). Move-only.
class PixelBuffer
{
public:
    // Memory of at least the bytes asked for, and how to give it back; data is null when
    // there is none to be had.
    struct Memory
    {
        uint8_t *data = nullptr;
        std::function<void()> release;
    };
    using Allocator = std::function<Memory(size_t bytes)>;
    // Zeroed memory from the heap.
    static Allocator heap();

    PixelBuffer() = default;
    // A picture of size and format; null when the size is empty, too large or memory runs
    // out. Its contents are undefined.
    PixelBuffer(QSize size, PixelFormat format, const Allocator &allocator = heap());
    // A picture in memory that already holds it, rows stride bytes apart; null (the memory
    // released) when the size is empty or a row would not fit the stride.
    static PixelBuffer adopted(QSize size, PixelFormat format, qsizetype stride, Memory memory);
    ~PixelBuffer();
    PixelBuffer(PixelBuffer &&other) noexcept;
    PixelBuffer &operator=(PixelBuffer &&other) noexcept;
    PixelBuffer(const PixelBuffer &) = delete;
    PixelBuffer &operator=(const PixelBuffer &) = delete;

    bool isNull() const { return !m_data; }
    QSize size() const { return m_size; }
    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    PixelFormat format() const { return m_format; }
    qsizetype stride() const { return m_stride; }
    size_t byteCount() const { return size_t(m_stride) * size_t(m_size.height()); }
    uint8_t *bits() { return m_data; }
    const uint8_t *constBits() const { return m_data; }
    uint8_t *scanLine(int y) { return m_data + qsizetype(y) * m_stride; }
    const uint8_t *constScanLine(int y) const { return m_data + qsizetype(y) * m_stride; }

    // Gives the same pixels another format of as many bytes a pixel (a premultiplied picture
    // whose pixels are all opaque as a plain one, say); false for another size of pixel.
    bool reinterpretAs(PixelFormat format);

    // The memory, which the caller now releases; the buffer is null afterwards.
    Memory take();

private:
    void reset();

    uint8_t *m_data = nullptr;
    std::function<void()> m_release;
    QSize m_size;
    PixelFormat m_format = PixelFormat::Rgb888;
    qsizetype m_stride = 0;
};

// A decoded picture, and what the image reader makes of it: scaled to size with
// Qt::SmoothTransformation when it is of another size, then brought to format. A decoder
// leaves these last steps only where Qt's own scaling decides the result (a filtered
// enlargement or slight shrink), so that the image is the one Qt would make (within a level
// where alpha is made plain again, which is done in integers rather than by Qt).
struct DecodedPicture
{
    PixelBuffer pixels;
    QSize size;
    PixelFormat format = PixelFormat::Rgb888;
};
