#include "fb_softenregion.h"

#include "fb_pyramid.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// The first level built once for the whole region (or the plane's coarsest, if coarser).
constexpr int kSharedFrom = 2;
// Block rows a band smooths above the rows it needs, at each of its levels: the results
// of earlier blocks feed later ones, and the difference a band's first block row makes
// has faded below a level that far down.
constexpr int kLeadBlocks = 4;
// Level-0 margins of the strip pyramids (16 samples at level 2, of which the 8 next to
// the strip are copied) and of the band pyramids (8 at level 2, as the expansion into
// level 1's detail margins reads).
constexpr int kStripMargin = 16 << kSharedFrom;
constexpr int kBandMargin = 8 << kSharedFrom;
// Rows reduced at a time for the shared level; strips start on multiples of kStripAlign.
constexpr int kStripRows = 512;
constexpr int kStripAlign = 64;
// Rows of a band's window above and below the rows it smooths at a level, in that
// level's samples: the blocks' neighbourhoods and the expansion read that far.
constexpr int kReadSlack = 8;

inline int maskAt(const fb_mask *m, int x, int y)
{
    return m->data[ptrdiff_t(y) * m->pitch + x];
}

inline int floorDiv2(int v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}

inline uint32_t flagsByte(uint32_t word, int level)
{
    return (word >> (8 * std::min(level, 3))) & 0xFFu;
}

// Block size of a level in the filter's table: 8 up to level 1, 4 above.
inline int blockSize(int level)
{
    return level <= 1 ? 8 : 4;
}

struct PyramidHolder
{
    void *mem = nullptr;
    fb_pyramid pyramid{};
    PyramidHolder() = default;
    explicit PyramidHolder(void *m) : mem(m) {}
    ~PyramidHolder() { fb_pyramid_free(mem, &pyramid); }
    PyramidHolder(const PyramidHolder &) = delete;
    PyramidHolder &operator=(const PyramidHolder &) = delete;
};

// A block from the memory handle, freed with the holder.
struct BlockHolder
{
    void *mem = nullptr;
    void *data = nullptr;
    BlockHolder() = default;
    BlockHolder(const BlockHolder &) = delete;
    BlockHolder &operator=(const BlockHolder &) = delete;
    ~BlockHolder() { fb_mem_free(mem, data); }
    bool reset(void *m, int bytes)
    {
        fb_mem_free(mem, data);
        mem = m;
        data = bytes > 0 ? fb_mem_alloc(m, bytes) : nullptr;
        return bytes <= 0 || data;
    }
};

struct WeightHolder
{
    void *mem;
    fb_weight_plane plane{};
    ~WeightHolder() { fb_weight_plane_free(mem, &plane); }
};

inline int originX(const fb_level &l)
{
    return l.context_x - l.left;
}
inline int originY(const fb_level &l)
{
    return l.context_y - l.top;
}

// Copies the samples both buffers hold within rows [y0, y1), by level image coordinates.
void copySamples(const fb_level &from, fb_level &to, int y0, int y1)
{
    const int x0 = std::max(originX(from), originX(to));
    const int x1 = std::min(originX(from) + from.width, originX(to) + to.width);
    y0 = std::max({y0, originY(from), originY(to)});
    y1 = std::min({y1, originY(from) + from.height, originY(to) + to.height});
    if (x0 >= x1)
        return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(to.data + ptrdiff_t(y - originY(to)) * to.pitch + (x0 - originX(to)),
                    from.data + ptrdiff_t(y - originY(from)) * from.pitch + (x0 - originX(from)),
                    size_t(x1 - x0));
}

// Weights of the cells around the band: gain × brightness curve × mask, read from the
// coarsest luma level at the cell's position.
void fillWeights(fb_weight_plane &wp, const fb_mask *band, const fb_level &G, int st, int gain)
{
    const int left = band->left, top = band->top, right = band->right, bottom = band->bottom;
    const int ml = std::min({4, left, G.left / st});
    const int mt = std::min({4, top, G.top / st});
    const int mr = std::min({4, band->width - right, G.right / st});
    const int mb = std::min({4, band->height - bottom, G.bottom / st});
    for (int y = top - mt; y < bottom + mb; ++y) {
        uint8_t *row = wp.data + ptrdiff_t(4 + y - top) * wp.pitch + 4 - left;
        const int gy = std::min(G.height - 1, std::max(0, G.top + (y - top) * st));
        const uint8_t *samples = G.data + ptrdiff_t(gy) * G.pitch;
        for (int x = left - ml; x < right + mr; ++x) {
            const int gx = std::min(G.width - 1, std::max(0, G.left + (x - left) * st));
            row[x] = uint8_t(fb_soften_cell_weight(gain, samples[gx], maskAt(band, x, y)));
        }
    }
}

