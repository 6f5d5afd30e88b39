/*
 * Changes exposure, brightness and contrast in place by building lookup tables in a shared context
 * and mapping pixel values through them. Images and tiles are first reduced to a common view, so
 * both kinds of entry point run the same code. Exposure and contrast rebuild their table on each
 * call and depend on no earlier one. Automatic brightness needs a sequence: count the histograms
 * from an image or its tiles, analyse them to get the gain and curve, then apply. Its histograms,
 * gain and curve stay in the context between those calls.
 */
#include "fx_tone.h"

#include "fx_srgb.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

// The pixels a tone operation works on, from an fx_image or an fx_tile.
struct View
{
    int mode;
    int width;
    int height;
    // In bytes for 16-bit modes too, which is why rows are addressed through a byte pointer.
    int pitch;
    void *data;
};

View viewOf(const fx_image *image)
{
    return View{image->mode, image->width, image->height, image->stride, image->data};
}

View viewOf(const fx_tile *tile)
{
    return View{tile->mode, tile->tileWidth, tile->tileHeight, tile->pitch, tile->data};
}

bool isToneMode(int mode)
{
    return mode >= FX_MODE_BGR8 && mode <= FX_MODE_GRAY16;
}

// Null data is accepted only when the view is empty, since then there is nothing to read.
bool hasPixels(const View &v)
{
    return v.data || v.width <= 0 || v.height <= 0;
}

int channelsOf(int mode)
{
    return mode == FX_MODE_BGR8 || mode == FX_MODE_BGR16 ? 3 : 1;
}

// T must match the sample width of v.mode: uint8_t for the 8-bit modes, uint16_t for the others.
// Channels are treated alike, so f never learns which one it has, and row padding is not touched.
template <typename T, typename F> void forEachValue(const View &v, F &&f)
{
    const int n = v.width * channelsOf(v.mode);
    for (int y = 0; y < v.height; ++y) {
        T *row = reinterpret_cast<T *>(static_cast<uint8_t *>(v.data) + ptrdiff_t(y) * v.pitch);
        for (int x = 0; x < n; ++x)
            row[x] = f(row[x]);
    }
}

// The memory is zeroed. fx_tone_create relies on this: table pointers not yet assigned are null,
// so freeTables can clean up a partly built context.
template <typename T> T *allocate(size_t count)
{
    return static_cast<T *>(std::calloc(count, sizeof(T)));
}

void freeTables(fx_tone_context *ctx)
{
    std::free(ctx->encode);
    std::free(ctx->decode);
    std::free(ctx->encode16);
    std::free(ctx->decode16);
    std::free(ctx->autoCurve);
    std::free(ctx->exposureCurve);
    std::free(ctx->contrastTable);
    std::free(ctx->exposureCurve16);
    std::free(ctx->contrastTable16);
    for (int32_t *h : ctx->histogram)
        std::free(h);
}

// curve(x) = 1 - f(1 - x), f a power curve with a linear toe; top is 4095 or 65535.
void buildExposureCurve(uint16_t *curve, int amount, int top)
{
    // Amount 100 gives gamma 2.4 and -100 its reciprocal, so opposite amounts use inverse
    // exponents. With gamma above 1, f lies below the diagonal and the mirrored curve above it,
    // which brightens.
    const double gamma = amount >= 0 ? 1 + 0.014 * amount : 1 / (1 - 0.014 * amount);
    const double k = std::pow(0.018, gamma);
    for (int i = 0; i <= top; ++i) {
        const double d = double(i) / top;
        // The toe is a straight line that meets the power curve at d = 0.018, where both equal k;
        // it bounds the slope that a gamma below 1 would otherwise have near 0. Because of the
        // mirroring it acts on the brightest levels.
        const double e = d <= 0.018 ? (k / 0.018) * d : std::pow(d, gamma);
        // With amount 100 and top 4095, i = 2048 gives e = 0.1896, so curve[2047] becomes 4095 -
        // 776 = 3319.
        curve[top - i] = uint16_t(top - int(e * top + 0.5));
    }
}

// A bad context or mode is refused even for amount 0, but null pixels are accepted then. The curve
// works on linear values, so samples are decoded before it and encoded after it. For 8-bit modes
// the three steps are folded into one 256-entry table; 16-bit samples go through the three tables
// one after another.
int exposure(fx_tone_context *ctx, int amount, const View &v)
{
    if (!ctx || !isToneMode(v.mode))
        return FX_ERR_ARG;
    if (amount == 0)
        return FX_OK;
    if (!hasPixels(v))
        return FX_ERR_ARG;
    if (v.mode == FX_MODE_BGR8 || v.mode == FX_MODE_GRAY8) {
        buildExposureCurve(ctx->exposureCurve, amount, 4095);
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = ctx->encode[ctx->exposureCurve[ctx->decode[i]]];
        forEachValue<uint8_t>(v, [&lut](uint8_t x) { return lut[x]; });
    } else {
        buildExposureCurve(ctx->exposureCurve16, amount, 65535);
        const uint16_t *dec = ctx->decode16;
        const uint16_t *enc = ctx->encode16;
        const uint16_t *curve = ctx->exposureCurve16;
        forEachValue<uint16_t>(v, [=](uint16_t x) { return enc[curve[dec[x]]]; });
    }
    return FX_OK;
}

