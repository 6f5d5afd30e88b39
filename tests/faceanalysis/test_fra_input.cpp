/*
 * Checks the image record functions (alloc, copy, crop, resize, subsample, free), the
 * single-component planes and the colour conversions. Expected values come from three sources:
 * tables worked by hand, slow reference routines that write out the sampling formulas, and round
 * trips. A typical test allocates records, fills the source with seeded random bytes, runs the
 * call, and compares bytes through memcmp or samePlanes. The tests share no state, so they can run
 * in any order, but inside a test the order of random draws fixes the data. Reads or writes past a
 * plane show up reliably only in an AddressSanitizer build.
 */
#include "fra_input.h"
#include "fra_owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using fratest::Record;

// The formats that the sweep at small and odd sizes runs through. 17 is left out on purpose: other
// tests use it as the format that the library does not know.
const int kFormats[] = {16, 32, 33, 48, 49, 50, 64, 65};

// Plane 0 has one row per image row. The later planes have full height in formats 64 and 65 and
// half, rounded down, in the others: at height 5, format 64 has 5 chroma rows and format 50 has 2.
// Callers use this for buffer lengths, so a wrong count here turns into an overrun in the tests.
int64_t planeRows(int format, int plane, int height)
{
    if (plane == 0)
        return height;
    return format == 64 || format == 65 ? height : height / 2;
}

// Fills whole rows up to the pitch, padding included, so the padding differs from record to record
// and comparisons must decide whether it counts. The bytes repeat for a given seed and standard
// library; the distribution's output is not fixed by the C++ standard, so another library may give
// other data.
void fillRandom(fra_input &rec, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < fra_input_plane_count(rec.format); ++i)
        if (rec.plane[i])
            for (int64_t k = 0; k < rec.pitch[i] * planeRows(rec.format, i, rec.height); ++k)
                rec.plane[i][k] = static_cast<uint8_t>(byte(rng));
}

