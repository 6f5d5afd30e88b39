/*
 * Makes film noise and adds it to BGR rows. A tile of 60,000 noise pixels is copied over the image
 * area at random steps to form a field, and a random window of that field is enlarged to full size
 * when the setting asks for zoom. film_make_grain does this on a whole field in memory, while
 * film_add_grain takes rows from GrainRows and weights them by a grain block cell chosen by pixel
 * colour. Both paths draw from one seeded sequence, so the order and number of draws must stay
 * equal in them.
 */
#include "film_grain.h"

#include "film_engine.h"
#include "fx_rand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// settingOf combines a row with the caller's strength and scale: t * m gives the base amplitude
// and a its growth with scale, z the base zoom and s its growth. colour selects three separate
// noise values a pixel instead of one shared by the channels.
struct GrainRow
{
    bool colour;
    double t, m, a, z, s;
};

const GrainRow kGrainRows[FILM_GRAIN_BLOCK_COUNT] = {
    {true, 6.6, 1.5, 0.08, 1.25, 0.1},       {true, 6.486, 1.5, 0.1, 1.25, 0.1},
    {true, 7.35, 1.5, 0.11, 1.0, 0.15},      {true, 15.846, 1.5, 0.1, 1.25, 0.15},
    {true, 5.923, 1.5, 0.05, 1.25, 0.16},    {true, 6.243, 1.5, 0.1, 1.25, 0.06},
    {true, 5.912, 1.5, 0.1, 1.25, 0.12},     {true, 7.457, 1.5, 0.1, 1.25, 0.1},
    {true, 7.785, 1.5, 0.1, 1.25, 0.08},     {true, 6.182, 1.5, 0.04, 1.25, 0.28},
    {true, 11.63, 1.5, 0.04, 1.25, 0.28},    {true, 20.635, 1.2, 0.04, 1.25, 0.28},
    {false, 12.352, 1.2, 0.02, 1.25, 0.03},  {false, 27.431, 1.2, 0.02, 1.25, 0.03},
    {false, 35.373, 1.2, 0.02, 1.2, 0.1},    {false, 11.872, 1.2, 0.08, 1.25, 0.18},
    {false, 11.607, 1.2, 0.1, 1.25, 0.25},   {false, 14.59, 1.2, 0.02, 1.25, 0.035},
    {false, 20.569, 1.2, 0.035, 1.25, 0.04}, {false, 30.486, 1.2, 0.05, 1.25, 0.1},
    {false, 37.812, 1.2, 0.06, 1.25, 0.1},   {true, 8.947, 1.5, 0.08, 1.25, 0.18},
    {true, 6.439, 1.5, 0.04, 1.25, 0.28},
};

constexpr int kTilePixels = 300 * 200;
// A zoom up to this value leaves the field as it is and draws no window.
constexpr double kNoZoom = 1.000001;

// The second value of a pair drawn by film_gauss, kept for the next call on the same thread. A
// tile takes 60,000 or 180,000 values, both even, so making one leaves held as it found it.
struct Spare
{
    bool held = false;
    double s = 0.0, y = 0.0;
};
thread_local Spare spare;

film_grain_setting settingOf(int n, int strength, double scale)
{
    const double e = scale - 1.0;
    if (n <= 0)
        return {0, 0.0, 1.0};
    if (n > FILM_GRAIN_BLOCK_COUNT)
        return {0, 0.0, 0.0125 * e + 1.1};
    const GrainRow &r = kGrainRows[n - 1];
    // Row 1 with strength 100 and scale 1 has e = 0, amplitude 6.6 * 1.5 * 100 * 0.005 = 4.95 and
    // zoom 1.25. Scale 2 raises them to 5.346 and 1.35.
    return {r.colour ? 1 : 0, (1.0 + e * r.a) * (r.t * r.m * strength * 0.005), r.z + e * r.s};
}

int16_t noiseValue(double v)
{
    // The cast truncates towards zero after the half is added: 1.6 becomes 2 and -1.6 becomes -1.
    // Clamping first keeps the conversion in range.
    return int16_t(std::clamp(v + 0.5, -32768.0, 32767.0));
}

