/*
 * Makes deep copies of face lists, optionally rescaled, fits them to an image and derives rolls
 * from the eye points of their outlines. Both copy functions zero the target and share copyList;
 * if that fails half-way, they release the partial list through fra_faces_free. fra_faces_prepare
 * then edits a list in place, and fra_faces_free ends its life. fra_rect_to_work is independent of
 * the lists and maps a single rectangle.
 */
#include "fra_facelist.h"

#include "fra_math.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

int32_t clampSide(int32_t v, int size)
{
    if (size < 2)
        return 0;
    return v < 0 ? 0 : v > size - 1 ? size - 1 : v;
}

// (x * k) >> 10 in 64 bits, saturated into int32.
int32_t scaleCoord(int32_t v, int64_t k)
{
    const int64_t r = (int64_t(v) * k) >> 10;
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int32_t(r);
}

int64_t factorOf(float s)
{
    // Cut to whole 1/1024 steps: s = 2 gives 512, s = 3 gives 341, so that 300 becomes 99 and not
    // 100. A tiny s saturates, as the cast could not hold the quotient.
    const float k = 1024.0f / s;
    return k >= 2147483520.0f ? INT32_MAX : int64_t(k);
}

// The common copy; coordinates scaled by kx, ky in 1/1024 when scaled.
int copyList(const fra_faces *in, fra_face_list *out, bool scaled, int64_t kx, int64_t ky)
{
    const int n = in->count;
    const size_t count = size_t(n);
    out->rects = static_cast<fra_rect *>(std::malloc(count * sizeof(fra_rect)));
    out->rolls = static_cast<int32_t *>(std::calloc(count, sizeof(int32_t)));
    if (in->outlines)
        out->outlines = static_cast<fra_list_outline *>(std::calloc(count, sizeof(fra_list_outline)));
    // Set before the allocations are checked, because fra_faces_free needs it to walk the
    // outlines. calloc leaves the points of unfilled entries null, which free accepts.
    out->count = n;
    if (!out->rects || !out->rolls || (in->outlines && !out->outlines))
        return FRA_E_NOMEM;
    const auto x = [&](int32_t v) { return scaled ? scaleCoord(v, kx) : v; };
    const auto y = [&](int32_t v) { return scaled ? scaleCoord(v, ky) : v; };
    for (int i = 0; i < n; ++i) {
        const fra_rect &r = in->rects[i];
        out->rects[i] = fra_rect{x(r.left), y(r.top), x(r.right), y(r.bottom)};
        if (in->rolls)
            out->rolls[i] = in->rolls[i];
    }
    if (!in->outlines)
        return FRA_OK;
    for (int i = 0; i < n; ++i) {
        const fra_outline &o = in->outlines[i];
        // The skipped entry stays zeroed, so outline i still belongs to rectangle i.
        if (!o.points || o.count <= 0)
            continue;
        int32_t *pts = static_cast<int32_t *>(std::malloc(size_t(o.count) * 2 * sizeof(int32_t)));
        if (!pts)
            return FRA_E_NOMEM;
        for (int p = 0; p < o.count; ++p) {
            pts[2 * p] = x(o.points[2 * p]);
            pts[2 * p + 1] = y(o.points[2 * p + 1]);
        }
        out->outlines[i].points = pts;
        out->outlines[i].count = o.count;
    }
    return FRA_OK;
}

// Degrees of the eye line E1 -> E2, counter-clockwise in [0, 360].
int eyeLineRoll(int32_t e1x, int32_t e1y, int32_t e2x, int32_t e2y)
{
    // Rows count downwards, so u is positive when E2 lies higher. The arctangent spans only -90 to
    // 90 degrees, and the signs of dx and u select the rest: dx = -10, u = 10 gives about -45,
    // then 135. A slightly negative angle truncates to 0 and comes out as 360. Coinciding points
    // give 270.
    const int64_t dx = int64_t(e2x) - e1x;
    const int64_t u = int64_t(e1y) - e2y;
    if (dx == 0)
        return u < 1 ? 270 : 90;
    if (u == 0)
        return dx < 1 ? 180 : 0;
    const float theta = fra_atan(static_cast<float>(u) / static_cast<float>(dx));
    const int t = static_cast<int>(double(theta) * 180.0 / kPi);
    if (dx < 0)
        return t + 180;
    return u < 0 ? t + 360 : t;
}

int32_t mean(int32_t a, int32_t b)
{
    return int32_t((int64_t(a) + b) / 2);
}

} // namespace

