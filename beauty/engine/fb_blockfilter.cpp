/*
 * Smooths an 8-bit plane in square blocks, each replaced by a mix of itself and a weighted mean of
 * shifted copies found nearby. A request is first turned into block size, threshold and search
 * radii. The grid loop then reads a strength for each block from the weight plane and hands the
 * block to the filter, which copies the neighbourhood into scratch, scores every shift there,
 * turns scores into weights and writes the blend back. One scratch buffer serves a whole run and
 * is refilled for each block, so blocks influence each other only through the plane itself.
 */
#include "fb_blockfilter.h"

#include "fb_image.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Indexed by scaled cost. Index 0 gives 16, the largest weight the 16-bit accumulator allows for,
// and indices 56 to 63 already give 0, so such candidates drop out just like those past the
// table's end.
const uint8_t kWeights[64] = {16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, //
                              6,  6,  5,  5,  5,  4,  4,  4,  4,  3, 3, 3, 3, 3, 2, 2, //
                              2,  2,  2,  2,  2,  2,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, //
                              1,  1,  1,  1,  1,  1,  1,  1,  0,  0, 0, 0, 0, 0, 0, 0};

// Snapshot rows are kept at a fixed stride so the 8 × 8 kernels see a constant.
constexpr int kSnapStride = 24;
// A window shifted by the full reach must still lie in a snapshot row: 8 + 2 × 8 = 24 samples.
constexpr int kMaxReach = (kSnapStride - 8) / 2; // R + Q
constexpr int kMaxEntries = 96;

// Scratch layout: snapshot, then the candidate list, then the accumulator.
struct Candidate
{
    // Shift of the candidate from the block, in samples. Both stay within the reach of 8, so a
    // signed byte is enough.
    int8_t dx, dy;
    uint8_t weight;
    uint8_t reserved;
    int32_t cost;
};

// 576 bytes of snapshot, 768 of list and 256 of accumulator make 1600. The list starts at 576 and
// the accumulator at 1344, both multiples of 4, so a scratch aligned to 4 bytes keeps their 32-bit
// members aligned.
constexpr int kSnapBytes = kSnapStride * kSnapStride;
constexpr int kListBytes = kMaxEntries * int(sizeof(Candidate));
constexpr int kAccBytes = 64 * int(sizeof(uint32_t));
static_assert(kSnapBytes + kListBytes + kAccBytes <= FB_SMOOTH_SCRATCH_BYTES,
              "the block scratch fits 4096 bytes");

// SAD of two 8 × 8 windows of unsigned samples, both at the snapshot stride.
inline int sadSnap(const uint8_t *a, const uint8_t *b)
{
#if defined(__SSE2__)
    // Rows are taken in pairs, each loaded as exactly 8 bytes, so no sample beyond the window is
    // read. The two 64-bit halves hold separate sums, which are added at the end.
    __m128i sum = _mm_setzero_si128();
    for (int y = 0; y < 8; y += 2) {
        const __m128i ra =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + y * kSnapStride)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + (y + 1) * kSnapStride)));
        const __m128i rb =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + y * kSnapStride)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + (y + 1) * kSnapStride)));
        sum = _mm_add_epi64(sum, _mm_sad_epu8(ra, rb));
    }
    return _mm_cvtsi128_si32(sum) + _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
#else
    int s = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            s += std::abs(int(a[y * kSnapStride + x]) - int(b[y * kSnapStride + x]));
    return s;
#endif
}

// Squaring makes the weight fall off faster as windows differ more. An average difference of 1 per
// sample gives a SAD of 64 and a cost of 64; an average of 10 gives 640 and 6400. The largest SAD,
// 64 × 255 = 16,320, gives 4,161,600, which fits the result.
inline int32_t squaredCost(int sad)
{
    return int32_t((int64_t(sad) * sad) >> 6);
}