// 60,000 pixels of three int16 in row order.
std::vector<int16_t> makeTile(const film_grain_setting &s)
{
    std::vector<int16_t> tile(size_t(kTilePixels) * 3);
    for (int i = 0; i < kTilePixels; ++i) {
        int16_t *px = &tile[size_t(i) * 3];
        if (s.colour) {
            // Separate statements fix the order of the draws; the first value goes to the last
            // channel.
            const double g1 = film_gauss();
            const double g2 = film_gauss();
            const double g3 = film_gauss();
            px[0] = noiseValue(g3 * s.amplitude);
            px[1] = noiseValue(g2 * s.amplitude);
            px[2] = noiseValue(g1 * s.amplitude);
        } else {
            px[0] = px[1] = px[2] = noiseValue(film_gauss() * s.amplitude);
        }
    }
    return tile;
}

// Start pixels of the tile copies; a step of at most 44,999 keeps every pixel covered.
std::vector<int64_t> spreadStarts(int64_t total)
{
    std::vector<int64_t> starts;
    // A step is drawn after every start, the last one included, just as in film_make_grain. One
    // draw fewer would change the window that pickWindow draws next.
    for (int64_t u = 0; u < total; u += fx_rand() % 30000 + 15000)
        starts.push_back(u);
    return starts;
}

struct Window
{
    int x0, y0, cw, ch;
};

Window pickWindow(int width, int height, double g)
{
    Window w;
    // At least one pixel: a thin image at a large zoom would otherwise have none.
    w.cw = std::clamp(int(width / g + 0.5), 1, width);
    w.ch = std::clamp(int(height / g + 0.5), 1, height);
    // An axis without room to move takes no draw, and x comes before y. A width of 1000 at zoom
    // 1.25 gives a window of 800 pixels that starts at 0 to 199.
    w.x0 = width - w.cw > 0 ? fx_rand() % (width - w.cw) : 0;
    w.y0 = height - w.ch > 0 ? fx_rand() % (height - w.ch) : 0;
    return w;
}

// Source taps and weights (in 1/1024) of every output sample of one axis.
struct Taps
{
    int count = 0; // 2 bilinear, 4 B-spline
    std::vector<int> index, weight;
};

Taps makeTaps(int srcSize, int outSize, bool bspline)
{
    Taps t;
    t.count = bspline ? 4 : 2;
    t.index.resize(size_t(outSize) * size_t(t.count));
    t.weight.resize(t.index.size());
    for (int j = 0; j < outSize; ++j) {
        // Sample centres are aligned: from 800 to 1000 samples, output 10 sits at 10.5 * 0.8 - 0.5
        // = 7.9, which gives base 7 and the bilinear weights 103 and 921. Positions before the
        // first sample are held at 0.
        const double p = (j + 0.5) * srcSize / outSize - 0.5;
        const int base = p < 0 ? 0 : int(p);
        const double frac = std::max(p, 0.0) - base;
        int *idx = &t.index[size_t(j) * size_t(t.count)];
        int *w = &t.weight[size_t(j) * size_t(t.count)];
        if (bspline) {
            for (int k = 0; k < 4; ++k) {
                // Taps beyond either end repeat the edge sample.
                idx[k] = std::clamp(base - 1 + k, 0, srcSize - 1);
                // Each weight is truncated, so the four can total a little under 1024: with frac 0
                // they are 170, 682, 170 and 0, together 1022.
                w[k] = int(film_bspline(k - 1 - frac) * 1024);
            }
        } else {
            const int f = int(frac * 1024);
            idx[0] = base;
            idx[1] = std::min(base + 1, srcSize - 1);
            w[0] = 1024 - f;
            w[1] = f;
        }
    }
    return t;
}

// Gives the same sums as the general loop in zoomRow, with the tap and channel counts fixed at
// compile time.
template <int Count, int Channels>
void zoomRowFixed(const int16_t *src, int16_t *dst, const Taps &t, int outSize)
{
    const int *idx = t.index.data();
    const int *w = t.weight.data();
    for (int j = 0; j < outSize; ++j, idx += Count, w += Count, dst += Channels)
        for (int c = 0; c < Channels; ++c) {
            // The weights are not negative and total at most 1024, so a sum of int16 samples fits
            // an int. The shift rounds negative sums down.
            int sum = 0;
            for (int k = 0; k < Count; ++k)
                sum += w[k] * src[idx[k] * Channels + c];
            dst[c] = int16_t(sum >> 10);
        }
}

// One row of `channels` int16 a pixel, scaled to the taps' output size.
void zoomRow(const int16_t *src, int16_t *dst, const Taps &t, int outSize, int channels)
{
    if (channels == 3) {
        if (t.count == 2)
            zoomRowFixed<2, 3>(src, dst, t, outSize);
        else
            zoomRowFixed<4, 3>(src, dst, t, outSize);
        return;
    }
    for (int j = 0; j < outSize; ++j) {
        const int *idx = &t.index[size_t(j) * size_t(t.count)];
        const int *w = &t.weight[size_t(j) * size_t(t.count)];
        for (int c = 0; c < channels; ++c) {
            int sum = 0;
            for (int k = 0; k < t.count; ++k)
                sum += w[k] * src[size_t(idx[k]) * size_t(channels) + size_t(c)];
            dst[size_t(j) * size_t(channels) + size_t(c)] = int16_t(sum >> 10);
        }
    }
}

