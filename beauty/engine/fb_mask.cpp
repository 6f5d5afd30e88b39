/*
 * Works on 8-bit planes that carry the rectangle of their marked pixels, and splits them into
 * regions, picks central components and softens edges. Both flood fills use PointStack and mark a
 * pixel when it is pushed, so none is stacked twice. fb_mask_next_region marks in the source
 * itself, so its caller repeats it until 0 and then clears the marks, while fb_mask_keep_central
 * erases from a private copy. The region and blur functions work from the stored rectangle, which
 * must be current before they are called.
 */
#include "fb_mask.h"

#include "fb_image.h"
#include "fb_plane.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

struct Point
{
    int32_t x, y;
};

// Fixed-capacity point stack from the engine allocator.
class PointStack
{
public:
    PointStack(void *mem, int64_t capacity) : m_mem(mem)
    {
        // A capacity out of range or a failed allocation leaves a null pointer and capacity 0, so
        // isValid must be tested before the first push. The limit is on bytes: at 8 bytes a point,
        // 268435455 points is the most.
        if (capacity > 0 && capacity * int64_t(sizeof(Point)) <= INT32_MAX) {
            m_points = static_cast<Point *>(fb_mem_alloc(mem, int(capacity * int64_t(sizeof(Point)))));
            if (m_points)
                m_capacity = capacity;
        }
    }
    ~PointStack() { fb_mem_free(m_mem, m_points); }
    PointStack(const PointStack &) = delete;
    PointStack &operator=(const PointStack &) = delete;

    bool isValid() const { return m_points != nullptr; }
    int64_t freeEntries() const { return m_capacity - m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Neither push nor pop checks its bounds; callers test freeEntries before the one and isEmpty
    // before the other.
    void push(int x, int y) { m_points[m_size++] = Point{x, y}; }
    Point pop() { return m_points[--m_size]; }

private:
    void *m_mem;
    Point *m_points = nullptr;
    int64_t m_capacity = 0;
    int64_t m_size = 0;
};

inline uint8_t *at(const fb_mask *m, int x, int y) { return m->data + ptrdiff_t(y) * m->pitch + x; }

// Zero is outside and an odd value is taken: 200 is free and becomes 201 once visited. A source
// pixel of 255 is never picked up.
inline bool isFree(uint8_t v) { return v != 0 && (v & 1) == 0; }

} // namespace

int fb_mask_alloc(void *mem, fb_mask *mask, int width, int height)
{
    if (!mask)
        return FB_ERR_NULL;
    // Multiplied in 64 bits so that a huge size fails the range test below instead of wrapping to
    // a small allocation.
    const int64_t bytes = int64_t(fb_align4(width)) * height;
    uint8_t *data = nullptr;
    if (width >= 0 && height >= 0 && bytes <= INT32_MAX)
        data = static_cast<uint8_t *>(fb_mem_alloc(mem, int(bytes)));
    // Stored before the check, so that a mask whose allocation failed can still be passed to
    // fb_mask_free.
    mask->data = data;
    if (!data)
        return FB_ERR_MEMORY;
    // Cleared, so that every sample a later step reads is defined.
    std::memset(data, 0, size_t(bytes));
    mask->pitch = fb_align4(width);
    mask->width = width;
    mask->height = height;
    mask->left = mask->top = mask->right = mask->bottom = 0;
    return FB_OK;
}

void fb_mask_free(void *mem, fb_mask *mask)
{
    if (!mask)
        return;
    fb_mem_free(mem, mask->data);
    mask->data = nullptr;
}

int fb_mask_copy(const fb_mask *src, fb_mask *dst)
{
    if (!src || !dst)
        return FB_ERR_NULL;
    if (src->width != dst->width || src->height != dst->height)
        return FB_ERR_SIZE;
    if (src == dst)
        return FB_OK;
    // Two records over one block keep their own rectangles.
    if (src->data != dst->data) {
        fb_copy_rows(dst->data, dst->pitch, src->data, src->pitch, src->width, src->height);
        dst->left = src->left;
        dst->top = src->top;
        dst->right = src->right;
        dst->bottom = src->bottom;
    }
    return FB_OK;
}

void fb_mask_fill(fb_mask *mask, int value)
{
    if (!mask || !mask->data || mask->width <= 0)
        return;
    for (int y = 0; y < mask->height; ++y)
        std::memset(at(mask, 0, y), value, size_t(mask->width));
}

