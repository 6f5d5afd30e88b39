/*
 * Tests how noise is measured and kept as curves, from single helpers up to estimates of whole
 * images. Windows of an image are counted in histograms with a brightness row and a variance
 * index; the peak of a row gives one point, and a band's 256-entry curve is either fitted through
 * such points or scaled from a reference band. The finished curves sit in a profile that can be
 * scaled, copied and turned into a block of words and back. Context, Profile and Hist own the
 * tables, which must be allocated before a curve is written or imported.
 */
#include "nr_context.h"
#include "nr_profile.h"
#include "nr_testimages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using nrtest::YuyvImage;

// A context with its kept profile's tables, released at the end of the test.
struct Context
{
    nr_context ctx{};
    Context() { EXPECT_EQ(nr_context_init(nullptr, &ctx), 0); }
    ~Context() { nr_context_release(&ctx); }
};

struct Profile
{
    nr_profile p{};
    Profile() { EXPECT_EQ(nr_profile_alloc_tables(nullptr, &p), 0); }
    ~Profile() { nr_profile_free_tables(nullptr, &p); }
};

struct Hist
{
    nr_hist_set h{};
    Hist(int L, int C, uint32_t layout = NR_LAYOUT_YUYV)
    {
        EXPECT_EQ(nr_hist_alloc(nullptr, &h, L, C, layout), 0);
    }
    ~Hist() { nr_hist_free(nullptr, &h); }
};

const uint8_t *curve(const nr_profile &p, int plane, int band)
{
    // Borrowed from the profile's tables, so it ends with them. The band may lie beyond the
    // plane's band count, because each plane has tables for four bands.
    return p.planes[plane].bands[band].curve;
}

double meanOver(const uint8_t *c, int from, int to)
{
    double s = 0;
    for (int x = from; x < to; ++x)
        s += c[x];
    return s / (to - from);
}

// Every row of a band histogram gets `count` windows at variance index q(x).
template <typename F> void plantPeaks(uint32_t *hist, F q, uint32_t count)
{
    for (int x = 0; x < NR_CURVE_LENGTH; ++x) {
        // An index outside the row is skipped, as it would land in a neighbouring row. Counters
        // set earlier stay, so callers clear the histogram before planting again.
        const int v = q(x);
        if (v >= 0 && v < NR_HIST_VARIANCES)
            hist[x * NR_HIST_VARIANCES + v] = count;
    }
}

double T(int x)
{
    // Zero at x = 0 and 255 and largest in the middle: 127 * 128 / 256 = 63.5. A float holds both
    // the product and the quotient exactly.
    return double(float(x * (255 - x)) / 256.0f);
}

TEST(NoiseProfile, LevelCounts)
{
    struct Case
    {
        uint32_t layout;
        int w, h, L, C;
    } cases[] = {
        {NR_LAYOUT_YUYV, 320, 240, 2, 1}, // 76,800 pixels
        {NR_LAYOUT_YUYV, 321, 241, 2, 1}, // evenness rule: the odd column and row do not count
        {NR_LAYOUT_444, 38401, 2, 3, 3},  // 76,802 pixels
        {NR_LAYOUT_UYVY, 2, 38401, 3, 2}, // 4:2:2 keeps the odd height
        {NR_LAYOUT_I420, 640, 479, 3, 2}, // 640 x 478 = 305,920
        {NR_LAYOUT_NV21, 640, 480, 4, 3}, // 307,200
        {NR_LAYOUT_444, 6000, 4000, 4, 4},
        {NR_LAYOUT_YUYV, 1, 1000, 2, 1}, // degenerate: no pixels after the evenness rule
        // Each side of the two limits, without the evenness rule.
        {NR_LAYOUT_444, 76800, 1, 2, 2},
        {NR_LAYOUT_444, 76801, 1, 3, 3},
        {NR_LAYOUT_444, 307199, 1, 3, 3},
        {NR_LAYOUT_444, 307200, 1, 4, 4},
    };
    // Up to 76,800 pixels give L = 2, 76,801 to 307,199 give 3 and 307,200 or more give 4, so the
    // lower limit belongs to the smaller count and the upper one to the larger. C equals L for
    // 4:4:4 and is one less for the other layouts.
    for (const Case &c : cases) {
        int L = 0, C = 0;
        nr_profile_levels(c.layout, c.w, c.h, &L, &C);
        EXPECT_EQ(L, c.L) << c.w << " x " << c.h;
        EXPECT_EQ(C, c.C) << c.w << " x " << c.h;
    }
}

