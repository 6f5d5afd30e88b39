/*
 * Paints face shapes into 8-bit masks and grows, shifts, compares and clips such masks. The shape
 * painters form a chain: the outer ones derive a box from a rectangle or from pixel counts and
 * pass it down to fra_paint_outline_box, which clears the mask and draws. The other functions
 * stand alone and build on shared centroid, erosion, region and colour routines. No state outlives
 * a call, and arguments are checked before a mask is written.
 */
#include "fra_faceextras.h"

#include "fra_colorstats.h"
#include "fra_input.h"
#include "fra_morph.h"
#include "fra_regions.h"
#include "fra_shapes.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint8_t *row8(const fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

int minOfInt(int a, int b)
{
    return a < b ? a : b;
}

int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

bool usable(const fra_image *img, int depth)
{
    return img && img->data && img->depth == depth && img->width >= 0 && img->height >= 0;
}

bool sameSize(const fra_image *a, const fra_image *b)
{
    return a->width == b->width && a->height == b->height;
}

void clear(fra_image *img)
{
    for (int y = 0; y < img->height; ++y)
        std::memset(row8(img, y), 0, size_t(img->width) * img->channels);
}

// Owns one image and hands it to fra_image_free at the end of the scope, which covers the early
// error returns. It must not be copied, as both copies would release the same image.
struct ImageGuard
{
    fra_image *img = nullptr;
    ~ImageGuard() { fra_image_free(nullptr, &img); }
};

int64_t sq(int64_t v)
{
    return v * v;
}

// Three channels of pixel x in a row of a format 16, 32 or 33 image.
void channels(const fra_input *in, const uint8_t *row, int x, int c[3])
{
    if (in->format == FRA_FORMAT_YUYV) {
        // Two pixels share the four bytes Y, Cb, Y, Cr: x = 5 uses the group at byte 8, with its Y
        // at offset 2.
        const uint8_t *p = row + 4 * (x / 2);
        c[0] = p[2 * (x & 1)];
        c[1] = p[1];
        c[2] = p[3];
    } else {
        const uint8_t *p = row + 3 * x;
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
}

// Only sets pixels, so what the mask already holds stays. Callers may pass bands that reach
// outside the image, since the rectangle is clipped first.
void growBand(const fra_input *work, fra_image *mask, fra_rect r, const fra_color_stats &st, const int f[3])
{
    fra_rect_clip(&r, 0, 0, minOfInt(work->width, mask->width), minOfInt(work->height, mask->height));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t *src = work->plane[0] + int64_t(y) * work->pitch[0];
        uint8_t *m = row8(mask, y);
        for (int x = r.left; x < r.right; ++x) {
            int c[3];
            channels(work, src, x, c);
            // The comparison is strict and on squares: factor 6 and variance 25 give a limit of
            // 150, so a deviation of 12 (144) passes and 13 (169) fails. A channel with variance 0
            // rejects every pixel, even one equal to the mean.
            bool in = true;
            for (int k = 0; k < 3 && in; ++k)
                in = sq(c[k] - st.mean[k]) < int64_t(f[k]) * st.var[k];
            if (in)
                m[x] = 255;
        }
    }
}

} // namespace

int fra_scratch_pair_alloc(void * /*mem*/, fra_scratch_pair *pair)
{
    if (!pair)
        return FRA_E_NULL;
    pair->first = static_cast<uint8_t *>(std::malloc(FRA_SCRATCH_BYTES));
    pair->second = static_cast<uint8_t *>(std::malloc(FRA_SCRATCH_BYTES));
    if (!pair->first || !pair->second) {
        std::free(pair->first);
        std::free(pair->second);
        pair->first = pair->second = nullptr;
        return FRA_E_NOMEM;
    }
    return FRA_OK;
}

int fra_scratch_pair_free(void * /*mem*/, fra_scratch_pair *pair)
{
    if (!pair)
        return FRA_E_NULL;
    std::free(pair->first);
    std::free(pair->second);
    pair->first = pair->second = nullptr;
    return FRA_OK;
}

