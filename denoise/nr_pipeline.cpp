/*
 * Runs multi-level noise reduction over an image, tile by tile. nr_run checks and crops the
 * images, turns settings into a run record, sizes a workspace, obtains and scales a noise profile,
 * then passes them to the tile scheduler. prepareTile builds a tile's pyramid and fills the maps
 * in its slot; finishTile filters from the coarsest level to the finest and writes the core, so
 * prepare has to come first. Tiles share the record and workspace, but a slot must serve one tile
 * at a time from prepare until finish. Tile dimensions chosen by nr_tile_size fix the buffer sizes
 * that prepareTile checks against.
 */
#include "nr_pipeline.h"

#include "nr_context.h"
#include "nr_kernels.h"
#include "nr_schedule.h"

#include <algorithm>
#include <cstring>

namespace {

// Has to stay at or below kEdgeMargin, because nr_noise_map_fill reads this many coarsest-level
// samples outside the core.
constexpr int32_t kMapMargin = 4;  // noise maps: grid positions around the coarsest core
constexpr int32_t kEdgeMargin = 8; // edge maps follow the coarsest level's border of 8
// Limits the worker split: 640 x 480 allows at most 307200 / 16384 + 1 = 19 parts, and fewer than
// 16384 pixels stay one part.
constexpr int64_t kPartPixels = 16384;
constexpr int64_t kEdgeExtra = 16384;
// Reached at a threshold sum of 800, since 800 * 800 * 256 / 2500 = 65536.
constexpr int64_t kMaxCurveScale = 65536;

// Divides by 2^s rounding up: 483 with s = 3 gives (483 + 7) >> 3 = 61, where a plain shift would
// give 60 and lose the last partial sample.
inline int32_t ceilShift(int64_t v, int s)
{
    return int32_t((v + (int64_t(1) << s) - 1) >> s);
}
inline int64_t round4(int64_t v)
{
    return (v + 3) & ~int64_t(3);
}
// The level has to be 0 to 3. From 0x21222226, level 0 gives 0x26 and level 3 gives 0x21.
inline uint8_t modeByte(uint32_t word, int level)
{
    return uint8_t(word >> (8 * level));
}
inline int32_t innerWidth(const nr_plane &p)
{
    return p.width - p.left - p.right;
}
inline int32_t innerHeight(const nr_plane &p)
{
    return p.height - p.top - p.bottom;
}

// Drops the odd column or row that subsampled chroma cannot cover: 641 x 481 becomes 640 x 480 in
// 4:2:0 and 640 x 481 in 4:2:2. A width or height of 1 can become 0, which nr_run handles
// separately.
void evenSize(uint32_t layout, int32_t &w, int32_t &h)
{
    if (nr_layout_is_420(layout)) {
        w &= ~1;
        h &= ~1;
    } else if (nr_layout_is_422(layout)) {
        w &= ~1;
    }
}

// One plane of a laid-out record as rows of bytes.
struct Span
{
    uint8_t *data;
    int64_t pitch, rowBytes, rows;
};

// Returns how many entries of out were filled; the others stay uninitialised, so callers must loop
// to the returned count. The interleaved chroma of NV12 and NV21 has w bytes per row because each
// of the w / 2 positions holds two samples.
int spansOf(const nr_image &img, Span out[3])
{
    const int64_t w = img.width, h = img.height;
    const uint32_t cls = nr_layout_class(img.format);
    if (!nr_layout_is_planar(img.format)) {
        out[0] = {img.buffer, img.pitches[0], cls == NR_CLASS_444 ? 3 * w : 2 * w, h};
        return 1;
    }
    out[0] = {img.planes[0], img.pitches[0], w, h};
    if (cls == NR_CLASS_I420) {
        out[1] = {img.planes[1], img.pitches[1], w / 2, h / 2};
        out[2] = {img.planes[2], img.pitches[2], w / 2, h / 2};
        return 3;
    }
    if (cls == NR_CLASS_NV12 || cls == NR_CLASS_NV21) {
        out[1] = {img.planes[1], img.pitches[1], w, h / 2};
        return 2;
    }
    out[1] = {img.planes[1], img.pitches[1], w, h};
    out[2] = {img.planes[2], img.pitches[2], w, h};
    return 3;
}

// Compares half-open byte ranges from the first row's start to the last row's end. Padding between
// rows counts too, so two images side by side in one buffer are reported as overlapping; the price
// is an extra clone, not a wrong result.
bool overlaps(const Span &a, const Span &b)
{
    if (!a.data || !b.data || a.rows <= 0 || b.rows <= 0 || a.rowBytes <= 0 || b.rowBytes <= 0)
        return false;
    const uint8_t *a0 = a.data, *a1 = a.data + a.pitch * (a.rows - 1) + a.rowBytes;
    const uint8_t *b0 = b.data, *b1 = b.data + b.pitch * (b.rows - 1) + b.rowBytes;
    return a0 < b1 && b0 < a1;
}

// Whether writing dst may change what src holds.
bool sharesPixels(const nr_image &src, const nr_image &dst)
{
    Span a[3], b[3];
    const int na = spansOf(src, a), nb = spansOf(dst, b);
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (overlaps(a[i], b[j]))
                return true;
    return false;
}

// Looks at pointers and pitches alone. Size and format are left out because nr_run has already
// rejected images that differ in them.
bool identical(const nr_image &a, const nr_image &b)
{
    return a.buffer == b.buffer && std::equal(a.planes, a.planes + 4, b.planes) &&
           std::equal(a.pitches, a.pitches + 4, b.pitches);
}

// A copy of img in one block of its own (rows packed); free the block with nr_free.
int cloneImage(void *memory, const nr_image &img, nr_image &copy, uint8_t *&block)
{
    Span spans[3];
    const int n = spansOf(img, spans);
    int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += std::max<int64_t>(spans[i].rowBytes, 0) * std::max<int64_t>(spans[i].rows, 0);
    // An empty image asks for zero bytes and still gets a block, so a null pointer can be read as
    // out of memory.
    block = static_cast<uint8_t *>(nr_alloc(memory, size_t(total)));
    if (!block)
        return NR_ERR_MEMORY;
    copy = img;
    uint8_t *next = block;
    if (!nr_layout_is_planar(img.format)) {
        copy.buffer = next;
        copy.pitches[0] = int32_t(spans[0].rowBytes);
    } else {
        copy.buffer = nullptr;
        for (int i = 0; i < n; ++i) {
            copy.planes[i] = next;
            copy.pitches[i] = int32_t(spans[i].rowBytes);
            next += spans[i].rowBytes * spans[i].rows;
        }
    }
    const int status = nr_image_copy(&img, &copy);
    if (status != NR_OK) {
        // Nulling the pointer lets the caller pass it to nr_free on its common exit without
        // freeing the block twice.
        nr_free(memory, block);
        block = nullptr;
    }
    return status;
}

// Converts percentages to fixed point where 256 means x1. A threshold sum of 50 gives a curve
// scale of 50 * 50 * 256 / 2500 = 256 and 100 gives 1024, as the scale grows with the square.
// Strength 50 gives 128; detail 50 gives 384 and detail -100 gives 0.
void fillKind(const nr_plane_settings &s, int32_t curve[4], int32_t strength[4], int32_t detail[4])
{
    for (int i = 0; i < 4; ++i) {
        const int64_t v = int64_t(s.threshold) + s.threshold_offsets[i];
        // A negative sum has to be caught before squaring, or -50 would act like +50.
        curve[i] = v < 0 ? 0 : int32_t(std::min(v * v * 256 / 2500, kMaxCurveScale));
        strength[i] = int32_t((int64_t(s.strength) + s.strength_offsets[i]) * 256 / 100);
        detail[i] =
            int32_t(std::max<int64_t>(0, (int64_t(s.detail) + s.detail_offsets[i]) * 256 / 100 + 256));
    }
}

// Whether a kept profile has every band the run reads.
bool profileCovers(const nr_profile &p, int32_t L, int32_t C)
{
    if (p.plane_count != NR_PROFILE_PLANES || p.planes[0].band_count < L)
        return false;
    // With chroma off, a profile without enough chroma bands is still accepted, which avoids a new
    // estimation.
    return C <= 0 || (p.planes[1].band_count >= C && p.planes[2].band_count >= C);
}

// Halvings between level k of plane p and the coarsest luminance level.
void mapShifts(uint32_t layout, int p, int k, int L, int32_t &sx, int32_t &sy)
{
    // Planes at luminance resolution: with L = 4, level 0 is three halvings away from the coarsest
    // level.
    if (p == 0 || nr_layout_class(layout) == NR_CLASS_444) {
        sx = sy = L - 1 - k;
    } else if (nr_layout_is_420(layout)) {
        // Chroma level 0 already has the size of luminance level 1, so one halving fewer remains:
        // L = 4 and k = 0 give 2.
        sx = sy = L - 2 - k;
    } else {
        sx = L - 2 - k;
        sy = L - 1 - k;
    }
    // Subsampled chroma with as many levels as the luminance goes one step past its coarsest grid:
    // L = 4 and k = 3 give -1, which becomes 0.
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
}

const uint8_t *modesOf(const nr_run_record &run, int p)
{
    return p == 0 ? run.luma_modes : run.chroma_modes;
}

// The target receives the core without margins, so its pitch must be at least the inner width;
// prepareTile checks that before calling.
void copyCore(const nr_plane &plane, uint8_t *to, int32_t pitch)
{
    nr_rows_copy(to, pitch, plane.data + int64_t(plane.top) * plane.pitch + plane.left, plane.pitch,
                 innerWidth(plane), innerHeight(plane));
}

void restoreCore(nr_plane &plane, const uint8_t *from, int32_t pitch)
{
    nr_rows_copy(plane.data + int64_t(plane.top) * plane.pitch + plane.left, plane.pitch, from, pitch,
                 innerWidth(plane), innerHeight(plane));
}

// Phase 1. On an error it returns at once and leaves a partly built pyramid in the tile, which
// nr_tile_release frees later. The slot's buffers are reused from tile to tile, so their geometry
// is set anew here.
int prepareTile(nr_tile_state &tile, const nr_image &src, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                const nr_profile &profile)
{
    const nr_run_record &run = *tile.run;
    const nr_workspace &ws = *run.workspace;
    nr_slot &slot = *tile.slot;
    const int L = run.luma_levels, C = run.chroma_levels, M = std::max(L, C);
    const int32_t W = src.width, H = src.height;
    if (L < 1 || L > 4 || C < 0 || C > 4 || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x0 >= W || y0 >= H)
        return NR_ERR_ARGUMENT;
    // The slot buffers were sized for the workspace's tile size, so a larger tile would write past
    // their ends.
    if (x1 - x0 > ws.tile_width || y1 - y0 > ws.tile_height)
        return NR_ERR_ARGUMENT;
    // The margin halves with each level, so it starts large enough to leave NR_TILE_BORDER at the
    // coarsest one: with four levels 8 << 3 = 64, then 32, 16 and 8.
    const int32_t m = NR_TILE_BORDER << (M - 1);
    const int32_t margins[4] = {m, m, m, m};
    nr_tile_pyramid &pyr = tile.pyramid;
    int status = nr_pyramid_create(tile.memory, &pyr, src.format, W, H, x1 - x0, y1 - y0, margins,
                                   NR_TILE_BORDER, L, C, 1);
    if (status == NR_OK)
        status = nr_pyramid_set_tile(&pyr, x0, y0, std::min(x1, W) - x0, std::min(y1, H) - y0, W, H);
    if (status == NR_OK)
        status = nr_pyramid_read(&pyr, &src);
    if (status != NR_OK)
        return status;
    // The luminance is saved before decomposition and put back just before writing, so the output
    // gets exactly the samples that were read, whatever happens to the plane in between.
    if (run.luma_still) {
        const nr_plane &y = pyr.gauss[0][0];
        if (!slot.luma_copy || innerWidth(y) > slot.luma_copy_pitch || innerHeight(y) > ws.tile_height)
            return NR_ERR_ARGUMENT;
        copyCore(y, slot.luma_copy, slot.luma_copy_pitch);
    }
    status = nr_pyramid_decompose(&pyr);
    if (status != NR_OK)
        return status;

    const nr_plane &coarse = pyr.gauss[0][L - 1];
    // Must match the sizes in nr_workspace_prepare. The check below keeps the edge map and noise
    // maps within their allocations: a tile width of 480 with L = 4 gives e = 60, so edge rows
    // hold 76 samples and map rows 68.
    const int32_t e = ceilShift(ws.tile_width, L - 1), f = ceilShift(ws.tile_height, L - 1);
    if (innerWidth(coarse) > e || innerHeight(coarse) > f || coarse.left < kEdgeMargin ||
        coarse.top < kEdgeMargin || coarse.width > e + 2 * kEdgeMargin || coarse.height > f + 2 * kEdgeMargin)
        return NR_ERR_ARGUMENT;
    for (int p = 0; p < pyr.plane_count; ++p) {
        const int n = pyr.levels[p];
        const bool still = p == 0 && run.luma_still;
        const int32_t *detail = p == 0 ? run.luma_detail : run.chroma_detail;
        for (int k = n - 1; k >= 0; --k) {
            // Levels with mode byte 0 have no map allocated, and a still luminance is not
            // filtered, so neither needs a map.
            if (modesOf(run, p)[k] != 0 && !still) {
                nr_noise_map &map = slot.maps[p][k];
                const nr_profile_plane &pp = profile.planes[p];
                if (!map.plane.data || k >= pp.band_count || !pp.bands[k].curve)
                    return NR_ERR_ARGUMENT;
                // The plane was allocated for the largest tile. Shrinking its recorded size to
                // this tile keeps nr_noise_map_fill inside the coarse plane for smaller tiles at
                // the right and bottom.
                map.plane.width = innerWidth(coarse) + 2 * kMapMargin;
                map.plane.height = innerHeight(coarse) + 2 * kMapMargin;
                map.plane.left = map.plane.top = map.plane.right = map.plane.bottom = kMapMargin;
                nr_noise_map_fill(&coarse, &pp.bands[k], &map);
            }
            // One edge map, made from the coarsest luminance level, serves the whole tile. It is
            // filled even when the luminance is still, because the chroma filters receive it as
            // well.
            if (p == 0 && k == n - 1) {
                nr_plane &edges = slot.edges;
                edges.width = coarse.width;
                edges.height = coarse.height;
                edges.left = coarse.left;
                edges.top = coarse.top;
                edges.right = coarse.right;
                edges.bottom = coarse.bottom;
                nr_edge_map_fill(&coarse, &edges);
            }
            // Scales the detail band between levels k and k - 1 in place, with 256 leaving it as
            // it is. The coarsest level has no such band, so n levels give n - 1 scalings.
            if (k > 0 && !still) {
                nr_plane &lap = pyr.laplace[p][k - 1];
                status = nr_plane_scale_checked(lap.data, lap.pitch, lap.layout, lap.data, lap.pitch,
                                                lap.layout, lap.width, lap.height, detail[k - 1]);
                if (status != NR_OK)
                    return status;
            }
        }
    }
    return NR_OK;
}

// Phase 2. It relies on the maps and edges that prepareTile left in the slot, so no other tile may
// use that slot in between. The image is written only after every level has succeeded.
int finishTile(nr_tile_state &tile, nr_image &dst)
{
    const nr_run_record &run = *tile.run;
    nr_slot &slot = *tile.slot;
    nr_tile_pyramid &pyr = tile.pyramid;
    for (int p = 0; p < pyr.plane_count; ++p) {
        if (p == 0 && run.luma_still)
            continue;
        const int n = pyr.levels[p];
        const int32_t *strength = p == 0 ? run.luma_strength : run.chroma_strength;
        // Coarsest first, because rebuilding level k reads level k + 1 after it has been filtered.
        for (int k = n - 1; k >= 0; --k) {
            nr_level_params lp{};
            lp.keep = nr_keep_factor(strength[k]);
            lp.plane = p;
            lp.level = k;
            lp.mode = modesOf(run, p)[k];
            lp.flag = run.filter_flag;
            lp.edges = &slot.edges;
            nr_noise_map *map = &slot.maps[p][k];
            nr_plane &g = pyr.gauss[p][k];
            int status = NR_OK;
            if (k == n - 1) {
                status = nr_level_filter(tile.memory, &g, map, &lp, &g);
            } else if (p == 0) {
                // Luminance is rebuilt first and filtered as a full level, with the finished
                // coarser level passed along through lp.coarser.
                status = nr_level_rebuild(&g, &pyr.laplace[p][k], &pyr.gauss[p][k + 1]);
                lp.coarser = &pyr.gauss[p][k + 1];
                if (status == NR_OK)
                    status = nr_level_filter(tile.memory, &g, map, &lp, &g);
            } else {
                // Chroma goes the other way round: the detail band is filtered and then added to
                // the finished coarser level, so lp.coarser stays null.
                nr_plane &lap = pyr.laplace[p][k];
                status = nr_level_filter(tile.memory, &lap, map, &lp, &lap);
                if (status == NR_OK)
                    status = nr_level_rebuild(&g, &lap, &pyr.gauss[p][k + 1]);
            }
            if (status != NR_OK)
                return status;
        }
    }
    if (run.luma_still)
        restoreCore(pyr.gauss[0][0], slot.luma_copy, slot.luma_copy_pitch);
    return nr_pyramid_write(&pyr, &dst);
}

} // namespace

