/*
 * Fills disks, ellipses, their halves and polygons into planes of one byte per pixel, and offers
 * small operations on masks and images. A shape given by three points passes through readAxes to
 * the disk or ellipse filler; a half shape asks ApexSide which pixels to keep, and a fading one
 * collects its bounds in a Box. Geometry runs in 64-bit integers, with single precision only in
 * the fading. Drawing replaces pixels rather than blending them, so the last shape drawn wins.
 */
#include "fra_shapes.h"

#include "fra_math.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Shared by the whole process. Relaxed order suffices for a lone value, but seeing it says nothing
// about other writes of the thread that set it.
std::atomic<int> g_flag{0};

int64_t round4(int64_t n)
{
    return (n + 3) / 4 * 4;
}

uint8_t *rowOf(const fra_image *img, int64_t y)
{
    return img->data + y * img->pitch;
}

int64_t minOf(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

int64_t maxOf(int64_t a, int64_t b)
{
    return a > b ? a : b;
}

// floor(sqrt(n)) for 64-bit n; equal to fra_isqrt below 2^31.
int64_t isqrt64(int64_t n)
{
    if (n <= INT32_MAX)
        return fra_isqrt(static_cast<int>(n));
    int64_t root = 0;
    int64_t rem = n;
    int64_t bit = int64_t(1) << 62;
    while (bit > n)
        bit >>= 2;
    while (bit != 0) {
        // Each pass settles one binary digit of the root, highest first; bit is a power of four.
        // For 2^32 the first pass subtracts everything and the sixteen that follow halve root down
        // to 65536.
        if (rem >= root + bit) {
            rem -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

bool drawable(const fra_image *img)
{
    return img && img->data && img->width > 0 && img->height > 0;
}

uint8_t toByte(int64_t v)
{
    return static_cast<uint8_t>(v);
}

// value * (1 - factor * dist / radius) in single precision, truncated, 0 when not
// positive.
uint8_t falloff(int value, int64_t d2, float factor, int64_t radius)
{
    const float dist = fra_sqrtf(static_cast<float>(d2));
    const float f = static_cast<float>(value) * (1.0f - factor * dist / static_cast<float>(radius));
    // The negated test also catches the NaN of 0 / 0, which a radius of 0 produces at distance 0.
    if (!(f > 0.0f))
        return 0;
    return toByte(static_cast<int64_t>(f));
}

// Points 0 and 2 are the ends of one axis and point 1 is the apex. (cx, cy) is the midpoint of the
// ends, p its distance to point 0 and q its distance to the apex. Ends (10, 20) and (30, 20) with
// apex (20, 5) give centre (20, 20), p 10 and q 15.
struct Axes
{
    int64_t x0, y0, x1, y1, x2, y2;
    int64_t cx, cy;
    int64_t p, q;
};

Axes readAxes(const int32_t *a)
{
    Axes s{a[0], a[1], a[2], a[3], a[4], a[5], 0, 0, 0, 0};
    s.cx = (s.x0 + s.x2) / 2;
    s.cy = (s.y0 + s.y2) / 2;
    s.p = isqrt64((s.x0 - s.cx) * (s.x0 - s.cx) + (s.y0 - s.cy) * (s.y0 - s.cy));
    s.q = isqrt64((s.x1 - s.cx) * (s.x1 - s.cx) + (s.y1 - s.cy) * (s.y1 - s.cy));
    return s;
}

// The apex side of the line A-B: J and C with the same sign and J != C.
struct ApexSide
{
    int64_t c;
    // Held by reference, so the Axes must outlive this object.
    const Axes &s;
    explicit ApexSide(const Axes &axes) : c((axes.x1 - axes.x0) * (axes.y2 - axes.y0) - (axes.y1 - axes.y0) * (axes.x2 - axes.x0)), s(axes) {}
    bool contains(int64_t x, int64_t y) const
    {
        const int64_t j = (x - s.x0) * (s.y2 - s.y0) - (y - s.y0) * (s.x2 - s.x0);
        // Differing signs make the XOR negative. A pixel on the line itself has j 0 and is kept
        // only when c is positive. For ends (10, 20) and (30, 20) with apex (20, 5), c is 300:
        // pixel (20, 10) gives 200 and stays, (20, 25) gives -100 and is dropped.
        return (j ^ c) > 0;
    }
};

// The written pixels' bounds, started at the centre.
struct Box
{
    int64_t left, top, right, bottom;
    void add(int64_t x, int64_t y)
    {
        left = minOf(left, x);
        top = minOf(top, y);
        right = maxOf(right, x);
        bottom = maxOf(bottom, y);
    }
    // Turns the inclusive bounds into a rectangle with exclusive right and bottom, capped at the
    // image size; left and top are not clamped.
    void store(fra_rect *out, const fra_image *img) const
    {
        if (!out)
            return;
        *out = fra_rect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                        static_cast<int32_t>(minOf(right + 1, img->width)),
                        static_cast<int32_t>(minOf(bottom + 1, img->height))};
    }
};

enum class Kind { Plain, HalfPlain, HalfFalloff };

// Disk of radius r around (cx, cy); half shapes keep the apex side.
void disk(fra_image *img, int64_t cx, int64_t cy, int64_t r, const ApexSide *side, int value, Kind kind, Box *box)
{
    if (r < 0)
        return;
    const int64_t r2 = r * r;
    for (int64_t y = maxOf(0, cy - r); y <= minOf(img->height - 1, cy + r); ++y) {
        uint8_t *row = rowOf(img, y);
        for (int64_t x = maxOf(0, cx - r); x <= minOf(img->width - 1, cx + r); ++x) {
            const int64_t d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > r2 || (side && !side->contains(x, y)))
                continue;
            // Only this kind touches box, so the others may pass null.
            if (kind == Kind::HalfFalloff) {
                row[x] = falloff(value, d2, 0.6f, r);
                box->add(x, y);
            } else {
                row[x] = toByte(value);
            }
        }
    }
}

// Ellipse of the axes record (p != q, both positive).
void ellipse(fra_image *img, const Axes &s, bool half, int value, bool fall, Box *box)
{
    const int64_t a = maxOf(s.p, s.q);
    const int64_t b = minOf(s.p, s.q);
    // The longer axis may end at point 0 or at the apex; the foci lie along whichever it is, at
    // distance sqrt(a a - b b) from the centre. For a 5 and b 4 that is 3.
    const int64_t ex = s.p >= s.q ? s.x0 : s.x1;
    const int64_t ey = s.p >= s.q ? s.y0 : s.y1;
    const int64_t c = isqrt64(a * a - b * b);
    const int64_t fx = (ex - s.cx) * c / a;
    const int64_t fy = (ey - s.cy) * c / a;
    const int64_t f1x = s.cx + fx, f1y = s.cy + fy, f2x = s.cx - fx, f2y = s.cy - fy;
    const ApexSide side(s);
    for (int64_t y = maxOf(0, s.cy - a); y < minOf(img->height, s.cy + a + 1); ++y) {
        uint8_t *row = rowOf(img, y);
        for (int64_t x = maxOf(0, s.cx - a); x < minOf(img->width, s.cx + a + 1); ++x) {
            const int64_t d2 = (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy);
            // Pixels nearer than the shorter half-axis are inside and pixels beyond the longer one
            // outside; only the ring between them needs the two square roots.
            bool inside = half ? d2 < b * b : d2 <= b * b;
            if (!inside && d2 <= a * a) {
                const int64_t d1 = isqrt64((x - f1x) * (x - f1x) + (y - f1y) * (y - f1y));
                const int64_t d3 = isqrt64((x - f2x) * (x - f2x) + (y - f2y) * (y - f2y));
                // An ellipse holds the points whose distances to the foci add up to at most 2 a.
                // Both roots are truncated, which widens the edge slightly: with a 5 and foci at
                // (-3, 0) and (3, 0), pixel (4, 3) gives 3 + 7 = 10 and is inside.
                inside = d1 + d3 <= 2 * a;
            }
            if (!inside || (half && !side.contains(x, y)))
                continue;
            if (fall) {
                row[x] = falloff(value, d2, 0.6f, a);
                box->add(x, y);
            } else {
                row[x] = toByte(value);
            }
        }
    }
}

} // namespace

extern "C" {

// An earlier m->data is replaced without being freed, and an empty size leaves it as it was, so
// the mask must not come in owning a block. Rows are padded to four bytes (width 5 gives pitch 8)
// and start as zeros.
int fra_mask_alloc(void * /*mem*/, fra_mask *m, int width, int height)
{
    if (!m)
        return FRA_E_NULL;
    const int64_t pitch = round4(width);
    const int64_t bytes = pitch * height;
    if (pitch > INT32_MAX || bytes > INT32_MAX)
        return FRA_E_ARG;
    m->width = width;
    m->height = height;
    m->pitch = static_cast<int32_t>(pitch);
    if (width > 0 && height > 0 && bytes > 0) {
        uint8_t *data = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(bytes), 1));
        if (!data)
            return FRA_E_NOMEM;
        m->data = data;
    }
    return FRA_OK;
}