int fra_paint_outline_box(fra_image *mask8, const fra_outline_box *box)
{
    if (!usable(mask8, 8) || !box)
        return FRA_E_NULL;
    clear(mask8);
    const int W = mask8->width, H = mask8->height;
    // Painting uses these clamped edges, while the parabola keeps the box's own, so a box crossing
    // the image border is cut off there and not squeezed.
    const int left = clampInt(box->left, 0, W), right = clampInt(box->right, 0, W);
    const int top = clampInt(box->top, 0, H), bottom = clampInt(box->bottom, 0, H);
    const int split = clampInt(box->split, top, bottom);
    for (int y = top; y < split; ++y)
        std::memset(row8(mask8, y) + left, 255, size_t(right > left ? right - left : 0));
    // Parabola through the box's corners at split and the middle of the last row,
    // in doubled coordinates so that it stays symmetric for even widths.
    const int64_t width = int64_t(box->right) - box->left - 1;
    // Twice the middle column: left 0 and right 5 give 4, and columns 0 to 4 have d = -4, -2, 0,
    // 2, 4. With width = 4 the row at split fills completely, and the vertex row keeps only column
    // 2. For an even number of columns d is odd, so the vertex row stays empty.
    const int64_t c2 = int64_t(box->left) + box->right - 1;
    const int64_t vertex = int64_t(box->bottom) - 1;
    const int64_t span = vertex - box->split;
    for (int y = split; y < bottom; ++y) {
        uint8_t *m = row8(mask8, y);
        for (int x = left; x < right; ++x) {
            const int64_t d = 2 * int64_t(x) - c2;
            // With a span of 0 the inequality would read 0 <= 0 on the last row and fill it, so
            // that case takes only the middle column.
            const bool in = span <= 0 ? d == 0 : d * d * span <= width * width * (vertex - y);
            if (in)
                m[x] = 255;
        }
    }
    return FRA_OK;
}

int fra_paint_face_shape(fra_image *mask8, const fra_rect *box)
{
    if (!box)
        return FRA_E_NULL;
    // Top 20 and bottom 120 put split at 40. A box less than 5 rows high has split at top and so
    // no full rows.
    const fra_outline_box b{box->left, box->top, box->right, box->bottom,
                            box->top + (box->bottom - box->top) / 5};
    return fra_paint_outline_box(mask8, &b);
}

int fra_paint_face_shape_rect(fra_image *mask8, const fra_rect *r)
{
    if (!r)
        return FRA_E_NULL;
    const int w = r->right - r->left, h = r->bottom - r->top;
    // For r from 0, 0 to 120, 100 this gives left 20, top 40, right 102 and bottom 85.
    const fra_rect box{r->left + w / 6, r->top + int(0.4f * float(h)), r->left + int(0.85f * float(w)),
                       r->top + int(0.85f * float(h))};
    return fra_paint_face_shape(mask8, &box);
}

int fra_paint_face_shape_profiles(fra_image *mask8, const fra_image *src8)
{
    if (!usable(mask8, 8) || !usable(src8, 8))
        return FRA_E_NULL;
    if (!sameSize(mask8, src8))
        return FRA_E_ARG;
    const int W = src8->width, H = src8->height;
    // The counts are complete before mask8 is cleared, so src8 and mask8 may be the same image.
    std::vector<int64_t> cols(size_t(W), 0), rows(size_t(H), 0);
    int64_t n = 0;
    for (int y = 0; y < H; ++y) {
        const uint8_t *s = row8(src8, y);
        for (int x = 0; x < W; ++x)
            if (s[x] == 255) {
                ++cols[size_t(x)];
                ++rows[size_t(y)];
                ++n;
            }
    }
    if (n == 0) {
        clear(mask8);
        return FRA_OK;
    }
    // First index whose running count exceeds the share (in 1/65536) of n.
    const auto cut = [n](const std::vector<int64_t> &profile, int64_t share) {
        // With n = 100 the column shares give limits 20 and 79, so the box runs from the column
        // holding the 21st pixel to the one holding the 80th. Shares are below 65536, so limit
        // stays under n and the loop finds an index.
        const int64_t limit = n * share >> 16;
        int64_t run = 0;
        for (size_t i = 0; i < profile.size(); ++i) {
            run += profile[i];
            if (run > limit)
                return int(i);
        }
        return int(profile.size()) - 1;
    };
    const fra_rect box{cut(cols, 65536 - 52428), cut(rows, 65536 - 58982), cut(cols, 52428) + 1,
                       cut(rows, 55705) + 1};
    return fra_paint_face_shape(mask8, &box);
}