extern "C" {

void nr_run_fill(const nr_context *ctx, nr_run_record *run)
{
    if (!ctx || !run)
        return;
    fillKind(ctx->luma, run->luma_curve, run->luma_strength, run->luma_detail);
    fillKind(ctx->chroma, run->chroma_curve, run->chroma_strength, run->chroma_detail);
    // This value is used twice, for the level 0 detail band and for its noise curve, so in mode 6
    // both stay unscaled by the detail setting.
    if (ctx->mode == 6) {
        run->luma_detail[0] = 256;
        run->chroma_detail[0] = 256;
    }
}

// Overwrites bytes levels - 1 to 2 with byte 3. For 0x21222226, three levels give 0x21212226 and
// two give 0x21212126; four levels, or none, leave the word unchanged.
uint32_t nr_mode_word_for_levels(uint32_t word, int32_t levels)
{
    const uint32_t top = word >> 24;
    for (int i = std::max(levels - 1, 0); i < 3 && levels > 0; ++i)
        word = (word & ~(0xffu << (8 * i))) | (top << (8 * i));
    return word;
}

// A strength of 100 percent arrives as 256 and keeps 0; strength 0 keeps 256, which nr_run takes
// as leaving the level untouched. Sums outside that range are clamped.
int32_t nr_keep_factor(int32_t strength)
{
    return std::clamp(256 - strength, 0, 256);
}

// An estimate used to choose the tile size, not an allocation size. It adds up the pyramid planes,
// the edge map and one noise map for each plane and level whose mode byte is not 0.
int64_t nr_tile_bytes(int32_t tileWidth, int32_t tileHeight, int32_t lumaLevels, int32_t chromaLevels,
                      uint32_t lumaWord, uint32_t chromaWord, int32_t margin, uint32_t layout)
{
    const int64_t tw = std::max(tileWidth, 0), th = std::max(tileHeight, 0);
    const int L = std::clamp(lumaLevels, 1, 4), C = std::clamp(chromaLevels, 0, 4);
    const int M = std::max(L, C);
    const int64_t s = int64_t(1) << (M - 1), a = 2 * int64_t(std::max(margin, 0));
    auto levelBytes = [&](int i) {
        // Both margins together, halved per level but not below 16, which is a border of 8 on each
        // side. With margin 64 and a 480 wide tile, level 0 is 128 + 480 = 608 wide.
        const int64_t d = std::max<int64_t>(16, a >> i);
        return round4(d + (tw >> i)) * (d + (th >> i));
    };
    int64_t bytes = 0;
    for (int i = 0; i < L; ++i)
        bytes += levelBytes(i);
    int64_t chroma = 0;
    for (int i = 0; i < C; ++i)
        chroma += levelBytes(i);
    // Relative to luminance, the two chroma planes add up to half the samples in 4:2:0, the same
    // number in 4:2:2 and twice as many in 4:4:4.
    if (nr_layout_is_420(layout))
        bytes += chroma / 2;
    else if (nr_layout_is_422(layout))
        bytes += chroma;
    else
        bytes += 2 * chroma;
    bytes += ((tw >> (L - 1)) + 16) * ((th >> (L - 1)) + 16) + kEdgeExtra;
    // Maps lie on the coarsest grid, so each level's map costs the same; the 8 is kMapMargin on
    // both sides.
    const int64_t map = round4(tw / s + 8) * (th / s + 8);
    for (int i = 0; i < L; ++i)
        if (modeByte(lumaWord, i))
            bytes += map;
    for (int i = 0; i < C; ++i)
        if (modeByte(chromaWord, i))
            bytes += 2 * map;
    return bytes;
}

// Null outputs are skipped, and sizes below 1 count as 1, so the result is at least 1 x 1.
void nr_tile_size(int32_t width, int32_t height, int32_t workers, int32_t lumaLevels, int32_t chromaLevels,
                  uint32_t lumaWord, uint32_t chromaWord, uint32_t layout, int32_t *tileWidth,
                  int32_t *tileHeight)
{
    const int64_t W = std::max(width, 1), H = std::max(height, 1);
    int64_t parts = std::min<int64_t>(std::max(workers, 1), W * H / kPartPixels + 1);
    int64_t cw = W, ch = H;
    // Takes the smallest factor of the remaining parts and cuts the longer side by it. For 1920 x
    // 1080 and 8 parts, the width becomes 960, the height 540 and the width 480.
    while (parts > 1) {
        int64_t r = 2;
        while (parts % r)
            ++r;
        parts /= r;
        if (ch >= cw)
            ch = std::max<int64_t>(1, ch / r);
        else
            cw = std::max<int64_t>(1, cw / r);
    }
    const int L = std::clamp(lumaLevels, 1, 4), C = std::clamp(chromaLevels, 0, 4);
    const int M = std::max(L, C);
    const int64_t g = int64_t(1) << M;
    // Rounded up so that tile origins fall on whole samples of the coarser levels: with four
    // levels g = 16, and 480 x 540 becomes 480 x 544.
    int64_t tw = (cw + g - 1) / g * g, th = (ch + g - 1) / g * g;
    const int32_t margin = NR_TILE_BORDER << (M - 1);
    // Takes one step off the larger side at a time, the height on a tie. A side that has reached g
    // is left alone, so the loop ends even if the budget cannot be met.
    while (nr_tile_bytes(int32_t(tw), int32_t(th), L, C, lumaWord, chromaWord, margin, layout) >
           NR_TILE_BUDGET) {
        if (tw > th && tw > g)
            tw -= g;
        else if (th > g)
            th -= g;
        else if (tw > g)
            tw -= g;
        else
            break;
    }
    // Limiting to the image can leave a size that is no multiple of g, which is why buffer sizes
    // are derived with ceilShift.
    if (tileWidth)
        *tileWidth = int32_t(std::min(tw, W));
    if (tileHeight)
        *tileHeight = int32_t(std::min(th, H));
}

// Rounds up the way the workspace does: 480 x 540 with four levels gives (60 + 16) * (68 + 16) +
// 16384 = 22768.
int64_t nr_tile_edge_bytes(int32_t tileWidth, int32_t tileHeight, int32_t lumaLevels)
{
    const int L = std::clamp(lumaLevels, 1, 4);
    return (int64_t(ceilShift(std::max(tileWidth, 0), L - 1)) + 2 * kEdgeMargin) *
               (int64_t(ceilShift(std::max(tileHeight, 0), L - 1)) + 2 * kEdgeMargin) +
           kEdgeExtra;
}

void nr_edge_map_fill(const nr_plane *coarsest, nr_plane *edges)
{
    if (!coarsest || !edges || !coarsest->data || !edges->data)
        return;
    const int32_t w = std::min(coarsest->width, edges->width), h = std::min(coarsest->height, edges->height);
    // Clearing first gives the outermost rows and columns their 0; a plane under three samples in
    // either direction stays all zero.
    for (int32_t y = 0; y < h; ++y)
        std::memset(edges->data + int64_t(y) * edges->pitch, 0, size_t(std::max(w, 0)));
    for (int32_t y = 1; y + 1 < h; ++y) {
        const uint8_t *a = coarsest->data + int64_t(y - 1) * coarsest->pitch;
        const uint8_t *b = a + coarsest->pitch, *c = b + coarsest->pitch;
        uint8_t *out = edges->data + int64_t(y) * edges->pitch;
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int32_t up = a[x - 1] + 2 * a[x] + a[x + 1];
            const int32_t mid = b[x - 1] + 2 * b[x] + b[x + 1];
            const int32_t down = c[x - 1] + 2 * c[x] + c[x + 1];
            const int32_t left = a[x - 1] + 2 * b[x - 1] + c[x - 1];
            const int32_t centre = a[x] + 2 * b[x] + c[x];
            const int32_t right = a[x + 1] + 2 * b[x + 1] + c[x + 1];
            // Second differences, so flat areas and even ramps give 0. A single sample 10 above
            // its surroundings gives |-40| + |-40| = 80; one 40 above gives 320, stored as 255.
            const int32_t dyy = up - 2 * mid + down, dxx = left - 2 * centre + right;
            out[x] = uint8_t(std::min(255, std::abs(dyy) + std::abs(dxx)));
        }
    }
}

