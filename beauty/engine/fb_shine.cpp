/*
 * Runs shine removal from the worker entry down to single blobs. fb_shine_remove copies the image,
 * has the face prepared and passes its mask to fb_shine_face, which builds a label mask and a luma
 * snapshot of the same size and marks skin brighter than the mean as candidates. One traversal
 * then runs twice: over a copy of the labels to accept or reject blobs, then over the labels
 * themselves, where correctBlob edits the image. Progress is kept in the label values, so a
 * finished blob must be relabelled before the next one is filled. Thresholds come from the
 * snapshot, so correcting one blob does not change how later ones are found.
 */
#include "fb_shine.h"

#include "fb_imageview.h"
#include "fb_maskowner.h"
#include "fb_memblock.h"
#include "fb_plane.h"
#include "fb_prepare.h"
#include "fb_pyramid.h"
#include "fb_pyramidowner.h"
#include "fb_shine_mask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using fb::MaskOwner;
using fb::PyramidOwner;
using Block = fb::MemBlock;

void setRect(fb_mask *m, const fb_rect &r)
{
    m->left = r.left;
    m->top = r.top;
    m->right = r.right;
    m->bottom = r.bottom;
}

fb_rect rectOf(const fb_mask *m)
{
    return fb_rect{m->left, m->top, m->right, m->bottom};
}

// One level of the region search: a rectangle still being scanned for samples equal to value. A
// child sits above its parent on the stack and looks for a value two higher, so values run 200,
// 202, ... up to 254 and at most 28 entries are live at once.
struct Entry
{
    fb_rect rect;
    int value;     // candidate value looked for
    // Samples had to be brighter than this to receive the entry's value. The second pass also uses
    // it as the brightness a blob is pulled towards.
    int threshold; // the region's threshold luma
    int row;       // first row still to scan
};

