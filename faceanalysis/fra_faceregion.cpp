/*
 * Builds an 8-bit mask of one face from an image and a face record holding a rectangle, a roll
 * angle and perhaps an outline. The main build draws a geometric seed, prunes and grows it by
 * colour, adds a weaker inner ellipse, and hands the result to a graph cut with a signed distance
 * map. What the cut returns is cleaned, reduced to the face's region, filled and closed, with an
 * optional colour-scored extension above the head for YUYV. Each stage edits the same mask in
 * place and depends on the marks left by the one before, so their order matters. The geometry
 * helpers share one layout for ellipse axes: one end across the face, the point reached along it,
 * then the other end.
 */
#include "fra_faceregion.h"

#include "fra_colorstats.h"
#include "fra_graphcut.h"
#include "fra_hist.h"
#include "fra_input.h"
#include "fra_math.h"
#include "fra_morph.h"
#include "fra_regions.h"
#include "fra_shapes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Larger than any path through an image, yet small enough that adding 1 or negating it stays
// within int32_t; fra_prior_distance does both.
constexpr int32_t kFar = 1 << 30;

int minOf(int a, int b)
{
    return a < b ? a : b;
}

int maxOf(int a, int b)
{
    return a > b ? a : b;
}

int clampInt(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

uint8_t *row8(const fra_image *img, int y)
{
    return img->data + int64_t(y) * img->pitch;
}

int32_t *row32(const fra_image *img, int y)
{
    return reinterpret_cast<int32_t *>(img->data + int64_t(y) * img->pitch);
}

const uint8_t *inputRow(const fra_input *in, int y)
{
    return in->plane[0] + int64_t(y) * in->pitch[0];
}

// Clears the whole pitch, padding included, whatever the depth. fillImage below sets width *
// channels bytes, so it covers a full row only at 8 bits per channel.
void clearImage(fra_image *img)
{
    for (int y = 0; y < img->height; ++y)
        std::memset(row8(img, y), 0, size_t(img->pitch));
}

void fillImage(fra_image *img, int v)
{
    for (int y = 0; y < img->height; ++y)
        std::memset(row8(img, y), v, size_t(img->width) * img->channels);
}

// Frees the image on every return path. Creation can fail and leave img null while the guard still
// runs, so fra_image_free has to accept a pointer to null.
struct ImageGuard
{
    fra_image *img = nullptr;
    ~ImageGuard() { fra_image_free(nullptr, &img); }
};

// The record starts zeroed because the destructor also runs when fra_input_alloc fails.
struct InputGuard
{
    fra_input rec{};
    ~InputGuard() { fra_input_free(nullptr, &rec); }
};

// Starts zeroed for the same reason: if the first of two histogram allocations fails, the second
// guard still frees a record that was not allocated.
struct HistGuard
{
    fra_hist h{};
    ~HistGuard() { fra_hist_free(nullptr, &h); }
};

// Euclidean length in single precision with the library's root.
float lengthOf(int dx, int dy)
{
    // The products are formed in 64 bits, so large differences cannot overflow before the
    // conversion to float.
    return fra_sqrtf(float(int64_t(dx) * dx + int64_t(dy) * dy));
}

// Whole-degree roll windows. The seed and its growth bands use four quarters; the
// prior and the head extension's fallback centre use their own limits.
enum Quarter
{
    Upright = 0,   // below 46 or above 315
    HeadLeft = 1,  // 46..134
    UpsideDown = 2, // 135..224
    HeadRight = 3  // 225..315
};

Quarter seedQuarter(int roll)
{
    if (roll >= 46 && roll <= 134)
        return HeadLeft;
    if (roll >= 135 && roll <= 224)
        return UpsideDown;
    if (roll >= 225 && roll <= 315)
        return HeadRight;
    return Upright;
}

// The face's own frame: s runs along the face from the head side to the chin side,
// a across it; mirrored image axes reflect within the face rectangle, so that a
// quarter turn of the image turns the frame with it.
struct Frame
{
    Quarter q;
    int L, T, R, B; // face rectangle

    // Maps a pixel, hence the - 1 in the reflections; toImage and fromImage map half-open edges
    // and have none. With T = 10 and B = 20, row 12 gives a = 17, and the frame range [17, 18)
    // maps back to rows [12, 13). Mixing the two forms shifts a shape by one pixel.
    void toFrame(int x, int y, int *s, int *a) const
    {
        switch (q) {
        case Upright:
            *s = y;
            *a = x;
            break;
        case HeadLeft:
            *s = x;
            *a = T + B - 1 - y;
            break;
        case UpsideDown:
            *s = T + B - 1 - y;
            *a = L + R - 1 - x;
            break;
        case HeadRight:
            *s = L + R - 1 - x;
            *a = y;
            break;
        }
    }
    // Frame box [s0, s1) x [a0, a1) as an image box.
    fra_rect toImage(int s0, int s1, int a0, int a1) const
    {
        switch (q) {
        case Upright:
            return fra_rect{a0, s0, a1, s1};
        case HeadLeft:
            return fra_rect{s0, T + B - a1, s1, T + B - a0};
        case UpsideDown:
            return fra_rect{L + R - a1, T + B - s1, L + R - a0, T + B - s0};
        case HeadRight:
        default:
            return fra_rect{L + R - s1, a0, L + R - s0, a1};
        }
    }
    // Image box as a frame box (the same reflections).
    void fromImage(const fra_rect &r, int *s0, int *s1, int *a0, int *a1) const
    {
        switch (q) {
        case Upright:
            *s0 = r.top, *s1 = r.bottom, *a0 = r.left, *a1 = r.right;
            break;
        case HeadLeft:
            *s0 = r.left, *s1 = r.right, *a0 = T + B - r.bottom, *a1 = T + B - r.top;
            break;
        case UpsideDown:
            *s0 = T + B - r.bottom, *s1 = T + B - r.top, *a0 = L + R - r.right, *a1 = L + R - r.left;
            break;
        case HeadRight:
            *s0 = L + R - r.right, *s1 = L + R - r.left, *a0 = r.top, *a1 = r.bottom;
            break;
        }
    }
    // Extent of the rectangle along and across the face.
    void rectRange(int *s0, int *s1, int *a0, int *a1) const
    {
        fromImage(fra_rect{L, T, R, B}, s0, s1, a0, a1);
    }
};

Frame frameOf(const fra_face_rec *face)
{
    return Frame{seedQuarter(face->roll), face->left, face->top, face->right, face->bottom};
}

void clampRect(fra_rect *r, int w, int h)
{
    r->left = clampInt(r->left, 0, w);
    r->right = clampInt(r->right, 0, w);
    r->top = clampInt(r->top, 0, h);
    r->bottom = clampInt(r->bottom, 0, h);
}

// The outline kinds that steps 2 to 5 know; any other count draws as no outline.
enum Kind
{
    NoOutline = 0,
    Key16 = 1,
    Full95 = 2,
    Four = 3
};

// The points pointer is tested before the count, so a count without points is no outline, and
// callers may read face->points for every other kind.
Kind kindOf(const fra_face_rec *face)
{
    if (!face->points)
        return NoOutline;
    switch (face->count) {
    case 95:
        return Full95;
    case 16:
        return Key16;
    case 4:
        return Four;
    default:
        return NoOutline;
    }
}

// Keeps a flat colour usable: with a variance of 0 the strict tests against multiples of it would
// reject even pixels equal to the mean.
int safeVar(int v)
{
    return v < 1 ? 1 : v;
}

int64_t sq(int64_t v)
{
    return v * v;
}

// YUYV pixel x of a row: its Y and the pair's U and V.
void yuvAt(const uint8_t *row, int x, int *Y, int *U, int *V)
{
    // Two pixels share four bytes. For x = 5 the pair starts at byte 8, so Y is byte 10, U byte 9
    // and V byte 11.
    const uint8_t *p = row + 4 * (x / 2);
    *Y = p[2 * (x & 1)];
    *U = p[1];
    *V = p[3];
}

bool imageFits(const fra_image *img, int w, int h, int depth)
{
    return img && img->data && img->width == w && img->height == h && img->depth == depth;
}

// The half ellipse of an outline seed, or the parabola-bounded seed of a face
// without outline.
int drawSeedShape(const fra_face_rec *face, fra_image *mask, fra_rect *box)
{
    // The mask is cleared first, so the statistics taken later see nothing but this shape. Every
    // path below also sets box, which pruning and growing rely on.
    clearImage(mask);
    const int W = mask->width, H = mask->height;
    const Kind kind = kindOf(face);
    if (kind != NoOutline) {
        const int32_t *p = face->points;
        int32_t p0[2], p1[2], apex[2];
        if (kind == Four) {
            p0[0] = p[0], p0[1] = p[1], p1[0] = p[2], p1[1] = p[3];
            // The apex lies two fifths beyond the midpoint of the last two points, measured from
            // the midpoint of the first two. With midpoints at y = 100 and y = 150 it is at 150 +
            // 2 * 50 / 5 = 170.
            const int mx = (p[4] + p[6]) / 2, my = (p[5] + p[7]) / 2;
            const int ex = (p[0] + p[2]) / 2, ey = (p[1] + p[3]) / 2;
            apex[0] = mx + 2 * (mx - ex) / 5;
            apex[1] = my + 2 * (my - ey) / 5;
        } else {
            int32_t key[32];
            fra_face_key_points(face, W, H, key);
            p0[0] = key[0], p0[1] = key[1], p1[0] = key[14], p1[1] = key[15];
            apex[0] = key[28], apex[1] = key[29];
        }
        // Both ends move outward by a sixth of their distance: x = 40 and x = 100 become 30 and
        // 110. The box is spanned by these three points, with 1 added because right and bottom are
        // exclusive.
        const int32_t axes[6] = {p0[0] + (p0[0] - p1[0]) / 6, p0[1] + (p0[1] - p1[1]) / 6, apex[0], apex[1],
                                 p1[0] + (p1[0] - p0[0]) / 6, p1[1] + (p1[1] - p0[1]) / 6};
        fra_draw_half_ellipse(mask, axes, 255);
        *box = fra_rect{minOf(axes[0], minOf(axes[2], axes[4])), minOf(axes[1], minOf(axes[3], axes[5])),
                        maxOf(axes[0], maxOf(axes[2], axes[4])) + 1, maxOf(axes[1], maxOf(axes[3], axes[5])) + 1};
        clampRect(box, W, H);
        return FRA_OK;
    }

    // Parabola from the start line to a vertex at the end, in the face's frame.
    const Frame f = frameOf(face);
    int s0, s1, a0, a1;
    f.rectRange(&s0, &s1, &a0, &a1);
    const int len = s1 - s0, across = a1 - a0;
    int sMin, sMax, aMin, aMax; // the image in frame coordinates
    f.fromImage(fra_rect{0, 0, W, H}, &sMin, &sMax, &aMin, &aMax);
    // The shape runs from a quarter below the head side to a twentieth above the chin side, so an
    // extent of 0..100 gives 25..95. Both limits are held inside the image as seen in frame
    // coordinates, since the face rectangle may reach beyond it.
    const int start = clampInt(s0 + int(0.25f * float(len)), sMin, sMax);
    const int end = clampInt(s1 - int(0.05f * float(len)), sMin, sMax);
    const int bandStart = a0 + across / 6, bandEnd = (a1 - 1) - across / 6;
    const int bandWidth = bandEnd - bandStart;
    const int t = bandWidth / 2;
    const int c = bandStart + t;
    // The parabola is fitted to the wider band but drawn only within this narrower one, so its
    // thin flanks are cut off. For across = 120 from a0 = 0 the band is 20..99, the centre 59 and
    // the drawn part 33..86.
    const int m0 = bandStart + bandWidth / 6, m1 = bandEnd - bandWidth / 6;
    *box = f.toImage(start, end, m0, m1 + 1);
    clampRect(box, W, H);
    // Leaves an empty mask with success; it also keeps t out of the division below when it is 0.
    if (t == 0 || end <= start)
        return FRA_OK;
    // Slope in units of 1/4096, negative because start < end. With start = 20, end = 100 and t =
    // 20 it is -819; ten pixels off the centre the test then admits s up to 80, on the centre up
    // to 99, and at the full distance t nothing below the start line.
    const int64_t g = int64_t(4096) * (start - end) / (int64_t(t) * t);
    for (int y = box->top; y < box->bottom; ++y) {
        uint8_t *r = row8(mask, y);
        for (int x = box->left; x < box->right; ++x) {
            int s, a;
            f.toFrame(x, y, &s, &a);
            if (s < start || s >= end || a < m0 || a > m1)
                continue;
            if (int64_t(s) * 4096 < int64_t(end) * 4096 + g * sq(a - c))
                r[x] = 255;
        }
    }
    return FRA_OK;
}

// Removes seed pixels whose colour is far from the seed's own mean, so that brows, hair or
// background under the shape do not widen the second set of statistics. Squared differences are
// compared with multiples of the variance, which needs no root: with a Y variance of 25 the YUYV
// limit is 150, so a difference of 12 stays and 13 goes.
void pruneSeed(const fra_input *work, const fra_color_stats &st, const fra_rect &box, fra_image *mask)
{
    const int64_t v0 = safeVar(st.var[0]), v1 = safeVar(st.var[1]), v2 = safeVar(st.var[2]);
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t *src = inputRow(work, y);
        uint8_t *m = row8(mask, y);
        for (int x = box.left; x < box.right; ++x) {
            if (m[x] != 255)
                continue;
            if (work->format == FRA_FORMAT_YUYV) {
                int Y, U, V;
                yuvAt(src, x, &Y, &U, &V);
                const bool keep = sq(Y - st.mean[0]) < 6 * v0 && sq(U - st.mean[1]) < 3 * v1 &&
                                  sq(V - st.mean[2]) < 3 * v2 && Y > 14;
                if (!keep)
                    m[x] = 0;
            } else {
                const uint8_t *p = src + 3 * x;
                // The first channel gets a looser limit for YCbCr than for BGR, where it is a
                // colour like the other two.
                const int64_t k = work->format == FRA_FORMAT_BGR24 ? 3 : 4;
                if (sq(p[0] - st.mean[0]) >= k * v0 || sq(p[1] - st.mean[1]) >= 3 * v1 ||
                    sq(p[2] - st.mean[2]) >= 3 * v2)
                    m[x] = 0;
            }
        }
    }
}

