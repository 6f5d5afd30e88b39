/*
 * Clones a masked source image into a destination, one connected mask part and one colour plane at
 * a time. A context holds copies of the source and mask records, whose pixels must stay alive
 * until fb_clone_apply has run. That call copies the destination to the output, peels components
 * off a scratch copy of the mask and builds one Poisson system per component. For each plane it
 * then extracts a work plane, overlays the source samples, solves and inserts the result. The
 * component mask and the system live in the context and are rewritten on each call, so calls on
 * one context must not overlap.
 */
#include "fb_clone.h"

#include "fb_layout.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using fb::layout::PlaneAccess;

namespace {

constexpr int kNullContext = -200;
constexpr int kSourceTooSmall = -103;

struct CodeEntry
{
    int code;
    uint32_t word;
};

// The clone's own codes; 2 and 4 name the same layout.
constexpr CodeEntry kCodes[] = {
    {1, FB_FMT_GREY},      {2, FB_FMT_BGR},   {4, FB_FMT_BGR},   {6, FB_FMT_YUYV},  {7, FB_FMT_UYVY},
    {8, FB_FMT_YUV3},      {9, FB_FMT_I422},  {10, FB_FMT_I420}, {11, FB_FMT_NV16}, {12, FB_FMT_NV12},
    {13, FB_FMT_YVYU_REV}, {14, FB_FMT_I444}, {15, FB_FMT_NV21},
};

inline int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Splits a column into a group and a place within it, so packed and planar layouts share one path.
// With a period of 2, 4 bytes per group and offsets 0 and 2, column 5 lies 2 * 4 + 2 = 10 bytes
// into the row. The caller must pass sx and sy already inside the plane, as nothing is clamped
// here.
inline uint8_t *sampleAt(const PlaneAccess &a, int sx, int sy)
{
    const auto &l = a.layout;
    return a.base + ptrdiff_t(sy) * a.pitch + ptrdiff_t(sx / l.period) * l.groupBytes +
           l.offsets[sx % l.period];
}

// Horizontal and vertical subsampling shifts of plane k.
void planeShifts(uint32_t format, int k, int *hx, int *hy)
{
    *hx = *hy = 0;
    // Plane 0 is at full resolution in every format, so only the later planes get shifts.
    if (k == 0)
        return;
    const int cls = fb_format_chroma_class(format);
    if (cls >= 1)
        *hx = 1;
    if (cls >= 2)
        *hy = 1;
}

inline bool isInside(uint8_t v)
{
    return fb_runs_inside(v);
}

// A component nibble of 1 to 3 is the plane count itself; one with bit 2 or 3 set is capped at 3.
// Semi-planar NV12 still counts 3, since Cb and Cr are handled as separate planes.
int planeCount(uint32_t format)
{
    const uint32_t low = format & 0xFu;
    return (format & 0xCu) == 0 ? int(low) : 3;
}

// Moves the 4-connected component of non-zero bytes at (sx, sy) from `work` into
// `comp`; its inclusive bounding box goes to box. The stack stops growing 4 points
// short of its capacity.
void takeComponent(uint8_t *work, uint8_t *comp, int pitch, int w, int h, int sx, int sy,
                   std::vector<int32_t> &stack, fb_rect *box)
{
    // One pitch serves both masks, so work and comp must share the same row stride. The caller
    // gets both from fb_mask_alloc with the same width and height.
    const size_t capacity = size_t(w) * size_t(h);
    const size_t limit = capacity > 4 ? capacity - 4 : 0;
    stack.clear();
    box->left = box->right = sx;
    box->top = box->bottom = sy;
    // The byte is cleared in work at the moment its point is pushed, not when it is popped, so no
    // pixel can enter the stack twice. The value moves unchanged, which lets the inside test look
    // at it later. Points are packed as y * w + x: with w = 10, (3, 2) becomes 23 and unpacks as
    // 23 % 10 = 3 and 23 / 10 = 2.
    auto take = [&](int x, int y) {
        const ptrdiff_t o = ptrdiff_t(y) * pitch + x;
        comp[o] = work[o];
        work[o] = 0;
        stack.push_back(int32_t(y) * w + x);
    };
    take(sx, sy);
    while (!stack.empty()) {
        const int32_t p = stack.back();
        stack.pop_back();
        const int x = p % w, y = p / w;
        box->left = std::min(box->left, x);
        box->right = std::max(box->right, x);
        box->top = std::min(box->top, y);
        box->bottom = std::max(box->bottom, y);
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int q = 0; q < 4; ++q) {
            if (nx[q] < 0 || ny[q] < 0 || nx[q] >= w || ny[q] >= h)
                continue;
            // A neighbour passed over because the stack is at its limit stays non-zero in work. It
            // can still be reached from another point, or else the caller's scan starts a further
            // component from it.
            if (work[ptrdiff_t(ny[q]) * pitch + nx[q]] == 0 || stack.size() >= limit)
                continue;
            take(nx[q], ny[q]);
        }
    }
}

} // namespace

