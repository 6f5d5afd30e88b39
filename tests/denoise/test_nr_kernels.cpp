/*
 * These tests pin down the sample kernels of the noise filter: saturating subtract, add and scale
 * on byte planes, the magnitude sum, the 2:1 reduction and the 1:2 expansion. Results are held
 * against three kinds of reference: small tables worked out by hand, an OpenCV filter as an
 * independent oracle, and the plain form of a kernel as the yardstick for its fast form. Signed
 * samples travel in uint8_t buffers, so the tests convert on the way in and out. The last test
 * moves from raw pointers to plane records and checks that image coordinates map to the same raw
 * kernel calls.
 */
#include "nr_kernels.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Stores a signed sample as its two's complement byte, since the planes are passed as uint8_t
// whatever their sample kind: -3 becomes 253. asSigned turns 253 back into -3.
uint8_t s8(int v)
{
    return uint8_t(int8_t(v));
}
int asSigned(uint8_t v)
{
    return int(int8_t(v));
}

struct SameSizeCase
{
    // The start of the name selects the kernel in the loop below, so a new case has to begin with
    // sub or add; a name with any other start runs as scale.
    const char *name;
    int a, b; // b: second input (signed for add and scale)
    // Gain in units of 1/256, used by the scale cases alone.
    int gain;
    int expected;
};

TEST(PlaneKernels, SameSizeSaturation)
{
    // Scaling gives floor((v * gain + 128) / 256), then clamps to -128..127. For 3 x 128 that is
    // (384 + 128) / 256 = 2, for -3 x 128 it is (-384 + 128) / 256 = -1, so halves round upwards,
    // not away from zero. For 100 x -300, -29872 / 256 = -116.7 goes down to -117.
    const SameSizeCase cases[] = {
        {"sub 200 - 0", 200, 0, 0, 127},          {"sub 0 - 200", 0, 200, 0, -128},
        {"sub 130 - 129", 130, 129, 0, 1},        {"add 100 + -128", 100, -128, 0, 0},
        {"add 200 + 100", 200, 100, 0, 255},      {"add 5 + -3", 5, -3, 0, 2},
        {"scale -128 x 512", 0, -128, 512, -128}, {"scale -128 x 128", 0, -128, 128, -64},
        {"scale 3 x 128", 0, 3, 128, 2},          {"scale -3 x 128", 0, -3, 128, -1},
        {"scale 100 x -300", 0, 100, -300, -117}, {"scale 1 x 1e9", 0, 1, 1000000000, 127},
    };
    for (const SameSizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // 0x55 is 85, which no case expects, so a kernel that returns 0 without writing its output
        // fails.
        uint8_t a = uint8_t(c.a), out = 0x55;
        const std::string name = c.name;
        // With start position 0, rfind can match at the beginning of the string alone, which makes
        // this a prefix test.
        if (name.rfind("sub", 0) == 0) {
            uint8_t b = uint8_t(c.b);
            ASSERT_EQ(
                nr_plane_sub_checked(&a, 1, NR_PLANE_U8, &b, 1, NR_PLANE_U8, &out, 1, NR_PLANE_S8, 1, 1), 0);
            EXPECT_EQ(asSigned(out), c.expected);
        } else if (name.rfind("add", 0) == 0) {
            uint8_t d = s8(c.b);
            ASSERT_EQ(
                nr_plane_add_checked(&a, 1, NR_PLANE_U8, &d, 1, NR_PLANE_S8, &out, 1, NR_PLANE_U8, 1, 1), 0);
            EXPECT_EQ(int(out), c.expected);
        } else {
            uint8_t v = s8(c.b);
            ASSERT_EQ(nr_plane_scale_checked(&v, 1, NR_PLANE_S8, &out, 1, NR_PLANE_S8, 1, 1, c.gain), 0);
            EXPECT_EQ(asSigned(out), c.expected);
        }
    }
}