int growBand(const fra_input *work, const fra_rect &area, const fra_color_bounds &b, fra_image *mask)
{
    return work->format == FRA_FORMAT_YUYV ? fra_color_grow_yuyv(work, &area, &b, mask)
                                           : fra_color_grow_3byte(work, &area, &b, mask);
}

// The ellipse of the prior and the inner shape for each outline kind.
int outlineAxes(const fra_face_rec *face, Kind kind, const int32_t *key16, float across, float along,
                int32_t axes[6])
{
    switch (kind) {
    case Key16:
    case Full95:
        return fra_outline_face_ellipse(key16, axes, across, along);
    case Four:
        fra_face_four_point_axes(face->points, axes);
        return FRA_OK;
    case NoOutline:
    default:
        fra_face_rect_axes(face, axes);
        return FRA_OK;
    }
}

} // namespace

int fra_face_outline_kind(const fra_face_rec *face)
{
    return face ? int(kindOf(face)) : 0;
}

// Gives both full outline kinds one 16 point layout, so later geometry need not tell them apart.
// Four points or no outline give FRA_E_ARG. The 16 point copy is clamped here as well, because
// this may be called with points that were not prepared.
int fra_face_key_points(const fra_face_rec *face, int width, int height, int32_t key16[32])
{
    if (!face || !key16)
        return FRA_E_NULL;
    const Kind kind = kindOf(face);
    if (kind == Full95)
        return fra_outline_landmarks(face->points, key16, width, height);
    if (kind != Key16)
        return FRA_E_ARG;
    for (int k = 0; k < 16; ++k) {
        key16[2 * k] = width < 2 ? 0 : clampInt(face->points[2 * k], 0, width - 1);
        key16[2 * k + 1] = height < 2 ? 0 : clampInt(face->points[2 * k + 1], 0, height - 1);
    }
    return FRA_OK;
}