extern "C" {

int fra_faces_copy(void *mem, const fra_faces *in, fra_face_list *out)
{
    if (!in || !out)
        return FRA_E_NULL;
    // Overwrites what out held, so a filled list must be freed beforehand. The two error returns
    // below leave it empty.
    std::memset(out, 0, sizeof *out);
    if (in->count <= 0)
        return FRA_E_NO_FACES;
    if (!in->rects)
        return FRA_E_NO_RECTS;
    const int status = copyList(in, out, false, 0, 0);
    if (status != FRA_OK)
        fra_faces_free(mem, out);
    return status;
}

int fra_faces_copy_scaled(void *mem, float sx, float sy, const fra_faces *in, fra_face_list *out)
{
    if (!in || !out || !in->rects)
        return FRA_E_NULL;
    // The negated comparison also refuses NaN.
    if (!(sx > 0.0f) || !(sy > 0.0f))
        return FRA_E_ARG;
    std::memset(out, 0, sizeof *out);
    // Here an empty input succeeds with an empty list, unlike in fra_faces_copy.
    if (in->count <= 0)
        return FRA_OK;
    const int status = copyList(in, out, true, factorOf(sx), factorOf(sy));
    if (status != FRA_OK)
        fra_faces_free(mem, out);
    return status;
}

void fra_faces_free(void * /*mem*/, fra_face_list *list)
{
    if (!list)
        return;
    // Points go first, as they can be reached only through the outlines array. The final zeroing
    // lets the list be filled or freed again.
    if (list->outlines)
        for (int i = 0; i < list->count; ++i)
            std::free(list->outlines[i].points);
    std::free(list->outlines);
    std::free(list->rects);
    std::free(list->rolls);
    std::memset(list, 0, sizeof *list);
}

int fra_faces_prepare(fra_face_list *list, int width, int height)
{
    if (!list)
        return FRA_E_NULL;
    if (list->count <= 0 || !list->rects)
        return FRA_OK;
    // Right and bottom also stop at size - 1: a width of 640 allows at most 639.
    for (int i = 0; i < list->count; ++i) {
        fra_rect &r = list->rects[i];
        r.left = clampSide(r.left, width);
        r.right = clampSide(r.right, width);
        r.top = clampSide(r.top, height);
        r.bottom = clampSide(r.bottom, height);
    }
    if (!list->outlines || !list->rolls)
        return FRA_OK;
    for (int i = 0; i < list->count; ++i) {
        fra_list_outline &o = list->outlines[i];
        if (!o.points || o.count <= 0)
            continue;
        int32_t *p = o.points;
        // Points are clamped before the angle is taken, so the roll follows their final positions.
        for (int k = 0; k < o.count; ++k) {
            p[2 * k] = clampSide(p[2 * k], width);
            p[2 * k + 1] = clampSide(p[2 * k + 1], height);
        }
        int32_t e1x, e1y, e2x, e2y;
        switch (o.count) {
        case 95:
            e1x = mean(p[2 * 39], p[2 * 45]);
            e1y = mean(p[2 * 39 + 1], p[2 * 45 + 1]);
            e2x = mean(p[2 * 51], p[2 * 57]);
            e2y = mean(p[2 * 51 + 1], p[2 * 57 + 1]);
            break;
        case 16:
            e1x = mean(p[0], p[2 * 3]);
            e1y = mean(p[1], p[2 * 3 + 1]);
            e2x = mean(p[2 * 4], p[2 * 7]);
            e2y = mean(p[2 * 4 + 1], p[2 * 7 + 1]);
            break;
        case 4:
            e1x = p[0];
            e1y = p[1];
            e2x = p[2];
            e2y = p[3];
            break;
        default:
            list->rolls[i] = 270;
            continue;
        }
        list->rolls[i] = eyeLineRoll(e1x, e1y, e2x, e2y);
    }
    return FRA_OK;
}

int fra_rect_to_work(const fra_rect *in, fra_rect *out, int w, int h, int originX, int originY, float scale)
{
    if (!in || !out || !(scale > 0.0f))
        return FRA_E_NULL;
    const auto map = [scale](int32_t v, int origin) {
        const float f = static_cast<float>(int64_t(v) - origin) / scale;
        return f >= 2147483520.0f ? int64_t(INT32_MAX) : f <= -2147483520.0f ? int64_t(INT32_MIN) : int64_t(f);
    };
    // Upper limit first, then at least 0.
    const auto clamp = [](int64_t v, int64_t hi) {
        // With w = 0 the limit for left is -1, and the second test lifts the result back to 0.
        v = v > hi ? hi : v;
        return int32_t(v < 0 ? 0 : v);
    };
    // Left and top stop at the last pixel, while right and bottom may equal the size. Collecting
    // the result in r lets in and out be the same rectangle.
    fra_rect r;
    r.left = clamp(map(in->left, originX), int64_t(w) - 1);
    r.top = clamp(map(in->top, originY), int64_t(h) - 1);
    r.right = clamp(map(in->right, originX), w);
    r.bottom = clamp(map(in->bottom, originY), h);
    *out = r;
    return FRA_OK;
}

} // extern "C"
