/*
 * Paints the parts of a face that must not yield candidates as simple shapes into an 8-bit mask.
 * Key points are first turned into a few vertices or axis ends, which then go to general fill
 * routines that clip to the plane and write one byte value. The exclusion pass runs from the eyes
 * down to the chin, and its chin step needs an axis end of the nose ellipse, so the nose must come
 * first.
 */
#include "fb_blemish_draw.h"

#include "fb_blemish_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

inline void put(fb_mask *m, int x, int y, uint8_t v)
{
    if (x >= 0 && y >= 0 && x < m->width && y < m->height)
        m->data[ptrdiff_t(y) * m->pitch + x] = v;
}

inline int clampInt(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }


} // namespace

void fb_draw_segment(fb_mask *plane, int x0, int y0, int x1, int y1, int value)
{
    if (!plane || !plane->data)
        return;
    const uint8_t v = uint8_t(value);
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    // Steps along the longer axis so that the line has no gaps: (0, 0) to (4, 2) steps x, and x =
    // 3 gives y = int(1.5) = 1.
    if (std::llabs(dy) < std::llabs(dx)) {
        const int from = std::max(std::min(x0, x1), 0), to = std::min(std::max(x0, x1), plane->width - 1);
        for (int x = from; x <= to; ++x)
            put(plane, x, int(double(y0) + double(x - x0) * double(dy) / double(dx)), v);
    } else {
        const int from = std::max(std::min(y0, y1), 0), to = std::min(std::max(y0, y1), plane->height - 1);
        for (int y = from; y <= to; ++y) {
            // dy is 0 here when dx is 0 too, so the segment is a single point and the division
            // must be skipped.
            const int x = dy == 0 ? x0 : int(double(x0) + double(y - y0) * double(dx) / double(dy));
            put(plane, x, y, v);
        }
    }
}

void fb_fill_polygon(fb_mask *plane, const fk_point *vertices, int count, int value)
{
    if (!plane || !plane->data || !vertices || count < 1 || plane->width < 1 || plane->height < 1)
        return;
    int minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int k = 0; k < count; ++k) {
        const fk_point &a = vertices[k], &b = vertices[(k + 1) % count];
        fb_draw_segment(plane, a.x, a.y, b.x, b.y, value);
        minX = std::min(minX, a.x);
        maxX = std::max(maxX, a.x);
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
    }
    minX = std::max(minX, 0);
    maxX = std::min(maxX, plane->width - 1);
    minY = std::max(minY, 0);
    maxY = std::min(maxY, plane->height - 1);
    const uint8_t v = uint8_t(value);
    // The scan recognises the outline by its value in the mask, so the outline must be finished
    // first. A row gets one span, which also fills the notches of a concave outline.
    for (int y = minY; y <= maxY; ++y) {
        uint8_t *row = plane->data + ptrdiff_t(y) * plane->pitch;
        int first = -1, last = -1;
        for (int x = minX; x <= maxX; ++x) {
            if (row[x] == v) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        // Columns 4 to 9 found give end = 10; std::fill stops before its end pointer, hence the
        // further + 1.
        const int end = std::min(last + 1, plane->width - 1);
        std::fill(row + first, row + end + 1, v);
    }
}

void fb_fill_disc(fb_mask *plane, double cx, double cy, int radius, int value)
{
    if (!plane || !plane->data || radius < 1)
        return;
    const double r2 = double(radius) * radius;
    const int x0 = std::max(int(std::floor(cx - radius)), 0), x1 = std::min(int(std::ceil(cx + radius)), plane->width - 1);
    const int y0 = std::max(int(std::floor(cy - radius)), 0), y1 = std::min(int(std::ceil(cy + radius)), plane->height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // The strict comparison leaves out pixels exactly at the radius: around a whole-number
            // centre, radius 1 fills just the centre pixel and radius 2 fills 9.
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy < r2)
                put(plane, x, y, uint8_t(value));
        }
}