TEST(NoiseProfile, TileSizeKeepsTheBudgetIn64Bits)
{
    struct Case
    {
        int w, h, L, C;
        uint32_t layout;
    } cases[] = {{320, 240, 2, 1, NR_LAYOUT_YUYV},
                 {6000, 4000, 4, 3, NR_LAYOUT_YUYV},
                 {6000, 4000, 4, 4, NR_LAYOUT_444},
                 {60000, 40000, 4, 3, NR_LAYOUT_I420}, // whole-image estimate far beyond 32 bits
                 {100000, 2, 4, 3, NR_LAYOUT_YUYV}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // One step of the coarsest level covers 2^levels pixels, 16 for L = 4, and tile sides have
        // to be multiples of it.
        const int g = 1 << std::max(c.L, c.C);
        int tw = 0, th = 0;
        nr_profile_tile_size(c.w, c.h, c.L, c.C, c.layout, &tw, &th);
        EXPECT_LE(nr_profile_tile_bytes(tw, th, c.L, c.C, c.layout), NR_ESTIMATE_TILE_BUDGET);
        EXPECT_EQ(tw % g, 0);
        EXPECT_EQ(th % g, 0);
        EXPECT_GE(tw, g);
        EXPECT_GE(th, g);
    }
    // The whole-image estimate of a large image does not wrap.
    EXPECT_GT(nr_profile_tile_bytes(60000, 40000, 4, 3, NR_LAYOUT_I420), int64_t(INT32_MAX));
    // A small image is one tile: its sides rounded up to the level grid.
    int tw = 0, th = 0;
    nr_profile_tile_size(320, 240, 2, 1, NR_LAYOUT_YUYV, &tw, &th);
    EXPECT_EQ(tw, 320);
    EXPECT_EQ(th, 240);
    nr_profile_tile_size(321, 243, 2, 1, NR_LAYOUT_444, &tw, &th);
    EXPECT_EQ(tw, 324);
    EXPECT_EQ(th, 244);
}

TEST(NoiseProfile, CurveScaling)
{
    struct Case
    {
        int c, d, expected;
    } cases[] = {
        {10, 1024, 40},  {0, 1024, 3},    {0, 256, 0},    {0, 300, 0}, {0, 384, 1}, {77, 256, 77},
        {255, 256, 255}, {200, 512, 255}, {100, 205, 80}, {1, 128, 1}, {3, 0, 0},   {9, -256, 0},
    };
    // The factor is in 256ths, and the result is rounded and limited to a byte: 100 * 205 / 256 =
    // 80.08 gives 80, 1 * 128 / 256 = 0.5 gives 1, 200 * 512 / 256 = 400 gives 255. An entry of 0
    // is a case of its own: the listed results match (d - 256) / 256 rounded, so 1024 gives 3, 384
    // gives 1 and 300 gives 0.
    for (const Case &c : cases)
        EXPECT_EQ(nr_curve_scale_entry(uint8_t(c.c), c.d), c.expected) << c.c << " by " << c.d;

    // The luma factors scale plane 0 band by band, the chroma factors planes 1 and 2.
    Profile p;
    ASSERT_EQ(nr_profile_set_bands(&p.p, 4, 3), 0);
    for (int plane = 0; plane < 3; ++plane)
        for (int b = 0; b < 4; ++b)
            std::fill_n(p.p.planes[plane].bands[b].curve, 256, uint8_t(10));
    const int32_t luma[4] = {256, 512, 1024, 128}, chroma[4] = {768, 256, 0, 2048};
    nr_profile_scale(&p.p, luma, chroma);
    // A factor of 768 triples 10 to 30. The chroma factor 2048 would give 80, but band 3 is
    // outside the count and stays 10.
    const int expected[3][4] = {{10, 20, 40, 5}, {30, 10, 0, 10}, {30, 10, 0, 10}};
    for (int plane = 0; plane < 3; ++plane)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(curve(p.p, plane, b)[100], expected[plane][b]) << plane << " " << b;
    // Band 3 of the chroma planes lies beyond their band count and is not touched.
    EXPECT_EQ(curve(p.p, 1, 3)[0], 10);
}

TEST(NoiseProfile, PeakOfAHistogramRow)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<int, uint32_t>> counters;
        int peak;
        uint32_t count;
    } cases[] = {
        {"empty row", {}, 0, 0},
        {"low maximum", {{3, 9}, {8, 5}}, 3, 9},
        {"first of equal low counters", {{2, 7}, {4, 7}}, 2, 7},
        {"maximum at index 5 is a window centre", {{5, 9}, {2, 8}}, 5, 9},
        {"low maximum beaten by a later one", {{4, 3}, {9, 6}}, 9, 6},
        {"first window whose centre is its maximum", {{20, 4}, {24, 9}, {40, 12}}, 24, 9},
        {"centre tied with another maximum", {{30, 5}, {33, 5}}, 30, 5},
        {"last window centre", {{57, 2}}, 57, 2},
        {"no window: index 58", {{58, 4}, {63, 9}}, 58, 4},
        {"no window and 58 empty: index 0", {{60, 3}}, 0, 0},
    };
    // Indices 5 to 57 can be the centre of a window, and the first centre that no counter in its
    // window exceeds wins: 20 loses to 24, and 24 is taken although 40 holds a higher counter. A
    // maximum below 5 holds unless a centre qualifies, as 9 does over 4 but 8 does not over 3.
    // With no winner the answer is index 58 with its counter, or 0 when that is empty.
    for (const Case &c : cases) {
        uint32_t row[64] = {};
        for (auto [i, n] : c.counters)
            row[i] = n;
        uint32_t count = 123;
        EXPECT_EQ(nr_hist_peak(row, &count), c.peak) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
}

