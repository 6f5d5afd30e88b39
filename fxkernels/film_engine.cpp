/*
 * Runs an 8-bit BGR image through optional grain and a chain of colour tables. The setters copy
 * records out of the shared film data into the context, so the data must be loaded before a setter
 * is called for its record to take part. film_apply then works on a fresh copy of the source:
 * grain first, next the combined table built from the selected records and the tone curve, and
 * last the row flip. Buffers are made on first use and reused by later runs; film_release frees
 * them.
 */
#include "film_engine.h"

#include "film_grain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using FilmData = std::vector<uint8_t>;

// Guards the filmData pointer; the bytes behind it are const and need no lock.
std::mutex dataMutex;
std::shared_ptr<const FilmData> filmData;

// Hands out a shared reference, so a caller can finish copying from the buffer after another
// thread has replaced or released it.
std::shared_ptr<const FilmData> currentData()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    return filmData;
}

// Grain blocks follow the tables: 43 * 14,739 = 633,777 bytes in.
constexpr size_t kGrainStart = size_t(FILM_TABLE_COUNT) * FILM_TABLE_SIZE;

// Null stands for a null context as well as a failed allocation, so callers report both with one
// code. The zero fill also means grainStrength 0, with which grain has no effect until film_reset
// or film_set_grain_strength raises it.
film_params *ensureParams(film_context *ctx)
{
    if (!ctx)
        return nullptr;
    if (!ctx->params)
        ctx->params = static_cast<film_params *>(std::calloc(1, sizeof(film_params)));
    return ctx->params;
}

// size is ignored when the buffer exists, so a buffer must keep one size or be freed before the
// size changes, as film_set_image does with the working image.
bool ensureBuffer(uint8_t *&buffer, size_t size)
{
    if (!buffer)
        buffer = static_cast<uint8_t *>(std::malloc(size));
    return buffer != nullptr;
}

void freeBuffer(uint8_t *&buffer)
{
    std::free(buffer);
    buffer = nullptr;
}

// Stores n and copies record `record` (when valid and loaded) into the table buffer.
int selectTable(film_context *ctx, int32_t film_params::*number, uint8_t *film_params::*table,
                uint8_t film_params::*copied, int n, int record, bool valid)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    // Storing the number and clearing the flag before the steps that can fail or be skipped keeps
    // the previous record from taking part after an invalid selection.
    p->*number = n;
    p->*copied = 0;
    if (!ensureBuffer(p->*table, FILM_TABLE_SIZE))
        return FILM_ERR_MEMORY;
    // data keeps the shared buffer alive during the copy. record is not checked here; valid
    // carries the caller's range test.
    const auto data = currentData();
    if (valid && data) {
        std::memcpy(p->*table, data->data() + size_t(record) * FILM_TABLE_SIZE, FILM_TABLE_SIZE);
        p->*copied = 1;
    }
    return FILM_OK;
}

constexpr uint64_t kLane = (uint64_t(1) << 21) - 1;

// A table with the three output bytes of a cell in 21-bit lanes of one word: a lane's
// weighted sum stays below 255 * 4096 < 2^21, so one multiply blends all three bytes.
using PackedTable = std::array<uint64_t, FILM_PLANE_SIZE>;

void pack(const uint8_t *table, PackedTable &packed)
{
    for (int c = 0; c < FILM_PLANE_SIZE; ++c)
        packed[size_t(c)] = uint64_t(table[c]) | uint64_t(table[c + FILM_PLANE_SIZE]) << 21 |
                            uint64_t(table[c + 2 * FILM_PLANE_SIZE]) << 42;
}

// Trilinear blend of the eight cells around (b, g, r): sum of entry x weights >> 12.
inline void lookup(const uint64_t *t, unsigned b, unsigned g, unsigned r, uint8_t *out)
{
    // The high four bits choose the cell and the low four the position in it in sixteenths: 40 is
    // cell 2 with weights 8 and 8. 255 is cell 15 with weights 1 and 15, so the upper neighbour is
    // at most grid point 16, the last of the 17.
    const unsigned fb = b & 15, fg = g & 15, fr = r & 15;
    const unsigned lb = 16 - fb, lg = 16 - fg, lr = 16 - fr;
    const uint64_t *c = t + (b >> 4) + FILM_GRID * (g >> 4) + FILM_GRID * FILM_GRID * (r >> 4);
    constexpr int G = FILM_GRID, R = FILM_GRID * FILM_GRID;
    const uint64_t e00 = c[0] * lb + c[1] * fb;
    const uint64_t e10 = c[G] * lb + c[G + 1] * fb;
    const uint64_t e01 = c[R] * lb + c[R + 1] * fb;
    const uint64_t e11 = c[R + G] * lb + c[R + G + 1] * fb;
    // The weights of each axis add up to 16 and all eight to 4096, which the shift by 12 divides
    // out, rounding down.
    const uint64_t s = (e00 * lg + e10 * fg) * lr + (e01 * lg + e11 * fg) * fr;
    out[0] = uint8_t((s & kLane) >> 12);
    out[1] = uint8_t(((s >> 21) & kLane) >> 12);
    out[2] = uint8_t((s >> 42) >> 12);
}

