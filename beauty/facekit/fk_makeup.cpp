/*
 * Holds one face's makeup inputs in a heap object and reports them back as a summary, while the
 * drawing calls only test their image pointer. A context comes from fk_makeup_create, takes its
 * setters in any order, each replacing the earlier value, and ends with fk_makeup_destroy. Setters
 * store values without interpreting them. There is no lock, so threads that share a context must
 * take turns.
 */
#include "fk_makeup.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

// The member defaults matter: fk_makeup_info_get on a context with no setter called reports zeros
// and null from them.
struct fk_makeup
{
    IQOffscreenImage image{};
    uint32_t option = 0;
    // Borrowed pointer: the model bytes are neither copied nor read here.
    const void *model = nullptr;
    uint32_t modelSize = 0;
    std::vector<fk_point> outline;
    std::vector<fk_point> outerLips;
    std::vector<fk_point> innerLips;
    int32_t mode = 0;
    std::array<uint8_t, 24> faceInfo{};
    fk_mask_desc mask{};
};

namespace {

// Null or a count of 0 or less gives an empty list, so a setter called that way clears what was
// stored. May throw std::bad_alloc, which the setters turn into a status because exceptions must
// not reach a C caller.
std::vector<fk_point> copyOf(const fk_point *points, int32_t count)
{
    if (!points || count <= 0)
        return {};
    return std::vector<fk_point>(points, points + count);
}

std::vector<fk_point> copyOf(const fb_keypoint_group *group)
{
    return group ? copyOf(group->points, group->count) : std::vector<fk_point>();
}

// Common result of the drawing calls. It never sees the context or level, so a null context is
// accepted.
int inert(IQOffscreenImage *image)
{
    return image ? FK_OK : FK_ERR_ARGUMENT;
}

} // namespace

extern "C" {

// The memory argument is ignored and the object comes from the heap. If allocation fails, *out is
// null.
int fk_makeup_create(void *, fk_makeup **out)
{
    if (!out)
        return FK_ERR_ARGUMENT;
    *out = new (std::nothrow) fk_makeup;
    return *out ? FK_OK : FK_ERR_MEMORY;
}

int fk_makeup_set_image(fk_makeup *ctx, const IQOffscreenImage *image)
{
    if (!ctx || !image)
        return FK_ERR_ARGUMENT;
    ctx->image = *image;
    return FK_OK;
}

int fk_makeup_set_option(fk_makeup *ctx, uint32_t flags)
{
    if (!ctx)
        return FK_ERR_ARGUMENT;
    ctx->option = flags;
    return FK_OK;
}

int fk_makeup_load_model(fk_makeup *ctx, const void *model, uint32_t size)
{
    if (!ctx)
        return FK_ERR_ARGUMENT;
    ctx->model = model;
    ctx->modelSize = size;
    return FK_OK;
}

int fk_makeup_set_outline(fk_makeup *ctx, const fk_point *points, int32_t count)
{
    if (!ctx)
        return FK_ERR_ARGUMENT;
    try {
        // The copy is complete before it replaces the old outline, so a failed allocation leaves
        // the old one in place.
        ctx->outline = copyOf(points, count);
    } catch (const std::bad_alloc &) {
        return FK_ERR_MEMORY;
    }
    return FK_OK;
}

int fk_makeup_set_mouth_points(fk_makeup *ctx, const fb_keypoint_group *outer, const fb_keypoint_group *inner,
                               int32_t)
{
    if (!ctx)
        return FK_ERR_ARGUMENT;
    try {
        // The groups are replaced one after the other: if the inner copy fails, the outer lips are
        // already the new ones. After FK_ERR_MEMORY, set both again. The layout argument is
        // ignored.
        ctx->outerLips = copyOf(outer);
        ctx->innerLips = copyOf(inner);
    } catch (const std::bad_alloc &) {
        return FK_ERR_MEMORY;
    }
    return FK_OK;
}

int fk_makeup_set_mode(fk_makeup *ctx, int32_t mode)
{
    if (!ctx)
        return FK_ERR_ARGUMENT;
    ctx->mode = mode;
    return FK_OK;
}

int fk_makeup_set_face_info(fk_makeup *ctx, const void *entry)
{
    if (!ctx || !entry)
        return FK_ERR_ARGUMENT;
    // Reads exactly 24 bytes, so entry must point to at least that many.
    std::memcpy(ctx->faceInfo.data(), entry, ctx->faceInfo.size());
    return FK_OK;
}

int fk_makeup_set_face_mask(fk_makeup *ctx, const fk_mask_desc *mask)
{
    if (!ctx || !mask)
        return FK_ERR_ARGUMENT;
    ctx->mask = *mask;
    return FK_OK;
}

// Frees the context and its point lists, but not the pixels, model or mask data, which it only
// points to.
void fk_makeup_destroy(void *, fk_makeup *ctx)
{
    delete ctx;
}

int fk_makeup_info_get(const fk_makeup *ctx, fk_makeup_info *info)
{
    if (!ctx || !info)
        return FK_ERR_ARGUMENT;
    *info = {};
    info->imageFormat = int32_t(ctx->image.format);
    info->imageWidth = ctx->image.width;
    info->imageHeight = ctx->image.height;
    info->option = ctx->option;
    info->model = ctx->model;
    info->modelSize = ctx->modelSize;
    info->outlineCount = int32_t(ctx->outline.size());
    // front() is undefined on an empty list; without an outline, firstPoint keeps the zeros set
    // above.
    if (!ctx->outline.empty())
        info->firstPoint = ctx->outline.front();
    info->outerLipCount = int32_t(ctx->outerLips.size());
    info->innerLipCount = int32_t(ctx->innerLips.size());
    info->mode = ctx->mode;
    info->maskWidth = ctx->mask.width;
    info->maskHeight = ctx->mask.height;
    return FK_OK;
}

int fk_makeup_eye_color(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_lens(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_eye_shadow(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_eyeline(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_eyelash(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_blush(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_makeup_lipstick(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_eye_area_smooth(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_mouth_area_smooth(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_skin_tint(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_skin_filter(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
int fk_skin_tone2(fk_makeup *, IQOffscreenImage *image, int32_t) { return inert(image); }
// Both trailing numbers, type and level, are ignored, so a type out of range is not reported.
int fk_face_enhance(fk_makeup *, IQOffscreenImage *image, int32_t, int32_t) { return inert(image); }

// Clears *data before looking at path, so the caller is not left with a stale pointer whichever
// error comes back.
int fk_template_load(const char *path, void **data)
{
    if (data)
        *data = nullptr;
    return path ? FK_ERR_NO_MODEL : FK_ERR_ARGUMENT;
}

} // extern "C"