int fra_mask_clone(void * /*mem*/, const fra_mask *src, fra_mask *dst)
{
    if (!src || !dst || (!src->data && src->height > 0 && src->pitch > 0))
        return FRA_E_NULL;
    // Without this exit a mask cloned onto itself would free the pixels it is about to copy.
    if (src == dst)
        return FRA_OK;
    // dst->data must be null or a heap block that dst owns, never a pointer into another object's
    // pixels.
    std::free(dst->data);
    dst->data = nullptr;
    dst->pitch = src->pitch;
    dst->width = src->width;
    dst->height = src->height;
    const int64_t bytes = static_cast<int64_t>(src->pitch) * src->height;
    if (bytes <= 0)
        return FRA_OK;
    dst->data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bytes)));
    if (!dst->data)
        return FRA_E_NOMEM;
    std::memcpy(dst->data, src->data, static_cast<size_t>(bytes));
    return FRA_OK;
}

void fra_free_ptr(void * /*mem*/, void **p)
{
    if (!p)
        return;
    std::free(*p);
    *p = nullptr;
}

void fra_mask_wrap_image(fra_mask *out, const fra_image *img)
{
    fra_mask_view_of_image_keep(out, img);
}

int fra_mask_max_merge(const fra_mask *src, fra_mask *dst)
{
    if (!src || !dst || !src->data || !dst->data)
        return FRA_E_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FRA_E_ARG;
    for (int y = 0; y < src->height; ++y) {
        const uint8_t *s = src->data + static_cast<int64_t>(y) * src->pitch;
        uint8_t *d = dst->data + static_cast<int64_t>(y) * dst->pitch;
        for (int x = 0; x < src->width; ++x)
            if (s[x] != 0 && s[x] > d[x])
                d[x] = s[x];
    }
    return FRA_OK;
}

