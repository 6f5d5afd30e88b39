/*
 * Binds a private copy of an image record and derives sub-rectangle views from it.
 */
#include "fb_imageview.h"

#include <cassert>

namespace fb {

ImageView::ImageView(const fb_image &image) : m_image(image) { m_status = fb_image_bind_planes(&m_image); }

ImageView ImageView::offset(int x, int y, int width, int height) const
{
    assert(x >= 0 && y >= 0 && x + width <= m_image.width && y + height <= m_image.height);
    ImageView v(*this);
    // A view that failed to bind passes its status on unshifted.
    if (v.m_status == FB_OK)
        v.m_status = fb_image_offset(&v.m_image, x, y);
    v.m_image.width = width;
    v.m_image.height = height;
    return v;
}

} // namespace fb
