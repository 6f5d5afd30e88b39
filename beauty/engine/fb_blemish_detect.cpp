/*
 * Finds blemish candidates on faces and leaves them in a reduced-size map. fb_blemish_detect joins
 * the search rectangles of the faces, samples the image's luma at work size and builds a skin
 * plane from the face mask, minus areas drawn around the key points. Edge detection on luma and
 * skin feeds a spot score, whose map is then grown and filtered in place. The steps share their
 * planes and one point buffer, so their order matters. Work planes are freed on every return path
 * by their owners, while the map and gradient go to the caller.
 */
#include "fb_blemish_detect.h"

#include "fb_blemish_draw.h"
#include "fb_blemish_edges.h"
#include "fb_blemish_fill.h"
#include "fb_blemish_score.h"
#include "fb_blemish_steps.h"
#include "fb_imageview.h"

#include <algorithm>
#include <cstring>

namespace {

// An 8-bit work plane released with its owner.
class WorkPlane
{
public:
    explicit WorkPlane(void *mem) : m_mem(mem) {}
    // Also runs for a plane that was never allocated, such as the crop of a tiny search area, so
    // fb_mask_free has to accept a zeroed plane.
    ~WorkPlane() { fb_mask_free(m_mem, &m_plane); }
    WorkPlane(const WorkPlane &) = delete;
    WorkPlane &operator=(const WorkPlane &) = delete;

    bool allocate(int width, int height) { return fb_mask_alloc(m_mem, &m_plane, width, height) == FB_OK; }
    fb_mask *get() { return &m_plane; }
    uint8_t *data() { return m_plane.data; }
    int pitch() const { return m_plane.pitch; }

private:
    void *m_mem;
    fb_mask m_plane{};
};

class PointBuffer
{
public:
    // Room for at least one point is requested, so that a capacity of 0 still gives a valid buffer
    // and a null pointer means failure. A 7 x 9 work area asks for 63 / 64 = 0 points and passes.
    // A negative capacity or a size beyond INT32_MAX fails.
    PointBuffer(void *mem, int64_t capacity) : m_mem(mem)
    {
        const int64_t bytes = std::max<int64_t>(capacity, 1) * int64_t(sizeof(fk_point));
        if (capacity >= 0 && bytes <= INT32_MAX)
            m_points = static_cast<fk_point *>(fb_mem_alloc(mem, int(bytes)));
        if (m_points)
            m_capacity = int(capacity);
    }
    ~PointBuffer() { fb_mem_free(m_mem, m_points); }
    PointBuffer(const PointBuffer &) = delete;
    PointBuffer &operator=(const PointBuffer &) = delete;

    bool isValid() const { return m_points != nullptr; }
    fk_point *data() { return m_points; }
    int capacity() const { return m_capacity; }

private:
    void *m_mem;
    fk_point *m_points = nullptr;
    int m_capacity = 0;
};

// Formats not given a case of their own in fb_luma_sample are read there as one luma byte per
// pixel in plane 0; a format added here must fit that or get its own case.
bool readsLuma(uint32_t format)
{
    switch (format) {
    case FB_FMT_I444:
    case FB_FMT_I422:
    case FB_FMT_NV16:
    case FB_FMT_I420:
    case FB_FMT_NV12:
    case FB_FMT_NV21:
    case FB_FMT_YUYV:
    case FB_FMT_UYVY:
    case FB_FMT_YVYU_REV:
        return true;
    default:
        return false;
    }
}

// The pitch is counted in elements of T, not bytes, and is written even when the allocation fails.
// The size is computed in 64 bits and refused beyond INT32_MAX, as the allocator takes an int.
template <typename T> T *allocatePlane(void *mem, int width, int height, int32_t *pitch)
{
    const int p = fb_align4(width);
    const int64_t bytes = int64_t(p) * height * int64_t(sizeof(T));
    T *data = bytes > 0 && bytes <= INT32_MAX ? static_cast<T *>(fb_mem_calloc(mem, int(bytes))) : nullptr;
    *pitch = p;
    return data;
}

} // namespace