// Accumulates weight × sample over the v × v block (row stride v). Samples are
// held unsigned (signed planes biased by 128), so 16 entries of weight ≤ 16 fit
// 16 bits exactly; past that the accumulator is widened.
template <typename Acc, int V> inline void fb_smooth_accumulate(Acc *acc, const uint8_t *block, int weight)
{
    for (int y = 0; y < V; ++y)
        for (int x = 0; x < V; ++x)
            acc[y * V + x] = Acc(acc[y * V + x] + Acc(weight) * Acc(block[y * kSnapStride + x]));
}

// Two entries at once: a second block with its own weight.
template <typename Acc, int V>
inline void fb_smooth_accumulate2(Acc *acc, const uint8_t *a, int wa, const uint8_t *b, int wb)
{
    for (int y = 0; y < V; ++y)
        for (int x = 0; x < V; ++x)
            acc[y * V + x] = Acc(acc[y * V + x] + Acc(wa) * Acc(a[y * kSnapStride + x]) +
                                 Acc(wb) * Acc(b[y * kSnapStride + x]));
}

// Widens count 16-bit entries to 32 bits in place, from the last entry backwards.
inline void fb_acc_widen(void *acc, int count)
{
    const uint16_t *narrow = static_cast<const uint16_t *>(acc);
    uint32_t *wide = static_cast<uint32_t *>(acc);
    for (int i = count - 1; i >= 0; --i)
        wide[i] = narrow[i];
}

inline uint8_t saturateU8(int v)
{
    return uint8_t(std::min(255, std::max(0, v)));
}
// Returns the signed result as its byte pattern, since planes of both kinds are stored through
// uint8_t pointers.
inline uint8_t saturateS8(int v)
{
    return uint8_t(int8_t(std::min(127, std::max(-128, v))));
}

// Writes the blended block: q = ((p - m) × keep + m × 256 + 128) >> 8 with m the
// weighted mean rounded by half the weight sum, truncating toward zero.
template <typename Acc, int V, bool Signed>
inline void fb_smooth_blend(const uint8_t *unfiltered, int weightSum, int keep, uint8_t *dst, int dstPitch,
                            const Acc *acc)
{
    const int half = weightSum / 2;
    // Each biased sample adds 128 × its weight too much, so the whole excess is 128 × weightSum.
    // Samples -3 and 5 with weights 16 and 8 are held as 125 and 133 and sum to 3064; less 3072
    // that leaves -8, the true signed total.
    const int bias = Signed ? 128 * weightSum : 0;
    for (int y = 0; y < V; ++y) {
        uint8_t *row = dst + ptrdiff_t(y) * dstPitch;
        for (int x = 0; x < V; ++x) {
            const int total = int(acc[y * V + x]) - bias;
            const int m = (half + total) / weightSum;
            const int p = int(unfiltered[y * kSnapStride + x]) - (Signed ? 128 : 0);
            // A keep of 256 returns p and a keep of 0 returns m. With p = 100, m = 90 and keep =
            // 64 the sum is 640 + 23,040 + 128 = 23,808, which gives 93: a quarter of the
            // difference survives, rounded to nearest.
            const int q = ((p - m) * keep + m * 256 + 128) >> 8;
            row[x] = Signed ? saturateS8(q) : saturateU8(q);
        }
    }
}

int signOf(int v)
{
    return (v > 0) - (v < 0);
}

// Copies the neighbourhood (side n samples, origin (ox, oy) relative to src) into
// the snapshot, clipped to the readable bounds; signed samples are biased by 128.
void takeSnapshot(const uint8_t *src, int pitch, int ox, int oy, int n, const fb_rect *bounds, bool isSigned,
                  uint8_t *snap)
{
    // Null bounds count as inside, so the clamping branch below can read bounds without a test.
    // Most of its extra cost is avoided when the whole square lies in the buffer, where rows are
    // copied directly.
    const bool inside = !bounds || (ox >= bounds->left && oy >= bounds->top && ox + n <= bounds->right &&
                                    oy + n <= bounds->bottom);
    if (inside) {
        for (int y = 0; y < n; ++y)
            std::memcpy(snap + y * kSnapStride, src + ptrdiff_t(oy + y) * pitch + ox, size_t(n));
    } else {
        for (int y = 0; y < n; ++y) {
            const int sy = std::min(bounds->bottom - 1, std::max(bounds->top, oy + y));
            const uint8_t *row = src + ptrdiff_t(sy) * pitch;
            for (int x = 0; x < n; ++x) {
                const int sx = std::min(bounds->right - 1, std::max(bounds->left, ox + x));
                snap[y * kSnapStride + x] = row[sx];
            }
        }
    }
    // Flipping the top bit adds 128 and keeps the order: -3 is the byte 0xFD and becomes 125.
    // Differences are unchanged, so the unsigned SAD serves signed planes too.
    if (isSigned)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                snap[y * kSnapStride + x] ^= 0x80;
}