TEST(PlaneKernels, CheckedFormsRefuseWrongSampleKinds)
{
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {0, 0, 0, 0}, out[4] = {9, 9, 9, 9};
    const uint32_t U = NR_PLANE_U8, S = NR_PLANE_S8, W16 = 0x20;
    struct Case
    {
        const char *name;
        // The calls run while the array is being initialised, in list order, so the loop below
        // only compares finished statuses. They share one output buffer, whose contents are not
        // looked at.
        int status;
    } cases[] = {
        {"sub ok", nr_plane_sub_checked(a, 4, U, b, 4, U, out, 4, S, 4, 1)},
        {"sub signed input", nr_plane_sub_checked(a, 4, S, b, 4, S, out, 4, S, 4, 1)},
        {"sub mixed inputs", nr_plane_sub_checked(a, 4, U, b, 4, S, out, 4, S, 4, 1)},
        {"sub unsigned output", nr_plane_sub_checked(a, 4, U, b, 4, U, out, 4, U, 4, 1)},
        {"add ok", nr_plane_add_checked(a, 4, U, b, 4, S, out, 4, U, 4, 1)},
        {"add unsigned detail", nr_plane_add_checked(a, 4, U, b, 4, U, out, 4, U, 4, 1)},
        {"add signed output", nr_plane_add_checked(a, 4, U, b, 4, S, out, 4, S, 4, 1)},
        {"add 16-bit", nr_plane_add_checked(a, 4, W16, b, 4, S, out, 4, W16, 4, 1)},
        {"scale ok", nr_plane_scale_checked(a, 4, S, out, 4, S, 4, 1, 300)},
        {"scale mixed", nr_plane_scale_checked(a, 4, S, out, 4, U, 4, 1, 256)},
        {"scale unsigned gain 256", nr_plane_scale_checked(a, 4, U, out, 4, U, 4, 1, 256)},
        {"scale unsigned gain 300", nr_plane_scale_checked(a, 4, U, out, 4, U, 4, 1, 300)},
    };
    // Same order as the cases. Subtraction takes two unsigned planes and gives a signed one;
    // addition takes unsigned plus signed and gives unsigned. Scaling wants the same kind on both
    // sides even at gain 256, and unsigned planes pass at 256 but not at 300.
    const int expected[] = {0, -701, -701, -701, 0, -701, -701, -701, 0, -701, 0, -701};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].status, expected[i]) << cases[i].name;

    // Gain 256 does nothing at all, not even a copy.
    uint8_t src[3] = {s8(-5), 7, 100}, dst[3] = {42, 42, 42};
    EXPECT_EQ(nr_plane_scale_checked(src, 3, S, dst, 3, S, 3, 1, 256), 0);
    EXPECT_EQ(dst[0], 42);
    EXPECT_EQ(dst[2], 42);
    // A refused call writes nothing.
    uint8_t keep[4] = {9, 9, 9, 9};
    EXPECT_EQ(nr_plane_sub_checked(a, 4, S, b, 4, S, keep, 4, S, 4, 1), -701);
    EXPECT_EQ(keep[0], 9);
}

TEST(PlaneKernels, AbsSumCountsSignedMagnitudes)
{
    // Two rows of three with a pitch of 4; the padding byte must not count.
    const uint8_t plane[8] = {s8(-128), 0, 5, 99, s8(-1), 127, s8(-7), 99};
    // The magnitude of -128 is 128, which int8_t cannot hold, so the kernel has to widen before it
    // negates. The rows give 133 and 135, together 268; counting the padding would add 99 for each
    // row.
    EXPECT_EQ(nr_plane_abs_sum(plane, 4, 3, 2), 128u + 5u + 1u + 127u + 7u);
    EXPECT_EQ(nr_plane_abs_sum(plane, 4, 0, 2), 0u);
}

// floor((s + 8) / 16) of the [1 2 1] x [1 2 1] sum with reflect-101 borders at the
// even positions.
cv::Mat reduceOracle(const cv::Mat &src)
{
    cv::Mat sums;
    const cv::Mat k = (cv::Mat_<float>(1, 3) << 1, 2, 1);
    // A sum is at most 16 x 255 = 4080, which a float holds exactly, so the conversion to int
    // further down loses nothing. The anchor (-1, -1) centres the kernel on the sample.
    cv::sepFilter2D(src, sums, CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    // Rounding up keeps the last even position of an odd size: 5 columns give 3, taken at 0, 2 and
    // 4.
    cv::Mat out((src.rows + 1) / 2, (src.cols + 1) / 2, CV_8U);
    for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.cols; ++x)
            out.at<uint8_t>(y, x) = uint8_t((int(sums.at<float>(2 * y, 2 * x)) + 8) / 16);
    return out;
}

