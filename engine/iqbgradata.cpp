/*
 * Makes four-byte pixel buffers, new or cloned, through the allocation and copying inherited from
 * IQBGRData.
 */
#include "iqbgradata.h"

std::unique_ptr<IQBGRAData> IQBGRAData::create(int width, int height)
{
    auto buffer = std::make_unique<IQBGRAData>();
    buffer->allocate(width, height);
    return buffer;
}

std::unique_ptr<IQBGRData> IQBGRAData::clone() const
{
    auto copy = std::make_unique<IQBGRAData>();
    copy->copyFrom(*this);
    return copy;
}