// The level seen with the given content (its level-i origin and size) as its window: the
// rest of the buffer becomes margin.
fb_level contentView(const fb_level &l, int x, int y, int w, int h)
{
    fb_level v = l;
    const int dx = x - l.context_x, dy = y - l.context_y;
    v.left += dx;
    v.top += dy;
    v.context_x = x;
    v.context_y = y;
    v.right = v.width - v.left - w;
    v.bottom = v.height - v.top - h;
    return v;
}

// Plane p of the region's pyramids. The block grids, the weight plane and the whitening
// follow the region's window; the pyramids cover the wider window around it, in whose
// added rows and columns the change fades out.
struct PlaneShape
{
    int rx = 1, ry = 1; // image pixels per level-0 sample
    int levels = 0;
    int shared = 0;                     // the first level built for the whole region
    int x = 0, y = 0, w = 0, h = 0;     // level-0 window of the region
    int ox = 0, oy = 0, ow = 0, oh = 0; // level-0 window of the pyramids
    int imageW = 0, imageH = 0;         // level-0 plane size
    int margins[4] = {};                // level-0 margins (left, top, right, bottom)

    int windowY(int i) const { return y >> i; }
    // The region's block grid on a level-i buffer whose window is the pyramids', every row.
    fb_smooth_grid grid(int i, const fb_level &l) const
    {
        const int gx = (x >> i) - l.context_x, gy = (y >> i) - l.context_y;
        return fb_smooth_grid{w >> i, h >> i, gx, gy, INT_MIN, INT_MAX};
    }
    // The level-i buffer seen with the region's window as its window.
    fb_level regionView(int i, const fb_level &l) const
    {
        return contentView(l, x >> i, y >> i, w >> i, h >> i);
    }
    // Image size and margins of level i, as the pyramid's set-up halves them.
    void levelOf(int i, int *iw, int *ih, int32_t m[4]) const
    {
        int W = imageW, H = imageH;
        int l = margins[0], t = margins[1], r = margins[2], b = margins[3];
        for (int k = 0; k < i; ++k) {
            W = (W + 1) >> 1;
            H = (H + 1) >> 1;
            l = std::max(l / 2, 8);
            t = std::max(t / 2, 8);
            r = std::max((r + 1) / 2, 8);
            b = std::max((b + 1) / 2, 8);
        }
        *iw = W;
        *ih = H;
        m[0] = l;
        m[1] = t;
        m[2] = r;
        m[3] = b;
    }
};

// Rows of one band, in image pixels: stored, and the band pyramid's window.
struct BandRows
{
    int storeTop = 0, storeBottom = 0;
    int windowTop = 0, windowBottom = 0;
    // Per plane and level: the plane-level rows whose blocks the band smooths.
    int first[3][6] = {}, end[3][6] = {};
};

class RegionPass
{
public:
    RegionPass(void *mem, fb_image *dst, const fb_image *src, const fb_mask *region, const fb_rect *bands,
               int count, int s, const fb_soften_plan *plan)
        : m_mem(mem), m_dst(dst), m_src(src), m_region(region), m_bands(bands), m_count(count), m_s(s),
          m_plan(plan)
    {}

    int run();

private:
    bool shape();
    void planBands();
    int buildShared();
    int smoothShared();
    int runBand(int b);
    int smoothLevel(int p, int i, fb_plane_pyramid &pp, const fb_smooth_grid *grid);
    int keepSourceRows(const fb_pyramid &pyr, int b);
    void restoreSourceRows(fb_pyramid &pyr, int b);
    int fadeWeight(int p, int x, bool across) const;
    int keepFadeSource(const fb_pyramid &pyr, int b);
    void fadeOut(fb_pyramid &pyr, int b);

    void *m_mem;
    fb_image *m_dst;
    const fb_image *m_src;
    const fb_mask *m_region;
    const fb_rect *m_bands;
    int m_count;
    int m_s;
    const fb_soften_plan *m_plan;

