/*
 * Splits one tile of an image into Gaussian and Laplacian pyramid levels per plane, and puts the
 * tile back together. nr_pyramid_create takes one block for all levels, and nr_pyramid_set_tile
 * then moves the tile by recomputing sizes, pitches and borders inside it. The usual path is
 * place, read, decompose, change the details, rebuild each plane and write the core back. Every
 * plane record carries a known rectangle, the part that holds image samples; the rest is border to
 * be filled from it. In shared mode the Laplacian levels lie in the Gaussian planes' own memory,
 * so decomposing replaces samples by details and the order of steps inside a level matters.
 */
#include "nr_pyramid.h"

#include "nr_convert.h"
#include "nr_kernels.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kPlaneAlign = 16;

// Rounds up to a multiple of 4, used for row pitches: 50 becomes 52. The parameter is 64-bit so
// that the added 3 cannot overflow.
inline int32_t round4(int64_t v)
{
    return int32_t((v + 3) & ~int64_t(3));
}
// Size after s halvings, rounded up so that a partial last sample is kept: 100 at s = 3 gives 13.
// The sum is made in 64 bits, so sizes near the 32-bit limit do not wrap.
inline int32_t ceilShift(int32_t v, int s)
{
    return int32_t((int64_t(v) + (int64_t(1) << s) - 1) >> s);
}
// Division by 2 rounded towards minus infinity, where plain C++ division would round towards zero:
// -3 gives -((1 + 3) / 2) = -2. ceilHalf depends on the negative branch, because it passes its
// argument negated.
inline int32_t floorHalf(int32_t v)
{
    return v >= 0 ? v / 2 : -((1 - v) / 2);
}
// Rounds up by negating twice: 3 goes through floorHalf(-3) = -2 and comes back as 2.
inline int32_t ceilHalf(int32_t v)
{
    return -floorHalf(-v);
}
inline int64_t alignUp(int64_t v)
{
    return (v + kPlaneAlign - 1) & ~(kPlaneAlign - 1);
}

// Layout words of the same pixel arrangement (bits outside class, planarity and
// sample format, such as bit 23 of the V-first layout, are ignored).
inline bool sameLayout(uint32_t a, uint32_t b)
{
    const uint32_t mask = NR_CLASS_MASK | NR_PLANAR_BIT | 0x1ffu;
    return (a & mask) == (b & mask);
}

// One axis of a level: size, borders, origin, image extent and known range.
struct AxisPlacement
{
    // size is the clipped core plus low and high. origin and image are positions in the whole
    // level, whereas known0 and known1 are a half-open range counted from the plane's own first
    // sample.
    int32_t size, low, high, origin, image, known0, known1;
};

// Places one axis of one level. The core is cut at the image end, and each border is the larger of
// margin and minBorder. For origin 64, core 64, image 100, margins 8 and minBorder 2: the core
// shrinks to 36, size is 8 + 36 + 8 = 52, the plane starts at 56, and the image covers 56 to 100,
// so the known range is 0 to 44. The last 8 samples are border to be filled.
AxisPlacement placeAxis(int32_t origin, int32_t core, int32_t image, int32_t marginLow, int32_t marginHigh,
                        int32_t minBorder)
{
    AxisPlacement a{};
    const int32_t inner = std::clamp(image - origin, 0, core);
    a.low = std::max(minBorder, marginLow);
    a.high = std::max(minBorder, marginHigh);
    a.size = inner + a.low + a.high;
    a.origin = origin;
    a.image = image;
    const int32_t start = origin - a.low;
    const int32_t k0 = std::max(0, origin - marginLow);
    const int32_t k1 = int32_t(std::min<int64_t>(image, int64_t(origin) + core + marginHigh));
    // Both ends are limited to the plane and known1 is never below known0, so a tile lying past
    // the image end yields an empty range and not a negative one.
    a.known0 = std::clamp(k0 - start, 0, a.size);
    a.known1 = std::clamp(k1 - start, a.known0, a.size);
    return a;
}

// Leaves data, pitch and layout alone. nr_pyramid_set_tile sets the pitch afterwards, since it
// follows from the new width.
void applyPlacement(nr_plane &plane, const AxisPlacement &x, const AxisPlacement &y)
{
    plane.width = x.size;
    plane.height = y.size;
    plane.left = x.low;
    plane.right = x.high;
    plane.top = y.low;
    plane.bottom = y.high;
    plane.origin_x = x.origin;
    plane.origin_y = y.origin;
    plane.image_width = x.image;
    plane.image_height = y.image;
    plane.known_x0 = x.known0;
    plane.known_x1 = x.known1;
    plane.known_y0 = y.known0;
    plane.known_y1 = y.known1;
}

