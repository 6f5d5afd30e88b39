/*
 * Retouches one face in place under its face mask. fb_soften_whiten checks the two images, has the
 * face prepared, copies src into dst when they differ and goes on to fb_soften_pass, which feeds
 * the worker's mask, levels and mode to fb_soften_mask_pass. That walks the mask region by region,
 * fills a new plan for each region and calls fb_soften_bands, which cuts the region into row bands
 * and runs them. The setters only store values in the worker, so they take effect at the next
 * pass.
 */
#include "fb_soften.h"

#include "fb_prepare.h"
#include "fb_softenplan.h"
#include "fb_softenregion.h"

#include <algorithm>
#include <cstring>

namespace {

// Frees the mask on every return path. It is value-initialised, so the destructor has a defined
// struct to pass on even if fb_mask_alloc has not filled it.
struct MaskHolder
{
    void *mem;
    fb_mask mask{};
    ~MaskHolder() { fb_mask_free(mem, &mask); }
};

struct BlockHolder
{
    void *mem;
    void *data = nullptr;
    ~BlockHolder() { fb_mem_free(mem, data); }
};

inline uint8_t *cell(const fb_mask &m, int x, int y)
{
    return m.data + ptrdiff_t(y) * m.pitch + x;
}

// Compares pointers only, not sizes or contents: two descriptors of one buffer count as one image
// and need no copy.
bool samePixels(const fb_image &a, const fb_image &b)
{
    return a.data == b.data && a.plane[0] == b.plane[0] && a.plane[1] == b.plane[1] &&
           a.plane[2] == b.plane[2];
}

inline int reported(int status)
{
    return status == FB_SOFTEN_NOTHING ? FB_OK : status;
}

} // namespace

int fb_soften_bands(void *mem, const fb_image *src, const fb_mask *region, int s, const fb_soften_plan *plan,
                    fb_image *dst)
{
    if (!src || !region || !plan || !dst)
        return FB_ERR_NULL;
    const int rows = region->bottom - region->top;
    if (rows <= 0 || region->right <= region->left)
        return FB_OK;
    BlockHolder rects{mem};
    rects.data = fb_mem_alloc(mem, rows * int(sizeof(fb_rect)));
    if (!rects.data)
        return FB_ERR_MEMORY;
    fb_rect *bands = static_cast<fb_rect *>(rects.data);
    // fb_soften_band_rects returns how many bands there are, which may exceed what it wrote, so
    // the count is held to the array size. Bands do not overlap and each takes at least one row,
    // so one slot per region row is enough.
    const int count = std::min(
        rows, fb_soften_band_rects(region, s, plan, src->format, src->width, src->height, bands, rows));
    // Bands without pixels of their own still get the region's columns.
    return fb_soften_region(mem, dst, src, region, bands, count, s, plan);
}