    uint32_t m_format = 0;
    int m_L = 0, m_C = 0, m_P = 1, m_Lmax = 0;
    fb_mask m_view{}; // the region plane with the bands' union
    int m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;     // the region's window
    int m_ox0 = 0, m_ox1 = 0, m_oy0 = 0, m_oy1 = 0; // the pyramids' window around it
    bool m_fade[4] = {};                            // left, top, right, bottom fade out
    PlaneShape m_planes[3];
    std::vector<BandRows> m_rows;
    PyramidHolder m_shared[3]; // one single-plane pyramid per plane
    PyramidHolder m_band;
    WeightHolder m_weights{nullptr};
    bool m_inPlace = false;
    // Source samples of rows a later band reads above its own, per plane.
    BlockHolder m_kept[3];
    fb_level m_keptLevel[3] = {};
    // Source samples of the band's stored rows where the change fades, per plane: the
    // fading side columns of every row, then the other columns of the rows that fade.
    BlockHolder m_fadeSource[3];
};

bool RegionPass::shape()
{
    m_L = m_plan->lumaLevels;
    m_C = m_plan->chromaLevels;
    if (m_L < 1 || m_L > 6 || m_C > 6 || m_s < 1 || m_count <= 0)
        return false;
    m_format = m_src->format;
    m_P = m_C > 0 ? fb_format_components(m_format) : 1;
    m_Lmax = std::max(m_L, m_C);
    m_view = *m_region;
    m_view.left = INT_MAX;
    m_view.right = INT_MIN;
    m_view.top = m_bands[0].top;
    m_view.bottom = m_bands[m_count - 1].bottom;
    for (int b = 0; b < m_count; ++b) {
        m_view.left = std::min(m_view.left, m_bands[b].left);
        m_view.right = std::max(m_view.right, m_bands[b].right);
    }
    const int W = m_src->width, H = m_src->height;
    m_x0 = (m_view.left * m_s + 3) & ~3;
    m_x1 = m_view.right * m_s;
    m_y0 = m_view.top * m_s;
    m_y1 = m_view.bottom * m_s;
    if (m_format == FB_FMT_YUV_GROUPS || m_P != 1) {
        m_x1 &= ~7;
        m_x0 = (m_x0 + 7) & ~7;
    } else {
        m_x1 &= ~3;
    }
    m_x1 = std::min(m_x1, W);
    m_y1 = std::min(m_y1, H);
    if (m_x0 >= m_x1 || m_y0 >= m_y1 || m_view.left >= m_view.right || m_view.top >= m_view.bottom)
        return false;
    // The coarse levels' change reaches past the mask, and the detail gain covers the whole
    // window: the pyramids take a band more on each side, where the change fades to zero.
    // It grows by whole steps of the coarsest level's grid and of the format's groups, so
    // that the region's own samples and blocks stay where they were; a side that reaches
    // the image's edge does not fade.
    const int reach = fb_soften_fade_width(m_s, m_Lmax);
    const int stepX = std::max(8, 1 << (m_Lmax - 1)), stepY = std::max(16, 1 << (m_Lmax - 1));
    m_ox0 = m_x0 - std::min(reach, m_x0 / stepX * stepX);
    m_oy0 = m_y0 - std::min(reach, m_y0 / stepY * stepY);
    m_ox1 = std::max(m_x1, std::min(m_x1 + reach, W));
    m_oy1 = std::max(m_y1, std::min(m_y1 + reach, H));
    m_fade[0] = m_ox0 > 0;
    m_fade[1] = m_oy0 > 0;
    m_fade[2] = m_ox1 < W;
    m_fade[3] = m_oy1 < H;

    const int cls = fb_format_chroma_class(m_format);
    const int32_t margin = 8 << (m_Lmax - 1);
    const int32_t margins[4] = {margin, margin, margin, margin};
    for (int p = 0; p < m_P; ++p) {
        PlaneShape &ps = m_planes[p];
        ps.levels = p == 0 ? m_L : m_C;
        ps.shared = std::min(kSharedFrom, ps.levels - 1);
        ps.imageW = W;
        ps.imageH = H;
        int32_t m[4] = {margin, margin, margin, margin};
        if (p > 0) {
            fb_rect_for_plane(m, margins, m_format);
            if (cls == 1 || cls == 2)
                ps.imageW = W / 2;
            if (cls == 2)
                ps.imageH = H / 2;
        }
        for (int k = 0; k < 4; ++k)
            ps.margins[k] = std::max(m[k], 8);
        ps.rx = ps.imageW > 0 ? std::max(1, W / ps.imageW) : 1;
        ps.ry = ps.imageH > 0 ? std::max(1, H / ps.imageH) : 1;
        ps.x = m_x0 / ps.rx;
        ps.y = m_y0 / ps.ry;
        ps.w = (m_x1 - m_x0) / ps.rx;
        ps.h = (m_y1 - m_y0) / ps.ry;
        ps.ox = m_ox0 / ps.rx;
        ps.oy = m_oy0 / ps.ry;
        ps.ow = (m_ox1 - m_ox0) / ps.rx;
        ps.oh = (m_oy1 - m_oy0) / ps.ry;
    }
    return true;
}