// The sizes run through odd and even values in both directions and through widths well below and
// above a vector register, so main loops and leftover columns both get exercised. Sizes of 1 are
// covered by SmallAndConstantPlanes.
TEST(Reduce, EqualsBinomialOracleOnEverySize)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int h = 2; h <= 67; ++h) {
        for (int w = 2; w <= 67; ++w) {
            // The source starts one byte into its buffer so that no form can rely on alignment.
            const int pitch = w + 3;
            // The extra byte makes room for the shifted start. The three padding bytes at the end
            // of each row are random too, so a form that reads them in place of the mirrored
            // column gives a wrong result.
            std::vector<uint8_t> buffer(size_t(pitch) * h + 1);
            for (uint8_t &v : buffer)
                v = uint8_t(byte(rng));
            const cv::Mat src(h, w, CV_8U, buffer.data() + 1, size_t(pitch));
            const cv::Mat expected = reduceOracle(src);
            const int cw = (w + 1) / 2, ch = (h + 1) / 2;
            cv::Mat plain(ch, cw, CV_8U, cv::Scalar(0)), fast(ch, cw, CV_8U, cv::Scalar(0)),
                entry(ch, cw, CV_8U, cv::Scalar(0));
            nr_reduce_plain(src.data, pitch, w, h, 0, cw, 0, ch, plain.data, int(plain.step));
            nr_reduce_fast(src.data, pitch, w, h, 0, cw, 0, ch, fast.data, int(fast.step));
            // This entry point gets a rectangle far outside the coarse plane on purpose: it must
            // clip to 0..cw and 0..ch itself, while the plain and fast forms above receive exact
            // bounds.
            nr_reduce(src.data, pitch, w, h, 0, 1000, -5, 1000, entry.data, int(entry.step));
            ASSERT_EQ(cv::norm(plain, expected, cv::NORM_INF), 0) << w << " x " << h;
            ASSERT_EQ(cv::norm(fast, expected, cv::NORM_INF), 0) << w << " x " << h;
            ASSERT_EQ(cv::norm(entry, expected, cv::NORM_INF), 0) << w << " x " << h;
        }
    }
}

TEST(Reduce, SmallAndConstantPlanes)
{
    const uint8_t quad[4] = {10, 20, 30, 41};
    uint8_t out = 0;
    // With two samples per direction the mirrored neighbour is the other sample, so both weigh 2
    // and the sum is 4 x 101 = 404. (404 + 8) / 16 equals (101 + 2) / 4, which gives 25.
    nr_reduce(quad, 2, 2, 2, 0, 1, 0, 1, &out, 1);
    EXPECT_EQ(out, (10 + 20 + 30 + 41 + 2) >> 2);

    // One row or column: the single tap counts twice.
    const uint8_t row[3] = {10, 20, 31};
    uint8_t line[2] = {0, 0};
    nr_reduce(row, 3, 3, 1, 0, 2, 0, 1, line, 2);
    EXPECT_EQ(line[0], (2 * (10 + 20) + 2) >> 2);
    EXPECT_EQ(line[1], (2 * (20 + 31) + 2) >> 2);

    // 9 x 7 samples reduce to 5 x 4. The weights add up to 16, so a constant must survive exactly,
    // borders included.
    std::vector<uint8_t> flat(9 * 7, 77), half(5 * 4, 0);
    nr_reduce(flat.data(), 9, 9, 7, 0, 5, 0, 4, half.data(), 5);
    for (uint8_t v : half)
        EXPECT_EQ(v, 77);

    // An empty rectangle writes nothing.
    uint8_t untouched = 3;
    // The first rectangle has x0 equal to x1, the second has y1 below y0; both count as empty.
    nr_reduce(quad, 2, 2, 2, 1, 1, 0, 1, &untouched, 1);
    nr_reduce(quad, 2, 2, 2, 0, 1, 1, 0, &untouched, 1);
    EXPECT_EQ(untouched, 3);
}

