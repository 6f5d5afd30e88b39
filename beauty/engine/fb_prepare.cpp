/*
 * Builds one worker's 8-bit face mask on a reduced grid and keeps it on the worker, so later calls
 * only hand out a view of it. The region step fills a fresh mask, each face is then faded outwards
 * from its chin, and the blur runs last, over all faces together. The fade steers by outline
 * points 75, 81 and 9, which are derived from the face rectangle when a face has no outline. The
 * four rectangle helpers stand apart and work from a size alone.
 */
#include "fb_prepare.h"

#include "fb_regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kMaxMaskSamples = 32768;
constexpr int kBlurWindow = 8;
// Any one of these flags lets a worker without faces get a mask; the face loops then run zero
// times.
constexpr uint32_t kRegionModes =
    FB_WORKER_FLAG_ALT_REGIONS | FB_WORKER_FLAG_TRACKING | FB_WORKER_FLAG_REGIONS;

struct Point
{
    int x;
    int y;
};

// Fills a view, not a copy: the data pointer is the mask's own buffer, so the receiver must not
// free it.
void describeMask(const fb_mask &mask, fb_image_desc *out)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof(*out));
    out->width = mask.width;
    out->height = mask.height;
    out->code = 0;
    out->pitch[0] = mask.pitch;
    out->data = mask.data;
}

// Three chin-side points of a face without outline, from its rectangle.
void completeFromRect(fk_outline &o, const fb_rect &r, int roll)
{
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    fk_point &p75 = o.points[75], &p81 = o.points[81], &p9 = o.points[9];
    // The points lie on the chin side and keep their order around the face: at roll 0, point 75 is
    // the left and 81 the right end of the bottom edge; at roll 90 they are the lower and upper
    // end of the right edge. fadeBelowChin derives its walking direction from that order. A roll
    // outside the three ranges, negative ones included, counts as upright.
    if (roll >= 45 && roll <= 134) {
        p75 = {rt, b};
        p81 = {rt, t};
        p9 = {rt, (t + b) / 2};
    } else if (roll >= 135 && roll <= 224) {
        p75 = {rt, t};
        p81 = {l, t};
        p9 = {(l + rt) / 2, t};
    } else if (roll >= 225 && roll <= 314) {
        p75 = {l, t};
        p81 = {l, b};
        p9 = {l, (t + b) / 2};
    } else {
        p75 = {l, b};
        p81 = {rt, b};
        p9 = {(l + rt) / 2, b};
    }
    o.count = FK_OUTLINE_POINTS;
}

// A side of 0 would give std::clamp a high bound below its low one, hence the early 0.
int clampTo(int v, int side)
{
    return side < 2 ? 0 : std::clamp(v, 0, side - 1);
}

