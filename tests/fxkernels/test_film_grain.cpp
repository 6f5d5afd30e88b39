/*
 * Checks the film grain kernels against a slow double-precision model that draws from the same
 * random generator. ReferenceGrain::make builds a field step by step, and makeGrain gets the
 * kernel's field for the same size, grain number and scale, so the two can be compared value by
 * value. Equality needs both sides to call fx_rand equally often and in the same order, which
 * makes the order of draws part of the contract. The film_add_grain tests then send such fields
 * through addField, while the settings, zoom and curve tests pin single functions to worked
 * numbers.
 */
#include "film_engine.h"
#include "film_grain.h"
#include "film_test_support.h"
#include "fx_rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace filmtest;

namespace {

using Field = std::vector<int16_t>;

// Slow reference of the grain field, step by step as documented: tile, spread, zoom.
struct ReferenceGrain
{
    // True while the second value of an accepted pair waits for the next call; heldS and heldY
    // keep what is needed to compute it.
    bool held = false;
    double heldS = 0, heldY = 0;

    // Marsaglia's polar method for a standard normal value: a random point is accepted if it lies
    // inside the unit circle, and its x and y give two values, y on the following call. With x =
    // 0.6 and y = 0, s is 0.36 and the result is about 1.43.
    double gauss()
    {
        if (held) {
            held = false;
            return heldY * std::sqrt(-2 * std::log(heldS) / heldS);
        }
        for (;;) {
            // The first draw becomes x and the second y; swapping them would change the whole
            // sequence.
            const int u = fx_rand();
            const double y = fx_rand() / 32767.0 * 2 - 1;
            const double x = u / 32767.0 * 2 - 1;
            const double s = x * x + y * y;
            // At s = 0 the logarithm and the division have no finite value, and above 1 the root
            // would be taken of a negative number.
            if (s > 0 && s < 1) {
                held = true;
                heldS = s;
                heldY = y;
                return x * std::sqrt(-2 * std::log(s) / s);
            }
        }
    }

    // Weight of tap k in 1/1024, truncated. Bilinear taps are 0 and 1, so frac 0.25 gives 768 and
    // 256; B-spline taps run from 0 to 3 and start one sample before the base.
    static double weight(bool bspline, int k, double frac)
    {
        if (!bspline)
            return k == 0 ? 1024 - int(frac * 1024) : int(frac * 1024);
        auto cube = [](double y) { return y > 0 ? y * y * y : 0.0; };
        // Signed distance between the tap and the sample point. At frac 0 the four weights are
        // 170, 682, 170 and 0, which add up to 1022, so a constant 1000 comes out as 998.
        const double x = k - 1 - frac;
        return int((cube(x + 2) - 4 * cube(x + 1) + 6 * cube(x) - 4 * cube(x - 1)) / 6 * 1024);
    }

    // Resamples n values (spaced by step) of src to m values of dst.
    static void resample(const int16_t *src, int n, int16_t *dst, int m, size_t step, bool bspline)
    {
        for (int j = 0; j < m; ++j) {
            // Aligns pixel centres. For n = 80 and m = 100 the first p is -0.1, which the next
            // lines turn into base 0 and frac 0, and the last is 79.1, whose right tap 80 is
            // clamped to 79.
            const double p = (j + 0.5) * n / m - 0.5;
            const int base = p < 0 ? 0 : int(p);
            const double frac = std::max(p, 0.0) - base;
            int sum = 0;
            for (int k = 0; k < (bspline ? 4 : 2); ++k) {
                const int tap = std::clamp(bspline ? base - 1 + k : base + k, 0, n - 1);
                sum += int(weight(bspline, k, frac)) * src[size_t(tap) * step];
            }
            // The shift rounds down for negative sums as well: -1 becomes -1, not 0.
            dst[size_t(j) * step] = int16_t(sum >> 10);
        }
    }