int fb_soften_mask_pass(void *mem, const fb_image *src, fb_image *dst, fb_mask *faceMask, int s,
                        int softenLevel, int whitenLevel, int mode)
{
    if (!src || !dst || !faceMask || !faceMask->data)
        return FB_ERR_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FB_ERR_SIZE;
    if (src->format != dst->format)
        return FB_ERR_FORMAT;
    if (softenLevel <= 0 && whitenLevel <= 0)
        return FB_OK;
    // A negative level with whitening on acts as level 0, for which fb_soften_params gives
    // smoothing amounts of 0 and detail gains of 256.
    softenLevel = std::max(0, softenLevel);
    const int fw = faceMask->width, fh = faceMask->height;
    if (fw <= 0 || fh <= 0 || s < 1)
        return FB_OK;

    // One spare column and row, so an edge cell can be repeated past the mask.
    MaskHolder region{mem};
    int status = fb_mask_alloc(mem, &region.mask, fw + 1, fh + 1);
    if (status != FB_OK)
        return status;
    // The buffer keeps its spare column and row, but the mask reports the face mask's own size, so
    // the spare cells are reached only through the view below.
    region.mask.width = fw;
    region.mask.height = fh;
    // Needed at the start as well: the return on a failing band skips the clearing at the end.
    fb_mask_clear_marks(faceMask);
    BlockHolder planBlock{mem};
    planBlock.data = fb_mem_calloc(mem, int(sizeof(fb_soften_plan)));
    if (!planBlock.data)
        return FB_ERR_MEMORY;
    fb_soften_plan *plan = static_cast<fb_soften_plan *>(planBlock.data);

    int row = faceMask->top;
    while (fb_mask_next_region(mem, faceMask, &region.mask, &row, nullptr) > 0) {
        // The iterator clears only the mask's own area: drop what an earlier region
        // left in the spare column and row.
        for (int y = 0; y <= fh; ++y)
            *cell(region.mask, fw, y) = 0;
        std::memset(cell(region.mask, 0, fh), 0, size_t(fw + 1));

        // The region grows by one cell on each side but stays inside the face mask's rectangle:
        // columns 5 to 8 (right = 9) become 4 to 9 (right = 10).
        fb_rect r{std::max(region.mask.left - 1, faceMask->left),
                  std::max(region.mask.top - 1, faceMask->top),
                  std::min(region.mask.right + 1, faceMask->right),
                  std::min(region.mask.bottom + 1, faceMask->bottom)};
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        // The view shares the region's cells and has its own size and rectangle, so widening it
        // leaves region.mask as the iterator set it.
        fb_mask view = region.mask;
        if (r.right == fw) {
            view.width = fw + 1;
            r.right = fw + 1;
            for (int y = r.top; y < r.bottom; ++y)
                *cell(view, fw, y) = *cell(view, fw - 1, y);
        }
        // Runs after the column step: r.right may already be fw + 1, so this copy also fills the
        // corner cell from the value just repeated.
        if (r.bottom == fh) {
            view.height = fh + 1;
            r.bottom = fh + 1;
            std::memcpy(cell(view, r.left, fh), cell(view, r.left, fh - 1), size_t(r.right - r.left));
        }
        view.left = r.left;
        view.top = r.top;
        view.right = r.right;
        view.bottom = r.bottom;

        const int64_t s2 = int64_t(s) * s;
        // The repeated column and row are no image area, hence the cap. A 60 × 80 mask at s = 8,
        // fully covered, gives 64 × 61 × 81 = 316,224, cut to 307,200, and so 3 levels.
        const int64_t area = std::min(s2 * (r.right - r.left) * (r.bottom - r.top), s2 * fw * fh);
        const int L = fb_soften_level_count(area);
        // The plan block is reused by all regions, so it is cleared first; fb_soften_params leaves
        // the level counts and the whitening amount to the lines below.
        std::memset(plan, 0, sizeof(*plan));
        fb_soften_params(plan, L, softenLevel, mode);
        plan->whitenAmount = fb_whiten_amount(whitenLevel);
        plan->lumaLevels = L;
        // Mode 259 is 0x103, so its 0x100 bit turns the chroma levels on.
        if (mode & 0xF00) {
            plan->chromaLevels = L;
        } else {
            plan->chromaLevels = 0;
            plan->chromaFlags = 0;
        }
        if (src->format & 0xE0000000u)
            plan->chromaLevels = std::max(0, plan->chromaLevels - 1);

        status = fb_soften_bands(mem, src, &view, s, plan, dst);
        if (status != FB_OK)
            return status;
    }
    fb_mask_clear_marks(faceMask);
    return FB_OK;
}

// Stored as given; range handling happens when the pass uses the level.
int fb_soften_set_level(fb_worker *worker, int level)
{
    if (!worker)
        return FB_ERR_NULL;
    const int previous = worker->softenLevel;
    worker->softenLevel = level;
    return previous;
}

int fb_whiten_set_level(fb_worker *worker, int level)
{
    if (!worker)
        return FB_ERR_NULL;
    const int previous = worker->whitenLevel;
    worker->whitenLevel = level;
    return previous;
}

int fb_soften_set_mode(fb_worker *worker, int mode)
{
    if (!worker)
        return FB_ERR_NULL;
    const int previous = worker->softenMode;
    worker->softenMode = mode;
    return previous;
}

int fb_soften_pass(fb_worker *worker, const fb_image *src, fb_image *dst)
{
    if (!worker)
        return FB_ERR_NULL;
    return fb_soften_mask_pass(worker->mem, src, dst, &worker->faceMask, worker->maskScale,
                               worker->softenLevel, worker->whitenLevel, worker->softenMode);
}

int fb_soften_whiten(fb_worker *worker, const fb_image_desc *srcDesc, const fb_image_desc *dstDesc)
{
    if (!worker || !srcDesc || !dstDesc)
        return FB_ERR_NULL;
    fb_image src, dst;
    fb_image_wrap(&src, srcDesc);
    fb_image_wrap(&dst, dstDesc);
    if (src.width != dst.width || src.height != dst.height)
        return FB_ERR_SIZE;
    if (src.format != dst.format)
        return FB_ERR_FORMAT;
    const bool separate = !samePixels(src, dst);
    // Even sizes: an odd last column or row is never changed.
    src.width &= ~1;
    src.height &= ~1;
    dst.width &= ~1;
    dst.height &= ~1;

    const int prepared = fb_prepare_face(worker, nullptr, nullptr, nullptr);
    if (prepared != FB_OK)
        return reported(prepared);
    if (separate) {
        // The pass writes only band windows: everything else comes from src, and dst
        // is then retouched in place.
        fb_image whole = dst;
        // The copy uses the descriptors' full sizes, so an odd last column or row reaches dst too:
        // a 101 × 51 image is copied whole and retouched over 100 × 50.
        whole.width = dstDesc->width;
        whole.height = dstDesc->height;
        fb_image from = src;
        from.width = srcDesc->width;
        from.height = srcDesc->height;
        const int copied = fb_image_copy(&from, &whole);
        if (copied != FB_OK)
            return copied;
        src = dst;
    }
    return reported(fb_soften_pass(worker, &src, &dst));
}
