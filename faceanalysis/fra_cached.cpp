/*
 * Builds the face-region plane for a sequence of related images, carrying state per face slot from
 * call to call. buildCached scales the faces to a fixed-width grid and lets matchSlots carry kept
 * histograms and rectangles over to the faces they continue. fra_faces_build_cached then calls
 * buildFace for each face, which refines the previous region, builds a new one or, with growPath
 * set, grows it from the outline. The face masks are kept or replaced, merged, smoothed with the
 * preceding result and scaled to the output in strips. The state lives in fra_context, so one
 * context should serve one sequence.
 */
#include "fra_cached.h"

#include "fra_crop.h"
#include "fra_faceregion.h"
#include "fra_hist.h"
#include "fra_input.h"
#include "fra_math.h"
#include "fra_owners.h"
#include "fra_refine.h"
#include "fra_shapes.h"
#include "fra_skingrow.h"
#include "fra_workarea.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using fra::FaceList;
using fra::WorkImage;
using fra::WorkMask;

// The call's planes (per-face masks, the combined mask), released on every path.
struct Planes
{
    void *mem;
    std::vector<fra_mask> m;
    Planes(void *p, size_t n) : mem(p), m(n) {}
    ~Planes()
    {
        // An entry handed over to the context has been reset to an empty fra_mask by then, so its
        // pixels are not freed here.
        for (fra_mask &x : m)
            fra_mask_free(mem, &x);
    }
    Planes(const Planes &) = delete;
    Planes &operator=(const Planes &) = delete;
};

// Owner of one histogram with equal bins on its three channels. keepHistograms gives the cells
// away by setting h.cells to null; copying is barred because two owners would free the same cells.
struct Hist
{
    void *mem;
    fra_hist h{};
    Hist(void *p, int bins) : mem(p) { h.bins[0] = h.bins[1] = h.bins[2] = bins; }
    ~Hist() { fra_hist_free(mem, &h); }
    Hist(const Hist &) = delete;
    Hist &operator=(const Hist &) = delete;
};

int clampInto(int64_t v, int size)
{
    if (size < 2)
        return 0;
    return int(v < 0 ? 0 : v > size - 1 ? size - 1 : v);
}

int64_t clampRange(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int truncOf(float v)
{
    return v >= 2147483520.0f ? INT32_MAX : v <= -2147483520.0f ? INT32_MIN : static_cast<int>(v);
}

// Rows of the analysis grid: the image is fitted to FRA_GRID_WIDTH columns, so one twice as wide
// as high gets half that many rows. The product is taken in 64 bits, and the caller must have
// ruled out a width of 0.
int gridHeight(const fra_input *image)
{
    return int(int64_t(image->height) * FRA_GRID_WIDTH / image->width);
}

uint8_t *at(const fra_mask &m, int x, int y) { return m.data + size_t(y) * m.pitch + x; }

// Takes the sizes from dst, so src must be at least as large; here both are grid-sized. Where
// faces overlap the larger value wins, which makes the order of the merge irrelevant.
void maxInto(const fra_mask &src, fra_mask &dst)
{
    for (int y = 0; y < dst.height; ++y) {
        const uint8_t *s = at(src, 0, y);
        uint8_t *d = at(dst, 0, y);
        for (int x = 0; x < dst.width; ++x)
            d[x] = s[x] > d[x] ? s[x] : d[x];
    }
}

// The chin side of a face: 0 below, 1 right, 2 above, 3 left.
int chinSide(int roll)
{
    if (roll < 46 || roll > 315)
        return 0;
    if (roll <= 135)
        return 1;
    if (roll <= 224)
        return 2;
    return 3;
}

// Acceptance of a face's work mask against its work rectangle.
bool accepted(const fra_image *mask, const fra_rect &r, int roll)
{
    // For a work rectangle of 40 x 50, a is 2000: the mask needs at least 400 full pixels, and at
    // least 250 inside the rectangle. It must also leave about a twentieth of the work image
    // unfilled.
    const int64_t a = int64_t(r.right - r.left) * (r.bottom - r.top);
    int64_t total = 0, inside = 0, zone[4] = {0, 0, 0, 0}; // below, right, above, left
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t *m = mask->data + size_t(y) * mask->pitch;
        // The comparisons are strict, so pixels on an edge line or diagonally off a corner count
        // in total alone.
        const bool rowsIn = y > r.top && y < r.bottom;
        for (int x = 0; x < mask->width; ++x) {
            if (m[x] != 255)
                continue;
            ++total;
            const bool colsIn = x > r.left && x < r.right;
            if (rowsIn && colsIn)
                ++inside;
            else if (rowsIn && x < r.left)
                ++zone[3];
            else if (rowsIn && x > r.right)
                ++zone[1];
            else if (colsIn && y < r.top)
                ++zone[2];
            else if (colsIn && y > r.bottom)
                ++zone[0];
        }
    }
    // Pixels past the chin, where a neck can carry on the skin, do not count against the face;
    // those past the other three sides must not outnumber the pixels inside.
    const int chin = chinSide(roll);
    int64_t others = 0;
    for (int k = 0; k < 4; ++k)
        others += k == chin ? 0 : zone[k];
    const int64_t most = static_cast<int64_t>(0.95 * double(int64_t(mask->width) * mask->height));
    return !(total < a / 5 || total > most || inside < a / 8 || inside < others);
}