// The ends are the first two points moved a quarter of the way towards the lower pair and outward
// by a third of their distance. For (40, 100), (100, 100), (50, 150), (90, 150) the ends are (20,
// 112) and (120, 112), and the point along the face is (70, 210).
void fra_face_four_point_axes(const int32_t p[8], int32_t axes[6])
{
    const int mx = (p[4] + p[6]) / 2, my = (p[5] + p[7]) / 2;
    const int vx = mx - (p[0] + p[2]) / 2, vy = my - (p[1] + p[3]) / 2;
    axes[0] = p[0] + vx / 4 + (p[0] - p[2]) / 3;
    axes[1] = p[1] + vy / 4 + (p[1] - p[3]) / 3;
    axes[2] = mx + int(1.2f * float(vx));
    axes[3] = my + int(1.2f * float(vy));
    axes[4] = p[2] + vx / 4 + (p[2] - p[0]) / 3;
    axes[5] = p[3] + vy / 4 + (p[3] - p[1]) / 3;
}

void fra_face_rect_axes(const fra_face_rec *face, int32_t axes[6])
{
    const int w = face->right - face->left, h = face->bottom - face->top;
    const int cx = face->left + w / 2, cy = face->top + h / 2;
    const int roll = face->roll;
    // A sideways face has its long axis along x, so the roles of width and height swap. The ends
    // lie a tenth inside the rectangle and the third point a fifth outside it. The roll window is
    // this function's own: 135 counts as sideways here, but as upside down in seedQuarter.
    if ((roll >= 46 && roll <= 135) || (roll >= 225 && roll <= 315)) {
        const int32_t a[6] = {cx, face->bottom - h / 10, face->right + w / 5, cy, cx, face->top + h / 10};
        std::memcpy(axes, a, sizeof a);
    } else {
        const int32_t a[6] = {face->left + w / 10, cy, cx, face->bottom + h / 5, face->right - w / 10, cy};
        std::memcpy(axes, a, sizeof a);
    }
}