    // Stretches a random window of about w / g by h / g pixels over the whole field, in place:
    // rows first into mid, then columns back into f. At w = 100 and g = 1.25 the window is 80 wide
    // and starts at 0 to 19.
    static void zoom(Field &f, int w, int h, double g)
    {
        const bool bspline = g >= 2;
        // A side must not fall to zero: one row at g = 2.025 gives int(0.99) = 0, which is raised
        // to 1.
        const int cw = std::max(1, int(w / g + 0.5)), ch = std::max(1, int(h / g + 0.5));
        // If the window fills the side there is no draw, which also avoids a remainder by zero;
        // the x draw precedes the y draw.
        const int x0 = w - cw > 0 ? fx_rand() % (w - cw) : 0;
        const int y0 = h - ch > 0 ? fx_rand() % (h - ch) : 0;
        // Holds the window's ch rows at full width; all reading of f ends before the second pass
        // overwrites it.
        Field mid(size_t(w) * ch * 3);
        for (int r = 0; r < ch; ++r)
            for (int c = 0; c < 3; ++c)
                resample(&f[(size_t(y0 + r) * w + x0) * 3 + c], cw, &mid[size_t(r) * w * 3 + c], w, 3,
                         bspline);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                resample(&mid[size_t(x) * 3 + c], ch, &f[size_t(x) * 3 + c], h, size_t(w) * 3, bspline);
    }

