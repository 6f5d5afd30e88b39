#pragma once

// A bound, non-owning view of an fb_image: plane pointers derived, never freed.
// Views made by offset() describe a sub-rectangle of the image they came from.

#include "fb_image.h"

namespace fb {

class ImageView
{
public:
    ImageView() = default;
    // Binds a private copy of the record; status() reports a refused layout.
    explicit ImageView(const fb_image &image);

    int status() const { return m_status; }
    const fb_image &record() const { return m_image; }
    // Mutable access for functions that write pixels through the record.
    fb_image *writable() { return &m_image; }
    int width() const { return m_image.width; }
    int height() const { return m_image.height; }

    // The view whose pixel (0, 0) is this view's (x, y), width × height large.
    ImageView offset(int x, int y, int width, int height) const;
    uint32_t pixel(int x, int y) const { return fb_image_get_pixel(&m_image, x, y); }

private:
    fb_image m_image{};
    int m_status = FB_OK;
};

} // namespace fb