void fb_fill_ellipse(fb_mask *plane, const fk_point q[4], int value)
{
    if (!plane || !plane->data || !q)
        return;
    const double major02 = std::hypot(double(q[0].x) - q[2].x, double(q[0].y) - q[2].y);
    const double major13 = std::hypot(double(q[1].x) - q[3].x, double(q[1].y) - q[3].y);
    int o = int(major02 / 2), t = int(major13 / 2);
    if (o == 0)
        return;
    const fk_point *a = &q[0], *b = &q[2];
    if (o == t)
        fb_fill_disc(plane, (q[0].x + q[2].x) / 2.0, (q[0].y + q[2].y) / 2.0, o, value);
    // Makes o the longer half axis and a-b its ends, so the square root below gets no negative
    // argument. Equal halves pass here too, and their foci then coincide at the centre.
    if (t >= o) {
        // Foci on the other axis.
        std::swap(o, t);
        a = &q[1];
        b = &q[3];
    }
    const double mx = (a->x + b->x) / 2.0, my = (a->y + b->y) / 2.0;
    // Half axes 5 and 3 give f = 4 and k = 0.8: the foci sit 4 pixels from the centre, and pixels
    // whose two distances sum to at most 10 are filled.
    const int f = int(std::sqrt(double(o) * o - double(t) * t));
    const double k = double(f) / o;
    const double f1x = mx + (a->x - mx) * k, f1y = my + (a->y - my) * k;
    const double f2x = mx + (b->x - mx) * k, f2y = my + (b->y - my) * k;
    const int x0 = std::max(int(std::floor(mx - o)), 0), x1 = std::min(int(std::ceil(mx + o)), plane->width - 1);
    const int y0 = std::max(int(std::floor(my - o)), 0), y1 = std::min(int(std::ceil(my + o)), plane->height - 1);
    const double limit = 2.0 * o;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x - f1x, y - f1y) + std::hypot(x - f2x, y - f2y);
            if (d <= limit)
                put(plane, x, y, uint8_t(value));
        }
}

// For (10, 20) and (18, 20) the midpoint is (14, 20) and the reach 2, so the ends are (14, 22) and
// (14, 18). As the reach uses |dx| + |dy|, a slanted segment gets a longer perpendicular than a
// level one of equal length.
void fb_perpendicular(const fk_point *a, const fk_point *b, fk_point *end1, fk_point *end2)
{
    if (!a || !b || !end1 || !end2)
        return;
    const double dx = double(b->x) - a->x, dy = double(b->y) - a->y;
    const double mx = (double(a->x) + b->x) / 2.0, my = (double(a->y) + b->y) / 2.0;
    const double length = std::hypot(dx, dy);
    const double reach = (std::fabs(dx) + std::fabs(dy)) / 4.0;
    double ux = 0, uy = 0;
    if (dx == 0)
        ux = dy > 0 ? -1 : 1;
    else if (dy == 0)
        uy = dx > 0 ? 1 : -1;
    else if (length > 0) {
        ux = -dy / length;
        uy = dx / length;
    }
    *end1 = fk_point{int(mx + ux * reach + 0.5), int(my + uy * reach + 0.5)};
    *end2 = fk_point{int(mx - ux * reach + 0.5), int(my - uy * reach + 0.5)};
}

// The corners a and b are not tested, as filling clips them; out is complete even when an error is
// returned.
int fb_blemish_eye_shape(const fk_point *a, const fk_point *b, int width, int height, fk_point out[4])
{
    fk_point e1, e2;
    fb_perpendicular(a, b, &e1, &e2);
    out[0] = *a;
    out[1] = e1;
    out[2] = *b;
    out[3] = e2;
    if (!fb_point_inside(&e1, width, height) || !fb_point_inside(&e2, width, height))
        return FB_ERR_SHAPE_OUTSIDE;
    return FB_OK;
}

// For (10, 20) and (18, 20) the lengthened line runs from (8, 20) to (20, 20) and gy is 3, giving
// corners (8, 17), (20, 17), (20, 23) and (8, 23). Clamping lets a brow at the border be cut
// instead of failing.
void fb_blemish_brow_shape(const fk_point *p, const fk_point *q, int width, int height, fk_point out[4])
{
    const int dx = q->x - p->x, dy = q->y - p->y;
    const fk_point a{p->x - dx / 4, p->y - dy / 4};
    const fk_point b{q->x + dx / 4, q->y + dy / 4};
    const int gx = (b.y - a.y) / 4, gy = (b.x - a.x) / 4;
    out[0] = fk_point{a.x + gx, a.y - gy};
    out[1] = fk_point{b.x + gx, b.y - gy};
    out[2] = fk_point{b.x - gx, b.y + gy};
    out[3] = fk_point{a.x - gx, a.y + gy};
    for (int k = 0; k < 4; ++k) {
        out[k].x = clampInt(out[k].x, 0, std::max(width - 1, 0));
        out[k].y = clampInt(out[k].y, 0, std::max(height - 1, 0));
    }
}