// Region stack traversal shared by both passes. rule(entry, size, region) returns
// true when the region should be split (the stack decides whether it can be);
// finish(entry, size, region) handles a region that is not split and returns a
// status; a non-zero status ends the traversal.
template <class SplitRule, class Finish>
int traverse(fb_mask *mask, const fb_plane_view *luma, int threshold, int32_t *spanStack, int stackSize,
             Entry *stack, SplitRule wantsSplit, Finish finish)
{
    int depth = 0;
    stack[depth++] = Entry{fb_rect{0, 0, mask->width, mask->height}, FB_SHINE_CANDIDATE, threshold, 0};
    while (depth > 0) {
        // The reference stays valid across a push, because the caller's array does not move and
        // the new entry goes above this one.
        Entry &e = stack[depth - 1];
        int fx = -1, fy = -1;
        for (int y = std::max(e.row, e.rect.top); y < e.rect.bottom && fx < 0; ++y) {
            const uint8_t *row = mask->data + ptrdiff_t(y) * mask->pitch;
            for (int x = e.rect.left; x < e.rect.right; ++x)
                if (row[x] == e.value) {
                    fx = x;
                    fy = y;
                    break;
                }
        }
        // The rectangle holds no more samples of this value. Popping returns to the parent, which
        // resumes at its own saved row.
        if (fx < 0) {
            --depth;
            continue;
        }
        // Nothing before this row can hold the entry's value again.
        e.row = fy;
        const int v = e.value;
        // The fill reads the mask's rectangle as its limit and then overwrites it with the blob's
        // bounds, so it has to be set again before each fill.
        setRect(mask, e.rect);
        const int size = fb_mask_flood_fill(mask, fx, fy, v, v + 1, spanStack, stackSize);
        const fb_rect region = rectOf(mask);
        // A blob takes label v + 1 and its brighter part v + 2, so v may be at most 253 for both
        // to fit a byte. At v = 254 the blob is labelled 255 and goes to finish whatever its size.
        if (v <= 253 && wantsSplit(size) && depth < FB_SHINE_REGION_STACK) {
            const int tc = fb_mask_mean_luma(luma, mask, v + 1);
            // Samples at or below the blob's own mean go back to skin and the rest become the
            // child's candidates. No sample keeps v + 1, so that label is free for the parent's
            // next blob.
            fb_mask_split_brighter(luma, mask, v + 1, v + 2, tc, FB_SHINE_SKIN);
            stack[depth++] = Entry{region, v + 2, tc, region.top};
            continue;
        }
        // finish has to replace label v + 1. The parent's next blob gets the same label, and
        // leftovers inside its rectangle would be counted and changed along with it.
        const int status = finish(e, v + 1, size, region);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

// Ties the three resolutions together. With an image four times as wide as the face mask, n = 2
// and h = 1: a mask sample covers 4 x 4 pixels and a label sample 2 x 2.
struct Layout
{
    int n = 0;                          // image / face mask scale shift
    int h = 0;                          // min(n, 1)
    fb_rect box{};                      // face box in mask samples
    int px = 0, py = 0, pw = 0, ph = 0; // face box in image pixels
};

// Reads the luma of face-box pixel (x, y); false for a format without a rule.
bool lumaReader(const fb_image &view, uint32_t format, const uint8_t **base, int *pitch, int *mul,
                int *offset, bool *reversed)
{
    *reversed = false;
    switch (format) {
    case FB_FMT_YUYV:
        *base = view.data, *pitch = view.pitch[0], *mul = 2, *offset = 0;
        return true;
    // Luma sits on the even bytes as in YUYV, but the two samples of each 4-byte group are
    // swapped, which the caller undoes through the reversed flag.
    case FB_FMT_YVYU_REV:
        *base = view.data, *pitch = view.pitch[0], *mul = 2, *offset = 0;
        *reversed = true;
        return true;
    case FB_FMT_UYVY:
        *base = view.data, *pitch = view.pitch[0], *mul = 2, *offset = 1;
        return true;
    case FB_FMT_I422:
    case FB_FMT_NV16:
    case FB_FMT_I420:
    case FB_FMT_NV12:
    case FB_FMT_NV21:
        *base = view.plane[0], *pitch = view.pitch[0], *mul = 1, *offset = 0;
        return true;
    default:
        return false;
    }
}

// Bundles what stays the same from blob to blob, so that the traversal's callback passes just the
// label, threshold and region. The pointers are borrowed and must outlive the traversal.
struct Face
{
    void *mem;
    const fb_mask *faceMask;
    fb_image faceView; // bound view of the face box
    Layout layout;
    int s1, s2;
    fb_mask *labels;
    const fb_mask *classes;
    const fb_plane_view *luma;
};

// Corrects one blob (label b) with threshold T; region in label coordinates.
int correctBlob(const Face &f, int b, int T, const fb_rect &region)
{
    const int h = f.layout.h;
    fb_rect box = region;
    // Left and top are rounded down to even so that the box starts on a whole chroma sample when h
    // is 0 and labels are pixels. The box may gain a column or row; its extra samples do not carry
    // label b and are left out by the label tests.
    box.left &= ~1;
    if (f.faceView.format == FB_FMT_YUV_GROUPS)
        while (box.left >= 2 && ((box.left << h) % 8) != 0)
            box.left -= 2;
    box.left &= ~1;
    box.top &= ~1;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0)
        return FB_OK;
    fb_image view = f.faceView;
    {
        // Label coordinates are relative to the face box, as is faceView, so shifting by h is all
        // that is needed. With h = 1, a box at label column 6 starts at pixel column 12 of the
        // face view.
        const fb::ImageView v =
            fb::ImageView(f.faceView).offset(box.left << h, box.top << h, bw << h, bh << h);
        if (v.status() != FB_OK)
            return v.status();
        view = v.record();
    }
    void *mem = f.mem;
    PyramidOwner pyr(mem);
    const int32_t margins[4] = {8, 8, 8, 8};
    int status = fb_pyramid_create(mem, &pyr.pyramid, view.format, view.width, view.height, nullptr, margins,
                                   margins, h + 1, 1, 1);
    if (status != FB_OK)
        return status;
    fb_pyramid_load_image(&pyr.pyramid, &view, 1);
    fb_plane_pyramid &lumaPlanes = pyr.pyramid.plane[0];
    status = fb_pyramid_build(mem, &lumaPlanes, nullptr);
    if (status != FB_OK)
        return status;

    // The matching part of the face mask (not the binarized copy).
    const fb_mask &fm = *f.faceMask;
    // Face mask samples per label sample in 16.16 fixed point. A box 100 mask samples wide with
    // 200 labels gives 32768, and scaled(51) is then 26.
    const int64_t e = int64_t(f.layout.box.right - f.layout.box.left) * 65536 / std::max(1, f.labels->width);
    auto scaled = [&](int v) { return int((int64_t(v) * e + 32768) >> 16); };
    // Capping the start at the last sample leaves at least one sample to the right and below, so
    // the upper bounds given to std::clamp next are not under its lower bound of 1.
    const int partX = std::min(fm.width - 1, f.layout.box.left + scaled(box.left));
    const int partY = std::min(fm.height - 1, f.layout.box.top + scaled(box.top));
    // At least one sample: a small blob at a coarse mask scale would otherwise get none.
    const int partW = std::clamp(scaled(bw), 1, fm.width - partX);
    const int partH = std::clamp(scaled(bh), 1, fm.height - partY);
    const uint8_t *part = fm.data + ptrdiff_t(partY) * fm.pitch + partX;

    fb_plane_view coarse;
    fb_level_content_view(&coarse, &lumaPlanes.levels[lumaPlanes.count - 1]);
    {
        const int wpitch = fb_align4(coarse.width);
        Block weights(mem, int64_t(wpitch) * coarse.height);
        if (!weights.data())
            return FB_ERR_MEMORY;
        // Brings the graded face mask to the size of the coarse level, so the correction fades out
        // where the mask itself fades.
        fb_plane_resize(part, fm.pitch, partW, partH, weights.data(), wpitch, coarse.width, coarse.height,
                        FB_RESIZE_BILINEAR);
        const int64_t k = int64_t(f.s1) * 65536 / 100;
        // One coarse luma sample is matched with one label sample. The minimum guards against a
        // size difference, and the loops leave the outermost ring of the box unchanged.
        const int cw = std::min(bw, coarse.width), ch = std::min(bh, coarse.height);
        for (int y = 1; y < ch - 1; ++y) {
            const uint8_t *lab = f.labels->data + ptrdiff_t(box.top + y) * f.labels->pitch + box.left;
            uint8_t *yrow = coarse.data + ptrdiff_t(y) * coarse.pitch;
            const uint8_t *wrow = weights.data() + ptrdiff_t(y) * wpitch;
            for (int x = 1; x < cw - 1; ++x) {
                if (lab[x] != b)
                    continue;
                const int64_t lum = yrow[x];
                // The pull grows with strength, mask weight and the sample's own brightness. For
                // s1 = 50, weight 255, luma 240 and T = 180: 127 after the weight, c = 119, and
                // the result is (119 * 180 + 240 * 137) >> 8 = 212. A strength above 100 can take
                // c past 256, hence the clamp.
                const int64_t c = (((k * wrow[x]) >> 16) * lum) >> 8;
                yrow[x] = uint8_t(std::clamp<int64_t>((c * T + lum * (256 - c)) >> 8, 0, 255));
            }
        }
    }

    // The struct copy shares the label samples but has its own rectangle, so narrowing it to the
    // box leaves the traversal's mask as it was.
    fb_mask regionMask = *f.labels;
    setRect(&regionMask, box);
    // Chroma is left alone for boxes of 100 label samples or fewer: 10 x 10 is skipped, 11 x 10 is
    // smoothed.
    if (int64_t(bw) * bh > 100 && pyr.pyramid.planes >= 3) {
        fb_plane_view cb, cr;
        fb_level_content_view(&cb, &pyr.pyramid.plane[1].levels[0]);
        fb_level_content_view(&cr, &pyr.pyramid.plane[2].levels[0]);
        // Both chroma planes share one weight buffer and one save buffer, sized from the first
        // plane, so their sizes have to agree.
        if (cb.width == cr.width && cb.height == cr.height && cb.width > 0 && cb.height > 0) {
            const int wpitch = fb_align4(cb.width);
            Block weights(mem, int64_t(wpitch) * cb.height);
            Block saved(mem, int64_t(wpitch) * cb.height);
            if (!weights.data() || !saved.data())
                return FB_ERR_MEMORY;
            fb_plane_resize(part, fm.pitch, partW, partH, weights.data(), wpitch, cb.width, cb.height,
                            FB_RESIZE_BILINEAR);
            for (fb_plane_view *plane : {&cb, &cr}) {
                // The smoothing overwrites the plane, so the original is kept for the weighted
                // blend that follows.
                fb_copy_rows(saved.data(), wpitch, plane->data, plane->pitch, plane->width, plane->height);
                status = fb_shine_chroma_smooth(mem, plane, &regionMask, b);
                if (status != FB_OK)
                    return status;
                fb_plane_blend_weighted(weights.data(), wpitch, plane, saved.data(), wpitch, f.s1);
            }
        }
    }

    // Every level but the coarsest carries detail. With a single level there is none to limit and
    // the loop does not run.
    for (int i = 0; i + 1 < lumaPlanes.count; ++i) {
        fb_plane_view detail;
        fb_level_content_view(&detail, &lumaPlanes.details[i]);
        fb_shine_limit_detail(&detail, &regionMask, b);
    }
    // Adds the limited detail back onto the corrected coarse luma. Both have to be finished by
    // now, since the collapse combines them.
    status = fb_pyramid_collapse(mem, &lumaPlanes);
    if (status != FB_OK)
        return status;
    // With a last argument of 0 the transfer runs the other way and writes the pyramid's planes
    // into the image.
    fb_pyramid_load_image(&pyr.pyramid, &view, 0);
    return FB_OK;
}

} // namespace