int fb_clone_format_code(uint32_t formatWord)
{
    // The first match wins, so FB_FMT_BGR gives 2 and never 4.
    for (const CodeEntry &e : kCodes)
        if (e.word == formatWord)
            return e.code;
    return -1;
}

void fb_clone_image_from_code(fb_image *image)
{
    if (!image)
        return;
    // A record that already holds a format word passes through unchanged, because the smallest
    // word in the table, 0x13 or 19, is above the highest code, 15.
    for (const CodeEntry &e : kCodes)
        if (uint32_t(e.code) == image->format) {
            image->format = e.word;
            return;
        }
}

void fb_clone_margins(uint32_t formatWord, int *mx, int *my)
{
    if (formatWord < 0x20000000u) {
        *mx = 1;
        *my = 1;
    } else if (formatWord >= 0x40000000u && formatWord <= 0x5fffffffu) {
        *mx = 2;
        *my = 2;
    } else {
        *mx = 2;
        *my = 1;
    }
}

// Mode 0 solves every pixel and iterates Q + R times. Mode 1 picks a factor per side and averages
// the two coarse side lengths: a 120 × 90 box gives S = 3, U = 2 and (40 + 45) / 2 = 42
// iterations. Any other mode stores -1 in all three outputs.
void fb_clone_grid(int mode, int Q, int R, int *S, int *U, int *iterations)
{
    if (mode == 0) {
        *S = *U = 1;
        *iterations = Q + R;
        return;
    }
    if (mode != 1) {
        *S = *U = -1;
        *iterations = -1;
        return;
    }
    // Finds the smallest divisor that brings the side to 50 or less in integer division: 50 gives
    // 1, 101 gives 2 as 101 / 2 is 50, and 120 gives 3. The result is at least 1, so the divisions
    // below are defined.
    auto factor = [](int n) {
        if (n <= 50)
            return 1;
        int s = 2;
        while (n / s > 50)
            ++s;
        return s;
    };
    *S = factor(Q);
    *U = factor(R);
    *iterations = (Q / *S + R / *U) / 2;
}

int fb_clone_create(void *mem, int mode, fb_clone_ctx **ctx)
{
    if (!ctx)
        return FB_ERR_NULL;
    // fb_clone_apply tests component.data to decide whether to allocate, so the record has to
    // start out zeroed.
    auto *c = static_cast<fb_clone_ctx *>(fb_mem_calloc(mem, int(sizeof(fb_clone_ctx))));
    if (!c)
        return FB_ERR_MEMORY;
    c->mem = mem;
    c->mode = mode;
    *ctx = c;
    return FB_OK;
}

void fb_clone_destroy(fb_clone_ctx *ctx)
{
    if (!ctx)
        return;
    void *mem = ctx->mem;
    // The record is released last because the calls before it still read its fields.
    fb_mask_free(mem, &ctx->component);
    fb_poisson_free(mem, &ctx->system);
    fb_mem_free(mem, ctx->feather);
    fb_mem_free(mem, ctx);
}

int fb_clone_set_source(fb_clone_ctx *ctx, const fb_image *source)
{
    if (!ctx)
        return kNullContext;
    // A null source stores an empty record, which drops the earlier one; fb_clone_apply then
    // answers FB_ERR_NULL until a source is set again.
    ctx->source = source ? *source : fb_image{};
    fb_clone_image_from_code(&ctx->source);
    return FB_OK;
}

int fb_clone_set_mask(fb_clone_ctx *ctx, const fb_image *mask)
{
    if (!ctx)
        return kNullContext;
    ctx->mask = mask ? *mask : fb_image{};
    fb_clone_image_from_code(&ctx->mask);
    return FB_OK;
}

int fb_plane_extract(const fb_image *image, int k, int x0, int y0, uint8_t *plane, int pitch, int w, int h)
{
    if (!image || !plane)
        return FB_ERR_NULL;
    fb_image bound = *image;
    PlaneAccess a;
    // Empty images and planes are refused here because the clamping below needs a last row and
    // column of at least 0.
    if (fb_image_bind_planes(&bound) != FB_OK || !fb::layout::planeAccess(bound, k, &a) || a.width < 1 ||
        a.height < 1 || image->width < 1 || image->height < 1)
        return FB_ERR_FORMAT;
    int hx, hy;
    planeShifts(image->format, k, &hx, &hy);
    for (int v = 0; v < h; ++v) {
        // The coordinate is clamped in image pixels first and shifted to chroma samples
        // afterwards. With hx = 1 and x0 = -2, the columns -2 to 1 all read sample 0 and column 2
        // reads sample 1. The outer minimum covers a chroma plane narrower than the rounded-up
        // half: in a 5-pixel row with 2 chroma samples, column 4 would shift to 2 and is held at
        // 1.
        const int sy = std::min(clampInt(y0 + v, 0, image->height - 1) >> hy, a.height - 1);
        uint8_t *row = plane + ptrdiff_t(v) * pitch;
        for (int u = 0; u < w; ++u) {
            const int sx = std::min(clampInt(x0 + u, 0, image->width - 1) >> hx, a.width - 1);
            row[u] = *sampleAt(a, sx, sy);
        }
    }
    return FB_OK;
}