// Places a disk of fixed radius beyond the mean of points 8 to 11, in the direction leading away
// from the mean of points 0, 3, 4 and 7. Its size does not follow the face.
int fra_outline_neck_disk(const int32_t pts16[32], int32_t centre[2], int32_t *radius)
{
    if (!pts16 || !centre || !radius)
        return FRA_E_NULL;
    const int mx = (pts16[16] + pts16[18] + pts16[20] + pts16[22]) / 4;
    const int my = (pts16[17] + pts16[19] + pts16[21] + pts16[23]) / 4;
    const int ex = (pts16[0] + pts16[6] + pts16[8] + pts16[14]) / 4;
    const int ey = (pts16[1] + pts16[7] + pts16[9] + pts16[15]) / 4;
    const int vx = mx - ex, vy = my - ey;
    // The 1 keeps the division defined when both means coincide; it also shortens the step a
    // little. For a vector of (0, 60), n is 61 and the centre moves 60 * 128 / 61 = 125 pixels, so
    // the disk's near edge lies about at the mean itself.
    const int n = fra_isqrt(vx * vx + vy * vy) + 1;
    centre[0] = mx + vx * 128 / n;
    centre[1] = my + vy * 128 / n;
    *radius = 128;
    return FRA_OK;
}

// Builds the ellipse on the line between points 12 and 13, with the reach along the face taken
// from point 14. The order of points 12 and 13 fixes the side on which the third axis point falls.
int fra_outline_face_ellipse(const int32_t pts16[32], int32_t axes[6], float marginAcross, float marginAlong)
{
    if (!pts16 || !axes)
        return FRA_E_NULL;
    const int cx = (pts16[6] + pts16[8] + pts16[30]) / 3, cy = (pts16[7] + pts16[9] + pts16[31]) / 3;
    const int dx = pts16[26] - pts16[24], dy = pts16[27] - pts16[25];
    const int t = fra_isqrt(dx * dx + dy * dy);
    // Points 12 and 13 coincide, so there is no direction to work with; everything below divides
    // by t.
    if (t == 0)
        return FRA_E_ARG;
    const int midx = (pts16[24] + pts16[26]) / 2, midy = (pts16[25] + pts16[27]) / 2;
    // Slides the centre parallel to the line until it is level with the line's middle, which keeps
    // the ellipse symmetric. With the points at (20, 100) and (120, 100) and a centre of (75,
    // 110), q is -5 and the centre becomes (70, 110).
    const int q = -((cx - midx) * dx + (cy - midy) * dy) / t;
    const int px = cx + q * dx / t, py = cy + q * dy / t;
    const float half = (1.0f + marginAcross) / 2.0f;
    axes[0] = int(float(px) + float(dx) * half);
    axes[1] = int(float(py) + float(dy) * half);
    axes[4] = int(float(px) - float(dx) * half);
    axes[5] = int(float(py) - float(dy) * half);
    const int bx = px - pts16[28], by = py - pts16[29];
    const int B = fra_isqrt(bx * bx + by * by);
    // The perpendicular (-dy, dx) has length t, so dividing by t leaves a distance of B * (1 +
    // marginAlong).
    const float reach = float(B) * (1.0f + marginAlong) / float(t);
    axes[2] = int(float(px) + float(-dy) * reach);
    axes[3] = int(float(py) + float(dx) * reach);
    return FRA_OK;
}

