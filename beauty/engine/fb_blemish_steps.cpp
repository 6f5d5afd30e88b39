/*
 * Provides the plane passes that turn edge and spot-score planes into the candidate map. Pixel
 * values carry the state from pass to pass: growing writes 0 for spots, the blob filter turns 0
 * into 90 or 255, the skin filter turns 90 into 100 or 255, and the final map keeps only 100 as a
 * candidate. The edge filter separately leaves 1 on the edges that the final map excludes. The
 * passes therefore have to run in that order, with the nose mask before the final map. The fills
 * borrow the caller's point buffer as their stack, so its capacity limits how much of a component
 * is seen.
 */
#include "fb_blemish_steps.h"

#include "fb_blemish_fill.h"
#include "fb_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

const int32_t fb_blemish_roundness[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332,
                                          28107, 31767, 35302, 38708, 41980, 45117, 48119,
                                          50987, 53723, 56331, 58815, 61179, 63429, 65503};

namespace {

inline uint8_t *row(const fb_mask *m, int y) { return m->data + ptrdiff_t(y) * m->pitch; }

inline int roundnessOf(int bw, int bh)
{
    // The table is read in twentieths of the short side over the long one: 5 × 9 gives index 11
    // and 41980, about 0.64 in 16.16. A square gives nearly 1.
    const int lo = std::min(bw, bh), hi = std::max(bw, bh);
    return hi > 0 ? fb_blemish_roundness[std::clamp(20 * lo / hi, 0, 20)] : 0;
}

struct Component
{
    int n = 0;
    int bw = 0;
    int bh = 0;
    fb_rect box{}; // absolute, right and bottom one past
};

Component fill(fb_mask *m, fk_point *buffer, int capacity, int value, int newValue, int x, int y)
{
    Component c;
    fb_rect rel{};
    c.n = fb_flood_fill(m->data, m->pitch, m->width, m->height, buffer, capacity, nullptr, value, newValue, &rel, x, y);
    c.bw = rel.right - rel.left;
    c.bh = rel.bottom - rel.top;
    c.box = fb_rect{x + rel.left, y + rel.top, x + rel.right, y + rel.bottom};
    return c;
}

} // namespace

int fb_blemish_orientation(const fb_blemish_points *points)
{
    if (!points || !points->points || points->count < FB_BLEMISH_KEYPOINTS)
        return FK_ORIENT_UPRIGHT;
    const fk_point *p = points->points;
    const int64_t e1x = (int64_t(p[0].x) + p[1].x) / 2, e1y = (int64_t(p[0].y) + p[1].y) / 2;
    const int64_t e2x = (int64_t(p[2].x) + p[3].x) / 2, e2y = (int64_t(p[2].y) + p[3].y) / 2;
    const int64_t dx = e2x - e1x, dy = e2y - e1y;
    // The eye centres differ more in y than in x, so the face lies on its side. An exact diagonal
    // counts as upright or upside down.
    if (std::llabs(dx) < std::llabs(dy))
        // Second eye above the first: the face is turned with its chin to the right.
        return e2y <= e1y ? FK_ORIENT_90 : FK_ORIENT_270;
    return e1x < e2x ? FK_ORIENT_UPRIGHT : FK_ORIENT_180;
}

void fb_blemish_central_zone(int width, int height, int code, fb_rect *out)
{
    if (!out)
        return;
    // The zone is the middle half across the face and the quarter just past the centre towards the
    // chin. An upright 400 × 400 area gives columns 100 to 299 and rows 200 to 299.
    switch (code) {
    case FK_ORIENT_90:
        *out = fb_rect{width / 2, height / 4, width * 3 / 4, height * 3 / 4};
        break;
    case FK_ORIENT_270:
        *out = fb_rect{width / 4, height / 4, width / 2, height * 3 / 4};
        break;
    case FK_ORIENT_180:
        *out = fb_rect{width / 4, height / 4, width * 3 / 4, height / 2};
        break;
    default:
        *out = fb_rect{width / 4, height / 2, width * 3 / 4, height * 3 / 4};
        break;
    }
}

void fb_edge_filter(fb_mask *edges, const fb_rect *zone, fk_point *buffer, int capacity)
{
    if (!edges || !edges->data || !zone || !buffer)
        return;
    for (int y = 0; y < edges->height; ++y)
        for (int x = 0; x < edges->width; ++x) {
            if (row(edges, y)[x] != 2)
                continue;
            // The first pixel met in scan order, on the component's top row, decides the zone for
            // the whole component.
            const bool central = fb_blemish_in_zone(zone, x, y);
            const int minimum = central ? 15 : 30;
            const int64_t shapeLimit = int64_t(central ? 55 : 50) * 65536;
            const Component c = fill(edges, buffer, capacity, 2, 1, x, y);
            bool keep = c.n >= minimum;
            // Small boxes must also be sparse, since a compact shape is more likely a spot than a
            // line. In the zone, 20 pixels in 5 × 5 score 48 + 40 = 88 and are dropped; outside
            // it, 30 pixels in 14 × 14 score about 49 and stay.
            if (keep && c.bh <= 14 && c.bw <= 14) {
                const int64_t shape =
                    int64_t(c.n) * 60 * 65536 / (int64_t(c.bw) * c.bh) + 40 * int64_t(roundnessOf(c.bw, c.bh));
                keep = shape <= shapeLimit;
            }
            // The second fill starts at the same seed and finds the component by its new value 1,
            // so the plane must not contain 1 before this pass.
            if (!keep)
                fill(edges, buffer, capacity, 1, 255, x, y);
        }
}