TEST(NoiseProfile, FitRecoversAPlantedQuadratic)
{
    // Peaks on q(x) = T(x) (e + f x + g x^2) in every row.
    const double e = 0.3, f = 0.002, g = -0.000004;
    Hist h(1, 0);
    uint32_t *hist = h.h.counts[0][0];
    // At x = 128 T is 63.5 and the factor 0.3 + 0.256 - 0.0655 = 0.4905, so the peak sits at 31.1,
    // rounded to 31.
    auto q = [&](int x) { return int(std::lround(T(x) * (e + f * x + g * x * x))); };
    plantPeaks(hist, q, 50);
    uint8_t fitted[256];
    nr_curve_fit(hist, fitted);
    int maxError = 0;
    for (int x = 0; x < 256; ++x)
        maxError = std::max(maxError, std::abs(int(fitted[x]) - q(x)));
    EXPECT_LE(maxError, 1);
    EXPECT_GT(*std::max_element(fitted, fitted + 256), 10);

    // The fitted values are limited to 0..63.
    std::fill_n(hist, NR_HIST_COUNTERS, 0u);
    plantPeaks(
        hist, [&](int x) { return std::min(63, int(T(x) * 2)); }, 50);
    nr_curve_fit(hist, fitted);
    EXPECT_EQ(*std::max_element(fitted, fitted + 256), 63);
}

TEST(NoiseProfile, TooLittleDataGivesZeroCurves)
{
    Hist h(1, 0);
    uint32_t *hist = h.h.counts[0][0];
    uint8_t out[256];
    // 260 windows in rows 16..255 are not enough for a fit; 261 are.
    hist[100 * 64 + 10] = 130;
    hist[200 * 64 + 10] = 130;
    hist[5 * 64 + 10] = 1000; // rows below 16 do not count
    nr_curve_fit(hist, out);
    EXPECT_EQ(*std::max_element(out, out + 256), 0);
    hist[200 * 64 + 10] = 131;
    nr_curve_fit(hist, out);
    EXPECT_GT(*std::max_element(out, out + 256), 0);

    // A derived band needs 260 windows over all rows; the reference must not be empty.
    uint8_t reference[256];
    std::fill_n(reference, 256, uint8_t(20));
    std::fill_n(hist, NR_HIST_COUNTERS, 0u);
    // Row 5, which the fit ignores, counts here. 259 is one short; the single window in row 6
    // below brings 260, which is enough for a derived band although not for a fit.
    hist[5 * 64 + 30] = 259;
    nr_curve_derive(hist, reference, out);
    EXPECT_EQ(*std::max_element(out, out + 256), 0);
    hist[6 * 64 + 30] = 1;
    nr_curve_derive(hist, reference, out);
    EXPECT_EQ(out[0], 30); // k = 30 / 20
    std::fill_n(reference, 256, uint8_t(0));
    nr_curve_derive(hist, reference, out);
    EXPECT_EQ(*std::max_element(out, out + 256), 0);
}

TEST(NoiseProfile, DerivedCurveScalesTheReference)
{
    Hist h(1, 0);
    uint32_t *hist = h.h.counts[0][0];
    uint8_t reference[256], out[256];
    for (int x = 0; x < 256; ++x)
        reference[x] = uint8_t(x / 8);
    // Peaks at 3/2 of the reference: k = 1.5.
    plantPeaks(
        hist, [&](int x) { return reference[x] * 3 / 2; }, 10);
    nr_curve_derive(hist, reference, out);
    for (int x : {0, 16, 100, 255})
        EXPECT_NEAR(out[x], reference[x] * 1.5, 1.0) << x;

    // A ratio above 5 is replaced by 1.
    std::fill_n(hist, NR_HIST_COUNTERS, 0u);
    std::fill_n(reference, 256, uint8_t(2));
    plantPeaks(
        hist, [](int) { return 12; }, 10);
    nr_curve_derive(hist, reference, out);
    EXPECT_EQ(out[50], 2);

    // Either side of the ratio limit 5: a reference of 2 with peaks at 9, 10 and 11.
    const struct
    {
        int peak;
        int expected;
    } sides[] = {{8, 8}, {9, 9}, {10, 10}, {11, 2}, {12, 2}};
    // 10 / 2 = 5 is still accepted and gives 10; 11 / 2 = 5.5 falls back to a ratio of 1 and gives
    // the reference value 2.
    for (const auto &c : sides) {
        std::fill_n(hist, NR_HIST_COUNTERS, 0u);
        plantPeaks(
            hist, [&](int) { return c.peak; }, 10);
        nr_curve_derive(hist, reference, out);
        EXPECT_EQ(out[0], c.expected) << "ratio " << c.peak / 2.0;
        EXPECT_EQ(out[255], c.expected) << "ratio " << c.peak / 2.0;
    }
}

