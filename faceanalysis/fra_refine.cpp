/*
 * Refines a face's mask from a prior. fra_face_region_refine runs the chain: it takes colour
 * histograms from a fresh skin seed, blends in the kept ones, turns a copy of the prior into a
 * trimap whose border band is 128, lets the graph cut write the output and finally selects the
 * face's regions in it. The first failing status ends the chain, and the local holders free what
 * was made up to then.
 */
#include "fra_refine.h"

#include "fra_faceregion.h"
#include "fra_graphcut.h"
#include "fra_regions.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Image
{
    void *mem;
    fra_image *img = nullptr;
    explicit Image(void *m) : mem(m) {}
    ~Image() { fra_image_free(mem, &img); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
};

// Owns the cells that fra_skin_seed_hist hands over. Both pointers start null, so leaving before
// they are filled is harmless.
struct Pair
{
    fra_hist_pair p{};
    ~Pair()
    {
        std::free(p.fg);
        std::free(p.bg);
    }
};

uint8_t *row(const fra_image *img, int y) { return img->data + size_t(y) * img->pitch; }

// All three channels must have the expected bins, because fra_face_region_refine walks bins cubed
// cells with one flat index and would run past a smaller table.
int keptCells(const fra_hist *h, int bins)
{
    return h && h->cells && h->bins[0] == bins && h->bins[1] == bins && h->bins[2] == bins;
}

} // namespace

extern "C" {

int fra_refine_bins(int format)
{
    return format == FRA_FORMAT_BGR24 ? 16 : format == FRA_FORMAT_YCBCR24 || format == FRA_FORMAT_YUYV ? 32 : 0;
}

int fra_skin_seed_hist(void *mem, const fra_input *work, const fra_face_rec *face, fra_hist_pair *out,
                       fra_image **seed)
{
    if (!work || !face || !out || !seed)
        return FRA_E_NULL;
    Image s(mem);
    s.img = fra_image_create(mem, work->width, work->height, 8, 1);
    if (!s.img)
        return FRA_E_NOMEM;
    int status = fra_skin_seed(mem, work, face, s.img);
    if (status != FRA_OK)
        return status;
    // Results are gathered in a local pair, so out and *seed stay untouched on failure; out->bins
    // is the one field read as input.
    fra_hist_pair pair{};
    pair.bins = out->bins;
    status = fra_label_color_histograms(mem, work, s.img, 255, 0, &pair);
    if (status != FRA_OK) {
        std::free(pair.fg);
        std::free(pair.bg);
        return status;
    }
    *out = pair;
    *seed = s.img;
    // The caller owns the seed from here on; without this reset the holder would free it.
    s.img = nullptr;
    return FRA_OK;
}

int fra_mask_edge_band(void *mem, fra_image *mask8, int b)
{
    if (!mask8 || !mask8->data)
        return FRA_E_NULL;
    const int w = mask8->width, h = mask8->height;
    // With b below both sides, the inward marks of edge pixels need no clipping: for h = 5 and b =
    // 4, a pixel in row 0 marks rows 0 to 4.
    if (b < 0 || b >= w || b >= h)
        return FRA_E_ARG;
    Image copy(mem);
    copy.img = fra_image_clone(mem, mask8);
    if (!copy.img)
        return FRA_E_NOMEM;
    // Marks go to the copy while the tests read the mask; otherwise a fresh 128 would count as a
    // border and the band would keep growing.
    const auto mark = [&copy](int x, int y) { row(copy.img, y)[x] = 128; };
    for (int y = 0; y < h; ++y) {
        const uint8_t *m = row(mask8, y);
        for (int x = 0; x < w; ++x) {
            if (m[x] != 255)
                continue;
            const bool edgeRow = y == 0 || y == h - 1;
            const bool edgeCol = x == 0 || x == w - 1;
            if (edgeRow)
                for (int k = 0; k <= b; ++k)
                    mark(x, y == 0 ? k : h - 1 - k);
            if (edgeCol)
                for (int k = 0; k <= b; ++k)
                    mark(x == 0 ? k : w - 1 - k, y);
            if (edgeRow || edgeCol)
                continue;
            if (m[x - 1] == 255 && m[x + 1] == 255 && row(mask8, y - 1)[x] == 255 && row(mask8, y + 1)[x] == 255)
                continue;
            for (int k = -b; k <= b; ++k) {
                if (x + k >= 0 && x + k < w)
                    mark(x + k, y);
                if (y + k >= 0 && y + k < h)
                    mark(x, y + k);
            }
        }
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(row(mask8, y), row(copy.img, y), size_t(w));
    return FRA_OK;
}

int fra_mask_edge_band4(void *mem, fra_image *mask8) { return fra_mask_edge_band(mem, mask8, 4); }

int fra_face_region_refine(void *mem, const fra_input *work, const fra_face_rec *face, const fra_image *prior8,
                           const fra_kept_hists *kept, fra_image *out8)
{
    if (!work || !face || !prior8 || !kept || !out8 || !out8->data)
        return FRA_E_NULL;
    std::memset(out8->data, 0, size_t(out8->pitch) * size_t(out8->height > 0 ? out8->height : 0));
    if (face->count > 0 && !face->points)
        return FRA_E_ARG;
    const int kind = !face->points ? 0 : face->count == 16 ? 1 : face->count == 95 ? 2 : 0;
    const int bins = fra_refine_bins(work->format);
    if (bins == 0)
        return FRA_E_ARG;
    if (!keptCells(kept->fg, bins) || !keptCells(kept->bg, bins))
        return FRA_E_NULL;

    Pair pair;
    // Must be set before the call below, which reads the bin count from the pair.
    pair.p.bins = bins;
    Image seed(mem);
    int status = fra_skin_seed_hist(mem, work, face, &pair.p, &seed.img);
    if (status != FRA_OK)
        return status;
    const size_t cells = size_t(bins) * bins * bins;
    // Foreground counts add up, background counts are replaced: seed cells 3 and 5 with kept cells
    // 10 and 20 become 13 and 20. The totals follow the same rule to stay in step with the cells.
    for (size_t i = 0; i < cells; ++i) {
        pair.p.fg[i] += kept->fg->cells[i];
        pair.p.bg[i] = kept->bg->cells[i];
    }
    pair.p.fg_total += kept->fg->total;
    pair.p.bg_total = kept->bg->total;

    Image trimap(mem);
    trimap.img = fra_image_clone(mem, prior8);
    if (!trimap.img)
        return FRA_E_NOMEM;
    status = fra_mask_edge_band4(mem, trimap.img);
    if (status != FRA_OK)
        return status;
    status = fra_graphcut_refine(mem, work, trimap.img, &pair.p, out8);
    if (status != FRA_OK)
        return status;
    return fra_select_face_region(mem, out8, 2, kind, face);
}

} // extern "C"