    Field make(int w, int h, int n, double scale)
    {
        film_grain_setting s{};
        film_grain_setting_of(n, 100, scale, &s);
        fx_srand(unsigned(n));
        Field tile(60000 * 3);
        for (int i = 0; i < 60000; ++i) {
            if (s.colour) {
                // Separate initialisers run left to right, so the first value drawn ends up in
                // channel 2 and the third in channel 0.
                const double g1 = gauss(), g2 = gauss(), g3 = gauss();
                // The cast truncates towards zero: 1.2 gives 1, but -1.2 gives 0.
                tile[i * 3] = int16_t(int(g3 * s.amplitude + 0.5));
                tile[i * 3 + 1] = int16_t(int(g2 * s.amplitude + 0.5));
                tile[i * 3 + 2] = int16_t(int(g1 * s.amplitude + 0.5));
            } else {
                tile[i * 3] = tile[i * 3 + 1] = tile[i * 3 + 2] = int16_t(int(gauss() * s.amplitude + 0.5));
            }
        }
        const long total = long(w) * h;
        Field f(size_t(total) * 3);
        // Copies of the tile are laid along the pixel index, ignoring row ends. The step is 15000
        // to 44999, shorter than the 60000-pixel tile, so no gap appears and a later copy
        // overwrites the tail of the one before. One step is also drawn after the last copy, ahead
        // of the zoom's draws.
        for (long u = 0; u < total; u += fx_rand() % 30000 + 15000)
            for (long i = 0; i < 60000 && u + i < total; ++i)
                for (int c = 0; c < 3; ++c)
                    f[size_t(u + i) * 3 + c] = tile[size_t(i) * 3 + c];
        if (s.zoom > 1.000001)
            zoom(f, w, h, s.zoom);
        return f;
    }
};

Field makeGrain(int w, int h, int n, double scale)
{
    // The prefill reveals values the kernel fails to write.
    Field f(size_t(w) * h * 3, 12345);
    inFreshThread([&] { EXPECT_EQ(film_make_grain(f.data(), w, h, n, 100, scale), FILM_OK); });
    return f;
}

Field referenceGrain(int w, int h, int n, double scale)
{
    Field f;
    inFreshThread([&] { f = ReferenceGrain().make(w, h, n, scale); });
    return f;
}

// The first differing value, or -1.
long firstDifference(const Field &a, const Field &b)
{
    // Unequal sizes count as a difference at 0, which also keeps std::mismatch from reading past
    // the end of b.
    if (a.size() != b.size())
        return 0;
    const auto m = std::mismatch(a.begin(), a.end(), b.begin());
    return m.first == a.end() ? -1 : long(m.first - a.begin());
}

TEST(FilmGrain, SettingsOfTheWorkedCases)
{
    struct Case
    {
        int n;
        double scale, amplitude, zoom;
        int colour;
    };
    // For grain 13, 7.4112 is 12.352 * 1.2 * 0.5; at scale 5 it grows by 1 + 4 * 0.02 = 1.08.
    // Grain 24 lies past the table: it has zero amplitude but still a zoom of 1.125 at scale 3.
    const Case cases[] = {
        {13, 1.0, 7.4112, 1.25, 0},
        {13, 5.0, 1.08 * 7.4112, 1.37, 0},
        {3, 1.0, 7.35 * 1.5 * 0.5, 1.0, 1},
        {17, 10.0, (1 + 9 * 0.1) * 11.607 * 1.2 * 0.5, 1.25 + 9 * 0.25, 0},
        {23, 2.0, 1.04 * 6.439 * 1.5 * 0.5, 1.25 + 0.28, 1},
        {24, 3.0, 0.0, 0.0125 * 2 + 1.1, 0},
        {0, 3.0, 0.0, 1.0, 0},
    };
    for (const Case &c : cases) {
        film_grain_setting s{};
        ASSERT_EQ(film_grain_setting_of(c.n, 100, c.scale, &s), FILM_OK);
        EXPECT_NEAR(s.amplitude, c.amplitude, 1e-9) << "grain " << c.n;
        EXPECT_NEAR(s.zoom, c.zoom, 1e-12) << "grain " << c.n;
        EXPECT_EQ(s.colour, c.colour) << "grain " << c.n;
    }
    film_grain_setting s{};
    film_grain_setting_of(13, 50, 1.0, &s);
    EXPECT_NEAR(s.amplitude, 7.4112 / 2, 1e-9);
}

// Every row of the grain settings, written out: amplitude (1 + e A) T M strength 0.005 and
// zoom Z + e S, at scale 1 (e = 0) and at scale 3 (e = 2, where A and S show).
TEST(FilmGrain, EveryRowOfTheSettingsTable)
{
    struct Row
    {
        int n, colour;
        double T, M, A, Z, S;
    };
    const Row rows[] = {
        {1, 1, 6.6, 1.5, 0.08, 1.25, 0.1},       {2, 1, 6.486, 1.5, 0.1, 1.25, 0.1},
        {3, 1, 7.35, 1.5, 0.11, 1.0, 0.15},      {4, 1, 15.846, 1.5, 0.1, 1.25, 0.15},
        {5, 1, 5.923, 1.5, 0.05, 1.25, 0.16},    {6, 1, 6.243, 1.5, 0.1, 1.25, 0.06},
        {7, 1, 5.912, 1.5, 0.1, 1.25, 0.12},     {8, 1, 7.457, 1.5, 0.1, 1.25, 0.1},
        {9, 1, 7.785, 1.5, 0.1, 1.25, 0.08},     {10, 1, 6.182, 1.5, 0.04, 1.25, 0.28},
        {11, 1, 11.63, 1.5, 0.04, 1.25, 0.28},   {12, 1, 20.635, 1.2, 0.04, 1.25, 0.28},
        {13, 0, 12.352, 1.2, 0.02, 1.25, 0.03},  {14, 0, 27.431, 1.2, 0.02, 1.25, 0.03},
        {15, 0, 35.373, 1.2, 0.02, 1.2, 0.1},    {16, 0, 11.872, 1.2, 0.08, 1.25, 0.18},
        {17, 0, 11.607, 1.2, 0.1, 1.25, 0.25},   {18, 0, 14.59, 1.2, 0.02, 1.25, 0.035},
        {19, 0, 20.569, 1.2, 0.035, 1.25, 0.04}, {20, 0, 30.486, 1.2, 0.05, 1.25, 0.1},
        {21, 0, 37.812, 1.2, 0.06, 1.25, 0.1},   {22, 1, 8.947, 1.5, 0.08, 1.25, 0.18},
        {23, 1, 6.439, 1.5, 0.04, 1.25, 0.28},
    };
    for (const Row &r : rows) {
        for (const double e : {0.0, 2.0}) {
            film_grain_setting s{};
            ASSERT_EQ(film_grain_setting_of(r.n, 100, 1 + e, &s), FILM_OK) << r.n;
            EXPECT_NEAR(s.amplitude, (1 + e * r.A) * (r.T * r.M * 100 * 0.005), 1e-9)
                << "grain " << r.n << " at scale " << 1 + e;
            EXPECT_NEAR(s.zoom, r.Z + e * r.S, 1e-12) << "grain " << r.n << " at scale " << 1 + e;
            EXPECT_EQ(s.colour, r.colour) << "grain " << r.n;
        }
    }
}

TEST(FilmGrain, FieldMatchesTheReference)
{
    struct Case
    {
        int w, h, n;
        double scale; // zoom: n 3 at scale 1 none, 13 bilinear, 17 at 10 B-spline
    };
    const Case cases[] = {
        {100, 100, 3, 1.0},    // smaller than the tile
        {400, 300, 3, 1.0},    // several overlapping copies
        {1000, 800, 13, 1.0},  // bilinear 1.25
        {321, 203, 4, 5.0},    // colour, bilinear 1.85
        {8000, 100, 17, 10.0}, // wide and thin, B-spline 3.5
        {3456, 1, 17, 4.1},    // one row at zoom 2.025: the window keeps one row
        {1, 700, 16, 3.0},     // one column
    };
    for (const Case &c : cases) {
        const Field got = makeGrain(c.w, c.h, c.n, c.scale);
        const Field want = referenceGrain(c.w, c.h, c.n, c.scale);
        const long d = firstDifference(got, want);
        // The message operands are evaluated on failure alone, so d = -1 is not used as an index
        // when the fields agree.
        EXPECT_EQ(d, -1) << c.w << " x " << c.h << " grain " << c.n << ": pixel " << d / 3 << " channel "
                         << d % 3 << " is " << got[size_t(d)] << ", expected " << want[size_t(d)];
        // Two fields of zeros would also agree, so some grain is required.
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](int16_t v) { return v != 0; }));
    }
}