TEST(FraInput, AllocLayouts)
{
    struct Case
    {
        int format, width, height;
        // Pitches are multiples of 4 bytes. Format 16 at width 5 needs 15 bytes and gets 16;
        // format 50 gets 8 for luma and, with 5 / 2 = 2 chroma bytes, 4 for each chroma plane.
        // Format 33 at width 5 gets 12, room for three whole pairs, so the odd last column still
        // has a full pair behind it.
        int pitch[3];
        // Chroma rows round down, so format 50 at height 3 has one. In the 1x1 case nothing is
        // left for chroma, and both the pitch and the plane pointer are expected to be 0.
        int64_t rows[3];
    } cases[] = {
        {33, 5, 3, {12, 0, 0}, {3, 0, 0}}, {16, 5, 3, {16, 0, 0}, {3, 0, 0}}, {32, 5, 3, {16, 0, 0}, {3, 0, 0}},
        {50, 5, 3, {8, 4, 4}, {3, 1, 1}},  {48, 5, 3, {8, 4, 0}, {3, 1, 0}},  {49, 6, 4, {8, 8, 0}, {4, 2, 0}},
        {64, 5, 3, {8, 4, 0}, {3, 3, 0}},  {65, 7, 2, {8, 4, 4}, {2, 2, 2}},  {50, 1, 1, {4, 0, 0}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        Record r;
        ASSERT_EQ(fra_input_alloc(nullptr, &r.rec, c.format, c.width, c.height), FRA_OK);
        EXPECT_EQ(r.rec.format, c.format);
        EXPECT_EQ(r.rec.width, c.width);
        EXPECT_EQ(r.rec.height, c.height);
        // Zeroed memory is expected for these three formats only. Tests on the others must write
        // the bytes themselves before relying on them.
        const bool cleared = c.format == 16 || c.format == 32 || c.format == 33;
        // The record has a fourth plane slot that none of these layouts uses; it must come back
        // null with pitch 0.
        for (int i = 0; i < 4; ++i) {
            const int pitch = i < 3 ? c.pitch[i] : 0;
            const int64_t bytes = i < 3 ? pitch * c.rows[i] : 0;
            EXPECT_EQ(r.rec.pitch[i], pitch) << i;
            if (bytes == 0) {
                EXPECT_EQ(r.rec.plane[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(r.rec.plane[i], nullptr) << i;
            for (int64_t k = 0; k < bytes; ++k) {
                // The check has to come before the write below, which replaces the value in the
                // same byte.
                if (cleared) {
                    ASSERT_EQ(r.rec.plane[i][k], 0);
                }
                r.rec.plane[i][k] = 1; // the whole plane is ours (ASan checks)
            }
        }
    }

    // Odd values are planted first, to show that a refused format leaves the record exactly as it
    // was and does not clear it.
    fra_input untouched{};
    untouched.format = 99;
    untouched.pitch[0] = 123;
    EXPECT_EQ(fra_input_alloc(nullptr, &untouched, 17, 5, 3), FRA_E_FORMAT);
    EXPECT_EQ(untouched.format, 99);
    EXPECT_EQ(untouched.plane[0], nullptr);
    EXPECT_EQ(untouched.pitch[0], 123);
    EXPECT_EQ(fra_input_alloc(nullptr, nullptr, 33, 5, 3), FRA_E_NULL);
    EXPECT_EQ(fra_input_alloc(nullptr, &untouched, 33, -1, 3), FRA_E_ARG);
    // Three bytes per pixel at width 2^30 make 3221225472 bytes per row, more than a 32-bit int
    // pitch can hold, so the size must be refused before any allocation.
    EXPECT_EQ(fra_input_alloc(nullptr, &untouched, 16, 1 << 30, 1), FRA_E_ARG);

    // An empty YUYV record has no plane; freeing a foreign format does nothing.
    Record empty;
    ASSERT_EQ(fra_input_alloc(nullptr, &empty.rec, 33, 0, 4), FRA_OK);
    EXPECT_EQ(empty.rec.plane[0], nullptr);
    fra_input foreign{};
    uint8_t byte = 0;
    // The plane points at a local variable, so freeing it would be an error in itself. The pointer
    // must also survive, since free resets nothing for a format it does not handle.
    foreign.format = 17;
    foreign.plane[0] = &byte;
    fra_input_free(nullptr, &foreign);
    EXPECT_EQ(foreign.plane[0], &byte);
    fra_input_free(nullptr, nullptr);
}

TEST(FraInput, CopyRowByRowWithEachPitch)
{
    // A fixed seed makes a failure repeatable on the same toolchain.
    std::mt19937 rng(5);
    Record src;
    ASSERT_EQ(fra_input_alloc(nullptr, &src.rec, 16, 5, 3), FRA_OK);
    fillRandom(src.rec, rng);

    // A destination of pitch 15: a block copy of 16 x 3 bytes would overrun it.
    std::vector<uint8_t> tight(15 * 3, 0);
    fra_input dst{};
    dst.format = 16;
    dst.width = 5;
    dst.height = 3;
    dst.plane[0] = tight.data();
    dst.pitch[0] = 15;
    ASSERT_EQ(fra_input_copy(&src.rec, &dst), FRA_OK);
    // Source rows start 16 bytes apart and destination rows 15, so row 2 is read at byte 32 and
    // written at byte 30. The sixteenth source byte is padding and is not compared.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(&tight[y * 15], src.rec.plane[0] + y * 16, 15), 0) << y;

    // Every plane of a planar record.
    Record a, b;
    // An odd size on purpose: 7x9 gives chroma planes of 3 bytes by 4 rows, held at pitch 4. The
    // comparison below covers the full pitch, so with equal pitches the padding has to be copied
    // as well.
    ASSERT_EQ(fra_input_alloc(nullptr, &a.rec, 50, 7, 9), FRA_OK);
    ASSERT_EQ(fra_input_alloc(nullptr, &b.rec, 50, 7, 9), FRA_OK);
    fillRandom(a.rec, rng);
    ASSERT_EQ(fra_input_copy(&a.rec, &b.rec), FRA_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(a.rec.plane[i], b.rec.plane[i], a.rec.pitch[i] * planeRows(50, i, 9)), 0) << i;

    // The errors are distinct: formats that differ give FRA_E_FORMAT, while sizes that differ in
    // the same format give FRA_E_ARG, even when the destination is the larger one.
    Record y32, other;
    ASSERT_EQ(fra_input_alloc(nullptr, &y32.rec, 32, 5, 3), FRA_OK);
    EXPECT_EQ(fra_input_copy(&src.rec, &y32.rec), FRA_E_FORMAT);
    ASSERT_EQ(fra_input_alloc(nullptr, &other.rec, 16, 5, 4), FRA_OK);
    EXPECT_EQ(fra_input_copy(&src.rec, &other.rec), FRA_E_ARG);
    EXPECT_EQ(fra_input_copy(nullptr, &other.rec), FRA_E_NULL);
    // Two records of the same unknown format are not an error. Their planes are null, so success
    // here also means that nothing was read through them.
    fra_input f17a{}, f17b{};
    f17a.format = f17b.format = 17;
    EXPECT_EQ(fra_input_copy(&f17a, &f17b), FRA_OK);
}

TEST(FraInput, Crop)
{
    std::mt19937 rng(6);
    Record yuyv;
    ASSERT_EQ(fra_input_alloc(nullptr, &yuyv.rec, 33, 12, 4), FRA_OK);
    fillRandom(yuyv.rec, rng);
    {
        Record out;
        // In format 33 two pixels share 4 bytes, so a crop must start on a pair. Left 3 moves down
        // to 2, and 2 to 10 is 8 wide. Rows are 24 bytes apart, the first copied one is row 1, and
        // the copy starts 2 * 2 = 4 bytes into it and takes 8 * 2 = 16 bytes.
        const fra_rect r{3, 1, 10, 3};
        ASSERT_EQ(fra_input_crop(nullptr, &yuyv.rec, &r, &out.rec), FRA_OK);
        EXPECT_EQ(out.rec.format, 33);
        EXPECT_EQ(out.rec.width, 8);
        EXPECT_EQ(out.rec.height, 2);
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(std::memcmp(out.rec.plane[0] + y * out.rec.pitch[0], yuyv.rec.plane[0] + (1 + y) * 24 + 4, 16),
                      0);
    }
    // Rectangles are half open, so right and bottom are one past the last pixel and may equal the
    // image size, here 12x4, but not exceed it.
    struct Refused
    {
        fra_rect r;
    } refused[] = {
        {{4, 0, 5, 2}},   // a width of 0 after widening to pairs
        {{0, 2, 6, 2}},   // no rows
        {{2, 0, 14, 2}},  // beyond the right side
        {{-2, 0, 4, 2}},  // left of the image
        {{0, 3, 4, 6}},   // below the image
        {{6, 0, 2, 2}},   // right before left
    };
    for (const Refused &c : refused) {
        Record out;
        EXPECT_EQ(fra_input_crop(nullptr, &yuyv.rec, &c.r, &out.rec), FRA_E_ARG)
            << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
        // A refusal must come before the output is allocated, so the caller has nothing to
        // release.
        EXPECT_EQ(out.rec.plane[0], nullptr);
    }

    Record bgr;
    ASSERT_EQ(fra_input_alloc(nullptr, &bgr.rec, 16, 7, 5), FRA_OK);
    fillRandom(bgr.rec, rng);
    Record out;
    // Format 16 has no pairs, so the odd left edge stays at 1. Rows are 24 bytes apart (21 rounded
    // up), the copy starts 3 bytes in, and 5 pixels make 15 bytes.
    const fra_rect r{1, 2, 6, 5};
    ASSERT_EQ(fra_input_crop(nullptr, &bgr.rec, &r, &out.rec), FRA_OK);
    EXPECT_EQ(out.rec.width, 5);
    EXPECT_EQ(out.rec.height, 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(out.rec.plane[0] + y * out.rec.pitch[0], bgr.rec.plane[0] + (2 + y) * 24 + 3, 15), 0);
    // Right 8 is one past the width of 7. An oversized rectangle is refused, not cut down to the
    // image.
    const fra_rect outside{0, 0, 8, 5};
    Record none;
    EXPECT_EQ(fra_input_crop(nullptr, &bgr.rec, &outside, &none.rec), FRA_E_ARG);

    // Planar formats are not cropped here.
    Record planar, untouched;
    ASSERT_EQ(fra_input_alloc(nullptr, &planar.rec, 50, 8, 8), FRA_OK);
    // The call reports success but leaves the output record alone, so callers cannot take FRA_OK
    // as proof that there is a cropped image; the format still being 0 is what tells. A null
    // rectangle is an error even for these formats.
    const fra_rect any{0, 0, 4, 4};
    EXPECT_EQ(fra_input_crop(nullptr, &planar.rec, &any, &untouched.rec), FRA_OK);
    EXPECT_EQ(untouched.rec.format, 0);
    EXPECT_EQ(fra_input_crop(nullptr, &planar.rec, nullptr, &untouched.rec), FRA_E_NULL);
}

// fra_input_resize_bgr from its formula; terms of weight 0 are left out, so a side
// of 1 reads nothing outside the image.
void referenceResizeBgr(const fra_input &src, fra_input &dst)
{
    const long long W = src.width, H = src.height;
    for (int i = 0; i < dst.height; ++i)
        for (int j = 0; j < dst.width; ++j)
            for (int c = 0; c < 3; ++c) {
                // Positions are in 1/256 of a source pixel, multiplied before dividing to keep the
                // fraction. Going from 4 rows to 2, row 1 gives 1 * 1024 / 2 = 512, which is
                // exactly source row 2.
                const long long e = i * (256 * H) / dst.height, q = j * (256 * W) / dst.width;
                // The upper left sample is held at the last but one row and column, so f + 1 and l
                // + 1 stay inside. With H = 1 this makes f = -1, where the weights become 0 for
                // row -1 and 256 for row 0.
                const long long f = std::min(e / 256, H - 2), l = std::min(q / 256, W - 2);
                // The two weights add up to 256. For a reduction e is at most 256 * (H - 1), so
                // neither goes negative; in a same-size run the last row gets weights 0 and 256.
                // An enlargement could pass that limit, so this reference must not be used for
                // one.
                const long long gy[2] = {256 * (f + 1) - e, e - 256 * f};
                const long long gx[2] = {256 * (l + 1) - q, q - 256 * l};
                long long sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (gy[dy] * gx[dx] != 0)
                            sum += gy[dy] * gx[dx] * src.plane[0][(f + dy) * src.pitch[0] + 3 * (l + dx) + c];
                // The four products add up to 256 * 256 = 65536, so the quotient fits a byte. The
                // division drops the fraction and does not round.
                dst.plane[0][i * dst.pitch[0] + 3 * j + c] = static_cast<uint8_t>(sum / 65536);
            }
}

TEST(FraInput, BilinearReductionOfBgr)
{
    std::mt19937 rng(7);
    Record src, dst;
    ASSERT_EQ(fra_input_alloc(nullptr, &src.rec, 16, 4, 4), FRA_OK);
    fillRandom(src.rec, rng);
    ASSERT_EQ(fra_input_alloc(nullptr, &dst.rec, 16, 2, 2), FRA_OK);
    ASSERT_EQ(fra_input_resize_bgr(&src.rec, &dst.rec), FRA_OK);
    // At an exact 2:1 ratio the positions fall on whole pixels and the weights are 256 and 0. The
    // result is therefore a plain copy of the pixels at even rows and columns, which can be
    // checked without the reference.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::memcmp(dst.rec.plane[0] + y * dst.rec.pitch[0] + 3 * x,
                                  src.rec.plane[0] + 2 * y * src.rec.pitch[0] + 6 * x, 3),
                      0)
                << x << "," << y;

    // Random reductions, sides of 1 included: never a read of row or column -1.
    std::uniform_int_distribution<int> side(1, 30);
    std::vector<std::array<int, 4>> sizes = {{1, 1, 1, 1}, {1, 9, 1, 4}, {9, 1, 5, 1}, {2, 2, 1, 1}, {5, 7, 5, 7}};
    for (int i = 0; i < 80; ++i) {
        const int W = side(rng), H = side(rng);
        // The remainder keeps each destination side between 1 and the source side, because a
        // larger destination would make the resize do nothing and the comparison fail.
        sizes.push_back({W, H, 1 + int(rng() % W), 1 + int(rng() % H)});
    }
    for (const auto &s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3]);
        Record a, b, want;
        ASSERT_EQ(fra_input_alloc(nullptr, &a.rec, 16, s[0], s[1]), FRA_OK);
        ASSERT_EQ(fra_input_alloc(nullptr, &b.rec, 16, s[2], s[3]), FRA_OK);
        ASSERT_EQ(fra_input_alloc(nullptr, &want.rec, 16, s[2], s[3]), FRA_OK);
        fillRandom(a.rec, rng);
        ASSERT_EQ(fra_input_resize_bgr(&a.rec, &b.rec), FRA_OK);
        referenceResizeBgr(a.rec, want.rec);
        // Compares full pitches. Both records start zeroed and the reference writes pixels only,
        // so a resize that touched the padding would fail here too.
        ASSERT_EQ(std::memcmp(b.rec.plane[0], want.rec.plane[0], b.rec.pitch[0] * s[3]), 0);
    }

    // Larger destinations and other formats: nothing, 0. Formats that differ: -4002.
    Record big, y32;
    // From 4x4 to 5x2 only the width grows, and that is enough for the call to do nothing. The
    // zero read below is the one left by the allocation.
    ASSERT_EQ(fra_input_alloc(nullptr, &big.rec, 16, 5, 2), FRA_OK);
    EXPECT_EQ(fra_input_resize_bgr(&src.rec, &big.rec), FRA_OK);
    EXPECT_EQ(big.rec.plane[0][0], 0);
    ASSERT_EQ(fra_input_alloc(nullptr, &y32.rec, 32, 2, 2), FRA_OK);
    EXPECT_EQ(fra_input_resize_bgr(&src.rec, &y32.rec), FRA_E_ARG);
    EXPECT_EQ(fra_input_resize_bgr(nullptr, &y32.rec), FRA_E_NULL);
}

