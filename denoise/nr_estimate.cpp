/*
 * Measures how strong the noise is at each brightness and band. The image is cut into tiles, each
 * tile is decomposed into a pyramid, and the variance of every 8 x 8 window in a band is counted
 * against the coarse luminance at that place; nr_profile_finish_curves then turns the histograms
 * into the profile. nr_profile_estimate does this in one call with histograms of its own. The
 * other route keeps them in ctx->stats: any number of nr_profile_accumulate calls add regions,
 * then nr_profile_finish writes the profile and drops them, or nr_profile_reset drops them unused.
 */
#include "nr_context.h"
#include "nr_profile.h"
#include "nr_pyramid.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kBorder = 4; // minimum border of the estimation pyramids
// Fixed rather than derived from the image size, so that successive accumulate calls produce
// histograms of the same shape.
constexpr int32_t kAccumulateLevels = 4;
// The pixel count nr_profile_finish passes on, in place of the area really accumulated.
constexpr int64_t kAccumulatePixels = 4915200;

inline int64_t round4(int64_t v)
{
    return (v + 3) & ~int64_t(3);
}

// Drops the odd last column or row that has no complete chroma sample: 641 x 481 becomes 640 x 480
// for 4:2:0 and 640 x 481 for 4:2:2.
void evenSize(uint32_t layout, int32_t &w, int32_t &h)
{
    if (nr_layout_is_420(layout)) {
        w &= ~1;
        h &= ~1;
    } else if (nr_layout_is_422(layout)) {
        w &= ~1;
    }
}

// Shifts from a band of plane p at level j to the coarsest luminance level L.
void bandShifts(uint32_t layout, int p, int j, int L, int &sx, int &sy)
{
    if (p == 0 || nr_layout_class(layout) == NR_CLASS_444) {
        sx = sy = L - j;
    } else if (nr_layout_is_420(layout)) {
        // Chroma starts at half size, so it is one halving closer to the coarse luminance. With L
        // = 4 and j = 0 a coarse sample spans 16 luminance samples but only 8 chroma samples,
        // hence a shift of 3 instead of 4.
        sx = sy = L - 1 - j;
    } else {
        // 4:2:2 chroma is halved across but not down, so only the horizontal shift loses one.
        sx = L - 1 - j;
        sy = L - j;
    }
}

// Adds one band's 8 x 8 window variances over its inner rectangle to the
// histogram. Window sums slide over the rows and columns; the sums are exact, so
// they equal the differences of 16-bit and 32-bit integral images.
template <typename Sample>
void accumulateBand(const nr_plane &band, const nr_plane &intensity, int sx, int sy, int shift,
                    uint32_t *counts, int32_t *scratch)
{
    const int32_t iw = band.width - band.left - band.right;
    const int32_t ih = band.height - band.top - band.bottom;
    if (iw <= 0 || ih <= 0)
        return;
    // Entry k of the column sums stands for inner column k - 4. The band must therefore have at
    // least 4 readable samples around its inner rectangle, and scratch must hold 2 x (iw + 8)
    // integers.
    const int32_t cols = iw + 8;
    int32_t *col1 = scratch, *col2 = scratch + cols;
    auto row = [&](int32_t y) {
        return reinterpret_cast<const Sample *>(band.data + int64_t(band.top + y) * band.pitch + band.left -
                                                4);
    };
    // Starts the column sums with rows -4..3, the window of inner row 0. Later rows only add the
    // entering row and subtract the leaving one.
    std::fill(col1, col1 + 2 * cols, 0);
    for (int32_t y = -4; y < 4; ++y) {
        const Sample *r = row(y);
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t v = r[x];
            col1[x] += v;
            col2[x] += v * v;
        }
    }
    for (int32_t y = 0; y < ih; ++y) {
        const uint8_t *bright =
            intensity.data + int64_t(intensity.top + (y >> sy)) * intensity.pitch + intensity.left;
        int32_t s1 = 0, s2 = 0;
        for (int32_t x = 0; x < 8; ++x) {
            s1 += col1[x];
            s2 += col2[x];
        }
        for (int32_t x = 0;; ++x) {
            // window of inner pixel x covers columns x - 4 .. x + 3, that is col[x .. x + 7]
            const int32_t v = (64 * s2 - s1 * s1) >> shift;
            // Windows with a scaled variance of 64 or more, such as those on strong edges, are
            // left out instead of being gathered in the last bin.
            if (unsigned(v) < 64u)
                ++counts[bright[x >> sx] * NR_HIST_VARIANCES + v];
            if (x + 1 == iw)
                break;
            s1 += col1[x + 8] - col1[x];
            s2 += col2[x + 8] - col2[x];
        }
        // Stops before the slide, since the entering row would be ih + 3, which no window needs.
        if (y + 1 == ih)
            break;
        const Sample *add = row(y + 4), *sub = row(y - 4);
        for (int32_t x = 0; x < cols; ++x) {
            const int32_t a = add[x], s = sub[x];
            col1[x] += a - s;
            col2[x] += a * a - s * s;
        }
    }
}

