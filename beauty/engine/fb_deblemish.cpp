/*
 * Runs blemish detection and repair for each face of a worker. fb_deblemish checks its arguments
 * and wraps the descriptors, then an internal pass prepares the worker, derives key points from
 * the outlines and picks a mask for each face. fb_blemish_face does the work on one face and can
 * also be called alone. The faces share one target image, so a later face sees the repairs of the
 * earlier ones.
 */
#include "fb_deblemish.h"

#include "fb_blemish_detect.h"
#include "fb_blemish_repair.h"
#include "fb_prepare.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Owns a mask from fb_mask_alloc.
struct OwnedMask
{
    // Releases the mask on every early return and during unwinding. It must not be copied, since
    // both copies would free the same mask.
    explicit OwnedMask(void *m) : mem(m) {}
    ~OwnedMask() { fb_mask_free(mem, &mask); }
    void *mem;
    fb_mask mask{};
};

bool sameSize(const fb_image &a, const fb_image &b)
{
    return a.width == b.width && a.height == b.height;
}

// The 16 key points of every face, from the worker's outlines.
int buildPoints(const fb_worker &worker, std::vector<fk_point> &points,
                std::vector<fb_blemish_points> &entries)
{
    const int n = worker.faceCount;
    if (!worker.outlines)
        return FB_ERR_NO_OUTLINE;
    // The entries hold pointers into this vector, so it gets its full size first and must not be
    // resized while they are in use. The block of face 2 starts at index 2 * FB_BLEMISH_KEYPOINTS.
    points.assign(size_t(n) * FB_BLEMISH_KEYPOINTS, fk_point{0, 0});
    entries.assign(size_t(n), fb_blemish_points{nullptr, 0});
    for (int i = 0; i < n; ++i) {
        const fb_face_outline &src = worker.outlines[i];
        if (src.count != 16 && src.count != FK_OUTLINE_POINTS)
            return FB_ERR_OUTLINE_COUNT;
        if (!src.points)
            return FB_ERR_OUTLINE_COUNT;
        fk_outline outline;
        // The outline is zeroed first, so a 16-point source leaves the remaining points at zero;
        // count tells the conversion which form it has.
        std::memset(&outline, 0, sizeof(outline));
        std::memcpy(outline.points, src.points, size_t(src.count) * sizeof(fk_point));
        outline.count = src.count;
        fk_point *block = &points[size_t(i) * FB_BLEMISH_KEYPOINTS];
        const int status = fb_blemish_points_from_outline(&outline, block);
        if (status != FB_OK)
            return status;
        entries[size_t(i)] = fb_blemish_points{block, FB_BLEMISH_KEYPOINTS};
    }
    return FB_OK;
}