// Nearest-sample references of fra_input_resize, format by format.
void referenceNearest(const fra_input &s, fra_input &d)
{
    const long long W = s.width, H = s.height, w = d.width, h = d.height;
    auto at = [](const fra_input &r, int plane, long long x, long long y) -> uint8_t & {
        return r.plane[plane][y * r.pitch[plane] + x];
    };
    if (s.format == 16) {
        // The step is a 16-bit fraction, and positions are cut off without rounding. From 5 to 4
        // the step is 81920, and x = 3 gives 245760 >> 16 = 3. Since the step itself is rounded
        // down, the last position stays below W and no clamp is needed.
        const long long sx = W * 65536 / w, sy = H * 65536 / h;
        for (long long y = 0; y < h; ++y)
            for (long long x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    at(d, 0, 3 * x + c, y) = at(s, 0, 3 * ((x * sx) >> 16) + c, (y * sy) >> 16);
        return;
    }
    if (s.format == 33) {
        const long long sx = W * 65536 / w, sy = H * 65536 / h;
        for (long long y = 0; y < h; ++y)
            for (long long j = 0; j < w / 2; ++j) {
                // Each luma byte has its own source column, but both chroma bytes come from the
                // pair that holds the second one, x1. From width 5 to 6 the last x1 is 4, which
                // lies in pair 2, bytes 8 to 11; the pitch of 12 covers it.
                const long long x0 = (2 * j * sx) >> 16, x1 = ((2 * j + 1) * sx) >> 16, sr = (y * sy) >> 16;
                at(d, 0, 4 * j, y) = at(s, 0, 2 * x0, sr);
                at(d, 0, 4 * j + 2, y) = at(s, 0, 2 * x1, sr);
                at(d, 0, 4 * j + 1, y) = at(s, 0, 4 * (x1 / 2) + 1, sr);
                at(d, 0, 4 * j + 3, y) = at(s, 0, 4 * (x1 / 2) + 3, sr);
            }
        return;
    }
    // These formats use an 8-bit fraction and add 128 to round to the nearest, so the position can
    // run past the edge. From 4 to 8 the step is 128, and x = 7 gives (128 + 896) >> 8 = 4, held
    // at 3.
    const long long sx = W * 256 / w, sy = H * 256 / h;
    for (long long y = 0; y < h; ++y)
        for (long long x = 0; x < w; ++x)
            at(d, 0, x, y) = at(s, 0, std::min(W - 1, (128 + x * sx) >> 8), std::min(H - 1, (128 + y * sy) >> 8));
    const bool full = s.format == 64 || s.format == 65;
    const long long srcRows = full ? H : H / 2, dstRows = full ? h : h / 2;
    for (long long r = 0; r < dstRows; ++r)
        for (long long k = 0; k < w / 2; ++k) {
            // Chroma is sampled on its own grid, but with the steps worked out from the luma
            // sizes. The clamps therefore use the chroma row count and W / 2.
            const long long sr = std::min(srcRows - 1, (128 + r * sy) >> 8);
            const long long sk = std::min(W / 2 - 1, (128 + k * sx) >> 8);
            if (s.format == 65) {
                at(d, 1, k, r) = at(s, 1, sk, sr);
                at(d, 2, k, r) = at(s, 2, sk, sr);
            } else {
                // The two chroma bytes are interleaved and must move together; taking them from
                // different columns would mix the components.
                at(d, 1, 2 * k, r) = at(s, 1, 2 * sk, sr);
                at(d, 1, 2 * k + 1, r) = at(s, 1, 2 * sk + 1, sr);
            }
        }
}

// Compares image bytes only and skips the padding, which may hold anything in records that are not
// cleared. Both records must have the same format and size, since only those of the first are
// read, but their pitches may differ.
bool samePlanes(const fra_input &a, const fra_input &b)
{
    for (int i = 0; i < fra_input_plane_count(a.format); ++i) {
        const int64_t rows = planeRows(a.format, i, a.height);
        for (int64_t y = 0; y < rows; ++y) {
            int64_t bytes;
            // An odd last column is left out for format 33, where only whole pairs are compared,
            // and for chroma, where the width is halved rounding down.
            if (i == 0)
                bytes = a.format == 16 ? 3 * a.width : a.format == 33 ? 4 * (a.width / 2) : a.width;
            else
                bytes = a.format == 50 || a.format == 65 ? a.width / 2 : 2 * (a.width / 2);
            if (bytes > 0 && std::memcmp(a.plane[i] + y * a.pitch[i], b.plane[i] + y * b.pitch[i], bytes) != 0)
                return false;
        }
    }
    return true;
}

TEST(FraInput, NearestResizesOfEveryFormat)
{
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> side(2, 24);
    for (int format : {16, 33, 48, 49, 64, 65}) {
        for (int i = 0; i < 25; ++i) {
            // Sources may have odd sides, but destinations are rounded down to even ones, 2 to 24,
            // so that whole pairs and chroma samples cover them. Enlargements and reductions both
            // occur.
            const int W = side(rng), H = side(rng), w = side(rng) / 2 * 2, h = side(rng) / 2 * 2;
            SCOPED_TRACE(testing::Message() << format << ": " << W << "x" << H << " -> " << w << "x" << h);
            Record s, d, want;
            ASSERT_EQ(fra_input_alloc(nullptr, &s.rec, format, W, H), FRA_OK);
            ASSERT_EQ(fra_input_alloc(nullptr, &d.rec, format, w, h), FRA_OK);
            ASSERT_EQ(fra_input_alloc(nullptr, &want.rec, format, w, h), FRA_OK);
            fillRandom(s.rec, rng);
            ASSERT_EQ(fra_input_resize(nullptr, &s.rec, &d.rec), FRA_OK);
            referenceNearest(s.rec, want.rec);
            ASSERT_TRUE(samePlanes(d.rec, want.rec));
        }
    }
    Record a, b, c;
    ASSERT_EQ(fra_input_alloc(nullptr, &a.rec, 50, 8, 8), FRA_OK);
    ASSERT_EQ(fra_input_alloc(nullptr, &b.rec, 50, 4, 4), FRA_OK);
    // Format 50 on both sides is refused as a format. Below, 50 against 49 gives FRA_E_ARG
    // instead, so the mismatch is detected first.
    EXPECT_EQ(fra_input_resize(nullptr, &a.rec, &b.rec), FRA_E_FORMAT);
    ASSERT_EQ(fra_input_alloc(nullptr, &c.rec, 49, 4, 4), FRA_OK);
    EXPECT_EQ(fra_input_resize(nullptr, &a.rec, &c.rec), FRA_E_ARG);
    EXPECT_EQ(fra_input_resize_3byte(&c.rec, &c.rec), FRA_E_FORMAT);

    // A same-size format-16 resize copies the rows (pitches 16 and 15 here).
    Record s16;
    ASSERT_EQ(fra_input_alloc(nullptr, &s16.rec, 16, 5, 2), FRA_OK);
    fillRandom(s16.rec, rng);
    std::vector<uint8_t> tight(30, 0);
    // Two rows at pitch 15 fill the 30 bytes exactly. Copying 32 bytes as one block would overrun
    // them, and it would also put the second row one byte off.
    fra_input d16{16, 5, 2, {tight.data()}, {15}};
    ASSERT_EQ(fra_input_resize(nullptr, &s16.rec, &d16), FRA_OK);
    EXPECT_EQ(std::memcmp(tight.data() + 15, s16.rec.plane[0] + 16, 15), 0);
}

TEST(FraInput, Subsample)
{
    std::mt19937 rng(9);
    for (int format : {48, 49, 50, 64, 65}) {
        SCOPED_TRACE(format);
        const bool full = format == 64 || format == 65;
        const bool planar = format == 50 || format == 65;
        Record s, d;
        ASSERT_EQ(fra_input_alloc(nullptr, &s.rec, format, 12, 12), FRA_OK);
        ASSERT_EQ(fra_input_alloc(nullptr, &d.rec, format, 4, 4), FRA_OK);
        fillRandom(s.rec, rng);
        // The steps differ so that the test can tell them apart: formats 64 and 65 use stepX for
        // the rows too, while the others use stepY.
        const int stepX = 3, stepY = 2;
        const int rowStep = full ? stepX : stepY;
        ASSERT_EQ(fra_input_subsample(nullptr, &s.rec, &d.rec, stepX, stepY), FRA_OK);
        // Plain picking without averaging. For format 64 the pixel at x = 3, y = 3 comes from
        // column 9, row 9; for format 48 it comes from column 9, row 6.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(d.rec.plane[0][y * d.rec.pitch[0] + x], s.rec.plane[0][y * rowStep * 12 + x * stepX]);
        const int rows = full ? 4 : 2;
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < 2; ++k) {
                // Steps count chroma samples, not bytes, so in the interleaved formats the byte
                // offset doubles: sample k = 1 at step 3 starts at byte 6.
                if (planar) {
                    for (int p = 1; p <= 2; ++p)
                        ASSERT_EQ(d.rec.plane[p][r * d.rec.pitch[p] + k],
                                  s.rec.plane[p][r * rowStep * s.rec.pitch[p] + k * stepX]);
                } else {
                    for (int b = 0; b < 2; ++b)
                        ASSERT_EQ(d.rec.plane[1][r * d.rec.pitch[1] + 2 * k + b],
                                  s.rec.plane[1][r * rowStep * s.rec.pitch[1] + 2 * k * stepX + b]);
                }
            }
        // A source too small for the steps: nothing.
        Record small, out;
        // Four pixels at step 3 need 12 source columns, and there are 8. The call still returns
        // FRA_OK, so the destination is marked with 0xAB beforehand to show that it was left
        // alone.
        ASSERT_EQ(fra_input_alloc(nullptr, &small.rec, format, 8, 8), FRA_OK);
        ASSERT_EQ(fra_input_alloc(nullptr, &out.rec, format, 4, 4), FRA_OK);
        fillRandom(small.rec, rng);
        std::memset(out.rec.plane[0], 0xAB, out.rec.pitch[0] * 4);
        EXPECT_EQ(fra_input_subsample(nullptr, &small.rec, &out.rec, 3, 3), FRA_OK);
        EXPECT_EQ(out.rec.plane[0][0], 0xAB);
    }
    Record a, b;
    ASSERT_EQ(fra_input_alloc(nullptr, &a.rec, 48, 8, 8), FRA_OK);
    ASSERT_EQ(fra_input_alloc(nullptr, &b.rec, 49, 4, 4), FRA_OK);
    EXPECT_EQ(fra_input_subsample(nullptr, &a.rec, &b.rec, 2, 2), FRA_E_ARG);
    // A step of 0 is refused even though the two records match.
    EXPECT_EQ(fra_input_subsample(nullptr, &a.rec, &a.rec, 0, 2), FRA_E_ARG);
    EXPECT_EQ(fra_input_subsample(nullptr, nullptr, &a.rec, 2, 2), FRA_E_NULL);
}