// Copies `from` into the combined table, or composes it after what is there.
int addToCombined(film_params *p, const uint8_t *from)
{
    // The first table is taken as it is and later ones act on its output, so the order of calls is
    // the order in which a colour passes through the tables.
    if (!p->combinedReady) {
        std::memcpy(p->combinedTable, from, FILM_TABLE_SIZE);
        p->combinedReady = 1;
        return FILM_OK;
    }
    return film_compose_lut(p->combinedTable, from);
}

} // namespace

extern "C" {

int film_load_data(const void *data, int size)
{
    if (!data || size != FILM_DATA_SIZE)
        return FILM_ERR_ARGUMENT;
    try {
        const auto *bytes = static_cast<const uint8_t *>(data);
        // Copying before taking the lock keeps other threads from waiting for it, and a failed
        // allocation leaves the earlier buffer in place.
        auto copy = std::make_shared<const FilmData>(bytes, bytes + size);
        std::lock_guard<std::mutex> lock(dataMutex);
        filmData = std::move(copy);
    } catch (const std::bad_alloc &) {
        return FILM_ERR_MEMORY;
    }
    return FILM_OK;
}

void film_free_data(void)
{
    std::lock_guard<std::mutex> lock(dataMutex);
    filmData.reset();
}

int film_data_loaded(void)
{
    return currentData() ? 1 : 0;
}

int film_reset(film_context *ctx)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    // The image and the selections stay as they are.
    p->grainStrength = 100;
    p->grainScale = 1.0;
    return FILM_OK;
}

int film_set_image(film_context *ctx, const uint8_t *src, int width, int height, int stride, int keepRows)
{
    film_params *p = ensureParams(ctx);
    // Dividing the stride avoids overflow in width * 3. The checks precede the frees, so a refused
    // call keeps the previous image.
    if (!p || !src || width <= 0 || height <= 0 || stride / 3 < width)
        return FILM_ERR_ARGUMENT;
    freeBuffer(p->source);
    freeBuffer(ctx->image); // the next run makes it at the new size
    const size_t size = size_t(height) * size_t(stride);
    // After a failure source is null, and film_apply refuses to run until an image is set.
    p->source = static_cast<uint8_t *>(std::malloc(size));
    if (!p->source)
        return FILM_ERR_MEMORY;
    // src is read after the old buffers are freed, so it must not point into them.
    for (int y = 0; y < height; ++y) {
        const int from = keepRows ? y : height - 1 - y;
        std::memcpy(p->source + size_t(y) * size_t(stride), src + size_t(from) * size_t(stride),
                    size_t(stride));
    }
    ctx->width = p->width = width;
    ctx->height = p->height = height;
    ctx->stride = p->stride = stride;
    return FILM_OK;
}

int film_set_type(film_context *ctx, int type)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    // film_set_lut tests the type when it is called, so set the type first; a later change does
    // not select again.
    p->filmType = type;
    return FILM_OK;
}

int film_set_lut(film_context *ctx, int n)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    const bool valid = (p->filmType == 0 && n >= 1 && n <= 28) ||
                       (p->filmType >= 1 && p->filmType <= 4 && n >= 1 && n <= FILM_TABLE_COUNT);
    return selectTable(ctx, &film_params::lut, &film_params::lutTable, &film_params::lutCopied, n, n - 1,
                       valid);
}

int film_set_lut2(film_context *ctx, int n)
{
    // Numbers 1 to 15 give records 28 to 42. film_set_lut3 starts at 32 and film_set_lut4 at 36,
    // and both end at the same last record.
    return selectTable(ctx, &film_params::lut2, &film_params::lut2Table, &film_params::lut2Copied, n, 27 + n,
                       n >= 1 && n <= 15);
}

int film_set_lut3(film_context *ctx, int n)
{
    return selectTable(ctx, &film_params::lut3, &film_params::lut3Table, &film_params::lut3Copied, n, 31 + n,
                       n >= 1 && n <= 11);
}