// Adds to the counts already present, which lets several tiles share one set of histograms. Levels
// are linear values reduced from 12 to 8 bits, so bright sRGB bytes spread over more bins than
// dark ones.
void countHistograms(fx_tone_context *ctx, const View &v)
{
    int32_t *blue = ctx->histogram[0];
    int32_t *green = ctx->histogram[1];
    int32_t *red = ctx->histogram[2];
    int32_t *luma = ctx->histogram[3];
    const uint16_t *dec = ctx->decode;
    for (int y = 0; y < v.height; ++y) {
        const uint8_t *p = static_cast<const uint8_t *>(v.data) + ptrdiff_t(y) * v.pitch;
        if (v.mode == FX_MODE_BGR8) {
            for (int x = 0; x < v.width; ++x, p += 3) {
                const int b = dec[p[0]], g = dec[p[1]], r = dec[p[2]];
                ++blue[b >> 4];
                ++green[g >> 4];
                ++red[r >> 4];
                // The weights sum to 1024, so the shift by 14 removes that scale and the same 4
                // bits as above: white gives 4095 >> 4 = 255.
                ++luma[(117 * b + 601 * g + 306 * r) >> 14];
            }
        } else {
            // A grey level goes into all four histograms, so fx_tone_analyse needs no separate
            // case for grey images.
            for (int x = 0; x < v.width; ++x) {
                const int level = dec[p[x]] >> 4;
                ++blue[level];
                ++green[level];
                ++red[level];
                ++luma[level];
            }
        }
    }
}

void clearHistograms(fx_tone_context *ctx)
{
    for (int32_t *h : ctx->histogram)
        std::fill(h, h + 256, 0);
}

// The level below which all but n pixels of the histogram lie.
int topLevel(const int32_t *hist, int64_t n)
{
    if (hist[255] > n)
        return 254;
    // Counts down from the top until more than n pixels lie above j. With n = 20, 10 pixels at
    // level 255 and 50 at level 200, the count passes n on adding level 200 and the result is 199.
    int64_t above = hist[255];
    for (int j = 253; j >= 0; --j) {
        above += hist[j + 1];
        if (above > n)
            return j;
    }
    return 0;
}

void buildAutoCurve(uint16_t *curve, double g)
{
    // For a gain of at least 1, base is indexed by the value after the gain. It is the identity
    // for the first quarter of the widened range, then a quadratic that leaves it with the same
    // slope and flattens the highlights.
    if (g >= 1) {
        const double gc = std::min(g, 2.0);
        const double denom = gc * 4095 + 0.5;
        const int q = int(denom * 0.25);
        const double k1 = (17 * gc - 8) / 9;
        const double k2 = (1 - gc) / 9;
        uint16_t base[4096];
        for (int i = 0; i < 4096; ++i) {
            if (i < q) {
                base[i] = uint16_t(i);
                continue;
            }
            const double t = i / denom;
            const double v = (t * (1 - k1 - k2) + k1) * t + k2;
            // With g = 1.8, level 500 becomes 900, below q = 1842, and stays 900; level 2000
            // becomes 3600, which the quadratic lowers to 3269.
            base[i] = v > 1 ? 4095 : uint16_t(int(v * 4095 + 0.5));
        }
        // From this level on, i * g would reach the end of base, so the curve is simply full
        // scale.
        const int limit = std::min(int(4095 / g), 4096);
        for (int i = 0; i < 4096; ++i)
            curve[i] = i < limit ? base[int(i * g + 0.5)] : 4095;
        return;
    }
    // Below unity the table holds a per-level gain in 1/4096.
    const double k = (1 - g) * 16 / 9;
    // k and m make the quadratic meet the line i * g at a quarter of the range with equal value
    // and slope, and reach 1 at the top, so white keeps its level while the rest is darkened.
    const double m = g - k / 2;
    for (int i = 0; i < 4096; ++i) {
        int v;
        if (i < 1024) {
            v = int(i * g + 0.5);
        } else {
            const double t = i / 4095.0;
            v = int(((k * t + m) * t + (1 - k - m)) * 4095 + 0.5);
        }
        // Level 0 has no ratio and is stored directly, avoiding a division by zero. For g =
        // 0.9487, level 500 gives v = 474 and a gain of 3882; applying it yields 500 * 3882 >> 12
        // = 473.
        curve[i] = uint16_t(i >= 1 ? v * 4095 / i : v);
    }
}

