/*
 * Manages one heap pixel block, freed on destruction, on reallocation and when another buffer is
 * moved in.
 */
#include "fb_imagebuffer.h"

#include <utility>

namespace fb {

ImageBuffer::~ImageBuffer() { release(); }

// The source is emptied so that its destructor does not free the block taken over here.
ImageBuffer::ImageBuffer(ImageBuffer &&other) noexcept : m_image(other.m_image) { other.m_image = fb_image{}; }

ImageBuffer &ImageBuffer::operator=(ImageBuffer &&other) noexcept
{
    if (this != &other) {
        release();
        m_image = other.m_image;
        other.m_image = fb_image{};
    }
    return *this;
}

int ImageBuffer::allocate(uint32_t format, int width, int height)
{
    release();
    fb_image image{};
    const int status = fb_image_alloc(nullptr, &image, format, width, height);
    // Stored only on success; a failed allocation leaves the buffer empty.
    if (status == FB_OK)
        m_image = image;
    return status;
}

void ImageBuffer::release()
{
    fb_image_free(nullptr, &m_image);
    m_image = fb_image{};
}

} // namespace fb