// The accepted face's counting histograms, decayed into the slot's kept ones.
int keepHistograms(void *mem, fra_context *ctx, int i, const fra_input *work, const fra_image *mask)
{
    int bins = 0;
    if (work->format == FRA_FORMAT_BGR24)
        bins = 16;
    else if (work->format == FRA_FORMAT_YUYV)
        bins = 32;
    else
        return FRA_E_FORMAT;
    Hist fg(mem, bins), bg(mem, bins);
    int status = fra_hist_alloc(mem, &fg.h);
    if (status == FRA_OK)
        status = fra_hist_alloc(mem, &bg.h);
    if (status == FRA_OK)
        status = fra_hist_count(work, mask, 255, 0, &fg.h, &bg.h);
    if (status != FRA_OK)
        return status;
    fra_hist &kf = ctx->keptFg[i];
    fra_hist &kb = ctx->keptBg[i];
    // Old counts are merged only if they were gathered with the same bins; otherwise the new ones
    // simply replace them.
    if (kf.cells && kb.cells && kf.bins[0] == bins && kf.bins[1] == bins && kf.bins[2] == bins &&
        kb.bins[0] == bins && kb.bins[1] == bins && kb.bins[2] == bins) {
        const size_t cells = size_t(bins) * bins * bins;
        for (size_t k = 0; k < cells; ++k) {
            // Old counts keep seven eighths of their weight: a kept 80 adds 70, a kept 1 adds 0. A
            // cell that gains c at each call therefore levels off near 8 * c.
            fg.h.cells[k] += (7 * kf.cells[k]) >> 3;
            bg.h.cells[k] += (7 * kb.cells[k]) >> 3;
        }
        fg.h.total += (7 * kf.total) >> 3;
        bg.h.total += (7 * kb.total) >> 3;
    }
    // The old cells can go only now that the decay has read them; the new ones then move into the
    // slot, and the local owners let go of them.
    fra_hist_free(mem, &kf);
    fra_hist_free(mem, &kb);
    kf = fg.h;
    kb = bg.h;
    fg.h.cells = bg.h.cells = nullptr;
    return FRA_OK;
}

// The tracked prior: the kept combined mask sampled over the analysis rectangle,
// shifted towards the face's move since the last call.
void samplePrior(const fra_context *ctx, int i, const fra_rect &crop, const fra_rect &face, float factor,
                 fra_image *prior)
{
    // ctx->combined still holds an earlier call's result, since buildCached replaces it only after
    // the last face has been analysed. The slot must have a kept rectangle and the prior at least
    // one column.
    const fra_mask &K = ctx->combined;
    fra_rect ka{}, fk{};
    fra_rect_to_work(&crop, &ka, K.width, K.height, 0, 0, factor);
    fra_rect_to_work(&face, &fk, K.width, K.height, 0, 0, factor);
    const fra_rect &kr = *ctx->keptRect[i];
    // Grid pixels per prior pixel in 16.16 fixed point: a crop 60 grid pixels wide sampled into
    // 120 columns gives 32768, a step of one half.
    const int64_t s = (int64_t(ka.right - ka.left) << 16) / prior->width;
    const int64_t cap = (10 * s) >> 16;
    // Two thirds of the movement of the face's centre since the kept rectangle: 9 grid pixels give
    // 6.
    int64_t dx = 2 * ((int64_t(fk.left) + fk.right) / 2 - (int64_t(kr.left) + kr.right) / 2) / 3;
    int64_t dy = 2 * ((int64_t(fk.top) + fk.bottom) / 2 - (int64_t(kr.top) + kr.bottom) / 2) / 3;
    dx = dx > cap ? cap : dx;
    dy = dy > cap ? cap : dy;
    for (int r = 0; r < prior->height; ++r) {
        // The shift is subtracted because the old mask shows the face where it was, so the lookup
        // goes back by the estimated move. Clamping repeats the border pixels for positions
        // outside the mask.
        const int64_t ky = clampRange(ka.top + ((r * s) >> 16) - dy, 0, K.height - 1);
        uint8_t *p = prior->data + size_t(r) * prior->pitch;
        for (int c = 0; c < prior->width; ++c) {
            const int64_t kx = clampRange(ka.left + ((c * s) >> 16) - dx, 0, K.width - 1);
            p[c] = *at(K, int(kx), int(ky)) >= 121 ? 255 : 0;
        }
    }
}

// Up to three refinement passes from the prior.
int refineTracked(void *mem, fra_context *ctx, int i, const fra_input *work, const fra_face_rec &rec,
                  fra_image *prior, fra_image *mask)
{
    const fra_kept_hists kept{&ctx->keptFg[i], &ctx->keptBg[i]};
    for (int pass = 0; pass < 3; ++pass) {
        std::memset(mask->data, 0, size_t(mask->pitch) * mask->height);
        const int status = fra_face_region_refine(mem, work, &rec, prior, &kept, mask);
        if (status != FRA_OK)
            return status;
        int64_t n = 0, d = 0;
        for (int y = 0; y < mask->height; ++y) {
            const uint8_t *m = mask->data + size_t(y) * mask->pitch;
            const uint8_t *p = prior->data + size_t(y) * prior->pitch;
            for (int x = 0; x < mask->width; ++x) {
                n += m[x] == 255;
                d += m[x] > p[x] ? m[x] - p[x] : p[x] - m[x];
            }
        }
        // The result becomes the next pass's prior. Rows are copied singly because the two images
        // may differ in pitch.
        for (int y = 0; y < mask->height; ++y)
            std::memcpy(prior->data + size_t(y) * prior->pitch, mask->data + size_t(y) * mask->pitch,
                        size_t(mask->width));
        // Stops once the total change is small against the region: with 1000 full pixels d may
        // reach 30000, which is about 117 pixels flipping between 0 and 255.
        if (d <= 30 * n)
            break;
    }
    return FRA_OK;
}