// fx_tone_analyse must have run on this context: a new one has gain 0 and a zeroed curve, which
// would turn the image black. A gain of 1 or more maps each channel separately through the curve.
// Below 1 the curve is read as gains instead, so ctx->gain and ctx->autoCurve must always change
// together.
int autoBrightness(fx_tone_context *ctx, const View &v)
{
    if (!ctx || (v.mode != FX_MODE_BGR8 && v.mode != FX_MODE_GRAY8) || !hasPixels(v))
        return FX_ERR_ARG;
    const uint16_t *dec = ctx->decode;
    const uint8_t *enc = ctx->encode;
    const uint16_t *curve = ctx->autoCurve;
    if (ctx->gain >= 1) {
        uint8_t lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = enc[curve[dec[i]]];
        forEachValue<uint8_t>(v, [&lut](uint8_t x) { return lut[x]; });
        return FX_OK;
    }
    auto scaled = [enc](int value, int f) { return enc[std::min((value * f) >> 12, 4095)]; };
    for (int y = 0; y < v.height; ++y) {
        uint8_t *p = static_cast<uint8_t *>(v.data) + ptrdiff_t(y) * v.pitch;
        if (v.mode == FX_MODE_BGR8) {
            for (int x = 0; x < v.width; ++x, p += 3) {
                const int b = dec[p[0]], g = dec[p[1]], r = dec[p[2]];
                // One gain, chosen by the pixel's luminance, scales all three channels, which
                // keeps their linear proportions apart from rounding.
                const int f = curve[(117 * b + 601 * g + 306 * r) >> 10];
                p[0] = scaled(b, f);
                p[1] = scaled(g, f);
                p[2] = scaled(r, f);
            }
        } else {
            for (int x = 0; x < v.width; ++x) {
                const int d = dec[p[x]];
                p[x] = scaled(d, curve[d]);
            }
        }
    }
    return FX_OK;
}

// Tent curve: lowers the lower half (most at a quarter) and raises the upper half
// (most at three quarters) for positive x; top is 256 or 65536.
template <typename T> void buildContrastTable(T *table, double x, int top)
{
    const int half = top / 2;
    const int quarter = top / 4;
    for (int i = 0; i < top; ++i) {
        // The offset is 0 at both 0 and the midpoint, so these stay fixed. For top 256 and x =
        // 0.5, level 64 drops to 32 and level 192 rises to 224; x = -0.5 moves them to 96 and 160
        // instead.
        int v = i < half ? i - int((quarter - std::abs(i - quarter)) * x)
                         : i + int((quarter - std::abs(i - 3 * quarter)) * x);
        if (v > top)
            v = 0;
        table[i] = T(v);
    }
}

// Unlike exposure, this maps the stored sRGB values directly, without going through the linear
// tables.
int contrast(fx_tone_context *ctx, int amount, const View &v)
{
    if (!ctx || !isToneMode(v.mode))
        return FX_ERR_ARG;
    if (amount == 0)
        return FX_OK;
    if (!hasPixels(v))
        return FX_ERR_ARG;
    const double x = amount / 200.0;
    if (v.mode == FX_MODE_BGR8 || v.mode == FX_MODE_GRAY8) {
        buildContrastTable(ctx->contrastTable, x, 256);
        const uint8_t *table = ctx->contrastTable;
        forEachValue<uint8_t>(v, [table](uint8_t x) { return table[x]; });
    } else {
        buildContrastTable(ctx->contrastTable16, x, 65536);
        const int16_t *table = ctx->contrastTable16;
        // The cast restores entries above 32767, which the signed table holds as negative numbers.
        forEachValue<uint16_t>(v, [table](uint16_t x) { return uint16_t(table[x]); });
    }
    return FX_OK;
}

} // namespace

// The curves and histograms start at zero and only the four conversion tables are filled here.
// *out is written last, so a failure leaves the caller's pointer unchanged.
int fx_tone_create(fx_tone_context **out)
{
    if (!out)
        return FX_ERR_ARG;
    fx_tone_context *ctx = allocate<fx_tone_context>(1);
    if (!ctx)
        return FX_ERR_NOMEM;
    ctx->encode = allocate<uint8_t>(4096);
    ctx->decode = allocate<uint16_t>(256);
    ctx->encode16 = allocate<uint16_t>(65536);
    ctx->decode16 = allocate<uint16_t>(65536);
    ctx->autoCurve = allocate<uint16_t>(4096);
    ctx->exposureCurve = allocate<uint16_t>(4096);
    ctx->contrastTable = allocate<uint8_t>(256);
    ctx->exposureCurve16 = allocate<uint16_t>(65536);
    ctx->contrastTable16 = allocate<int16_t>(65536);
    bool ok = ctx->encode && ctx->decode && ctx->encode16 && ctx->decode16 && ctx->autoCurve &&
              ctx->exposureCurve && ctx->contrastTable && ctx->exposureCurve16 && ctx->contrastTable16;
    for (int32_t *&h : ctx->histogram) {
        h = allocate<int32_t>(256);
        ok = ok && h;
    }
    if (!ok) {
        freeTables(ctx);
        std::free(ctx);
        return FX_ERR_NOMEM;
    }
    fx_srgb_build_encode12(ctx->encode);
    fx_srgb_build_decode8(ctx->decode);
    fx_srgb_build_encode16(ctx->encode16);
    fx_srgb_build_decode16(ctx->decode16);
    *out = ctx;
    return FX_OK;
}