int fra_color_extend(const fra_input *work, fra_image *mask8, const fra_rect *regionBox, const fra_rect *rect,
                     const fra_face_rec *face)
{
    if (!work || !work->plane[0] || !usable(mask8, 8) || !regionBox || !rect || !face)
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_YUYV && work->format != FRA_FORMAT_BGR24 &&
        work->format != FRA_FORMAT_YCBCR24)
        return FRA_E_FORMAT;
    fra_color_stats st;
    // Taken once before either band grows, so that pixels added below the region do not shift the
    // limits used above the face.
    const int status = fra_mask_color_stats_any(work, mask8, &st);
    if (status != FRA_OK)
        return status;
    const int below[3] = {6, 3, 3}, above[3] = {6, 2, 2};
    const fra_rect low{regionBox->left, regionBox->bottom, regionBox->right,
                       regionBox->bottom + (rect->bottom - rect->top)};
    const int h = face->bottom - face->top;
    int end = face->top;
    if (face->points && (face->count == 16 || face->count == 95)) {
        // Eyebrow points: key points 1, 2, 5, 6, or outline points 19 to 38.
        const int32_t *p = face->points;
        const int first = face->count == 16 ? 1 : 19, last = face->count == 16 ? 6 : 38;
        // The eyebrow row replaces the face's top and does not compete with it. With the highest
        // point at row 130 and a face 100 rows high, the upper band covers rows 110 to 129.
        end = p[2 * first + 1];
        for (int k = first; k <= last; ++k) {
            if (face->count == 16 && (k == 3 || k == 4))
                continue;
            end = minOfInt(end, p[2 * k + 1]);
        }
    }
    const fra_rect high{face->left, end - h / 5, face->right, end};
    growBand(work, mask8, low, st, below);
    growBand(work, mask8, high, st, above);
    return FRA_OK;
}

int fra_paint_contour(void *mem, fra_image *mask8, const int32_t contour19[38])
{
    if (!usable(mask8, 8) || !contour19)
        return FRA_E_NULL;
    int32_t p[38];
    std::memcpy(p, contour19, sizeof p);
    // Offsets come from the untouched input, so both points move equally: x of 100 and 300 become
    // 110 and 290. Division truncates, so a pair less than 20 apart on an axis keeps its place
    // there. Point 9 has no partner and stays.
    for (int k = 0; k < 9; ++k) {
        const int m = 18 - k;
        const int dx = (contour19[2 * m] - contour19[2 * k]) / 20;
        const int dy = (contour19[2 * m + 1] - contour19[2 * k + 1]) / 20;
        p[2 * k] += dx, p[2 * k + 1] += dy;
        p[2 * m] -= dx, p[2 * m + 1] -= dy;
    }
    // Polygon: the contour from point 1 to 17, closed along the row of point 1.
    int32_t poly[2 * 18];
    for (int k = 1; k <= 17; ++k) {
        poly[2 * (k - 1)] = p[2 * k];
        poly[2 * (k - 1) + 1] = p[2 * k + 1];
    }
    // The last corner takes its column from point 17 and its row from point 1, which makes the
    // closing edge horizontal. Points 0 and 18 are not part of the polygon.
    poly[34] = p[34];
    poly[35] = p[3];
    const int x0 = clampInt(minOfInt(p[2], p[34]), 0, mask8->width);
    const int x1 = clampInt((p[2] > p[34] ? p[2] : p[34]) + 1, 0, mask8->width);
    const fra_rect clip{x0, clampInt(p[3], 0, mask8->height), x1, mask8->height};
    return fra_fill_polygon(mem, mask8->data, mask8->pitch, &clip, poly, 18, 255);
}