// dst[i] = sum of w[k] * rows[k][i] >> 10.
void blendRows(const int16_t *const *rows, const int *w, int count, int16_t *dst, size_t n)
{
    // A count other than 2 is taken as 4, the other count makeTaps produces. n counts int16
    // samples, not pixels.
    if (count == 2) {
        const int16_t *a = rows[0], *b = rows[1];
        const int wa = w[0], wb = w[1];
        for (size_t i = 0; i < n; ++i)
            dst[i] = int16_t((wa * a[i] + wb * b[i]) >> 10);
        return;
    }
    const int16_t *a = rows[0], *b = rows[1], *c = rows[2], *d = rows[3];
    const int wa = w[0], wb = w[1], wc = w[2], wd = w[3];
    for (size_t i = 0; i < n; ++i)
        dst[i] = int16_t((wa * a[i] + wb * b[i] + wc * c[i] + wd * d[i]) >> 10);
}

int zoomField(int16_t *field, int width, int height, double g, int channels, bool bspline)
{
    if (!field || width <= 0 || height <= 0 || channels <= 0)
        return FILM_ERR_ARGUMENT;
    const Window win = pickWindow(width, height, g);
    const size_t rowSize = size_t(width) * size_t(channels);
    // Everything here that can throw happens before the first write to field, so FILM_ERR_MEMORY
    // leaves the field unchanged.
    try {
        const Taps h = makeTaps(win.cw, width, bspline);
        const Taps v = makeTaps(win.ch, height, bspline);
        // The whole horizontal pass first, so the vertical pass may overwrite the field.
        std::vector<int16_t> temp(size_t(win.ch) * rowSize);
        // temp holds the window's rows already at full output width. The indices in v count from
        // the top of the window and so address temp directly.
        for (int r = 0; r < win.ch; ++r)
            zoomRow(field + (size_t(win.y0 + r) * size_t(width) + size_t(win.x0)) * size_t(channels),
                    &temp[size_t(r) * rowSize], h, width, channels);
        for (int y = 0; y < height; ++y) {
            const int16_t *rows[4];
            for (int k = 0; k < v.count; ++k)
                rows[k] = &temp[size_t(v.index[size_t(y) * size_t(v.count) + size_t(k)]) * rowSize];
            blendRows(rows, &v.weight[size_t(y) * size_t(v.count)], v.count, field + size_t(y) * rowSize,
                      rowSize);
        }
    } catch (const std::bad_alloc &) {
        return FILM_ERR_MEMORY;
    }
    return FILM_OK;
}

// The grain field of film_make_grain row by row, without holding the whole field: the
// spread field is read from the tile through the copy starts, and the window rows are
// zoomed on demand into a four-row cache. Draws the same random values in the same order.
class GrainRows
{
public:
    // False when the field is all zero.
    bool init(int width, int height, int n, int strength, double scale)
    {
        m_width = width;
        const film_grain_setting s = settingOf(n, strength, scale);
        // The seed is the grain number alone. From here the draws run in the order tile, starts,
        // window.
        fx_srand(unsigned(n));
        if (n <= 0)
            return false;
        m_tile = makeTile(s);
        m_starts = spreadStarts(int64_t(width) * height);
        m_zoom = s.zoom > kNoZoom;
        const size_t rowSize = size_t(width) * 3;
        m_row.resize(rowSize);
        if (m_zoom) {
            const bool bspline = s.zoom >= 2.0;
            m_window = pickWindow(width, height, s.zoom);
            m_h = makeTaps(m_window.cw, width, bspline);
            m_v = makeTaps(m_window.ch, height, bspline);
            m_source.resize(size_t(m_window.cw) * 3);
            for (auto &row : m_cache)
                row.resize(rowSize);
            // -1 matches no window row, so each slot is filled on first use.
            m_tag.fill(-1);
        }
        return s.amplitude != 0.0;
    }