TEST(FraPlane, AllocExchangeResize)
{
    std::mt19937 rng(10);
    Record nv;
    ASSERT_EQ(fra_input_alloc(nullptr, &nv.rec, 48, 10, 8), FRA_OK);
    fillRandom(nv.rec, rng);

    fra_plane p{};
    // The plane keeps its place in the image: columns 1 to 3 and rows 1 to 2, which makes it 3x2
    // with a pitch of 4.
    const fra_rect r{1, 1, 4, 3};
    ASSERT_EQ(fra_plane_alloc(nullptr, &p, &r), FRA_OK);
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.pitch, 4);
    EXPECT_EQ(p.right, 4);
    // Luma and both chroma bytes out of the record and back.
    for (int component = 0; component <= 2; ++component) {
        SCOPED_TRACE(component);
        // The last argument gives the direction: 1 copies from the record into the plane, 0 copies
        // back. Component 0 is luma; 1 and 2 are the first and second byte of each chroma pair.
        // For chroma the same rectangle counts chroma samples and is not halved.
        ASSERT_EQ(fra_plane_exchange(&nv.rec, &p, component, 1), FRA_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const uint8_t want = component == 0 ? nv.rec.plane[0][(1 + y) * nv.rec.pitch[0] + 1 + x]
                                                    : nv.rec.plane[1][(1 + y) * nv.rec.pitch[1] + 2 * (1 + x) +
                                                                      component - 1];
                ASSERT_EQ(p.data[y * p.pitch + x], want);
            }
        for (int k = 0; k < p.pitch * 2; ++k)
            p.data[k] = static_cast<uint8_t>(200 + component);
        ASSERT_EQ(fra_plane_exchange(&nv.rec, &p, component, 0), FRA_OK);
        // Looks at the last pixel of the rectangle, column 3 and row 2, which a copy that stopped
        // a row or column short would miss.
        if (component == 0)
            EXPECT_EQ(nv.rec.plane[0][2 * nv.rec.pitch[0] + 3], 200);
        else
            EXPECT_EQ(nv.rec.plane[1][2 * nv.rec.pitch[1] + 2 * 3 + component - 1], 200 + component);
    }
    EXPECT_EQ(fra_plane_exchange(&nv.rec, &p, 3, 1), FRA_E_ARG);
    // A shallow copy that shares its data pointer with p. Only p is freed at the end; freeing both
    // would release the same memory twice.
    fra_plane off = p;
    // The width of 3 still matches the plane, so it is the image bound alone that refuses this
    // one.
    off.left = 3, off.right = 6; // chroma plane is 5 wide
    EXPECT_EQ(fra_plane_exchange(&nv.rec, &off, 1, 1), FRA_E_FACE_SIZE);
    off.left = 1, off.right = 5; // not the plane's width
    EXPECT_EQ(fra_plane_exchange(&nv.rec, &off, 0, 1), FRA_E_FACE_SIZE);
    Record planar;
    ASSERT_EQ(fra_input_alloc(nullptr, &planar.rec, 50, 10, 8), FRA_OK);
    EXPECT_EQ(fra_plane_exchange(&planar.rec, &p, 5, 1), FRA_OK); // other formats: nothing

    // Nearest resize by an integer ratio.
    fra_plane big{}, small{};
    // 8x6 to 4x3 has ratio 2 both ways. 8x6 to 4x2 has 2 across and 3 down, and unequal ratios are
    // refused below.
    const fra_rect rb{0, 0, 8, 6}, rs{0, 0, 4, 3}, rbad{0, 0, 4, 2};
    ASSERT_EQ(fra_plane_alloc(nullptr, &big, &rb), FRA_OK);
    ASSERT_EQ(fra_plane_alloc(nullptr, &small, &rs), FRA_OK);
    // The values 0 to 47 are all different, so a wrong sample shows where it was taken from.
    for (int k = 0; k < big.pitch * 6; ++k)
        big.data[k] = static_cast<uint8_t>(k);
    ASSERT_EQ(fra_plane_resize(&big, &small), FRA_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(small.data[y * small.pitch + x], big.data[2 * y * big.pitch + 2 * x]);
    // And back up (ratio 0 both ways): step 128, destination x reads (x + 1) / 2, held
    // at the last column and row.
    fra_plane again{};
    ASSERT_EQ(fra_plane_alloc(nullptr, &again, &rb), FRA_OK);
    ASSERT_EQ(fra_plane_resize(&small, &again), FRA_OK);
    // Worked by hand from (128 + 128 * x) >> 8: x = 7 gives 4, held at column 3, and y = 5 gives
    // 3, held at row 2.
    const int fromColumn[8] = {0, 1, 1, 2, 2, 3, 3, 3}, fromRow[6] = {0, 1, 1, 2, 2, 2};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(again.data[y * again.pitch + x], small.data[fromRow[y] * small.pitch + fromColumn[x]])
                << x << ", " << y;
    fra_plane_free(nullptr, &again);
    fra_plane bad{};
    ASSERT_EQ(fra_plane_alloc(nullptr, &bad, &rbad), FRA_OK);
    EXPECT_EQ(fra_plane_resize(&big, &bad), FRA_E_ARG);
    fra_plane empty{};
    // A rectangle of width 0 is valid for allocation and gives a null data pointer, but it cannot
    // be the target of a resize.
    const fra_rect none{2, 2, 2, 5};
    ASSERT_EQ(fra_plane_alloc(nullptr, &empty, &none), FRA_OK);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(fra_plane_resize(&big, &empty), FRA_E_ARG);
    EXPECT_EQ(fra_plane_alloc(nullptr, nullptr, &none), FRA_E_NULL);

    // Free must also reset the geometry, so that a plane no longer describes memory it does not
    // have. The empty plane shows that null data is accepted.
    for (fra_plane *q : {&p, &big, &small, &bad, &empty}) {
        fra_plane_free(nullptr, q);
        EXPECT_EQ(q->data, nullptr);
        EXPECT_EQ(q->width, 0);
        EXPECT_EQ(q->pitch, 0);
    }
    fra_plane_free(nullptr, nullptr);
}