int film_set_lut4(film_context *ctx, int n)
{
    return selectTable(ctx, &film_params::lut4, &film_params::lut4Table, &film_params::lut4Copied, n, 35 + n,
                       n >= 1 && n <= 7);
}

int film_set_grain(film_context *ctx, int n)
{
    // Refused before anything is stored, unlike the table setters, which keep an out-of-range
    // number.
    if (n < 0 || n > FILM_GRAIN_BLOCK_COUNT)
        return FILM_ERR_ARGUMENT;
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    p->grain = n;
    p->grainCopied = 0;
    if (n == 0)
        return FILM_OK;
    if (!ensureBuffer(p->grainBlock, FILM_GRAIN_BLOCK_SIZE))
        return FILM_ERR_MEMORY;
    if (const auto data = currentData()) {
        std::memcpy(p->grainBlock, data->data() + kGrainStart + size_t(n - 1) * FILM_GRAIN_BLOCK_SIZE,
                    FILM_GRAIN_BLOCK_SIZE);
        p->grainCopied = 1;
    }
    return FILM_OK;
}

int film_set_grain_strength(film_context *ctx, int strength)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    p->grainStrength = strength;
    return FILM_OK;
}

int film_set_grain_scale(film_context *ctx, double scale)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_MEMORY;
    p->grainScale = scale;
    return FILM_OK;
}

int film_size_factor(double *out, int width, int height, int kind)
{
    if (!out)
        return FILM_ERR_ARGUMENT;
    static const int kThreshold[] = {1424, 1900, 3200};
    static const int kStep[] = {64, 86, 142};
    const int m = std::max(width, height);
    if (kind < 0 || kind > 2 || m < kThreshold[kind]) {
        *out = 1.0;
        return FILM_OK;
    }
    // Whole steps count: kind 0 with 1920 x 1080 gives (1920 - 1424) / 64 = 7 and a factor of 1.7.
    // The cap is reached at 90 steps.
    const int c = (m - kThreshold[kind]) / kStep[kind];
    *out = std::min(1.0 + 0.1 * c, 10.0);
    return FILM_OK;
}

int film_apply(film_context *ctx)
{
    film_params *p = ensureParams(ctx);
    if (!p)
        return FILM_ERR_ARGUMENT;
    // The run reads the context's copies, yet it is refused while the shared data is not loaded.
    if (!film_data_loaded())
        return FILM_ERR_NO_DATA;
    if (!p->source)
        return FILM_ERR_ARGUMENT;

    const size_t size = size_t(ctx->height) * size_t(ctx->stride);
    if (!ensureBuffer(ctx->image, size))
        return FILM_ERR_MEMORY;
    // Starting from source again keeps repeated runs from piling grain and tables on an earlier
    // result.
    std::memcpy(ctx->image, p->source, size);

    // Grain goes in before the tables, so the tables act on the noise as well.
    if (p->grain != 0 && p->grainCopied) {
        const int rc = film_add_grain(p, ctx->image, ctx->width, ctx->height, ctx->stride);
        if (rc != FILM_OK)
            return rc;
    }
    // Must come before film_build_lut, which may map the combined table through toneTable.
    film_build_tone_curve(p);
    const int rc = film_build_lut(ctx);
    if (rc != FILM_OK)
        return rc;
    if (p->combinedReady)
        film_apply_lut(p->combinedTable, ctx->image, ctx->width, ctx->height, ctx->stride);
    film_flip_rows(ctx->image, ctx->width, ctx->height, ctx->stride);
    return FILM_OK;
}

void film_release(film_context *ctx)
{
    if (!ctx)
        return;
    // The buffers go before the block that holds their pointers. Clearing the pointers makes a
    // second call harmless and lets the context be used again.
    if (film_params *p = ctx->params) {
        freeBuffer(p->source);
        freeBuffer(p->lutTable);
        freeBuffer(p->grainBlock);
        freeBuffer(p->lut2Table);
        freeBuffer(p->lut3Table);
        freeBuffer(p->lut4Table);
        freeBuffer(p->combinedTable);
        std::free(p);
        ctx->params = nullptr;
    }
    freeBuffer(ctx->image);
}

void film_flip_rows(uint8_t *data, int width, int height, int stride)
{
    if (!data || width <= 0)
        return;
    const size_t bytes = size_t(width) * 3;
    // The middle row of an odd height stays in place, and bytes beyond width * 3 are not
    // exchanged.
    for (int i = 0; i < height / 2; ++i) {
        uint8_t *a = data + size_t(i) * size_t(stride);
        uint8_t *b = data + size_t(height - 1 - i) * size_t(stride);
        std::swap_ranges(a, a + bytes, b);
    }
}