void fb_mask_bounds(fb_mask *mask)
{
    if (!mask)
        return;
    // The limits start inverted, so the first marked pixel replaces them all. A right still at -1
    // afterwards means that nothing was marked.
    int left = mask->width, top = mask->height, right = -1, bottom = -1;
    for (int y = 0; y < mask->height; ++y) {
        const uint8_t *row = at(mask, 0, y);
        int first = -1, last = -1;
        for (int x = 0; x < mask->width; ++x)
            if (row[x]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top > y)
            top = y;
        bottom = y;
    }
    if (right < 0) {
        mask->left = mask->top = mask->right = mask->bottom = 0;
        return;
    }
    mask->left = left;
    mask->top = top;
    mask->right = right + 1;
    mask->bottom = bottom + 1;
    // Touching the right or bottom edge stops one short of it.
    if (mask->right == mask->width)
        mask->right = mask->width - 1;
    // In a plane 100 rows high with row 99 marked, bottom is first 100 and then 99: the last row
    // falls outside the rectangle, though its pixels stay set.
    if (mask->bottom == mask->height)
        mask->bottom = mask->height - 1;
}

fb_rect *fb_plane_trim_bounds(fb_rect *out, const fb_mask *plane, int background)
{
    if (!out || !plane)
        return out;
    // Narrowed to a byte to compare with samples, so a background of -1 matches 255.
    const uint8_t bg = uint8_t(background);
    auto rowHas = [&](int y) {
        const uint8_t *row = at(plane, 0, y);
        for (int x = 0; x < plane->width; ++x)
            if (row[x] != bg)
                return true;
        return false;
    };
    int first = 0;
    while (first < plane->height && !rowHas(first))
        ++first;
    if (first == plane->height) {
        *out = fb_rect{plane->left, plane->top, plane->left, plane->top};
        return out;
    }
    int last = plane->height - 1;
    while (last > first && !rowHas(last))
        --last;
    // Row first is known to hold a differing pixel, so both limits get set. With plane->left = 10
    // and differing columns 3 to 6, the result runs from 13 to 17.
    int minX = plane->width, maxX = -1;
    for (int y = first; y <= last; ++y) {
        const uint8_t *row = at(plane, 0, y);
        for (int x = 0; x < plane->width; ++x)
            if (row[x] != bg) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    }
    *out = fb_rect{plane->left + minX, plane->top + first, plane->left + maxX + 1, plane->top + last + 1};
    return out;
}

int fb_mask_next_region(void *mem, fb_mask *src, fb_mask *dst, int *row, int *sum)
{
    if (!src || !dst || !row)
        return 0;
    assert(dst->width == src->width && dst->height == src->height);
    const int x0 = std::max(0, src->left), x1 = std::min(src->width, src->right);
    const int y1 = std::min(src->height, src->bottom);
    int sx = -1, sy = -1;
    // The scan resumes in *row itself, not one row below, because a second region may start in the
    // same row; pixels already taken are odd and are passed over.
    for (int y = std::max(*row, 0); y < y1 && sx < 0; ++y) {
        const uint8_t *line = at(src, 0, y);
        for (int x = x0; x < x1; ++x)
            if (isFree(line[x])) {
                sx = x;
                sy = y;
                break;
            }
    }
    if (sx < 0)
        return 0;
    const int rw = src->right - src->left, rh = src->bottom - src->top;
    // Room for the rectangle grown by 4 on every side, the largest area the flood can enter: a 10
    // × 10 rectangle gives 18 × 18 = 324 entries. If this allocation fails the function returns 0,
    // as it does when no region is left.
    PointStack stack(mem, int64_t(rw + 8) * (rh + 8));
    if (!stack.isValid())
        return 0;
    // The flood may leave the rectangle by 4 pixels on every side, never the plane.
    const int fx0 = std::max(0, src->left - 4), fy0 = std::max(0, src->top - 4);
    const int fx1 = std::min(src->width, src->right + 4), fy1 = std::min(src->height, src->bottom + 4);

    fb_mask_fill(dst, 0);
    int count = 0, total = 0;
    int minX = sx, maxX = sx, minY = sy, maxY = sy;
    // The value is copied and summed before bit 0 is set, so dst and the total hold the original
    // even value. Marking here rather than at pop keeps a pixel from being pushed by two
    // neighbours.
    auto take = [&](int x, int y) {
        uint8_t *p = at(src, x, y);
        *at(dst, x, y) = *p;
        total += *p;
        *p |= 1;
        ++count;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        stack.push(x, y);
    };
    take(sx, sy);
    while (!stack.isEmpty()) {
        const Point p = stack.pop();
        const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
        for (const Point &n : next) {
            if (n.x < fx0 || n.x >= fx1 || n.y < fy0 || n.y >= fy1 || !isFree(*at(src, n.x, n.y)))
                continue;
            // Keeps push within the capacity. A neighbour passed over here stays unmarked, so
            // another pixel of the region or a later call can still take it.
            if (stack.freeEntries() < 5)
                continue;
            take(n.x, n.y);
        }
    }
    // Pixels taken in the 4-pixel margin stay in dst and in the count and sum; only the rectangle
    // is clipped to that of src.
    dst->left = std::max(minX, src->left);
    dst->top = std::max(minY, src->top);
    dst->right = std::min(maxX + 1, src->right);
    dst->bottom = std::min(maxY + 1, src->bottom);
    if (sum)
        *sum = total;
    *row = sy;
    return count;
}

