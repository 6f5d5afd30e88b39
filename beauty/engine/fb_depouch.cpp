/*
 * Copies the source picture to the destination, then lightens the skin under the eyes there, face
 * by face. Outline points become two corners per eye, the corners become four points Q0 to Q3, and
 * these place both a working rectangle and a small warped mask. A pyramid of the rectangle is
 * changed level by level under that mask, collapsed and written back over the same pixels. Eyes
 * are treated one after another, so a later eye reads whatever an earlier one wrote where
 * rectangles overlap.
 */
#include "fb_depouch.h"

#include "fb_depouch_steps.h"
#include "fb_eyebag.h"
#include "fb_imageview.h"
#include "fb_maskowner.h"
#include "fb_memblock.h"
#include "fb_numeric.h"
#include "fb_pyramid.h"
#include "fb_pyramidowner.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Owners of the per-eye buffers: every return releases them.
using fb::MaskOwner;
using fb::PyramidOwner;
using BlockOwner = fb::MemBlock;

float distance(int x0, int y0, int x1, int y1)
{
    const float dx = float(x1 - x0), dy = float(y1 - y0);
    return fb_sqrtf_safe(dx * dx + dy * dy);
}

int roundDown16(int v)
{
    // Clearing the low four bits turns 74 into 64 and leaves 64 as it is.
    return v & ~15;
}

// One half of the eye mask, in template and mask coordinates.
struct Half
{
    // Two points of the cutting line as x, y pairs; their order tells the two halves of a template
    // apart.
    int line[4];
    // Three x, y pairs, matched one by one with the entries of corners.
    int templ[6];
    int corners[3]; // indices into Q0..Q3
};

// Both halves contain Q1 and Q3, so their triangles meet along that edge in the mask. The same two
// template points form the cutting line, listed in reverse for the second half.
constexpr Half kFirstEye[2] = {
    {{60, 29, 59, 80}, {0, 5, 60, 29, 59, 80}, {0, 1, 3}},
    {{59, 80, 60, 29}, {60, 29, 119, 11, 59, 80}, {1, 2, 3}},
};
// This is kFirstEye mirrored by x to 119 - x, which exchanges the outer points: 0, 5 becomes 119,
// 5. It must stay in step with the mirror flag given to fb_eyebag_copy.
constexpr Half kSecondEye[2] = {
    {{59, 29, 60, 80}, {0, 11, 59, 29, 60, 80}, {0, 1, 3}},
    {{60, 80, 59, 29}, {59, 29, 119, 5, 60, 80}, {1, 2, 3}},
};

bool inside(const fb_rect &r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Eye corners of an outline by its point count; false for another count.
bool eyeCorners(const fb_face_outline &o, int32_t out[8])
{
    int idx[4];
    // Each layout lists the two corners of the first eye, then those of the second, the order
    // fb_depouch_face expects.
    if (o.count == 95) {
        idx[0] = 39, idx[1] = 45, idx[2] = 51, idx[3] = 57;
    } else if (o.count == 24) {
        idx[0] = 0, idx[1] = 6, idx[2] = 12, idx[3] = 18;
    } else if (o.count == 16) {
        idx[0] = 0, idx[1] = 3, idx[2] = 4, idx[3] = 7;
    } else {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        // An outline without points yields corners at 0, 0 and still counts as valid; the
        // rectangle test in fb_depouch then decides about the face.
        out[2 * k] = o.points ? o.points[idx[k]].x : 0;
        out[2 * k + 1] = o.points ? o.points[idx[k]].y : 0;
    }
    return true;
}

} // namespace

int fb_depouch_set_strength(fb_worker *worker, int level)
{
    if (!worker)
        return FB_ERR_NULL;
    // The level is stored as given; fb_depouch stops after its plain copy when it is zero or less.
    worker->eyeCircleStrength = level;
    return FB_OK;
}