// Every format through alloc, crop, resize, subsample, copy and free (ASan checks
// the reach of each step).
TEST(FraInput, EveryFormatAtSmallAndOddSizes)
{
    std::mt19937 rng(11);
    const int sizes[][2] = {{1, 1}, {2, 2}, {5, 3}, {7, 9}, {64, 48}};
    for (int format : kFormats)
        for (const auto &s : sizes) {
            SCOPED_TRACE(testing::Message() << format << " " << s[0] << "x" << s[1]);
            Record src;
            ASSERT_EQ(fra_input_alloc(nullptr, &src.rec, format, s[0], s[1]), FRA_OK);
            fillRandom(src.rec, rng);
            Record crop;
            const fra_rect r{0, 0, s[0], s[1]};
            const int cropStatus = fra_input_crop(nullptr, &src.rec, &r, &crop.rec);
            // Format 33 at width 1 holds no whole pair, so its crop may be refused. The planar
            // formats pass here because their crop succeeds without doing anything.
            EXPECT_TRUE(cropStatus == FRA_OK || (format == 33 && s[0] == 1)) << cropStatus;
            for (const auto &t : sizes) {
                Record dst;
                ASSERT_EQ(fra_input_alloc(nullptr, &dst.rec, format, t[0], t[1]), FRA_OK);
                const int rs = fra_input_resize(nullptr, &src.rec, &dst.rec);
                // Format 50 is the only one refused, at any size. The two calls after this one
                // return FRA_OK for it as well, even where they have nothing to do.
                EXPECT_EQ(rs, format == 50 ? FRA_E_FORMAT : FRA_OK);
                EXPECT_EQ(fra_input_resize_bgr(&src.rec, &dst.rec), FRA_OK);
                EXPECT_EQ(fra_input_subsample(nullptr, &src.rec, &dst.rec, 2, 2), rs == FRA_E_FORMAT ? FRA_OK : rs);
            }
            Record copy;
            ASSERT_EQ(fra_input_alloc(nullptr, &copy.rec, format, s[0], s[1]), FRA_OK);
            ASSERT_EQ(fra_input_copy(&src.rec, &copy.rec), FRA_OK);
            EXPECT_TRUE(samePlanes(src.rec, copy.rec));
        }
}