// Collects the histograms of bands 0..L-1 of the luminance and 0..C-1 of each
// chrominance plane over the whole W x H image, tile by tile.
int accumulateImage(void *memory, const nr_image &im, int32_t W, int32_t H, int L, int C, nr_hist_set &hist)
{
    const uint32_t layout = im.format;
    int32_t tw = 0, th = 0;
    nr_profile_tile_size(W, H, L, C, layout, &tw, &th);
    const int M = std::max(L, C);
    // Four samples at the coarsest level: with M = 4 the margin is 64 samples at full size and
    // still 4 after four halvings, which is the reach of the 8 x 8 window.
    const int32_t m = 4 << M;
    const int32_t margins[4] = {m, m, m, m};
    nr_tile_pyramid pyr{};
    // One level more than there are bands, because the Gaussian level L serves as the brightness
    // plane and a band j lies between levels j and j + 1.
    int status =
        nr_pyramid_create(memory, &pyr, layout, W, H, tw, th, margins, kBorder, L + 1, C > 0 ? C + 1 : 0, 1);
    if (status != NR_OK)
        return status;
    // Sized once for a full tile: two runs of tw + 16 cover the two runs of inner width + 8 that
    // accumulateBand uses.
    auto *scratch = static_cast<int32_t *>(nr_alloc(memory, size_t(2) * (tw + 16) * sizeof(int32_t)));
    if (!scratch) {
        nr_pyramid_free(memory, &pyr);
        return NR_ERR_MEMORY;
    }
    for (int32_t y0 = 0; y0 < H && status == NR_OK; y0 += th) {
        for (int32_t x0 = 0; x0 < W && status == NR_OK; x0 += tw) {
            // Tiles on the right and bottom edges are clipped: with W = 1000 and tw = 304 the last
            // tile is 88 wide.
            status = nr_pyramid_set_tile(&pyr, x0, y0, std::min(tw, W - x0), std::min(th, H - y0), W, H);
            if (status == NR_OK)
                status = nr_pyramid_read(&pyr, &im);
            if (status == NR_OK)
                status = nr_pyramid_decompose(&pyr);
            if (status != NR_OK)
                break;
            // Luminance brightness indexes the histograms of the chrominance planes too, which is
            // why bandShifts maps every plane to this one.
            const nr_plane &intensity = pyr.gauss[0][L];
            for (int p = 0; p < pyr.plane_count; ++p) {
                const int bands = p == 0 ? L : C;
                for (int j = 0; j < bands; ++j) {
                    int sx = 0, sy = 0;
                    bandShifts(layout, p, j, L, sx, sy);
                    const nr_plane &band = pyr.laplace[p][j];
                    uint32_t *counts = hist.counts[p][j];
                    // The shift falls by one per level, so the same variance lands in a bin twice
                    // as high one level down. At level 0 a bin is 1 unit of variance for signed
                    // bands and 8 for unsigned ones.
                    if (nr_layout_is_signed(band.layout))
                        accumulateBand<int8_t>(band, intensity, sx, sy, 12 - j, counts, scratch);
                    else
                        accumulateBand<uint8_t>(band, intensity, sx, sy, 15 - j, counts, scratch);
                }
            }
        }
    }
    nr_free(memory, scratch);
    nr_pyramid_free(memory, &pyr);
    return status;
}

} // namespace