// The skin-growing path: a 95-point face grown from its outline.
int growFace(void *mem, fra_context *ctx, const fra_face_list *faces, const fra_input *image, int i,
             fra_mask *faceMask)
{
    const fra_list_outline *o = faces->outlines ? &faces->outlines[i] : nullptr;
    if (!o || !o->points || o->count != 95)
        return FRA_E_ARG;
    const fra_rect &rect = faces->rects[i];
    const int roll = faces->rolls[i];
    const int size = rect.right - rect.left;
    if (size < 1)
        return FRA_E_FACE_SIZE;
    const int W = image->width;
    const int h360 = gridHeight(image);
    const float factor = float(W) / float(FRA_GRID_WIDTH);
    fra_rect crop{};
    fra_face_crop_rect(&rect, roll, W, image->height, 20, &crop);
    float sw = 1.0f;
    fra_work_scale(&crop, size, roll, factor, &sw, 10);
    WorkImage yuyv(mem);
    int status = fra_face_work_image(mem, image, sw, &crop, &yuyv.rec);
    if (status != FRA_OK)
        return status;
    const int ww = yuyv.rec.width, wh = yuyv.rec.height;
    WorkImage ycc(mem);
    status = fra_input_alloc(mem, &ycc.rec, FRA_FORMAT_YCBCR24, ww, wh);
    if (status == FRA_OK)
        status = fra_input_convert(&yuyv.rec, &ycc.rec);
    if (status != FRA_OK)
        return status;

    // Eleven of the 95 points go to the skin growing; the first seven, 0 to 18 in steps of 3, are
    // the ones outlineSteady checks singly.
    static const int kPoints[11] = {0, 3, 6, 9, 12, 15, 18, 34, 29, 24, 19};
    int32_t pts[22];
    for (int k = 0; k < 11; ++k) {
        pts[2 * k] = clampInto(truncOf((o->points[2 * kPoints[k]] - crop.left) / sw + 0.5f), ww);
        pts[2 * k + 1] = clampInto(truncOf((o->points[2 * kPoints[k] + 1] - crop.top) / sw + 0.5f), wh);
    }
    fra_rect wr{};
    fra_rect_to_work(&rect, &wr, ww, wh, crop.left, crop.top, sw);
    const fra_face_rec rec{wr.left, wr.top, wr.right, wr.bottom, roll, 11, pts};

    struct Out
    {
        void *mem;
        fra_mask m{};
        ~Out() { fra_mask_free(mem, &m); }
    } out{mem};
    status = fra_mask_create(mem, &out.m, ww, wh);
    if (status != FRA_OK)
        return status;
    status = fra_skin_grow(mem, &ycc.rec, &rec, &out.m);
    if (status != FRA_OK)
        return status;
    fra_rect area{};
    fra_rect_to_work(&crop, &area, FRA_GRID_WIDTH, h360, 0, 0, factor);
    fra_image view;
    fra_image_view_of_mask(&view, &out.m);
    status = fra_mask_paste_max8(&view, &area, faceMask);
    if (status != FRA_OK)
        return status;
    faceMask->valid_left = area.left;
    faceMask->valid_top = area.top;
    faceMask->valid_width = area.right - area.left;
    faceMask->valid_height = area.bottom - area.top;
    // Counts as accepted without the test in accepted(), so buildCached keeps the combined mask;
    // the slot gets no histograms here and its tracked flag is left alone.
    ctx->accepted = 1;
    return FRA_OK;
}