// Colour conversions.

TEST(FraColor, WorkedValues)
{
    struct Case
    {
        // Grey has both chroma values at 128. For pure blue, Y is (3736 * 255 + 16384) >> 15 = 29,
        // and Cb reaches the top of the byte range at 255.
        uint8_t b, g, r, y, cb, cr;
    } cases[] = {
        {255, 255, 255, 255, 128, 128},
        {255, 0, 0, 29, 255, 107},
        {0, 0, 0, 0, 128, 128},
    };
    for (const Case &c : cases) {
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        uint8_t ycc[3];
        fra_bgr_to_ycbcr(bgr, 3, ycc, 3, 1, 1);
        EXPECT_EQ(ycc[0], c.y);
        EXPECT_EQ(ycc[1], c.cb);
        EXPECT_EQ(ycc[2], c.cr);
    }
    // Cb is 127 above its centre and Cr is at its centre. Blue rises to 225 from a luma of 0, red
    // gets nothing, and green, which a high Cb lowers, must stop at 0 and not wrap round.
    const uint8_t ycc[3] = {0, 255, 128};
    uint8_t bgr[3];
    fra_ycbcr_to_bgr(ycc, 3, bgr, 3, 1, 1);
    EXPECT_EQ(bgr[0], 225);
    EXPECT_EQ(bgr[1], 0);
    EXPECT_EQ(bgr[2], 0);
}