void RegionPass::planBands()
{
    m_rows.assign(size_t(m_count), BandRows{});
    for (int b = 0; b < m_count; ++b) {
        BandRows &r = m_rows[size_t(b)];
        r.storeTop = b == 0 ? m_oy0 : std::max(m_y0, std::min(m_y1, m_bands[b].top * m_s));
        r.storeBottom = b + 1 < m_count ? std::max(m_y0, std::min(m_y1, m_bands[b + 1].top * m_s)) : m_oy1;
        int top = r.storeTop, bottom = r.storeBottom;
        for (int p = 0; p < m_P; ++p) {
            const PlaneShape &ps = m_planes[p];
            // Level 0: the stored rows and the lead above them; each coarser level the rows
            // the finer level's blocks read through the expansion, and its own lead.
            int lo = r.storeTop / ps.ry, hi = r.storeBottom / ps.ry;
            for (int i = 0; i < ps.shared; ++i) {
                if (i > 0) {
                    const int v = blockSize(i - 1);
                    lo = floorDiv2(lo - v - 5) - 2;
                    hi = (hi + v + 5 + 1) / 2 + 2;
                }
                lo -= kLeadBlocks * blockSize(i);
                r.first[p][i] = lo;
                r.end[p][i] = hi;
                top = std::min(top, (lo - kReadSlack) * (1 << i) * ps.ry);
                bottom = std::max(bottom, (hi + kReadSlack) * (1 << i) * ps.ry);
            }
        }
        // The window starts a multiple of 16 rows below the region's, so that its levels
        // keep the region's sample rows.
        top = std::max(m_oy0, top);
        r.windowTop = m_oy0 + (top - m_oy0) / 16 * 16;
        r.windowBottom = std::min(m_oy1, std::max(bottom, r.storeBottom));
    }
}