int fb_seed_grow(void *mem, fb_mask *map, fk_point *buffer, int capacity)
{
    if (!map || !map->data || !buffer)
        return FB_ERR_NULL;
    const int w = map->width, h = map->height;
    if (w < 1 || h < 1)
        return FB_OK;
    struct Seed
    {
        int x, y, v;
    };
    std::vector<Seed> seeds;
    try {
        // Reserving all 1024 places here keeps the later push_back calls, which are outside the
        // try block, from allocating.
        seeds.reserve(1024);
    } catch (...) {
        return FB_ERR_MEMORY;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t *r = row(map, y);
        for (int x = 0; x < w; ++x) {
            const int v = r[x];
            // The border is cleared as well, so the neighbour reads below stay inside the plane.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || v < 133) {
                r[x] = 128;
                continue;
            }
            // Equal neighbours are allowed, so a flat peak can give several seeds; growing the
            // first normally uses up the others. Beyond 1024 seeds, later ones in scan order are
            // not taken.
            if (v > 148 && seeds.size() < 1024 && v >= r[x - 1] && v >= r[x + 1] && v >= row(map, y - 1)[x] &&
                v >= row(map, y + 1)[x])
                seeds.push_back(Seed{x, y, v});
        }
    }
    // The strongest peaks grow first and absorb weaker ones nearby; the stable sort keeps scan
    // order among equals.
    std::stable_sort(seeds.begin(), seeds.end(), [](const Seed &a, const Seed &b) { return a.v > b.v; });

    // The growth fills by threshold, and every waiting mark would pass it: pending
    // pixels are marked apart.
    fb_mask visited{};
    if (fb_mask_alloc(mem, &visited, w, h) != FB_OK)
        return FB_ERR_MEMORY;
    const int64_t limit = int64_t(capacity) - 4;
    for (const Seed &s : seeds) {
        // The threshold falls from about 80% of the peak to about 71% as the peak rises. A peak of
        // 202 gives factor 192 and threshold 152, a peak of 255 gives 181, and a peak of 149 would
        // give 119 and is raised to 133.
        const int factor = ((80 - ((s.v - 148) * 10) / 108) * 256 + 50) / 100;
        const int threshold = std::max(133, (s.v * factor + 128) >> 8);
        // A seed already absorbed by a stronger one now holds 0 and fails the threshold.
        if (row(map, s.y)[s.x] < threshold || row(&visited, s.y)[s.x])
            continue;
        int64_t waiting = 0;
        auto take = [&](int x, int y) {
            if (waiting >= limit || row(&visited, y)[x] || row(map, y)[x] < threshold)
                return;
            // Marking a pixel when it is pushed, not when it is popped, puts it on the stack at
            // most once.
            row(&visited, y)[x] = 1;
            buffer[waiting++] = fk_point{x, y};
        };
        take(s.x, s.y);
        while (waiting > 0) {
            const fk_point p = buffer[--waiting];
            row(map, p.y)[p.x] = 0;
            if (p.x > 0)
                take(p.x - 1, p.y);
            if (p.x + 1 < w)
                take(p.x + 1, p.y);
            if (p.y > 0)
                take(p.x, p.y - 1);
            if (p.y + 1 < h)
                take(p.x, p.y + 1);
        }
    }
    fb_mask_free(mem, &visited);
    return FB_OK;
}

void fb_blob_filter(fb_mask *map, const fb_rect *zone, int64_t sizeLimit, fk_point *buffer, int capacity)
{
    if (!map || !map->data || !zone || !buffer)
        return;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            if (row(map, y)[x] != 0)
                continue;
            const int64_t limit = fb_blemish_in_zone(zone, x, y) ? sizeLimit / 2 : sizeLimit;
            const Component c = fill(map, buffer, capacity, 0, 90, x, y);
            bool keep = c.n > 2 && c.n <= limit && c.bh <= 9 && c.bw <= 9;
            if (keep) {
                // Here compact shapes are kept, the reverse of the edge filter. Nine pixels in a 2
                // × 8 box score 28.1 + 15.6 = 43.7 and are dropped; five in a 3 × 3 box score
                // about 77.7 and stay.
                const int64_t shape =
                    int64_t(c.n) * 50 * 65536 / (int64_t(c.bw) * c.bh) + 50 * int64_t(roundnessOf(c.bw, c.bh));
                keep = shape >= int64_t(50) * 65536;
            }
            if (!keep)
                fill(map, buffer, capacity, 90, 255, x, y);
        }
}