void fb_depouch_eye_geometry(fb_eye_geometry *out, int x0, int y0, int x1, int y1)
{
    if (!out)
        return;
    const float h = distance(x0, y0, x1, y1);
    out->width = h;
    const int cx = (x0 + x1 + 1) / 2, cy = (y0 + y1 + 1) / 2;
    // Extends the eye line by a quarter of its length beyond P0 and by 26/74 beyond P1. With
    // corners at x 100 and 180, Q0 gets 6400 / 80 = 80 and Q2 gets 15400 / 74 = 208.
    out->points[0] = (100 * x0 - 20 * x1) / 80;
    out->points[1] = (100 * y0 - 20 * y1) / 80;
    out->points[4] = (100 * x1 - 26 * x0) / 74;
    out->points[5] = (100 * y1 - 26 * y0) / 74;
    // The unit normal is the eye direction turned by a quarter: corners running left to right give
    // 0, 1, which is down the picture. Swapped corners would put Q1 and Q3 above the eye.
    // Coincident corners keep a zero normal, which avoids a division by zero. For an eye 80 wide
    // at y 200, Q1 lands at y 224 and Q3 at y 272.
    double nx = 0.0, ny = 0.0;
    const double len = std::sqrt(double(x1 - x0) * (x1 - x0) + double(y1 - y0) * (y1 - y0));
    if (len > 0.0) {
        nx = -double(y1 - y0) / len;
        ny = double(x1 - x0) / len;
    }
    out->points[2] = int(cx + 0.3 * h * nx + 0.5);
    out->points[3] = int(cy + 0.3 * h * ny + 0.5);
    out->points[6] = int(cx + 0.9 * h * nx + 0.5);
    out->points[7] = int(cy + 0.9 * h * ny + 0.5);
}

void fb_depouch_eye_rect(fb_rect *out, const int32_t p[8], int width, int height, int margin)
{
    if (!out || !p)
        return;
    const int q1x = p[2], q1y = p[3];
    // Mean distance from Q1 to the other three points, each truncated first. For Q0 80,200, Q1
    // 140,224, Q2 208,200 and Q3 140,272 it is (64 + 48 + 72) / 3 = 61.
    const int b3 = (int(distance(q1x, q1y, p[0], p[1])) + int(distance(q1x, q1y, p[6], p[7])) +
                    int(distance(q1x, q1y, p[4], p[5]))) /
                   3;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int k = 0; k < 4; ++k) {
        minX = std::min(minX, p[2 * k]);
        maxX = std::max(maxX, p[2 * k]);
        minY = std::min(minY, p[2 * k + 1]);
        maxY = std::max(maxY, p[2 * k + 1]);
    }
    // Takes the lower of Q1 minus the mean distance and the smallest point, then steps out by the
    // margin. In the same example with margin 5, the left edge is 79 - 5 = 74, rounded down to 64.
    auto lowEdge = [&](int q, int smallest) {
        const int v = std::min(std::max(q - b3, 0), smallest) - margin;
        return v < 0 ? 0 : roundDown16(v);
    };
    // Adding 15 before rounding down rounds up to a multiple of 16: 208 + 5 + 15 = 228 gives a
    // right edge of 224. The image limit is applied last, so an edge at the border need not be
    // such a multiple.
    auto highEdge = [&](int q, int largest, int limit) {
        return std::min(limit, roundDown16(margin + std::max(largest, std::min(limit, q + b3)) + 15));
    };
    out->left = lowEdge(q1x, minX);
    out->top = lowEdge(q1y, minY);
    out->right = highEdge(q1x, maxX, width);
    out->bottom = highEdge(q1y, maxY, height);
}

void fb_depouch_scale_class(fb_depouch_class *out, int width, int height)
{
    if (!out)
        return;
    // Counts the region in rounded 8 by 8 blocks; larger regions get a coarser mask and more luma
    // levels. A 160 by 160 region has 20 × 20 = 400 blocks, hence shift 2, a 40 by 40 mask and
    // three levels.
    const int64_t s = int64_t((width + 4) >> 3) * ((height + 4) >> 3);
    if (s < 576) {
        *out = fb_depouch_class{2, 2, 0, 0, 3, 3, 8};
    } else if (s < 2304) {
        *out = fb_depouch_class{3, 4, 0, 0, 4, 3, 8};
    } else {
        *out = fb_depouch_class{4, 8, 0, 0, 5, 4, 16};
    }
    out->maskWidth = (width + out->rounding) >> out->shift;
    out->maskHeight = (height + out->rounding) >> out->shift;
}

