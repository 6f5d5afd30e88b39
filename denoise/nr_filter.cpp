/*
 * Reduces noise in one pyramid plane, block by block. nr_level_filter validates the planes and the
 * noise map, derives block settings from the mode and calls nr_level_filter_plane, which walks the
 * blocks. For each block the noise map gives a strength: zero leaves the block alone, a block that
 * looks flat is smoothed by nr_flat_block, and the others go to nr_block_match, which averages
 * similar blocks nearby. The result is mixed with the original sample through keep, where 256
 * means unchanged. The inner loops do no bounds checks, so they depend on the tests made in
 * nr_level_filter.
 */
#include "nr_filter.h"

#include "nr_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t kMargin = 8; // samples the filter reads and writes beyond the inner rectangle
constexpr int32_t kPatchPitch = 16;
constexpr int32_t kMaxRadius = 4; // Rs + Re never exceeds this
// Room for 64 sums of 32 bits, one for each sample of an 8 x 8 block.
constexpr int32_t kAccumulatorBytes = 256;

// Indexed by scaled distance: an identical window gets the full 16, and the weights fall to 0
// before the table ends.
const uint8_t kWeights[NR_WEIGHT_TABLE_LENGTH] = {
    16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 3, 3, 2, 2,
    2,  2,  2,  2,  2,  2,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// Arithmetic shift right, rounding toward minus infinity, for any sign.
inline int64_t asr(int64_t v, int s)
{
    // Shifts the complement of a negative value, since before C++20 the result of shifting a
    // negative number right was left to the compiler. For -5 and 1: ~(-5) = 4, 4 >> 1 = 2, ~2 =
    // -3.
    return v >= 0 ? v >> s : ~((~v) >> s);
}

inline int64_t floorDiv(int64_t a, int64_t b)
{
    // C++ division truncates toward zero, so a negative quotient with a remainder is lowered by
    // one: -7 / 2 gives -3, corrected to -4.
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

inline int32_t clampSample(int64_t v, bool isSigned)
{
    return int32_t(isSigned ? std::clamp<int64_t>(v, -128, 127) : std::clamp<int64_t>(v, 0, 255));
}

inline int32_t sampleAt(const uint8_t *p, bool isSigned)
{
    return isSigned ? int32_t(int8_t(*p)) : int32_t(*p);
}

inline void storeSample(uint8_t *p, int32_t v)
{
    *p = uint8_t(v & 0xff);
}

// u + (((v - u) * keep + 128) >> 8)
inline int64_t blend(int64_t v, int64_t u, int32_t keep)
{
    // The 128 rounds to nearest. With v = 10, u = 20 and keep = 128 the term is -1152 >> 8 = -5,
    // giving 15. A keep of 256 returns v exactly and 0 returns u.
    return u + asr((v - u) * keep + 128, 8);
}

inline int32_t round4(int32_t v)
{
    return (v + 3) & ~3;
}

inline bool knownLayout(uint32_t layout)
{
    return layout == NR_PLANE_U8 || layout == NR_PLANE_S8;
}

inline int32_t innerWidth(const nr_plane &p)
{
    return p.width - p.left - p.right;
}
inline int32_t innerHeight(const nr_plane &p)
{
    return p.height - p.top - p.bottom;
}

// First block start and block count along one axis, in coordinates relative to
// the corner kMargin samples before the inner rectangle.
struct BlockAxis
{
    int32_t first, count;
};

// Starts the grid half a block early when the remainder is less than half a block, so blocks
// overhang the inner area by at most B / 2 on either side. For B = 8, an inner size of 16 gives
// three blocks at inner positions -4, 4 and 12; a size of 21 gives three at 0, 8 and 16.
BlockAxis blockAxis(int32_t inner, int32_t B)
{
    const int32_t h = B / 2;
    const int32_t phase = inner % B < h ? h : 0;
    const int32_t first = kMargin - phase;
    const int32_t end = inner + kMargin;
    const int32_t count = first < end ? (end - first + B - 1) / B : 0;
    return {first, count};
}

// Nearest grid position for a block centre, halves going up: with shift 3, centre 11 maps to 1 and
// centre 12 to 2. A shift of 0 returns the centre itself.
inline int32_t gridOf(int32_t centre, int32_t shift)
{
    return (centre + ((1 << shift) >> 1)) >> shift;
}

// Whether the map plane holds grid positions lo..hi on both axes.
bool covers(const nr_plane &map, int32_t gx0, int32_t gx1, int32_t gy0, int32_t gy1)
{
    // Grid positions count from the map's inner corner, so its border samples may be used as long
    // as they exist.
    return map.data && map.left + gx0 >= 0 && map.left + gx1 < map.width && map.top + gy0 >= 0 &&
           map.top + gy1 < map.height && map.pitch >= map.width;
}

// The 8-sample border is fully used: a block may overhang the inner area by 4, and the search
// reads up to 4 further. For 4 x 4 blocks it is 2 of overhang, 2 for the surrounding window and 4
// for the search.
bool planeSound(const nr_plane &p)
{
    return p.data && p.width >= 0 && p.height >= 0 && p.pitch >= p.width && p.left >= kMargin &&
           p.top >= kMargin && p.right >= kMargin && p.bottom >= kMargin && innerWidth(p) >= 0 &&
           innerHeight(p) >= 0;
}

// Source and destination must share size and borders because the walk uses the same block position
// in both; their pitches may differ.
bool sameGeometry(const nr_plane &a, const nr_plane &b)
{
    return a.width == b.width && a.height == b.height && a.left == b.left && a.top == b.top &&
           a.right == b.right && a.bottom == b.bottom && a.layout == b.layout && b.data && b.pitch >= b.width;
}

int32_t windowSad(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, bool isSigned)
{
    int32_t sad = 0;
    for (int r = 0; r < 8; ++r) {
        const uint8_t *ra = a + int64_t(r) * pitchA, *rb = b + int64_t(r) * pitchB;
        if (isSigned) {
            for (int c = 0; c < 8; ++c)
                sad += std::abs(int32_t(int8_t(ra[c])) - int32_t(int8_t(rb[c])));
        } else {
            for (int c = 0; c < 8; ++c)
                sad += std::abs(int32_t(ra[c]) - int32_t(rb[c]));
        }
    }
    return sad;
}

} // namespace

extern "C" {

// Hands out a pointer to the constant table, so nothing is allocated and release only clears the
// record.
int nr_weight_table_get(nr_weight_table *table)
{
    if (!table)
        return NR_ERR_ARGUMENT;
    table->weights = kWeights;
    table->length = NR_WEIGHT_TABLE_LENGTH;
    return NR_OK;
}

void nr_weight_table_release(nr_weight_table *table)
{
    if (table) {
        table->weights = nullptr;
        table->length = 0;
    }
}

int32_t nr_block_distance(const uint8_t *a, int32_t pitchA, const uint8_t *b, int32_t pitchB, uint32_t layout)
{
    if (!a || !b || !knownLayout(layout))
        return 0;
    // The squared sum over 64 equals 64 times the square of the mean absolute difference: windows
    // that differ by 2 everywhere give 128 * 128 >> 6 = 256.
    const int32_t sad = windowSad(a, pitchA, b, pitchB, layout == NR_PLANE_S8);
    return int32_t((int64_t(sad) * sad) >> 6);
}

void nr_block_stats(const uint8_t *window, int32_t pitch, int32_t *sum, int32_t *spread, uint32_t layout)
{
    const bool isSigned = layout == NR_PLANE_S8;
    int64_t s = 0, s2 = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int64_t v = sampleAt(window + int64_t(r) * pitch + c, isSigned);
            s += v;
            s2 += v * v;
        }
    if (sum)
        *sum = int32_t(s);
    // 4096 times the variance of the 64 samples, kept as an integer so that callers can compare it
    // with a scaled threshold without dividing.
    if (spread)
        *spread = int32_t(64 * s2 - s * s);
}

// Returns 1 when the block counts as flat and needs no further work, 0 when the caller should
// search for similar blocks. Flat blocks are pulled toward an interpolation of the coarser plane
// when there is one, otherwise toward the window mean. On 0, and for signed samples with a coarser
// plane, dst is not written and keeps what it already holds.
int nr_flat_block(uint8_t *dst, int32_t dstPitch, const uint8_t *src, int32_t srcPitch, int32_t blockSize,
                  const uint8_t *coarse, int32_t coarsePitch, int32_t keep, uint32_t layout,
                  int32_t threshold)
{
    const bool isSigned = layout == NR_PLANE_S8;
    const int32_t B = blockSize;
    const int64_t t = threshold;
    if (B == 8 && coarse) {
        int32_t spread = 0;
        // The 8 x 8 block covers 4 x 4 coarse samples; the window is that area with 2 samples
        // around it, from -2 to 5 on both axes.
        nr_block_stats(coarse - 2 - 2 * int64_t(coarsePitch), coarsePitch, nullptr, &spread, NR_PLANE_U8);
        // Equivalent to a coarse variance above t / 4, a quarter of the limit applied to the
        // plane's own samples further down.
        if (spread > t * 1024)
            return 0;
        if (isSigned)
            return 1;
        auto c = [&](int X, int Y) { return int32_t(coarse[int64_t(Y) * coarsePitch + X]); };
        for (int Y = 0; Y < 4; ++Y) {
            for (int X = 0; X < 4; ++X) {
                // Doubles the coarse samples: even positions take the coarse value, odd ones the
                // average of their neighbours. Index X + 1 reaches 4, so 5 x 5 coarse samples are
                // read.
                const int32_t mh = (c(X, Y) + c(X + 1, Y) + 1) >> 1;
                // The diagonal estimate reuses the rounded mh, so it can come out one higher than
                // a plain average of four: coarse values 0 and 1 above 0 and 0 give mh = 1 and (0
                // + 0 + 2 + 2) >> 2 = 1, where the plain form gives 0.
                const int32_t est[2][2] = {
                    {c(X, Y), mh},
                    {(c(X, Y) + c(X, Y + 1) + 1) >> 1, (c(X, Y + 1) + c(X + 1, Y + 1) + 2 * mh + 2) >> 2}};
                for (int r = 0; r < 2; ++r)
                    for (int k = 0; k < 2; ++k) {
                        const int64_t off = int64_t(2 * Y + r);
                        const int32_t v = src[off * srcPitch + 2 * X + k];
                        storeSample(dst + off * dstPitch + 2 * X + k,
                                    clampSample(blend(v, est[r][k], keep), false));
                    }
            }
        }
        return 1;
    }
    // A 4 x 4 block is judged by the 8 x 8 window centred on it, with 2 samples on each side.
    const uint8_t *window = B == 8 ? src : src - 2 - 2 * int64_t(srcPitch);
    int32_t sum = 0, spread = 0;
    nr_block_stats(window, srcPitch, &sum, &spread, layout);
    // Spread is 4096 times the variance, so the block is rejected when its variance exceeds t.
    if (spread > t * 4096)
        return 0;
    if (coarse) {
        if (isSigned || B != 4)
            return 1;
        auto c = [&](int X, int Y) { return int32_t(coarse[int64_t(Y) * coarsePitch + X]); };
        for (int Y = 0; Y < 2; ++Y)
            for (int X = 0; X < 2; ++X) {
                const int32_t e = c(X, Y), right = c(X + 1, Y), below = c(X, Y + 1), diag = c(X + 1, Y + 1);
                const int32_t est[2][2] = {{e, (e + right + 1) >> 1},
                                           {(e + below + 1) >> 1, (e + right + below + diag + 2) >> 2}};
                for (int r = 0; r < 2; ++r)
                    for (int k = 0; k < 2; ++k) {
                        const int64_t off = int64_t(2 * Y + r);
                        const int32_t v = src[off * srcPitch + 2 * X + k];
                        storeSample(dst + off * dstPitch + 2 * X + k,
                                    clampSample(blend(v, est[r][k], keep), false));
                    }
            }
        return 1;
    }
    // Rounded mean of the whole 64-sample window, also for a 4 x 4 block. A signed sum of -96
    // gives (-96 + 32) >> 6 = -1.
    const int64_t m = asr(int64_t(sum) + 32, 6);
    for (int r = 0; r < B; ++r)
        for (int k = 0; k < B; ++k) {
            const int32_t v = sampleAt(src + int64_t(r) * srcPitch + k, isSigned);
            storeSample(dst + int64_t(r) * dstPitch + k, clampSample(blend(v, m, keep), isSigned));
        }
    return 1;
}

// Averages the block with shifted copies of itself, each weighted by how closely its 8 x 8
// surroundings match. Candidates are all offsets up to searchRadius, then three more for each
// extension step along the best direction. An argument outside the accepted ranges ends the call
// with dst unchanged.
void nr_block_match(const uint8_t *src, int32_t srcPitch, uint8_t *dst, int32_t dstPitch, uint32_t layout,
                    int32_t blockSize, int32_t extension, int32_t searchRadius, int32_t keep,
                    int32_t strength, int32_t distanceScale, const nr_weight_table *table, uint8_t *work,
                    int32_t workSize)
{
    const int32_t Rs = searchRadius, Re = extension, R = Rs + Re, B = blockSize;
    if (!src || !dst || !table || !table->weights || !work || workSize < NR_FILTER_WORK_BYTES ||
        !knownLayout(layout) || Rs < 0 || Re < 0 || R > kMaxRadius || (B != 4 && B != 8))
        return;
    const bool isSigned = layout == NR_PLANE_S8;
    // Exactly the number of pushes below: (Rs, Re) = (3, 0) gives 49, (1, 3) gives 18, (1, 2)
    // gives 15 and (1, 0) gives 9.
    const int32_t maxCandidates = (2 * Rs + 1) * (2 * Rs + 1) + 3 * Re;

    // Work block: accumulators, distances, weights, offsets, then the patch.
    auto *acc = reinterpret_cast<int32_t *>(work);
    auto *distances = reinterpret_cast<int32_t *>(work + kAccumulatorBytes);
    int32_t *weights = distances + maxCandidates;
    int32_t *offsets = weights + maxCandidates;
    // Each candidate takes 16 bytes: 4 for the distance, 4 for the weight and 8 for the offset
    // pair. With 49 candidates the patch starts at 256 + 784 = 1040.
    const int64_t patchOffset =
        (kAccumulatorBytes + int64_t(maxCandidates) * 16 + kPatchPitch - 1) / kPatchPitch * kPatchPitch;
    uint8_t *patch = work + patchOffset;

    // The patch holds the 8 x 8 window with R samples around it (the left edge
    // rounded to a group of 4, whole groups of 4 on the right).
    const uint8_t *window = B == 8 ? src : src - 2 - 2 * int64_t(srcPitch);
    // With R at most 4 the patch is at most 16 samples wide and 16 rows high, so a row always fits
    // kPatchPitch. R = 3 gives left = 4, width 16 and 14 rows.
    const int32_t left = round4(R), patchWidth = round4(left + 8 + R), rows = 2 * R + 8;
    // Working from a copy means that writing the block in place cannot disturb the samples still
    // being averaged.
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(patch + r * kPatchPitch, window + int64_t(r - R) * srcPitch - left, size_t(patchWidth));
    const uint8_t *centre = patch + R * kPatchPitch + left;
    auto distance = [&](int32_t dx, int32_t dy) {
        return nr_block_distance(centre + dy * kPatchPitch + dx, kPatchPitch, centre, kPatchPitch, layout);
    };

    int32_t count = 0;
    auto push = [&](int32_t dx, int32_t dy, int32_t d) {
        offsets[2 * count] = dx;
        offsets[2 * count + 1] = dy;
        distances[count] = d;
        ++count;
    };
    // The block itself goes in first with distance 0 and so gets the table's full weight. This
    // keeps J above zero for the divisions below.
    push(0, 0, 0);
    int32_t bx = 0, by = 0, bd = INT32_MAX;
    for (int32_t dy = -Rs; dy <= Rs; ++dy)
        for (int32_t dx = -Rs; dx <= Rs; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            const int32_t d = distance(dx, dy);
            push(dx, dy, d);
            // Remembers the best match on the outer ring of the search square, the starting point
            // for the extension.
            if (Re > 0 && (std::abs(dx) == Rs || std::abs(dy) == Rs) && d < bd) {
                bx = dx;
                by = dy;
                bd = d;
            }
        }
    auto outward = [](int32_t v) { return v > 0 ? v + 1 : v < 0 ? v - 1 : 0; };
    auto inward = [](int32_t v) { return v > 0 ? v - 1 : v < 0 ? v + 1 : 0; };
    // Each step moves one ring outward from the best match so far and tests that point and two
    // neighbours on the same ring. From (1, 0) it tries (2, 0), (2, -1) and (2, 1); from (1, 1) it
    // tries (2, 2), (1, 2) and (2, 1). Since each step uses a new ring, no offset is tried twice
    // and none goes beyond R.
    for (int32_t step = 0; step < Re; ++step) {
        const int32_t x = outward(bx), y = outward(by);
        int32_t p1x, p1y, p2x, p2y;
        if (std::abs(y) < std::abs(x)) {
            p1x = x, p1y = y - 1, p2x = x, p2y = y + 1;
        } else if (std::abs(y) > std::abs(x)) {
            p1x = x - 1, p1y = y, p2x = x + 1, p2y = y;
        } else {
            p1x = inward(x), p1y = y, p2x = x, p2y = inward(y);
        }
        const int32_t d0 = distance(x, y), d1 = distance(p1x, p1y), d2 = distance(p2x, p2y);
        push(x, y, d0);
        push(p1x, p1y, d1);
        push(p2x, p2y, d2);
        // The next step continues from the closest of these three, even if an earlier ring had a
        // better match.
        bx = x, by = y, bd = d0;
        if (d1 < bd)
            bx = p1x, by = p1y, bd = d1;
        if (d2 < bd)
            bx = p2x, by = p2y, bd = d2;
    }

    // Fixed-point form of distance x scale / (32 x strength). Strength 8 and scale 4 give K = 1028
    // / 8 = 128, so a distance of 256 maps to index 256 * 128 >> 13 = 4. Without strength K is so
    // large that any nonzero distance falls past the table and only identical windows count.
    const uint64_t K = strength > 0 ? (256u * uint64_t(std::max(distanceScale, 0)) + uint64_t(strength) / 2) /
                                          uint64_t(strength)
                                    : UINT32_MAX;
    int64_t J = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t p = (uint64_t(uint32_t(distances[i])) * K) >> 13;
        weights[i] = p < uint64_t(table->length) ? table->weights[p] : 0;
        J += weights[i];
    }

    // Weighted sums over the B x B block at each candidate's offset.
    const int32_t blockOffset = B == 8 ? 0 : 2;
    std::fill(acc, acc + B * B, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = weights[i];
        if (w == 0)
            continue;
        const uint8_t *base =
            centre + (blockOffset + offsets[2 * i + 1]) * kPatchPitch + blockOffset + offsets[2 * i];
        for (int32_t r = 0; r < B; ++r)
            for (int32_t c = 0; c < B; ++c)
                acc[r * B + c] += w * sampleAt(base + r * kPatchPitch + c, isSigned);
    }

    const int64_t half = J / 2;
    for (int32_t r = 0; r < B; ++r)
        for (int32_t c = 0; c < B; ++c) {
            // Divides by the weight total with rounding. Up to 16 candidates use a 16-bit
            // reciprocal, larger sets a 32-bit one for 8 x 8 blocks and a real division for 4 x 4
            // blocks. For a uniform area of 100 with J = 16: (1600 + 8) * 4095 >> 16 = 100.
            const int64_t A = acc[r * B + c];
            int64_t u;
            if (count <= 16)
                u = asr((A + half) * (65535 / J), 16); // signed: (A + 128 J) - 128 J + J / 2
            else if (B == 8)
                u = isSigned ? asr((A + half) * int64_t(UINT32_MAX / uint64_t(J)), 32)
                             : int64_t((uint64_t(A + half) * (UINT32_MAX / uint64_t(J))) >> 32);
            else
                u = floorDiv(half + A, J); // rounds like the other paths: a uniform area stays as it is
            // The original sample comes from the patch, so it is still the unfiltered one when src
            // and dst are the same.
            const int32_t v = sampleAt(centre + (blockOffset + r) * kPatchPitch + blockOffset + c, isSigned);
            storeSample(dst + int64_t(r) * dstPitch + c, clampSample(blend(v, u, keep), isSigned));
        }
}