extern "C" {

int64_t nr_profile_tile_bytes(int32_t tw, int32_t th, int32_t lumaLevels, int32_t chromaLevels,
                              uint32_t layout)
{
    const int32_t L = lumaLevels, C = std::max(chromaLevels, 0);
    const int M = std::max(L, C);
    // Histograms at their real size: 32-bit counters, 64 KiB a band.
    int64_t bytes = int64_t(L + 2 * C) * NR_HIST_COUNTERS * int64_t(sizeof(uint32_t));
    auto levels = [&](int32_t n) {
        int64_t sum = 0;
        for (int32_t i = 0; i <= n; ++i) {
            // Both margins together at level i, at least 8: with M = 4 this is 128 at level 0 and
            // 8 at level 4.
            const int64_t mi = std::max<int64_t>(8, 2 * ((int64_t(4) << M) >> i));
            sum += round4(mi + (int64_t(tw) >> i)) * (mi + (int64_t(th) >> i));
        }
        return sum;
    };
    bytes += levels(L);
    if (C > 0) {
        const int64_t chroma = levels(C);
        // Two chroma planes of a quarter size each add half a full pyramid, two of half size add
        // one, and two of full size add two.
        if (nr_layout_is_420(layout))
            bytes += chroma / 2;
        else if (nr_layout_is_422(layout))
            bytes += chroma;
        else
            bytes += 2 * chroma;
    }
    bytes += 24 * round4(int64_t(tw) + 16) * (int64_t(th) + 16);
    return bytes;
}

void nr_profile_tile_size(int32_t width, int32_t height, int32_t lumaLevels, int32_t chromaLevels,
                          uint32_t layout, int32_t *tileWidth, int32_t *tileHeight)
{
    const int M = std::max(lumaLevels, chromaLevels);
    // Tile sides are multiples of the coarsest level's step, so every tile starts on a whole
    // coarse sample. With M = 4 a width of 1000 is first rounded up to 1008.
    const int32_t g = 1 << std::clamp(M, 0, 8);
    int32_t tw = int32_t((int64_t(std::max(width, 1)) + g - 1) / g * g);
    int32_t th = int32_t((int64_t(std::max(height, 1)) + g - 1) / g * g);
    // Trims the longer side by one step at a time, the height when both are equal, until the
    // estimate fits the budget. A tile of g x g is accepted even when it does not fit, so the loop
    // ends.
    while (nr_profile_tile_bytes(tw, th, lumaLevels, chromaLevels, layout) > NR_ESTIMATE_TILE_BUDGET) {
        if (th < tw && tw > g)
            tw -= g;
        else if (th > g)
            th -= g;
        else if (tw > g)
            tw -= g;
        else
            break;
    }
    if (tileWidth)
        *tileWidth = tw;
    if (tileHeight)
        *tileHeight = th;
}

int nr_profile_estimate_levels(void *memory, const nr_image *img, int32_t lumaLevels, int32_t chromaLevels,
                               nr_profile *profile)
{
    if (!img || !profile || !profile->tables)
        return NR_ERR_ARGUMENT;
    // At least one luminance level is required because the brightness plane comes from the
    // luminance pyramid; chrominance may have none.
    if (lumaLevels < 1 || lumaLevels > NR_PROFILE_BANDS || chromaLevels < 0 ||
        chromaLevels > NR_PROFILE_BANDS)
        return NR_ERR_ARGUMENT;
    nr_image im{};
    int status = nr_image_prepare(img, &im);
    if (status != NR_OK)
        return status;
    int32_t W = im.width, H = im.height;
    evenSize(im.format, W, H);
    // Set before the empty check, so an image with nothing to measure still leaves a profile with
    // the requested band counts.
    nr_profile_set_bands(profile, lumaLevels, chromaLevels);
    if (W <= 0 || H <= 0)
        return NR_OK; // nothing to measure: zero curves
    nr_hist_set hist{};
    status = nr_hist_alloc(memory, &hist, lumaLevels, chromaLevels, im.format);
    if (status != NR_OK)
        return status;
    status = accumulateImage(memory, im, W, H, lumaLevels, chromaLevels, hist);
    if (status == NR_OK)
        status = nr_profile_finish_curves(&hist, int64_t(W) * H, profile);
    nr_hist_free(memory, &hist);
    return status;
}

int nr_profile_estimate(nr_context *ctx, const nr_image *img)
{
    if (!ctx || !img)
        return NR_ERR_ARGUMENT;
    nr_image im{};
    const int status = nr_image_prepare(img, &im);
    if (status != NR_OK)
        return status;
    int32_t L = 0, C = 0;
    nr_profile_levels(im.format, im.width, im.height, &L, &C);
    return nr_profile_estimate_levels(ctx->memory, &im, L, C, &ctx->profile);
}

// Adds one region to the histograms kept in the context. rect is x, y, width and height in the
// coordinate system where the image's top left corner lies at origin.
int nr_profile_accumulate(nr_context *ctx, const nr_image *img, const int32_t origin[2],
                          const int32_t rect[4])
{
    if (!ctx || !img || !origin || !rect)
        return NR_ERR_ARGUMENT;
    nr_image im{};
    int status = nr_image_prepare(img, &im);
    if (status != NR_OK)
        return status;
    const bool chromaOff = ctx->chroma.strength == 0 || ctx->chroma.threshold == 0;
    const int32_t L = kAccumulateLevels;
    const int32_t C = chromaOff ? 0 : nr_layout_class(im.format) == NR_CLASS_444 ? L : L - 1;
    // Later calls must match the first one in level counts and layout class, because their counts
    // go into the same histograms. Switching chrominance on or off between calls changes C and is
    // refused.
    if (ctx->stats) {
        if (ctx->stats->band_count[0] != L || ctx->stats->band_count[1] != C ||
            nr_layout_class(ctx->stats->layout) != nr_layout_class(im.format))
            return NR_ERR_ARGUMENT;
    } else {
        auto *stats = static_cast<nr_hist_set *>(nr_alloc_zeroed(ctx->memory, sizeof(nr_hist_set)));
        if (!stats)
            return NR_ERR_MEMORY;
        status = nr_hist_alloc(ctx->memory, stats, L, C, im.format);
        if (status != NR_OK) {
            nr_free(ctx->memory, stats);
            return status;
        }
        ctx->stats = stats;
    }
    int32_t W = im.width, H = im.height;
    evenSize(im.format, W, H);
    // Clips the region to the image, in 64 bits so that the differences cannot overflow. Origin
    // 100, rect x 90 and width 50 give -10..40, clipped to 0..40.
    const int64_t x0 = std::max<int64_t>(int64_t(rect[0]) - origin[0], 0);
    const int64_t y0 = std::max<int64_t>(int64_t(rect[1]) - origin[1], 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect[0]) - origin[0] + std::max(rect[2], 0), W);
    const int64_t y1 = std::min<int64_t>(int64_t(rect[1]) - origin[1] + std::max(rect[3], 0), H);
    if (x1 <= x0 || y1 <= y0)
        return NR_OK;
    int sx = 0, sy = 0;
    nr_layout_subsampling(im.format, &sx, &sy);
    // An odd edge would cut through a chroma sample, so such a region is refused rather than
    // rounded.
    if ((sx && ((x0 | x1) & 1)) || (sy && ((y0 | y1) & 1)))
        return NR_ERR_ARGUMENT;
    nr_image sub{};
    status = nr_image_sub(&im, int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0), &sub);
    if (status != NR_OK)
        return status;
    return accumulateImage(ctx->memory, sub, sub.width, sub.height, L, C, *ctx->stats);
}

// Consumes the accumulated histograms. They are dropped even when the curves fail, so the next
// accumulate call starts from empty ones.
int nr_profile_finish(nr_context *ctx)
{
    if (!ctx || !ctx->stats)
        return NR_ERR_ARGUMENT;
    const int status = nr_profile_finish_curves(ctx->stats, kAccumulatePixels, &ctx->profile);
    nr_profile_reset(ctx);
    return status;
}

void nr_profile_reset(nr_context *ctx)
{
    if (!ctx || !ctx->stats)
        return;
    // The counters go before the record that points to them; clearing the pointer makes a second
    // reset harmless and lets accumulation start again.
    nr_hist_free(ctx->memory, ctx->stats);
    nr_free(ctx->memory, ctx->stats);
    ctx->stats = nullptr;
}

} // extern "C"