void fx_tone_destroy(fx_tone_context *ctx)
{
    if (!ctx)
        return;
    freeTables(ctx);
    std::free(ctx);
}

int fx_exposure(fx_tone_context *ctx, int amount, const fx_image *image)
{
    if (!image)
        return FX_ERR_ARG;
    return exposure(ctx, amount, viewOf(image));
}

int fx_exposure_tile(fx_tone_context *ctx, int amount, const fx_tile *tile)
{
    if (!tile)
        return FX_ERR_ARG;
    return exposure(ctx, amount, viewOf(tile));
}

// The image mode is not consulted: the pixels are taken as 8-bit BGR. A null image or null data
// does nothing.
int fx_tone_sharpen(fx_tone_context *, int amount, const fx_image *image)
{
    if (image && image->data)
        fx_sharpen(static_cast<uint8_t *>(image->data), image->width, image->height, image->stride, amount);
    return FX_OK;
}

int fx_tone_set_image(fx_tone_context *ctx, const fx_image *image)
{
    if (!ctx || !image || (image->mode != FX_MODE_BGR8 && image->mode != FX_MODE_GRAY8) ||
        !hasPixels(viewOf(image)))
        return FX_ERR_ARG;
    ctx->width = image->width;
    ctx->height = image->height;
    clearHistograms(ctx);
    countHistograms(ctx, viewOf(image));
    return FX_OK;
}

// Pass clear = true for the first tile of an image and false for the rest. The full image size is
// stored, not the tile's, so fx_tone_analyse gets the right pixel total once every tile has been
// counted.
int fx_tone_set_tile(fx_tone_context *ctx, const fx_tile *tile, bool clear)
{
    if (!ctx || !tile || (tile->mode != FX_MODE_BGR8 && tile->mode != FX_MODE_GRAY8) ||
        !hasPixels(viewOf(tile)))
        return FX_ERR_ARG;
    ctx->width = tile->fullWidth;
    ctx->height = tile->fullHeight;
    if (clear)
        clearHistograms(ctx);
    countHistograms(ctx, viewOf(tile));
    return FX_OK;
}

int fx_tone_analyse(fx_tone_context *ctx)
{
    if (!ctx)
        return FX_ERR_ARG;
    // Two percent of the pixels may lie above the level sought, so a few highlights do not decide
    // the gain. The product is formed in 64 bits because it can exceed 32.
    const int64_t n = int64_t(ctx->width) * ctx->height / 50;
    int e = 0;
    for (const int32_t *h : ctx->histogram)
        e = std::max(e, topLevel(h, n));
    double g = 1;
    // e is 0 for an almost black or empty image, and the gain then stays 1. The quotient is an
    // integer, so the gain moves in steps: e = 100 gives 2 * 0.9 = 1.8, while 128 to 254 all give
    // 0.9, softened to 0.949 by the square root.
    if (e != 0) {
        g = std::min((255 / e) * 0.9, 16.0);
        if (g < 1)
            g = std::sqrt(g);
    }
    ctx->gain = g;
    buildAutoCurve(ctx->autoCurve, g);
    return FX_OK;
}

int fx_auto_brightness(fx_tone_context *ctx, const fx_image *image)
{
    if (!image)
        return FX_ERR_ARG;
    return autoBrightness(ctx, viewOf(image));
}

int fx_auto_brightness_tile(fx_tone_context *ctx, const fx_tile *tile)
{
    if (!tile)
        return FX_ERR_ARG;
    return autoBrightness(ctx, viewOf(tile));
}

int fx_contrast(fx_tone_context *ctx, int amount, const fx_image *image)
{
    if (!image)
        return FX_ERR_ARG;
    return contrast(ctx, amount, viewOf(image));
}

int fx_contrast_tile(fx_tone_context *ctx, int amount, const fx_tile *tile)
{
    if (!tile)
        return FX_ERR_ARG;
    return contrast(ctx, amount, viewOf(tile));
}