TEST(NoiseProfile, FinishingPicksFittedAndDerivedBands)
{
    // Band j of plane p has its peaks at 4 * (p + 1) + j in every row, so a fitted
    // band is flat at that value (times T's shape) and a derived one follows
    // plane 0's reference band.
    struct Case
    {
        int64_t pixels;
        int L, C;
        int reference;
        int lastChromaFitted;
    } cases[] = {
        {614399, 4, 3, 0, 0},  {614400, 4, 3, 1, 0}, // luma bands 2 and 3 from band 1
        {2457599, 4, 3, 1, 0}, {2457600, 4, 3, 2, 1},
        {2457600, 4, 4, 2, 2}, // 4:4:4 fits as many chroma bands as luma
    };
    // Luminance bands up to c.reference are fitted and higher ones derived from that band. The
    // reference moves from band 0 to 1 at 614,400 pixels and to 2 at 2,457,600, where chrominance
    // starts to fit band 1 too, and band 2 as well when it has four bands.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " pixels, C " << c.C);
        Hist h(c.L, c.C);
        for (int p = 0; p < 3; ++p)
            for (int j = 0; j < h.h.band_count[p]; ++j)
                plantPeaks(
                    h.h.counts[p][j], [&](int x) { return x < 2 ? 0 : 4 * (p + 1) + j; }, 100);
        Profile prof;
        ASSERT_EQ(nr_profile_finish_curves(&h.h, c.pixels, &prof.p), 0);
        ASSERT_EQ(prof.p.plane_count, 3);
        EXPECT_EQ(prof.p.planes[0].band_count, c.L);
        EXPECT_EQ(prof.p.planes[1].band_count, c.C);
        EXPECT_EQ(prof.p.planes[2].band_count, c.C);
        const uint8_t *ref = curve(prof.p, 0, c.reference);
        for (int p = 0; p < 3; ++p) {
            const int last = p == 0 ? c.reference : c.lastChromaFitted;
            for (int j = 0; j < prof.p.planes[p].band_count; ++j) {
                SCOPED_TRACE(testing::Message() << "plane " << p << " band " << j);
                const uint8_t *cv = curve(prof.p, p, j);
                EXPECT_EQ(prof.p.planes[p].bands[j].number, j);
                EXPECT_EQ(prof.p.planes[p].bands[j].log2_length, 8);
                uint8_t expected[256];
                if (j <= last) {
                    nr_curve_fit(h.h.counts[p][j], expected);
                } else {
                    nr_curve_derive(h.h.counts[p][j], ref, expected);
                    // Derived: the reference times (peak / reference) ratio, here > 1.
                    EXPECT_GT(cv[128], ref[128]);
                }
                // Lifting comes last in the finished curves, after fitting or deriving, so the
                // expected curve gets it too.
                nr_curve_lift_leading(expected, 256);
                EXPECT_EQ(std::memcmp(cv, expected, 256), 0);
                // Fitted curves start at 0 and are lifted to 1; derived ones scale the
                // reference after its own lift, so they do not start at 0 either.
                if (j <= last)
                    EXPECT_EQ(cv[0], 1);
                else
                    EXPECT_GE(cv[0], 1);
            }
        }
    }
}

TEST(NoiseProfile, LeadingZerosAreLifted)
{
    uint8_t c[8] = {0, 0, 0, 5, 0, 7, 0, 0};
    nr_curve_lift_leading(c, 8);
    const uint8_t expected[8] = {1, 1, 1, 5, 0, 7, 0, 0};
    EXPECT_EQ(std::memcmp(c, expected, 8), 0);
    uint8_t zero[8] = {};
    // Without a non-zero entry there is nothing to lead up to: the zero curve of a band with too
    // little data stays zero.
    nr_curve_lift_leading(zero, 8);
    EXPECT_EQ(*std::max_element(zero, zero + 8), 0);
}

// A profile with distinct values in every curve.
void fillDistinct(nr_profile &p, int L, int C)
{
    ASSERT_EQ(nr_profile_set_bands(&p, L, C), 0);
    // Writes four bands in each plane, whatever L and C are. 7 is odd, so x * 7 modulo 256 takes
    // each byte value once, and plane and band shift that sequence.
    for (int plane = 0; plane < 3; ++plane)
        for (int b = 0; b < 4; ++b)
            for (int x = 0; x < 256; ++x)
                p.planes[plane].bands[b].curve[x] = uint8_t(x * 7 + plane * 31 + b * 11);
}

