/*
 * Turns one face outline into a skin mask by drawing a soft prior, sampling skin-coloured seeds
 * under it and flooding outwards from them. The prior is a plane of growth permission: 0 bars a
 * pixel, 255 marks the face polygon, and values between scale how easily a pixel is taken. Growth
 * reads colours from a Y, Cb, Cr copy and writes to the output, which must already hold the
 * polygon because its 255 pixels stop the flood. Seeds are ranked by distance to their mean colour
 * before growing, since rank sets strength. The exported functions turn exceptions from the
 * vectors into FRA_E_NOMEM.
 */
#include "fra_skingrow.h"

#include "fra_crop.h"
#include "fra_input.h"
#include "fra_math.h"
#include "fra_morph.h"
#include "fra_shapes.h"

#include <cstring>
#include <vector>

namespace {

// Owns the converted colour copy, so each early return in grow releases it. Copying is deleted
// because two owners would free the same planes.
struct Ycc
{
    void *mem;
    fra_input rec{};
    explicit Ycc(void *m) : mem(m) {}
    ~Ycc() { fra_input_free(mem, &rec); }
    Ycc(const Ycc &) = delete;
    Ycc &operator=(const Ycc &) = delete;
};

struct Plane
{
    void *mem;
    fra_mask m{};
    explicit Plane(void *p) : mem(p) {}
    ~Plane() { fra_mask_free(mem, &m); }
    Plane(const Plane &) = delete;
    Plane &operator=(const Plane &) = delete;
    uint8_t *row(int y) { return m.data + size_t(y) * m.pitch; }
};

// 16-bit coordinates keep a stack entry at four bytes; grow refuses sides above 32767 so that each
// pixel position fits.
struct Pos
{
    int16_t x;
    int16_t y;
};

struct Seed
{
    Pos pos;
    uint32_t colour; // Y << 16 | Cb << 8 | Cr
    uint8_t weight;  // the prior's value at the seed
    // Set in step 9 to the colour distance from the mean times 200 / (weight + 1), so a strong
    // prior ranks a seed nearer: a colour distance of 100 becomes 78 at weight 255 but 400 at
    // weight 49.
    int32_t dist;
};

int clampTo(int64_t v, int lo, int hi) { return int(v < lo ? lo : v > hi ? hi : v); }

// Saturates first, because converting a float outside the int range is undefined behaviour.
int truncf32(float v)
{
    return v >= 2147483520.0f ? INT32_MAX : v <= -2147483520.0f ? INT32_MIN : static_cast<int>(v);
}

// Floor division for the seed grid steps (the rectangle may be inverted).
int floorDiv(int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// Step 6: a band of 180 beside the prior's 255 pixels, written into a copy.
void markBand(const fra_mask &P, fra_mask &band, int b)
{
    const int w = P.width, h = P.height;
    const auto p = [&P](int x, int y) { return P.data[size_t(y) * P.pitch + x]; };
    uint8_t *out = band.data;
    const auto at = [out, &band](int x, int y) -> uint8_t & { return out[size_t(y) * band.pitch + x]; };
    // The inset of b keeps x - k, x + k, y - k and y + k inside the plane; the frame left out is
    // handled by the second pass.
    for (int y = b; y < h - b; ++y)
        for (int x = b; x < w - b; ++x) {
            if (p(x, y) == 255)
                continue;
            bool beside = false;
            for (int k = 1; k <= b && !beside; ++k)
                beside = p(x - k, y) == 255 || p(x + k, y) == 255;
            // A 255 pixel to the left or right sets 180 outright, even over a higher prior, while
            // one above or below can only raise the value: a prior of 230 drops to 180 in the
            // first case and stays 230 in the second.
            if (beside) {
                at(x, y) = 180;
                continue;
            }
            bool across = false;
            for (int k = 1; k <= b && !across; ++k)
                across = p(x, y - k) == 255 || p(x, y + k) == 255;
            if (across && at(x, y) < 180)
                at(x, y) = 180;
        }
    // Frame pixels with a zero prior look at a single pixel exactly b steps inwards. The extra
    // bounds tests matter on planes narrower or lower than the band.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (p(x, y) != 0)
                continue;
            if ((x < b && x + b < w && p(x + b, y) == 255) || (x >= w - b && x - b >= 0 && p(x - b, y) == 255) ||
                (y < b && y + b < h && p(x, y + b) == 255) || (y >= h - b && y - b >= 0 && p(x, y - b) == 255))
                at(x, y) = 180;
        }
}

// Steps 2 to 6: the forehead and chin priors limited by the table, the shrunk
// polygon in the output, their maximum and the band, into P.
int skinPrior(void *mem, const fra_input *tagged, const fra_face_rec *face, fra_mask *out, fra_mask *Pm)
{
    const int w = tagged->width, h = tagged->height;
    int status = FRA_OK;
    fra_image pimg;
    fra_image_view_of_mask(&pimg, Pm);
    const auto prow = [Pm](int y) { return Pm->data + size_t(y) * Pm->pitch; };
    const int32_t *pt = face->points;
    const int j0x = pt[0], j0y = pt[1], cx = pt[6], cy = pt[7], j1x = pt[12], j1y = pt[13];
    // The midpoint of the jaw ends anchors both priors. The forehead apex lies opposite the chin
    // at 85 % of its distance, and the axis ends move outwards by a seventh of the jaw: with jaw
    // ends at x 100 and 240 they become 80 and 260, and with the midpoint at y 200 and the chin at
    // 300 the apex is at y 115.
    const int64_t mx = (int64_t(j0x) + j1x) / 2, my = (int64_t(j0y) + j1y) / 2;

    // 2. Forehead prior.
    const int32_t axes[6] = {int32_t(j0x + (j0x - j1x) / 7),
                             int32_t(j0y + (j0y - j1y) / 7),
                             truncf32(float(mx) + 0.85f * float(mx - cx)),
                             truncf32(float(my) + 0.85f * float(my - cy)),
                             int32_t(j1x + (j1x - j0x) / 7),
                             int32_t(j1y + (j1y - j0y) / 7)};
    fra_rect box{};
    status = fra_draw_half_ellipse_falloff(&pimg, axes, 250, &box);
    if (status != FRA_OK)
        return status;
    // The forehead has to be limited before the chin disk is drawn, as the disk overwrites what it
    // covers. Strength 40 of 256 pulls gently towards the table, whereas the chin's 128 goes
    // halfway.
    status = fra_skin_table_limit(tagged, &box, 40, &pimg);
    if (status != FRA_OK)
        return status;

    // 3. Chin prior.
    const int64_t jdx = int64_t(j0x) - j1x, jdy = int64_t(j0y) - j1y;
    // Capped before narrowing to int, so a very wide jaw cannot overflow the argument of the root.
    const int64_t jd2 = jdx * jdx + jdy * jdy;
    const int r = truncf32(0.7f * float(fra_isqrt(jd2 > INT32_MAX ? INT32_MAX : int(jd2))));
    const int32_t centre[2] = {truncf32(float(cx) + 0.3f * float(cx - mx)),
                               truncf32(float(cy) + 0.3f * float(cy - my))};
    const int32_t chin[2] = {cx, cy};
    // The disk's centre lies beyond the chin by 30 % of the midpoint-to-chin distance, but the
    // fall-off is measured from the chin itself, so the value peaks at 200 there.
    status = fra_draw_disk_falloff(&pimg, centre, chin, r, 200);
    if (status != FRA_OK)
        return status;
    const fra_rect disk{clampTo(int64_t(centre[0]) - r, 0, w - 1), clampTo(int64_t(centre[1]) - r, 0, h - 1),
                        clampTo(int64_t(centre[0]) + r, 0, w), clampTo(int64_t(centre[1]) + r, 0, h)};
    status = fra_skin_table_limit(tagged, &disk, 128, &pimg);
    if (status != FRA_OK)
        return status;

    // 4. The polygon shrunk to 90 % about its centroid, filled into the output.
    const int n = face->count;
    int64_t sumX = 0, sumY = 0;
    int minX = pt[0], minY = pt[1], maxX = pt[0], maxY = pt[1];
    for (int k = 0; k < n; ++k) {
        sumX += pt[2 * k];
        sumY += pt[2 * k + 1];
        minX = pt[2 * k] < minX ? pt[2 * k] : minX;
        maxX = pt[2 * k] > maxX ? pt[2 * k] : maxX;
        minY = pt[2 * k + 1] < minY ? pt[2 * k + 1] : minY;
        maxY = pt[2 * k + 1] > maxY ? pt[2 * k + 1] : maxY;
    }
    // Mean of the vertices, not the centroid of the area. Both callers have checked for at least 7
    // points, so n is not zero.
    const int64_t gx = sumX / n, gy = sumY / n;
    std::vector<int32_t> shrunk(size_t(n) * 2);
    for (int k = 0; k < n; ++k) {
        // Each offset from the centroid is scaled and truncated towards zero: with gx 180, a point
        // at x 100 moves to 180 - 72 = 108.
        shrunk[2 * k] = int32_t(gx + truncf32(0.9f * float(pt[2 * k] - gx)));
        shrunk[2 * k + 1] = int32_t(gy + truncf32(0.9f * float(pt[2 * k + 1] - gy)));
    }
    // Bounds of the unshrunk outline, clamped to the plane because fra_fill_polygon leaves that
    // duty to its caller.
    const fra_rect clip{clampTo(minX, 0, w), clampTo(minY, 0, h), clampTo(maxX, 0, w), clampTo(maxY, 0, h)};
    status = fra_fill_polygon(mem, out->data, out->pitch, &clip, shrunk.data(), n, 255);
    if (status != FRA_OK)
        return status;

    // 5. P = max(P, output).
    for (int y = 0; y < h; ++y) {
        const uint8_t *o = out->data + size_t(y) * out->pitch;
        uint8_t *p = prow(y);
        for (int x = 0; x < w; ++x)
            p[x] = o[x] > p[x] ? o[x] : p[x];
    }

    // 6. Band.
    {
        // A width of 100 gives a band of 5; below 80 it is 3 and from 140 on it is 7.
        int b = w / 20;
        b = b < 3 ? 3 : b > 7 ? 7 : b;
        Plane band(mem);
        status = fra_mask_create(mem, &band.m, w, h);
        if (status != FRA_OK)
            return status;
        for (int y = 0; y < h; ++y)
            std::memcpy(band.row(y), prow(y), size_t(w));
        markBand(*Pm, band.m, b);
        for (int y = 0; y < h; ++y)
            std::memcpy(prow(y), band.row(y), size_t(w));
    }

    return FRA_OK;
}

int grow(void *mem, const fra_input *work, const fra_face_rec *face, fra_mask *out)
{
    if (!work || !face || !out || !out->data || !face->points)
        return FRA_E_ARG;
    // The prior reads points 0, 3 and 6, that is up to pt[13].
    if (face->count < 7)
        return FRA_E_ARG;
    const int w = work->width, h = work->height;
    if (w < 1 || h < 1 || w > 32767 || h > 32767 || out->width != w || out->height != h || out->pitch < w)
        return FRA_E_ARG;

    // 1. Seeds, the Y, Cb, Cr copy and its tagged view, the prior.
    std::vector<Seed> seeds;
    seeds.reserve(FRA_SKIN_SEEDS);
    Ycc ycc(mem);
    int status = fra_input_alloc(mem, &ycc.rec, FRA_FORMAT_YCBCR24, w, h);
    if (status != FRA_OK)
        return status;
    status = fra_input_convert(work, &ycc.rec);
    if (status != FRA_OK)
        return status;
    // A shallow copy that shares the planes of ycc.rec under the format fra_skin_table_limit
    // demands. It must not be freed, since ycc owns the pixels.
    fra_input tagged = ycc.rec;
    tagged.format = FRA_FORMAT_YCBCR_TAGGED;
    for (int y = 0; y < h; ++y)
        std::memset(out->data + size_t(y) * out->pitch, 0, size_t(w));
    Plane P(mem);
    status = fra_mask_create(mem, &P.m, w, h);
    if (status != FRA_OK)
        return status;
    // The shapes write just the pixels they cover, so the rest must start at 0 to bar growth
    // there.
    fra_mask_fill(&P.m, 0);

    status = skinPrior(mem, &tagged, face, out, &P.m);
    if (status != FRA_OK)
        return status;

    // 7. Seeds on the grid.
    const int sx = floorDiv(int64_t(face->right) - face->left + 15, 16);
    const int sy = floorDiv(int64_t(face->bottom) - face->top + 15, 16);
    // Also requires room for a column between the side margins of two steps: with sx 10, a width
    // of 40 fails and 41 leaves the single column x = 20.
    if (sx < 1 || sy < 1 || int64_t(w) - 2 * int64_t(sx) - w / 2 < 1 || h - h / 2 < 1)
        return FRA_E_SEED_GRID;
    const auto colourAt = [&ycc](int x, int y) {
        return ycc.rec.plane[0] + size_t(y) * ycc.rec.pitch[0] + 3 * size_t(x);
    };
    for (int64_t y = 0; y < h; y += sy)
        for (int64_t x = 2 * int64_t(sx); x < int64_t(w) - 2 * int64_t(sx); x += sx) {
            const uint8_t p = P.row(int(y))[x];
            const uint8_t *c = colourAt(int(x), int(y));
            // The grid spans the image rather than the face rectangle, so the zero prior is what
            // keeps seeds near the face. Polygon pixels (255) do qualify: they shape the mean
            // colour although they cannot grow.
            if (p == 0 || c[1] < 75 || c[1] > 140 || c[2] < 127 || c[2] > 189 || c[0] < 32 || c[1] > c[2])
                continue;
            if (seeds.size() < size_t(FRA_SKIN_SEEDS))
                seeds.push_back(Seed{{int16_t(x), int16_t(y)}, uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2],
                                     p, 0});
        }
    if (seeds.empty())
        return FRA_E_NO_SEED;