TEST(FraColor, RoundTripOfEveryColourAndSinglePixelForms)
{
    // One row of 4096 pixels per (R, G-high) pair: every 2^24 colour once.
    std::vector<uint8_t> bgr(4096 * 3), ycc(4096 * 3), back(4096 * 3);
    int worst = 0;
    for (int r = 0; r < 256; ++r)
        for (int gh = 0; gh < 256; gh += 16) {
            for (int i = 0; i < 4096; ++i) {
                // The low 8 bits of i are blue and the next 4 are the low half of green: i = 300
                // gives B = 44 and G = gh + 1. With 256 reds and 16 values of gh that makes 256 *
                // 16 * 4096 = 2^24 colours.
                bgr[3 * i] = static_cast<uint8_t>(i & 255);
                bgr[3 * i + 1] = static_cast<uint8_t>(gh + (i >> 8));
                bgr[3 * i + 2] = static_cast<uint8_t>(r);
            }
            // A pitch of 0 is fine here because a single row never steps to a next one.
            fra_bgr_to_ycbcr(bgr.data(), 0, ycc.data(), 0, 4096, 1);
            fra_ycbcr_to_bgr(ycc.data(), 0, back.data(), 0, 4096, 1);
            for (int i = 0; i < 4096; ++i) {
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(bgr[3 * i + c]) - int(back[3 * i + c])));
                // The single-pixel forms pack into an integer with R, or Y, in bits 16 to 23. For
                // colour that is the reverse of the B, G, R order in memory; for Y, Cb, Cr it is
                // the same order.
                const uint32_t rgb = uint32_t(r) << 16 | uint32_t(bgr[3 * i + 1]) << 8 | bgr[3 * i];
                uint32_t yuv = 0;
                fra_bgr_px_to_ycbcr(rgb, &yuv);
                const uint32_t rowYuv = uint32_t(ycc[3 * i]) << 16 | uint32_t(ycc[3 * i + 1]) << 8 | ycc[3 * i + 2];
                if (yuv != rowYuv)
                    FAIL() << std::hex << rgb;
                uint32_t px = 0;
                fra_ycbcr_px_to_bgr(yuv, &px);
                const uint32_t rowBgr =
                    uint32_t(back[3 * i + 2]) << 16 | uint32_t(back[3 * i + 1]) << 8 | back[3 * i];
                if (px != rowBgr)
                    FAIL() << std::hex << yuv;
                // Gray must equal the Y of the full conversion for every colour, so the two cannot
                // be rounded differently.
                uint8_t gray = 0;
                fra_gray_px(r, bgr[3 * i + 1], bgr[3 * i], &gray);
                if (gray != ycc[3 * i])
                    FAIL() << std::hex << rgb;
            }
        }
    // Measured over all 2^24 colours and pinned: the largest channel error.
    EXPECT_EQ(worst, 1);
}