TEST(FilmGrain, ChannelsOfGreyAndColourGrain)
{
    const Field grey = makeGrain(200, 150, 13, 1.0);
    const Field colour = makeGrain(200, 150, 4, 1.0);
    long colourDiffers = 0;
    for (size_t i = 0; i < grey.size(); i += 3) {
        ASSERT_EQ(grey[i], grey[i + 1]);
        ASSERT_EQ(grey[i], grey[i + 2]);
        colourDiffers += colour[i] != colour[i + 2];
    }
    EXPECT_GT(colourDiffers, long(grey.size() / 3 / 2));

    // The amplitude is the noise's standard deviation before the zoom (a little less:
    // trunc(v + 0.5) pulls negative values towards zero).
    const Field flat = makeGrain(300, 200, 3, 1.0); // no zoom: the tile itself
    double sum = 0, sq = 0;
    for (int16_t v : flat) {
        sum += v;
        sq += double(v) * v;
    }
    const double n = double(flat.size());
    EXPECT_NEAR(std::sqrt(sq / n - (sum / n) * (sum / n)), 7.35 * 1.5 * 0.5, 0.5);

    // No grain number, no grain.
    const Field none = makeGrain(50, 40, 0, 1.0);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](int16_t v) { return v == 0; }));
    const Field beyond = makeGrain(50, 40, 30, 1.0);
    EXPECT_TRUE(std::all_of(beyond.begin(), beyond.end(), [](int16_t v) { return v == 0; }));
}