template <int V, bool Signed>
void filterBlock(uint8_t *dst, int dstPitch, int Q, int R, int keep, int S, int h, const uint8_t *table,
                 uint8_t *scratch)
{
    // The snapshot must already be filled with a border of r samples around the central 8 × 8
    // window. Cost compares whole 8 × 8 windows even when only the inner 4 × 4 block is written.
    const int r = R + Q;
    uint8_t *snap = scratch;
    Candidate *list = reinterpret_cast<Candidate *>(scratch + kSnapBytes);
    void *acc = scratch + kSnapBytes + kListBytes;

    const uint8_t *window = snap + r * kSnapStride + r;
    auto costAt = [&](int dx, int dy) {
        return squaredCost(sadSnap(window, window + dy * kSnapStride + dx));
    };

    int n = 0;
    auto append = [&](int dx, int dy) {
        list[n].dx = int8_t(dx);
        list[n].dy = int8_t(dy);
        list[n].cost = (dx == 0 && dy == 0) ? 0 : costAt(dx, dy);
        return list[n++].cost;
    };
    // The unshifted block comes first with cost 0, so its index is 0 for any positive S. With
    // kWeights it gets 16, which keeps the weight sum above zero for the division in the blend.
    append(0, 0);
    if (R == 1) {
        // Straight neighbours come before diagonal ones. The choice of the best shift below keeps
        // the first of equal costs, so this order settles ties.
        static const int8_t order[8][2] = {{-1, 0},  {1, 0}, {0, -1}, {0, 1},
                                           {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
        for (const auto &o : order)
            append(o[0], o[1]);
    } else {
        for (int dy = -R; dy <= R; ++dy)
            for (int dx = -R; dx <= R; ++dx)
                if (dx != 0 || dy != 0)
                    append(dx, dy);
    }

    // Refinement walks outward from the cheapest shift on the outer ring of the search. R above 0
    // guarantees that such a ring exists, so best is valid after the loop.
    if (Q > 0 && R > 0) {
        int best = -1;
        for (int e = 1; e < n; ++e)
            if ((std::abs(list[e].dx) == R || std::abs(list[e].dy) == R) &&
                (best < 0 || list[e].cost < list[best].cost))
                best = e;
        int x = list[best].dx, y = list[best].dy;
        for (int step = 0; step < Q; ++step) {
            // Each step moves one ring out and tries three shifts there: straight on and its two
            // neighbours on the ring. From (1, 0) these are (2, 0), (2, -1) and (2, 1); from (1,
            // 1) they are (2, 2), (1, 2) and (2, 1). As every step uses a new ring, no shift is
            // listed twice and none passes R + Q.
            const int ox = x + signOf(x), oy = y + signOf(y);
            int ax, ay, bx, by;
            if (std::abs(oy) < std::abs(ox)) {
                ax = ox;
                ay = oy - 1;
                bx = ox;
                by = oy + 1;
            } else if (std::abs(ox) < std::abs(oy)) {
                ax = ox - 1;
                ay = oy;
                bx = ox + 1;
                by = oy;
            } else {
                ax = ox >= 0 ? ox - 1 : ox + 1;
                ay = oy;
                bx = ox;
                by = oy >= 0 ? oy - 1 : oy + 1;
            }
            const int co = append(ox, oy);
            const int ca = append(ax, ay);
            const int cb = append(bx, by);
            x = ox;
            y = oy;
            // The cheapest of the three is the start of the next step. On equal costs straight on
            // wins over both neighbours, and the first neighbour wins over the second.
            if (ca < co) {
                x = ax;
                y = ay;
            }
            if (cb < co && cb < ca) {
                x = bx;
                y = by;
            }
        }
    }

    int weightSum = 0;
    int taking = 0;
    for (int e = 0; e < n; ++e) {
        // The index must be tested before the lookup, since a large cost or a small S can give a
        // value far beyond the table.
        const int index = fb_smooth_weight_index(h, S, list[e].cost);
        const uint8_t w = index < 64 ? table[index] : 0;
        list[e].weight = w;
        if (w) {
            weightSum += w;
            ++taking;
        }
    }

    // A 4 × 4 block sits 2 samples inside the 8 × 8 window; an 8 × 8 block coincides with it.
    const int bo = r + (8 - V) / 2; // block origin in the snapshot
    const uint8_t *block = snap + bo * kSnapStride + bo;
    uint16_t *acc16 = static_cast<uint16_t *>(acc);
    uint32_t *acc32 = static_cast<uint32_t *>(acc);
    std::memset(acc16, 0, sizeof(uint16_t) * V * V);
    int counted = 0;
    int e = 0;
    // Up to 16 entries in 16 bits, in pairs where possible.
    int pending = -1;
    // Only entries with a weight count towards the 16, and e stays at the first entry not yet
    // looked at, from which the 32-bit loop continues.
    for (; e < n && counted < 16; ++e) {
        if (!list[e].weight)
            continue;
        ++counted;
        if (pending < 0) {
            pending = e;
            continue;
        }
        const Candidate &a = list[pending], &b = list[e];
        fb_smooth_accumulate2<uint16_t, V>(acc16, block + a.dy * kSnapStride + a.dx, a.weight,
                                           block + b.dy * kSnapStride + b.dx, b.weight);
        pending = -1;
    }
    // An odd number of weighted entries leaves one without a partner.
    if (pending >= 0) {
        const Candidate &a = list[pending];
        fb_smooth_accumulate<uint16_t, V>(acc16, block + a.dy * kSnapStride + a.dx, a.weight);
    }
    // At most 16 weighted entries means that the loop above has added them all. The narrow search
    // lists 9 + 3 × 2 = 15 and so ends here; the wide one lists 49 and may go on.
    if (taking <= 16) {
        fb_smooth_blend<uint16_t, V, Signed>(block, weightSum, keep, dst, dstPitch, acc16);
        return;
    }
    fb_acc_widen(acc, V * V);
    for (; e < n; ++e) {
        if (!list[e].weight)
            continue;
        const Candidate &a = list[e];
        fb_smooth_accumulate<uint32_t, V>(acc32, block + a.dy * kSnapStride + a.dx, a.weight);
    }
    fb_smooth_blend<uint32_t, V, Signed>(block, weightSum, keep, dst, dstPitch, acc32);
}

// Rounds down for sizes that are no power of two (6 gives 2) and returns 0 for 1 or less.
int floorLog2(int v)
{
    int s = 0;
    while (v > 1) {
        v >>= 1;
        ++s;
    }
    return s;
}

} // namespace

int fb_smooth_weights_table(void *, fb_weight_table *out)
{
    if (!out)
        return FB_ERR_NULL;
    // The handle points at static data, so there is nothing to free and releasing only clears it.
    out->data = kWeights;
    out->length = 64;
    return FB_OK;
}

void fb_smooth_weights_release(void *, fb_weight_table *table)
{
    if (!table)
        return;
    table->data = nullptr;
    table->length = 0;
}

int fb_smooth_weight_index(int h, int S, int cost)
{
    // The scale c falls as S grows, so a higher S smooths more. With h = 40 and cost 6400, S = 128
    // gives c = 80, index 31 and weight 2, while S = 255 gives c = 40, index 16 and weight 6.
    if (S <= 0)
        return INT32_MAX;
    // c × cost needs 64 bits: c reaches 40,960 for S = 1 and h = 160.
    const uint64_t c = (uint64_t(uint32_t(std::max(0, h))) * 256u + uint64_t(S) / 2u) / uint64_t(S);
    const uint64_t index = (c * uint64_t(uint32_t(std::max(0, cost))) + 8192u) >> 14;
    return index > uint64_t(INT32_MAX) ? INT32_MAX : int(index);
}

// Returns the squared and scaled cost, not the plain sum, on the same scale as the filter's own
// costs. Null pointers also give 0, which cannot be told from a perfect match.
int fb_block_sad(const uint8_t *a, int pitchA, const uint8_t *b, int pitchB, uint32_t type)
{
    if (!a || !b || (type != FB_SAMPLE_U8 && type != FB_SAMPLE_S8))
        return 0;
    const bool isSigned = type == FB_SAMPLE_S8;
    int sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t pa = a[ptrdiff_t(y) * pitchA + x], pb = b[ptrdiff_t(y) * pitchB + x];
            sum += isSigned ? std::abs(int(int8_t(pa)) - int(int8_t(pb))) : std::abs(int(pa) - int(pb));
        }
    return squaredCost(sum);
}