// Unpacks the mode byte. The high nibble picks one of two families, bit 1 selects 8 x 8 over 4 x 4
// blocks, and bit 2 narrows the search. Bit 0 differs by family: in the first it enables the flat
// test, in the second it drops the extension and lowers the distance scale. 0x17 means family 1, 8
// x 8 blocks, radius 1 with 3 extension steps, flat test on.
int nr_block_params_derive(const nr_level_params *params, int32_t band, nr_block_params *out)
{
    if (!params || !out)
        return NR_ERR_ARGUMENT;
    const int32_t mode = params->mode & 0xff, nibble = mode >> 4;
    if (nibble != 1 && nibble != 2)
        return NR_ERR_FILTER;
    nr_block_params bp{};
    bp.keep = std::clamp(params->keep, 0, 256);
    bp.block_size = (mode & 2) ? 8 : 4;
    if (nibble == 1) {
        bp.search_radius = 3;
        bp.extension = 0;
        if (mode & 4) {
            bp.search_radius = 1;
            bp.extension = 3;
        }
    } else {
        bp.search_radius = 1;
        bp.extension = (mode & 1) ? 0 : 2;
        if (mode & 4) {
            bp.search_radius = 0;
            bp.extension = 0;
        }
    }
    const bool chroma = params->plane != 0;
    const int32_t level = params->level, s = band;
    // Outside these ranges both factors stay 0: there is no flat test, and K becomes 0, which
    // gives every candidate the same weight.
    if (level >= 0 && level <= 3 && s >= 0 && s <= 3) {
        if (nibble == 1) {
            static const int32_t chromaFlat[4] = {12, 6, 4, 1}, lumaFlat[4] = {8, 4, 0, 0};
            // The scale doubles with each band, so distances count for more there; luminance at
            // level 0 uses half of it. Band 2 gives 16, or 8 for that case.
            bp.distance_scale = (!chroma && level == 0) ? 2 << s : 4 << s;
            if (mode & 1)
                bp.flat_factor = chroma ? chromaFlat[level] : lumaFlat[level];
        } else {
            static const int32_t chromaFlat[4] = {12, 8, 4, 1};
            bp.flat_factor = chroma ? chromaFlat[level] : 0;
            // With bit 0 set this is 3 << s instead of 4 << s: 6 rather than 8 in band 1.
            bp.distance_scale = (4 << s) - ((mode & 1) ? (1 << s) : 0);
        }
    }
    bp.coarser = params->coarser;
    bp.edges = params->edges;
    *out = bp;
    return NR_OK;
}