int fb_depouch_eye(void *mem, fb_image *image, int strength, fb_rect region, const int32_t points[8],
                   int firstEye)
{
    if (!image || !points)
        return FB_ERR_NULL;
    const int w = region.right - region.left, h = region.bottom - region.top;
    if (w <= 0 || h <= 0 || region.left < 0 || region.top < 0 || region.right > image->width ||
        region.bottom > image->height)
        return FB_OK;
    fb_depouch_class cls;
    fb_depouch_scale_class(&cls, w, h);
    if (cls.maskWidth < 1 || cls.maskHeight < 1)
        return FB_OK;
    int32_t q[8];
    for (int k = 0; k < 4; ++k) {
        // Moves the points into the region and then to mask scale, with the rounding that also
        // sized the mask. In a region starting at x 64 with shift 2, x 140 becomes (76 + 2) >> 2 =
        // 19.
        q[2 * k] = (points[2 * k] - region.left + cls.rounding) >> cls.shift;
        q[2 * k + 1] = (points[2 * k + 1] - region.top + cls.rounding) >> cls.shift;
    }

    MaskOwner eye(mem);
    int status = fb_mask_alloc(mem, &eye.mask, cls.maskWidth, cls.maskHeight);
    if (status != FB_OK)
        return status;
    eye.mask.right = eye.mask.width;
    eye.mask.bottom = eye.mask.height;
    {
        // The inner scope releases the template copy before the pyramid is allocated.
        BlockOwner copy(mem, FB_EYEBAG_BYTES);
        if (!copy.data())
            return FB_ERR_MEMORY;
        fb_mask templ{copy.data(), FB_EYEBAG_WIDTH, FB_EYEBAG_WIDTH, FB_EYEBAG_HEIGHT, 0,
                      0,           FB_EYEBAG_WIDTH, FB_EYEBAG_HEIGHT};
        const fb_rect whole{0, 0, FB_EYEBAG_WIDTH, FB_EYEBAG_HEIGHT};
        const Half *halves = firstEye ? kFirstEye : kSecondEye;
        for (int k = 0; k < 2; ++k) {
            const Half &half = halves[k];
            // A fresh copy for each half, because cutting the half-plane changes the template in
            // place. Both warps write to the same eye mask, which ends up holding the two
            // triangles.
            fb_eyebag_copy(copy.data(), !firstEye);
            fb_mask_clear_halfplane(copy.data(), FB_EYEBAG_WIDTH, &whole, half.line[0], half.line[1],
                                    half.line[2], half.line[3]);
            int32_t maskPoints[6];
            for (int c = 0; c < 3; ++c) {
                maskPoints[2 * c] = q[2 * half.corners[c]];
                maskPoints[2 * c + 1] = q[2 * half.corners[c] + 1];
            }
            fb_mask_warp_triangle(&templ, half.templ, maskPoints, &eye.mask);
        }
    }

    // The view addresses the image's own pixels, so the final store needs no separate copy back.
    fb::ImageView view = fb::ImageView(*image).offset(region.left, region.top, w, h);
    if (view.status() != FB_OK)
        return view.status();
    fb_image *viewRecord = view.writable();
    PyramidOwner pyr(mem);
    const int32_t margins[4] = {cls.margin, cls.margin, cls.margin, cls.margin};
    status = fb_pyramid_create(mem, &pyr.pyramid, viewRecord->format, w, h, nullptr, margins, nullptr,
                               cls.lumaLevels, cls.chromaLevels, 1);
    if (status != FB_OK)
        return status;
    fb_pyramid_load_image(&pyr.pyramid, viewRecord, 1);
    status = fb_pyramid_build_all(mem, &pyr.pyramid);
    if (status != FB_OK)
        return status;

    {
        MaskOwner work(mem);
        status = fb_mask_alloc(mem, &work.mask, eye.mask.width, eye.mask.height);
        if (status != FB_OK)
            return status;
        const int sizeSum = eye.mask.width + eye.mask.height;
        // A twelfth of the mask's width plus height, held between 2 and 10: a 40 by 40 mask gives
        // 80 / 12 = 6.
        const int coarseWindow = sizeSum > 131 ? 10 : std::max(2, sizeSum / 12);
        for (int p = 0; p < pyr.pyramid.planes; ++p) {
            fb_plane_pyramid &pp = pyr.pyramid.plane[p];
            const int L = pp.count;
            if (L < 1)
                continue;
            // The eye mask itself stays unblurred; growing and blurring happen in place on the
            // work mask, so it is copied anew for each use.
            fb_mask_copy(&eye.mask, &work.mask);
            status = fb_mask_grow_blur(mem, &work.mask, &work.mask, coarseWindow);
            if (status != FB_OK)
                return status;
            fb_plane_view coarse;
            fb_level_content_view(&coarse, &pp.levels[L - 1]);
            status = fb_depouch_residual(mem, &coarse, strength, &work.mask, p == 0);
            if (status != FB_OK)
                return status;
            if (p != 0)
                continue;
            // Runs from coarse to fine and leaves the finest detail alone: five levels treat
            // details 3 and 2, four treat 2 and 1, three treat 1. With two levels or fewer the
            // loop does not run.
            const int first = L == 5 ? 3 : L - 2;
            const int last = L == 5 ? 2 : 1;
            for (int i = first; i >= last; --i) {
                fb_mask_copy(&eye.mask, &work.mask);
                if (L > 3) {
                    status = fb_mask_grow_blur(mem, &work.mask, &work.mask, 4);
                    if (status != FB_OK)
                        return status;
                }
                fb_plane_view detail;
                fb_level_content_view(&detail, &pp.details[i]);
                status = fb_depouch_spots(mem, &detail, strength, &work.mask);
                if (status != FB_OK)
                    return status;
            }
        }
    }
    // The planes must be rebuilt from their changed levels before the store below. A failure up to
    // here returns with this eye's pixels still unchanged in the image.
    for (int p = 0; p < pyr.pyramid.planes; ++p) {
        status = fb_pyramid_collapse(mem, &pyr.pyramid.plane[p]);
        if (status != FB_OK)
            return status;
    }
    fb_pyramid_load_image(&pyr.pyramid, viewRecord, 0);
    return FB_OK;
}