int buildFace(void *mem, fra_context *ctx, const fra_face_list *faces, const fra_input *image, int i,
              fra_mask *faceMask)
{
    if (ctx->growPath)
        return growFace(mem, ctx, faces, image, i, faceMask);
    const fra_rect &rect = faces->rects[i];
    const int roll = faces->rolls[i];
    const int size = fra_face_axis_size(&rect, roll);
    if (size < 1)
        return FRA_E_FACE_SIZE;
    const int W = image->width;
    const int h360 = gridHeight(image);
    const float factor = float(W) / float(FRA_GRID_WIDTH);
    fra_rect crop{};
    fra_face_crop_rect(&rect, roll, W, image->height, 20, &crop);
    float sw = 1.0f;
    fra_work_scale(&crop, size, roll, factor, &sw, 0);
    WorkImage work(mem);
    int status = fra_face_work_image(mem, image, sw, &crop, &work.rec);
    if (status != FRA_OK)
        return status;
    const int ww = work.rec.width, wh = work.rec.height;
    WorkMask mask(mem);
    mask.img = fra_image_create(mem, ww, wh, 8, 1);
    if (!mask.img)
        return FRA_E_NOMEM;

    fra_rect wr{};
    fra_rect_to_work(&rect, &wr, ww, wh, crop.left, crop.top, sw);
    const fra_face_rec rec{wr.left, wr.top, wr.right, wr.bottom, roll, 0, nullptr};

    // Refinement needs all that samplePrior reads: the slot's kept rectangle and a non-empty
    // combined mask. If one of them is missing, the face starts afresh.
    const bool tracked =
        ctx->tracked[i] && ctx->keptRect[i] && ctx->combined.data && ctx->combined.width > 0 &&
        ctx->combined.height > 0;
    if (!tracked) {
        status = fra_face_region_build(mem, &work.rec, &rec, mask.img, 1);
    } else {
        WorkMask prior(mem);
        prior.img = fra_image_create(mem, ww, wh, 8, 1);
        if (!prior.img)
            return FRA_E_NOMEM;
        // samplePrior divides by the prior's width.
        if (ww > 0 && wh > 0) {
            samplePrior(ctx, i, crop, rect, factor, prior.img);
            status = refineTracked(mem, ctx, i, &work.rec, rec, prior.img, mask.img);
        }
    }
    if (status != FRA_OK)
        return status;

    // Acceptance decides on the tracking, not on the output: a refused region is still pasted
    // below, but its slot is emptied so that the next call has no prior for it.
    if (accepted(mask.img, wr, roll)) {
        status = keepHistograms(mem, ctx, i, &work.rec, mask.img);
        if (status != FRA_OK)
            return status;
        ctx->tracked[i] = 1;
        ctx->accepted = 1;
    } else {
        ctx->tracked[i] = 0;
        fra_slot_reset(ctx, i);
    }

    fra_rect area{};
    fra_rect_to_work(&crop, &area, FRA_GRID_WIDTH, h360, 0, 0, factor);
    return fra_mask_paste_max8(mask.img, &area, faceMask);
}

// Step 5: new faces linked to the kept slots they continue; the kept histograms,
// totals and rectangles follow their faces, tracked flags and per-face masks stay.
void matchSlots(fra_context *ctx, const fra_face_list &grid, int h360)
{
    if (!ctx->keptRect[0])
        return;
    const int count = grid.count;
    int link[FRA_SLOTS];
    int back[FRA_SLOTS];
    for (int k = 0; k < FRA_SLOTS; ++k)
        link[k] = back[k] = -1;
    const fra_mask &K = ctx->combined;
    if (K.data && K.width > 0 && K.height > 0) {
        fra_rect moved[FRA_SLOTS];
        // Factors in 1/256 that bring rectangles kept on the previous grid to the present one.
        // 92160 is 360 * 256, so with a mask 360 wide fx is 256 and the shift by 8 returns x
        // unchanged.
        const int64_t fx = 92160 / K.width, fy = int64_t(h360) * 256 / K.height;
        for (int k = 0; k < FRA_SLOTS; ++k)
            if (ctx->keptRect[k]) {
                const fra_rect &r = *ctx->keptRect[k];
                moved[k] = fra_rect{int32_t((r.left * fx) >> 8), int32_t((r.top * fy) >> 8),
                                    int32_t((r.right * fx) >> 8), int32_t((r.bottom * fy) >> 8)};
            }
        for (int j = 0; j < count && j < FRA_SLOTS; ++j) {
            const fra_rect &n = grid.rects[j];
            int best = -1;
            int64_t bestSum = 100000;
            for (int k = j; k < FRA_SLOTS && ctx->keptRect[k]; ++k) {
                // A slot claimed by an earlier face is not offered again, so faces choose in list
                // order.
                if (back[k] >= 0)
                    continue;
                const fra_rect &m = moved[k];
                const int64_t sum = std::llabs(int64_t(m.left) - n.left) + std::llabs(int64_t(m.top) - n.top) +
                                    std::llabs(int64_t(m.right) - n.right) +
                                    std::llabs(int64_t(m.bottom) - n.bottom);
                if (sum < bestSum) {
                    bestSum = sum;
                    best = k;
                }
            }
            if (best < 0)
                continue;
            const fra_rect &m = moved[best];
            const int64_t ddx = (int64_t(m.left) + m.right) / 2 - (int64_t(n.left) + n.right) / 2;
            const int64_t ddy = (int64_t(m.top) + m.bottom) / 2 - (int64_t(n.top) + n.bottom) / 2;
            const int64_t d2 = ddx * ddx + ddy * ddy;
            const int dist = fra_isqrt(d2 > INT32_MAX ? INT32_MAX : int(d2));
            // A third of width plus height: for a face of 60 x 60 the centre must have moved by
            // less than 40 grid pixels.
            const int64_t limit = (int64_t(n.right) - n.left + n.bottom - n.top) / 3;
            if (dist < limit) {
                link[j] = best;
                back[best] = j;
            }
        }
        // Duplicate links, and links whose reverse link points elsewhere, are dropped.
        for (int j = 0; j < FRA_SLOTS; ++j) {
            if (link[j] < 0)
                continue;
            for (int i = 0; i < j; ++i)
                if (link[i] == link[j])
                    link[j] = -1;
            if (link[j] >= 0 && back[link[j]] != j)
                link[j] = -1;
        }
    }
    // Move the kept data to the new faces' indices.
    fra_hist fg[FRA_SLOTS], bg[FRA_SLOTS];
    // Kept data is lifted into local arrays before a slot is written, so face 0 can take slot 1
    // while face 1 takes slot 2 with nothing overwritten.
    fra_rect *rects[FRA_SLOTS];
    bool taken[FRA_SLOTS] = {};
    for (int j = 0; j < FRA_SLOTS; ++j) {
        fg[j] = fra_hist{};
        bg[j] = fra_hist{};
        rects[j] = nullptr;
        if (j < count && link[j] >= 0) {
            const int k = link[j];
            fg[j] = ctx->keptFg[k];
            bg[j] = ctx->keptBg[k];
            rects[j] = ctx->keptRect[k];
            // Emptying the source leaves a single owner; otherwise the resets below would free
            // cells and rectangles that have just been moved.
            ctx->keptFg[k] = fra_hist{};
            ctx->keptBg[k] = fra_hist{};
            ctx->keptRect[k] = nullptr;
            taken[k] = true;
        }
    }
    // Data that no face continues is freed here, because the write-back below would lose the last
    // pointer to it.
    for (int k = 0; k < FRA_SLOTS; ++k)
        if (!taken[k] && (ctx->keptRect[k] || ctx->keptFg[k].cells || ctx->keptBg[k].cells))
            fra_slot_reset(ctx, k);
    // By now these slots hold no kept data, so the effect is to clear the tracked flag and make
    // buildFace start afresh.
    for (int j = 0; j < count && j < FRA_SLOTS; ++j)
        if (link[j] < 0)
            fra_slot_reset(ctx, j);
    for (int j = 0; j < FRA_SLOTS; ++j) {
        ctx->keptFg[j] = fg[j];
        ctx->keptBg[j] = bg[j];
        ctx->keptRect[j] = rects[j];
    }
}