// Nearest-neighbour sampling with 16.16 fixed-point steps. A view 10 wide sampled to 4 has a step
// of 2.5 and reads columns 0, 2, 5 and 7. The step is rounded down, so the last index stays below
// the view's size. An empty view or output returns FB_OK with nothing written.
int fb_luma_sample(const fb_image *image, const fb_rect *view, uint8_t *out, int outPitch, int width, int height)
{
    if (!image || !view || !out)
        return FB_ERR_NULL;
    if (!readsLuma(image->format))
        return FB_ERR_FORMAT;
    const int vw = view->right - view->left, vh = view->bottom - view->top;
    if (width < 1 || height < 1 || vw < 1 || vh < 1)
        return FB_OK;
    const fb::ImageView whole(*image);
    if (whole.status() != FB_OK)
        return FB_ERR_FORMAT;
    const fb::ImageView v = whole.offset(view->left, view->top, vw, vh);
    if (v.status() != FB_OK)
        return FB_ERR_FORMAT;
    const fb_image &r = v.record();
    const int64_t stepX = (int64_t(vw) << 16) / width, stepY = (int64_t(vh) << 16) / height;
    for (int k = 0; k < height; ++k) {
        const int sy = int((k * stepY) >> 16);
        uint8_t *o = out + ptrdiff_t(k) * outPitch;
        switch (r.format) {
        case FB_FMT_YUYV:
        case FB_FMT_UYVY: {
            // Packed 4:2:2 has a luma byte at every second position: the even ones in YUYV, the
            // odd ones in UYVY.
            const uint8_t *src = r.data + ptrdiff_t(sy) * r.pitch[0] + (r.format == FB_FMT_UYVY ? 1 : 0);
            for (int x = 0; x < width; ++x)
                o[x] = src[2 * ((x * stepX) >> 16)];
            break;
        }
        case FB_FMT_YVYU_REV:
            for (int x = 0; x < width; ++x)
                o[x] = uint8_t(fb_image_get_pixel(&r, int((x * stepX) >> 16), sy) >> 16);
            break;
        default: {
            const uint8_t *src = r.plane[0] + ptrdiff_t(sy) * r.pitch[0];
            for (int x = 0; x < width; ++x)
                o[x] = src[(x * stepX) >> 16];
            break;
        }
        }
    }
    return FB_OK;
}