TEST(FraColor, PackedPairsInPlaceAndOutOfPlace)
{
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int width : {1, 2, 7, 16}) {
        const int height = 5;
        SCOPED_TRACE(width);
        // The pitches carry spare bytes, so code that assumed tightly packed rows would drift from
        // the second row on.
        const int bgrPitch = 3 * width + 5;
        std::vector<uint8_t> bgr(bgrPitch * height);
        for (auto &v : bgr)
            v = static_cast<uint8_t>(byte(rng));
        // Room for the odd column's pair plus 4 spare bytes: 20 at width 7. The 0xCD fill marks
        // what the conversion did not write.
        const int pairPitch = 4 * ((width + 1) / 2) + 4;
        for (bool uyvy : {false, true}) {
            std::vector<uint8_t> packed(pairPitch * height, 0xCD);
            (uyvy ? fra_bgr_to_uyvy : fra_bgr_to_yuyv)(bgr.data(), bgrPitch, packed.data(), pairPitch, width, height);
            // The pair's chroma is the rounded mean; an odd last column is untouched.
            for (int y = 0; y < height; ++y) {
                for (int j = 0; j < width / 2; ++j) {
                    uint8_t y0[3], y1[3];
                    fra_bgr_to_ycbcr(&bgr[y * bgrPitch + 6 * j], 3, y0, 3, 1, 1);
                    fra_bgr_to_ycbcr(&bgr[y * bgrPitch + 6 * j + 3], 3, y1, 3, 1, 1);
                    const uint8_t *p = &packed[y * pairPitch + 4 * j];
                    // Order Y0, Cb, Y1, Cr, with the chroma mean rounded up at a half: 10 and 13
                    // give (10 + 13 + 1) >> 1 = 12. The other layout swaps the two bytes within
                    // each half.
                    const uint8_t want[4] = {y0[0], uint8_t((y0[1] + y1[1] + 1) >> 1), y1[0],
                                             uint8_t((y0[2] + y1[2] + 1) >> 1)};
                    const uint8_t wantU[4] = {want[1], want[0], want[3], want[2]};
                    ASSERT_EQ(std::memcmp(p, uyvy ? wantU : want, 4), 0) << j;
                }
                if (width % 2) {
                    EXPECT_EQ(packed[y * pairPitch + 4 * (width / 2)], 0xCD);
                }
            }
            // Back to B, G, R out of place and in place over the same buffer.
            const int outPitch = 3 * width + 4;
            std::vector<uint8_t> out(outPitch * height, 0);
            auto back = uyvy ? fra_uyvy_to_bgr : fra_yuyv_to_bgr;
            back(packed.data(), pairPitch, out.data(), outPitch, width, height);
            std::vector<uint8_t> inPlace(std::max(outPitch, pairPitch) * height, 0);
            for (int y = 0; y < height; ++y)
                std::memcpy(&inPlace[y * pairPitch], &packed[y * pairPitch], pairPitch);
            // Same pitch on both sides: the packed rows are rewritten where they lie.
            const int pitch = std::max(outPitch, pairPitch);
            std::vector<uint8_t> shared(pitch * height, 0);
            for (int y = 0; y < height; ++y)
                std::memcpy(&shared[y * pitch], &packed[y * pairPitch], pairPitch);
            // Output grows faster than input is used up: pair 0 writes bytes 0 to 5, while pair 1
            // is still waiting in bytes 4 to 7. A conversion from left to right would destroy it,
            // so rows have to be worked from the right end or buffered.
            back(shared.data(), pitch, shared.data(), pitch, width, height);
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(std::memcmp(&shared[y * pitch], &out[y * outPitch], 6 * (width / 2)), 0) << y;
            // Each pixel of a pair: its own Y and the pair's chroma.
            for (int j = 0; j < width / 2; ++j) {
                const uint8_t *p = &packed[4 * j];
                const uint8_t Y0 = uyvy ? p[1] : p[0], U = uyvy ? p[0] : p[1];
                const uint8_t Y1 = uyvy ? p[3] : p[2], V = uyvy ? p[2] : p[3];
                const uint8_t ycc[6] = {Y0, U, V, Y1, U, V};
                uint8_t want[6];
                fra_ycbcr_to_bgr(ycc, 6, want, 6, 2, 1);
                ASSERT_EQ(std::memcmp(&out[6 * j], want, 6), 0) << j;
            }
        }
    }
}

TEST(FraColor, Rgb565AndGray)
{
    const uint8_t bgr[6] = {0xFF, 0x80, 0x13, 0x07, 0xFC, 0xA8};
    // Red takes the top 5 bits, green the next 6 and blue the low 5. The first pixel gives 2 << 11
    // | 32 << 5 | 31 = 5151. The words are read back as uint16_t, so they are expected in the
    // machine's own byte order.
    uint16_t words[2];
    fra_bgr_to_rgb565(bgr, 6, reinterpret_cast<uint8_t *>(words), 4, 2, 1);
    EXPECT_EQ(words[0], (0x13 >> 3) << 11 | (0x80 >> 2) << 5 | 0xFF >> 3);
    EXPECT_EQ(words[1], (0xA8 >> 3) << 11 | (0xFC >> 2) << 5 | 0x07 >> 3);
    // The same two colours with red first; both input orders must give identical words.
    const uint8_t rgb[6] = {0x13, 0x80, 0xFF, 0xA8, 0xFC, 0x07};
    uint16_t same[2];
    fra_rgb_to_rgb565(rgb, 6, reinterpret_cast<uint8_t *>(same), 4, 2, 1);
    EXPECT_EQ(same[0], words[0]);
    EXPECT_EQ(same[1], words[1]);
    uint8_t back[6];
    fra_rgb565_to_bgr(reinterpret_cast<uint8_t *>(words), 4, back, 6, 2, 1);
    for (int i = 0; i < 6; ++i) {
        // The bits dropped by packing come back as 0 and are not filled from the high bits, so
        // 0xFF returns as 0xF8.
        const int lost = i % 3 == 1 ? 3 : 7; // two bits of G, three of B and R
        EXPECT_EQ(back[i], bgr[i] & ~lost) << i;
    }
    uint8_t gray[2];
    fra_rgb_to_gray(rgb, 6, gray, 2, 2, 1);
    uint8_t want;
    fra_gray_px(0x13, 0x80, 0xFF, &want);
    EXPECT_EQ(gray[0], want);
    // The weights are scaled by 2^15 and 16384 adds a half for rounding; this pixel gives 3617306
    // >> 15 = 110. They add up to 32769, one more than 2^15, yet white still yields 255.
    EXPECT_EQ(gray[0], (9798 * 0x13 + 19235 * 0x80 + 3736 * 0xFF + 16384) >> 15);
    // Channels are held to 0 to 255 before weighting, so 999 counts as 255 and -5 as 0, which
    // gives 76.
    fra_gray_px(999, -5, 0, &want);
    EXPECT_EQ(want, (9798 * 255 + 16384) >> 15);
}

} // namespace