int fb_shine_set_strength(fb_worker *worker, int level)
{
    if (!worker)
        return FB_ERR_NULL;
    // Stored without a range check. fb_shine_face changes nothing when either level is below 1.
    worker->shineStrength = level;
    return FB_OK;
}

int fb_shine_set_strength2(fb_worker *worker, int level)
{
    if (!worker)
        return FB_ERR_NULL;
    // Scales the blob size above which the second pass splits; the classification pass uses a
    // fixed 100 instead.
    worker->shineStrength2 = level;
    return FB_OK;
}

void fb_shine_exclude_mouth(fb_mask *labels, const fk_point q[4])
{
    if (!labels || !labels->data || !q)
        return;
    // Twice the signed area of a triangle. With y pointing down it is positive for a point on the
    // inner side of a clockwise edge, so a quadrilateral given the other way round clears nothing.
    auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; };
    int minX = q[0].x, maxX = q[0].x, minY = q[0].y, maxY = q[0].y;
    for (int k = 1; k < 4; ++k) {
        minX = std::min(minX, q[k].x);
        maxX = std::max(maxX, q[k].x);
        minY = std::min(minY, q[k].y);
        maxY = std::max(maxY, q[k].y);
    }
    // Only samples inside the quadrilateral's box can pass all four tests.
    const int x0 = std::max(0, minX), x1 = std::min(labels->width - 1, maxX);
    const int y0 = std::max(0, minY), y1 = std::min(labels->height - 1, maxY);
    for (int y = y0; y <= y1; ++y) {
        uint8_t *row = labels->data + ptrdiff_t(y) * labels->pitch;
        for (int x = x0; x <= x1; ++x) {
            bool in = true;
            // The margin is an area, so its width depends on the edge length. On an edge from (0,
            // 0) to (10, 0), sample (5, 1) gives 10 and stays, while (5, 2) gives 20 and passes.
            // Two equal neighbouring corners give 0, and then no sample passes.
            for (int k = 0; k < 4 && in; ++k) {
                const fk_point &a = q[k], &b = q[(k + 1) % 4];
                in = cross(b.x - a.x, b.y - a.y, x - a.x, y - a.y) > 19;
            }
            if (in)
                row[x] = FB_SHINE_OUTSIDE;
        }
    }
}