// Level coordinate of the plane's column 0. It is negative when the border reaches past the image
// start: origin 0 with a border of 2 gives -2. Planes of different size or placement are compared
// through this value.
inline int32_t planeStartX(const nr_plane &p)
{
    return p.origin_x - p.left;
}
inline int32_t planeStartY(const nr_plane &p)
{
    return p.origin_y - p.top;
}
// Width of the core that lies in the image, without margins or borders; 0 when the tile starts at
// or beyond the image end.
inline int32_t innerWidth(const nr_plane &p)
{
    return p.width - p.left - p.right;
}
inline int32_t innerHeight(const nr_plane &p)
{
    return p.height - p.top - p.bottom;
}
inline int32_t knownWidth(const nr_plane &p)
{
    return p.known_x1 - p.known_x0;
}
inline int32_t knownHeight(const nr_plane &p)
{
    return p.known_y1 - p.known_y0;
}
// Takes plane coordinates, not level coordinates, and does no range check. The row offset is
// computed in 64 bits.
inline uint8_t *at(const nr_plane &p, int32_t x, int32_t y)
{
    return p.data + int64_t(y) * p.pitch + x;
}
inline uint8_t *knownStart(const nr_plane &p)
{
    return at(p, p.known_x0, p.known_y0);
}
inline uint8_t *innerStart(const nr_plane &p)
{
    return at(p, p.left, p.top);
}

// Largest level geometry of one plane, for the allocation.
struct Capacity
{
    int32_t width, height;
};

// Upper bound of what placeAxis can give at this level, whatever the tile position, because the
// placed margins never exceed the configured ones. Low margins are shifted down and high margins
// rounded up, just as nr_pyramid_set_tile does. Core 64, margins 12 and 13 and b = 2 at level 2
// give 16 + 3 + 4 = 23. If the rounding changes in one place, it must change in the other.
Capacity gaussCapacity(int32_t core, int32_t coreY, const int32_t m[4], int32_t b, int level)
{
    const int32_t w =
        ceilShift(core, level) + std::max(b, m[0] >> level) + std::max(b, ceilShift(m[2], level));
    const int32_t h =
        ceilShift(coreY, level) + std::max(b, m[1] >> level) + std::max(b, ceilShift(m[3], level));
    return {w, h};
}

// Gaussian level i + 1 over its known rectangle from the known samples of level i.
void reduceKnown(const nr_plane &fine, nr_plane &coarse)
{
    const int32_t fx = planeStartX(fine), fy = planeStartY(fine);
    const int32_t cx = planeStartX(coarse), cy = planeStartY(coarse);
    const int32_t k0 = fx + fine.known_x0, k1 = fx + fine.known_x1;
    const int32_t l0 = fy + fine.known_y0, l1 = fy + fine.known_y1;
    // Coarse samples need their fine position inside the fine known rectangle; with
    // aligned tiles they always have it and nothing shrinks here.
    int32_t K0 = std::max(cx + coarse.known_x0, ceilHalf(k0));
    int32_t L0 = std::max(cy + coarse.known_y0, ceilHalf(l0));
    // Fine samples available from the first coarse position to the end of the known range. With a
    // fine range of 56 to 100, K0 is 28, ws is 44 and K1 is at most 28 + 22 = 50. An odd count
    // such as 5 still gives 3 coarse samples, at offsets 0, 2 and 4.
    const int32_t ws = k1 - 2 * K0, hs = l1 - 2 * L0;
    int32_t K1 = std::min(cx + coarse.known_x1, K0 + ceilHalf(std::max(ws, 0)));
    int32_t L1 = std::min(cy + coarse.known_y1, L0 + ceilHalf(std::max(hs, 0)));
    // Without any usable sample the coarse rectangle is made empty and nothing is reduced, so
    // later steps do not take old bytes for image samples.
    if (ws <= 0 || hs <= 0 || K1 <= K0 || L1 <= L0) {
        coarse.known_x1 = coarse.known_x0;
        coarse.known_y1 = coarse.known_y0;
        return;
    }
    coarse.known_x0 = K0 - cx;
    coarse.known_x1 = K1 - cx;
    coarse.known_y0 = L0 - cy;
    coarse.known_y1 = L1 - cy;
    nr_reduce(at(fine, 2 * K0 - fx, 2 * L0 - fy), fine.pitch, ws, hs, 0, K1 - K0, 0, L1 - L0,
              knownStart(coarse), coarse.pitch);
}

// Detects shared storage from the planes themselves, so nr_level_rebuild can do so without the
// pyramid record. The end is exclusive: a separate Laplacian plane that starts right behind the
// Gaussian one is not mistaken for a shared one.
inline bool isShared(const nr_plane &gauss, const nr_plane &laplace)
{
    const uint8_t *begin = gauss.data, *end = gauss.data + int64_t(gauss.pitch) * gauss.height;
    return laplace.pitch == gauss.pitch && laplace.data >= begin && laplace.data < end;
}