int fra_mask_threshold(fra_mask *m, int t)
{
    if (!m || !m->data)
        return FRA_E_NULL;
    for (int y = 0; y < m->height; ++y) {
        uint8_t *row = m->data + static_cast<int64_t>(y) * m->pitch;
        for (int x = 0; x < m->width; ++x)
            row[x] = row[x] > t ? 255 : 0;
    }
    return FRA_OK;
}

// The bounds are inclusive, unlike those of Box::store. No match gives all zeros, the same as a
// single match at (0, 0).
int fra_mask_value_bounds(const fra_mask *m, int v, fra_rect *out)
{
    if (!m || !out || !m->data)
        return FRA_E_NULL;
    bool any = false;
    fra_rect b{0, 0, 0, 0};
    for (int y = 0; y < m->height; ++y) {
        const uint8_t *row = m->data + static_cast<int64_t>(y) * m->pitch;
        for (int x = 0; x < m->width; ++x) {
            if (row[x] != v)
                continue;
            if (!any) {
                b = fra_rect{x, y, x, y};
                any = true;
            }
            b.left = static_cast<int32_t>(minOf(b.left, x));
            b.right = static_cast<int32_t>(maxOf(b.right, x));
            b.bottom = y;
        }
    }
    *out = b;
    return FRA_OK;
}

int fra_image_count_value(const fra_image *img, int v)
{
    if (!img || !img->data)
        return 0;
    int n = 0;
    for (int y = 0; y < img->height; ++y) {
        const uint8_t *row = rowOf(img, y);
        for (int x = 0; x < img->width; ++x)
            n += row[static_cast<int64_t>(x) * img->channels] == v;
    }
    return n;
}