// Each eye goes through geometry, rectangle and treatment before the next begins, with a margin of
// a sixteenth of the eye width. If the second eye fails, the first one's change remains.
int fb_depouch_face(void *mem, fb_image *image, const int32_t corners[8], int strength)
{
    if (!image || !corners)
        return FB_ERR_NULL;
    for (int e = 0; e < 2; ++e) {
        const int32_t *c = corners + 4 * e;
        fb_eye_geometry g;
        fb_depouch_eye_geometry(&g, c[0], c[1], c[2], c[3]);
        fb_rect region;
        fb_depouch_eye_rect(&region, g.points, image->width, image->height, int(g.width) / 16);
        const int status = fb_depouch_eye(mem, image, strength, region, g.points, e == 0);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}

int fb_depouch(fb_worker *worker, const fb_image *src, fb_image *dst, void *, int)
{
    if (!worker || !src || !dst)
        return FB_ERR_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FB_ERR_SIZE;
    if (src->format != dst->format)
        return FB_ERR_FORMAT;
    // Copying before the strength and outline checks means dst already holds the plain picture
    // when one of them ends the call.
    int status = fb_image_copy(src, dst);
    if (status != FB_OK)
        return status;
    const int strength = worker->eyeCircleStrength;
    if (strength <= 0)
        return FB_OK;
    void *mem = worker->mem;
    const int faces = std::max(0, worker->faceCount);
    // Eight 32-bit coordinates per face take 32 bytes; the minimum of one keeps the request
    // non-zero when there are no faces.
    BlockOwner cornerBuffer(mem, std::max(1, faces) * 32);
    if (!cornerBuffer.data())
        return FB_ERR_MEMORY;
    if (!worker->outlines)
        return FB_DEPOUCH_NO_OUTLINES;
    int32_t *corners = reinterpret_cast<int32_t *>(cornerBuffer.data());
    // All outlines are converted before the first face is treated, so an unsupported point count
    // in a later face leaves dst as the plain copy.
    for (int f = 0; f < faces; ++f)
        if (!eyeCorners(worker->outlines[f], corners + 8 * f))
            return FB_DEPOUCH_BAD_OUTLINE;
    for (int f = 0; f < faces; ++f) {
        const int32_t *c = corners + 8 * f;
        // Without face rectangles no face is treated and the call still succeeds.
        if (!worker->rects)
            break;
        const fb_rect &r = worker->rects[f];
        bool all = true;
        for (int k = 0; k < 4; ++k)
            all = all && inside(r, c[2 * k], c[2 * k + 1]);
        // One corner outside the rectangle skips both eyes of this face; the loop goes on with the
        // next face.
        if (!all)
            continue;
        status = fb_depouch_face(mem, dst, c, strength);
        if (status != FB_OK)
            return status;
    }
    return FB_OK;
}
