#pragma once

// Owning C++ holder of an fb_image pixel block. The record it keeps is never bound,
// so its `data` field always names the allocation; code that needs plane pointers
// takes a view. Not copyable; one thread at a time.

#include "fb_image.h"
#include "fb_imageview.h"

namespace fb {

class ImageBuffer
{
public:
    ImageBuffer() = default;
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer &) = delete;
    ImageBuffer &operator=(const ImageBuffer &) = delete;
    ImageBuffer(ImageBuffer &&other) noexcept;
    ImageBuffer &operator=(ImageBuffer &&other) noexcept;

    // Releases any block held and allocates a new one (fb_image_alloc's statuses).
    int allocate(uint32_t format, int width, int height);
    void release();

    bool isNull() const { return m_image.data == nullptr; }
    // The unbound record: hand it to functions that take a const fb_image.
    const fb_image &record() const { return m_image; }
    // A bound view over the whole block.
    ImageView view() const { return ImageView(m_image); }

private:
    fb_image m_image{};
};

} // namespace fb