    // The returned pointer leads into m_row and holds until the next call. Rows can be asked for
    // in any order, but ascending order zooms each window row at most once.
    const int16_t *row(int y)
    {
        if (!m_zoom) {
            spread(int64_t(y) * m_width, m_width, m_row.data());
            return m_row.data();
        }
        const int16_t *rows[4];
        for (int k = 0; k < m_v.count; ++k) {
            const int r = m_v.index[size_t(y) * size_t(m_v.count) + size_t(k)];
            // The taps of one output row are at most four neighbouring window rows, which differ
            // in their low two bits. Filling a slot therefore cannot overwrite a row that this
            // call has already put into rows.
            const size_t slot = size_t(r) & 3;
            if (m_tag[slot] != r) {
                spread(int64_t(m_window.y0 + r) * m_width + m_window.x0, m_window.cw, m_source.data());
                zoomRow(m_source.data(), m_cache[slot].data(), m_h, m_width, 3);
                m_tag[slot] = r;
            }
            rows[k] = m_cache[slot].data();
        }
        blendRows(rows, &m_v.weight[size_t(y) * size_t(m_v.count)], m_v.count, m_row.data(), m_row.size());
        return m_row.data();
    }

private:
    // count pixels of the spread field from pixel p: each comes from the last copy
    // started at or before it.
    void spread(int64_t p, int count, int16_t *out) const
    {
        // The first start is 0, so a start at or before p exists. With starts 0, 20000 and 50000,
        // pixel 30000 belongs to the second copy and reads tile pixel 10000.
        size_t k = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), p) - m_starts.begin()) - 1;
        while (count > 0) {
            const int64_t next = k + 1 < m_starts.size() ? m_starts[k + 1] : INT64_MAX;
            // Starts lie less than 60,000 pixels apart, so a run that ends at the next start stays
            // inside the tile. After the last start, count ends the run.
            const int n = int(std::min<int64_t>(count, next - p));
            std::memcpy(out, &m_tile[size_t(p - m_starts[k]) * 3], size_t(n) * 3 * sizeof(int16_t));
            out += size_t(n) * 3;
            p += n;
            count -= n;
            ++k;
        }
    }

    int m_width = 0;
    bool m_zoom = false;
    std::vector<int16_t> m_tile;
    std::vector<int64_t> m_starts;
    Window m_window{};
    Taps m_h, m_v;
    std::vector<int16_t> m_source, m_row;
    std::array<std::vector<int16_t>, 4> m_cache;
    std::array<int, 4> m_tag{};
};

inline uint8_t addNoise(int value, int noise, int multiplier)
{
    // The multiplier is in 1/256 and the shift rounds down: noise 10 with multiplier 128 adds 5,
    // while noise -1 with multiplier 1 takes off 1.
    return uint8_t(std::clamp(value + ((noise * multiplier) >> 8), 0, 255));
}

} // namespace

extern "C" {

int film_grain_setting_of(int n, int strength, double scale, film_grain_setting *out)
{
    if (!out)
        return FILM_ERR_ARGUMENT;
    *out = settingOf(n, strength, scale);
    return FILM_OK;
}

int film_add_grain(const film_params *params, uint8_t *data, int width, int height, int stride)
{
    if (!params || !params->grainBlock || !data || width <= 0 || height <= 0 || stride / 3 < width)
        return FILM_ERR_ARGUMENT;
    try {
        GrainRows grain;
        // An all-zero field is success with data unchanged. init also makes the allocations, so
        // running out of memory leaves data unchanged too.
        if (!grain.init(width, height, params->grain, params->grainStrength, params->grainScale))
            return FILM_OK;
        const uint8_t *block = params->grainBlock;
        for (int y = 0; y < height; ++y) {
            const int16_t *n = grain.row(y);
            uint8_t *px = data + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x, px += 3, n += 3) {
                // The cell depends on the pixel before noise, so all three bytes are read before
                // one is written.
                const int b = px[0], g = px[1], r = px[2];
                // Each channel has 16 levels and a cell 3 bytes, with r varying slowest: r 200, g
                // 100, b 50 gives 12 * 768 + 6 * 48 + 3 * 3 = 9513.
                const uint8_t *c = block + (r >> 4) * 768 + (g >> 4) * 48 + (b >> 4) * 3;
                px[0] = addNoise(b, n[0], c[0]);
                px[1] = addNoise(g, n[1], c[1]);
                px[2] = addNoise(r, n[2], c[2]);
            }
        }
    } catch (const std::bad_alloc &) {
        return FILM_ERR_MEMORY;
    }
    return FILM_OK;
}