void fb_mask_clear_marks(fb_mask *mask)
{
    if (!mask || mask->left >= mask->right || mask->top >= mask->bottom)
        return;
    // The margin of 4 matches the flood's, so marks left outside the rectangle are cleared as
    // well. This relies on the rectangle being the one the regions were taken with. A value that
    // was odd from the start also loses its bit: 255 becomes 254.
    const int x0 = std::max(0, mask->left - 4), y0 = std::max(0, mask->top - 4);
    const int x1 = std::min(mask->width, mask->right + 4), y1 = std::min(mask->height, mask->bottom + 4);
    for (int y = y0; y < y1; ++y) {
        uint8_t *line = at(mask, 0, y);
        for (int x = x0; x < x1; ++x)
            line[x] &= 0xFE;
    }
}

int fb_mask_keep_central(void *mem, const fb_mask *src, fb_mask *dst, const fb_rect *face)
{
    if (!src || !dst || !face)
        return FB_ERR_NULL;
    assert(dst->width == src->width && dst->height == src->height);
    // The flood erases what it takes, so it runs on a copy; src's pixels are not read after this.
    fb_mask work{};
    if (fb_mask_alloc(mem, &work, src->width, src->height) != FB_OK)
        return FB_ERR_MEMORY;
    fb_mask_copy(src, &work);

    const int L = face->left, T = face->top, R = face->right, B = face->bottom;
    const int w = R - L, h = B - T;
    const int cx = (L + R) / 2, cy = (T + B) / 2;
    const int64_t half = std::max(w / 2, h / 2);
    // Squared radius of the circle through the corners of a square on the longer side. For a 100 ×
    // 80 face half is 50 and reach 5000, so a pixel 50 across and 50 down from the centre is just
    // kept.
    const int64_t reach = 2 * half * half;
    for (int y = 0; y < work.height; ++y) {
        uint8_t *line = at(&work, 0, y);
        const int64_t dy = y - cy;
        for (int x = 0; x < work.width; ++x) {
            const int64_t dx = x - cx;
            if (line[x] <= 14 || dx * dx + dy * dy > reach)
                line[x] = 0;
        }
    }

    fb_mask_fill(dst, 0);
    // An empty rectangle at the face centre. The unions below start from it, so the result always
    // includes the centre: a component spanning columns 60 to 69 with cx = 50 gives 50 to 70. If
    // it is still empty at the end, no component was found.
    dst->left = dst->right = cx;
    dst->top = dst->bottom = cy;

    const int64_t a = int64_t(w / 4) * (w / 4), b = int64_t(h / 4) * (h / 4);
    // A side of 3 gives 3 / 4 = 0, and the weights below would divide by it.
    if (a == 0 || b == 0) {
        fb_mask_free(mem, &work);
        return FB_OK;
    }
    int64_t rowWeight, colWeight, limit;
    // The ellipse test in integers, scaled by 256 and the larger squared half-axis. For w = 40, h
    // = 80: a = 100, b = 400, rowWeight = 256, colWeight = 1024 and limit = 102400. A pixel 9
    // columns off the centre gives 82944 and is inside; 10 columns give exactly the limit and are
    // outside.
    if (a < b) {
        rowWeight = 256;
        colWeight = b * 256 / a;
        limit = b * 256;
    } else {
        colWeight = 256;
        rowWeight = a * 256 / b;
        limit = a * 256;
    }

    const int64_t stackSize = int64_t(work.width) * work.height / 4;
    const int x0 = std::max(L, 0), x1 = std::min(R, work.width);
    const int y0 = std::max(T, 0), y1 = std::min(B, work.height);
    for (int y = y0; y < y1; ++y) {
        const int64_t dy = y - cy;
        for (int x = x0; x < x1; ++x) {
            const int64_t dx = x - cx;
            if (dy * dy * rowWeight + dx * dx * colWeight >= limit)
                continue;
            if (!*at(&work, x, y) || *at(dst, x, y))
                continue;
            PointStack stack(mem, stackSize);
            if (!stack.isValid())
                continue; // that component is skipped
            fb_rect box{x, y, x + 1, y + 1};
            auto take = [&](int px, int py) {
                uint8_t *p = at(&work, px, py);
                *at(dst, px, py) = *p;
                *p = 0;
                box.left = std::min(box.left, px);
                box.top = std::min(box.top, py);
                box.right = std::max(box.right, px + 1);
                box.bottom = std::max(box.bottom, py + 1);
                stack.push(px, py);
            };
            // Only the seed has to lie in the ellipse. The flood is bounded by the plane and by
            // the circle already cut into work, so the parts of a component that reach beyond the
            // ellipse and the face rectangle are kept too.
            take(x, y);
            while (!stack.isEmpty()) {
                const Point p = stack.pop();
                const Point next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
                for (const Point &n : next) {
                    if (n.x < 0 || n.x >= work.width || n.y < 0 || n.y >= work.height || !*at(&work, n.x, n.y))
                        continue;
                    // A neighbour passed over for lack of room stays in work, where another pixel
                    // or a later seed can still reach it.
                    if (stack.freeEntries() <= 4)
                        continue;
                    take(n.x, n.y);
                }
            }
            fb_rect joined;
            const fb_rect current{dst->left, dst->top, dst->right, dst->bottom};
            fb_rect_union(&joined, &current, &box);
            dst->left = joined.left;
            dst->top = joined.top;
            dst->right = joined.right;
            dst->bottom = joined.bottom;
        }
    }
    fb_mask_free(mem, &work);
    return dst->left < dst->right && dst->top < dst->bottom ? FB_OK : FB_ERR_NO_REGION;
}