// The coarsest plane must have margins at least as wide as the map's, since the map's border
// samples are read from there. prepareTile ensures this before calling.
void nr_noise_map_fill(const nr_plane *coarsest, const nr_band *band, nr_noise_map *map)
{
    if (!coarsest || !band || !map || !band->curve || !coarsest->data || !map->plane.data)
        return;
    const nr_plane &c = *coarsest;
    nr_plane &m = map->plane;
    // Maps 8-bit samples onto the curve's length: a 32-entry curve has log2 length 5, so the shift
    // is 3 and sample 200 reads entry 25.
    const int shift = 8 - std::clamp(band->log2_length, 0, 8);
    for (int32_t y = 0; y < m.height; ++y) {
        // Aligns the two cores: with borders of 8 and 4, map row 0 reads coarse row 4.
        const int64_t cy = int64_t(c.top) - m.top + y;
        uint8_t *out = m.data + int64_t(y) * m.pitch;
        const uint8_t *in = c.data + cy * c.pitch + (c.left - m.left);
        for (int32_t x = 0; x < m.width; ++x)
            out[x] = band->curve[in[x] >> shift];
    }
    map->band = band->number;
}

// The workspace must be zeroed or hold an earlier preparation, because its old contents are freed
// first. Buffers are sized for the largest tile and kept per slot, so workers do not share scratch
// memory.
int nr_workspace_prepare(void *memory, nr_workspace *ws, const nr_image *src, int32_t lumaLevels,
                         int32_t chromaLevels, uint32_t lumaWord, uint32_t chromaWord, int32_t keepLuma)
{
    if (!ws || !src || lumaLevels < 1 || lumaLevels > 4 || chromaLevels < 0 || chromaLevels > 4)
        return NR_ERR_ARGUMENT;
    nr_workspace_free(memory, ws);
    const int L = lumaLevels, C = chromaLevels;
    int32_t tw = 0, th = 0;
    nr_tile_size(src->width, src->height, NR_WORKER_COUNT, L, C, lumaWord, chromaWord, src->format, &tw, &th);
    // Rounded up: a tile whose size is not a multiple of 2^(L - 1) still fits.
    const int32_t e = ceilShift(tw, L - 1), f = ceilShift(th, L - 1);
    ws->slot_count = NR_WORKER_COUNT;
    ws->luma_levels = L;
    ws->chroma_levels = C;
    ws->tile_width = tw;
    ws->tile_height = th;
    int status = nr_profile_alloc_tables(memory, &ws->profile);
    for (int i = 0; i < NR_WORKER_COUNT && status == NR_OK; ++i) {
        nr_slot &slot = ws->slots[i];
        status = nr_plane_alloc(memory, &slot.edges, e + 2 * kEdgeMargin, f + 2 * kEdgeMargin, NR_PLANE_U8);
        for (int p = 0; p < (C > 0 ? 3 : 1) && status == NR_OK; ++p) {
            const int n = p == 0 ? L : C;
            const uint32_t word = p == 0 ? lumaWord : chromaWord;
            for (int k = 0; k < n && status == NR_OK; ++k) {
                // The plane pointer stays null for such a level; prepareTile uses the same mode
                // bytes to decide whether to fill a map.
                if (!modeByte(word, k))
                    continue;
                nr_noise_map &map = slot.maps[p][k];
                status =
                    nr_plane_alloc(memory, &map.plane, e + 2 * kMapMargin, f + 2 * kMapMargin, NR_PLANE_U8);
                // A starting value; nr_noise_map_fill replaces it with the number of the band
                // actually used.
                map.band = k;
                mapShifts(src->format, p, k, L, map.shift_x, map.shift_y);
            }
        }
        if (status == NR_OK && keepLuma) {
            slot.luma_copy = static_cast<uint8_t *>(nr_alloc(memory, size_t(int64_t(tw) * th)));
            slot.luma_copy_pitch = tw;
            if (!slot.luma_copy)
                status = NR_ERR_MEMORY;
        }
    }
    // Slots that were not reached are still zeroed, so the common release works on a half-built
    // workspace.
    if (status != NR_OK) {
        nr_workspace_free(memory, ws);
        return status == NR_ERR_ARGUMENT ? NR_ERR_ARGUMENT : NR_ERR_MEMORY;
    }
    return NR_OK;
}