// Draws the likely face area as 200. With a full outline the rest is 0 and a disk below the face
// is included; otherwise the rest is 100. fra_prior_distance splits at > 100, so both backgrounds
// count as outside.
int fra_face_prior(const fra_face_rec *face, const int32_t *key16, fra_image *prior)
{
    if (!face || !prior || !prior->data)
        return FRA_E_NULL;
    const Kind kind = kindOf(face);
    if ((kind == Key16 || kind == Full95) && !key16)
        return FRA_E_NULL;
    int32_t axes[6];
    if (kind == Key16 || kind == Full95) {
        clearImage(prior);
        int32_t centre[2], radius;
        fra_outline_neck_disk(key16, centre, &radius);
        fra_draw_disk(prior, centre, radius, 200);
        const int st = fra_outline_face_ellipse(key16, axes, 0.2f, 0.2f);
        if (st != FRA_OK)
            return st;
    } else {
        fillImage(prior, 100);
        outlineAxes(face, kind, key16, 0, 0, axes);
    }
    fra_draw_ellipse(prior, axes, 200);
    return FRA_OK;
}

// Turns the prior into a signed city-block distance: 0 on the shape's edge, negative inside,
// positive outside. One step inside the edge is -1, one step outside is 1. A prior without any
// edge pixel yields kFar or -kFar everywhere.
int fra_prior_distance(const fra_image *prior, fra_image *dist)
{
    if (!prior || !dist || !prior->data || !dist->data)
        return FRA_E_NULL;
    const int W = prior->width, H = prior->height;
    if (!imageFits(dist, W, H, 32) || prior->depth != 8)
        return FRA_E_ARG;
    for (int y = 0; y < H; ++y) {
        const uint8_t *p = row8(prior, y);
        int32_t *d = row32(dist, y);
        for (int x = 0; x < W; ++x) {
            bool edge = false;
            // An edge pixel is an inside pixel with an outside one among its eight neighbours.
            // Pixels on the image border are left out, so a shape cut off by the image gets no
            // edge along the cut, and the neighbour reads stay in range.
            if (p[x] > 100 && x > 0 && y > 0 && x < W - 1 && y < H - 1) {
                for (int dy = -1; dy <= 1 && !edge; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (row8(prior, y + dy)[x + dx] <= 100) {
                            edge = true;
                            break;
                        }
            }
            d[x] = edge ? 0 : kFar;
        }
    }
    // Lowers a pixel to its neighbour's distance plus one. The passes work in place, so each must
    // visit that neighbour first.
    const auto relax = [&](int x, int y, int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= W || ny >= H)
            return;
        int32_t &v = row32(dist, y)[x];
        const int32_t n = row32(dist, ny)[nx] + 1;
        if (n < v)
            v = n;
    };
    // A shortest city-block path goes in at most one horizontal and one vertical direction, so
    // four sweeps, one for each pair of directions, find every distance. Dropping one leaves
    // pixels in that quadrant of an edge too far or at kFar.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            relax(x, y, x, y - 1);
            relax(x, y, x - 1, y);
        }
    for (int y = 0; y < H; ++y)
        for (int x = W - 1; x >= 0; --x) {
            relax(x, y, x, y - 1);
            relax(x, y, x + 1, y);
        }
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < W; ++x) {
            relax(x, y, x, y + 1);
            relax(x, y, x - 1, y);
        }
    for (int y = H - 1; y >= 0; --y)
        for (int x = W - 1; x >= 0; --x) {
            relax(x, y, x, y + 1);
            relax(x, y, x + 1, y);
        }
    // The sign is applied last because the sweeps need non-negative distances.
    for (int y = 0; y < H; ++y) {
        const uint8_t *p = row8(prior, y);
        int32_t *d = row32(dist, y);
        for (int x = 0; x < W; ++x)
            if (p[x] > 100)
                d[x] = -d[x];
    }
    return FRA_OK;
}

int fra_skin_seed_shape(const fra_face_rec *face, fra_image *mask8, fra_rect *box)
{
    if (!face || !mask8 || !mask8->data || !box)
        return FRA_E_NULL;
    return drawSeedShape(face, mask8, box);
}

// Tests each pixel by itself, without asking whether it touches the seed; stray matches are left
// to later stages. Pixels are added, not removed. The area is cut to the smaller of both images,
// so it may reach outside.
int fra_color_grow_yuyv(const fra_input *work, const fra_rect *area, const fra_color_bounds *b, fra_image *mask8)
{
    if (!work || !area || !b || !mask8 || !mask8->data || !work->plane[0])
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_YUYV)
        return FRA_E_FORMAT;
    fra_rect r = *area;
    clampRect(&r, minOf(work->width, mask8->width), minOf(work->height, mask8->height));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t *src = inputRow(work, y);
        uint8_t *m = row8(mask8, y);
        for (int x = r.left; x < r.right; ++x) {
            if (m[x] == 255)
                continue;
            int Y, U, V;
            yuvAt(src, x, &Y, &U, &V);
            if (sq(Y - b->mean[0]) <= b->limit[0] && sq(U - b->mean[1]) <= b->limit[1] &&
                sq(V - b->mean[2]) <= b->limit[2] && Y > 15)
                m[x] = 255;
        }
    }
    return FRA_OK;
}