    // 8. Weighted mean colour, over the seeds below Y 230 when they weigh anything.
    int64_t sum[3] = {0, 0, 0}, weights = 0;
    for (const Seed &s : seeds)
        if ((s.colour >> 16) < 230) {
            weights += s.weight;
            for (int k = 0; k < 3; ++k)
                sum[k] += int64_t((s.colour >> (16 - 8 * k)) & 0xff) * s.weight;
        }
    // Each seed weighs at least 1, so this runs just when all seeds have Y 230 or more. The sums
    // are then still zero, and the division below is safe from a zero divisor.
    if (weights == 0)
        for (const Seed &s : seeds) {
            weights += s.weight;
            for (int k = 0; k < 3; ++k)
                sum[k] += int64_t((s.colour >> (16 - 8 * k)) & 0xff) * s.weight;
        }
    const uint32_t mean = uint32_t(sum[0] / weights) << 16 | uint32_t(sum[1] / weights) << 8 |
                          uint32_t(sum[2] / weights);

    // 9. Distances to the mean, selection sort.
    for (Seed &s : seeds)
        s.dist = fra_color_dist_packed(mean, int(s.colour >> 16), int((s.colour >> 8) & 0xff),
                                       int(s.colour & 0xff)) *
                 200 / (s.weight + 1);
    const size_t count = seeds.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < count; ++j)
            if (seeds[j].dist < seeds[best].dist)
                best = j;
        if (best != i)
            std::swap(seeds[i], seeds[best]);
    }

    // 10. The nearest seeds, and the bright ones among the rest of the nearest 90 %.
    const size_t nearest = count * 9 / 10;
    // Stays 0 when no seed is within 600, so the best seed is chosen regardless of its distance. A
    // lone seed gives nearest = 0, skips both loops and is still used.
    size_t last = 0;
    for (size_t i = 0; i < nearest; ++i)
        if (seeds[i].dist <= 600)
            last = i;
    std::vector<Seed> chosen(seeds.begin(), seeds.begin() + ptrdiff_t(last + 1));
    for (size_t i = last + 1; i < nearest; ++i)
        if ((seeds[i].colour >> 16) > 240)
            chosen.push_back(seeds[i]);

    // 11. Growth from each chosen seed.
    const int64_t K = int64_t(chosen.size());
    const int64_t area = int64_t(w) * h;
    std::vector<uint8_t> visited(size_t(area), 0);
    std::vector<Pos> stack;
    stack.reserve(size_t(area));
    int64_t visitedBefore = 0;
    for (int64_t i = 0; i < K; ++i) {
        // The first third of the seeds grows at full strength, then it falls with rank: for K =
        // 30, i = 9 gives 256, i = 19 gives 128 and i = 29 gives 85.
        const int64_t strength = 256 * K / (3 * (i + 1));
        const int s = int(strength < 256 ? strength : 256);
        // Clearing the whole plane is costly, so it is skipped when the last walk ended on its own
        // seed. That one mark then stays set for the next walk.
        if (i == 0 || visitedBefore > 1)
            std::fill(visited.begin(), visited.end(), 0);
        const Seed &seed = chosen[size_t(i)];
        const int ry = int(seed.colour >> 16), rcb = int((seed.colour >> 8) & 0xff), rcr = int(seed.colour & 0xff);
        int64_t visits = 0;
        stack.clear();
        stack.push_back(seed.pos);
        while (!stack.empty()) {
            const Pos q = stack.back();
            stack.pop_back();
            uint8_t &seen = visited[size_t(q.y) * w + q.x];
            // Pixels are marked when popped, not when pushed, so one can be on the stack several
            // times; the repeats end here.
            if (seen)
                continue;
            seen = 1;
            ++visits;
            uint8_t &o = out->data[size_t(q.y) * out->pitch + q.x];
            const int p = P.row(q.y)[q.x];
            // Stops at pixels already strong, outside the prior, or in the polygon, the sole
            // source of 255 in the prior.
            if (o >= 220 || p < 1 || p > 254)
                continue;
            const uint8_t *c = colourAt(q.x, q.y);
            const int d = fra_color_dist(c[0], c[1], c[2], ry, rcb, rcr);
            // With d 20 and prior 180, 235 * 180 / 200 is 211 at full strength and 105 at s = 128.
            // A d above 255 turns v negative and fails the next test.
            const int v = (((255 - d) * p / 200) * s) >> 8;
            // A weaker result neither lowers the pixel nor spreads through it, while an equal one
            // passes on.
            if (v <= 63 || v < o)
                continue;
            o = uint8_t(v < 255 ? v : 255);
            // Keeps room for the four pushes below within the reserved capacity; the pixel keeps
            // its value but its neighbours are not queued from here.
            if (int64_t(stack.size()) >= area - 4)
                continue;
            const auto push = [&](int x, int y) {
                if (!visited[size_t(y) * w + x])
                    stack.push_back(Pos{int16_t(x), int16_t(y)});
            };
            if (q.y + 1 < h)
                push(q.x, q.y + 1);
            if (q.x > 0)
                push(q.x - 1, q.y);
            if (q.x + 1 < w)
                push(q.x + 1, q.y);
            if (q.y > 0)
                push(q.x, q.y - 1);
        }
        visitedBefore = visits;
    }

    // 12. Closing.
    return fra_mask_close_cross(mem, out, 3);
}

} // namespace

