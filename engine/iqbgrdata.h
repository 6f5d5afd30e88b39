#pragma once

#include <QImage>

#include <memory>

// Packed 8-bit pixel buffer, bytes B, G, R per pixel, rows top to bottom with no
// padding (stride = width * 3). Owns one malloc'd block.
class IQBGRData
{
public:
    IQBGRData() = default;
    virtual ~IQBGRData();

    IQBGRData(const IQBGRData &) = delete;
    IQBGRData &operator=(const IQBGRData &) = delete;

    // Uninitialised pixels. Sizes below 1 give an empty buffer (data null).
    // Throws std::bad_alloc when the block cannot be allocated.
    static std::unique_ptr<IQBGRData> create(int width, int height);

    virtual std::unique_ptr<IQBGRData> clone() const;

    int bytesPerPixel() const { return m_bytesPerPixel; }
    size_t byteCount() const { return size_t(stride) * size_t(height); }
    bool isEmpty() const { return data == nullptr; }
    QImage::Format imageFormat() const;

    uchar *data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

protected:
    explicit IQBGRData(int bytesPerPixel) : m_bytesPerPixel(bytesPerPixel) {}
    void allocate(int width, int height);
    void copyFrom(const IQBGRData &other);

private:
    int m_bytesPerPixel = 3;
};

// A view of the buffer that shares its pixels; valid while the buffer lives.
QImage borrowedImage(const IQBGRData &buffer);

// An image that takes the buffer over and deletes it with the last copy of the image.
QImage owningImage(std::unique_ptr<IQBGRData> buffer);