// Same scheme as the YUYV version, but the limits are exclusive here and there is no lower bound
// on brightness.
int fra_color_grow_3byte(const fra_input *work, const fra_rect *area, const fra_color_bounds *b, fra_image *mask8)
{
    if (!work || !area || !b || !mask8 || !mask8->data || !work->plane[0])
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_BGR24 && work->format != FRA_FORMAT_YCBCR24)
        return FRA_E_FORMAT;
    fra_rect r = *area;
    clampRect(&r, minOf(work->width, mask8->width), minOf(work->height, mask8->height));
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t *src = inputRow(work, y);
        uint8_t *m = row8(mask8, y);
        for (int x = r.left; x < r.right; ++x) {
            const uint8_t *p = src + 3 * x;
            if (sq(p[0] - b->mean[0]) < b->limit[0] && sq(p[1] - b->mean[1]) < b->limit[1] &&
                sq(p[2] - b->mean[2]) < b->limit[2])
                m[x] = 255;
        }
    }
    return FRA_OK;
}

// Draws the seed, measures its colour, prunes it, measures again and then grows towards head and
// chin. The second measurement has to follow the pruning, since the growth limits are multiples of
// its variances. A failing measurement ends the work with the mask as it stands.
int fra_skin_seed(void * /*mem*/, const fra_input *work, const fra_face_rec *face, fra_image *mask8)
{
    if (!work || !face || !mask8 || !mask8->data || !work->plane[0])
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_YUYV && work->format != FRA_FORMAT_BGR24 && work->format != FRA_FORMAT_YCBCR24)
        return FRA_E_FORMAT;
    if (mask8->width < work->width || mask8->height < work->height || mask8->depth != 8)
        return FRA_E_ARG;
    fra_rect box;
    drawSeedShape(face, mask8, &box);
    fra_color_stats st;
    int status = fra_mask_color_stats_any(work, mask8, &st);
    if (status != FRA_OK)
        return status;
    pruneSeed(work, st, box, mask8);
    status = fra_mask_color_stats_any(work, mask8, &st);
    if (status != FRA_OK)
        return status;

    const Frame f = frameOf(face);
    int r0, r1, ra0, ra1;
    f.rectRange(&r0, &r1, &ra0, &ra1);
    int s0, s1, a0, a1;
    f.fromImage(box, &s0, &s1, &a0, &a1);
    // The head band runs from the face's head side to a fifth into the seed box, the chin band
    // from the box's end onward by three fifths of the face's length. With a face extent of 0..100
    // and a seed box of 25..95 these are 0..39 and 95..155 before clamping.
    fra_rect head = f.toImage(r0, s0 + (s1 - s0) / 5, a0, a1);
    fra_rect chin = f.toImage(s1, s1 + 3 * (r1 - r0) / 5, a0, a1);
    clampRect(&head, work->width, work->height);
    clampRect(&chin, work->width, work->height);

    const int v0 = safeVar(st.var[0]), v1 = safeVar(st.var[1]), v2 = safeVar(st.var[2]);
    const bool bgr = work->format == FRA_FORMAT_BGR24;
    fra_color_bounds b{{st.mean[0], st.mean[1], st.mean[2]},
                       {bgr ? 2 * v0 : int(2.5f * float(v0)), 2 * v1, 2 * v2}};
    status = growBand(work, head, b, mask8);
    if (status != FRA_OK)
        return status;
    // The chin band gets a wider limit on the first channel than the head band, 3 instead of 2.5
    // times the variance, except for BGR, which keeps 2. Both bands use the same statistics;
    // pixels grown at the head do not shift them.
    b.limit[0] = bgr ? 2 * v0 : 3 * v0;
    return growBand(work, chin, b, mask8);
}

// Labels the areas that do not hold the value 255 - a and sets those lying clear of the image
// border to 255. With a = 0 these are the gaps in a mask of 255. Labelling reads a copy, so mask32
// changes only in the last loop.
int fra_mask_fill_holes(void *mem, fra_image *mask32, int a)
{
    if (!mask32 || !mask32->data)
        return FRA_E_NULL;
    if (mask32->depth != 32)
        return FRA_E_ARG;
    const int W = mask32->width, H = mask32->height;
    ImageGuard copy, labels;
    copy.img = fra_image_clone(mem, mask32);
    labels.img = fra_image_create(mem, W, H, 32, 1);
    if (!copy.img || !labels.img)
        return FRA_E_NOMEM;
    const int background = 255 - a;
    fra_region *regions = nullptr;
    const int n = fra_label_regions(mem, copy.img, background, labels.img, &regions);
    if (n < 0)
        return n;
    if (n == 0) {
        std::free(regions);
        return FRA_OK;
    }
    // Labels count from 1, so the table has n + 1 entries and slot 0 stays unused.
    bool *enclosed = static_cast<bool *>(std::calloc(size_t(n) + 1, sizeof(bool)));
    if (!enclosed) {
        std::free(regions);
        return FRA_E_NOMEM;
    }
    for (int i = 0; i < n; ++i) {
        const fra_region &r = regions[i];
        // A region reaching the outer two columns or rows is taken as open background, not a hole;
        // without this test the surroundings of the face would be filled as well.
        if (r.left > 1 && r.top > 1 && r.right < W - 2 && r.bottom < H - 2 && r.label >= 1 && r.label <= n)
            enclosed[r.label] = true;
    }
    std::free(regions);
    for (int y = 1; y < H - 1; ++y) {
        const int32_t *l = row32(labels.img, y);
        int32_t *m = row32(mask32, y);
        for (int x = 1; x < W - 1; ++x)
            if (l[x] != background && l[x] >= 1 && l[x] <= n && enclosed[l[x]])
                m[x] = 255;
    }
    std::free(enclosed);
    return FRA_OK;
}