void fb_shine_classify(const fb_plane_view *luma, fb_mask *labels, int threshold, int32_t *spanStack,
                       int stackSize)
{
    if (!luma || !labels || !labels->data || !spanStack)
        return;
    Entry stack[FB_SHINE_REGION_STACK];
    // Comparing size * 4096 with this avoids a division. For a 200 x 200 mask the limit is
    // 4,000,000, so a blob of 977 samples is split and one of 976 is judged as it is.
    const int64_t limit = int64_t(labels->width) * labels->height * 100;
    traverse(
        labels, luma, threshold, spanStack, stackSize, stack,
        [&](int size) { return int64_t(size) * 4096 > limit; },
        [&](const Entry &, int label, int, const fb_rect &) {
            // Samples that an earlier split returned to skin count as skin here, so a bright core
            // inside a larger bright patch can still be accepted.
            const int to =
                fb_blob_surrounded(labels, FB_SHINE_SKIN, label) ? FB_SHINE_DONE : FB_SHINE_REJECTED;
            fb_mask_relabel(labels, label, to);
            return FB_OK;
        });
}

int fb_shine_chroma_smooth(void *mem, fb_plane_view *chroma, const fb_mask *region, int label)
{
    if (!chroma || !region || !chroma->data || !region->data)
        return FB_ERR_NULL;
    const int bw = region->right - region->left, bh = region->bottom - region->top;
    if (bw <= 0 || bh <= 0 || int64_t(bw) * bh <= 16)
        return FB_OK;
    const int cw = chroma->width, ch = chroma->height;
    if (cw <= 0 || ch <= 0)
        return FB_OK;
    const int lpitch = fb_align4(cw);
    Block labels(mem, int64_t(lpitch) * ch);
    if (!labels.data())
        return FB_ERR_MEMORY;
    // Nearest neighbour keeps label values intact; interpolation would mix them into values that
    // mean something else.
    fb_plane_resize(region->data + ptrdiff_t(region->top) * region->pitch + region->left, region->pitch, bw,
                    bh, labels.data(), lpitch, cw, ch, FB_RESIZE_NEAREST);
    auto lab = [&](int x, int y) { return labels.data()[ptrdiff_t(y) * lpitch + x] == label; };
    int64_t sum = 0, count = 0;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (!lab(x, y))
                continue;
            // A labelled sample is interior when all four direct neighbours carry the label too.
            // The others, including those on the plane's border, form the rim.
            const bool interior = x > 0 && y > 0 && x < cw - 1 && y < ch - 1 && lab(x - 1, y) &&
                                  lab(x + 1, y) && lab(x, y - 1) && lab(x, y + 1);
            if (!interior) {
                sum += chroma->data[ptrdiff_t(y) * chroma->pitch + x];
                ++count;
            }
        }
    // A non-empty blob has at least one rim sample, so zero means that the label did not survive
    // the resize.
    if (!count)
        return FB_OK;
    // Taken before any sample changes, so the result does not depend on the scan order. A chroma
    // of 100 with a rim of 128 becomes (300 + 640) >> 3 = 117.
    const int rim = int(sum / count);
    for (int y = 0; y < ch; ++y) {
        uint8_t *row = chroma->data + ptrdiff_t(y) * chroma->pitch;
        for (int x = 0; x < cw; ++x)
            if (lab(x, y))
                row[x] = uint8_t((3 * row[x] + 5 * rim) >> 3);
    }
    return FB_OK;
}