// Expects arguments that nr_level_filter has already checked; it tests neither pointers nor
// ranges.
int nr_level_filter_plane(void *memory, const nr_plane *src, const nr_noise_map *map,
                          const nr_block_params *params, nr_plane *dst)
{
    const int32_t W = innerWidth(*src), H = innerHeight(*src);
    const int32_t B = params->block_size, h = B / 2;
    const bool distinct = dst != src && dst->data != src->data;
    // The copy includes the 8-sample border and comes first, so every block the loop skips or
    // leaves unwritten already holds its source samples. If the work block cannot be allocated
    // afterwards, dst is left as this plain copy.
    if (distinct) {
        const int64_t sx = src->left - kMargin, sy = src->top - kMargin;
        const int64_t dx = dst->left - kMargin, dy = dst->top - kMargin;
        nr_rows_copy(dst->data + dy * dst->pitch + dx, dst->pitch, src->data + sy * src->pitch + sx,
                     src->pitch, W + 2 * kMargin, H + 2 * kMargin);
    }
    nr_weight_table table{};
    nr_weight_table_get(&table);
    auto *work = static_cast<uint8_t *>(nr_alloc(memory, NR_FILTER_WORK_BYTES));
    if (!work) {
        nr_weight_table_release(&table);
        return NR_ERR_MEMORY;
    }
    const BlockAxis ax = blockAxis(W, B), ay = blockAxis(H, B);
    const nr_plane &np = map->plane;
    const int32_t s = map->band;
    const nr_plane *edges = params->edges, *coarser = params->coarser;
    const bool searches = params->search_radius + params->extension > 0;
    for (int32_t by = 0; by < ay.count; ++by) {
        const int32_t y = ay.first + by * B;
        // The block's centre, not its corner, selects the noise and edge entries, so overhanging
        // blocks still land at or after the first inner grid position.
        const int32_t gy = gridOf(y + h - kMargin, map->shift_y);
        const uint8_t *noiseRow = np.data + int64_t(np.top + gy) * np.pitch + np.left;
        const uint8_t *edgeRow =
            edges ? edges->data + int64_t(edges->top + gy) * edges->pitch + edges->left : nullptr;
        for (int32_t bx = 0; bx < ax.count; ++bx) {
            const int32_t x = ax.first + bx * B;
            const int32_t gx = gridOf(x + h - kMargin, map->shift_x);
            const int32_t n = noiseRow[gx];
            if (n == 0)
                continue;
            const int32_t e = edgeRow ? edgeRow[gx] : 0;
            // Both are even, even when negative, so halving them below gives the exact position in
            // the coarser plane.
            const int64_t px = x - kMargin, py = y - kMargin; // block corner, inner coordinates
            // With separate planes each block is computed from unfiltered samples; in place, later
            // blocks read neighbours that were already filtered.
            const uint8_t *sb = src->data + (src->top + py) * src->pitch + src->left + px;
            uint8_t *db = dst->data + (dst->top + py) * dst->pitch + dst->left + px;
            // An edge value of 255 rules out the flat test and sends the block straight to
            // matching.
            if (params->flat_factor > 0 && e != 255) {
                const uint8_t *cb = nullptr;
                if (coarser)
                    cb = coarser->data + (coarser->top + py / 2) * coarser->pitch + coarser->left + px / 2;
                // The flat limit grows with the noise and halves per band: factor 12 and n = 10 in
                // band 1 give 120 >> 1 = 60.
                if (nr_flat_block(db, dst->pitch, sb, src->pitch, B, cb, coarser ? coarser->pitch : 0,
                                  params->keep, src->layout, (params->flat_factor * n) >> s))
                    continue;
            }
            // Edge values raise the strength: e = 0 leaves n, e = 64 doubles it, and n = 10 with e
            // = 255 gives 3190 >> 6 = 49. Without a search a block that is not flat keeps its
            // source samples.
            if (searches)
                nr_block_match(sb, src->pitch, db, dst->pitch, src->layout, B, params->extension,
                               params->search_radius, params->keep, (n * (e + 64)) >> 6,
                               params->distance_scale, &table, work, NR_FILTER_WORK_BYTES);
        }
    }
    nr_free(memory, work);
    nr_weight_table_release(&table);
    return NR_OK;
}