int film_make_grain(int16_t *field, int width, int height, int n, int strength, double scale)
{
    // field must have room for width * height * 3 samples, without row padding.
    if (!field || width <= 0 || height <= 0)
        return FILM_ERR_ARGUMENT;
    const int64_t total = int64_t(width) * height;
    const film_grain_setting s = settingOf(n, strength, scale);
    fx_srand(unsigned(n));
    if (n <= 0) {
        std::memset(field, 0, size_t(total) * 3 * sizeof(int16_t));
        return FILM_OK;
    }
    try {
        const std::vector<int16_t> tile = makeTile(s);
        // Each copy overwrites the tail of the one before it, so a pixel keeps the last copy
        // started at or before it. GrainRows::spread depends on this rule.
        for (int64_t u = 0; u < total; u += fx_rand() % 30000 + 15000) {
            const int64_t count = std::min<int64_t>(kTilePixels, total - u);
            std::memcpy(field + size_t(u) * 3, tile.data(), size_t(count) * 3 * sizeof(int16_t));
        }
    } catch (const std::bad_alloc &) {
        return FILM_ERR_MEMORY;
    }
    // The change of filter at 2.0 has to agree with GrainRows::init, or the two paths give
    // different noise.
    if (s.zoom > kNoZoom)
        return s.zoom < 2.0 ? film_zoom_bilinear(field, width, height, s.zoom, 3)
                            : film_zoom_bicubic(field, width, height, s.zoom, 3);
    return FILM_OK;
}

double film_gauss(void)
{
    if (spare.held) {
        spare.held = false;
        return spare.y * std::sqrt(-2.0 * std::log(spare.s) / spare.s);
    }
    double x, y, s;
    // Points outside the unit circle are drawn again, and so is s = 0, where the logarithm is not
    // finite.
    do {
        // The first draw belongs to x although y is worked out first; swapping the two would
        // change the noise.
        const int u = fx_rand();
        y = fx_rand() / 32767.0 * 2.0 - 1.0;
        x = u / 32767.0 * 2.0 - 1.0;
        s = x * x + y * y;
    } while (!(s > 0.0 && s < 1.0));
    // One accepted point yields two values: x now and y on the next call.
    spare = {true, s, y};
    return x * std::sqrt(-2.0 * std::log(s) / s);
}

double film_uniform(void)
{
    return fx_rand() * 2.0 / 32767.0 - 1.0;
}

int film_zoom(int16_t *field, int width, int height, double g, int channels)
{
    if (g < 1.0)
        return FILM_ERR_ARGUMENT;
    if (g <= kNoZoom)
        return FILM_OK;
    return g < 2.0 ? film_zoom_bilinear(field, width, height, g, channels)
                   : film_zoom_bicubic(field, width, height, g, channels);
}

int film_zoom_bilinear(int16_t *field, int width, int height, double g, int channels)
{
    return zoomField(field, width, height, g, channels, false);
}

// The cubic B-spline smooths the field even where an output falls on a sample: that sample weighs
// 4/6 and its two neighbours 1/6 each.
int film_zoom_bicubic(int16_t *field, int width, int height, double g, int channels)
{
    return zoomField(field, width, height, g, channels, true);
}

double film_bspline(double x)
{
    // Powers cut off at zero make the result 0 for x at or below -2. The formula holds up to x =
    // 2, and makeTaps passes nothing above that.
    auto cube = [](double y) { return y > 0.0 ? y * y * y : 0.0; };
    return (cube(x + 2) - 4 * cube(x + 1) + 6 * cube(x) - 4 * cube(x - 1)) / 6.0;
}

void film_curve_table(int16_t *table, int type)
{
    if (!table)
        return;
    // d must lie within -128 to 128 for the root to be real; the calls below stay between -127 and
    // 128.
    auto circle = [](int d) { return int16_t(2.0 * std::sqrt(double(128 * 128 - d * d))); };
    for (int i = 0; i < 256; ++i) {
        const bool low = i <= 128;
        // In types 2, 3 and the default the low half ends at 256 for i = 128, coming down from
        // 512, staying level or rising from 0. The arc then continues from 255 and falls to 31 at
        // i = 255.
        switch (type) {
        case 1:
            // A single arc over the whole range, with its peak of 256 at i = 127 and 0 at i = 255.
            table[i] = circle(i - 127);
            break;
        case 2:
            table[i] = low ? int16_t(512 - 2 * i) : circle(i - 128);
            break;
        case 3:
            table[i] = low ? int16_t(256) : circle(i - 128);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            table[i] = int16_t(512 - 2 * i);
            break;
        default:
            table[i] = low ? int16_t(2 * i) : circle(i - 128);
            break;
        }
    }
}

} // extern "C"