// Laplacian level = Gaussian level - expansion of the coarser level, over the
// Laplacian level's known rectangle.
int detailLevel(nr_plane &gauss, nr_plane &laplace, const nr_plane &coarser)
{
    const int32_t x0 = planeStartX(laplace) + laplace.known_x0, x1 = planeStartX(laplace) + laplace.known_x1;
    const int32_t y0 = planeStartY(laplace) + laplace.known_y0, y1 = planeStartY(laplace) + laplace.known_y1;
    // In shared storage the plane already holds the samples, so the expansion is subtracted in
    // place. Writing the expansion there first, as the other branch does, would destroy them.
    if (isShared(gauss, laplace)) {
        nr_expand_planes(NR_EXPAND_SUB, &laplace, &coarser, x0, x1, y0, y1);
    } else {
        nr_expand_planes(NR_EXPAND_SET, &laplace, &coarser, x0, x1, y0, y1);
        // The Laplacian plane holds the unsigned expansion until the subtraction.
        const uint8_t *g = at(gauss, x0 - planeStartX(gauss), y0 - planeStartY(gauss));
        // The second operand is the Laplacian buffer described with the Gaussian layout, since its
        // bytes are still unsigned; the result goes over it with the signed layout.
        const int status = nr_plane_sub_checked(g, gauss.pitch, gauss.layout, knownStart(laplace),
                                                laplace.pitch, gauss.layout, knownStart(laplace),
                                                laplace.pitch, laplace.layout, x1 - x0, y1 - y0);
        if (status != NR_OK)
            return status;
    }
    nr_plane_fill_borders(&laplace);
    return NR_OK;
}

int decomposePlanes(nr_tile_pyramid *pyramid)
{
    for (int p = 0; p < pyramid->plane_count; ++p) {
        for (int i = 0; i + 1 < pyramid->levels[p]; ++i) {
            nr_plane &fine = pyramid->gauss[p][i], &coarse = pyramid->gauss[p][i + 1];
            nr_plane &laplace = pyramid->laplace[p][i];
            if (fine.layout != NR_PLANE_U8 || coarse.layout != NR_PLANE_U8 || laplace.layout != NR_PLANE_S8)
                return NR_ERR_SAMPLES;
            // The coarser level must be made before the details of this one, because in shared
            // mode detailLevel overwrites the fine samples that the reduction reads. The coarse
            // borders are filled in between, as the reduction writes just the known rectangle and
            // the expansion is handed the coarse plane next.
            reduceKnown(fine, coarse);
            nr_plane_fill_borders(&coarse);
            const int status = detailLevel(fine, laplace, coarse);
            if (status != NR_OK)
                return status;
        }
    }
    return NR_OK;
}

// Copies the band [x0, x1) x [y0, y1) of plane coordinates from the neighbour when
// it knows all of it.
bool takeBand(nr_plane &plane, const nr_plane &neighbour, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (x0 >= x1 || y0 >= y1)
        return false;
    const int32_t ix = planeStartX(plane) + x0, iy = planeStartY(plane) + y0;
    const int32_t nx = ix - planeStartX(neighbour), ny = iy - planeStartY(neighbour);
    if (nx < neighbour.known_x0 || ny < neighbour.known_y0 || nx + (x1 - x0) > neighbour.known_x1 ||
        ny + (y1 - y0) > neighbour.known_y1)
        return false;
    nr_rows_copy(at(plane, x0, y0), plane.pitch, at(neighbour, nx, ny), neighbour.pitch, x1 - x0, y1 - y0);
    return true;
}

} // namespace