void nr_workspace_free(void *memory, nr_workspace *ws)
{
    if (!ws)
        return;
    for (nr_slot &slot : ws->slots) {
        for (auto &plane : slot.maps)
            for (nr_noise_map &map : plane)
                nr_plane_free(memory, &map.plane);
        nr_plane_free(memory, &slot.edges);
        nr_free(memory, slot.luma_copy);
    }
    nr_profile_free_tables(memory, &ws->profile);
    // Clears the freed pointers, so a second call, or the release at the start of
    // nr_workspace_prepare, finds nothing to free again.
    std::memset(ws, 0, sizeof(*ws));
}

// When job->tile is set the caller owns it, even on an error, and must pass it to nr_tile_finish
// or nr_tile_release. When it is null, nothing was allocated.
int nr_tile_prepare(nr_tile_job *job, void *memory, const nr_image *src, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, int32_t number, const nr_profile *workProfile, const nr_run_record *run)
{
    if (!job)
        return NR_ERR_ARGUMENT;
    job->tile = nullptr;
    if (!src || !workProfile || !run || !run->workspace || number < 0)
        return NR_ERR_ARGUMENT;
    // Zeroed memory matters because prepareTile can fail before it creates the pyramid, and the
    // release still walks over it.
    auto *tile = static_cast<nr_tile_state *>(nr_alloc_zeroed(memory, sizeof(nr_tile_state)));
    if (!tile)
        return NR_ERR_MEMORY;
    job->tile = tile;
    tile->memory = memory;
    // Tiles whose numbers differ by a multiple of NR_WORKER_COUNT share a slot, so one must be
    // finished before the other is prepared.
    tile->slot = &run->workspace->slots[number % NR_WORKER_COUNT];
    tile->luma_levels = run->luma_levels;
    tile->chroma_levels = run->chroma_levels;
    tile->run = run;
    tile->number = number;
    tile->status = prepareTile(*tile, *src, x0, y0, x1, y1, *workProfile);
    return tile->status;
}