// Lowers the mask below the chin of one face: a linear fade from the chin line to 0
// at the end of the face's region, over the samples connected to the chin.
void fadeBelowChin(fb_mask &mask, const fk_outline &o, int imageW, int imageH, int s)
{
    const int mw = mask.width, mh = mask.height;
    if (mw < 1 || mh < 1)
        return;
    uint8_t *const data = mask.data;
    const ptrdiff_t pitch = mask.pitch;
    auto at = [&](int x, int y) -> uint8_t & { return data[ptrdiff_t(y) * pitch + x]; };

    // Mouth corners moved to the chin, in mask coordinates (kept inside the mask:
    // (W - 1) / s can equal the mask's width).
    const fk_point &p75 = o.points[75], &p81 = o.points[81], &p9 = o.points[9];
    // The offset carries the midpoint of 75 and 81 onto point 9. With 75 at (40, 80), 81 at (60,
    // 80) and 9 at (50, 100) it is (0, 20), so the segment ends become (40, 100) and (60, 100).
    const int dx = p9.x - (p75.x + p81.x) / 2;
    const int dy = p9.y - (p75.y + p81.y) / 2;
    auto toMask = [&](int x, int y) {
        return Point{std::min(clampTo(x, imageW) / s, mw - 1), std::min(clampTo(y, imageH) / s, mh - 1)};
    };
    const Point a = toMask(p75.x + dx, p75.y + dy);
    const Point b = toMask(p81.x + dx, p81.y + dy);

    // Start: a marked sample near the midpoint.
    const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Point start = mid;
    if (mw >= 2) {
        bool found = false;
        // Round k looks at the rows k above and k below the midpoint, over up to 2k + 1 columns,
        // so the hit is close but not necessarily the closest.
        for (int k = 0; !found && k < mw / 2; ++k) {
            const int xa = std::max(mid.x - k, 0), xb = std::min(mid.x + k, mw - 1);
            for (int x = xa; !found && x <= xb; ++x) {
                const int up = mid.y - k, down = mid.y + k;
                if (up >= 0 && up < mh && at(x, up)) {
                    start = {x, up};
                    found = true;
                } else if (down >= 0 && down < mh && at(x, down)) {
                    start = {x, down};
                    found = true;
                }
            }
        }
        if (!found)
            start = {std::min(mid.x + mw / 2, mw), mid.y};
    }
    // The fallback column can equal the mask width, so the bounds are tested before the sample is
    // read. An unmarked start leaves the mask as it is.
    if (start.x < 0 || start.x >= mw || start.y < 0 || start.y >= mh || !at(start.x, start.y))
        return;

    // Samples 4-connected to the start through marked samples.
    std::vector<uint8_t> filled(size_t(mw) * size_t(mh), 0);
    std::vector<Point> work;
    work.reserve(256);
    work.push_back(start);
    filled[size_t(start.y) * mw + start.x] = 1;
    int x0 = start.x, x1 = start.x, y0 = start.y, y1 = start.y;
    while (!work.empty()) {
        const Point p = work.back();
        work.pop_back();
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
        const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Point &n : next) {
            if (n.x < 0 || n.x >= mw || n.y < 0 || n.y >= mh)
                continue;
            uint8_t &f = filled[size_t(n.y) * mw + n.x];
            if (f || !at(n.x, n.y))
                continue;
            // Marked when queued, not when taken out, so a sample enters the list at most once.
            f = 1;
            work.push_back(n);
        }
    }

    // Walk away from the face, past the chin: rows for an upright or upside-down
    // face, columns for a turned one.
    const int ddx = b.x - a.x, ddy = b.y - a.y;
    const bool rows = std::abs(ddx) >= std::abs(ddy);
    // On an upright face a to b runs left to right and the walk goes down; where a to b runs
    // downwards along the left edge, it goes left.
    const int step = rows ? (ddx > 0 ? 1 : -1) : (ddy <= 0 ? 1 : -1);
    const int from = rows ? a.y : a.x;
    const int across = rows ? a.x : a.y;
    const int lo = std::min(rows ? x0 : y0, across);
    const int hi = std::max(rows ? x1 : y1, across);
    const int lines = rows ? mh : mw;
    auto sample = [&](int line, int k) -> uint8_t & { return rows ? at(k, line) : at(line, k); };
    auto isFilled = [&](int line, int k) {
        return filled[rows ? size_t(line) * mw + k : size_t(k) * mw + line] != 0;
    };
    // Reads the mask itself, not the filled set, and only between lo and hi. Lines outside the
    // mask count as empty, which ends an increasing walk at the border.
    auto lineEmpty = [&](int line) {
        if (line < 0 || line >= lines)
            return true;
        for (int k = lo; k <= hi; ++k)
            if (sample(line, k))
                return false;
        return true;
    };

    int end = from;
    for (int pos = from;; pos += step) {
        if (lineEmpty(pos)) {
            end = pos;
            break;
        }
        if (pos == 0) {
            end = 0;
            break;
        }
    }
    const int len = std::abs(end - from);
    if (len == 0)
        return;

    for (int pos = from; pos >= 0 && pos < lines; pos += step) {
        // With len 4 the weights are 256, 192, 128, 64 and 0; the next would be -64 and ends the
        // loop. The weight is an upper limit, not a factor: a sample of 100 stays 100 at weight
        // 192 and becomes 64 at weight 64.
        const int weight = 256 - std::abs(pos - from) * 256 / len;
        if (weight < 0)
            break;
        for (int k = lo; k <= hi; ++k) {
            if (!isFilled(pos, k))
                continue;
            uint8_t &m = sample(pos, k);
            if (weight < m)
                m = uint8_t(weight);
        }
        if (pos == 0)
            break;
    }
}

} // namespace

