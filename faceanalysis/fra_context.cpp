/*
 * Builds and tears down the analyser context, one record with six slot arrays hanging off it.
 * Creation sends a half-built context through the same teardown when an allocation fails, so
 * teardown must accept missing arrays. Zero-filled blocks make that work, because a pointer that
 * was not yet set reads as null.
 */
#include "fra_context.h"

#include <cstdlib>

extern "C" {

int fra_create(void *mem, fra_context **out)
{
    if (!out)
        return FRA_E_NULL;
    fra_context *ctx = static_cast<fra_context *>(std::calloc(1, sizeof(fra_context)));
    if (!ctx)
        return FRA_E_NOMEM;
    ctx->mem = mem;
    ctx->tracked = static_cast<int32_t *>(std::calloc(FRA_SLOTS, sizeof(int32_t)));
    ctx->keptFg = static_cast<fra_hist *>(std::calloc(FRA_SLOTS, sizeof(fra_hist)));
    ctx->keptBg = static_cast<fra_hist *>(std::calloc(FRA_SLOTS, sizeof(fra_hist)));
    ctx->keptRect = static_cast<fra_rect **>(std::calloc(FRA_SLOTS, sizeof(fra_rect *)));
    ctx->faceMask = static_cast<fra_mask *>(std::calloc(FRA_SLOTS, sizeof(fra_mask)));
    ctx->outlines = static_cast<int32_t *>(std::calloc(FRA_SLOTS * FRA_OUTLINE_POINTS * 2, sizeof(int32_t)));
    // A failure here leaves *out as the caller had it, so the caller should test the status and
    // not the pointer.
    if (!ctx->tracked || !ctx->keptFg || !ctx->keptBg || !ctx->keptRect || !ctx->faceMask || !ctx->outlines) {
        fra_destroy(ctx);
        return FRA_E_NOMEM;
    }
    *out = ctx;
    return FRA_OK;
}

void fra_destroy(fra_context *ctx)
{
    if (!ctx)
        return;
    // The blocks inside the slots go first, since the arrays freed below hold the only pointers to
    // them used here.
    for (int i = 0; i < FRA_SLOTS; ++i) {
        if (ctx->keptFg)
            std::free(ctx->keptFg[i].cells);
        if (ctx->keptBg)
            std::free(ctx->keptBg[i].cells);
        if (ctx->keptRect)
            std::free(ctx->keptRect[i]);
        if (ctx->faceMask)
            std::free(ctx->faceMask[i].data);
    }
    std::free(ctx->tracked);
    std::free(ctx->keptFg);
    std::free(ctx->keptBg);
    std::free(ctx->keptRect);
    std::free(ctx->faceMask);
    std::free(ctx->outlines);
    std::free(ctx->combined.data);
    std::free(ctx->previous.data);
    std::free(ctx->skinPrevious.data);
    std::free(ctx->plane.data);
    std::free(ctx);
}

} // extern "C"