float pointDistance(const int32_t *a, const int32_t *b)
{
    const float dx = float(a[0]) - float(b[0]), dy = float(a[1]) - float(b[1]);
    return fra_sqrtf(dx * dx + dy * dy);
}

// Step 8's outline test between a face's 95-point outline and the kept one.
bool outlineSteady(const int32_t *now, const int32_t *kept)
{
    // The distance between points 0 and 18 sets the scale, so the test does not depend on the size
    // of the face; the added 0.01 avoids a division by zero when they coincide.
    const float t = pointDistance(now + 36, now) + 0.01f;
    int64_t sum = 0;
    for (int k = 0; k < 2 * FRA_OUTLINE_POINTS; ++k)
        sum += std::llabs(int64_t(now[k]) - kept[k]);
    // At a scale of 100 all 190 coordinate differences together may reach 70, a mean of well under
    // one pixel.
    if (float(sum) / t > 0.7f)
        return false;
    // A single point must not jump either: at the same scale each of these seven may move by 8 at
    // most, counted as x plus y difference.
    for (int k = 0; k <= 18; k += 3) {
        const int64_t d = std::llabs(int64_t(now[2 * k]) - kept[2 * k]) +
                          std::llabs(int64_t(now[2 * k + 1]) - kept[2 * k + 1]);
        if (float(d) / t > 0.08f)
            return false;
    }
    return true;
}

// Step 8's pixel test over the face's grid rectangle grown by half its size.
bool pixelsSteady(const fra_mask &kept, const fra_mask &now, const fra_rect &g)
{
    // A rectangle from 100 to 180 is compared over 60 to 220, cut to the mask. Both masks must
    // have the same size, which buildCached has checked.
    const int64_t gw = int64_t(g.right) - g.left, gh = int64_t(g.bottom) - g.top;
    const int64_t x0 = clampRange(g.left - gw / 2, 0, now.width), x1 = clampRange(g.right + gw / 2, 0, now.width);
    const int64_t y0 = clampRange(g.top - gh / 2, 0, now.height), y1 = clampRange(g.bottom + gh / 2, 0, now.height);
    int64_t n = 0, d = 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            const int a = *at(kept, int(x), int(y)), b = *at(now, int(x), int(y));
            n += b > 60;
            d += a > b ? a - b : b - a;
        }
    // Allows a mean change of 40 per pixel above 60: 500 such pixels tolerate a sum of 20000.
    // Written as a product it needs no division when n is 0, and then only an unchanged area
    // passes.
    return n * 40 >= d;
}