// A phase 1 error stored in the tile is returned unchanged and no filtering is done. The tile
// pointer is invalid after this call, whatever the result.
int nr_tile_finish(nr_tile_state *tile, nr_image *dst)
{
    if (!tile)
        return NR_ERR_ARGUMENT;
    int status = tile->status;
    if (status == NR_OK)
        status = dst ? finishTile(*tile, *dst) : NR_ERR_ARGUMENT;
    nr_tile_release(tile);
    return status;
}

void nr_tile_release(nr_tile_state *tile)
{
    if (!tile)
        return;
    // Read out first, since the state that holds it is freed last; the pyramid is part of that
    // state and has to go before it.
    void *memory = tile->memory;
    nr_pyramid_free(memory, &tile->pyramid);
    nr_free(memory, tile);
}

// The null memory argument is fine for the allocation functions, which ignore it. If prepare fails
// after creating the tile, finish returns that error and frees the state.
int nr_tile_run(const nr_image *src, nr_image *dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t number, const nr_profile *workProfile, const nr_run_record *run)
{
    nr_tile_job job{};
    const int status = nr_tile_prepare(&job, nullptr, src, x0, y0, x1, y1, number, workProfile, run);
    if (!job.tile)
        return status;
    return nr_tile_finish(job.tile, dst);
}

