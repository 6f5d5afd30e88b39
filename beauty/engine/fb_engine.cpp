/*
 * Builds and releases the engine record, hands out stored outlines, and converts offscreen image
 * records to the engine's descriptor or to the kit's format codes. The engine holds the allocator
 * handle it was made with and uses it again for the release. The image conversions pass plane
 * pointers on without copying pixels.
 */
#include "fb_engine.h"

#include "fb_formats.h"
#include "fk_makeup.h"

#include <cstring>

int fb_create(void *mem, const fb_config *config, fb_engine **engine)
{
    if (!engine)
        return FB_ERR_NULL;
    *engine = nullptr;
    // Zeroed memory lets fb_destroy run on a half-built engine, as the failure path below does.
    fb_engine *e = static_cast<fb_engine *>(fb_mem_calloc(mem, int(sizeof(fb_engine))));
    if (!e)
        return FB_ERR_MEMORY;
    e->mem = mem;
    fk_fit_state_init(&e->fitState);
    e->mode = 1;
    if (config && config->outlineModel) {
        // Only the pointer is stored and fb_destroy does not free it, so the caller's model must
        // remain valid while the engine uses it.
        e->outlineModel = config->outlineModel;
        e->outlineModelSize = config->outlineModelSize;
    } else {
        fk_outline_model_builtin(&e->outlineModel, &e->outlineModelSize);
    }
    e->keypoints = static_cast<fb_keypoints *>(fb_mem_calloc(mem, FB_MAX_FACES * int(sizeof(fb_keypoints))));
    e->faceInfo = static_cast<uint8_t *>(fb_mem_calloc(mem, FB_MAX_FACES * FB_FACE_INFO_BYTES));
    if (!e->keypoints || !e->faceInfo) {
        fb_destroy(e);
        return FB_ERR_MEMORY;
    }
    *engine = e;
    return FB_OK;
}

int fb_destroy(fb_engine *engine)
{
    if (!engine)
        return FB_OK;
    // Taken out first, because the engine record is itself freed through it at the end.
    void *mem = engine->mem;
    for (fb_template_buffers &t : engine->templates)
        for (void *&b : t.buffers) {
            fb_mem_free(mem, b);
            b = nullptr;
        }
    if (engine->keypoints) {
        // The point blocks go before the record array, which holds the only pointers to them used
        // here.
        for (int i = 0; i < FB_MAX_FACES; ++i)
            fb_mem_free(mem, engine->keypoints[i].groups[0].points);
        fb_mem_free(mem, engine->keypoints);
    }
    fb_mem_free(mem, engine->faceInfo);
    for (int i = 0; i < FB_MAX_FACES; ++i) {
        fb_worker_destroy(engine->workers[i]);
        fk_makeup_destroy(mem, engine->makeup[i]);
    }
    fk_outline_model_free(mem, &engine->modelState);
    fb_mem_free(mem, engine);
    return FB_OK;
}

void fb_get_outline(const fb_engine *engine, int face, fk_point *points, int32_t *count, fb_rect *rect)
{
    if (!engine || face < 0 || face >= FB_MAX_FACES)
        return;
    const fk_outline &o = engine->outlines[face];
    if (count)
        *count = o.count;
    // The copy is capped at FK_OUTLINE_POINTS while count reports the stored number; points needs
    // room for the smaller of the two.
    if (points && o.count > 0)
        std::memcpy(points, o.points,
                    sizeof(fk_point) * size_t(o.count < FK_OUTLINE_POINTS ? o.count : FK_OUTLINE_POINTS));
    if (rect)
        *rect = engine->rects[face];
}

void fb_image_to_planes(fb_image_desc *out, const IQOffscreenImage *image)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof(*out));
    if (!image)
        return;
    out->width = image->width;
    out->height = image->height;
    const int code = fb_format_internal_from_offscreen(image->format);
    if (code == 0)
        return;
    out->code = uint32_t(code);
    // Packed formats return here with the plane array still zero; planar ones leave data null and
    // split the four pitches between pitch and pitch_hi.
    if (!fb_format_is_planar(fb_format_word(code))) {
        out->pitch[0] = image->pitch[0];
        out->data = image->plane[0];
        return;
    }
    out->pitch[0] = image->pitch[0];
    out->pitch[1] = image->pitch[1];
    out->pitch_hi[0] = image->pitch[2];
    out->pitch_hi[1] = image->pitch[3];
    for (int p = 0; p < 4; ++p)
        out->plane[p] = image->plane[p];
}

void fb_image_recode(IQOffscreenImage *out, const IQOffscreenImage *image)
{
    if (!out || !image)
        return;
    *out = *image;
    // Only the format differs from the source, and both records refer to the same pixels. Passing
    // one record as both arguments works too.
    out->format = fb_format_kit_from_offscreen(image->format);
}