// Returns a new image the caller must release, or null on failure: a with 0 where both images hold
// 255. Only the shared top-left area is compared; beyond it a's values stay.
fra_image *fra_image_clear_common(void *mem, const fra_image *a, const fra_image *b)
{
    if (!a || !b || !a->data || !b->data)
        return nullptr;
    fra_image *out = fra_image_create(mem, a->width, a->height, 8, 1);
    if (!out)
        return nullptr;
    for (int y = 0; y < a->height; ++y)
        std::memcpy(rowOf(out, y), rowOf(a, y), static_cast<size_t>(minOf(out->pitch, a->pitch)));
    const int64_t h = minOf(a->height, b->height);
    const int64_t w = minOf(a->width, b->width);
    for (int64_t y = 0; y < h; ++y) {
        uint8_t *o = rowOf(out, y);
        const uint8_t *pa = rowOf(a, y);
        const uint8_t *pb = rowOf(b, y);
        for (int64_t x = 0; x < w; ++x)
            if (pa[x * a->channels] == 255 && pb[x * b->channels] == 255)
                o[x] = 0;
    }
    return out;
}

void fra_set_flag(int v)
{
    g_flag.store(v, std::memory_order_relaxed);
}

int fra_flag(void)
{
    return g_flag.load(std::memory_order_relaxed);
}

int fra_draw_disk(fra_image *img, const int32_t *centre, int r, int value)
{
    if (!img || !centre || !img->data)
        return FRA_E_NULL;
    if (drawable(img))
        disk(img, centre[0], centre[1], r, nullptr, value, Kind::Plain, nullptr);
    return FRA_OK;
}

namespace {

// The fade is measured from p1, or from the farther of p1 and p2, not from the centre; a pixel at
// r or more from that point is still written, as 0. With r 10 and value 200, a pixel at distance 5
// gets about 100.
int diskFalloff(fra_image *img, const int32_t *centre, const int32_t *p1, const int32_t *p2, int r, int value)
{
    if (!img || !centre || !p1 || !img->data)
        return FRA_E_NULL;
    if (!drawable(img) || r < 0)
        return FRA_OK;
    const int64_t cx = centre[0], cy = centre[1], rr = r;
    for (int64_t y = maxOf(0, cy - rr); y <= minOf(img->height - 1, cy + rr); ++y) {
        uint8_t *row = rowOf(img, y);
        for (int64_t x = maxOf(0, cx - rr); x <= minOf(img->width - 1, cx + rr); ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > rr * rr)
                continue;
            int64_t d2 = (x - p1[0]) * (x - p1[0]) + (y - p1[1]) * (y - p1[1]);
            if (p2) {
                const int64_t e2 = (x - p2[0]) * (x - p2[0]) + (y - p2[1]) * (y - p2[1]);
                d2 = maxOf(d2, e2);
            }
            row[x] = falloff(value, d2, 1.0f, rr);
        }
    }
    return FRA_OK;
}

int halfShape(fra_image *img, const int32_t *axes, int value, bool ellipseShape, bool fall, fra_rect *box)
{
    if (!img || !axes || !img->data)
        return FRA_E_NULL;
    const Axes s = readAxes(axes);
    Box written{s.cx, s.cy, s.cx, s.cy};
    // The ellipse filler divides by its longer half-axis and needs both positive. A flat shape
    // draws nothing and reports an empty box at its centre.
    if (ellipseShape && (s.p == 0 || s.q == 0)) {
        if (box)
            *box = fra_rect{static_cast<int32_t>(s.cx), static_cast<int32_t>(s.cy), static_cast<int32_t>(s.cx),
                            static_cast<int32_t>(s.cy)};
        return FRA_OK;
    }
    if (drawable(img)) {
        // Equal half-axes make a circle, which needs no foci. A half disk takes p as its radius
        // and uses the apex only to choose the side.
        if (!ellipseShape || s.p == s.q) {
            const ApexSide side(s);
            disk(img, s.cx, s.cy, s.p, &side, value, fall ? Kind::HalfFalloff : Kind::HalfPlain, &written);
        } else {
            ellipse(img, s, true, value, fall, &written);
        }
    }
    if (fall)
        written.store(box, img);
    return FRA_OK;
}

} // namespace