int fb_smooth_derive(const fb_smooth_level *request, fb_smooth_params *out)
{
    if (!request || !out)
        return FB_ERR_NULL;
    if (!(request->flags & FB_SMOOTH_ENABLE))
        return FB_ERR_SMOOTH_FLAGS;
    const int i = request->level;
    const bool narrow = (request->flags & FB_SMOOTH_NARROW) != 0;
    int h, v;
    // On plane 0 the wide threshold grows with coarser levels: 40 up to level 3, then 80, 120 and
    // 160 for levels 4, 5 and 6. The other planes stay at 40 or less.
    if (request->plane == 0) {
        if (i <= 1) {
            h = narrow ? 20 : 40;
            v = 8;
        } else if (i <= 3) {
            h = 40;
            v = 4;
        } else {
            h = narrow ? 40 : 40 * (i - 2);
            v = 4;
        }
    } else {
        if (i == 0) {
            h = 20;
            v = 8;
        } else if (i == 1) {
            h = narrow ? 20 : 40;
            v = 8;
        } else {
            h = 40;
            v = 4;
        }
    }
    out->keep = request->keep;
    out->h = h;
    out->v = v;
    out->flat = 0;
    // Both searches reach 3 samples in total, so they need the same 14 × 14 neighbourhood; the
    // narrow one saves time by scoring fewer shifts.
    out->R = narrow ? 1 : 3;
    out->Q = narrow ? 2 : 0;
    out->coarser = request->coarser;
    return FB_OK;
}