int film_build_tone_curve(film_params *p)
{
    if (!p)
        return FILM_ERR_ARGUMENT;
    // toneTable keeps its old content here; film_build_lut uses it only when both numbers are
    // positive.
    if (p->lut == 0 || p->lut2 == 0)
        return FILM_OK;
    const double a = p->lut2 == 1   ? 0.5555555555555556
                     : p->lut2 == 2 ? 0.7142857142857143
                     : p->lut2 == 3 ? 1.4
                                    : 1.8;
    // This slope makes the straight part meet the power curve at x = 0.018.
    const double linear = std::pow(0.018, a) / 0.018;
    for (int k = 0; k < 256; ++k) {
        const double x = (255 - k) / 255.0;
        const double f = x <= 0.018 ? x * linear : std::pow(x, a);
        // The curve works on inverted values and keeps 0 and 255 in place. With exponent 1.8, k =
        // 128 gives x = 0.498, f = 0.285 and the entry 255 - 73 = 182.
        p->toneTable[k] = uint8_t(255 - int(255.0 * f + 0.5));
    }
    return FILM_OK;
}

int film_build_lut(film_context *ctx)
{
    film_params *p = ctx ? ctx->params : nullptr;
    if (!p)
        return FILM_ERR_ARGUMENT;
    p->combinedReady = 0;
    const bool lut = p->lut != 0 && p->lutCopied;
    const bool lut2 = p->lut2 != 0 && p->lut2Copied;
    const bool lut3 = p->lut3 != 0 && p->lut3Copied;
    const bool lut4 = p->lut4 != 0 && p->lut4Copied;
    if (!lut && !lut2 && !lut3 && !lut4)
        return FILM_OK;
    if (!ensureBuffer(p->combinedTable, FILM_TABLE_SIZE))
        return FILM_ERR_MEMORY;

    int rc = FILM_OK;
    if (lut) {
        // combinedReady is 0 here, so this is a plain copy that cannot fail and its result is not
        // kept.
        addToCombined(p, p->lutTable);
        if (lut2) {
            rc = addToCombined(p, p->lut2Table);
            // The tone curve belongs to the pair lut and lut2: it follows the second and comes
            // before lut3 and lut4.
            if (rc == FILM_OK && p->lut > 0 && p->lut2 > 0)
                film_map_lut(p->combinedTable, p->toneTable);
        }
    } else if (lut2) {
        addToCombined(p, p->lut2Table);
    }
    if (rc == FILM_OK && lut3)
        rc = addToCombined(p, p->lut3Table);
    if (rc == FILM_OK && lut4)
        rc = addToCombined(p, p->lut4Table);
    return rc;
}

int film_compose_lut(uint8_t *table, const uint8_t *other)
{
    if (!table || !other)
        return FILM_ERR_ARGUMENT;
    PackedTable packed;
    pack(other, packed); // taken before table changes, so other may be table
    // Grid points alone are composed; colours between them are interpolated when the result is
    // applied.
    for (int c = 0; c < FILM_PLANE_SIZE; ++c) {
        uint8_t out[3];
        lookup(packed.data(), table[c], table[c + FILM_PLANE_SIZE], table[c + 2 * FILM_PLANE_SIZE], out);
        table[c] = out[0];
        table[c + FILM_PLANE_SIZE] = out[1];
        table[c + 2 * FILM_PLANE_SIZE] = out[2];
    }
    return FILM_OK;
}

void film_map_lut(uint8_t *table, const uint8_t *toneTable)
{
    if (!table || !toneTable)
        return;
    for (int i = 0; i < FILM_TABLE_SIZE; ++i)
        table[i] = toneTable[table[i]];
}

void film_apply_lut(const uint8_t *table, uint8_t *data, int width, int height, int stride)
{
    if (!table || !data || width <= 0 || height <= 0)
        return;
    PackedTable packed;
    pack(table, packed);
    const uint64_t *t = packed.data();
    for (int y = 0; y < height; ++y) {
        uint8_t *px = data + size_t(y) * size_t(stride);
        // lookup takes its inputs by value, so a pixel can be its own output.
        for (int x = 0; x < width; ++x, px += 3)
            lookup(t, px[0], px[1], px[2], px);
    }
}

void film_apply_tone(const uint8_t *toneTable, uint8_t *data, int width, int height, int stride)
{
    if (!toneTable || !data || width <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        uint8_t *px = data + size_t(y) * size_t(stride);
        for (int i = 0; i < width * 3; ++i)
            px[i] = toneTable[px[i]];
    }
}

} // extern "C"
