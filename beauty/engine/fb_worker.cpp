/*
 * Keeps a face's working data in one record that owns its copies. fb_worker_create makes it zeroed
 * with starting levels, fb_worker_set_faces replaces its faces, and fb_worker_destroy frees it.
 * The memory handle stored at creation serves the later allocations and frees. releaseFaces brings
 * the record back to having no faces, before new ones are stored, after a failed copy and at
 * destruction.
 */
#include "fb_worker.h"

#include "fb_regions.h"

#include <cstring>

namespace {

// Levels of a new worker; the state records' reset values are another table
// (fb_params.cpp), which the beauty pass writes over these before each feature.
void writeInitialLevels(fb_worker &w)
{
    w.eyeCircleStrength = 100;
    w.mouthAreaLevel = 50;
    w.skinToneWhiten = 30;
    w.skinToneSecond = 0;
    w.skinTone2Amount = 0;
    w.whitenLevel = 0;
    w.eyeAreaLevel = 50;
    w.softenMode = 259;
    w.softenLevel = 50;
    w.skinFilterLevel = 0;
    w.skinTintAmount = 50;
    w.skinTintColor = 0xABD7EF;
    w.shineStrength = 50;
    w.shineStrength2 = 50;
}

// faceCount bounds the walk over the outlines' points, so it is cleared last; cleared earlier,
// those copies would leak. Nulled pointers let a second call find nothing left to free.
void releaseFaces(fb_worker &w)
{
    fb_mask_free(w.mem, &w.faceMask);
    std::memset(&w.faceMask, 0, sizeof(w.faceMask));
    fb_mem_free(w.mem, w.regionBuffer);
    w.regionBuffer = nullptr;
    if (w.outlines) {
        for (int i = 0; i < w.faceCount; ++i)
            fb_mem_free(w.mem, w.outlines[i].points);
        fb_mem_free(w.mem, w.outlines);
        w.outlines = nullptr;
    }
    fb_mem_free(w.mem, w.rects);
    w.rects = nullptr;
    fb_mem_free(w.mem, w.rolls);
    w.rolls = nullptr;
    w.faceCount = 0;
}

template <typename T> T *copyOf(void *mem, const T *src, int count)
{
    T *dst = static_cast<T *>(fb_mem_alloc(mem, int(sizeof(T)) * count));
    if (dst && count > 0)
        std::memcpy(dst, src, sizeof(T) * size_t(count));
    return dst;
}

} // namespace

int fb_worker_create(void *mem, uint32_t flags, fb_worker **worker)
{
    if (!worker)
        return FB_ERR_NULL;
    *worker = nullptr;
    // Zeroed memory gives null arrays and a faceCount of 0, so releaseFaces also works on a worker
    // that never got faces.
    fb_worker *w = static_cast<fb_worker *>(fb_mem_calloc(mem, int(sizeof(fb_worker))));
    if (!w)
        return FB_ERR_MEMORY;
    w->mem = mem;
    w->flags = flags;
    w->mode = 1;
    writeInitialLevels(*w);
    if (flags & FB_WORKER_FLAG_TRACKING) {
        if (fb_regions_current()->create(mem, &w->regions) != 0) {
            fb_mem_free(mem, w);
            return FB_ERR_MEMORY;
        }
    }
    *worker = w;
    return FB_OK;
}

void fb_worker_destroy(fb_worker *worker)
{
    if (!worker)
        return;
    if (worker->regions)
        fb_regions_current()->destroy(worker->regions);
    releaseFaces(*worker);
    fb_mem_free(worker->mem, worker);
}

int fb_worker_set_faces(fb_worker *worker, const fb_image_desc *image, const fb_face_list *faces)
{
    if (!worker || !image || !faces)
        return FB_ERR_NULL;
    fb_image_wrap(&worker->image, image);
    // The old copies go before the new ones are made, so faces must not point into this worker's
    // own arrays.
    releaseFaces(*worker);
    worker->user = faces->user;
    const int count = faces->count > 0 ? faces->count : 0;
    if (count > 0 && !faces->rects)
        return FB_ERR_NULL;

    void *mem = worker->mem;
    fb_rect *rects = copyOf(mem, faces->rects, count);
    int32_t *rolls = faces->rolls ? copyOf(mem, faces->rolls, count) : nullptr;
    fb_face_outline *outlines = nullptr;
    bool ok = rects && (!faces->rolls || rolls);
    if (ok && faces->outlines) {
        outlines = static_cast<fb_face_outline *>(fb_mem_calloc(mem, int(sizeof(fb_face_outline)) * count));
        ok = outlines != nullptr;
        for (int i = 0; ok && i < count; ++i) {
            const fb_face_outline &src = faces->outlines[i];
            outlines[i].count = src.count;
            if (src.count > 0 && src.points) {
                outlines[i].points = copyOf(mem, src.points, src.count);
                ok = outlines[i].points != nullptr;
            } else {
                // A positive count without points becomes 0, so it never promises missing points:
                // 5 with null points gives 0, while -1 stays -1.
                outlines[i].count = src.count > 0 ? 0 : src.count;
            }
        }
    }
    // Stored even when a copy failed, so that releaseFaces can reach the partial set and, through
    // faceCount, its points.
    worker->rects = rects;
    worker->rolls = rolls;
    worker->outlines = outlines;
    worker->faceCount = count;
    if (!ok) {
        releaseFaces(*worker);
        return FB_ERR_MEMORY;
    }
    return FB_OK;
}

int fb_worker_set_mode(fb_worker *worker, int mode)
{
    if (!worker)
        return FB_ERR_NULL;
    worker->mode = mode;
    return FB_OK;
}