int deblemish(fb_worker *worker, const fb_image &src, const fb_image &dst)
{
    void *mem = worker->mem;
    // Preparation has to come first, as the face mask and its scale are read from the worker
    // below.
    int status = fb_prepare_face(worker, nullptr, nullptr, nullptr);
    if (status != FB_OK)
        return status;

    std::vector<fk_point> points;
    std::vector<fb_blemish_points> entries;
    status = buildPoints(*worker, points, entries);
    if (status != FB_OK)
        return status;

    const int faces = worker->faceCount;
    // This copies the record only: the trimmed bounds set for a single face stay out of the
    // worker's mask, while the pixels are shared.
    fb_mask single = worker->faceMask;
    OwnedMask pristine(mem), working(mem);
    if (faces == 1) {
        fb_rect bounds;
        fb_plane_trim_bounds(&bounds, &single, 0);
        single.left = bounds.left;
        single.top = bounds.top;
        single.right = bounds.right;
        single.bottom = bounds.bottom;
    } else if (faces > 1) {
        const fb_mask &m = worker->faceMask;
        status = fb_mask_alloc(mem, &pristine.mask, m.width, m.height);
        if (status == FB_OK)
            status = fb_mask_alloc(mem, &working.mask, m.width, m.height);
        if (status != FB_OK)
            return status;
        status = fb_mask_copy(&m, &pristine.mask);
        if (status != FB_OK)
            return status;
    }

    // A different source is copied once: each face then repairs the image in place,
    // and later faces keep the repairs of earlier ones.
    fb_image target = dst;
    const fb_image *from = &src;
    if (src.data != dst.data || src.plane[0] != dst.plane[0]) {
        status = fb_image_copy(&src, &target);
        if (status != FB_OK)
            return status;
        // fb_blemish_face copies its source into the target before repairing. If this still
        // pointed at src, the second face would bring back the unrepaired pixels of the first.
        from = &target;
    }

    // The lower bound of 1 keeps the divisions below defined. At scale 4 a face's left edge of 301
    // becomes 75 in the mask.
    const int scale = std::max(1, int(worker->maskScale));
    for (int i = 0; i < faces; ++i) {
        fb_mask *mask = &single;
        if (faces > 1) {
            const fb_rect &r = worker->rects[i];
            const fb_rect scaled{r.left / scale, r.top / scale, r.right / scale, r.bottom / scale};
            if (fb_mask_keep_central(mem, &pristine.mask, &working.mask, &scaled) != FB_OK)
                continue;
            mask = &working.mask;
        }
        // An empty mask ends the loop with success. The product is taken in 64 bits so that large
        // sides cannot overflow.
        if (!mask->data || int64_t(mask->width) * mask->height < 1)
            break;
        status = fb_blemish_face(mem, from, &worker->rects[i], mask, &target, &entries[size_t(i)], 1);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

} // namespace

int fb_blemish_face(void *mem, const fb_image *src, const fb_rect *face, fb_mask *faceMask,
                    const fb_image *dst, fb_blemish_points *points, int count)
{
    if (!src || !face || !faceMask || !dst || !points)
        return FB_ERR_NULL;
    fb_blemish_map map{};
    int status = fb_blemish_detect(mem, src, faceMask, face, points, count, &map);
    // Without a map or with a ratio of 0 the repair is left out and the detection's status is
    // returned; dst then receives no copy of src either.
    if (status == FB_OK && map.map && map.ratio > 0) {
        fb_image target = *dst;
        status = fb_image_copy(src, &target);
        // The map's coordinates start at the search rectangle, so the repair gets a view moved to
        // that corner and cut to its size: left 100 and right 340 give a width of 240. The view
        // shares the target's pixels, so repairs land in dst.
        fb_image view = target;
        if (status == FB_OK)
            status = fb_image_offset(&view, map.search.left, map.search.top);
        view.width = map.search.right - map.search.left;
        view.height = map.search.bottom - map.search.top;
        if (status == FB_OK)
            status = fb_blemish_repair(mem, &view, map.map, map.map_pitch, map.width, map.height,
                                       map.gradient, map.gradient_pitch);
    }
    // Reached on every path, including a failed detection, which is why the map starts zeroed.
    fb_blemish_map_free(mem, &map);
    return status;
}

int fb_deblemish(fb_worker *worker, const fb_image_desc *src, const fb_image_desc *dst, void *, void *)
{
    if (!worker)
        return FB_ERR_FORMAT;
    if (!dst)
        return FB_ERR_NO_DESTINATION;
    if (!src)
        return FB_ERR_NULL;
    fb_image s, d;
    fb_image_wrap(&s, src);
    fb_image_wrap(&d, dst);
    if (!sameSize(s, d))
        return FB_ERR_SIZE;
    if (s.format != d.format)
        return FB_ERR_FORMAT;
    // The point vectors may throw; any exception becomes FB_ERR_MEMORY here, after OwnedMask has
    // released the masks.
    try {
        return deblemish(worker, s, d);
    } catch (...) {
        return FB_ERR_MEMORY;
    }
}
