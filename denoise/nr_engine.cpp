/*
 * Builds a context with its worker pool, stores settings in it, and hands image work to the
 * profile and pipeline code. The setters only write fields, so a new setting matters from the next
 * call that reads it. Estimation and processing follow one path: check the pointers, describe each
 * IQOffscreenImage as an nr_image on the stack, then pass it on and return the first status that
 * is not NR_OK. The tile memory queries at the end do arithmetic on sizes and settings and
 * allocate nothing.
 */
#include "nr_engine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kWorkerExtra = 8192;
// 3.5 MiB. Both memory queries take the smaller of their estimate and this figure.
constexpr int64_t kWorkerCap = 3670016;

inline int clampLevel(int level)
{
    return std::clamp(level, 0, 100);
}

// The lower half of the range moves strength and the upper half moves threshold, so the two meet
// at 50 without a jump. With fullStrength 90, level 25 gives strength 45 and threshold 50, while
// level 75 gives 90 and 75. The division truncates: level 33 with 80 gives 2640 / 50 = 52.
void setLevel(nr_plane_settings &s, int level, int fullStrength)
{
    level = clampLevel(level);
    s.strength = level <= 50 ? level * fullStrength / 50 : fullStrength;
    s.threshold = level <= 50 ? 50 : level;
}

// Finds the table entry the three offset setters share. Levels outside 0..3 yield null, which
// keeps the index inside the four-entry range; any nonzero chroma selects the chrominance
// settings.
int32_t *offsetSlot(nr_context *ctx, int which, int chroma, int level)
{
    if (!ctx || level < 0 || level > 3)
        return nullptr;
    nr_plane_settings &s = chroma ? ctx->chroma : ctx->luma;
    switch (which) {
    case 0:
        return &s.threshold_offsets[level];
    case 1:
        return &s.strength_offsets[level];
    default:
        return &s.detail_offsets[level];
    }
}

// Stores the value as given, without clamping, and hands back the old one so that a caller can put
// it back later.
int swapOffset(nr_context *ctx, int which, int value, int chroma, int level)
{
    int32_t *slot = offsetSlot(ctx, which, chroma, level);
    if (!slot)
        return -1;
    const int previous = *slot;
    *slot = value;
    return previous;
}

} // namespace