// Marks the head-side half of a disk around the upper face and returns its box. Without an outline
// the centre lies 0.4 of the way in from the head side: a 100 x 100 face has radius 44 and centre
// row top + 40. An outline count other than 4, 16 or 95 leaves the radius at 0 and the box empty.
int fra_head_extension_area(const fra_face_rec *face, fra_image *h8, fra_rect *box)
{
    if (!face || !h8 || !h8->data || !box)
        return FRA_E_NULL;
    clearImage(h8);
    const int W = h8->width, H = h8->height;
    const int32_t *p = face->points;
    int cx = 0, cy = 0, r = 0;
    if (!p || face->count == 0) {
        const int w = face->right - face->left, h = face->bottom - face->top;
        const int mx = face->left + w / 2, my = face->top + h / 2;
        const int roll = face->roll;
        r = int(0.22f * float(w + h));
        if (roll >= 45 && roll <= 134) {
            cx = face->left + int(0.4f * float(w)), cy = my;
        } else if (roll >= 225 && roll <= 315) {
            cx = face->right - int(0.4f * float(w)), cy = my;
        } else if (roll >= 135 && roll <= 224) {
            cx = mx, cy = face->bottom - int(0.4f * float(h));
        } else {
            cx = mx, cy = face->top + int(0.4f * float(h));
        }
    } else if (face->count == 95) {
        cx = (p[78] + p[90] + p[102] + p[114]) / 4;
        cy = (p[79] + p[91] + p[103] + p[115]) / 4;
        r = int(0.6f * lengthOf(p[36] - p[0], p[37] - p[1]));
    } else if (face->count == 16) {
        cx = (p[0] + p[6] + p[8] + p[14]) / 4;
        cy = (p[1] + p[7] + p[9] + p[15]) / 4;
        r = int(0.65f * lengthOf(p[26] - p[24], p[27] - p[25]));
    } else if (face->count == 4) {
        cx = (p[0] + p[2]) / 2;
        cy = (p[1] + p[3]) / 2;
        r = int(0.8f * lengthOf(p[2] - p[0], p[3] - p[1]));
    }
    // Half-open box; an end beyond the image becomes its last column or row.
    fra_rect b{maxOf(cx - r, 0), maxOf(cy - r, 0), cx + r, cy + r};
    if (b.right > W - 1)
        b.right = W - 1;
    if (b.bottom > H - 1)
        b.bottom = H - 1;
    const int roll = face->roll;
    // Only rolls within 14 degrees of a quarter turn are served, because the disk is halved along
    // an image axis. A roll of 30 gives an empty box, and the extension then adds nothing.
    if (roll >= 346 || (roll >= 0 && roll <= 14))
        b.bottom = minOf(b.bottom, cy);
    else if (roll >= 76 && roll <= 104)
        b.right = minOf(b.right, cx);
    else if (roll >= 166 && roll <= 194)
        b.top = maxOf(b.top, cy);
    else if (roll >= 256 && roll <= 284)
        b.left = maxOf(b.left, cx);
    else
        b = fra_rect{0, 0, 0, 0};
    // A disk lying wholly outside the image can leave the ends crossed; they are pulled together
    // so that callers get an empty box.
    if (b.right < b.left)
        b.right = b.left;
    if (b.bottom < b.top)
        b.bottom = b.top;
    *box = b;
    const int64_t r2 = int64_t(r) * r;
    for (int y = b.top; y < b.bottom; ++y) {
        uint8_t *row = row8(h8, y);
        for (int x = b.left; x < b.right; ++x)
            if (sq(x - cx) + sq(y - cy) <= r2)
                row[x] = 255;
    }
    return FRA_OK;
}

// Scores the pixels above the face by how common their colour is among the mask's 255 pixels. It
// writes graded values, so the mask is no longer two-valued afterwards, and it must run once the
// face region is final, as that region supplies the colours.
int fra_head_extension(void *mem, const fra_input *work, const fra_face_rec *face, fra_image *mask8)
{
    if (!work || !face || !mask8 || !mask8->data || !work->plane[0])
        return FRA_E_NULL;
    if (work->format != FRA_FORMAT_YUYV)
        return FRA_E_FORMAT;
    const int W = work->width, H = work->height;
    if (!imageFits(mask8, W, H, 8))
        return FRA_E_ARG;
    ImageGuard area;
    area.img = fra_image_create(mem, W, H, 8, 1);
    if (!area.img)
        return FRA_E_NOMEM;
    fra_rect box;
    fra_head_extension_area(face, area.img, &box);
    HistGuard fg, bg;
    fg.h.bins[0] = bg.h.bins[0] = 4;
    fg.h.bins[1] = bg.h.bins[1] = 16;
    fg.h.bins[2] = bg.h.bins[2] = 16;
    if (fra_hist_alloc(mem, &fg.h) != FRA_OK || fra_hist_alloc(mem, &bg.h) != FRA_OK)
        return FRA_E_NOMEM;
    const int status = fra_hist_build_yuyv_labels(work, mask8, 255, 0, &fg.h, &bg.h);
    if (status != FRA_OK)
        return status;
    int64_t peak = 0;
    for (int k = 0; k < 4 * 16 * 16; ++k)
        if (fg.h.cells[k] > peak)
            peak = fg.h.cells[k];
    // No pixel of the mask is 255, so there is no colour to compare with and the division below
    // would be by zero.
    if (peak <= 0)
        return FRA_OK;
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t *src = inputRow(work, y);
        const uint8_t *h = row8(area.img, y);
        uint8_t *m = row8(mask8, y);
        // Starts at the first pixel of a YUYV pair; the area test still skips that pixel when it
        // lies left of the box.
        for (int x = box.left & ~1; x < box.right; ++x) {
            if (m[x] == 255 || h[x] != 255)
                continue;
            int Y, U, V;
            yuvAt(src, x, &Y, &U, &V);
            // The index must match the bins set above, 4 for Y and 16 each for U and V. Y = 130, U
            // = 110, V = 150 falls in cell 2 * 256 + 6 * 16 + 9 = 617. A cell of 50 with a peak of
            // 200 scores 63.
            const int64_t cell = fg.h.cells[(Y >> 6) * 256 + (U >> 4) * 16 + (V >> 4)];
            const int64_t v = cell * 255 / peak;
            m[x] = uint8_t(v > 255 ? 255 : v);
        }
    }
    return FRA_OK;
}