int nr_level_filter(void *memory, const nr_plane *src, const nr_noise_map *map, const nr_level_params *params,
                    nr_plane *dst)
{
    if (!src || !params || !dst || !src->data || !dst->data)
        return NR_ERR_ARGUMENT;
    const bool distinct = dst != src && dst->data != src->data;
    // Tested before mode and map, so a level that keeps everything needs no noise map. Here the
    // whole plane is copied, borders included.
    if (params->keep >= 256) {
        if (distinct) {
            if (!sameGeometry(*src, *dst) || src->pitch < src->width)
                return NR_ERR_ARGUMENT;
            nr_rows_copy(dst->data, dst->pitch, src->data, src->pitch, src->width, src->height);
        }
        return NR_OK;
    }
    const int32_t nibble = (params->mode & 0xff) >> 4;
    // Family 0 means no filtering: the call succeeds without writing dst.
    if (nibble == 0)
        return NR_OK;
    if (nibble != 1 && nibble != 2)
        return NR_ERR_FILTER;
    // Band and shifts are used as shift counts further on, so their ranges are enforced before any
    // arithmetic.
    if (!map || map->band < 0 || map->band > 3 || map->shift_x < 0 || map->shift_x > 8 || map->shift_y < 0 ||
        map->shift_y > 8)
        return NR_ERR_ARGUMENT;
    if (!knownLayout(src->layout))
        return NR_OK;
    if (!planeSound(*src) || (distinct && !sameGeometry(*src, *dst)))
        return NR_ERR_ARGUMENT;
    nr_block_params bp{};
    const int status = nr_block_params_derive(params, map->band, &bp);
    if (status != NR_OK)
        return status;

    // Every grid position and coarse sample the blocks read must exist.
    const int32_t W = innerWidth(*src), H = innerHeight(*src), B = bp.block_size, h = B / 2;
    const BlockAxis ax = blockAxis(W, B), ay = blockAxis(H, B);
    if (ax.count == 0 || ay.count == 0)
        return NR_OK;
    // First and last block corners in inner coordinates. Grid positions rise steadily with the
    // block position, so checking these two extremes covers every block between them.
    const int32_t x0 = ax.first - kMargin, x1 = ax.first + (ax.count - 1) * B - kMargin;
    const int32_t y0 = ay.first - kMargin, y1 = ay.first + (ay.count - 1) * B - kMargin;
    const int32_t gx0 = gridOf(x0 + h, map->shift_x), gx1 = gridOf(x1 + h, map->shift_x);
    const int32_t gy0 = gridOf(y0 + h, map->shift_y), gy1 = gridOf(y1 + h, map->shift_y);
    if (!covers(map->plane, gx0, gx1, gy0, gy1) || (bp.edges && !covers(*bp.edges, gx0, gx1, gy0, gy1)))
        return NR_ERR_ARGUMENT;
    if (bp.flat_factor > 0 && bp.coarser) {
        const nr_plane &c = *bp.coarser;
        // Reach of nr_flat_block in the coarser plane, counted from the block's halved corner:
        // -2..5 for the window of an 8 x 8 block, 0..2 for the interpolation of a 4 x 4 block.
        const int32_t lo = B == 8 ? -2 : 0, hi = B == 8 ? 5 : 2;
        if (c.layout != NR_PLANE_U8 || !c.data || c.pitch < c.width || c.left + x0 / 2 + lo < 0 ||
            c.top + y0 / 2 + lo < 0 || c.left + x1 / 2 + hi >= c.width || c.top + y1 / 2 + hi >= c.height)
            return NR_ERR_ARGUMENT;
    }
    return nr_level_filter_plane(memory, src, map, &bp, dst);
}

} // extern "C"