// The search area covers all faces, but orientation, work ratio and key points come from the first
// one only. FB_OK may come with an empty result when there is nothing to search, so callers must
// check the map pointer.
int fb_blemish_detect(void *mem, const fb_image *image, const fb_mask *faceMask, const fb_rect *faces,
                      const fb_blemish_points *points, int count, fb_blemish_map *out)
{
    // Tested before out is cleared: on this error a non-null out keeps its old contents.
    if (count < 1 || !image || !faceMask || !faces || !points || !out)
        return FB_ERR_NULL;
    *out = fb_blemish_map{};
    if (!faceMask->data || faceMask->width < 1 || faceMask->height < 1)
        return FB_ERR_NULL;

    const int code = fb_blemish_orientation(&points[0]);
    // Image pixels per mask pixel, taken from the widths and used for both axes: an image 1920
    // wide with a mask 480 wide gives 4.
    const int scale = std::max(image->width / faceMask->width, 1);
    fb_rect search;
    fb_blemish_search_rect(&faces[0], image->width, image->height, scale, &search);
    for (int i = 1; i < count; ++i) {
        fb_rect other;
        fb_blemish_search_rect(&faces[i], image->width, image->height, scale, &other);
        fb_rect_union(&search, &search, &other);
    }
    const int32_t ratio = fb_blemish_work_ratio(&faces[0]);
    int32_t ww = 0, wh = 0;
    fb_blemish_work_size(&search, ratio, &ww, &wh);
    if (ratio <= 0 || ww < 1 || wh < 1)
        return FB_OK;
    if (!readsLuma(image->format))
        return FB_ERR_FORMAT;
    const int sw = search.right - search.left, sh = search.bottom - search.top;

    out->ratio = ratio;
    out->search = search;
    out->width = ww;
    out->height = wh;
    // From here on out owns these planes. A later error does not release them, so the caller has
    // to do so on failure as well.
    out->map = allocatePlane<uint8_t>(mem, ww, wh, &out->map_pitch);
    out->gradient = allocatePlane<uint16_t>(mem, ww, wh, &out->gradient_pitch);
    if (!out->map || !out->gradient)
        return FB_ERR_MEMORY;

    // Face-mask crop at mask scale: 255 where the mask exceeds 50.
    WorkPlane crop(mem);
    const int cw = sw / scale, ch = sh / scale;
    if (cw > 0 && ch > 0) {
        if (!crop.allocate(cw, ch))
            return FB_ERR_MEMORY;
        const int mx = search.left / scale, my = search.top / scale;
        for (int y = 0; y < ch; ++y) {
            uint8_t *d = crop.data() + ptrdiff_t(y) * crop.pitch();
            const int sy = my + y;
            if (sy < 0 || sy >= faceMask->height)
                continue;
            const uint8_t *s = faceMask->data + ptrdiff_t(sy) * faceMask->pitch;
            for (int x = 0; x < cw; ++x) {
                const int sx = mx + x;
                d[x] = sx >= 0 && sx < faceMask->width && s[sx] > 50 ? 255 : 0;
            }
        }
    }

    WorkPlane luma(mem), skin(mem), strong(mem), edges(mem);
    if (!luma.allocate(ww, wh) || !skin.allocate(ww, wh) || !strong.allocate(ww, wh) || !edges.allocate(ww, wh))
        return FB_ERR_MEMORY;
    int status = fb_luma_sample(image, &search, luma.data(), luma.pitch(), ww, wh);
    if (status != FB_OK)
        return status;
    // Nearest-neighbour scaling keeps the plane at 0 and 255, with no values in between.
    if (cw > 0 && ch > 0)
        fb_mask_resize_nearest(crop.data(), crop.pitch(), cw, ch, skin.data(), skin.pitch(), ww, wh);

    // Key points at work scale, both axes by the horizontal factor.
    const bool hasPoints = points[0].points && points[0].count >= FB_BLEMISH_KEYPOINTS;
    fk_point work[FB_BLEMISH_KEYPOINTS] = {};
    if (hasPoints) {
        for (int i = 0; i < FB_BLEMISH_KEYPOINTS; ++i) {
            const fk_point &p = points[0].points[i];
            // With search.left 100, sw 800 and ww 200, x = 500 becomes 400 * 200 / 800 = 100. The
            // product is formed in 64 bits so that it cannot overflow an int.
            work[i].x = int32_t((int64_t(p.x) - search.left) * ww / sw);
            work[i].y = int32_t((int64_t(p.y) - search.top) * ww / sw);
        }
        // Must come before the edge detection, which takes the skin plane as input.
        status = fb_blemish_draw_exclusions(skin.get(), work);
        if (status != FB_OK)
            return status;
    }

    status = fb_canny_edges(mem, luma.data(), luma.pitch(), skin.data(), skin.pitch(), strong.data(), strong.pitch(),
                            edges.data(), edges.pitch(), out->gradient, out->gradient_pitch, ww, wh);
    if (status != FB_OK)
        return status;
    if ((status = fb_dilate_value(mem, strong.data(), strong.pitch(), ww, wh, 0)) != FB_OK)
        return status;

    fb_rect zone;
    fb_blemish_central_zone(ww, wh, code, &zone);
    // One point for every 64 work pixels, 1200 for 320 x 240. The same scratch buffer serves the
    // edge filter, the seed growing and the two later filters in turn.
    PointBuffer buffer(mem, int64_t(ww) * wh / 64);
    if (!buffer.isValid())
        return FB_ERR_MEMORY;
    // The edges are thickened for the filter and the background is grown back afterwards, so the
    // two calls must stay on either side of it.
    if ((status = fb_dilate_value(mem, edges.data(), edges.pitch(), ww, wh, FB_EDGE)) != FB_OK)
        return status;
    fb_edge_filter(edges.get(), &zone, buffer.data(), buffer.capacity());
    if ((status = fb_dilate_value(mem, edges.data(), edges.pitch(), ww, wh, FB_EDGE_NONE)) != FB_OK)
        return status;
    // Carries the filtered edge result into the strong plane, which the spot score reads; the edge
    // plane itself is needed again for the final map.
    fb_mark_value(edges.data(), edges.pitch(), FB_EDGE_NONE, strong.data(), strong.pitch(), ww, wh, 255);

    status = fb_spot_score(mem, luma.data(), luma.pitch(), ww, wh, strong.data(), strong.pitch(), out->map,
                           out->map_pitch, 18, 20, 8);
    if (status != FB_OK)
        return status;

    // A view of out->map, not a copy: the steps below change the caller's result directly, and
    // nothing has to be freed.
    fb_mask map{out->map, out->map_pitch, ww, wh, 0, 0, 0, 0};
    if ((status = fb_seed_grow(mem, &map, buffer.data(), buffer.capacity())) != FB_OK)
        return status;
    // The area limit is derived from the search rectangle in image pixels, not work pixels: 1024 x
    // 768 gives 768.
    fb_blob_filter(&map, &zone, int64_t(sw) * sh / 1024, buffer.data(), buffer.capacity());
    // Without key points the work array is all zeros and would place the bridge in the corner.
    if (hasPoints)
        fb_nose_bridge(&map, &work[FB_KP_EYE1_B], &work[FB_KP_EYE2_A], &work[FB_KP_NOSE]);
    fb_skin_cover_filter(&map, skin.get(), buffer.data(), buffer.capacity());
    // Comes last because it combines the filtered map with the final state of the skin and edge
    // planes.
    fb_blemish_final_map(&map, skin.get(), edges.get());
    return FB_OK;
}