extern "C" {

// Apart from null arguments, a failure leaves a zeroed record that owns nothing. The record is
// overwritten at the start, so one that still owns a block has to go through nr_pyramid_free
// first.
int nr_pyramid_create(void *memory, nr_tile_pyramid *pyramid, uint32_t layout, int32_t imageWidth,
                      int32_t imageHeight, int32_t tileWidth, int32_t tileHeight, const int32_t margins[4],
                      int32_t minBorder, int32_t lumaLevels, int32_t chromaLevels, int32_t shared)
{
    if (!pyramid || !margins)
        return NR_ERR_ARGUMENT;
    *pyramid = nr_tile_pyramid{};
    if (nr_layout_components(layout) < 1 || nr_layout_sample_bytes(layout) != 1)
        return NR_ERR_FORMAT;
    // With sides and margins up to 2^24 and borders up to 4096, a core plus two margins stays far
    // below the 32-bit limit, so the int32 sums in gaussCapacity and placeAxis cannot overflow.
    constexpr int32_t kMaxSide = 1 << 24;
    if (lumaLevels < 1 || lumaLevels > NR_MAX_LEVELS || chromaLevels > NR_MAX_LEVELS || tileWidth < 1 ||
        tileHeight < 1 || tileWidth > kMaxSide || tileHeight > kMaxSide || imageWidth < 0 ||
        imageHeight < 0 || minBorder < 0 || minBorder > 4096 || (minBorder & 1) ||
        (shared != 0 && shared != 1))
        return NR_ERR_ARGUMENT;
    for (int i = 0; i < 4; ++i)
        if (margins[i] < 0 || margins[i] > kMaxSide)
            return NR_ERR_ARGUMENT;
    int sx = 0, sy = 0;
    nr_layout_subsampling(layout, &sx, &sy);
    // Along a subsampled axis a margin must be even, so that its chrominance half covers exactly
    // the same image area.
    if ((sx && ((margins[0] | margins[2]) & 1)) || (sy && ((margins[1] | margins[3]) & 1)))
        return NR_ERR_ARGUMENT;

    pyramid->layout = layout;
    // A pyramid has either one plane or three. A chrominance level count of zero or less selects
    // luminance alone, even for a colour layout, and the read and write functions then touch just
    // the luminance channel.
    pyramid->plane_count = (chromaLevels > 0 && nr_layout_components(layout) >= 3) ? 3 : 1;
    pyramid->tile_width = tileWidth;
    pyramid->tile_height = tileHeight;
    std::copy(margins, margins + 4, pyramid->margins);
    pyramid->min_border = minBorder;
    pyramid->shared = shared;
    for (int p = 0; p < pyramid->plane_count; ++p) {
        pyramid->levels[p] = p == 0 ? lumaLevels : chromaLevels;
        pyramid->shift_x[p] = p == 0 ? 0 : sx;
        pyramid->shift_y[p] = p == 0 ? 0 : sy;
    }

    // One block for every plane, each region aligned.
    int64_t total = 0;
    for (int p = 0; p < pyramid->plane_count; ++p) {
        const int32_t m[4] = {margins[0] >> pyramid->shift_x[p], margins[1] >> pyramid->shift_y[p],
                              margins[2] >> pyramid->shift_x[p], margins[3] >> pyramid->shift_y[p]};
        const int32_t core = tileWidth >> pyramid->shift_x[p], coreY = tileHeight >> pyramid->shift_y[p];
        for (int i = 0; i < pyramid->levels[p]; ++i) {
            const Capacity g = gaussCapacity(core, coreY, m, minBorder, i);
            // Bytes reserved for the largest placement, rounded to 16: a 50 x 50 level takes 52 *
            // 50 = 2600 bytes and reserves 2608. nr_pyramid_set_tile tests each new placement
            // against this figure.
            pyramid->capacity[p][0][i] = alignUp(int64_t(round4(g.width)) * g.height);
            total += pyramid->capacity[p][0][i];
            // Laplacian levels get memory of their own just in separate mode, with the minimum
            // border on both sides in place of the margins. The coarsest level has no Laplacian
            // partner.
            if (!shared && i + 1 < pyramid->levels[p]) {
                const int64_t w = int64_t(ceilShift(core, i)) + 2 * minBorder;
                const int64_t h = int64_t(ceilShift(coreY, i)) + 2 * minBorder;
                pyramid->capacity[p][1][i] = alignUp(int64_t(round4(w)) * h);
                total += pyramid->capacity[p][1][i];
            }
        }
    }
    // The 16 extra bytes leave room to move the first plane up to an aligned address.
    pyramid->block = static_cast<uint8_t *>(nr_alloc(memory, size_t(total + kPlaneAlign)));
    if (!pyramid->block) {
        *pyramid = nr_tile_pyramid{};
        return NR_ERR_MEMORY;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(pyramid->block);
    // Skips to the next multiple of 16, for example 8 bytes when the block address ends in 8. The
    // capacities are multiples of 16 too, so every following region starts aligned. The original
    // pointer stays in block, since that is the one to free.
    uint8_t *next = pyramid->block + (alignUp(int64_t(base)) - int64_t(base));
    for (int p = 0; p < pyramid->plane_count; ++p) {
        for (int i = 0; i < pyramid->levels[p]; ++i) {
            pyramid->gauss[p][i].data = next;
            pyramid->gauss[p][i].layout = NR_PLANE_U8;
            next += pyramid->capacity[p][0][i];
            if (i + 1 < pyramid->levels[p]) {
                pyramid->laplace[p][i].layout = NR_PLANE_S8;
                // In shared mode data stays null here; nr_pyramid_set_tile points it into the
                // Gaussian plane, at a place that depends on the tile.
                if (!shared) {
                    pyramid->laplace[p][i].data = next;
                    next += pyramid->capacity[p][1][i];
                }
            }
        }
    }
    // The first placement supplies pitches and rectangles, so a created pyramid is ready for
    // reading. It also applies the remaining checks, such as an even tile size for subsampled
    // layouts, and a failure releases the block.
    const int status = nr_pyramid_set_tile(pyramid, 0, 0, tileWidth, tileHeight, imageWidth, imageHeight);
    if (status != NR_OK) {
        nr_pyramid_free(memory, pyramid);
        return status;
    }
    return NR_OK;
}

// Moves the tile without allocating. Pitches follow the new widths, so sample data from the
// previous tile is meaningless afterwards and must be read again. The tile fields are stored last:
// on an error return they keep the earlier tile, while planes handled before the failure already
// have the new placement.
int nr_pyramid_set_tile(nr_tile_pyramid *pyramid, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t W,
                        int32_t H)
{
    if (!pyramid || !pyramid->block)
        return NR_ERR_ARGUMENT;
    if (x0 < 0 || y0 < 0 || w < 1 || h < 1 || w > pyramid->tile_width || h > pyramid->tile_height || W < 0 ||
        H < 0)
        return NR_ERR_ARGUMENT;
    int sx = 0, sy = 0;
    nr_layout_subsampling(pyramid->layout, &sx, &sy);
    // An odd last column or row of a subsampled image is left out, so luminance and chrominance
    // cover the same area. The reduced size is what the record stores.
    if (sx)
        W &= ~1;
    if (sy)
        H &= ~1;
    if ((sx && ((x0 | w) & 1)) || (sy && ((y0 | h) & 1)))
        return NR_ERR_ARGUMENT;

    const int32_t b = pyramid->min_border;
    for (int p = 0; p < pyramid->plane_count; ++p) {
        const int qx = pyramid->shift_x[p], qy = pyramid->shift_y[p];
        const int n = pyramid->levels[p];
        const int32_t px = x0 >> qx, py = y0 >> qy, pw = w >> qx, ph = h >> qy, PW = W >> qx, PH = H >> qy;
        // The low margin stops at the image start: a tile at 8 with margin 16 gets 8.
        const int32_t ml = std::min(px, pyramid->margins[0] >> qx),
                      mt = std::min(py, pyramid->margins[1] >> qy);
        // A tile ending inside the image takes no more margin than there are samples left: with
        // width 100, end 96 and margin 8 it gets 4. A tile that reaches the image end keeps the
        // full 8, which then lie outside the image and count as border.
        const int32_t mr = int64_t(px) + pw < PW ? std::min(PW - (px + pw), pyramid->margins[2] >> qx)
                                                 : pyramid->margins[2] >> qx;
        const int32_t mb = int64_t(py) + ph < PH ? std::min(PH - (py + ph), pyramid->margins[3] >> qy)
                                                 : pyramid->margins[3] >> qy;
        // Coarse samples must sit on even fine positions at every level that is reduced.
        const int32_t grid = 1 << (n - 1);
        if (px % grid || py % grid || (px - ml) % grid || (py - mt) % grid)
            return NR_ERR_ARGUMENT;
        for (int i = 0; i < n; ++i) {
            const int32_t lm = ml >> i, tm = mt >> i, rm = ceilShift(mr, i), bm = ceilShift(mb, i);
            const int32_t ox = px >> i, oy = py >> i, cw = ceilShift(pw, i), ch = ceilShift(ph, i);
            const int32_t iw = ceilShift(PW, i), ih = ceilShift(PH, i);
            const AxisPlacement ax = placeAxis(ox, cw, iw, lm, rm, b);
            const AxisPlacement ay = placeAxis(oy, ch, ih, tm, bm, b);
            nr_plane &g = pyramid->gauss[p][i];
            // The plane may grow or shrink from tile to tile but has to stay inside its region,
            // since the next plane follows directly in the same block.
            if (int64_t(round4(ax.size)) * ay.size > pyramid->capacity[p][0][i])
                return NR_ERR_ARGUMENT;
            applyPlacement(g, ax, ay);
            g.pitch = round4(g.width);
            if (i + 1 == n)
                continue;
            // Laplacian level: the core and min(b, margin) of image samples, borders b.
            const AxisPlacement lx = placeAxis(ox, cw, iw, std::min(b, lm), std::min(b, rm), b);
            const AxisPlacement ly = placeAxis(oy, ch, ih, std::min(b, tm), std::min(b, bm), b);
            nr_plane &l = pyramid->laplace[p][i];
            applyPlacement(l, lx, ly);
            if (pyramid->shared) {
                l.pitch = g.pitch;
                // Puts the Laplacian core exactly on the Gaussian core. The offsets cannot be
                // negative, because placeAxis makes every border at least b wide. The pitch must
                // be the Gaussian one, which isShared also tests.
                l.data = at(g, g.left - b, g.top - b);
            } else {
                l.pitch = round4(l.width);
                if (int64_t(l.pitch) * l.height > pyramid->capacity[p][1][i])
                    return NR_ERR_ARGUMENT;
            }
        }
    }
    pyramid->tile_x = x0;
    pyramid->tile_y = y0;
    pyramid->tile_w = w;
    pyramid->tile_h = h;
    pyramid->image_width = W;
    pyramid->image_height = H;
    return NR_OK;
}

// Fills level 0 for the placed tile from a source whose pixel (0, 0) is the image origin. The
// luminance known rectangle sets the area, and the borders are filled afterwards, so
// nr_pyramid_decompose can follow directly. The plane layout is worked out on a copy, leaving the
// caller's record unchanged.
int nr_pyramid_read(nr_tile_pyramid *pyramid, const nr_image *src)
{
    if (!pyramid || !pyramid->block || !src)
        return NR_ERR_ARGUMENT;
    if (!sameLayout(src->format, pyramid->layout))
        return NR_ERR_FORMAT;
    nr_image img = *src;
    int status = nr_image_planes(&img);
    if (status != NR_OK)
        return status;
    const nr_plane &y = pyramid->gauss[0][0];
    const int32_t x0 = planeStartX(y) + y.known_x0, y0 = planeStartY(y) + y.known_y0;
    status = nr_pyramid_read_area(pyramid, &img, 0, 0, x0, x0 + knownWidth(y), y0, y0 + knownHeight(y));
    if (status != NR_OK)
        return status;
    for (int p = 0; p < pyramid->plane_count; ++p)
        nr_plane_fill_borders(&pyramid->gauss[p][0]);
    return NR_OK;
}

// Copies one piece of the tile, so level 0 can be assembled from several sources; srcX and srcY
// give the position of the source's first pixel in the image. It neither fills borders nor records
// which parts have been read. The caller has to cover the known rectangle and get the borders
// filled before decomposing. An empty area succeeds without touching anything.
int nr_pyramid_read_area(nr_tile_pyramid *pyramid, const nr_image *src, int32_t srcX, int32_t srcY,
                         int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    if (!pyramid || !pyramid->block || !src)
        return NR_ERR_ARGUMENT;
    if (!sameLayout(src->format, pyramid->layout))
        return NR_ERR_FORMAT;
    if (x0 >= x1 || y0 >= y1)
        return NR_OK;
    nr_image img = *src;
    const int status = nr_image_planes(&img);
    if (status != NR_OK)
        return status;
    nr_plane &y = pyramid->gauss[0][0];
    // The area must lie in the known rectangle and in the source.
    const int32_t px = planeStartX(y), py = planeStartY(y);
    if (x0 < px + y.known_x0 || x1 > px + y.known_x1 || y0 < py + y.known_y0 || y1 > py + y.known_y1 ||
        x0 < srcX || y0 < srcY || x1 - srcX > img.width || y1 - srcY > img.height)
        return NR_ERR_ARGUMENT;
    int sx = 0, sy = 0;
    nr_layout_subsampling(pyramid->layout, &sx, &sy);
    // Odd positions on a subsampled axis would split a chrominance sample between two areas, so
    // they are refused, even when the pyramid holds luminance alone.
    if ((sx && ((x0 | x1 | srcX) & 1)) || (sy && ((y0 | y1 | srcY) & 1)))
        return NR_ERR_ARGUMENT;

    const bool chroma = pyramid->plane_count == 3;
    nr_plane *u = chroma ? &pyramid->gauss[1][0] : nullptr, *v = chroma ? &pyramid->gauss[2][0] : nullptr;
    const int32_t w = x1 - x0, h = y1 - y0;
    const int32_t ix = x0 - srcX, iy = y0 - srcY; // in the source
    uint8_t *dy = at(y, x0 - px, y0 - py);
    uint8_t *du = nullptr, *dv = nullptr;
    if (chroma) {
        // Shifting the image position first and then subtracting the plane's own start is needed
        // because the chrominance planes have their own borders, not half of the luminance ones.
        du = at(*u, (x0 >> sx) - planeStartX(*u), (y0 >> sy) - planeStartY(*u));
        dv = at(*v, (x0 >> sx) - planeStartX(*v), (y0 >> sy) - planeStartY(*v));
    }
    const uint32_t cls = nr_layout_class(img.format);
    if (!nr_layout_is_planar(img.format)) {
        const int32_t pitch = img.pitches[0];
        uint8_t *row = img.buffer + int64_t(iy) * pitch;
        if (cls == NR_CLASS_444) {
            uint8_t *start = row + 3 * int64_t(ix);
            if (chroma)
                nr_convert_444(start, pitch, img.format & 0xfff0u, dy, y.pitch, du, u->pitch, dv, v->pitch,
                               NR_PLANE_U8, w, h, NR_SPLIT);
            else
                nr_channel_copy(start, pitch, dy, y.pitch, w, h, 3, 0, img.format, NR_SPLIT);
        } else if (cls == NR_CLASS_YUYV || cls == NR_CLASS_UYVY) {
            // Two bytes per pixel. Without chrominance the luminance byte is picked directly:
            // offset 0 for YUYV, 1 for UYVY.
            uint8_t *start = row + 2 * int64_t(ix);
            if (!chroma)
                nr_channel_copy(start, pitch, dy, y.pitch, w, h, 2, cls == NR_CLASS_YUYV ? 0 : 1, img.format,
                                NR_SPLIT);
            else if (cls == NR_CLASS_YUYV)
                nr_convert_yuyv_420(start, pitch, dy, y.pitch, du, u->pitch, dv, v->pitch, w, h, NR_SPLIT);
            else
                nr_convert_uyvy_422(start, pitch, dy, y.pitch, du, u->pitch, dv, v->pitch, w, h, NR_SPLIT);
        } else {
            return NR_ERR_FORMAT;
        }
        return NR_OK;
    }
    nr_rows_copy(dy, y.pitch, img.planes[0] + int64_t(iy) * img.pitches[0] + ix, img.pitches[0], w, h);
    if (!chroma)
        return NR_OK;
    // The chrominance area follows by shifts, which are exact after the evenness check; for 4:4:4
    // both shifts are 0.
    const int32_t cx = ix >> sx, cy = iy >> sy, cw = w >> sx, ch = h >> sy;
    if (cls == NR_CLASS_I420 || cls == NR_CLASS_444) {
        nr_rows_copy(du, u->pitch, img.planes[1] + int64_t(cy) * img.pitches[1] + cx, img.pitches[1], cw, ch);
        nr_rows_copy(dv, v->pitch, img.planes[2] + int64_t(cy) * img.pitches[2] + cx, img.pitches[2], cw, ch);
    } else if (cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21) {
        // Even bytes into plane 1, odd bytes into plane 2: V first for NV21.
        nr_convert_pairs(img.planes[1] + int64_t(cy) * img.pitches[1] + 2 * int64_t(cx), img.pitches[1], du,
                         u->pitch, dv, v->pitch, cw, ch, NR_SPLIT);
    } else {
        return NR_ERR_FORMAT;
    }
    return NR_OK;
}

// Writes the core of level 0 and leaves out margins and borders, so adjacent tiles do not
// overwrite each other's output. A core that lies wholly outside the image writes nothing and
// succeeds. After a decomposition in shared mode the planes must be rebuilt first, since level 0
// then holds details.
int nr_pyramid_write(const nr_tile_pyramid *pyramid, nr_image *dst)
{
    if (!pyramid || !pyramid->block || !dst)
        return NR_ERR_ARGUMENT;
    if (!sameLayout(dst->format, pyramid->layout))
        return NR_ERR_FORMAT;
    nr_image img = *dst;
    const int status = nr_image_planes(&img);
    if (status != NR_OK)
        return status;
    const nr_plane &y = pyramid->gauss[0][0];
    const int32_t w = innerWidth(y), h = innerHeight(y);
    if (w <= 0 || h <= 0)
        return NR_OK;
    if (int64_t(y.origin_x) + w > img.width || int64_t(y.origin_y) + h > img.height)
        return NR_ERR_ARGUMENT; // the destination is smaller than the image the tile was placed in
    const bool chroma = pyramid->plane_count == 3;
    const nr_plane *u = chroma ? &pyramid->gauss[1][0] : nullptr,
                   *v = chroma ? &pyramid->gauss[2][0] : nullptr;
    const int32_t ix = y.origin_x, iy = y.origin_y;
    const uint32_t cls = nr_layout_class(img.format);
    if (!nr_layout_is_planar(img.format)) {
        uint8_t *row = img.buffer + int64_t(iy) * img.pitches[0];
        const int32_t pitch = img.pitches[0];
        if (cls == NR_CLASS_444) {
            uint8_t *start = row + 3 * int64_t(ix);
            if (chroma)
                nr_convert_444(start, pitch, img.format & 0xfff0u, innerStart(y), y.pitch, innerStart(*u),
                               u->pitch, innerStart(*v), v->pitch, NR_PLANE_U8, w, h, NR_MERGE);
            else
                nr_channel_copy(start, pitch, innerStart(y), y.pitch, w, h, 3, 0, img.format, NR_MERGE);
        } else if (cls == NR_CLASS_YUYV || cls == NR_CLASS_UYVY) {
            uint8_t *start = row + 2 * int64_t(ix);
            if (!chroma)
                nr_channel_copy(start, pitch, innerStart(y), y.pitch, w, h, 2, cls == NR_CLASS_YUYV ? 0 : 1,
                                img.format, NR_MERGE);
            else if (cls == NR_CLASS_YUYV)
                nr_convert_yuyv_420(start, pitch, innerStart(y), y.pitch, innerStart(*u), u->pitch,
                                    innerStart(*v), v->pitch, w, h, NR_MERGE);
            else
                nr_convert_uyvy_422(start, pitch, innerStart(y), y.pitch, innerStart(*u), u->pitch,
                                    innerStart(*v), v->pitch, w, h, NR_MERGE);
        } else {
            return NR_ERR_FORMAT;
        }
        return NR_OK;
    }
    nr_rows_copy(img.planes[0] + int64_t(iy) * img.pitches[0] + ix, img.pitches[0], innerStart(y), y.pitch, w,
                 h);
    if (!chroma)
        return NR_OK;
    const int32_t cx = u->origin_x, cy = u->origin_y, cw = innerWidth(*u), ch = innerHeight(*u);
    if (cw <= 0 || ch <= 0)
        return NR_OK;
    if (cls == NR_CLASS_I420 || cls == NR_CLASS_444) {
        for (int c = 1; c < 3; ++c) {
            const nr_plane &plane = pyramid->gauss[c][0];
            nr_rows_copy(img.planes[c] + int64_t(cy) * img.pitches[c] + cx, img.pitches[c], innerStart(plane),
                         plane.pitch, cw, ch);
        }
    } else if (cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21) {
        nr_convert_pairs(img.planes[1] + int64_t(cy) * img.pitches[1] + 2 * int64_t(cx), img.pitches[1],
                         innerStart(*u), u->pitch, innerStart(*v), v->pitch, cw, ch, NR_MERGE);
    } else {
        return NR_ERR_FORMAT;
    }
    return NR_OK;
}

// Needs level 0 read and its borders filled. Afterwards the coarsest Gaussian level and the
// Laplacian levels together describe the tile.
int nr_pyramid_decompose(nr_tile_pyramid *pyramid)
{
    if (!pyramid || !pyramid->block)
        return NR_ERR_ARGUMENT;
    return decomposePlanes(pyramid);
}

// Reverses detailLevel for one level: expansion of the coarser level plus details. It covers the
// Laplacian known rectangle, that is the core and at most the minimum border around it; samples of
// a wider Gaussian margin are not recomputed. The coarser level must already be in its final
// state.
int nr_level_rebuild(nr_plane *gauss, nr_plane *laplace, const nr_plane *coarser)
{
    if (!gauss || !laplace || !coarser)
        return NR_ERR_ARGUMENT;
    if (gauss->layout != NR_PLANE_U8 || coarser->layout != NR_PLANE_U8 || laplace->layout != NR_PLANE_S8)
        return NR_ERR_SAMPLES;
    const int32_t x0 = planeStartX(*laplace) + laplace->known_x0,
                  x1 = planeStartX(*laplace) + laplace->known_x1;
    const int32_t y0 = planeStartY(*laplace) + laplace->known_y0,
                  y1 = planeStartY(*laplace) + laplace->known_y1;
    if (isShared(*gauss, *laplace)) {
        // The Laplacian record addresses the Gaussian plane's own bytes, so adding in place turns
        // the details back into samples.
        nr_expand_planes(NR_EXPAND_ADD, laplace, coarser, x0, x1, y0, y1);
    } else {
        // With separate storage the expansion replaces the old Gaussian samples first and the
        // details are added on top; the Laplacian plane itself is only read.
        nr_expand_planes(NR_EXPAND_SET, gauss, coarser, x0, x1, y0, y1);
        uint8_t *g = at(*gauss, x0 - planeStartX(*gauss), y0 - planeStartY(*gauss));
        const int status =
            nr_plane_add_checked(g, gauss->pitch, gauss->layout, knownStart(*laplace), laplace->pitch,
                                 laplace->layout, g, gauss->pitch, gauss->layout, x1 - x0, y1 - y0);
        if (status != NR_OK)
            return status;
    }
    nr_plane_fill_borders(gauss);
    return NR_OK;
}

// One release covers all levels, as they share the block. Zeroing the record makes later calls on
// it return NR_ERR_ARGUMENT instead of using released memory.
void nr_pyramid_free(void *memory, nr_tile_pyramid *pyramid)
{
    if (!pyramid)
        return;
    nr_free(memory, pyramid->block);
    *pyramid = nr_tile_pyramid{};
}

// Runs from the second coarsest level down to 0, for four levels k = 2, 1, 0, because each step
// expands the result of the one before. A plane with a single level has nothing to rebuild and
// succeeds.
int nr_pyramid_rebuild_plane(nr_tile_pyramid *pyramid, int32_t plane)
{
    if (!pyramid || !pyramid->block || plane < 0 || plane >= pyramid->plane_count)
        return NR_ERR_ARGUMENT;
    for (int k = pyramid->levels[plane] - 2; k >= 0; --k) {
        const int status = nr_level_rebuild(&pyramid->gauss[plane][k], &pyramid->laplace[plane][k],
                                            &pyramid->gauss[plane][k + 1]);
        if (status != NR_OK)
            return status;
    }
    return NR_OK;
}

// Replaces border samples of level 0 by real ones from an adjacent tile before decomposing. The
// neighbour's level 0 must still hold image samples at that moment; in shared mode its own
// decomposition overwrites them with details.
int nr_pyramid_decompose_with(nr_tile_pyramid *pyramid, const nr_tile_pyramid *neighbour)
{
    if (!pyramid || !pyramid->block || !neighbour || !neighbour->block ||
        !sameLayout(pyramid->layout, neighbour->layout) || pyramid->plane_count != neighbour->plane_count)
        return NR_ERR_ARGUMENT;
    for (int p = 0; p < pyramid->plane_count; ++p) {
        nr_plane &g = pyramid->gauss[p][0];
        const nr_plane &n = neighbour->gauss[p][0];
        if (knownWidth(g) <= 0 || knownHeight(g) <= 0)
            continue;
        // Left and right come first, over the known rows. Top and bottom then use the widened
        // column range, which brings in the corners, and therefore succeed only if the neighbour
        // knows that whole width.
        if (takeBand(g, n, 0, g.known_x0, g.known_y0, g.known_y1))
            g.known_x0 = 0;
        if (takeBand(g, n, g.known_x1, g.width, g.known_y0, g.known_y1))
            g.known_x1 = g.width;
        if (takeBand(g, n, g.known_x0, g.known_x1, 0, g.known_y0))
            g.known_y0 = 0;
        if (takeBand(g, n, g.known_x0, g.known_x1, g.known_y1, g.height))
            g.known_y1 = g.height;
        // Fills what is still unknown, and has to come after the known rectangle has reached its
        // final extent.
        nr_plane_fill_borders(&g);
    }
    return decomposePlanes(pyramid);
}

} // extern "C"