namespace {

// The parameters of a request; *run false when it smooths nothing (keep 256 or no flags).
int derived(const fb_smooth_level *request, fb_smooth_params *params, bool *run)
{
    *run = false;
    if (!request)
        return FB_ERR_NULL;
    // Tested before the flags are checked, so a keep of 256 succeeds even with flags that
    // fb_smooth_derive would refuse.
    if (request->keep == 256 || request->flags == 0)
        return FB_OK;
    const int status = fb_smooth_derive(request, params);
    *run = status == FB_OK;
    return status;
}

} // namespace

int fb_smooth_setup(void *mem, const fb_level *src, const fb_weight_plane *weights,
                    const fb_smooth_level *request, fb_level *dst)
{
    fb_smooth_params params;
    bool run = false;
    const int status = derived(request, &params, &run);
    // params is filled only when run is true. Otherwise the status is returned and dst is not
    // written, even if it is another level than src.
    return run ? fb_smooth_blocks(mem, src, weights, &params, dst) : status;
}

int fb_smooth_setup_grid(void *mem, fb_level *level, const fb_weight_plane *weights,
                         const fb_smooth_level *request, const fb_smooth_grid *grid)
{
    if (!grid)
        return fb_smooth_setup(mem, level, weights, request, level);
    fb_smooth_params params;
    bool run = false;
    const int status = derived(request, &params, &run);
    return run ? fb_smooth_grid_blocks(mem, level, weights, &params, grid) : status;
}