int fb_mask_grow_blur(void *mem, const fb_mask *src, fb_mask *dst, int window)
{
    if (!src || !dst)
        return FB_ERR_NULL;
    if (src != dst)
        fb_mask_copy(src, dst); // a size mismatch keeps dst's own pixels and rectangle
    // The blur spreads values by about half a window, so the rectangle is widened first to hold
    // the fall-off. With window 9, columns 2 to 10 become -2 to 14, and the clamp makes that 0 to
    // 14.
    const int grow = window / 2;
    fb_rect r{dst->left - grow, dst->top - grow, dst->right + grow, dst->bottom + grow};
    fb_rect_clamp(&r, 0, 0, dst->width, dst->height);
    dst->left = r.left;
    dst->top = r.top;
    dst->right = r.right;
    dst->bottom = r.bottom;
    if (r.right <= r.left || r.bottom <= r.top)
        return FB_OK;
    // Source and destination are the same samples, so the filter runs in place.
    uint8_t *origin = at(dst, r.left, r.top);
    return fb_box_filter(mem, origin, dst->pitch, FB_SAMPLE_U8, origin, dst->pitch, FB_SAMPLE_U8, r.right - r.left,
                         r.bottom - r.top, window);
}

void fb_rect_clamp(fb_rect *r, int left, int top, int right, int bottom)
{
    if (!r)
        return;
    // A rectangle wholly outside comes back inverted: 120 to 130 clamped to 0 to 100 gives left
    // 120 and right 100. Callers must test for right <= left.
    r->left = std::max(r->left, left);
    r->top = std::max(r->top, top);
    r->right = std::min(r->right, right);
    r->bottom = std::min(r->bottom, bottom);
}

void fb_rect_union(fb_rect *out, const fb_rect *a, const fb_rect *b)
{
    if (!out || !a || !b)
        return;
    // Built in a local first, so out may be the same rectangle as a or b. Empty inputs are not
    // ignored; their corners count as well.
    const fb_rect r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    *out = r;
}