int RegionPass::buildShared()
{
    const int W = m_src->width, H = m_src->height;
    const uint32_t pyramidFormat = m_format & ~0xF000u;
    for (int p = 0; p < m_P; ++p) {
        const PlaneShape &ps = m_planes[p];
        const int k = ps.shared;
        int iw, ih;
        int32_t m[4];
        ps.levelOf(k, &iw, &ih, m);
        const int32_t window[2] = {ps.ow >> k, ps.oh >> k};
        const int32_t detail[4] = {8, 8, 8, 8};
        m_shared[p].mem = m_mem;
        fb_pyramid &pyr = m_shared[p].pyramid;
        int status =
            fb_pyramid_create(m_mem, &pyr, pyramidFormat, iw, ih, window, m, detail, ps.levels - k, 0, 1);
        if (status != FB_OK)
            return status;
        fb_pyramid_set_roi(&pyr, ps.ox >> k, ps.oy >> k, ps.ow >> k, ps.oh >> k, iw, ih);
    }

    // Strips of the rows the shared levels need, reduced to the shared level.
    const int reach = (8 << (m_Lmax - 1)) + kStripMargin;
    const int sx0 = std::max(0, m_ox0 - reach), sx1 = std::min(W, m_ox1 + reach);
    const int sy0 = std::max(0, m_oy0 - reach) / kStripAlign * kStripAlign;
    const int sy1 = std::min(H, m_oy1 + reach);
    const int32_t own[4] = {kStripMargin, kStripMargin, kStripMargin, kStripMargin};
    const int32_t detail[4] = {8, 8, 8, 8};
    const int lumaLevels = m_planes[0].shared + 1;
    const int chromaLevels = m_P > 1 ? m_planes[1].shared + 1 : 0;
    // One pyramid serves every strip: the first is the largest.
    PyramidHolder strip(m_mem);
    for (int t = sy0; t < sy1;) {
        const int next = std::min(sy1, (t + kStripRows) / kStripAlign * kStripAlign);
        const int32_t window[2] = {sx1 - sx0, next - t};
        int status = t == sy0 ? fb_pyramid_create(m_mem, &strip.pyramid, pyramidFormat, W, H, window, own,
                                                  detail, lumaLevels, chromaLevels, 1)
                              : fb_pyramid_reshape(m_mem, &strip.pyramid, pyramidFormat, W, H, window, own,
                                                   detail, lumaLevels, chromaLevels, 1);
        if (status != FB_OK)
            return status;
        fb_pyramid_set_roi(&strip.pyramid, sx0, t, sx1 - sx0, next - t, W, H);
        fb_image source = *m_src;
        fb_pyramid_load_image(&strip.pyramid, &source, 1);
        for (int p = 0; p < std::min(m_P, strip.pyramid.planes); ++p) {
            fb_plane_pyramid &pp = strip.pyramid.plane[p];
            const int k = m_planes[p].shared;
            for (int i = 1; i <= k && i < pp.count; ++i) {
                status = fb_level_reduce(m_mem, &pp.levels[i], nullptr, &pp.levels[i - 1]);
                if (status != FB_OK)
                    return status;
            }
            if (k >= pp.count)
                continue;
            // The strip's own rows at the shared level (the first and last strips also
            // the rows beyond, up to the image's edge), every exact column.
            const fb_level &from = pp.levels[k];
            const int rows = from.height - from.top - from.bottom;
            const int y0 = t == sy0 ? from.context_y - 8 : from.context_y;
            const int y1 = next == sy1 ? from.context_y + rows + 8 : from.context_y + rows;
            const int keepLeft = std::min(8, from.left), keepRight = std::min(8, from.right);
            fb_level clipped = from;
            clipped.data += from.left - keepLeft;
            clipped.width = keepLeft + (from.width - from.left - from.right) + keepRight;
            clipped.left = keepLeft;
            copySamples(clipped, m_shared[p].pyramid.plane[0].levels[0], y0, y1);
        }
        t = next;
    }
    for (int p = 0; p < m_P; ++p) {
        fb_pyramid &pyr = m_shared[p].pyramid;
        fb_level_mirror_margins(&pyr.plane[0].levels[0], 0, 0);
        const int status = fb_pyramid_build_all(m_mem, &pyr);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

// Steps a-g of one level of plane p: weights, detail gain, reconstruction and smoothing
// of level i of pp (whose level 0 is level `base` of the plane's whole pyramid): a band's
// level on its grid, or a shared level (grid null) on the region's.
int RegionPass::smoothLevel(int p, int i, fb_plane_pyramid &pp, const fb_smooth_grid *grid)
{
    const PlaneShape &ps = m_planes[p];
    const int base = grid ? 0 : ps.shared;
    const int j = i - base;
    const bool coarsest = i == ps.levels - 1;
    const bool isLuma = p == 0;
    const int32_t *gains = isLuma ? m_plan->lumaGain : m_plan->chromaGain;
    const int32_t *amounts = isLuma ? m_plan->lumaSmooth : m_plan->chromaSmooth;
    const int32_t *detailGains = isLuma ? m_plan->lumaDetailGain : m_plan->chromaDetailGain;
    const uint32_t word = isLuma ? m_plan->lumaFlags : m_plan->chromaFlags;
    const int amount = amounts[i];
    const int keep = amount >= 256 ? 0 : std::min(256, 256 - amount);
    const int flags = int(flagsByte(word, i));
    const int s = m_s;
    const int lumaWidth0 = m_planes[0].w, lumaHeight0 = m_planes[0].h;
    int rx = lumaWidth0 > 0 ? (ps.w * s / lumaWidth0) >> i : 0;
    const int cls = fb_format_chroma_class(m_format);
    if (!isLuma && (cls == 1 || cls == 2))
        rx = (s / 2) >> i;
    m_weights.plane.rx = std::max(1, rx);
    m_weights.plane.ry = std::max(1, lumaHeight0 > 0 ? (ps.h * s / lumaHeight0) >> i : 0);
    const fb_plane_pyramid &luma = m_shared[0].pyramid.plane[0];
    const fb_level G = m_planes[0].regionView(m_L - 1, luma.levels[luma.count - 1]);
    const int st = std::max(1, s >> (m_L - 1));
    if (flags)
        fillWeights(m_weights.plane, &m_view, G, st, gains[i]);
    if (!coarsest)
        fb_plane_gain(pp.details[j].data, pp.details[j].pitch, FB_SAMPLE_S8, pp.details[j].data,
                      pp.details[j].pitch, FB_SAMPLE_S8, pp.details[j].width, pp.details[j].height,
                      detailGains[i]);
    fb_smooth_level request{keep, p, i, flags, coarsest ? nullptr : &pp.levels[j + 1]};
    // A shared level smooths the region's blocks of the wider buffer.
    const fb_smooth_grid own = ps.grid(i, pp.levels[j]);
    if (!grid)
        grid = &own;
    int status;
    if (isLuma || coarsest) {
        if (!coarsest)
            fb_level_subview_apply(m_mem, &pp.levels[j], &pp.details[j], &pp.levels[j + 1]);
        status = fb_smooth_setup_grid(m_mem, &pp.levels[j], &m_weights.plane, &request, grid);
    } else {
        request.coarser = nullptr;
        status = fb_smooth_setup_grid(m_mem, &pp.details[j], &m_weights.plane, &request, grid);
        if (status == FB_OK)
            fb_level_subview_apply(m_mem, &pp.levels[j], &pp.details[j], &pp.levels[j + 1]);
    }
    return status;
}

int RegionPass::smoothShared()
{
    fb_plane_pyramid &luma = m_shared[0].pyramid.plane[0];
    const int st = std::max(1, m_s >> (m_L - 1));
    if (m_plan->whitenAmount > 0) {
        fb_level G = m_planes[0].regionView(m_L - 1, luma.levels[luma.count - 1]);
        fb_whiten_base(&G, &m_view, st, m_plan->whitenAmount);
    }
    m_weights.mem = m_mem;
    int status = fb_weight_plane_alloc(m_mem, &m_weights.plane, m_view.right - m_view.left,
                                       m_view.bottom - m_view.top);
    if (status != FB_OK)
        return status;
    for (int p = 0; p < m_P; ++p) {
        const PlaneShape &ps = m_planes[p];
        fb_plane_pyramid &pp = m_shared[p].pyramid.plane[0];
        for (int i = ps.levels - 1; i >= ps.shared; --i) {
            status = smoothLevel(p, i, pp, nullptr);
            if (status != FB_OK)
                return status;
        }
    }
    return FB_OK;
}

int RegionPass::keepSourceRows(const fb_pyramid &pyr, int b)
{
    // Rows the next band's window reads above its stored rows: still source here.
    const BandRows &next = m_rows[size_t(b + 1)];
    for (int p = 0; p < pyr.planes; ++p) {
        const fb_level &l = pyr.plane[p].levels[0];
        const int ry = m_planes[p].ry;
        const int top = std::max(originY(l), next.windowTop / ry - l.top);
        const int bottom = next.storeTop / ry;
        fb_level &kept = m_keptLevel[p];
        kept = l;
        kept.left = 0;
        kept.top = 0;
        kept.context_x = originX(l);
        kept.context_y = top;
        kept.height = std::max(0, bottom - top);
        kept.pitch = l.width;
        if (!m_kept[p].reset(m_mem, kept.height * kept.pitch))
            return FB_ERR_MEMORY;
        kept.data = static_cast<uint8_t *>(m_kept[p].data);
        if (kept.data)
            copySamples(l, kept, top, bottom);
    }
    return FB_OK;
}

void RegionPass::restoreSourceRows(fb_pyramid &pyr, int b)
{
    const int top = m_rows[size_t(b)].storeTop;
    for (int p = 0; p < pyr.planes; ++p) {
        fb_level &l = pyr.plane[p].levels[0];
        if (m_keptLevel[p].data && m_keptLevel[p].height > 0) {
            copySamples(m_keptLevel[p], l, INT_MIN, top / m_planes[p].ry);
            fb_level_mirror_margins(&l, 0, 0);
        }
    }
}

// Share of the change kept at level-0 sample x (a column when `across` is false, else a
// row) of plane p, in 1/256: all of it inside the region's window, falling to 0 at the
// wider window's last sample on a side that fades.
int RegionPass::fadeWeight(int p, int x, bool across) const
{
    const PlaneShape &ps = m_planes[p];
    const int a0 = across ? ps.oy : ps.ox, a1 = a0 + (across ? ps.oh : ps.ow);
    const int c0 = across ? ps.y : ps.x, c1 = c0 + (across ? ps.h : ps.w);
    if (x < c0 && m_fade[across ? 1 : 0])
        return 256 * (x - a0) / (c0 - a0);
    if (x >= c1 && m_fade[across ? 3 : 2])
        return 256 * std::max(0, a1 - 1 - x) / (a1 - c1);
    return 256;
}

int RegionPass::keepFadeSource(const fb_pyramid &pyr, int b)
{
    const BandRows &r = m_rows[size_t(b)];
    for (int p = 0; p < std::min(m_P, pyr.planes); ++p) {
        const PlaneShape &ps = m_planes[p];
        const fb_level &l = pyr.plane[p].levels[0];
        const int left = m_fade[0] ? ps.x - ps.ox : 0, right = m_fade[2] ? ps.ox + ps.ow - ps.x - ps.w : 0;
        const int middle = ps.ow - left - right;
        const int top = r.storeTop / ps.ry, bottom = r.storeBottom / ps.ry;
        int fading = 0;
        for (int y = top; y < bottom; ++y)
            fading += fadeWeight(p, y, true) < 256;
        const int64_t bytes = int64_t(bottom - top) * (left + right) + int64_t(fading) * middle;
        if (!m_fadeSource[p].reset(m_mem, int(bytes)))
            return FB_ERR_MEMORY;
        uint8_t *out = static_cast<uint8_t *>(m_fadeSource[p].data);
        const auto sample = [&](int x, int y) {
            return l.data + ptrdiff_t(y - l.context_y + l.top) * l.pitch + (x - l.context_x + l.left);
        };
        for (int y = top; y < bottom && out; ++y) {
            std::memcpy(out, sample(ps.ox, y), size_t(left));
            std::memcpy(out + left, sample(ps.ox + left + middle, y), size_t(right));
            out += left + right;
        }
        for (int y = top; y < bottom && out; ++y)
            if (fadeWeight(p, y, true) < 256) {
                std::memcpy(out, sample(ps.ox + left, y), size_t(middle));
                out += middle;
            }
    }
    return FB_OK;
}

// Level 0 of every plane over the band's stored rows becomes source + share × change
// where the share is below 1.
void RegionPass::fadeOut(fb_pyramid &pyr, int b)
{
    const BandRows &r = m_rows[size_t(b)];
    for (int p = 0; p < std::min(m_P, pyr.planes); ++p) {
        const PlaneShape &ps = m_planes[p];
        fb_level &l = pyr.plane[p].levels[0];
        const int left = m_fade[0] ? ps.x - ps.ox : 0, right = m_fade[2] ? ps.ox + ps.ow - ps.x - ps.w : 0;
        const int middle = ps.ow - left - right;
        const int top = r.storeTop / ps.ry, bottom = r.storeBottom / ps.ry;
        const uint8_t *sides = static_cast<const uint8_t *>(m_fadeSource[p].data);
        if (!sides)
            continue;
        const uint8_t *middles = sides + ptrdiff_t(bottom - top) * (left + right);
        const auto fade = [&](int x0, int x1, int y, int shareY, const uint8_t *source) {
            uint8_t *row =
                l.data + ptrdiff_t(y - l.context_y + l.top) * l.pitch + (x0 - l.context_x + l.left);
            for (int x = x0; x < x1; ++x, ++row, ++source) {
                const int share = std::min(shareY, fadeWeight(p, x, false));
                const int change = int(*row) - int(*source);
                *row = uint8_t(*source + ((change * share + 128) >> 8));
            }
        };
        for (int y = top; y < bottom; ++y, sides += left + right) {
            const int shareY = fadeWeight(p, y, true);
            fade(ps.ox, ps.ox + left, y, shareY, sides);
            fade(ps.ox + left + middle, ps.ox + ps.ow, y, shareY, sides + left);
            if (shareY < 256) {
                fade(ps.ox + left, ps.ox + left + middle, y, shareY, middles);
                middles += middle;
            }
        }
    }
}

int RegionPass::runBand(int b)
{
    const BandRows &r = m_rows[size_t(b)];
    if (r.storeTop >= r.storeBottom)
        return FB_OK;
    const int W = m_src->width, H = m_src->height;
    // One pyramid serves every band, set up first for the tallest window.
    PyramidHolder &band = m_band;
    const int32_t own[4] = {kBandMargin, kBandMargin, kBandMargin, kBandMargin};
    const int32_t detail[4] = {8, 8, 8, 8};
    const int lumaLevels = m_planes[0].shared + 1;
    const int chromaLevels = m_P > 1 ? m_planes[1].shared + 1 : 0;
    int status;
    if (!band.pyramid.plane) {
        int tallest = 0;
        for (const BandRows &rows : m_rows)
            tallest = std::max(tallest, rows.windowBottom - rows.windowTop);
        const int32_t largest[2] = {m_ox1 - m_ox0, tallest};
        band.mem = m_mem;
        status = fb_pyramid_create(m_mem, &band.pyramid, m_format & ~0xF000u, W, H, largest, own, detail,
                                   lumaLevels, chromaLevels, 1);
        if (status != FB_OK)
            return status;
    }
    const int32_t window[2] = {m_ox1 - m_ox0, r.windowBottom - r.windowTop};
    status = fb_pyramid_reshape(m_mem, &band.pyramid, m_format & ~0xF000u, W, H, window, own, detail,
                                lumaLevels, chromaLevels, 1);
    if (status != FB_OK)
        return status;
    fb_pyramid_set_roi(&band.pyramid, m_ox0, r.windowTop, m_ox1 - m_ox0, r.windowBottom - r.windowTop, W, H);
    fb_image source = *m_src;
    fb_pyramid_load_image(&band.pyramid, &source, 1);
    if (m_inPlace) {
        if (b > 0)
            restoreSourceRows(band.pyramid, b);
        if (b + 1 < m_count && (status = keepSourceRows(band.pyramid, b)) != FB_OK)
            return status;
    }
    if ((m_fade[0] || m_fade[1] || m_fade[2] || m_fade[3]) &&
        (status = keepFadeSource(band.pyramid, b)) != FB_OK)
        return status;
    status = fb_pyramid_build_all(m_mem, &band.pyramid);
    if (status != FB_OK)
        return status;

    for (int p = 0; p < std::min(m_P, band.pyramid.planes); ++p) {
        const PlaneShape &ps = m_planes[p];
        fb_plane_pyramid &pp = band.pyramid.plane[p];
        // The shared level replaces the band's own reduction of it.
        copySamples(m_shared[p].pyramid.plane[0].levels[0], pp.levels[ps.shared], INT_MIN, INT_MAX);
        for (int i = ps.shared - 1; i >= 0; --i) {
            const fb_level &l = pp.levels[i];
            const int regionY = ps.windowY(i);
            const fb_smooth_grid grid{ps.w >> i,
                                      ps.h >> i,
                                      (ps.x >> i) - l.context_x,
                                      regionY - l.context_y,
                                      r.first[p][i] - regionY,
                                      r.end[p][i] - regionY};
            status = smoothLevel(p, i, pp, &grid);
            if (status != FB_OK)
                return status;
        }
    }
    if (m_fade[0] || m_fade[1] || m_fade[2] || m_fade[3])
        fadeOut(band.pyramid, b);
    // Only the band's own rows go back.
    for (int p = 0; p < std::min(m_P, band.pyramid.planes); ++p) {
        const PlaneShape &ps = m_planes[p];
        fb_level &l = band.pyramid.plane[p].levels[0];
        const int top = r.storeTop / ps.ry, bottom = r.storeBottom / ps.ry;
        const int end = l.context_y + l.height - l.top - l.bottom;
        const int cut0 = std::max(0, top - l.context_y), cut1 = std::max(0, end - bottom);
        l.context_y += cut0;
        l.top += cut0;
        l.bottom += cut1;
    }
    fb_pyramid_load_image(&band.pyramid, m_dst, 0);
    return FB_OK;
}

int RegionPass::run()
{
    if (!shape())
        return FB_OK;
    m_inPlace = m_count > 1 && m_src->data == m_dst->data && m_src->plane[0] == m_dst->plane[0] &&
                m_src->plane[1] == m_dst->plane[1] && m_src->plane[2] == m_dst->plane[2];
    planBands();
    int status = buildShared();
    if (status == FB_OK)
        status = smoothShared();
    for (int b = 0; b < m_count && status == FB_OK; ++b)
        status = runBand(b);
    return status;
}

} // namespace

int fb_soften_fade_width(int s, int levels)
{
    return std::max({16, 2 * s, 4 << std::max(0, std::min(5, levels - 1))});
}

int fb_soften_region(void *mem, fb_image *dst, const fb_image *src, const fb_mask *region,
                     const fb_rect *bands, int count, int s, const fb_soften_plan *plan)
{
    if (!dst || !src || !region || !plan || !region->data || (count > 0 && !bands))
        return FB_ERR_NULL;
    try {
        RegionPass pass(mem, dst, src, region, bands, count, s, plan);
        return pass.run();
    } catch (...) {
        return FB_ERR_MEMORY;
    }
}