void fb_shine_limit_detail(fb_plane_view *detail, const fb_mask *region, int label)
{
    if (!detail || !region || !detail->data || !region->data)
        return;
    const int bw = region->right - region->left, bh = region->bottom - region->top;
    if (bw <= 2 || bh <= 2)
        return;
    // Detail samples per label sample along one side: a detail plane 80 wide for a box 40 wide
    // gives blocks of 2 x 2.
    const int k = detail->width / bw;
    if (k < 1)
        return;
    // Detail is a signed difference kept in the plane's bytes, so it has to be read as int8_t for
    // negative values to come out right.
    int8_t *d = reinterpret_cast<int8_t *>(detail->data);
    auto selected = [&](int x, int y) {
        return region->data[ptrdiff_t(region->top + y) * region->pitch + region->left + x] == label;
    };
    int64_t sum = 0, count = 0;
    int largest = 0;
    for (int y = 1; y < bh - 1; ++y)
        for (int x = 1; x < bw - 1; ++x)
            if (selected(x, y)) {
                const int v = std::abs(int(d[ptrdiff_t(y) * k * detail->pitch + ptrdiff_t(x) * k]));
                sum += v;
                largest = std::max(largest, v);
                ++count;
            }
    if (!count)
        return;
    int a = int(sum / count);
    // Widens the limit when a few strong details stand far above the mean. Mean 5 with largest 30
    // gives 10 < 15, so the limit becomes 10; mean 8 gives 16 and stays 8. A mean below 1
    // truncates to 0 and removes the detail completely.
    if (2 * a < largest / 2)
        a *= 2;
    for (int y = 1; y < bh - 1; ++y)
        for (int x = 1; x < bw - 1; ++x) {
            if (!selected(x, y))
                continue;
            // The limit covers the whole block although the mean was taken from its first sample.
            // Clamping just moves values towards zero, so the cast back to int8_t loses nothing.
            for (int j = 0; j < k && y * k + j < detail->height; ++j) {
                int8_t *row = d + ptrdiff_t(y * k + j) * detail->pitch;
                for (int i = 0; i < k && x * k + i < detail->width; ++i)
                    row[x * k + i] = int8_t(std::clamp(int(row[x * k + i]), -a, a));
            }
        }
}