extern "C" {

int nr_create(nr_context **out)
{
    return nr_create_ex(nullptr, out);
}

// Builds in the order context block, context contents, pool, and undoes the finished steps in
// reverse on failure. *out is cleared first and set last, so a caller sees either null or a
// complete context.
int nr_create_ex(void *memory, nr_context **out)
{
    if (!out)
        return NR_ERR_ARGUMENT;
    *out = nullptr;
    auto *ctx = static_cast<nr_context *>(nr_alloc_zeroed(memory, sizeof(nr_context)));
    if (!ctx)
        return NR_ERR_MEMORY;
    int status = nr_context_init(memory, ctx);
    // Whatever status the two setup calls report, the caller gets NR_ERR_MEMORY.
    if (status != NR_OK) {
        nr_free(memory, ctx);
        return NR_ERR_MEMORY;
    }
    nr_pool *pool = nullptr;
    status = nr_pool_create(memory, &pool);
    if (status != NR_OK) {
        nr_pool_destroy(pool);
        nr_context_release(ctx);
        nr_free(memory, ctx);
        return NR_ERR_MEMORY;
    }
    ctx->pool = pool;
    *out = ctx;
    return NR_OK;
}

void nr_destroy(nr_context *ctx)
{
    nr_destroy_ex(ctx);
}

void nr_destroy_ex(nr_context *ctx)
{
    if (!ctx)
        return;
    // The memory handle lives inside the context, so it is read before the context is released and
    // freed. The pool goes first because its workers must have stopped before the buffers they
    // work on disappear.
    void *memory = ctx->memory;
    nr_pool_destroy(ctx->pool);
    ctx->pool = nullptr;
    nr_context_release(ctx);
    nr_free(memory, ctx);
}

// The mode is checked before the context, so a bad value is reported even with a null context,
// while a valid mode with a null context returns NR_OK and stores nothing.
int nr_set_mode(nr_context *ctx, int mode)
{
    if (mode != 0 && mode != 1)
        return NR_ERR_MODE;
    if (ctx)
        ctx->mode = mode == 0 ? 4 : 6;
    return NR_OK;
}

int nr_set_luminance(nr_context *ctx, int level)
{
    if (ctx)
        setLevel(ctx->luma, level, 80);
    return NR_OK;
}

int nr_set_chrominance(nr_context *ctx, int level)
{
    if (ctx)
        setLevel(ctx->chroma, level, 90);
    return NR_OK;
}

int nr_set_level(nr_context *ctx, int level)
{
    nr_set_luminance(ctx, level);
    nr_set_chrominance(ctx, level);
    return NR_OK;
}

// Integer arithmetic: level 50 gives 20, level 100 gives 40, and level 2 gives 40 / 50 = 0.
int nr_set_detail(nr_context *ctx, int level)
{
    if (ctx)
        ctx->luma.detail = clampLevel(level) * 20 / 50;
    return NR_OK;
}

int nr_estimate_profile(nr_context *ctx, const IQOffscreenImage *img, uint32_t *out)
{
    if (!ctx || !img)
        return NR_ERR_ARGUMENT;
    nr_image im{};
    int status = nr_image_from_offscreen(img, &im);
    if (status != NR_OK)
        return status;
    status = nr_profile_estimate(ctx, &im);
    if (status != NR_OK)
        return status;
    // The words are serialised into the context's own block and copied only on success, so a
    // failed export leaves out as it was. The kept profile has been estimated by then either way.
    if (out) {
        status = nr_profile_export(&ctx->profile, ctx->export_block);
        if (status != NR_OK)
            return status;
        std::memcpy(out, ctx->export_block, NR_PROFILE_WORDS * sizeof(uint32_t));
    }
    return NR_OK;
}

int nr_restore_profile(nr_context *ctx, const uint32_t *profile)
{
    if (!ctx)
        return NR_ERR_ARGUMENT;
    if (!profile) {
        nr_profile_clear(&ctx->profile);
        return NR_OK;
    }
    return nr_profile_import(profile, &ctx->profile);
}

int nr_process(nr_context *ctx, const IQOffscreenImage *src, IQOffscreenImage *dst, nr_progress_fn progress,
               void *user)
{
    if (!ctx || !src || !dst)
        return NR_ERR_ARGUMENT;
    // Compared before either image is described or passed on, so a mismatch returns with dst
    // unwritten. Only equality is tested here; whether the format is accepted is decided by
    // nr_image_from_offscreen.
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return NR_ERR_MISMATCH;
    nr_image a{}, b{};
    int status = nr_image_from_offscreen(src, &a);
    if (status == NR_OK)
        status = nr_image_from_offscreen(dst, &b);
    if (status != NR_OK)
        return status;
    return nr_run(ctx, &a, &b, progress, user);
}

int nr_set_threshold_offset(nr_context *ctx, int value, int chroma, int level)
{
    return swapOffset(ctx, 0, value, chroma, level);
}

int nr_set_strength_offset(nr_context *ctx, int value, int chroma, int level)
{
    return swapOffset(ctx, 1, value, chroma, level);
}

int nr_set_detail_offset(nr_context *ctx, int value, int chroma, int level)
{
    return swapOffset(ctx, 2, value, chroma, level);
}

int64_t nr_estimate_tile_memory(const nr_context *ctx, int32_t width, int32_t height)
{
    if (!ctx || width <= 0 || height <= 0)
        return 0;
    int32_t L = 0, C = 0;
    nr_profile_levels(NR_LAYOUT_YUYV, width, height, &L, &C);
    const int64_t bytes = nr_profile_tile_bytes(width, height, L, C, NR_LAYOUT_YUYV) + kWorkerExtra;
    return std::min(bytes, kWorkerCap);
}

int64_t nr_process_tile_memory(const nr_context *ctx, int32_t width, int32_t height)
{
    if (!ctx || width <= 0 || height <= 0)
        return 0;
    int32_t L = 0, C = 0;
    nr_profile_levels(NR_LAYOUT_YUYV, width, height, &L, &C);
    // With chrominance switched off no chroma levels are counted, so the answer shrinks to the
    // luminance part.
    if (ctx->chroma.strength == 0 || ctx->chroma.threshold == 0)
        C = 0;
    const uint32_t word = ctx->mode == 6 ? NR_MODE6_WORD : NR_MODE4_WORD;
    const uint32_t lumaWord = nr_mode_word_for_levels(word, L);
    const uint32_t chromaWord = nr_mode_word_for_levels(word, C);
    // The deeper of the two pyramids sets the border, which doubles with each level after the
    // first: M = 3 gives NR_TILE_BORDER x 4.
    const int M = std::max(L, C);
    const int64_t bytes =
        nr_tile_bytes(width, height, L, C, lumaWord, chromaWord, NR_TILE_BORDER << (M - 1), NR_LAYOUT_YUYV) +
        kWorkerExtra;
    return std::min(bytes, kWorkerCap);
}

int nr_init(void)
{
    return NR_OK;
}

} // extern "C"