int fra_mask_transfer(void *mem, const fra_image *src8, const fra_image *target8, fra_image *out8)
{
    if (!usable(src8, 8) || !usable(target8, 8) || !usable(out8, 8))
        return FRA_E_NULL;
    if (!sameSize(src8, target8) || !sameSize(src8, out8))
        return FRA_E_ARG;
    const int W = src8->width, H = src8->height;
    // out8 is cleared before src8 and target8 are read, so it must be a different image from both.
    clear(out8);
    int mx, my;
    fra_mask_centroid(src8, 255, &mx, &my);
    // Widest run of columns without a 255 pixel in the target.
    int bestStart = -1, bestLen = 0, start = -1;
    // The extra step at x = W counts as not free and closes a run that reaches the right edge. Of
    // equally wide runs the leftmost wins.
    for (int x = 0; x <= W; ++x) {
        bool free = x < W;
        for (int y = 0; y < H && free; ++y)
            free = row8(target8, y)[x] != 255;
        if (free && start < 0)
            start = x;
        if (!free && start >= 0) {
            if (x - start > bestLen)
                bestStart = start, bestLen = x - start;
            start = -1;
        }
    }
    if (mx < 0 || bestLen == 0)
        return FRA_OK;
    // A run starting at 10 and 20 wide has its middle at 20; with mx = 50 the shift is -30.
    const int shift = bestStart + bestLen / 2 - mx;
    for (int y = 0; y < H; ++y) {
        const uint8_t *s = row8(src8, y);
        uint8_t *o = row8(out8, y);
        for (int x = 0; x < W; ++x) {
            const int t = x + shift;
            if (s[x] == 255 && t >= 0 && t < W)
                o[t] = 255;
        }
    }
    // Erosion works in place, so it gets a clone: out8 has to keep the full shape, whose rim stays
    // 255 while the inside becomes 128.
    ImageGuard eroded;
    eroded.img = fra_image_clone(mem, out8);
    if (!eroded.img)
        return FRA_E_NOMEM;
    const int status = fra_mask_erode(mem, eroded.img, 5);
    if (status != FRA_OK)
        return status;
    for (int y = 0; y < H; ++y) {
        const uint8_t *e = row8(eroded.img, y);
        uint8_t *o = row8(out8, y);
        for (int x = 0; x < W; ++x)
            if (e[x] == 255)
                o[x] = 128;
    }
    return FRA_OK;
}