TEST(NoiseProfile, ExportImportRoundTrip)
{
    Profile a, b;
    fillDistinct(a.p, 4, 3);
    std::vector<uint32_t> first(NR_PROFILE_WORDS, 0xdeadbeef), second(NR_PROFILE_WORDS, 0x12345678);
    ASSERT_EQ(nr_profile_export(&a.p, first.data()), 0);
    // Layout: plane count, band count, log2 length, number, curve bytes...
    EXPECT_EQ(first[0], 3u);
    EXPECT_EQ(first[1], 4u);
    EXPECT_EQ(first[2], 8u);
    EXPECT_EQ(first[3], 0u);
    EXPECT_EQ(first[4 + 64], 8u);
    EXPECT_EQ(first[5 + 64], 1u);
    // In bytes: 4 for the plane count, 12 for three band counts and 264 for each of the 4 + 6
    // bands, so 16 + 2640 = 2656, or 664 words. The rest of the block must be zero.
    const size_t used = 4 + 3 * 4 + 4 * (2 * 4 + 256) + 2 * 3 * (2 * 4 + 256);
    EXPECT_EQ(used, 2656u);
    for (size_t w = used / 4; w < NR_PROFILE_WORDS; ++w)
        ASSERT_EQ(first[w], 0u) << w;

    ASSERT_EQ(nr_profile_import(first.data(), &b.p), 0);
    ASSERT_EQ(nr_profile_export(&b.p, second.data()), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(b.p.plane_count, 3);
    EXPECT_EQ(b.p.planes[0].band_count, 4);
    EXPECT_EQ(b.p.planes[2].band_count, 3);
    for (int plane = 0; plane < 3; ++plane)
        for (int band = 0; band < b.p.planes[plane].band_count; ++band) {
            EXPECT_EQ(b.p.planes[plane].bands[band].number, band);
            EXPECT_EQ(std::memcmp(curve(a.p, plane, band), curve(b.p, plane, band), 256), 0);
        }

    // Copy gives the same profile, and an empty profile exports as a single zero.
    Profile c;
    ASSERT_EQ(nr_profile_copy(&b.p, &c.p), 0);
    ASSERT_EQ(nr_profile_export(&c.p, second.data()), 0);
    EXPECT_EQ(first, second);
    nr_profile_clear(&c.p);
    ASSERT_EQ(nr_profile_export(&c.p, second.data()), 0);
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](uint32_t w) { return w == 0; }));
    ASSERT_EQ(nr_profile_import(second.data(), &b.p), 0);
    EXPECT_EQ(b.p.plane_count, 0);
}

TEST(NoiseProfile, ImportRefusesABadBlock)
{
    Profile good;
    fillDistinct(good.p, 4, 3);
    std::vector<uint32_t> valid(NR_PROFILE_WORDS);
    ASSERT_EQ(nr_profile_export(&good.p, valid.data()), 0);
    // Word 0 is the plane count, word 1 the band count of plane 0, then come four bands of 66
    // words: 266.
    const size_t plane1 = 1 + 1 + 4 * 66; // word of plane 1's band count
    struct Case
    {
        const char *name;
        size_t word;
        uint32_t value;
    } cases[] = {
        {"plane count 2", 0, 2},
        {"plane count 4", 0, 4},
        {"band count 5", 1, 5},
        {"huge band count", plane1, 0x80000000u},
        {"log2 length 9", 2, 9},
        {"band number 4", 3, 4},
        {"negative band number", 3, 0xffffffffu},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> block = valid;
        // Spoils a single word of a valid block. 0x80000000 and 0xffffffff are negative when read
        // as int32_t, so a check against the upper limit alone would let them through.
        block[c.word] = c.value;
        Profile target;
        fillDistinct(target.p, 2, 1);
        std::vector<uint32_t> before(NR_PROFILE_WORDS), after(NR_PROFILE_WORDS);
        nr_profile_export(&target.p, before.data());
        EXPECT_EQ(nr_profile_import(block.data(), &target.p), NR_ERR_ARGUMENT) << c.name;
        nr_profile_export(&target.p, after.data());
        EXPECT_EQ(before, after) << c.name << ": the profile changed";
    }
    // Shorter curves are accepted and read back with their own length.
    std::vector<uint32_t> shortCurves = {3, 1, 2, 0, 0x04030201u, 0, 0};
    // Plane 0 has one band with 2^2 = 4 entries packed into one word; the lowest byte comes first
    // on a little-endian machine, so the curve is 1, 2, 3, 4. The last two zeros are the band
    // counts of planes 1 and 2.
    shortCurves.resize(NR_PROFILE_WORDS);
    Profile target;
    ASSERT_EQ(nr_profile_import(shortCurves.data(), &target.p), 0);
    EXPECT_EQ(target.p.planes[0].bands[0].log2_length, 2);
    EXPECT_EQ(curve(target.p, 0, 0)[3], 4);
    EXPECT_EQ(curve(target.p, 0, 0)[4], 0);
    // Without tables or block: refused.
    nr_profile empty{};
    EXPECT_EQ(nr_profile_import(valid.data(), &empty), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_profile_import(nullptr, &target.p), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_profile_copy(&good.p, &empty), NR_ERR_ARGUMENT);
}

nrtest::Yuv rampScene(double u, double)
{
    // Brightness runs from 30 to 230 as u goes from 0 to 1, which covers the range 40 to 220
    // averaged by the tests. Constant chroma leaves the added noise as its single source of
    // variance.
    return {30 + 200 * u, 128, 128};
}