int buildCached(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask)
{
    if (!ctx || !faces)
        return FRA_E_NULL;
    void *mem = ctx->mem;
    // Tested ahead of the image and mask, so a call without faces drops the kept state even when
    // those are null.
    if (faces->count < 1) {
        fra_state_reset(ctx);
        return FRA_E_NO_FACES;
    }
    if (!faces->rects || !mask || !image)
        return FRA_E_NULL;
    if (!fra_build_format_accepted(image->format))
        return FRA_E_FORMAT;
    const int count = faces->count;
    if (count > FRA_SLOTS)
        return FRA_E_FACE_SLOTS;
    const int W = image->width, H = image->height;
    if (W <= 0)
        return FRA_E_SCALE;
    const int64_t h360wide = int64_t(H) * FRA_GRID_WIDTH / W;
    if (h360wide <= 0)
        return FRA_E_SCALE;
    if (h360wide > 32767)
        return FRA_E_ARG;
    const int h360 = int(h360wide);
    int status = fra_build_check_planes(image);
    if (status != FRA_OK)
        return status;

    // 2. The faces on the grid, in the image, and on the grid at the width's factor.
    const float factor = float(W) / float(FRA_GRID_WIDTH);
    // grid uses separate factors for width and height and serves matching, local stays in image
    // pixels for the analysis, and even uses the width's factor on both axes for pixelsSteady.
    FaceList grid(mem), local(mem), even(mem);
    status = fra_faces_copy_scaled(mem, factor, float(H) / float(h360), faces, &grid.list);
    if (status != FRA_OK)
        return status;
    fra_faces_prepare(&grid.list, FRA_GRID_WIDTH, h360);
    status = fra_faces_copy(mem, faces, &local.list);
    if (status != FRA_OK)
        return status;
    fra_faces_prepare(&local.list, W, H);
    status = fra_faces_copy_scaled(mem, factor, factor, faces, &even.list);
    if (status != FRA_OK)
        return status;

    // 3. The output plane.
    if (!ctx->initialised && mask->data) {
        if (mask->width < 1 || mask->height < 1 || W / mask->width != H / mask->height || mask->pitch < mask->width)
            return FRA_E_MASK_SIZE;
        ctx->callerPlane = 1;
    }
    // The first call that gets here settles who owns the plane. Afterwards a context in
    // callerPlane mode demands data at each call, and another one allocates, whatever mask->data
    // holds.
    ctx->initialised = 1;
    if (ctx->callerPlane) {
        if (!mask->data)
            return FRA_E_NULL;
    } else {
        int64_t widest = 0;
        for (int i = 0; i < count; ++i) {
            const int64_t w = int64_t(grid.list.rects[i].right) - grid.list.rects[i].left;
            widest = w > widest ? w : widest;
        }
        // A face 140 grid pixels wide gives f of 2 and a plane of half the grid's sides; up to 70
        // the plane is as large as the grid.
        const float f = float(widest) / 70.0f;
        const int pw = f >= 1.0f ? int(float(FRA_GRID_WIDTH) / f) : FRA_GRID_WIDTH;
        const int ph = f >= 1.0f ? int(float(h360) / f) : h360;
        fra_mask_free(mem, &ctx->plane);
        std::memset(&ctx->plane, 0, sizeof ctx->plane);
        status = fra_mask_alloc(mem, &ctx->plane, pw > 0 ? pw : 0, ph > 0 ? ph : 0);
        if (status != FRA_OK) {
            fra_mask_free(mem, &ctx->plane);
            return status;
        }
        *mask = ctx->plane;
    }
    // fra_mask_strip_scale skips pixels that map to the source's last row or column and beyond,
    // and these show the zero written here.
    if (mask->data && mask->pitch > 0 && mask->height > 0)
        std::memset(mask->data, 0, size_t(mask->pitch) * size_t(mask->height));

    // 4. This call's per-face masks.
    Planes cur(mem, size_t(count) + 1);
    // Holds pointers into cur.m, which therefore must keep its size. The extra entry after the
    // faces' masks takes the combined mask.
    std::vector<fra_mask *> faceMasks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        status = fra_mask_create(mem, &cur.m[size_t(i)], FRA_GRID_WIDTH, h360);
        if (status != FRA_OK)
            return status;
        fra_mask_fill(&cur.m[size_t(i)], 0);
        faceMasks[size_t(i)] = &cur.m[size_t(i)];
    }

    // 5, 6. Matching and analysis.
    matchSlots(ctx, grid.list, h360);
    ctx->accepted = 0;
    fra_build_job job{mem, ctx, &local.list, image, 0, count - 1, faceMasks.data(), 0};
    fra_build_job_run(&job);
    if (job.status != FRA_OK)
        return job.status;

    // 7. The kept combined mask and rectangles, or nothing kept at all.
    if (ctx->accepted) {
        fra_mask &combined = cur.m[size_t(count)];
        status = fra_mask_create(mem, &combined, FRA_GRID_WIDTH, h360);
        if (status != FRA_OK)
            return status;
        fra_mask_fill(&combined, 0);
        for (int i = 0; i < count; ++i)
            maxInto(cur.m[size_t(i)], combined);
        // Kept for the next call's samplePrior. It is made from this call's own masks, ahead of
        // the reuse and smoothing below, so tracking follows the fresh analysis.
        status = fra_mask_clone(mem, &combined, &ctx->combined);
        if (status != FRA_OK)
            return status;
        for (int i = 0; i < count; ++i) {
            if (!ctx->tracked[i])
                continue;
            if (!ctx->keptRect[i]) {
                // malloc, because fra_slot_reset releases the rectangle with free.
                ctx->keptRect[i] = static_cast<fra_rect *>(std::malloc(sizeof(fra_rect)));
                if (!ctx->keptRect[i])
                    return FRA_E_NOMEM;
            }
            *ctx->keptRect[i] = grid.list.rects[i];
        }
        // Step 10 creates a new mask in this same entry, so the present one has to be released
        // first.
        fra_mask_free(mem, &combined);
    } else {
        // Also drops the per-face masks and the previous result, so step 8 takes all new masks and
        // step 10 starts the smoothing anew.
        fra_state_reset(ctx);
    }

    // 8. Reuse of steady per-face masks.
    for (int i = 0; i < count; ++i) {
        fra_mask &kept = ctx->faceMask[i];
        fra_mask &now = cur.m[size_t(i)];
        bool reuse = false;
        if (kept.data && kept.width == now.width && kept.height == now.height) {
            reuse = true;
            const fra_outline *o = faces->outlines ? &faces->outlines[i] : nullptr;
            // ctx->outlines still holds the last call's points, as step 9 comes later. A face
            // without a 95-point outline is judged by its pixels alone.
            if (o && o->points && o->count == FRA_OUTLINE_POINTS)
                reuse = outlineSteady(o->points, ctx->outlines + size_t(i) * 2 * FRA_OUTLINE_POINTS);
            reuse = reuse && pixelsSteady(kept, now, even.list.rects[i]);
        }
        // A steady face keeps its old mask, so small changes do not reach the output; otherwise
        // the new mask moves to the context, and now is emptied so that cur does not free it too.
        if (reuse) {
            fra_mask_free(mem, &now);
        } else {
            fra_mask_free(mem, &kept);
            kept = now;
            now = fra_mask{};
        }
    }

    // 9. The current outlines.
    for (int i = 0; i < FRA_SLOTS; ++i) {
        // Slots of present faces are zeroed first, so a shorter outline leaves zeros in the rest
        // of its 95 pairs. When an outline array is given, slots from count on keep their old
        // points.
        int32_t *slot = ctx->outlines + size_t(i) * 2 * FRA_OUTLINE_POINTS;
        if (!faces->outlines || i < count)
            std::memset(slot, 0, sizeof(int32_t) * 2 * FRA_OUTLINE_POINTS);
        if (!faces->outlines || i >= count)
            continue;
        const fra_outline &o = faces->outlines[i];
        if (o.points && o.count > 0)
            std::memcpy(slot, o.points,
                        sizeof(int32_t) * 2 * size_t(o.count < FRA_OUTLINE_POINTS ? o.count : FRA_OUTLINE_POINTS));
    }

    // 10. The combined mask of the kept per-face masks, smoothed with the last one.
    fra_mask &combined = cur.m[size_t(count)];
    status = fra_mask_create(mem, &combined, FRA_GRID_WIDTH, h360);
    if (status != FRA_OK)
        return status;
    fra_mask_fill(&combined, 0);
    for (int i = 0; i < count; ++i)
        maxInto(ctx->faceMask[i], combined);
    if (ctx->previous.data && ctx->previous.width == FRA_GRID_WIDTH && ctx->previous.height == h360) {
        // Writes the smoothed values into both buffers, so previous is ready for the next call
        // without a copy.
        fra_mask_blend_prev(ctx->previous.data, &combined);
    } else if (ctx->previous.data) {
        fra_mask_free(mem, &ctx->previous);
    } else {
        status = fra_mask_clone(mem, &combined, &ctx->previous);
        if (status != FRA_OK)
            return status;
    }

    // 11. Final scaling in four strips.
    if (mask->width < 1 || mask->height < 1 || combined.width < 1 || combined.height < 1)
        return FRA_E_SIDE;
    // The last strip takes the remainder: 70 rows split into 17, 17, 17 and 19, and 3 rows into 0,
    // 0, 0 and 3.
    const int rows = mask->height / 4;
    fra_strip strips[4];
    void *items[4];
    for (int k = 0; k < 4; ++k) {
        strips[k] = fra_strip{&combined, mask, k * rows, k == 3 ? mask->height : (k + 1) * rows, -1};
        items[k] = &strips[k];
    }
    // The strips write separate rows and only read combined, so they need no locks. A status stays
    // at -1 until its strip has run.
    fra_pool_run(ctx->pool, fra_mask_strip_scale, items, 4);
    for (const fra_strip &s : strips)
        if (s.status != FRA_OK)
            return s.status;
    return FRA_OK;
}

} // namespace