extern "C" {

int fra_skin_table_limit(const fra_input *ycc19, const fra_rect *r, int s, fra_image *mask8)
{
    if (!ycc19 || !r || !mask8 || ycc19->format != FRA_FORMAT_YCBCR_TAGGED)
        return FRA_E_ARG;
    const int w = ycc19->width, h = ycc19->height;
    if (mask8->width != w || mask8->height != h)
        return FRA_E_ARG;
    if (w < 1 || h < 1)
        return FRA_OK;
    if (!ycc19->plane[0] || !mask8->data)
        return FRA_E_ARG;
    // Clamping can leave right <= left or bottom <= top, in which case the loops do nothing.
    const int x0 = clampTo(r->left, 0, w - 1), y0 = clampTo(r->top, 0, h - 1);
    const int x1 = clampTo(r->right, 0, w), y1 = clampTo(r->bottom, 0, h);
    for (int y = y0; y < y1; ++y) {
        const uint8_t *c = ycc19->plane[0] + size_t(y) * ycc19->pitch[0];
        uint8_t *m = mask8->data + size_t(y) * mask8->pitch;
        for (int x = x0; x < x1; ++x) {
            const int u = m[x];
            if (u == 0)
                continue;
            const int t = fra_skin_table[fra_skin_table_index(c[3 * x], c[3 * x + 1], c[3 * x + 2])];
            // Lowers the value and never raises it for s in 0..256: with u 200 and t 40, s = 40
            // gives 175 and s = 128 gives 120.
            if (t < u)
                m[x] = uint8_t((s * t + (256 - s) * u) >> 8);
        }
    }
    return FRA_OK;
}

int fra_skin_prior(void *mem, const fra_input *ycc19, const fra_face_rec *face, fra_mask *out, fra_mask *prior)
{
    if (!ycc19 || !face || !out || !prior || !out->data || !prior->data || !face->points || face->count < 7)
        return FRA_E_ARG;
    if (ycc19->format != FRA_FORMAT_YCBCR_TAGGED || out->width != ycc19->width || out->height != ycc19->height ||
        prior->width != ycc19->width || prior->height != ycc19->height)
        return FRA_E_ARG;
    try {
        return skinPrior(mem, ycc19, face, out, prior);
    } catch (...) {
        return FRA_E_NOMEM;
    }
}

int fra_skin_grow(void *mem, const fra_input *work, const fra_face_rec *face, fra_mask *out)
{
    // Unwinding runs the destructors of the local owners, so the planes are released before the
    // code is returned.
    try {
        return grow(mem, work, face, out);
    } catch (...) {
        return FRA_E_NOMEM;
    }
}

} // extern "C"