TEST(NoiseProfile, EstimatedCurvesRiseWithTheNoise)
{
    // 640 x 480: four luminance and three chrominance bands.
    double previousLuma = -1, previousChroma = -1;
    double bandMeans[3][4] = {};
    for (double sigma : {0.0, 2.0, 4.0, 6.0}) {
        SCOPED_TRACE(testing::Message() << "sigma " << sigma);
        const YuyvImage img(640, 480, rampScene, sigma, 7);
        Context c;
        ASSERT_EQ(nr_profile_estimate(&c.ctx, &img.img), 0);
        const nr_profile &p = c.ctx.profile;
        ASSERT_EQ(p.plane_count, 3);
        ASSERT_EQ(p.planes[0].band_count, 4);
        ASSERT_EQ(p.planes[1].band_count, 3);
        const double luma = meanOver(curve(p, 0, 0), 40, 220);
        const double chroma = meanOver(curve(p, 1, 0), 40, 220) + meanOver(curve(p, 2, 0), 40, 220);
        // Without noise the slope of the ramp must not be taken for noise, so the curves are
        // exactly 0. This is the first round, so the start values of -1 are not compared.
        if (sigma == 0) {
            for (int plane = 0; plane < 3; ++plane)
                for (int b = 0; b < p.planes[plane].band_count; ++b)
                    EXPECT_EQ(*std::max_element(curve(p, plane, b), curve(p, plane, b) + 256), 0)
                        << plane << " " << b;
        } else {
            EXPECT_GT(luma, previousLuma);
            EXPECT_GT(chroma, previousChroma);
        }
        // Every band grows with the noise, down to the coarsest (derived) ones.
        for (int plane = 0; plane < 3; ++plane)
            for (int b = 0; b < p.planes[plane].band_count; ++b) {
                const double m = meanOver(curve(p, plane, b), 40, 220);
                // Equality is allowed because the curves hold small whole numbers, and a coarse
                // band may not move between two levels. The check at sigma 6 rules out a band that
                // stays at 0.
                EXPECT_GE(m, bandMeans[plane][b]) << "plane " << plane << " band " << b;
                bandMeans[plane][b] = m;
            }
        if (sigma == 6) {
            for (int plane = 0; plane < 3; ++plane)
                for (int b = 0; b < p.planes[plane].band_count; ++b)
                    EXPECT_GE(bandMeans[plane][b], 1.0) << "plane " << plane << " band " << b;
        }
        previousLuma = luma;
        previousChroma = chroma;
    }
}

TEST(NoiseProfile, ChrominanceBandsAreEstimatedWithChrominanceOff)
{
    const YuyvImage img(640, 480, rampScene, 4.0, 3);
    Context c;
    // The one-shot estimate ignores the strength. Accumulation does not: AccumulatingEstimation
    // expects no chrominance bands at strength 0.
    c.ctx.chroma.strength = 0;
    ASSERT_EQ(nr_profile_estimate(&c.ctx, &img.img), 0);
    ASSERT_EQ(c.ctx.profile.planes[1].band_count, 3);
    ASSERT_EQ(c.ctx.profile.planes[2].band_count, 3);
    EXPECT_GT(meanOver(curve(c.ctx.profile, 1, 0), 40, 220), 1.0);
    EXPECT_GT(meanOver(curve(c.ctx.profile, 2, 0), 40, 220), 1.0);
}