int fb_plane_insert(fb_image *image, int k, int x0, int y0, const uint8_t *plane, int pitch, int w, int h)
{
    if (!image || !plane)
        return FB_ERR_NULL;
    fb_image bound = *image;
    PlaneAccess a;
    if (fb_image_bind_planes(&bound) != FB_OK || !fb::layout::planeAccess(bound, k, &a))
        return FB_ERR_FORMAT;
    int hx, hy;
    planeShifts(image->format, k, &hx, &hy);
    for (int v = 0; v < h; ++v) {
        const int y = y0 + v;
        // The shift doubles as a mask: with hy = 1 odd rows are skipped, and with hy = 0 none are.
        // Each chroma sample is thus written once, from the even row and column of its group;
        // columns below work the same way, so x = 6 writes sample 3 and x = 7 writes nothing.
        if (y < 0 || y >= image->height || (y & hy) != 0 || (y >> hy) >= a.height)
            continue;
        const uint8_t *row = plane + ptrdiff_t(v) * pitch;
        for (int u = 0; u < w; ++u) {
            const int x = x0 + u;
            if (x < 0 || x >= image->width || (x & hx) != 0 || (x >> hx) >= a.width)
                continue;
            *sampleAt(a, x >> hx, y >> hy) = row[u];
        }
    }
    return FB_OK;
}