// Reference of adding a field through a grain-strength block.
std::vector<uint8_t> addField(std::vector<uint8_t> img, int w, int h, int stride, const Field &f,
                              const uint8_t *block)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *px = &img[size_t(y) * stride + size_t(x) * 3];
            // The top four bits of the three channels choose one of 16 x 16 x 16 cells of three
            // bytes. The pixel (10, 128, 250) uses offset 15 * 768 + 8 * 48 = 11904. The cell is
            // fixed before the loop changes px, so all three channels use the original colour.
            const uint8_t *c = block + (px[2] >> 4) * 768 + (px[1] >> 4) * 48 + (px[0] >> 4) * 3;
            for (int k = 0; k < 3; ++k)
                px[k] = uint8_t(std::clamp(px[k] + ((f[(size_t(y) * w + x) * 3 + k] * c[k]) >> 8), 0, 255));
        }
    return img;
}

TEST(FilmGrain, AddedThroughTheStrengthBlock)
{
    struct Case
    {
        int w, h, stride, n;
        double scale;
    };
    const Case cases[] = {
        {640, 480, 640 * 3, 13, 1.0},
        {333, 97, 333 * 3 + 5, 4, 5.0},
        {8000, 100, 8000 * 3, 17, 10.0},
        {3456, 1, 3456 * 3, 17, 4.1},
    };
    std::vector<uint8_t> block(FILM_GRAIN_BLOCK_SIZE);
    for (size_t i = 0; i < block.size(); ++i) // differs by cell and channel
        block[i] = uint8_t((i * 37 + i / 3 * 11) & 0xff);
    for (const Case &c : cases) {
        const auto img = bgrPattern(c.w, c.h, c.stride);
        film_params p{};
        p.grain = c.n;
        p.grainStrength = 100;
        p.grainScale = c.scale;
        p.grainBlock = block.data();
        auto got = img;
        inFreshThread([&] { EXPECT_EQ(film_add_grain(&p, got.data(), c.w, c.h, c.stride), FILM_OK); });
        const auto want = addField(img, c.w, c.h, c.stride, makeGrain(c.w, c.h, c.n, c.scale), block.data());
        // Compares whole buffers, so the five padding bytes per row in the second case must stay
        // as they were.
        EXPECT_EQ(got, want) << c.w << " x " << c.h << " grain " << c.n;
        EXPECT_NE(got, img);
    }
}

TEST(FilmGrain, StrengthCellsAndClamp)
{
    const int w = 300, h = 200;
    film_params p{};
    p.grain = 21;
    p.grainStrength = 1000; // values of several hundred reach the clamp
    p.grainScale = 1.0;
    std::vector<uint8_t> block(FILM_GRAIN_BLOCK_SIZE, 0);
    p.grainBlock = block.data();

    auto img = bgrPattern(w, h, w * 3);
    const auto original = img;
    EXPECT_EQ(film_add_grain(&p, img.data(), w, h, w * 3), FILM_OK);
    EXPECT_EQ(img, original) << "a zero cell adds no grain";

    // Full-strength cells on a dark and a light channel: the field value almost as is, clamped.
    std::fill(block.begin(), block.end(), uint8_t(255));
    std::vector<uint8_t> flat(size_t(w) * h * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 10;
        flat[i + 1] = 128;
        flat[i + 2] = 250;
    }
    auto got = flat;
    inFreshThread([&] { film_add_grain(&p, got.data(), w, h, w * 3); });
    Field field(size_t(w) * h * 3);
    inFreshThread([&] { film_make_grain(field.data(), w, h, 21, 1000, 1.0); });
    bool clampedLow = false, clampedHigh = false;
    for (size_t i = 0; i < flat.size(); ++i) {
        // On 10 a field value of -11 gives -1 and clamps; on 250 a value of 7 gives 256 and
        // clamps.
        const int exact = flat[i] + ((field[i] * 255) >> 8);
        ASSERT_EQ(got[i], std::clamp(exact, 0, 255)) << "value " << i;
        clampedLow |= exact < 0;
        clampedHigh |= exact > 255;
    }
    EXPECT_TRUE(clampedLow && clampedHigh);
    EXPECT_EQ(film_add_grain(nullptr, got.data(), w, h, w * 3), FILM_ERR_ARGUMENT);
    p.grainBlock = nullptr;
    EXPECT_EQ(film_add_grain(&p, got.data(), w, h, w * 3), FILM_ERR_ARGUMENT);
}