int fb_prepare_face(fb_worker *worker, void *user, const fb_image_desc *image, fb_image_desc *out)
{
    if (!worker)
        return FB_ERR_NULL;
    if (worker->faceCount < 1 && !(worker->flags & kRegionModes))
        return FB_ERR_NO_FACE;
    fb_image picture;
    if (image)
        fb_image_wrap(&picture, image);
    else
        picture = worker->image;
    // Stored before the cached mask is returned, so later calls still update it.
    if (user)
        worker->user = user;
    if (worker->faceMask.data) {
        describeMask(worker->faceMask, out);
        return FB_OK;
    }

    void *mem = worker->mem;
    const int count = worker->faceCount > 0 ? worker->faceCount : 0;
    try {
        std::vector<fk_outline> outlines(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            fk_outline &o = outlines[size_t(i)];
            std::memset(&o, 0, sizeof(o));
            if (!worker->outlines)
                continue;
            const fb_face_outline &src = worker->outlines[i];
            const int n = std::clamp(int(src.count), 0, int(FK_OUTLINE_POINTS));
            if (src.points && n > 0)
                std::memcpy(o.points, src.points, size_t(n) * sizeof(fk_point));
            o.count = src.count;
        }

        const int w = picture.width, h = picture.height;
        int s = 2;
        // For 1920 × 1080 the products are 518400 at 2, 129600 at 4 and 32400 at 8, so s ends at
        // 8.
        while (int64_t(w / s) * (h / s) > kMaxMaskSamples)
            s *= 2;
        worker->maskScale = s;
        fb_mask mask;
        std::memset(&mask, 0, sizeof(mask));
        const int allocated = fb_mask_alloc(mem, &mask, w / s, h / s);
        if (allocated != FB_OK)
            return allocated;
        fb_mem_free(mem, worker->regionBuffer);
        // The result, null included, replaces the freed pointer at once, so the worker keeps no
        // stale buffer.
        worker->regionBuffer = static_cast<uint8_t *>(fb_mem_calloc(mem, count * FB_REGION_BUFFER_BYTES));
        if (!worker->regionBuffer) {
            fb_mask_free(mem, &mask);
            return FB_ERR_MEMORY;
        }

        int status = fb_face_regions_build(mem, worker->regions, &picture, worker->rects, count,
                                           worker->rolls, count > 0 ? outlines.data() : nullptr, s, s, &mask,
                                           worker->regionBuffer, worker->flags);
        if (status != FB_OK) {
            fb_mask_free(mem, &mask);
            return status;
        }

        for (int i = 0; i < count; ++i) {
            fk_outline &o = outlines[size_t(i)];
            // The region step has already run with the original counts; the derived points serve
            // the fade only.
            if (o.count <= 0)
                completeFromRect(o, worker->rects[i], worker->rolls ? worker->rolls[i] : 0);
            fadeBelowChin(mask, o, w, h, s);
        }

        status = fb_mask_grow_blur(mem, &mask, &mask, kBlurWindow);
        if (status != FB_OK) {
            fb_mask_free(mem, &mask);
            return status;
        }
        // The worker takes over the pixels only after the last step that can fail, so a mask
        // stored here is a finished one.
        worker->faceMask = mask;
        describeMask(worker->faceMask, out);
        return FB_OK;
    } catch (const std::bad_alloc &) {
        return FB_ERR_MEMORY;
    }
}

// A 200 × 100 box gives 50, 50, 150, 75, relative to the box's own corner. Multiplying before
// dividing matters: 10 * 3 / 4 is 7, while 10 / 4 * 3 is 6.
void fb_subrect_lower(int width, int height, int32_t out[4])
{
    out[0] = width / 4;
    out[1] = height / 2;
    out[2] = width * 3 / 4;
    out[3] = height * 3 / 4;
}

void fb_subrect_right(int width, int height, int32_t out[4])
{
    out[0] = width / 2;
    out[1] = height / 4;
    out[2] = width * 3 / 4;
    out[3] = height * 3 / 4;
}

void fb_subrect_upper(int width, int height, int32_t out[4])
{
    out[0] = width / 4;
    out[1] = height / 4;
    out[2] = width * 3 / 4;
    out[3] = height / 2;
}

void fb_subrect_left(int width, int height, int32_t out[4])
{
    out[0] = width / 4;
    out[1] = height / 4;
    out[2] = width / 2;
    out[3] = height * 3 / 4;
}