void fb_nose_bridge(fb_mask *map, const fk_point *p1, const fk_point *p2, const fk_point *n)
{
    if (!map || !map->data || !p1 || !p2 || !n)
        return;
    using Wide = __int128;
    const int64_t ex = int64_t(p1->x) - p2->x, ey = int64_t(p1->y) - p2->y;
    const Wide Z = Wide(ex) * ex + Wide(ey) * ey;
    int64_t j = int64_t(std::sqrt(double(Z)));
    // The double root can be off by one for large Z, so both loops correct it to the exact integer
    // part.
    while (Wide(j) * j > Z)
        --j;
    while (Wide(j + 1) * (j + 1) <= Z)
        ++j;
    const int64_t k = j > 5 ? 6 : (j + 1) / 2;
    const int64_t A = int64_t(p2->y) - p1->y, B = int64_t(p2->x) - p1->x;
    const Wide C = Wide(p1->y) * p2->x - Wide(p1->x) * p2->y;
    // Zero on the line through p1 and p2; elsewhere the signed distance from it times the length
    // of p1 to p2.
    auto line = [&](int64_t x, int64_t y) { return Wide(A) * x - Wide(B) * y + C; };
    // The band around the line is as wide as the signed distance of n less k. With p1 (0,0), p2
    // (40,0) and n (20,30), G is -1200 - 240 = -1440, which reaches 36 pixels from the line;
    // swapping p1 and p2 gives 24, so their order matters.
    const Wide G = line(n->x, n->y) - Wide(j) * k;
    const Wide G2 = G * G;
    const int64_t reach = j / 2 + 1;
    const int x0 = int(std::max<int64_t>(0, n->x - reach)), x1 = int(std::min<int64_t>(map->width - 1, n->x + reach));
    const int y0 = int(std::max<int64_t>(0, n->y - reach)), y1 = int(std::min<int64_t>(map->height - 1, n->y + reach));
    for (int y = y0; y <= y1; ++y) {
        uint8_t *r = row(map, y);
        for (int x = x0; x <= x1; ++x) {
            const Wide dx = x - Wide(n->x), dy = y - Wide(n->y);
            // Only pixels within half the p1 to p2 distance of n are cleared; comparing four times
            // the square avoids a root.
            if (4 * (dx * dx + dy * dy) > Z)
                continue;
            const Wide L = line(x, y);
            if (L * L <= G2)
                r[x] = 128;
        }
    }
}

void fb_skin_cover_filter(fb_mask *map, const fb_mask *skin, fk_point *buffer, int capacity)
{
    if (!map || !map->data || !skin || !skin->data || !buffer)
        return;
    // The component is first marked with a value no other pixel holds, so that its
    // box can be scanned for it.
    constexpr int kMark = 101;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            if (row(map, y)[x] != 90)
                continue;
            const Component c = fill(map, buffer, capacity, 90, kMark, x, y);
            int64_t uncovered = 0;
            for (int yy = c.box.top; yy < c.box.bottom; ++yy)
                for (int xx = c.box.left; xx < c.box.right; ++xx)
                    if (row(map, yy)[xx] == kMark && row(skin, yy)[xx] == 0)
                        ++uncovered;
            // More than half of the component must lie off the skin to drop it: of 10 pixels, 5
            // uncovered keep it and 6 drop it.
            const uint8_t to = 50 * int64_t(c.n) < 100 * uncovered ? 255 : FB_BLEMISH_CANDIDATE;
            for (int yy = c.box.top; yy < c.box.bottom; ++yy)
                for (int xx = c.box.left; xx < c.box.right; ++xx)
                    if (row(map, yy)[xx] == kMark)
                        row(map, yy)[xx] = to;
        }
}

void fb_blemish_final_map(fb_mask *map, const fb_mask *skin, const fb_mask *edges)
{
    if (!map || !map->data || !skin || !skin->data || !edges || !edges->data)
        return;
    for (int y = 0; y < map->height; ++y) {
        uint8_t *m = row(map, y);
        const uint8_t *s = row(skin, y), *e = row(edges, y);
        for (int x = 0; x < map->width; ++x) {
            // Exclusion is tested first, so it overrides a candidate. Leftover values such as 128
            // become free skin below. Both other masks must cover at least the map's size.
            if (s[x] == 0 || e[x] == 1)
                m[x] = FB_BLEMISH_EXCLUDED;
            else if (m[x] != FB_BLEMISH_CANDIDATE)
                m[x] = FB_BLEMISH_FREE;
        }
    }
}
