/*
 * Allocates, copies and frees packed pixel blocks and shows them as QImages. create and clone both
 * go through allocate, which sets sizes and block together, so null data comes with zero sizes.
 * borrowedImage leaves the block with its buffer, while owningImage hands it to the image.
 */
#include "iqbgrdata.h"

#include "iqlargeblock.h"
#include "iqquarterturn.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

IQBGRData::~IQBGRData()
{
    std::free(data);
}

std::unique_ptr<IQBGRData> IQBGRData::create(int width, int height)
{
    std::unique_ptr<IQBGRData> buffer(new IQBGRData(3));
    buffer->allocate(width, height);
    return buffer;
}

std::unique_ptr<IQBGRData> IQBGRData::clone() const
{
    std::unique_ptr<IQBGRData> copy(new IQBGRData(m_bytesPerPixel));
    copy->copyFrom(*this);
    return copy;
}

QImage::Format IQBGRData::imageFormat() const
{
    return m_bytesPerPixel == 4 ? QImage::Format_ARGB32 : QImage::Format_BGR888;
}

void IQBGRData::allocate(int w, int h)
{
    std::free(data);
    data = nullptr;
    width = height = stride = 0;
    if (w <= 0 || h <= 0)
        return;
    // stride is an int, so a row must fit one: 800,000,000 pixels at 3 bytes make 2,400,000,000,
    // above 2,147,483,647, and throw. The height is tested by division because the product could
    // wrap.
    const size_t rowBytes = size_t(w) * size_t(m_bytesPerPixel);
    if (rowBytes > size_t(std::numeric_limits<int>::max()) ||
        size_t(h) > std::numeric_limits<size_t>::max() / rowBytes)
        throw std::bad_alloc();
    data = static_cast<uchar *>(allocateLargeBlock(rowBytes * size_t(h)));
    if (!data)
        throw std::bad_alloc();
    width = w;
    height = h;
    stride = int(rowBytes);
}

// other must be a different buffer with the same bytes per pixel: allocate frees this block first,
// and byteCount is the new block's.
void IQBGRData::copyFrom(const IQBGRData &other)
{
    allocate(other.width, other.height);
    if (data)
        parallelMemcpy(data, other.data, byteCount());
}

QImage borrowedImage(const IQBGRData &buffer)
{
    if (buffer.isEmpty())
        return QImage();
    // Without the stride QImage would assume rows padded to 4 bytes: 5 BGR pixels take 15 bytes
    // here, not 16.
    return QImage(buffer.data, buffer.width, buffer.height, buffer.stride, buffer.imageFormat());
}

QImage owningImage(std::unique_ptr<IQBGRData> buffer)
{
    if (!buffer || buffer->isEmpty())
        return QImage();
    IQBGRData *raw = buffer.get();
    QImage image(
        raw->data, raw->width, raw->height, raw->stride, raw->imageFormat(),
        [](void *info) { delete static_cast<IQBGRData *>(info); }, raw);
    if (!image.isNull())
        buffer.release(); // the image's clean-up function owns it now
    return image;
}