// The coarse plane of the hand tables below, 3 x 2.
const uint8_t kCoarse[6] = {10, 20, 40, 30, 60, 90};
// Prefilled into the fine plane to show which samples were left alone; it differs from every value
// the table below can produce.
constexpr int kSentinel = 7;

// Even fine positions take the coarse sample and odd ones the mean of their neighbours, across
// both axes. In row 1, column 3 averages 20, 40, 60 and 90: 210 / 4 = 52.5, which becomes 52, so
// the fraction is dropped.
TEST(Expand, BorderRowsAndColumnsMatchHandTable)
{
    // Full rectangle up to 2 * wc and 2 * hc: the last odd column keeps the
    // sentinel, the last odd row repeats the expansion of the row above.
    const int expected[4][6] = {
        {10, 15, 20, 30, 40, kSentinel},
        {20, 30, 40, 52, 65, kSentinel},
        {30, 45, 60, 75, 90, kSentinel},
        {30, 45, 60, 75, 90, kSentinel},
    };
    for (int form = 0; form < 3; ++form) {
        uint8_t fine[4][6];
        std::memset(fine, kSentinel, sizeof fine);
        if (form == 0)
            nr_expand(&fine[0][0], 6, 0, 6, 0, 4, kCoarse, 3, 3, 2);
        else if (form == 1)
            nr_expand_plain(NR_EXPAND_SET, &fine[0][0], 6, 0, 6, 0, 4, kCoarse, 3, 3, 2);
        else
            nr_expand_fast(NR_EXPAND_SET, &fine[0][0], 6, 0, 6, 0, 4, kCoarse, 3, 3, 2);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(fine[y][x], expected[y][x]) << "form " << form << " at " << x << ", " << y;
    }

    // Odd start, odd end short of the coarse plane's end.
    uint8_t fine[4][6];
    std::memset(fine, kSentinel, sizeof fine);
    // The pointer addresses the origin of the fine plane, not the corner of the rectangle. The
    // parity of x and y therefore decides between copying and averaging, and column 1 must start
    // with an averaged sample.
    nr_expand(&fine[0][0], 6, 1, 4, 1, 3, kCoarse, 3, 3, 2);
    const int part[4][6] = {
        {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel},
        {kSentinel, 30, 40, 52, kSentinel, kSentinel},
        {kSentinel, 45, 60, 75, kSentinel, kSentinel},
        {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(fine[y][x], part[y][x]) << x << ", " << y;
}

// Adding reads the fine sample as signed detail and clamps to 0..255; subtracting reads it as
// unsigned and clamps to -128..127. Both replace it in place.
TEST(Expand, AddAndSubApplyTheSameInterpolation)
{
    // Row 1 of the table: expansion 20 30 40 52 65, the last column kept.
    uint8_t fine[2][6] = {{0, 0, 0, 0, 0, 0}, {0, s8(100), s8(-128), 0, s8(-66), s8(-3)}};
    fine[1][0] = s8(-20);
    nr_expand_add(&fine[0][0], 6, 0, 6, 1, 2, kCoarse, 3, 3, 2);
    // Column by column: -20 + 20 = 0, 100 + 30 = 130, -128 + 40 clamps to 0, 0 + 52 = 52, and -66
    // + 65 = -1 clamps to 0. The last odd column keeps its byte 253.
    const int added[6] = {0, 130, 0, 52, 0, uint8_t(s8(-3))};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(fine[1][x], added[x]) << x;

    uint8_t level[2][6] = {{0, 0, 0, 0, 0, 0}, {200, 30, 0, 60, 65, 250}};
    nr_expand_sub(&level[0][0], 6, 0, 6, 1, 2, kCoarse, 3, 3, 2);
    // 200 - 20 = 180 clamps to 127 and 0 - 40 stays -40. The untouched 250 reads as -6 here
    // because the comparison is signed.
    const int subtracted[6] = {127, 0, -40, 8, 0, int8_t(250)};
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(asSigned(level[1][x]), subtracted[x]) << x;

    // A constant coarse plane expands to the same constant everywhere written.
    const uint8_t flat[4] = {90, 90, 90, 90};
    uint8_t out[4][4];
    std::memset(out, 0, sizeof out);
    nr_expand(&out[0][0], 4, 0, 3, 0, 4, flat, 2, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out[y][x], 90);
}

// Samples lie in 100..159, and reduction and expansion are weighted means of them, so a difference
// is at most 59 and never clamps. Subtracting and adding the same expansion must then give back
// each byte.
TEST(Expand, SubThenAddRestoresUnclampedSamples)
{
    std::mt19937 rng(11);
    for (int size = 2; size <= 25; ++size) {
        const int w = size + (size % 3), h = size;
        std::vector<uint8_t> f(size_t(w) * h);
        for (uint8_t &v : f)
            v = uint8_t(100 + rng() % 60); // details stay within -128..127
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<uint8_t> r(size_t(cw) * ch);
        nr_reduce(f.data(), w, w, h, 0, cw, 0, ch, r.data(), cw);
        std::vector<uint8_t> work = f;
        // The rectangle reaches 2 * wc and 2 * hc when the size is even.
        nr_expand_sub(work.data(), w, 0, w, 0, h, r.data(), cw, cw, ch);
        // At an even size the last column is skipped by both calls, so it still holds the original
        // sample and the comparison covers the whole plane.
        nr_expand_add(work.data(), w, 0, w, 0, h, r.data(), cw, cw, ch);
        ASSERT_EQ(work, f) << w << " x " << h;
    }
}

TEST(Expand, FastFormEqualsPlainOnRandomUnalignedCases)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 600; ++trial) {
        const int wc = 1 + int(rng() % 23), hc = 1 + int(rng() % 9);
        const int op = int(rng() % 3);
        // The modulus includes 2 * wc itself, so empty rectangles and ones touching the end both
        // occur. Every rectangle stays inside the fine plane, as the plain and fast forms are
        // called directly.
        const int x0 = int(rng() % (2 * wc + 1)), y0 = int(rng() % (2 * hc + 1));
        const int x1 = x0 + int(rng() % (2 * wc - x0 + 1)), y1 = y0 + int(rng() % (2 * hc - y0 + 1));
        const int cpitch = wc + int(rng() % 5), fpitch = 2 * wc + int(rng() % 7);
        const int coff = int(rng() % 4), foff = int(rng() % 4);
        std::vector<uint8_t> coarse(size_t(cpitch) * hc + coff), fine(size_t(fpitch) * 2 * hc + foff);
        for (uint8_t &v : coarse)
            v = uint8_t(rng());
        for (uint8_t &v : fine)
            v = uint8_t(rng());
        // Both forms start from identical random contents, needed because the adding and
        // subtracting forms read the fine plane. Comparing whole buffers also catches writes into
        // the padding or outside the rectangle.
        std::vector<uint8_t> plain = fine, fast = fine;
        nr_expand_plain(op, plain.data() + foff, fpitch, x0, x1, y0, y1, coarse.data() + coff, cpitch, wc,
                        hc);
        nr_expand_fast(op, fast.data() + foff, fpitch, x0, x1, y0, y1, coarse.data() + coff, cpitch, wc, hc);
        ASSERT_EQ(plain, fast) << "op " << op << " coarse " << wc << " x " << hc << " rect " << x0 << ".."
                               << x1 << ", " << y0 << ".." << y1;
    }
}

