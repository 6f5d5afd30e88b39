/*
 * Keeps, for each plane of an image, a pyramid of 8-bit levels plus the signed difference between
 * each level and the enlarged next coarser one. A set-up fixes geometry and buffers, a load fills
 * level 0, a build derives the rest, a collapse adds the differences back from coarse to fine, and
 * a store writes the window to the image. Samples are addressed in the image coordinates of their
 * own level, so levels with different margins line up. In shared mode the differences overwrite
 * the levels they come from, which dictates the order of steps in build and collapse.
 */
#include "fb_pyramid.h"

#include "fb_layout.h"
#include "fb_resample_core.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using fb::resample::ExpandMode;
using fb::resample::Grid;

namespace {

struct Margins
{
    int l = 0, t = 0, r = 0, b = 0;
};

Margins marginsOf(const int32_t m[4])
{
    Margins out;
    if (m) {
        out.l = m[0];
        out.t = m[1];
        out.r = m[2];
        out.b = m[3];
    }
    return out;
}

Margins maxOf(const Margins &a, const Margins &b)
{
    return Margins{std::max(a.l, b.l), std::max(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

// Left and top halve down, right and bottom up.
Margins halve(const Margins &m) { return Margins{m.l / 2, m.t / 2, (m.r + 1) / 2, (m.b + 1) / 2}; }

// C++ division rounds towards 0, which is wrong for the negative positions that margins produce:
// -3 / 2 is -1, while this gives -2. ceilDiv2(-3) is -1 and ceilDiv2(3) is 2.
int floorDiv2(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
int ceilDiv2(int v) { return -floorDiv2(-v); }

// Image position of buffer sample (0, 0).
int originX(const fb_level &l) { return l.context_x - l.left; }
int originY(const fb_level &l) { return l.context_y - l.top; }

// x0 and y0 tie the data pointer to an image position; xa to xb and ya to yb are the samples
// available for reading, both ends included, here the full buffer with its margins. Context 0,
// left margin 4 and width 24 give -4 to 19.
Grid gridOf(const fb_level &l)
{
    Grid g;
    g.data = l.data;
    g.pitch = l.pitch;
    g.x0 = originX(l);
    g.y0 = originY(l);
    g.xa = g.x0;
    g.xb = g.x0 + l.width - 1;
    g.ya = g.y0;
    g.yb = g.y0 + l.height - 1;
    return g;
}

// Readable coarse samples for an expansion: the buffer within the level's image.
Grid coarseGrid(const fb_level &l)
{
    Grid g = gridOf(l);
    g.xa = std::max(g.xa, 0);
    g.xb = std::min(g.xb, l.image_width - 1);
    g.ya = std::max(g.ya, 0);
    g.yb = std::min(g.yb, l.image_height - 1);
    return g;
}

struct Span
{
    int x0, x1, y0, y1; // image coordinates, exclusive ends
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
};

// The level's buffer samples that lie inside its image.
Span insideImage(const fb_level &l)
{
    const int ox = originX(l), oy = originY(l);
    return Span{std::max(0, ox), std::min(l.image_width, ox + l.width), std::max(0, oy),
                std::min(l.image_height, oy + l.height)};
}

// The mirroring takes its valid area relative to the buffer, so image positions are shifted by the
// origin: with origin -4, columns 0 to 20 become 4 to 24.
void mirrorSpan(fb_level &l, const Span &s)
{
    if (s.isEmpty())
        return;
    const fb_rect area{s.x0 - originX(l), s.y0 - originY(l), s.x1 - originX(l), s.y1 - originY(l)};
    fb_plane_mirror_edges(l.data, l.width, l.height, l.pitch, l.type, &area);
}

uint8_t *sampleAt(const fb_level &l, int x, int y)
{
    return l.data + ptrdiff_t(y - originY(l)) * l.pitch + (x - originX(l));
}

// Used in asserts only, hence maybe_unused for builds with NDEBUG. The byte count is the one
// recorded when the buffer was new, because width and height change later.
[[maybe_unused]] bool fitsBuffer(const fb_level &l, int64_t bytes)
{
    return l.width >= 0 && l.height >= 0 && l.width <= l.pitch && int64_t(l.pitch) * l.height <= bytes;
}

// One level's set-up: margins, window, image size, context (0, 0), buffer.
int setupLevel(void *mem, fb_level &level, int64_t &bytes, uint32_t type, const Margins &m, int sw, int sh, int iw,
               int ih)
{
    level.left = m.l;
    level.top = m.t;
    level.right = m.r;
    level.bottom = m.b;
    level.context_x = level.context_y = 0;
    level.image_width = iw;
    level.image_height = ih;
    // Read before fb_level_alloc sets the pointer. The size is recorded only for a new buffer, so
    // after a reshape it still gives the capacity, which the assert below compares with the new
    // geometry.
    const bool had = level.data != nullptr;
    const int status = fb_level_alloc(mem, &level, type, m.l + sw + m.r, m.t + sh + m.b);
    if (status != FB_OK)
        return status;
    if (!had)
        bytes = int64_t(level.pitch) * level.height * std::max(1, fb_sample_bytes(type));
    assert(fitsBuffer(level, bytes) && "a reshaped level must fit the buffer of the first set-up");
    return FB_OK;
}

// Lays the detail over the level so that an image position has the same address in both. With
// level margins 8 and detail margins 2 it starts 6 rows down and 6 samples in. Detail margins
// wider than the level's would point before the buffer; setup rules this out by taking the larger
// of the two.
void placeSharedDetail(fb_level &detail, const fb_level &level)
{
    detail.data = level.data + ptrdiff_t(level.top - detail.top) * level.pitch + (level.left - detail.left);
    detail.pitch = level.pitch;
}

// Serves first set-up and reshape alike: what is still null gets allocated, the rest takes new
// geometry. The plane pointer must therefore be null before the first call. Plane count and level
// capacity stay those of the first set-up, and later requests are cut down to them. On failure the
// pyramid keeps what it has, for fb_pyramid_free to release.
int setup(void *mem, fb_pyramid *pyr, uint32_t format, int width, int height, const int32_t window[2],
          const int32_t margins[4], const int32_t detailMargins[4], int lumaLevels, int chromaLevels,
          int shareDetail)
{
    if (!pyr)
        return FB_ERR_NULL;
    const int planes = chromaLevels <= 0 ? 1 : std::max(1, fb_format_components(format));
    if (!pyr->plane) {
        const int bytes = planes * int(sizeof(fb_plane_pyramid));
        pyr->plane = static_cast<fb_plane_pyramid *>(fb_mem_alloc(mem, bytes));
        if (!pyr->plane)
            return FB_ERR_MEMORY;
        // The zeros matter: null level pointers mark planes still to be allocated, and
        // fb_pyramid_free skips them after a partial failure.
        std::memset(pyr->plane, 0, size_t(bytes));
        pyr->planes = planes;
    }
    assert(planes <= pyr->planes && "a reshape keeps the plane list of the first set-up");
    const int planeCount = std::min(planes, pyr->planes);
    const Margins D = marginsOf(detailMargins);
    const int cls = fb_format_chroma_class(format);
    for (int p = 0; p < planeCount; ++p) {
        fb_plane_pyramid &pp = pyr->plane[p];
        const int L = std::max(0, p == 0 ? lumaLevels : chromaLevels);
        if (!pp.levels && L > 0) {
            // One block holds L levels, L - 1 details (the coarsest level has none) and 2L byte
            // counts: 4 levels give 7 records and 8 counts. Count 2i belongs to level i, count 2i
            // + 1 to detail i. The size is summed in 64 bits because the allocator takes an int.
            const int64_t bytes =
                int64_t(2 * L - 1) * int64_t(sizeof(fb_level)) + int64_t(L) * 2 * int64_t(sizeof(int64_t));
            if (bytes > INT32_MAX)
                return FB_ERR_MEMORY;
            uint8_t *block = static_cast<uint8_t *>(fb_mem_alloc(mem, int(bytes)));
            if (!block)
                return FB_ERR_MEMORY;
            std::memset(block, 0, size_t(bytes));
            pp.levels = reinterpret_cast<fb_level *>(block);
            pp.details = pp.levels + L;
            pp.bytes = reinterpret_cast<int64_t *>(block + (2 * L - 1) * sizeof(fb_level));
            pp.capacity = L;
            pp.shared = shareDetail ? 1 : 0;
        }
        assert(L <= pp.capacity && "a reshape keeps the level count within the first set-up's");
        pp.count = std::min(L, pp.capacity);
        if (pp.levels && (pp.shared != 0) != (shareDetail != 0)) {
            // A change of mode: separate detail buffers go, shared pointers are dropped.
            for (int i = 0; i + 1 < pp.capacity; ++i) {
                // A separate buffer is owned and must be freed; a shared pointer leads into the
                // level's buffer and is only dropped. Once it is null, setupLevel treats the
                // detail as new and records a fresh size.
                if (!pp.shared)
                    fb_level_free(mem, &pp.details[i]);
                pp.details[i].data = nullptr;
            }
            pp.shared = shareDetail ? 1 : 0;
        }
        // Geometry of this plane.
        int W = width, H = height;
        int SW = window ? window[0] : width, SH = window ? window[1] : height;
        int32_t planeMargins[4];
        if (p == 0) {
            const Margins m = marginsOf(margins);
            planeMargins[0] = m.l;
            planeMargins[1] = m.t;
            planeMargins[2] = m.r;
            planeMargins[3] = m.b;
        } else {
            fb_rect_for_plane(planeMargins, margins, format);
            // This first chroma halving drops an odd sample, while the halving from level to level
            // rounds up: a width of 101 gives 101, 51, 26 for luma and 50, 25, 13 for chroma.
            if (cls == 1 || cls == 2) {
                W /= 2;
                SW /= 2;
            }
            if (cls == 2) {
                H /= 2;
                SH /= 2;
            }
        }
        // Level margins start at least as wide as the detail margins, and taking the maximum again
        // after each halving keeps that true on every level. Margins of 8 with detail margins of 3
        // run 8, 4, 3, 3.
        Margins M = maxOf(marginsOf(planeMargins), D);
        for (int i = 0; i < pp.count; ++i) {
            fb_level &level = pp.levels[i];
            const int status = setupLevel(mem, level, pp.bytes[2 * i], FB_SAMPLE_U8, M, SW, SH, W, H);
            if (status != FB_OK)
                return status;
            if (i + 1 < pp.count) {
                fb_level &detail = pp.details[i];
                detail.left = D.l;
                detail.top = D.t;
                detail.right = D.r;
                detail.bottom = D.b;
                detail.context_x = detail.context_y = 0;
                detail.image_width = W;
                detail.image_height = H;
                detail.type = FB_SAMPLE_U8 | FB_SAMPLE_SIGNED;
                if (pp.shared) {
                    detail.width = D.l + SW + D.r;
                    detail.height = D.t + SH + D.b;
                    placeSharedDetail(detail, level);
                } else {
                    const int s = setupLevel(mem, detail, pp.bytes[2 * i + 1], FB_SAMPLE_S8, D, SW, SH, W, H);
                    if (s != FB_OK)
                        return s;
                }
            }
            SW = (SW + 1) >> 1;
            SH = (SH + 1) >> 1;
            W = (W + 1) >> 1;
            H = (H + 1) >> 1;
            M = maxOf(halve(M), D);
        }
    }
    return FB_OK;
}

} // namespace

// Odd values lose their half: (5, 5, 5, 5) becomes (2, 5, 2, 5) in class 1 and (2, 2, 2, 2) in
// class 2.
void fb_rect_for_plane(int32_t out[4], const int32_t in[4], uint32_t format)
{
    if (!out)
        return;
    if (!in) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const int cls = fb_format_chroma_class(format);
    const bool halfX = cls == 1 || cls == 2, halfY = cls == 2;
    out[0] = halfX ? in[0] / 2 : in[0];
    out[1] = halfY ? in[1] / 2 : in[1];
    out[2] = halfX ? in[2] / 2 : in[2];
    out[3] = halfY ? in[3] / 2 : in[3];
}

int fb_pyramid_create(void *mem, fb_pyramid *pyramid, uint32_t format, int width, int height,
                      const int32_t window[2], const int32_t margins[4], const int32_t detailMargins[4],
                      int lumaLevels, int chromaLevels, int shareDetail)
{
    return setup(mem, pyramid, format, width, height, window, margins, detailMargins, lumaLevels, chromaLevels,
                 shareDetail);
}

int fb_pyramid_reshape(void *mem, fb_pyramid *pyramid, uint32_t format, int width, int height,
                       const int32_t window[2], const int32_t margins[4], const int32_t detailMargins[4],
                       int lumaLevels, int chromaLevels, int shareDetail)
{
    return setup(mem, pyramid, format, width, height, window, margins, detailMargins, lumaLevels, chromaLevels,
                 shareDetail);
}

// Only geometry changes: the buffers keep their contents, so samples loaded for another window no
// longer match their positions. The image size passed here feeds only the cut at the border; the
// levels keep the image size of their set-up. The result is 1 in every case.
int fb_pyramid_set_roi(fb_pyramid *pyramid, int x, int y, int w, int h, int imageWidth, int imageHeight)
{
    if (!pyramid || !pyramid->plane || pyramid->planes < 1 || pyramid->plane[0].count < 1)
        return 1;
    assert(x >= 0 && y >= 0 && w >= 0 && h >= 0);
    const fb_level &base = pyramid->plane[0].levels[0];
    for (int p = 0; p < pyramid->planes; ++p) {
        fb_plane_pyramid &pp = pyramid->plane[p];
        if (pp.count < 1)
            continue;
        // The plane's scale comes from the set-up sizes: luma 100 over chroma 50 gives 2. The
        // lower limit of 1 keeps the divisions below valid.
        const int rx = pp.levels[0].image_width > 0 ? std::max(1, base.image_width / pp.levels[0].image_width) : 1;
        const int ry = pp.levels[0].image_height > 0 ? std::max(1, base.image_height / pp.levels[0].image_height) : 1;
        const int px = x / rx, py = y / ry, pw = w / rx, ph = h / ry;
        int Wi = imageWidth / rx, Hi = imageHeight / ry;
        for (int i = 0; i < pp.count; ++i) {
            fb_level &level = pp.levels[i];
            const int cx = px >> i, cy = py >> i, wi = pw >> i, hi = ph >> i;
            // The part of the window beyond the right or bottom border comes off the buffer size,
            // while the margins stay whole: on a level 100 wide, position 90 with width 20 loses
            // 10.
            const int cutX = std::max(0, cx + wi - Wi), cutY = std::max(0, cy + hi - Hi);
            level.context_x = cx;
            level.context_y = cy;
            level.width = wi + level.left + level.right - cutX;
            level.height = hi + level.top + level.bottom - cutY;
            assert(fitsBuffer(level, pp.bytes[2 * i]) && "the window must fit the created buffers");
            if (i + 1 < pp.count) {
                fb_level &detail = pp.details[i];
                detail.context_x = cx;
                detail.context_y = cy;
                detail.width = wi + detail.left + detail.right - cutX;
                detail.height = hi + detail.top + detail.bottom - cutY;
                if (pp.shared)
                    placeSharedDetail(detail, level);
                else
                    assert(fitsBuffer(detail, pp.bytes[2 * i + 1]) && "the window must fit the created buffers");
            }
            Wi = (Wi + 1) >> 1;
            Hi = (Hi + 1) >> 1;
        }
    }
    return 1;
}

namespace {

enum class Transfer
{
    Samples, // sample layout of fb::layout
    Rgb,     // computed luma of R G B
    Bgr,
    Rgb565,
    None
};

// Moves level 0 of one plane to or from the image plane.
void transferLevel(fb_level &level, const fb::layout::PlaneAccess &a, Transfer kind, int bytesPerPixel, int load)
{
    const int iw = std::min(level.image_width, a.width), ih = std::min(level.image_height, a.height);
    Span s;
    // A load takes every buffer sample with an image pixel behind it, margins included, so a
    // window in the middle of an image gets its real neighbours; the mirroring at the end is for
    // what lies beyond the border.
    if (load) {
        s = insideImage(level);
        s.x1 = std::min(s.x1, iw);
        s.y1 = std::min(s.y1, ih);
    } else {
        // Only the window goes back.
        s = Span{level.context_x, level.context_x + level.width - level.left - level.right, level.context_y,
                 level.context_y + level.height - level.top - level.bottom};
        s.x0 = std::max(s.x0, 0);
        s.y0 = std::max(s.y0, 0);
        s.x1 = std::min(s.x1, iw);
        s.y1 = std::min(s.y1, ih);
    }
    if (!s.isEmpty()) {
        const int n = s.x1 - s.x0;
        if (kind == Transfer::Samples) {
            for (int y = s.y0; y < s.y1; ++y)
                fb::layout::transferRow(a.base + ptrdiff_t(y) * a.pitch, a.layout, s.x0, sampleAt(level, s.x0, y), n,
                                        load);
        } else {
            uint8_t *px = a.base + ptrdiff_t(s.y0) * a.pitch + ptrdiff_t(s.x0) * bytesPerPixel;
            uint8_t *pl = sampleAt(level, s.x0, s.y0);
            const int rows = s.y1 - s.y0;
            const int dir = load ? FB_SPLIT : FB_MERGE;
            if (kind == Transfer::Rgb)
                fb_luma_from_rgb(px, int(a.pitch), pl, level.pitch, n, rows, dir);
            else if (kind == Transfer::Bgr)
                fb_luma_from_bgr(px, int(a.pitch), pl, level.pitch, n, rows, dir);
            else
                fb_luma_from_rgb565(px, int(a.pitch), pl, level.pitch, n, rows, dir);
        }
    }
    if (load)
        fb_level_mirror_margins(&level, 0, 0);
}

} // namespace

int fb_pyramid_load_image(fb_pyramid *pyramid, fb_image *image, int load)
{
    if (!pyramid || !pyramid->plane || !image)
        return FB_OK;
    fb_image img = *image;
    if (fb_format_is_planar(img.format) && fb_image_bind_planes(&img) != FB_OK)
        return FB_OK;
    const uint32_t f = img.format;
    const int comps = fb_format_components(f);
    // With one pyramid plane per component, the components are moved one by one. Otherwise only
    // plane 0 takes part, and for RGB, BGR and RGB565 it carries a luma computed from the pixel.
    // Cases that fit neither path return FB_OK with nothing moved.
    if (pyramid->planes == comps) {
        if (f == FB_FMT_YYUV || f == FB_FMT_RGB565)
            return FB_OK;
        for (int p = 0; p < pyramid->planes; ++p) {
            fb_plane_pyramid &pp = pyramid->plane[p];
            fb::layout::PlaneAccess a;
            if (pp.count < 1 || !fb::layout::planeAccess(img, p, &a))
                continue;
            transferLevel(pp.levels[0], a, Transfer::Samples, 1, load);
        }
        return FB_OK;
    }
    fb_plane_pyramid &pp = pyramid->plane[0];
    if (pp.count < 1)
        return FB_OK;
    fb::layout::PlaneAccess a;
    Transfer kind = Transfer::Samples;
    int bpp = 1;
    if (f == FB_FMT_RGB || f == FB_FMT_BGR || f == FB_FMT_RGB565) {
        kind = f == FB_FMT_RGB ? Transfer::Rgb : (f == FB_FMT_BGR ? Transfer::Bgr : Transfer::Rgb565);
        bpp = f == FB_FMT_RGB565 ? 2 : 3;
        a.base = img.data;
        a.pitch = img.pitch[0];
        a.width = img.width;
        a.height = img.height;
        if (!a.base)
            return FB_OK;
    } else if (!fb::layout::planeAccess(img, 0, &a)) {
        return FB_OK;
    }
    transferLevel(pp.levels[0], a, kind, bpp, load);
    return FB_OK;
}

int fb_level_reduce(void *, fb_level *coarse, const void *, const fb_level *fine)
{
    if (!coarse || !fine || !coarse->data || !fine->data)
        return FB_OK;
    if (coarse->type != FB_SAMPLE_U8 || fine->type != FB_SAMPLE_U8)
        return FB_OK;
    const Grid f = gridOf(*fine);
    const Grid c = gridOf(*coarse);
    // Coarse samples inside the image whose centre tap lies in the fine buffer; the
    // other taps are clamped to that buffer.
    Span s = insideImage(*coarse);
    // Coarse sample x has its centre tap at fine sample 2x. A fine buffer holding 5 to 20
    // therefore serves coarse 3 to 10: the lower end rounds up, the upper end down, and the 1
    // makes it exclusive.
    s.x0 = std::max(s.x0, ceilDiv2(f.xa));
    s.x1 = std::min(s.x1, floorDiv2(f.xb) + 1);
    s.y0 = std::max(s.y0, ceilDiv2(f.ya));
    s.y1 = std::min(s.y1, floorDiv2(f.yb) + 1);
    if (s.isEmpty())
        return FB_OK;
    fb::resample::reduce(f, fine->image_width, fine->image_height, c, s.x0, s.x1, s.y0, s.y1);
    // The computed span can be smaller than the part inside the image, so the mirroring starts
    // from that span and not from the image border.
    mirrorSpan(*coarse, s);
    return FB_OK;
}

int fb_level_make_detail(void *, fb_level *detail, const void *, const fb_level *fine, const fb_level *coarse)
{
    if (!detail || !fine || !coarse || !detail->data || !fine->data || !coarse->data)
        return FB_OK;
    if (fine->type != FB_SAMPLE_U8 || coarse->type != FB_SAMPLE_U8)
        return FB_OK;
    const Span s = insideImage(*detail);
    if (s.isEmpty())
        return FB_OK;
    const Grid c = coarseGrid(*coarse);
    const Grid d = gridOf(*detail);
    // In shared mode the detail's first sample is the fine level's sample at the same position.
    // The difference is then made in one operation, since writing the expansion first would
    // destroy the fine samples it is taken from. Afterwards the fine level holds signed
    // differences in that area.
    const bool shared = detail->pitch == fine->pitch && detail->data == sampleAt(*fine, d.x0, d.y0);
    if (shared) {
        fb::resample::expand(ExpandMode::Diff, c, d, s.x0, s.x1, s.y0, s.y1);
    } else {
        fb::resample::expand(ExpandMode::Truncate, c, d, s.x0, s.x1, s.y0, s.y1);
        uint8_t *out = sampleAt(*detail, s.x0, s.y0);
        fb_plane_diff(sampleAt(*fine, s.x0, s.y0), fine->pitch, FB_SAMPLE_U8, out, detail->pitch, FB_SAMPLE_U8, out,
                      detail->pitch, FB_SAMPLE_S8, s.x1 - s.x0, s.y1 - s.y0);
    }
    fb_level_mirror_margins(detail, 0, 0);
    return FB_OK;
}

// Counterpart of fb_level_make_detail: the target becomes the expanded coarse level plus the
// detail. A separate target is overwritten without being read; a shared one already holds the
// detail, so the sum is made in place.
int fb_level_collapse_step(void *, fb_level *target, const fb_level *detail, const fb_level *coarse)
{
    if (!target || !detail || !coarse || !target->data || !detail->data || !coarse->data)
        return FB_OK;
    if (target->type != FB_SAMPLE_U8 || coarse->type != FB_SAMPLE_U8)
        return FB_OK;
    const Span s = insideImage(*target);
    if (s.isEmpty())
        return FB_OK;
    const Grid c = coarseGrid(*coarse);
    const Grid t = gridOf(*target);
    const bool shared = detail->pitch == target->pitch && sampleAt(*detail, t.x0, t.y0) == target->data;
    if (shared) {
        fb::resample::expand(ExpandMode::Add, c, t, s.x0, s.x1, s.y0, s.y1);
    } else {
        fb::resample::expand(ExpandMode::Truncate, c, t, s.x0, s.x1, s.y0, s.y1);
        uint8_t *out = sampleAt(*target, s.x0, s.y0);
        fb_plane_add_detail(out, target->pitch, FB_SAMPLE_U8, sampleAt(*detail, s.x0, s.y0), detail->pitch,
                            FB_SAMPLE_S8, out, target->pitch, FB_SAMPLE_U8, s.x1 - s.x0, s.y1 - s.y0);
    }
    fb_level_mirror_margins(target, 0, 0);
    return FB_OK;
}

int fb_level_subview_apply(void *mem, const fb_level *level, const fb_level *detail, const fb_level *coarse)
{
    if (!level || !detail || !coarse || !level->data)
        return FB_OK;
    // A view with the detail's window and margins on the level's pixels. The type has to come from
    // the level, because the step ignores targets other than FB_SAMPLE_U8. In shared mode the view
    // starts at the detail's own data, which selects the in-place sum.
    fb_level target = *detail;
    target.data = level->data + ptrdiff_t(level->top - detail->top) * level->pitch + (level->left - detail->left);
    target.type = level->type;
    target.pitch = level->pitch;
    return fb_level_collapse_step(mem, &target, detail, coarse);
}

int fb_pyramid_build(void *mem, fb_plane_pyramid *plane, const void *)
{
    if (!plane)
        return FB_ERR_NULL;
    // Level i is reduced from level i - 1 before the detail step can overwrite level i - 1, and
    // that detail is taken before the next round can overwrite level i. With the two calls
    // swapped, the detail would be made from a coarse level not yet computed.
    for (int i = 1; i < plane->count; ++i) {
        int status = fb_level_reduce(mem, &plane->levels[i], nullptr, &plane->levels[i - 1]);
        if (status == FB_OK)
            status = fb_level_make_detail(mem, &plane->details[i - 1], nullptr, &plane->levels[i - 1],
                                          &plane->levels[i]);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

int fb_pyramid_build_all(void *mem, fb_pyramid *pyramid)
{
    if (!pyramid || !pyramid->plane)
        return FB_ERR_NULL;
    for (int p = 0; p < pyramid->planes; ++p) {
        const int status = fb_pyramid_build(mem, &pyramid->plane[p], nullptr);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

int fb_pyramid_collapse(void *mem, fb_plane_pyramid *plane)
{
    if (!plane)
        return FB_ERR_NULL;
    // Coarsest first, since each step needs level k already restored; with 4 levels the targets
    // are 2, 1, 0. In shared mode the details have turned back into pixels afterwards, so another
    // collapse needs a new build.
    for (int k = plane->count - 1; k >= 1; --k) {
        const int status = fb_level_subview_apply(mem, &plane->levels[k - 1], &plane->details[k - 1],
                                                  &plane->levels[k]);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

void fb_pyramid_free(void *mem, fb_pyramid *pyramid)
{
    if (!pyramid)
        return;
    if (pyramid->plane) {
        for (int p = 0; p < pyramid->planes; ++p) {
            fb_plane_pyramid &pp = pyramid->plane[p];
            if (!pp.levels)
                continue;
            // Runs over the capacity, not the count, since a reshape to fewer levels leaves the
            // other buffers allocated. Shared details own nothing and are skipped.
            for (int i = 0; i < pp.capacity; ++i)
                fb_level_free(mem, &pp.levels[i]);
            if (!pp.shared)
                for (int i = 0; i + 1 < pp.capacity; ++i)
                    fb_level_free(mem, &pp.details[i]);
            // This block also holds the detail records and the byte counts, so it goes after the
            // buffers they describe.
            fb_mem_free(mem, pp.levels);
        }
        fb_mem_free(mem, pyramid->plane);
    }
    pyramid->planes = 0;
    pyramid->plane = nullptr;
}