TEST(NoiseProfile, EstimationErrorsAndDegenerateImages)
{
    const YuyvImage img(64, 48, rampScene, 3.0);
    Context c;
    EXPECT_EQ(nr_profile_estimate(nullptr, &img.img), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_profile_estimate(&c.ctx, nullptr), NR_ERR_ARGUMENT);
    nr_image bad = img.img;
    bad.format = 3; // an index without a layout
    EXPECT_EQ(nr_profile_estimate(&c.ctx, &bad), NR_ERR_FORMAT);
    bad = img.img;
    bad.buffer = nullptr;
    EXPECT_EQ(nr_profile_estimate(&c.ctx, &bad), NR_ERR_ARGUMENT);
    nr_profile noTables{};
    EXPECT_EQ(nr_profile_estimate_levels(nullptr, &img.img, 2, 1, &noTables), NR_ERR_ARGUMENT);
    EXPECT_EQ(nr_profile_estimate_levels(nullptr, &img.img, 5, 1, &c.ctx.profile), NR_ERR_ARGUMENT);

    // Images with no pixels after the evenness rule, and the smallest real ones.
    for (auto [w, h] : {std::pair{2, 1}, {1, 2}, {2, 2}, {4, 2}, {6, 5}, {18, 3}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const YuyvImage tiny(w, h, rampScene, 5.0);
        // With 2 x 1 the evenness rule leaves no row at all; the estimate still succeeds and sets
        // up the smallest band counts, 2 and 1.
        ASSERT_EQ(nr_profile_estimate(&c.ctx, &tiny.img), 0);
        EXPECT_EQ(c.ctx.profile.plane_count, 3);
        EXPECT_EQ(c.ctx.profile.planes[0].band_count, 2);
        EXPECT_EQ(c.ctx.profile.planes[1].band_count, 1);
    }

    // Other layouts: a planar I420 image of the same noise gives curves too.
    std::vector<uint8_t> planes(size_t(320) * 240 * 3 / 2);
    cv::Mat all(int(planes.size()), 1, CV_8U, planes.data());
    cv::randn(all, 128, 6);
    nr_image i420{};
    i420.width = 320;
    i420.height = 240;
    i420.format = NR_INDEX_I420;
    i420.buffer = planes.data();
    i420.pitches[0] = 320;
    i420.pitches[1] = i420.pitches[2] = 160;
    ASSERT_EQ(nr_profile_estimate(&c.ctx, &i420), 0);
    EXPECT_EQ(c.ctx.profile.planes[0].band_count, 2);
    EXPECT_GT(meanOver(curve(c.ctx.profile, 0, 0), 100, 150), 5.0);
}

TEST(NoiseProfile, SameSceneAtOneAndTwentyFourMegapixels)
{
    const double sigma = 4.0;
    // 960,000 and 24,000,000 pixels both give four luminance bands, so the curves can be compared
    // band by band. They lie on different sides of the 2,457,600 limit of the finishing test, so a
    // band fitted at one size may be derived at the other.
    const YuyvImage small(1200, 800, nrtest::photoScene, sigma, 11);
    const YuyvImage large(6000, 4000, nrtest::photoScene, sigma, 12);
    Context a, b;
    ASSERT_EQ(nr_profile_estimate(&a.ctx, &small.img), 0);
    ASSERT_EQ(nr_profile_estimate(&b.ctx, &large.img), 0);
    for (int plane = 0; plane < 3; ++plane) {
        ASSERT_EQ(a.ctx.profile.planes[plane].band_count, b.ctx.profile.planes[plane].band_count);
        for (int band = 0; band < a.ctx.profile.planes[plane].band_count; ++band) {
            const uint8_t *ca = curve(a.ctx.profile, plane, band), *cb = curve(b.ctx.profile, plane, band);
            int worst = 0, at = 0;
            for (int x = 0; x < 256; ++x)
                if (std::abs(ca[x] - cb[x]) > worst) {
                    worst = std::abs(ca[x] - cb[x]);
                    at = x;
                }
            EXPECT_LE(worst, 2) << "plane " << plane << " band " << band << " at brightness " << at;
        }
    }
}

TEST(NoiseProfile, AccumulatingEstimation)
{
    const YuyvImage img(256, 256, rampScene, 4.0, 5);
    struct Case
    {
        const char *name;
        int chromaStrength;
        int chromaBands;
    } cases[] = {{"chrominance on", 90, 3}, {"chrominance off", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Context ctx;
        ctx.ctx.chroma.strength = c.chromaStrength;
        const int32_t origin[2] = {100, 40};
        // x, y, width and height in the coordinates in which the image starts at origin: 40 + 128
        // = 168, so the two halves cover it without overlap.
        const int32_t top[4] = {100, 40, 256, 128}, bottom[4] = {100, 168, 256, 128};
        ASSERT_EQ(nr_profile_accumulate(&ctx.ctx, &img.img, origin, top), 0);
        ASSERT_EQ(nr_profile_accumulate(&ctx.ctx, &img.img, origin, bottom), 0);
        ASSERT_NE(ctx.ctx.stats, nullptr);
        // Four bands, although the 65,536 pixels would give two by the level rule.
        EXPECT_EQ(ctx.ctx.stats->band_count[0], 4);
        EXPECT_EQ(ctx.ctx.stats->band_count[1], c.chromaBands);
        // x = 101 is one pixel off the origin and splits a pair of YUYV pixels that share their
        // chroma. The refused call leaves the statistics in place for nr_profile_finish.
        const int32_t odd[4] = {101, 40, 10, 10};
        EXPECT_EQ(nr_profile_accumulate(&ctx.ctx, &img.img, origin, odd), NR_ERR_ARGUMENT);
        ASSERT_EQ(nr_profile_finish(&ctx.ctx), 0);
        EXPECT_EQ(ctx.ctx.stats, nullptr);
        EXPECT_EQ(ctx.ctx.profile.planes[0].band_count, 4);
        EXPECT_EQ(ctx.ctx.profile.planes[1].band_count, c.chromaBands);
        EXPECT_GT(meanOver(curve(ctx.ctx.profile, 0, 0), 60, 200), 1.0);
        EXPECT_EQ(nr_profile_finish(&ctx.ctx), NR_ERR_ARGUMENT);
    }
    // Another layout than the one accumulated so far is refused; reset discards.
    Context ctx;
    const int32_t origin[2] = {0, 0}, all[4] = {0, 0, 256, 256};
    ASSERT_EQ(nr_profile_accumulate(&ctx.ctx, &img.img, origin, all), 0);
    std::vector<uint8_t> px(size_t(64) * 64 * 3, 100);
    nr_image rgb{};
    rgb.width = rgb.height = 64;
    rgb.format = NR_INDEX_444;
    rgb.buffer = px.data();
    rgb.pitches[0] = 64 * 3;
    // The statistics were started for YUYV with three chrominance bands, while 4:4:4 needs four;
    // the reset below drops them so that the same call succeeds.
    EXPECT_EQ(nr_profile_accumulate(&ctx.ctx, &rgb, origin, all), NR_ERR_ARGUMENT);
    nr_profile_reset(&ctx.ctx);
    EXPECT_EQ(ctx.ctx.stats, nullptr);
    ASSERT_EQ(nr_profile_accumulate(&ctx.ctx, &rgb, origin, all), 0);
    EXPECT_EQ(ctx.ctx.stats->band_count[1], 4); // 4:4:4 keeps four chroma bands
}

TEST(NoiseProfile, HistogramCountersDoNotWrap)
{
    // 512 x 512 of constant luma: all 262,144 level-0 windows fall into one counter
    // (brightness 90, variance 0), beyond what 16 bits hold.
    const YuyvImage flat(
        512, 512,
        [](double, double) {
            return nrtest::Yuv{90, 128, 128};
        },
        0.0);
    Context c;
    const int32_t origin[2] = {0, 0}, all[4] = {0, 0, 512, 512};
    ASSERT_EQ(nr_profile_accumulate(&c.ctx, &flat.img, origin, all), 0);
    EXPECT_EQ(c.ctx.stats->counts[0][0][90 * NR_HIST_VARIANCES + 0], 512u * 512u);
    // Chrominance has a quarter of the windows, 65,536, still one more than 16 bits hold. Their
    // row is 90 as well: it is chosen by the luma, not by the chroma value 128.
    EXPECT_EQ(c.ctx.stats->counts[1][0][90 * NR_HIST_VARIANCES + 0], 256u * 256u);
}

TEST(NoiseProfile, CurveHelpers)
{
    // Floor.
    Profile p;
    fillDistinct(p.p, 2, 1);
    // Raises entries below 100 within the band counts. Entry 255 holds 255 * 7 = 1785, which is
    // 249 in a byte and stays.
    nr_profile_floor(&p.p, 100);
    EXPECT_EQ(*std::min_element(curve(p.p, 0, 0), curve(p.p, 0, 0) + 256), 100);
    EXPECT_EQ(curve(p.p, 0, 0)[255], uint8_t(255 * 7));
    EXPECT_EQ(*std::min_element(curve(p.p, 1, 0), curve(p.p, 1, 0) + 256), 100);
    EXPECT_LT(*std::min_element(curve(p.p, 1, 1), curve(p.p, 1, 1) + 256), 100); // beyond the band count

    // Adding histogram bands saturates.
    std::vector<uint32_t> a(NR_HIST_COUNTERS, 5), b(NR_HIST_COUNTERS, 7);
    // UINT32_MAX - 2 + 7 would wrap to 4, so the sum has to stop at UINT32_MAX.
    a[3] = UINT32_MAX - 2;
    nr_hist_add_band(a.data(), b.data());
    EXPECT_EQ(a[0], 12u);
    EXPECT_EQ(a[3], UINT32_MAX);

    // Marking and filling jumps.
    struct Case
    {
        std::vector<uint8_t> curve;
        int tolerance;
        std::vector<uint8_t> marks, filled;
    } cases[] = {
        {{10, 10, 40, 12, 14}, 5, {0, 0, 1, 0, 0}, {10, 10, 11, 12, 14}},
        {{10, 12, 40, 42, 44}, 5, {0, 0, 0, 0, 0}, {10, 12, 40, 42, 44}}, // a step, not a spike
        {{90, 10, 12, 14, 60}, 5, {1, 0, 0, 0, 1}, {10, 10, 12, 14, 14}},
        {{5, 5, 5}, 0, {0, 0, 0}, {5, 5, 5}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> cv = c.curve, marks(cv.size());
        // An entry is marked when it is more than the tolerance away from each neighbour it has.
        // 40 is 30 and 28 away from 10 and 12; in the step 12, 40, 42 it has a close neighbour and
        // stays. An end has one neighbour, so 90 next to 10 is marked.
        nr_curve_mark_jumps(cv.data(), int(cv.size()), c.tolerance, marks.data());
        EXPECT_EQ(marks, c.marks);
        // A marked entry between two good ones is interpolated, (10 + 12) / 2 = 11; at an end the
        // nearest good value is copied, so 90 becomes 10 and 60 becomes 14.
        nr_curve_fill_marked(cv.data(), int(cv.size()), marks.data());
        EXPECT_EQ(cv, c.filled);
    }
    // A run of marks between two values is interpolated.
    std::vector<uint8_t> cv = {10, 0, 0, 0, 30}, marks = {0, 1, 1, 1, 0};
    // The step is (30 - 10) / 4 = 5 per entry; the zeros under the marks are not used.
    nr_curve_fill_marked(cv.data(), 5, marks.data());
    EXPECT_EQ(cv, (std::vector<uint8_t>{10, 15, 20, 25, 30}));
}

} // namespace