TEST(Reduce, FastFormEqualsPlainOnRandomRectangles)
{
    std::mt19937 rng(9);
    for (int trial = 0; trial < 600; ++trial) {
        const int ws = 1 + int(rng() % 40), hs = 1 + int(rng() % 12);
        const int cw = (ws + 1) / 2, ch = (hs + 1) / 2;
        const int x0 = int(rng() % (cw + 1)), y0 = int(rng() % (ch + 1));
        const int x1 = x0 + int(rng() % (cw - x0 + 1)), y1 = y0 + int(rng() % (ch - y0 + 1));
        const int spitch = ws + int(rng() % 5), soff = int(rng() % 4);
        // The output starts one byte in and leaves two bytes behind it, so a fast form that stores
        // too wide a block changes a byte the plain form did not touch.
        std::vector<uint8_t> src(size_t(spitch) * hs + soff), plain(size_t(cw) * ch + 3), fast;
        for (uint8_t &v : src)
            v = uint8_t(rng());
        for (uint8_t &v : plain)
            v = uint8_t(rng());
        fast = plain;
        nr_reduce_plain(src.data() + soff, spitch, ws, hs, x0, x1, y0, y1, plain.data() + 1, cw);
        nr_reduce_fast(src.data() + soff, spitch, ws, hs, x0, x1, y0, y1, fast.data() + 1, cw);
        ASSERT_EQ(plain, fast) << ws << " x " << hs << " rect " << x0 << ".." << x1 << ", " << y0 << ".."
                               << y1;
    }
}