int fb_smooth_blocks(void *mem, const fb_level *src, const fb_weight_plane *weights,
                     const fb_smooth_params *params, fb_level *dst)
{
    if (!src || !weights || !params || !dst || !src->data || !dst->data || !weights->data)
        return FB_ERR_NULL;
    const int W = src->width - src->left - src->right;
    const int H = src->height - src->top - src->bottom;
    // Levels that share a buffer skip the copy. The margins are copied along because blocks read
    // neighbours outside the content; each side takes the smallest of 8 and the two margins.
    if (src != dst && src->data != dst->data) {
        // The content with 8 samples more on every side, within both buffers; the
        // blocks then run in place on dst.
        const int x0 = -std::min({8, src->left, dst->left}), y0 = -std::min({8, src->top, dst->top});
        const int x1 = W + std::min({8, src->width - src->left - W, dst->width - dst->left - W});
        const int y1 = H + std::min({8, src->height - src->top - H, dst->height - dst->top - H});
        if (x1 > x0)
            for (int y = y0; y < y1; ++y)
                std::memcpy(dst->data + ptrdiff_t(dst->top + y) * dst->pitch + dst->left + x0,
                            src->data + ptrdiff_t(src->top + y) * src->pitch + src->left + x0,
                            size_t(x1 - x0));
    }
    // The extreme row limits make every block row run.
    const fb_smooth_grid own{W, H, 0, 0, INT32_MIN, INT32_MAX};
    return fb_smooth_grid_blocks(mem, dst, weights, params, &own);
}

int fb_smooth_grid_blocks(void *mem, fb_level *dst, const fb_weight_plane *weights,
                          const fb_smooth_params *params, const fb_smooth_grid *grid)
{
    if (!dst || !weights || !params || !grid || !dst->data || !weights->data)
        return FB_ERR_NULL;
    fb_weight_table table{};
    fb_smooth_weights_table(mem, &table);
    // Allocated before any block runs, so a failure here leaves the level as it was passed in.
    uint8_t *scratch = static_cast<uint8_t *>(fb_mem_alloc(mem, FB_SMOOTH_SCRATCH_BYTES));
    if (!scratch) {
        fb_smooth_weights_release(mem, &table);
        return FB_ERR_MEMORY;
    }

    const int W = grid->width, H = grid->height;
    const int v = params->v == 4 ? 4 : 8;
    const int R = params->R, Q = params->Q;
    // Parameters outside these limits skip the loop and still return FB_OK with the level
    // unchanged.
    if (R + Q > 0 && R >= 0 && Q >= 0 && R + Q <= kMaxReach) {
        const bool isSigned = dst->type == FB_SAMPLE_S8;
        // Starting half a block early keeps the overhang at 4 samples or less on either side. A
        // width of 18 gives blocks at -4, 4 and 12, ending at sample 19; a width of 20 gives 0, 8
        // and 16, ending at 23.
        const int xs = v == 8 && (W % 8) < 4 ? 4 : 0;
        const int ys = v == 8 && (H % 8) < 4 ? 4 : 0;
        const int sx = floorLog2(std::max(1, weights->rx)), sy = floorLog2(std::max(1, weights->ry));
        const int hx = sx ? (1 << sx) / 2 : 0, hy = sy ? (1 << sy) / 2 : 0;
        // The grid's top-left sample in the level's buffer.
        const int gx = dst->left + grid->x, gy = dst->top + grid->y;
        uint8_t *origin = dst->data + ptrdiff_t(gy) * dst->pitch + gx;
        // The first block row meeting firstRow: blocks start at -ys in steps of v.
        int first = -ys;
        // Skips whole blocks that end above firstRow while staying on the grid. With v = 8, ys = 4
        // and firstRow = 20 the start moves from -4 to 20; with firstRow = 19 it moves to 12,
        // whose last row is 19.
        if (grid->firstRow > first + v - 1)
            first += (grid->firstRow - first - (v - 1) + v - 1) / v * v;
        // The subtraction is done in 64 bits so that the lowest endRow cannot overflow. The limit
        // is inclusive, which is why 1 is taken off.
        const int end = int(std::min<int64_t>(H, int64_t(grid->endRow) - 1));
        for (int by = first; by <= end; by += v) {
            const int cy = 4 + ((by + hy) >> sy);
            if (cy < 0 || cy >= weights->height)
                continue;
            const uint8_t *weightRow = weights->data + ptrdiff_t(cy) * weights->pitch;
            for (int bx = -xs; bx <= W; bx += v) {
                // Picks the cell nearest to the block's top-left sample, past the 4 border cells.
                // With 8 samples per cell, blocks at -4, 4 and 12 read cells 4, 5 and 6.
                const int cx = 4 + ((bx + hx) >> sx);
                const int S = cx >= 0 && cx < weights->width ? weightRow[cx] : 0;
                if (S == 0)
                    continue;
                // The buffer relative to this block's top-left sample.
                const fb_rect bounds{-gx - bx, -gy - by, dst->width - gx - bx, dst->height - gy - by};
                // Writes are not clipped as reads are: blocks may extend 4 samples past the grid
                // on each side, so the level's buffer must hold those samples wherever the weight
                // is not 0.
                uint8_t *block = origin + ptrdiff_t(by) * dst->pitch + bx;
                fb_smooth_block(block, dst->pitch, block, dst->pitch, isSigned ? FB_SAMPLE_S8 : FB_SAMPLE_U8,
                                v, Q, R, params->keep, S, params->h, &table, scratch, FB_SMOOTH_SCRATCH_BYTES,
                                &bounds);
            }
        }
    }

    fb_smooth_weights_release(mem, &table);
    fb_mem_free(mem, scratch);
    return FB_OK;
}