int fra_mask_add_differences(void *mem, fra_image *mask8, const fra_image *other8, const fra_rect *face)
{
    if (!usable(mask8, 8) || !usable(other8, 8) || !face)
        return FRA_E_NULL;
    if (!sameSize(mask8, other8))
        return FRA_E_ARG;
    const int W = mask8->width, H = mask8->height;
    int ax, ay, bx, by;
    fra_mask_centroid(mask8, 255, &ax, &ay);
    fra_mask_centroid(other8, 255, &bx, &by);
    if (ax < 0 || bx < 0)
        return FRA_OK;
    // Sampling other8 at x - dx, y - dy lays its centroid on that of mask8; positions outside the
    // image count as not set.
    const int dx = ax - bx, dy = ay - by;
    ImageGuard diff, labels;
    diff.img = fra_image_create(mem, W, H, 32, 1);
    labels.img = fra_image_create(mem, W, H, 32, 1);
    if (!diff.img || !labels.img)
        return FRA_E_NOMEM;
    for (int y = 0; y < H; ++y) {
        int32_t *d = reinterpret_cast<int32_t *>(diff.img->data + int64_t(y) * diff.img->pitch);
        const uint8_t *m = row8(mask8, y);
        const int sy = y - dy;
        for (int x = 0; x < W; ++x) {
            const int sx = x - dx;
            const bool o = sx >= 0 && sx < W && sy >= 0 && sy < H && row8(other8, sy)[sx] == 255;
            d[x] = (m[x] == 255) != o ? 1 : 0;
        }
    }
    fra_region *regions = nullptr;
    const int n = fra_label_regions(mem, diff.img, 0, labels.img, &regions);
    if (n < 0)
        return n;
    const int64_t faceArea = (int64_t(face->right) - face->left) * (int64_t(face->bottom) - face->top);
    std::vector<bool> add(size_t(n) + 1, false);
    for (int i = 0; i < n; ++i) {
        const fra_region &r = regions[i];
        // Region boxes include their last column and row, hence the + 1 and the strict tests
        // against face's exclusive edges. The area is the box's, not the pixel count: in a 100 x
        // 100 face a 40 x 49 box passes, 40 x 50 does not.
        const int64_t area = (int64_t(r.right) - r.left + 1) * (int64_t(r.bottom) - r.top + 1);
        if (r.left >= face->left && r.top >= face->top && r.right < face->right && r.bottom < face->bottom &&
            area * 5 < faceArea)
            add[size_t(r.label)] = true;
    }
    std::free(regions);
    // The outermost rows and columns are skipped and never gain pixels. Pixels are only set here,
    // so the mask can grow but not shrink.
    for (int y = 1; y < H - 1; ++y) {
        const int32_t *l =
            reinterpret_cast<const int32_t *>(labels.img->data + int64_t(y) * labels.img->pitch);
        uint8_t *m = row8(mask8, y);
        for (int x = 1; x < W - 1; ++x)
            if (l[x] >= 1 && l[x] <= n && add[size_t(l[x])])
                m[x] = 255;
    }
    return FRA_OK;
}

int fra_mask_clip_bgr(void *mem, const fra_input *bgr, const fra_image *mask8, fra_image *out8)
{
    if (!bgr || !bgr->plane[0] || !usable(mask8, 8) || !usable(out8, 8))
        return FRA_E_NULL;
    if (bgr->format != FRA_FORMAT_BGR24)
        return FRA_E_FORMAT;
    const int W = bgr->width, H = bgr->height;
    if (mask8->width != W || mask8->height != H || !sameSize(mask8, out8))
        return FRA_E_ARG;
    ImageGuard ycc;
    ycc.img = fra_image_create(mem, W, H, 8, 3);
    if (!ycc.img)
        return FRA_E_NOMEM;
    fra_bgr_to_ycbcr(bgr->plane[0], bgr->pitch[0], ycc.img->data, ycc.img->pitch, W, H);
    for (int y = 0; y < H; ++y)
        std::memcpy(row8(out8, y), row8(mask8, y), size_t(W));
    // Runs before the colour clip, which therefore starts from the reduced mask. If a step fails,
    // out8 keeps an intermediate result.
    int status = fra_mask_erode(mem, out8, 2);
    if (status != FRA_OK)
        return status;
    return fra_mask_color_clip(ycc.img, out8, 2);
}

int fra_mask_distance_band(const fra_image *dist32, fra_image *out8, int a)
{
    if (!usable(dist32, 32) || !usable(out8, 8))
        return FRA_E_NULL;
    if (!sameSize(dist32, out8))
        return FRA_E_ARG;
    // With a = 2, a distance of -3 becomes 255, -2 to 2 become 128 and 3 becomes 0. A negative a
    // yields no 128.
    for (int y = 0; y < dist32->height; ++y) {
        const int32_t *d = reinterpret_cast<const int32_t *>(dist32->data + int64_t(y) * dist32->pitch);
        uint8_t *o = row8(out8, y);
        for (int x = 0; x < dist32->width; ++x)
            o[x] = d[x] < -a ? 255 : d[x] <= a ? 128 : 0;
    }
    return FRA_OK;
}