// Runs the whole chain on a mask of exactly the image's size. A non-zero plain leaves out the
// inner ellipse and the head extension. Any failing step returns at once, so after an error the
// mask may hold an intermediate result.
int fra_face_region_build(void *mem, const fra_input *work, const fra_face_rec *face, fra_image *mask8, int plain)
{
    if (!work || !face || !mask8 || !mask8->data || !work->plane[0])
        return FRA_E_NULL;
    const int W = work->width, H = work->height;
    if (!imageFits(mask8, W, H, 8) || W < 1 || H < 1)
        return FRA_E_ARG;
    clearImage(mask8);
    ImageGuard A, P, D;
    A.img = fra_image_create(mem, W, H, 32, 1);
    P.img = fra_image_create(mem, W, H, 8, 1);
    D.img = fra_image_create(mem, W, H, 32, 1);
    if (!A.img || !P.img || !D.img)
        return FRA_E_NOMEM;
    const Kind kind = kindOf(face);
    // Four point faces are passed on as 0, the same as faces without outline, although they do
    // have their own seed and ellipse.
    const int selectKind = kind == Key16 ? 1 : kind == Full95 ? 2 : 0;
    const bool outline = kind == Key16 || kind == Full95;
    int32_t key16[32];
    if (outline)
        fra_face_key_points(face, W, H, key16);

    int status = fra_face_prior(face, outline ? key16 : nullptr, P.img);
    if (status != FRA_OK)
        return status;
    if (outline) {
        status = fra_prior_distance(P.img, D.img);
        if (status != FRA_OK)
            return status;
    }

    // The seed is found in YCbCr, where brightness is separate from colour. The converted copy
    // lives for this step only; the graph cut reads the original image.
    if (work->format == FRA_FORMAT_BGR24) {
        InputGuard ycc;
        status = fra_input_alloc(mem, &ycc.rec, FRA_FORMAT_YCBCR24, W, H);
        if (status != FRA_OK)
            return status;
        fra_bgr_to_ycbcr(work->plane[0], work->pitch[0], ycc.rec.plane[0], ycc.rec.pitch[0], W, H);
        status = fra_skin_seed(mem, &ycc.rec, face, mask8);
    } else {
        status = fra_skin_seed(mem, work, face, mask8);
    }
    if (status != FRA_OK)
        return status;

    if (!plain) {
        ImageGuard S;
        S.img = fra_image_create(mem, W, H, 8, 1);
        if (!S.img)
            return FRA_E_NOMEM;
        int32_t axes[6];
        // The margins are far smaller than the 0.2 of the prior, so this ellipse marks the inner
        // face. It is drawn at 100, or 50 when only a rectangle is known, and merged by maximum so
        // that seed pixels keep their 255.
        status = outlineAxes(face, kind, key16, 0.008f, 0.01f, axes);
        if (status != FRA_OK)
            return status;
        fra_draw_ellipse(S.img, axes, kind == NoOutline ? 50 : 100);
        fra_mask src, dst;
        fra_mask_wrap_image(&src, S.img);
        fra_mask_wrap_image(&dst, mask8);
        status = fra_mask_max_merge(&src, &dst);
        if (status != FRA_OK)
            return status;
    }

    const int roll = face->roll;
    // Limits the cut to a strip as wide as the face and open towards head and neck: full height
    // for upright or upside-down faces, full width for sideways ones. A face spanning x = 40..100
    // in a 200 x 300 image at roll 0 gives {40, 0, 100, 300}. Rolls of 45 and 135 count as
    // sideways here.
    const fra_rect box = (roll < 45 || roll > 315 || (roll >= 136 && roll <= 224))
                             ? fra_rect{face->left, 0, face->right, H}
                             : fra_rect{0, face->top, W, face->bottom};
    // The mask is both the input marks and the output, so the seed is gone after this call.
    status = fra_graphcut_segment(mem, work, mask8, &box, mask8, D.img);
    if (status != FRA_OK)
        return status;
    status = fra_mask_hysteresis(mem, mask8, 2, 1, 100, 130);
    if (status != FRA_OK)
        return status;
    status = fra_select_face_region(mem, mask8, 1, selectKind, face);
    if (status != FRA_OK)
        return status;
    // Filling works on 32-bit masks, so the mask is widened for it and narrowed again afterwards.
    fra_image_widen(mask8, A.img);
    status = fra_mask_fill_holes(mem, A.img, 0);
    if (status != FRA_OK)
        return status;
    fra_image_narrow(A.img, mask8);

    // The format is tested here because fra_head_extension rejects anything but YUYV, and that
    // error would end a build that is otherwise complete.
    if (!plain && work->format == FRA_FORMAT_YUYV) {
        status = fra_head_extension(mem, work, face, mask8);
        if (status != FRA_OK)
            return status;
    }
    return fra_mask_close(mem, mask8, 1);
}