// A plane of the given geometry filled with a pattern.
nr_plane makePlane(int w, int h, uint32_t layout, int originX, int originY, int left, int top)
{
    nr_plane p{};
    EXPECT_EQ(nr_plane_alloc(nullptr, &p, w, h, layout), 0);
    p.origin_x = originX;
    p.origin_y = originY;
    p.left = left;
    p.top = top;
    // The pattern exceeds 255 in the larger planes and wraps, which does no harm because the tests
    // only compare results computed from the same bytes.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.data[y * p.pitch + x] = uint8_t(60 + 7 * x + 13 * y);
    return p;
}

TEST(PlaneRecords, RectFormsAddressEachPlaneFromItsOrigin)
{
    // Fine plane: image columns 10..33, rows 4..19; coarse plane: image 3..17 x 1..10.
    nr_plane fine = makePlane(24, 16, NR_PLANE_U8, 12, 6, 2, 2);
    nr_plane coarse = makePlane(15, 10, NR_PLANE_U8, 5, 2, 2, 1);
    // A copy taken before the call, so that the comparison also covers the samples outside the
    // rectangle.
    std::vector<uint8_t> expected(coarse.data, coarse.data + coarse.pitch * coarse.height);

    // Reduce coarse image rect [6, 14) x [3, 8): the source starts at fine image (12, 6).
    ASSERT_EQ(nr_reduce_rect(&fine, &coarse, 6, 14, 3, 8), 0);
    // Coarse column 6 lies at plane column 6 - 3 = 3 and row 3 at 3 - 1 = 2. The source pointer
    // skips two columns and two rows, which leaves 22 x 14 of the 24 x 16 samples.
    nr_reduce(fine.data + 2 * fine.pitch + 2, fine.pitch, 22, 14, 0, 8, 0, 5,
              expected.data() + 2 * coarse.pitch + 3, coarse.pitch);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), coarse.data));

    // Expand fine image rect [13, 30) x [7, 18) from the coarse plane.
    std::vector<uint8_t> fineExpected(fine.data, fine.data + fine.pitch * fine.height);
    ASSERT_EQ(nr_expand_rect(&fine, &coarse, 13, 30, 7, 18), 0);
    // Fine image (12, 6) is plane (2, 2) and sits on coarse image (6, 3), plane (3, 2).
    nr_expand(fineExpected.data() + 2 * fine.pitch + 2, fine.pitch, 1, 18, 1, 12,
              coarse.data + 2 * coarse.pitch + 3, coarse.pitch, 12, 8);
    EXPECT_TRUE(std::equal(fineExpected.begin(), fineExpected.end(), fine.data));

    // Another layout word: nothing is written.
    nr_plane signedPlane = makePlane(15, 10, NR_PLANE_S8, 5, 2, 2, 1);
    std::vector<uint8_t> before(signedPlane.data, signedPlane.data + signedPlane.pitch * signedPlane.height);
    // The return value is still 0, so a caller cannot tell from the status that a plane of another
    // layout was skipped.
    EXPECT_EQ(nr_reduce_rect(&fine, &signedPlane, 6, 14, 3, 8), 0);
    EXPECT_EQ(nr_expand_rect(&fine, &signedPlane, 13, 30, 7, 18), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), signedPlane.data));
    nr_plane_free(nullptr, &fine);
    nr_plane_free(nullptr, &coarse);
    nr_plane_free(nullptr, &signedPlane);
}

} // namespace