extern "C" {

int fra_faces_build_cached(void *mem, fra_context *ctx, const fra_face_list *faces, const fra_input *image,
                           int first, int last, fra_mask **faceMasks)
{
    if (!ctx || !faces || !image || !faceMasks || !faces->rects || !faces->rolls)
        return FRA_E_ARG;
    if (image->width <= 0 || image->height <= 0 || gridHeight(image) <= 0)
        return FRA_E_ARG;
    // last is inclusive, and faceMasks is indexed by face number, not counted from first.
    if (first < 0 || last >= faces->count || last >= FRA_SLOTS)
        return FRA_E_ARG;
    try {
        for (int i = first; i <= last; ++i) {
            if (!faceMasks[i] || !faceMasks[i]->data)
                return FRA_E_NULL;
            const int status = buildFace(mem, ctx, faces, image, i, faceMasks[i]);
            if (status != FRA_OK)
                return status;
        }
    } catch (...) {
        return FRA_E_NOMEM;
    }
    return FRA_OK;
}

void fra_build_job_run(void *job)
{
    fra_build_job *j = static_cast<fra_build_job *>(job);
    if (j)
        j->status = fra_faces_build_cached(j->mem, j->ctx, j->faces, j->image, j->first, j->last, j->faceMasks);
}

int fra_slot_reset(fra_context *ctx, int slot)
{
    if (!ctx)
        return FRA_E_NULL;
    if (slot < 0 || slot >= FRA_SLOTS)
        return FRA_E_FACE_SLOTS;
    fra_hist_free(ctx->mem, &ctx->keptFg[slot]);
    fra_hist_free(ctx->mem, &ctx->keptBg[slot]);
    ctx->keptFg[slot].total = ctx->keptBg[slot].total = 0;
    std::free(ctx->keptRect[slot]);
    ctx->keptRect[slot] = nullptr;
    ctx->tracked[slot] = 0;
    return FRA_OK;
}

// Forgets what was learned from earlier images. The output plane, the choice of its owner, the
// stored outlines and the grow path setting remain.
void fra_state_reset(fra_context *ctx)
{
    if (!ctx)
        return;
    for (int i = 0; i < FRA_SLOTS; ++i) {
        fra_slot_reset(ctx, i);
        fra_mask_free(ctx->mem, &ctx->faceMask[i]);
        ctx->faceMask[i] = fra_mask{};
    }
    fra_mask_free(ctx->mem, &ctx->combined);
    ctx->combined = fra_mask{};
    fra_mask_free(ctx->mem, &ctx->previous);
    ctx->previous = fra_mask{};
    ctx->accepted = 0;
}

int fra_mask_paste_max8(const fra_image *work8, const fra_rect *area, fra_mask *dst)
{
    if (!work8 || !area || !dst || !dst->data || (!work8->data && work8->width > 0 && work8->height > 0))
        return FRA_E_NULL;
    const int64_t L = area->left, T = area->top, R = area->right, B = area->bottom;
    const int ww = work8->width, wh = work8->height;
    if (R <= L || ww < 1 || wh < 1 || dst->width < 1 || dst->height < 1)
        return FRA_OK;
    // Work pixels per destination pixel in 1/256, taken from the width and used for both axes.
    // With 80 work columns over an area of 40, q is 512, and k = 3 reads column (128 + 1536) >> 8
    // = 6.
    const float qf = 256.0f / (static_cast<float>(R - L) / static_cast<float>(ww));
    const int64_t q = qf >= 1.0e12f ? int64_t(1) << 40 : static_cast<int64_t>(qf);
    const int64_t x0 = clampRange(L, 0, dst->width - 1), x1 = R < dst->width ? R : dst->width;
    const int64_t y0 = clampRange(T, 0, dst->height - 1), y1 = B < dst->height ? B : dst->height;
    for (int64_t y = y0, j = 0; y < y1; ++y, ++j) {
        const int64_t wy = (128 + j * q) >> 8;
        if (wy >= wh)
            break;
        const uint8_t *src = work8->data + wy * work8->pitch;
        uint8_t *out = dst->data + y * dst->pitch;
        for (int64_t x = x0, k = 0; x < x1; ++x, ++k) {
            const int64_t wx = (128 + k * q) >> 8;
            if (wx >= ww)
                break;
            if (src[wx] > out[x])
                out[x] = src[wx];
        }
    }
    return FRA_OK;
}

void fra_mask_blend_prev(uint8_t *prev, fra_mask *cur)
{
    if (!prev || !cur || !cur->data)
        return;
    for (int y = 0; y < cur->height; ++y) {
        // Both buffers are walked with cur's pitch, so prev must have the same layout.
        uint8_t *p = prev + size_t(y) * cur->pitch;
        uint8_t *c = cur->data + size_t(y) * cur->pitch;
        for (int x = 0; x < cur->width; ++x) {
            const int lo = p[x] < c[x] ? p[x] : c[x], hi = p[x] < c[x] ? c[x] : p[x];
            // Weights the smaller value three to one, so a pixel rises slowly and falls fast: a
            // steady 200 after 0 gives 50, then 87, while a steady 0 after 200 gives 50, then 12.
            p[x] = c[x] = uint8_t((3 * lo + hi) >> 2);
        }
    }
}

void fra_mask_strip_scale(void *strip)
{
    fra_strip *s = static_cast<fra_strip *>(strip);
    if (!s)
        return;
    const fra_mask &src = *s->src;
    fra_mask &dst = *s->dst;
    // Source pixels per output pixel in 1/256, from the widths and used for rows too: 360 columns
    // into 180 give 512, and output column 10 reads (5120 + 128) >> 8 = 20.
    const int64_t k = truncOf(256.0f * (float(src.width) / float(dst.width)));
    for (int64_t r = s->row0; r < s->row1; ++r) {
        const int64_t sy = (r * k + 128) >> 8;
        if (sy >= src.height - 1)
            continue;
        uint8_t *out = dst.data + r * dst.pitch;
        const uint8_t *in = src.data + sy * src.pitch;
        for (int64_t c = 0; c < dst.width; ++c) {
            const int64_t sx = (c * k + 128) >> 8;
            if (sx < src.width - 1)
                out[c] = in[sx];
        }
    }
    s->status = FRA_OK;
}

void fra_cached_set_grow_path(fra_context *ctx, int on)
{
    if (ctx)
        ctx->growPath = on;
}

int fra_build_mask_cached(fra_context *ctx, const fra_input *image, const fra_faces *faces, fra_mask *mask)
{
    try {
        // The vectors in buildCached can throw on a failed allocation; Planes and FaceList live on
        // the stack, so unwinding runs their destructors before the code is returned.
        return buildCached(ctx, image, faces, mask);
    } catch (...) {
        return FRA_E_NOMEM;
    }
}

} // extern "C"