// A level mouth 30 pixels wide gives axis ends 10 pixels either side of n and cross ends 5 pixels
// from it.
int fb_blemish_nose_shape(const fk_point *n, const fk_point *mouth1, const fk_point *mouth2, int width, int height,
                          fk_point q[4])
{
    const int dx = (mouth1->x - mouth2->x) / 3, dy = (mouth1->y - mouth2->y) / 3;
    q[0] = fk_point{n->x + dx, n->y + dy};
    q[2] = fk_point{n->x - dx, n->y - dy};
    fb_perpendicular(&q[0], &q[2], &q[1], &q[3]);
    if (!fb_point_inside(&q[1], width, height) || !fb_point_inside(&q[3], width, height))
        return FB_ERR_SHAPE_OUTSIDE;
    return FB_OK;
}

void fb_blemish_clear_below_chin(fb_mask *plane, const fk_point *chin, const fk_point *side1, const fk_point *side2,
                                 const fk_point *noseEnd)
{
    if (!plane || !plane->data)
        return;
    const int64_t X = chin->x - (side1->y - noseEnd->y) / 8;
    const int64_t Y = chin->y - (noseEnd->x - side1->x) / 8;
    const int64_t a = (side1->x - side2->x) / 2;
    const int64_t b = (side1->y - side2->y) / 2;
    // This equals 2bX - 2aY, so the test below asks on which side of the line through (X, Y) with
    // direction (a, b) a pixel lies; pixels on the line stay. With side1 (20, 50), side2 (100,
    // 50), chin (60, 110) and noseEnd (68, 70), a is -40, b is 0 and Y is 104, so rows from 105 on
    // are cleared. Swapping the sides would turn the cleared side around.
    const int64_t bound = (Y + b) * (X - a) - (X + a) * (Y - b);
    for (int y = 0; y < plane->height; ++y) {
        uint8_t *row = plane->data + ptrdiff_t(y) * plane->pitch;
        for (int x = 0; x < plane->width; ++x)
            if (2 * b * x - 2 * a * y > bound)
                row[x] = 0;
    }
}

int fb_blemish_draw_exclusions(fb_mask *skin, const fk_point p[16])
{
    if (!skin || !skin->data || !p)
        return FB_ERR_NULL;
    const int w = skin->width, h = skin->height;
    fk_point shape[4];
    for (int eye = 0; eye < 2; ++eye) {
        const int status = fb_blemish_eye_shape(&p[2 * eye], &p[2 * eye + 1], w, h, shape);
        if (status != FB_OK)
            return status;
        fb_fill_polygon(skin, shape, 4, 0);
    }
    for (int brow = 0; brow < 2; ++brow) {
        fb_blemish_brow_shape(&p[FB_KP_BROW1_A + 2 * brow], &p[FB_KP_BROW1_B + 2 * brow], w, h, shape);
        fb_fill_polygon(skin, shape, 4, 0);
    }
    // The four mouth points are read as consecutive entries and joined in array order, so that
    // order shapes the outline.
    fb_fill_polygon(skin, &p[FB_KP_MOUTH_CORNER1], 4, 0);
    fk_point nose[4];
    const int status = fb_blemish_nose_shape(&p[FB_KP_NOSE], &p[FB_KP_MOUTH_CORNER1], &p[FB_KP_MOUTH_CORNER2], w, h, nose);
    if (status != FB_OK)
        return status;
    fb_fill_ellipse(skin, nose, 0);
    fb_blemish_clear_below_chin(skin, &p[FB_KP_CHIN], &p[FB_KP_SIDE1], &p[FB_KP_SIDE2], &nose[2]);
    return FB_OK;
}