int fra_draw_disk_falloff(fra_image *img, const int32_t *centre, const int32_t *p, int r, int value)
{
    return diskFalloff(img, centre, p, nullptr, r, value);
}

int fra_draw_two_disk_falloff(fra_image *img, const int32_t *centre, const int32_t *p1, const int32_t *p2, int r,
                              int value)
{
    // diskFalloff reads a null p2 as the one-point form, so it has to be refused here.
    if (!p2)
        return FRA_E_NULL;
    return diskFalloff(img, centre, p1, p2, r, value);
}

int fra_draw_ellipse(fra_image *img, const int32_t *axes, int value)
{
    if (!img || !axes || !img->data)
        return FRA_E_NULL;
    const Axes s = readAxes(axes);
    if (s.p == 0 || s.q == 0 || !drawable(img))
        return FRA_OK;
    if (s.p == s.q)
        disk(img, s.cx, s.cy, s.p, nullptr, value, Kind::Plain, nullptr);
    else
        ellipse(img, s, false, value, false, nullptr);
    return FRA_OK;
}

int fra_draw_half_disk(fra_image *img, const int32_t *axes, int value)
{
    return halfShape(img, axes, value, false, false, nullptr);
}

int fra_draw_half_ellipse(fra_image *img, const int32_t *axes, int value)
{
    return halfShape(img, axes, value, true, false, nullptr);
}

int fra_draw_half_disk_falloff(fra_image *img, const int32_t *axes, int value, fra_rect *box)
{
    return halfShape(img, axes, value, false, true, box);
}

int fra_draw_half_ellipse_falloff(fra_image *img, const int32_t *axes, int value, fra_rect *box)
{
    return halfShape(img, axes, value, true, true, box);
}

// Scan-line fill with the even-odd rule. clip, with exclusive right and bottom, must lie inside
// the plane, whose size this function is not told.
int fra_fill_polygon(void * /*mem*/, uint8_t *plane, int pitch, const fra_rect *clip, const int32_t *points, int n,
                     uint8_t value)
{
    if (!plane || !clip || (!points && n > 0))
        return FRA_E_NULL;
    if (n < 1)
        return FRA_OK;
    int64_t *cross = static_cast<int64_t *>(std::malloc(sizeof(int64_t) * 3 * static_cast<size_t>(n)));
    if (!cross)
        return FRA_E_NOMEM;
    for (int64_t y = clip->top; y < clip->bottom; ++y) {
        int count = 0;
        for (int k = 0; k < n; ++k) {
            const int prev = k == 0 ? n - 1 : k - 1;
            const int64_t xk = points[2 * k], yk = points[2 * k + 1];
            const int64_t xp = points[2 * prev], yp = points[2 * prev + 1];
            // An edge owns the rows after its upper end up to and including its lower end, so a
            // vertex where the outline passes on downwards counts once and the crossings stay
            // paired. The square (2, 2), (6, 2), (6, 5), (2, 5) gets crossings 2 and 6 in rows 3
            // to 5.
            if ((yk < y && y <= yp) || (yp < y && y <= yk))
                cross[count++] = xk + (xp - xk) * (y - yk) / (yp - yk);
            else if (y == 0 && yk == yp)
                cross[count++] = xk;
        }
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && cross[j - 1] > cross[j]; --j) {
                const int64_t t = cross[j];
                cross[j] = cross[j - 1];
                cross[j - 1] = t;
            }
        uint8_t *row = plane + y * pitch;
        // The sorted crossings are taken in pairs. Columns from the first up to but excluding the
        // second are filled, 2 to 5 for crossings 2 and 6; a crossing without a partner is
        // ignored.
        for (int i = 0; i + 1 < count; i += 2) {
            if (cross[i] >= clip->right)
                break;
            const int64_t x0 = maxOf(cross[i], clip->left);
            const int64_t x1 = minOf(cross[i + 1], clip->right);
            for (int64_t x = x0; x < x1; ++x)
                row[x] = value;
        }
    }
    std::free(cross);
    return FRA_OK;
}

} // extern "C"