int fb_clone_apply(fb_clone_ctx *ctx, const fb_image *dst, int x, int y, fb_image *out, void *, void *)
{
    if (!ctx)
        return kNullContext;
    if (!dst || !out)
        return FB_ERR_NULL;
    void *mem = ctx->mem;
    fb_image d = *dst, o = *out;
    fb_clone_image_from_code(&d);
    fb_clone_image_from_code(&o);
    const fb_image &src = ctx->source;
    const fb_image &maskImage = ctx->mask;
    PlaneAccess maskPlane;
    if (!fb::layout::planeAccess(maskImage, 0, &maskPlane) || !maskPlane.base || !src.data)
        return FB_ERR_NULL;

    const int W = maskImage.width, H = maskImage.height;
    fb_mask work{};
    if (W > 0 && H > 0) {
        if (fb_mask_alloc(mem, &work, W, H) != FB_OK)
            return FB_ERR_MEMORY;
        // The component mask is kept between calls and replaced only when the mask size changes.
        if (ctx->component.data && (ctx->component.width != W || ctx->component.height != H))
            fb_mask_free(mem, &ctx->component);
        if (!ctx->component.data && fb_mask_alloc(mem, &ctx->component, W, H) != FB_OK) {
            fb_mask_free(mem, &work);
            return FB_ERR_MEMORY;
        }
    }
    int status = fb_image_copy(&d, &o);
    // An empty mask ends here with the plain copy as its result. The copy runs before any format
    // check of the source, so the output may already be overwritten when a later check fails.
    if (status != FB_OK || W < 1 || H < 1) {
        fb_mask_free(mem, &work);
        return status;
    }
    fb_mask &comp = ctx->component;
    // The fatal returns in the loop leave a component behind in this kept mask, so each call has
    // to start by clearing it.
    fb_mask_fill(&comp, 0);
    // takeComponent consumes its input, hence this scratch copy, which leaves the caller's mask
    // intact. Rows are copied singly because the two pitches may differ.
    for (int j = 0; j < H; ++j)
        std::memcpy(work.data + ptrdiff_t(j) * work.pitch, maskPlane.base + ptrdiff_t(j) * maskPlane.pitch,
                    size_t(W));

    // The work planes are read from `out`, which now holds the destination and every
    // component cloned so far.
    fb_image srcBound = src, outBound = o;
    fb_image_bind_planes(&srcBound);
    fb_image_bind_planes(&outBound);
    const uint32_t format = d.format;
    int mx, my;
    fb_clone_margins(format, &mx, &my);

    status = FB_OK;
    try {
        std::vector<int32_t> stack;
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                if (work.data[ptrdiff_t(j) * work.pitch + i] == 0)
                    continue;
                fb_rect box;
                takeComponent(work.data, comp.data, work.pitch, W, H, i, j, stack, &box);
                comp.left = box.left;
                comp.top = box.top;
                comp.right = std::min(box.right + 1, W);
                comp.bottom = std::min(box.bottom + 1, H);
                // The box's origin is rounded down to a multiple of 4, which makes L and T even
                // and lets source chroma groups start on the box's edge. A component in columns 13
                // to 30 gets comp.right = 31, L = 12 and Q = 19. The added columns and rows hold
                // zeros in comp, so they count as outside.
                const int L = comp.left & ~3, T = comp.top & ~3;
                const int Q = comp.right - L, R = comp.bottom - T;
                fb_mask view = comp;
                view.data = comp.data + ptrdiff_t(T) * comp.pitch + L;
                view.width = Q;
                view.height = R;
                fb_clone_grid(ctx->mode, Q, R, &ctx->S, &ctx->U, &ctx->iterations);
                // The next component's view may overlap this box, and leftover bytes would be
                // taken for part of it.
                auto clearBox = [&]() {
                    for (int v = comp.top; v < comp.bottom; ++v)
                        std::memset(comp.data + ptrdiff_t(v) * comp.pitch + comp.left, 0,
                                    size_t(comp.right - comp.left));
                };

                // This assignment replaces the status of the component before, so an earlier
                // failure does not stop the scan and is not reported if a later component
                // succeeds.
                status = fb_poisson_build(mem, &ctx->system, &view, ctx->S, ctx->U);
                if (status != FB_OK) {
                    clearBox();
                    continue;
                }
                int fatal = FB_OK;
                // These checks sit inside the loop, so they run only once a component's system has
                // been built. The source must cover the whole box from its rounded origin, not
                // just the masked pixels.
                if (o.width != d.width || o.height != d.height)
                    fatal = FB_ERR_SIZE;
                else if (o.format != format || src.format != format)
                    fatal = FB_ERR_FORMAT;
                else if (src.width < L + Q || src.height < T + R)
                    fatal = kSourceTooSmall;
                if (fatal != FB_OK) {
                    fb_poisson_free(mem, &ctx->system);
                    fb_mask_free(mem, &work);
                    return fatal;
                }

                // With L even, X is odd exactly when x is. Rounding it up keeps source and
                // destination chroma pairs in step, and fb_plane_insert takes the even columns.
                // For L = 12 and x = 3, X goes from 15 to 16; negative values also move up, so -3
                // becomes -2.
                int X = L + x, Y = T + y;
                if (format >= 0x20000000u)
                    X += X & 1;
                if (format >= 0x40000000u && format <= 0x5fffffffu)
                    Y += Y & 1;

                const int planes = planeCount(format);
                const int pw = Q + 2 * mx, ph = R + 2 * my;
                for (int k = 0; k < planes && status == FB_OK; ++k) {
                    fb_level level{};
                    if (fb_level_alloc(mem, &level, FB_SAMPLE_U8, pw, ph) != FB_OK) {
                        status = FB_ERR_MEMORY;
                        break;
                    }
                    // The plane starts out as destination samples, margins included. Only inside
                    // pixels are overwritten with the source below, so the solver finds
                    // destination values all around the component.
                    status = fb_plane_extract(&outBound, k, X - mx, Y - my, level.data, level.pitch, pw, ph);
                    PlaneAccess sa;
                    if (status == FB_OK && !fb::layout::planeAccess(srcBound, k, &sa))
                        status = FB_ERR_FORMAT;
                    if (status == FB_OK) {
                        int hx, hy;
                        planeShifts(format, k, &hx, &hy);
                        for (int v = 0; v < R; ++v) {
                            const uint8_t *mrow = view.data + ptrdiff_t(v) * view.pitch;
                            uint8_t *wrow = level.data + ptrdiff_t(my + v) * level.pitch + mx;
                            const int sy = std::min((T + v) >> hy, sa.height - 1);
                            for (int u = 0; u < Q; ++u)
                                if (isInside(mrow[u]))
                                    wrow[u] = *sampleAt(sa, std::min((L + u) >> hx, sa.width - 1), sy);
                        }
                        // The level's origin is set one sample up and left of the box, which
                        // itself starts at (mx, my).
                        level.left = mx - 1;
                        level.top = my - 1;
                        status = fb_poisson_solve(mem, &level, &level, &ctx->system, ctx->iterations);
                    }
                    if (status == FB_OK) {
                        // Only the Q × R box goes back, without the margins. A failure in a later
                        // plane leaves the planes already inserted as they are.
                        const uint8_t *box0 = level.data + ptrdiff_t(my) * level.pitch + mx;
                        status = fb_plane_insert(&outBound, k, X, Y, box0, level.pitch, Q, R);
                    }
                    fb_level_free(mem, &level);
                }
                fb_poisson_free(mem, &ctx->system);
                clearBox();
            }
    } catch (...) {
        status = FB_ERR_MEMORY;
    }
    fb_mask_free(mem, &work);
    return status;
}
