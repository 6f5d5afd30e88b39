/*
 * Sets up and tears down the context record. Initialisation zeroes the record before building
 * anything, so that a failure part-way can go through the same release as a finished context.
 */
#include "nr_context.h"

#include <cstring>

extern "C" {

void nr_context_set_defaults(nr_context *ctx)
{
    if (!ctx)
        return;
    ctx->mode = 6;
    // At level 3 the detail offset cancels the base value: 20 - 20 = 0.
    ctx->luma = nr_plane_settings{50, 80, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, -20}};
    ctx->chroma = nr_plane_settings{50, 90, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, -20}};
}

int nr_context_init(void *memory, nr_context *ctx)
{
    if (!ctx)
        return NR_ERR_ARGUMENT;
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->memory = memory;
    nr_context_set_defaults(ctx);
    int status = nr_profile_alloc_tables(memory, &ctx->profile);
    if (status == NR_OK) {
        ctx->export_block =
            static_cast<uint32_t *>(nr_alloc_zeroed(memory, NR_PROFILE_WORDS * sizeof(uint32_t)));
        if (!ctx->export_block)
            status = NR_ERR_MEMORY;
    }
    if (status != NR_OK)
        nr_context_release(ctx);
    return status;
}

void nr_context_release(nr_context *ctx)
{
    if (!ctx)
        return;
    nr_profile_reset(ctx);
    nr_workspace_free(ctx->memory, &ctx->workspace);
    nr_profile_free_tables(ctx->memory, &ctx->profile);
    nr_free(ctx->memory, ctx->export_block);
    // Comes last because the frees above still need the memory handle, and it leaves no stale
    // pointers behind.
    std::memset(ctx, 0, sizeof(*ctx));
}

} // extern "C"