int nr_run(nr_context *ctx, nr_image *src, nr_image *dst, nr_progress_fn progress, void *user)
{
    if (!ctx || !src || !dst)
        return NR_ERR_ARGUMENT;
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return NR_ERR_ARGUMENT;
    void *memory = ctx->memory;
    nr_image s{}, d{};
    int status = nr_image_prepare(src, &s);
    if (status == NR_OK)
        status = nr_image_prepare(dst, &d);
    if (status != NR_OK) {
        nr_workspace_free(memory, &ctx->workspace);
        return status;
    }
    // Three cases follow: separate images need no copy, partly overlapping ones are cloned before
    // anything is written, and identical ones are cloned just before the tiles run.
    const bool shared = sharesPixels(s, d), same = shared && identical(s, d);
    nr_image se = s, de = d;
    evenSize(se.format, se.width, se.height);
    evenSize(de.format, de.width, de.height);
    if (se.width <= 0 || se.height <= 0) {
        // Nothing the layout can filter: the destination gets the source as it is.
        if (!same)
            nr_image_copy(&s, &d);
        if (progress)
            progress(100, 0, user);
        return NR_OK;
    }

    auto *run = static_cast<nr_run_record *>(nr_alloc_zeroed(memory, sizeof(nr_run_record)));
    if (!run)
        return NR_ERR_MEMORY;
    nr_run_fill(ctx, run);
    int32_t L = 0, fullC = 0;
    nr_profile_levels(se.format, se.width, se.height, &L, &fullC);
    int32_t C = fullC;
    const uint32_t word = ctx->mode == 6 ? NR_MODE6_WORD : NR_MODE4_WORD;
    const uint32_t lumaWord = nr_mode_word_for_levels(word, L), chromaWord = nr_mode_word_for_levels(word, C);
    for (int i = 0; i < 4; ++i) {
        run->luma_modes[i] = modeByte(lumaWord, i);
        run->chroma_modes[i] = modeByte(chromaWord, i);
    }
    // Decided by the base settings alone. fullC keeps the original level count for the profile
    // estimation further down.
    if (ctx->chroma.strength == 0 || ctx->chroma.threshold == 0)
        C = 0;
    run->luma_levels = L;
    run->chroma_levels = C;
    run->reserved = 1;
    run->filter_flag = 0;
    run->workspace = &ctx->workspace;
    run->pool = ctx->pool;
    // The luminance counts as still only if each level in use keeps 256, offsets included; one
    // filtered level is enough to process the whole plane.
    run->luma_still = 1;
    for (int i = 0; i < L; ++i)
        if (nr_keep_factor(run->luma_strength[i]) != 256)
            run->luma_still = 0;

    nr_image clone{};
    uint8_t *cloneBlock = nullptr;
    // Has to come before the copy into d below, which could otherwise overwrite source pixels not
    // yet read.
    if (shared && !same)
        status = cloneImage(memory, s, clone, cloneBlock);
    const nr_image &original = cloneBlock ? clone : s;
    // The destination starts as the source where the tiles do not write: the chroma
    // when it is off, the odd last row or column, everything when nothing is filtered.
    const bool odd = se.width != s.width || se.height != s.height;
    if (status == NR_OK && !same && (C <= 0 || odd))
        status = nr_image_copy(&original, &d);
    // Nothing is left to filter, and the copy above has already filled the destination, so the
    // workspace and profile are not needed.
    if (status == NR_OK && run->luma_still && C <= 0) {
        nr_free(memory, cloneBlock);
        nr_free(memory, run);
        if (progress)
            progress(100, 0, user);
        return NR_OK;
    }

    if (status == NR_OK)
        status =
            nr_workspace_prepare(memory, &ctx->workspace, &se, L, C, lumaWord, chromaWord, run->luma_still);
    nr_workspace &ws = ctx->workspace;
    if (status == NR_OK) {
        // A kept profile is used only if it covers the levels of this run; otherwise one is
        // estimated from the image, straight into the workspace.
        if (profileCovers(ctx->profile, L, C))
            status = nr_profile_copy(&ctx->profile, &ws.profile);
        else
            status = nr_profile_estimate_levels(memory, &se, L, fullC, &ws.profile);
    }
    if (status == NR_OK) {
        ctx->last_luma_levels = L;
        ctx->last_chroma_levels = C;
        nr_profile_scale(&ws.profile, run->luma_curve, run->chroma_curve);
        // prepareTile multiplies the detail bands by these same factors, so the noise curves are
        // scaled with them and still fit the amplified noise.
        nr_profile_scale(&ws.profile, run->luma_detail, run->chroma_detail);
    }
    // In place, the tiles read an unprocessed copy, so margins never see filtered pixels.
    if (status == NR_OK && same)
        status = cloneImage(memory, se, clone, cloneBlock);
    if (status == NR_OK) {
        nr_image from = cloneBlock ? clone : se;
        // A clone made from the uncropped source still has the odd row or column, so the size is
        // set to the even one the tiles use.
        from.width = se.width;
        from.height = se.height;
        status = nr_run_tiles(memory, &from, &de, &ws.profile, run, progress, user);
    }
    nr_free(memory, cloneBlock);
    // Reached on success and on failure alike; the workspace does not outlive the call.
    nr_workspace_free(memory, &ws);
    nr_free(memory, run);
    return status;
}

} // extern "C"