int fb_shine_face(void *mem, fb_image *image, const fb_mask *faceMask, int s1, int s2,
                  const fk_point *outline, int pointCount)
{
    if (!image || !faceMask)
        return FB_ERR_NULL;
    if (s1 < 1 || s2 < 1)
        return FB_OK;
    Block mouthBlock(mem, 32);
    if (!mouthBlock.data())
        return FB_ERR_MEMORY;
    // The corners are copied because they are converted to label coordinates later, while the
    // caller's outline is const.
    fk_point *mouth = reinterpret_cast<fk_point *>(mouthBlock.data());
    bool hasMouth = false;
    if (outline && (pointCount == 95 || pointCount == 16)) {
        const int idx95[4] = {75, 78, 81, 84}, idx16[4] = {2, 3, 10, 11};
        const int *idx = pointCount == 95 ? idx95 : idx16;
        for (int k = 0; k < 4; ++k)
            mouth[k] = outline[idx[k]];
        hasMouth = true;
    }
    if (!faceMask->data || faceMask->width <= 0 || faceMask->height <= 0)
        return FB_ERR_NO_REGION;

    // Works on a copy, because binarizing would destroy the graded values that correctBlob later
    // needs as weights.
    MaskOwner q(mem);
    int status = fb_mask_alloc(mem, &q.mask, faceMask->width, faceMask->height);
    if (status != FB_OK)
        return status;
    fb_copy_rows(q.mask.data, q.mask.pitch, faceMask->data, faceMask->pitch, faceMask->width,
                 faceMask->height);
    Layout lay;
    fb_plane_trim_bounds(&lay.box, &q.mask, 0);
    if (lay.box.left >= lay.box.right || lay.box.top >= lay.box.bottom)
        return FB_ERR_NO_REGION;
    setRect(&q.mask, lay.box);
    // Writes 0 and 128, the values of FB_SHINE_OUTSIDE and FB_SHINE_SKIN, so the copy is already a
    // valid label mask.
    fb_mask_binarize(&q.mask, 16);

    const int ratio = image->width / faceMask->width;
    // Finds the largest power of two within the ratio: 5 gives n = 2. The bound of 30 stops the
    // shift before it overflows an int.
    while (lay.n < 30 && (2 << lay.n) <= ratio)
        ++lay.n;
    lay.h = std::min(lay.n, 1);
    // The left pixel can be odd just when n is 0, as any larger shift makes it even. Moving one
    // sample left keeps chroma pairs whole.
    if (((lay.box.left << lay.n) & 1) && lay.box.left > 0)
        --lay.box.left;
    if (image->format == FB_FMT_YUV_GROUPS)
        while (lay.box.left >= 2 && ((lay.box.left << lay.n) % 8) != 0)
            lay.box.left -= 2;
    lay.px = lay.box.left << lay.n;
    lay.py = lay.box.top << lay.n;
    // A face mask larger than the image at this scale is cut at the image's edge.
    lay.pw = std::min((lay.box.right - lay.box.left) << lay.n, image->width - lay.px);
    lay.ph = std::min((lay.box.bottom - lay.box.top) << lay.n, image->height - lay.py);
    const int lw = lay.pw > 0 ? lay.pw >> lay.h : 0, lh = lay.ph > 0 ? lay.ph >> lay.h : 0;
    if (lw <= 0 || lh <= 0)
        return FB_ERR_NULL;

    const fb::ImageView faceView = fb::ImageView(*image).offset(lay.px, lay.py, lay.pw, lay.ph);
    if (faceView.status() != FB_OK)
        return faceView.status();
    const uint8_t *lumaBase = nullptr;
    int lumaPitch = 0, mul = 1, offset = 0;
    bool reversed = false;
    if (!lumaReader(faceView.record(), image->format, &lumaBase, &lumaPitch, &mul, &offset, &reversed))
        return FB_ERR_FORMAT;

    MaskOwner labels(mem);
    status = fb_mask_alloc(mem, &labels.mask, lw, lh);
    if (status != FB_OK)
        return status;
    fb_plane_resize(q.mask.data + ptrdiff_t(lay.box.top) * q.mask.pitch + lay.box.left, q.mask.pitch,
                    lay.box.right - lay.box.left, lay.box.bottom - lay.box.top, labels.mask.data,
                    labels.mask.pitch, lw, lh, FB_RESIZE_NEAREST);
    setRect(&labels.mask, fb_rect{0, 0, lw, lh});
    // Outline points are in image pixels. Subtracting the face box origin and shifting by h brings
    // them into label coordinates.
    for (int k = 0; k < 4 && hasMouth; ++k) {
        mouth[k].x = (mouth[k].x - lay.px) >> lay.h;
        mouth[k].y = (mouth[k].y - lay.py) >> lay.h;
    }

    // Luma at block centres, with a border of 4 samples.
    const int ypitch = fb_align4(lw + 8);
    Block lumaBlock(mem, int64_t(ypitch) * (lh + 8));
    if (!lumaBlock.data())
        return FB_ERR_MEMORY;
    std::memset(lumaBlock.data(), 0, size_t(ypitch) * size_t(lh + 8));
    fb_plane_view luma{lumaBlock.data() + 4 * ypitch + 4, FB_SAMPLE_U8, lw, lh, ypitch};
    {
        // 16.16 steps from label to face-box pixels. For pw = 400 and lw = 200 the step is 131072,
        // so label column 10 reads pixel 20. The minimum keeps the index inside the box.
        const int64_t sx = int64_t(lay.pw) * 65536 / lw, sy = int64_t(lay.ph) * 65536 / lh;
        for (int y = 0; y < lh; ++y) {
            const int r = int(std::min<int64_t>((y * sy + 32768) >> 16, lay.ph - 1));
            const uint8_t *src = lumaBase + ptrdiff_t(r) * lumaPitch;
            uint8_t *dst = luma.data + ptrdiff_t(y) * ypitch;
            for (int x = 0; x < lw; ++x) {
                const int c = int(std::min<int64_t>((x * sx + 32768) >> 16, lay.pw - 1));
                // The reversed layout swaps each pair: column 4 reads byte 10 and column 5 reads
                // byte 8.
                dst[x] = reversed ? src[4 * (c / 2) + 2 - 2 * (c % 2)] : src[mul * c + offset];
            }
        }
    }

    const int t0 = fb_mask_mean_luma(&luma, &labels.mask, FB_SHINE_SKIN);
    // The mean counts just samples above 100, so it is either 0 or at least 101. Zero means that
    // the skin has no bright sample, and the image stays as it is.
    if (t0 < 101)
        return FB_OK;
    fb_mask_mark_brighter(&luma, &labels.mask, FB_SHINE_SKIN, FB_SHINE_CANDIDATE, t0);
    // Has to follow the marking, so that candidates inside the mouth are cleared too. The mean
    // above still includes the mouth.
    if (hasMouth)
        fb_shine_exclude_mouth(&labels.mask, mouth);

    const int64_t area = int64_t(lw) * lh;
    // Counts ints, two per stored position. Both branches meet at an area of 640000, where 640000
    // / 32 is 20000.
    const int spanSize = area < 640000 ? 20000 : int(std::min<int64_t>(area / 32, INT32_MAX / 4));
    Block spanBlock(mem, int64_t(spanSize) * 4);
    if (!spanBlock.data())
        return FB_ERR_MEMORY;
    int32_t *spans = reinterpret_cast<int32_t *>(spanBlock.data());
    Block stackBlock(mem, int64_t(FB_SHINE_REGION_STACK) * int64_t(sizeof(Entry)));
    if (!stackBlock.data())
        return FB_ERR_MEMORY;
    Entry *stack = reinterpret_cast<Entry *>(stackBlock.data());

    MaskOwner classes(mem);
    status = fb_mask_alloc(mem, &classes.mask, lw, lh);
    if (status != FB_OK)
        return status;
    // Classification overwrites candidates with its verdicts, so it gets its own copy and the
    // second pass still finds the original ones.
    fb_mask_copy(&labels.mask, &classes.mask);
    fb_shine_classify(&luma, &classes.mask, t0, spans, spanSize);

    Face face{mem, faceMask, faceView.record(), lay, s1, s2, &labels.mask, &classes.mask, &luma};
    fb_mask *L = &labels.mask;
    // Same size rule as in fb_shine_classify with s2 in place of 100. At s2 = 50 a 200 x 200 label
    // mask splits blobs from 489 samples on, so the two passes can cut the same patch differently.
    const int64_t limit = area * s2;
    return traverse(
        L, &luma, t0, spans, spanSize, stack, [&](int size) { return int64_t(size) * 4096 > limit; },
        [&](const Entry &entry, int label, int size, const fb_rect &region) {
            int result = FB_OK;
            // Blobs under 10 samples are marked done without a correction.
            if (size >= 10) {
                bool vetoed = false;
                for (int y = region.top; y < region.bottom && !vetoed; ++y) {
                    const uint8_t *lrow = L->data + ptrdiff_t(y) * L->pitch;
                    const uint8_t *crow = classes.mask.data + ptrdiff_t(y) * classes.mask.pitch;
                    for (int x = region.left; x < region.right; ++x)
                        if (lrow[x] == label && crow[x] == FB_SHINE_REJECTED) {
                            vetoed = true;
                            break;
                        }
                }
                if (!vetoed)
                    result = correctBlob(face, label, entry.threshold, region);
            }
            // Relabelling reaches no further than the mask's rectangle, so that must cover the
            // blob. It is done for skipped and failed blobs as well.
            setRect(L, region);
            fb_mask_relabel(L, label, FB_SHINE_DONE);
            return result;
        });
}