void fb_smooth_block(const uint8_t *src, int srcPitch, uint8_t *dst, int dstPitch, uint32_t type, int v,
                     int Q, int R, int keep, int S, int h, const fb_weight_table *table, uint8_t *scratch,
                     int scratchSize, const fb_rect *bounds)
{
    if (!src || !dst || !table || !table->data || table->length < 64 || !scratch ||
        scratchSize < FB_SMOOTH_SCRATCH_BYTES || S <= 0 || (v != 4 && v != 8))
        return;
    // Refinement needs a ring to start from, hence no Q without R.
    if (R < 0 || Q < 0 || R + Q <= 0 || R + Q > kMaxReach || (R == 0 && Q > 0))
        return;
    // Counts the full search square plus three shifts per refinement step, the most the list can
    // receive. R = 4 with Q = 4 needs 93 and fits; R = 5 needs 121 and is refused.
    if ((2 * R + 1) * (2 * R + 1) + 3 * Q > kMaxEntries)
        return;
    if (type != FB_SAMPLE_U8 && type != FB_SAMPLE_S8)
        return;
    const int r = R + Q;
    const int lead = (8 - v) / 2 + r; // from the block's top-left to the snapshot's
    // The snapshot is complete before anything is written, which is what lets src and dst be the
    // same block. For v = 4 and a reach of 3 it starts 5 samples up and left of the block.
    takeSnapshot(src, srcPitch, -lead, -lead, 8 + 2 * r, bounds, type == FB_SAMPLE_S8, scratch);
    keep = std::min(256, std::max(0, keep));
    if (type == FB_SAMPLE_S8) {
        if (v == 8)
            filterBlock<8, true>(dst, dstPitch, Q, R, keep, S, h, table->data, scratch);
        else
            filterBlock<4, true>(dst, dstPitch, Q, R, keep, S, h, table->data, scratch);
    } else {
        if (v == 8)
            filterBlock<8, false>(dst, dstPitch, Q, R, keep, S, h, table->data, scratch);
        else
            filterBlock<4, false>(dst, dstPitch, Q, R, keep, S, h, table->data, scratch);
    }
}