TEST(FilmGrain, ThreadsDoNotShareRandomState)
{
    Field a(size_t(800) * 600 * 3), b(size_t(640) * 400 * 3);
    inFreshThread([&] {
        film_make_grain(a.data(), 800, 600, 13, 100, 1.0);
        film_make_grain(b.data(), 640, 400, 4, 100, 5.0);
    });
    for (int round = 0; round < 3; ++round) {
        Field ca(a.size()), cb(b.size());
        std::thread ta([&] {
            film_gauss(); // draws from this thread's generator only
            // In the reference, two calls use up one accepted pair and leave nothing pending that
            // could shift a later field.
            film_gauss();
            film_make_grain(ca.data(), 800, 600, 13, 100, 1.0);
        });
        std::thread tb([&] { film_make_grain(cb.data(), 640, 400, 4, 100, 5.0); });
        ta.join();
        tb.join();
        EXPECT_EQ(ca, a);
        EXPECT_EQ(cb, b);
    }
}

TEST(FilmGrain, ZoomKinds)
{
    // A ramp field: the zoom picks a window, so results stay within the ramp's values.
    const int w = 64, h = 48;
    Field ramp(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ramp[size_t(y) * w + x] = int16_t(x * 10 + y);
    Field f = ramp;
    // A zoom below 1 is refused, while 1.0000005 leaves the field alone, in line with the
    // threshold in ReferenceGrain::make.
    EXPECT_EQ(film_zoom(f.data(), w, h, 0.5, 1), FILM_ERR_ARGUMENT);
    EXPECT_EQ(film_zoom(f.data(), w, h, 1.0000005, 1), FILM_OK);
    EXPECT_EQ(f, ramp);
    for (double g : {1.5, 3.0}) {
        f = ramp;
        // The seed fixes which window is cut. The ramp rises by 10 a column, so the slope should
        // be near 6.7 at zoom 1.5 and 3.3 at zoom 3.
        fx_srand(5);
        ASSERT_EQ(film_zoom(f.data(), w, h, g, 1), FILM_OK);
        EXPECT_NE(f, ramp);
        // Horizontal steps shrink by about g.
        EXPECT_NEAR((f[size_t(h / 2) * w + 40] - f[size_t(h / 2) * w + 20]) / 20.0, 10 / g, 0.3) << g;
    }
    // At whole distances the weights are 1/6, 4/6 and 1/6, which add up to 1; from distance 2 on
    // they are zero.
    EXPECT_DOUBLE_EQ(film_bspline(0), 4.0 / 6);
    EXPECT_DOUBLE_EQ(film_bspline(1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(film_bspline(-1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(film_bspline(2), 0.0);
    EXPECT_DOUBLE_EQ(film_bspline(-2.5), 0.0);
}

TEST(FilmGrain, UniformAndCurveTables)
{
    fx_srand(1);
    // The first draw after seed 1 is 41, mapped to the range -1 to 1 as in ReferenceGrain::gauss.
    EXPECT_DOUBLE_EQ(film_uniform(), 41 * 2 / 32767.0 - 1);
    struct Case
    {
        int type, i, value;
    };
    const Case cases[] = {{0, 0, 0},     {0, 100, 200}, {0, 128, 256}, {0, 255, 31}, {9, 100, 200},
                          {1, 0, 31},    {1, 127, 256}, {1, 255, 0},   {2, 0, 512},  {2, 128, 256},
                          {2, 200, 211}, {3, 50, 256},  {3, 200, 211}, {4, 255, 2},  {7, 0, 512}};
    for (const Case &c : cases) {
        int16_t table[256];
        film_curve_table(table, c.type);
        EXPECT_EQ(table[c.i], c.value) << "type " << c.type << " i " << c.i;
    }
}

} // namespace