int fb_shine_remove(fb_worker *worker, const fb_image *src, fb_image *dst)
{
    if (!worker || !src || !dst)
        return FB_ERR_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FB_ERR_SIZE;
    if (src->format != dst->format)
        return FB_ERR_FORMAT;
    const fb::ImageView bound(*dst);
    if (bound.status() != FB_OK)
        return bound.status();
    // Copied first, so that every early return leaves dst equal to src.
    int status = fb_image_copy(src, dst);
    if (status != FB_OK)
        return status;
    // Has to come before the worker's mask scale, face mask and outlines are read below.
    status = fb_prepare_face(worker, nullptr, nullptr, nullptr);
    if (status != FB_OK)
        return status;
    if (worker->maskScale <= 0)
        return FB_ERR_NO_REGION;
    const fb_mask &mask = worker->faceMask;
    // An empty mask counts as success here, whereas fb_shine_face called directly reports
    // FB_ERR_NO_REGION for it.
    if (!mask.data || mask.width <= 0 || mask.height <= 0)
        return FB_OK;
    const fk_point *points = nullptr;
    int count = 0;
    // Just the first face's outline is used. Without one, points stays null and no mouth is
    // excluded.
    if (worker->outlines && worker->faceCount >= 1) {
        points = worker->outlines[0].points;
        count = worker->outlines[0].count;
    }
    return fb_shine_face(worker->mem, dst, &mask, worker->shineStrength, worker->shineStrength2, points,
                         count);
}
