// Cut-and-scale of input records into work images, conversions between the pixel
// formats, and the small copy routines.
#include "fra_crop.h"
#include "fra_owners.h"
#include "fra_segfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using fratest::Input;

namespace {

using fratest::Record;

// Gives the address of byte row y of a plane. The const record protects only the pointers, so the
// same helper serves for writing test patterns and for reading results; y is not range-checked.
uint8_t *row(const fra_input &r, int plane, int y)
{
    // Widening y first makes the product with the pitch 64-bit, so it cannot overflow int.
    return r.plane[plane] + int64_t(y) * r.pitch[plane];
}

// YUYV source whose luma is the column, U the row and V the pair number.
void codeYuyv(Input &img)
{
    // Both pixels of a pair pass the same U (y) and V (x / 2), so the second write to a pair
    // repeats the first one's chroma instead of overwriting it with another value.
    for (int y = 0; y < img.rec.height; ++y)
        for (int x = 0; x < img.rec.width; ++x)
            img.setYuyv(x, y, x, y, x / 2);
}

// 48..65 source: luma = column + 2 * row (mod 256); chroma (U, V) = (column, 100 +
// row) of the chroma plane.
void codeYuv(Input &img)
{
    fra_input &r = img.rec;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            row(r, 0, y)[x] = uint8_t(x + 2 * y);
    // The three 4:2:0 layouts have one chroma row for two luma rows; the remaining formats have
    // one for each luma row.
    const bool half =
        r.format == FRA_FORMAT_NV21 || r.format == FRA_FORMAT_NV12 || r.format == FRA_FORMAT_I420;
    // The division drops an odd last row: height 7 gives 3 chroma rows in 4:2:0, so luma row 6
    // gets no coded chroma. The column loop does the same with an odd width.
    const int ch = half ? r.height / 2 : r.height;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < r.width / 2; ++x) {
            // The offset of 100 keeps U and V apart: at the sizes used here U stays below 32 and V
            // starts at 100, so swapped chroma bytes cannot pass unnoticed.
            const uint8_t u = uint8_t(x), v = uint8_t(100 + y);
            switch (r.format) {
            case FRA_FORMAT_NV21:
                row(r, 1, y)[2 * x] = v;
                row(r, 1, y)[2 * x + 1] = u;
                break;
            case FRA_FORMAT_NV12:
            case FRA_FORMAT_NV16:
                row(r, 1, y)[2 * x] = u;
                row(r, 1, y)[2 * x + 1] = v;
                break;
            default:
                row(r, 1, y)[x] = u;
                // The V plane is stepped with the pitch of plane 1, not its own. chromaOf reads it
                // the same way, and the conversion test depends on this when it spoils pitch[2].
                r.plane[2][int64_t(y) * r.pitch[1] + x] = v;
                break;
            }
        }
}

// (U, V) of chroma column c, chroma row y of a 48..65 record.
void chromaOf(const fra_input &r, int c, int y, int *u, int *v)
{
    // Must mirror the byte order that codeYuv writes: V first for NV21, U first for NV12 and NV16,
    // separate planes otherwise. A change to one switch needs the same change in the other.
    switch (r.format) {
    case FRA_FORMAT_NV21:
        *v = row(r, 1, y)[2 * c];
        *u = row(r, 1, y)[2 * c + 1];
        break;
    case FRA_FORMAT_NV12:
    case FRA_FORMAT_NV16:
        *u = row(r, 1, y)[2 * c];
        *v = row(r, 1, y)[2 * c + 1];
        break;
    default:
        *u = row(r, 1, y)[c];
        *v = r.plane[2][int64_t(y) * r.pitch[1] + c];
        break;
    }
}

} // namespace

// Since luma codes the column, U the row and V the pair, each output byte names the source
// position it was read from. An 80 x 60 rectangle at factor 2 gives 40 x 30 pixels, which is 20
// pairs a row.
TEST(FraCropScale, YuyvWorkedRectangle)
{
    Input src(FRA_FORMAT_YUYV, 100, 80);
    codeYuyv(src);
    // The samples count from the pair-aligned column 2 * (left / 2): with the odd
    // left edge 11 they start at column 10, a pixel left of the rectangle.
    struct Case
    {
        fra_rect r;
        // First source column expected in the output. For left edge 13 it is 2 * (13 / 2) = 12.
        int origin;
    } cases[] = {{{10, 10, 90, 70}, 10}, {{11, 10, 91, 70}, 10}, {{13, 10, 93, 70}, 12}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r.left);
        Record out;
        ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, 2.0f, &c.r, &out.rec), 0);
        ASSERT_EQ(out.rec.format, FRA_FORMAT_YUYV);
        ASSERT_EQ(out.rec.width, 40);
        ASSERT_EQ(out.rec.height, 30);
        for (int j = 0; j < 30; ++j)
            for (int i = 0; i < 20; ++i) {
                // One output pair takes four bytes, in the order luma, U, luma, V, so pair i
                // starts at byte 4 * i.
                const uint8_t *p = row(out.rec, 0, j) + 4 * i;
                ASSERT_EQ(p[0], c.origin + 4 * i) << i << "," << j;
                ASSERT_EQ(p[2], c.origin + 2 + 4 * i) << i << "," << j;
                ASSERT_EQ(p[1], 10 + 2 * j) << "row of pair " << i << "," << j;
                // With origin 10, pair 0 samples columns 10 and 12; V must be 12 / 2 = 6, whereas
                // the pair of the first sample would give 5.
                ASSERT_EQ(p[3], (c.origin + 2 + 4 * i) / 2) << "the pair holding the second sample";
            }
    }
}

// When the rectangle covers the whole source, the step is derived from the last valid index
// instead of the factor, so the samples spread a little closer than 2 apart.
TEST(FraCropScale, YuyvStepsClampToTheLastColumnAndRow)
{
    Input src(FRA_FORMAT_YUYV, 100, 80);
    codeYuyv(src);
    const fra_rect r{0, 0, 100, 80};
    Record out;
    ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, 2.0f, &r, &out.rec), 0);
    ASSERT_EQ(out.rec.width, 50);
    ASSERT_EQ(out.rec.height, 40);
    // Steps in 16.16 fixed point, truncated: 99 * 65536 / 50 = 129761 and 79 * 65536 / 40 =
    // 129433. Sample k then reads column (k * sx) >> 16, so k = 49 gives 6358289 >> 16 = 97.
    const int64_t sx = 99 * 65536 / 50, sy = 79 * 65536 / 40;
    for (int j = 0; j < 40; ++j)
        for (int k = 0; k < 50; ++k) {
            ASSERT_EQ(row(out.rec, 0, j)[2 * k], (k * sx) >> 16) << k;
            // The U byte is shared by columns k and k + 1 of a pair, hence k / 2; it holds the
            // source row that was sampled.
            ASSERT_EQ(row(out.rec, 0, j)[4 * (k / 2) + 1], (j * sy) >> 16) << j;
        }
    // With unclamped steps of exactly 2 the last ones would read 98 and 78.
    EXPECT_EQ(row(out.rec, 0, 0)[2 * 49], 97);
    EXPECT_EQ(row(out.rec, 0, 39)[1], 77);
}

TEST(FraCropScale, YuyvOddWidthKeepsZeroLastColumn)
{
    // A uniform source without zero bytes means that a zero in the output can only be a byte the
    // scaler did not write.
    Input src(FRA_FORMAT_YUYV, 40, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x)
            src.setYuyv(x, y, 200, 90, 160);
    const fra_rect r{3, 1, 24, 11};
    Record out;
    ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, 1.0f, &r, &out.rec), 0);
    ASSERT_EQ(out.rec.width, 21);
    for (int j = 0; j < out.rec.height; ++j) {
        const uint8_t *p = row(out.rec, 0, j);
        EXPECT_EQ(p[2 * 19], 200);
        EXPECT_EQ(p[2 * 20], 0) << "last column of an odd width is never written";
        // Pixel 20 opens pair 10, which occupies bytes 40 to 43. Its U and V stay zero along with
        // its luma, because only whole pairs are produced.
        EXPECT_EQ(p[41], 0);
        EXPECT_EQ(p[43], 0);
    }
}

TEST(FraCropScale, ErrorsLeaveTheDestinationAlone)
{
    Input yuyv(FRA_FORMAT_YUYV, 100, 80);
    Input nv12(FRA_FORMAT_NV12, 100, 80);
    Input i422(FRA_FORMAT_I422, 100, 80);
    Input bgr(FRA_FORMAT_BGR24, 100, 80);
    codeYuyv(yuyv);
    struct Case
    {
        const char *what;
        const fra_input *src;
        float factor;
        fra_rect r;
        int status;
    } cases[] = {
        {"factor 0", &yuyv.rec, 0.0f, {10, 10, 90, 70}, FRA_E_ARG},
        {"negative factor", &nv12.rec, -1.0f, {10, 10, 90, 70}, FRA_E_ARG},
        {"YUYV right of the source", &yuyv.rec, 2.0f, {120, 10, 150, 70}, FRA_E_ARG},
        {"YUYV below the source", &yuyv.rec, 2.0f, {10, 90, 50, 120}, FRA_E_ARG},
        {"YUYV height 1 at factor 2", &yuyv.rec, 2.0f, {10, 10, 90, 11}, FRA_E_ARG},
        {"4:2:0 width below 1", &nv12.rec, 4.0f, {10, 10, 13, 70}, FRA_E_ARG},
        {"4:2:2 empty rectangle", &i422.rec, 1.0f, {30, 10, 30, 70}, FRA_E_ARG},
        {"4:2:2 reversed rectangle", &i422.rec, 1.0f, {30, 10, 20, 70}, FRA_E_ARG},
        {"BGR cut below 1 pixel", &bgr.rec, 4.0f, {10, 10, 11, 70}, FRA_E_ARG},
        {"BGR cut outside", &bgr.rec, 1.0f, {50, 10, 120, 70}, FRA_E_ARG},
    };
    // Output sizes truncate, so a rectangle can be valid and still be refused: height 1 at factor
    // 2 and width 3 at factor 4 both come to 0.
    for (const Case &c : cases) {
        // Starting from an all-zero record lets the null check on plane[0] prove that a refused
        // call attached no buffer.
        fra_input dst{};
        EXPECT_EQ(fra_input_crop_scale(nullptr, c.src, c.factor, &c.r, &dst), c.status) << c.what;
        EXPECT_EQ(dst.plane[0], nullptr) << c.what;
        // Runs for refused calls too, so fra_input_free has to accept an all-zero record. If a
        // case unexpectedly succeeds, this releases what it allocated.
        fra_input_free(nullptr, &dst);
    }
    // Lies inside both the 100 x 80 and the 20 x 20 source, so the null arguments and the format
    // are what decide the results below.
    const fra_rect r{0, 0, 10, 10};
    fra_input dst{};
    EXPECT_EQ(fra_input_crop_scale(nullptr, nullptr, 1.0f, &r, &dst), FRA_E_NULL);
    EXPECT_EQ(fra_input_crop_scale(nullptr, &yuyv.rec, 1.0f, nullptr, &dst), FRA_E_NULL);
    EXPECT_EQ(fra_input_crop_scale(nullptr, &yuyv.rec, 1.0f, &r, nullptr), FRA_E_NULL);
    // A plain struct copy that shares the buffers of yuyv. Clearing its pointer leaves yuyv
    // intact, and the copy must not be freed.
    fra_input noPlane = yuyv.rec;
    noPlane.plane[0] = nullptr;
    EXPECT_EQ(fra_input_crop_scale(nullptr, &noPlane, 1.0f, &r, &dst), FRA_E_NULL);

    // Format 32 and unknown codes are passed over.
    Input ycc(FRA_FORMAT_YCBCR24, 20, 20);
    // The width of 77 is a marker. The call returns 0 without filling the destination, so a status
    // of 0 alone does not tell a caller that there is an image.
    fra_input untouched{};
    untouched.width = 77;
    EXPECT_EQ(fra_input_crop_scale(nullptr, &ycc.rec, 1.0f, &r, &untouched), 0);
    EXPECT_EQ(untouched.width, 77);
    EXPECT_EQ(untouched.plane[0], nullptr);
}

// Checks the start positions at factor 1, where each output sample is one source sample and any
// shift shows directly in the coded values.
TEST(FraCropScale, SemiPlanarAndPlanarOrigins)
{
    // The odd left edge 11: formats 48 and 49 start their luma at 10, the others at
    // 11; chroma always starts at pair 5.
    const int formats[] = {FRA_FORMAT_NV21, FRA_FORMAT_NV12, FRA_FORMAT_I420, FRA_FORMAT_NV16,
                           FRA_FORMAT_I422};
    for (int format : formats) {
        Input src(format, 64, 48);
        codeYuv(src);
        const fra_rect r{11, 7, 41, 37};
        Record out;
        ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, 1.0f, &r, &out.rec), 0) << format;
        ASSERT_EQ(out.rec.format, format);
        ASSERT_EQ(out.rec.width, 30);
        ASSERT_EQ(out.rec.height, 30);
        // NV21 and NV12 round both edges down to even, (11, 7) to (10, 6), which keeps luma
        // aligned with chroma pair 5 and chroma row 3. The other layouts keep the odd luma edges.
        const bool even = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12;
        const int x0 = even ? 10 : 11, y0 = even ? 6 : 7;
        // A factor of 1 has step 256: (128 + 256k) >> 8 = k.
        for (int j = 0; j < 30; ++j)
            for (int k = 0; k < 30; ++k)
                ASSERT_EQ(row(out.rec, 0, j)[k], uint8_t(x0 + k + 2 * (y0 + j)))
                    << format << " " << k << "," << j;
        const bool half = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12 || format == FRA_FORMAT_I420;
        // In 4:2:0 the top edge 7 falls in chroma row 7 / 2 = 3, also for I420 whose luma starts
        // at 7. The 4:2:2 layouts use row 7 itself.
        const int rows = half ? 15 : 30, cy0 = half ? 3 : 7;
        for (int j = 0; j < rows; ++j)
            for (int c = 0; c < 15; ++c) {
                // No byte can equal -1, so a value that was not fetched cannot match by accident.
                int u = -1, v = -1;
                chromaOf(out.rec, c, j, &u, &v);
                ASSERT_EQ(u, 5 + c) << format;
                ASSERT_EQ(v, 100 + cy0 + j) << format;
            }
    }
}

TEST(FraCropScale, SemiPlanarStepsRoundAndClampToThePlane)
{
    // Step a = 256 f: sample k reads origin + (128 + a k) >> 8, luma and chroma alike;
    // the rectangle reaches past the image, so the indices clamp. Factor 2.5 (step 640)
    // never meets a half step; 383 / 256 (step 383) does, at 128 + 383 = 511.
    struct Case
    {
        float factor;
        int step, width, height; // 40 / f and 30 / f, truncated
    };
    // Both factors are exact in binary floating point, so 256 * f is exactly 640 and 383 and the
    // expected indices carry no rounding doubt.
    const Case cases[] = {{2.5f, 640, 16, 12}, {383.0f / 256.0f, 383, 26, 20}};
    const int formats[] = {FRA_FORMAT_NV21, FRA_FORMAT_NV12, FRA_FORMAT_I420, FRA_FORMAT_NV16,
                           FRA_FORMAT_I422};
    for (const Case &c : cases)
        for (int format : formats) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", step " << c.step);
            // Expected source index, clamped to last. With step 640 and origin 20, k = 1 gives 20
            // + (768 >> 8) = 23, and k = 8 gives 20 + 20 = 40, which clamps to 39.
            const auto at = [&](int origin, int k, int last) {
                return std::min(last, origin + ((128 + c.step * k) >> 8));
            };
            Input src(format, 40, 30);
            codeYuv(src);
            // Reaches 21 columns and 11 rows beyond the 40 x 30 source. These layouts accept that
            // and repeat the edge, while a BGR rectangle outside its source is refused.
            const fra_rect r{21, 11, 61, 41};
            Record out;
            ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, c.factor, &r, &out.rec), 0);
            ASSERT_EQ(out.rec.width, c.width);
            ASSERT_EQ(out.rec.height, c.height);
            const bool even = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12;
            const bool half = even || format == FRA_FORMAT_I420;
            for (int j = 0; j < c.height; ++j)
                for (int k = 0; k < c.width; ++k) {
                    const int sx = at(even ? 20 : 21, k, 39), sy = at(even ? 10 : 11, j, 29);
                    ASSERT_EQ(row(out.rec, 0, j)[k], uint8_t(sx + 2 * sy)) << k << "," << j;
                }
            // Chroma from pair 10 and chroma row 5 (4:2:0) or row 11 (4:2:2).
            for (int j = 0; j < (half ? c.height / 2 : c.height); ++j)
                for (int k = 0; k < c.width / 2; ++k) {
                    int u = -1, v = -1;
                    chromaOf(out.rec, k, j, &u, &v);
                    // Chroma uses the same step as luma but in chroma columns, and clamps at 40 /
                    // 2 - 1 = 19. At step 383, k = 12 gives 10 + 18 = 28, read as 19.
                    ASSERT_EQ(u, at(10, k, 19)) << k << "," << j;
                    ASSERT_EQ(v, 100 + (half ? at(5, j, 14) : at(11, j, 29))) << k << "," << j;
                }
        }
}

// The result must equal a cut from the fully reduced image. Left edge 7 is no multiple of 3, so
// reducing the rectangle by itself would sample on a different grid.
TEST(FraCropScale, BgrReducesTheWholeSourceThenCuts)
{
    Input src(FRA_FORMAT_BGR24, 48, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) {
            // Blue codes the column (up to 235) and green the row (up to 245) without wrapping;
            // red mixes both, so a shift in either direction changes the bytes.
            uint8_t *p = src.px3(x, y);
            p[0] = uint8_t(5 * x);
            p[1] = uint8_t(7 * y);
            p[2] = uint8_t((x * y) & 255);
        }
    // Reference image of 48 / 3 by 36 / 3 pixels, made by the resize routine directly.
    Input whole(FRA_FORMAT_BGR24, 16, 12);
    ASSERT_EQ(fra_input_resize_bgr(&src.rec, &whole.rec), 0);
    const fra_rect r{7, 10, 40, 31};
    Record out;
    ASSERT_EQ(fra_input_crop_scale(nullptr, &src.rec, 3.0f, &r, &out.rec), 0);
    ASSERT_EQ(out.rec.format, FRA_FORMAT_BGR24);
    // Each edge is divided and truncated separately: 7 / 3 = 2 and 40 / 3 = 13 across, 10 / 3 = 3
    // and 31 / 3 = 10 down. The cut therefore starts at reduced pixel (2, 3).
    ASSERT_EQ(out.rec.width, 13 - 2);
    ASSERT_EQ(out.rec.height, 10 - 3);
    for (int y = 0; y < out.rec.height; ++y)
        ASSERT_EQ(0, std::memcmp(row(out.rec, 0, y), whole.px3(2, 3 + y), size_t(out.rec.width) * 3)) << y;
}

TEST(FraConvert, YuvLayoutsToPackedFormats)
{
    // Odd sizes: the last column, and for 4:2:0 the last row, stay as allocated.
    const int formats[] = {FRA_FORMAT_NV21, FRA_FORMAT_NV12, FRA_FORMAT_I420, FRA_FORMAT_NV16,
                           FRA_FORMAT_I422};
    const int W = 9, H = 7;
    for (int format : formats) {
        Input src(format, W, H);
        codeYuv(src);
        // Both chroma planes of 50 and 65 go by the Cb pitch; a wrong Cr pitch must
        // not matter.
        if (format == FRA_FORMAT_I420 || format == FRA_FORMAT_I422)
            src.rec.pitch[2] = 1;
        const bool half = format != FRA_FORMAT_NV16 && format != FRA_FORMAT_I422;
        // Rows that receive output: 7 / 2 * 2 = 6 for 4:2:0, and all 7 for 4:2:2.
        const int rows = half ? H / 2 * 2 : H;
        // New destinations for each format, since the untouched edge is recognised by its zeros
        // and leftovers from the previous format would break that.
        Input yuyv(FRA_FORMAT_YUYV, W, H);
        Input ycc(FRA_FORMAT_YCBCR24, W, H);
        ASSERT_EQ(fra_input_convert(&src.rec, &yuyv.rec), 0);
        ASSERT_EQ(fra_input_convert(&src.rec, &ycc.rec), 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t *p = yuyv.row(y) + 4 * (x / 2);
                const uint8_t *q = ycc.px3(x, y);
                // Column 8 has no partner and, in 4:2:0, row 6 has no chroma row, so their luma
                // must still be zero.
                if (x == W - 1 || y >= rows) {
                    EXPECT_EQ(p[2 * (x % 2)], 0) << format << " " << x << "," << y;
                    EXPECT_EQ(q[0], 0) << format << " " << x << "," << y;
                    continue;
                }
                int u = 0, v = 0;
                // Two luma rows share a chroma row in 4:2:0, so row 5 looks up chroma row 2; in
                // 4:2:2 it looks up row 5.
                chromaOf(src.rec, x / 2, half ? y / 2 : y, &u, &v);
                ASSERT_EQ(p[2 * (x % 2)], uint8_t(x + 2 * y)) << format;
                ASSERT_EQ(p[1], u) << format << " U at " << x << "," << y;
                ASSERT_EQ(p[3], v) << format << " V at " << x << "," << y;
                ASSERT_EQ(q[0], uint8_t(x + 2 * y)) << format;
                ASSERT_EQ(q[1], u) << format;
                ASSERT_EQ(q[2], v) << format;
            }
    }
}

TEST(FraConvert, PackedFormatsAndRefusedPairs)
{
    Input yuyv(FRA_FORMAT_YUYV, 6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            yuyv.setYuyv(x, y, 60 + 20 * x + y, 110 + x / 2, 140 - y);
    // Going to three bytes a pixel, both pixels of a pair receive a copy of the pair's U and V.
    Input ycc(FRA_FORMAT_YCBCR24, 6, 3);
    ASSERT_EQ(fra_input_convert(&yuyv.rec, &ycc.rec), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(ycc.px3(x, y)[0], 60 + 20 * x + y);
            EXPECT_EQ(ycc.px3(x, y)[1], 110 + x / 2);
            EXPECT_EQ(ycc.px3(x, y)[2], 140 - y);
        }
    // 32 -> 33 rounds the mean of a pair's chroma up.
    ycc.px3(0, 0)[1] = 10;
    ycc.px3(1, 0)[1] = 13;
    ycc.px3(0, 0)[2] = 7;
    ycc.px3(1, 0)[2] = 8;
    Input back(FRA_FORMAT_YUYV, 6, 3);
    ASSERT_EQ(fra_input_convert(&ycc.rec, &back.rec), 0);
    // U averages 10 and 13 to 11.5, stored as 12; V averages 7 and 8 to 7.5, stored as 8.
    EXPECT_EQ(back.row(0)[1], 12);
    EXPECT_EQ(back.row(0)[3], 8);
    // Row 1 was not altered, so its pairs hold equal chroma, whose mean is the value itself. All
    // 12 bytes, three pairs of four, come back exactly.
    EXPECT_EQ(0, std::memcmp(back.row(1), yuyv.row(1), 12));

    // Through B, G, R and back stays within the rounding of the two conversions.
    Input bgr(FRA_FORMAT_BGR24, 6, 3);
    Input again(FRA_FORMAT_YUYV, 6, 3);
    ASSERT_EQ(fra_input_convert(&yuyv.rec, &bgr.rec), 0);
    ASSERT_EQ(fra_input_convert(&bgr.rec, &again.rec), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(again.row(2)[i], yuyv.row(2)[i], 3) << i;

    // 33 -> 48 is not a conversion of the table: 0 and nothing written.
    Input nv21(FRA_FORMAT_NV21, 6, 4);
    // The fill covers all four luma rows, so a stray write would replace the marker that is
    // checked after the call.
    std::memset(nv21.rec.plane[0], 0x5a, size_t(nv21.rec.pitch[0]) * 4);
    // Has the same 6 x 4 size as nv21, so the pair of formats is the only thing left to reject.
    // The 6 x 3 source used afterwards differs in height and gets an error instead of 0.
    Input yuyv4(FRA_FORMAT_YUYV, 6, 4);
    EXPECT_EQ(fra_input_convert(&yuyv4.rec, &nv21.rec), 0);
    EXPECT_EQ(nv21.rec.plane[0][0], 0x5a);
    EXPECT_EQ(fra_input_convert(&yuyv.rec, &nv21.rec), FRA_E_ARG);
    EXPECT_EQ(fra_input_convert(nullptr, &nv21.rec), FRA_E_NULL);
    // Equal formats copy.
    Input copy(FRA_FORMAT_YUYV, 6, 3);
    ASSERT_EQ(fra_input_convert(&yuyv.rec, &copy.rec), 0);
    EXPECT_EQ(0, std::memcmp(copy.rec.plane[0], yuyv.rec.plane[0], size_t(yuyv.rec.pitch[0]) * 3));
}

TEST(FraCopies, ImageBlocksSubsampleAndPlaneRoutines)
{
    Input bgr(FRA_FORMAT_BGR24, 7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int k = 0; k < 3; ++k)
                bgr.px3(x, y)[k] = uint8_t(10 * x + y + 100 * k);
    Record sub;
    // Takes every second pixel of every second row without averaging. Sizes truncate, 7 / 2 = 3
    // and 5 / 2 = 2, so column 6 and row 4 are dropped.
    ASSERT_EQ(fra_bgr_subsample(nullptr, 2, &bgr.rec, &sub.rec), 0);
    ASSERT_EQ(sub.rec.width, 3);
    ASSERT_EQ(sub.rec.height, 2);
    // Three pixels need 9 bytes, and the row is padded to the next multiple of 4.
    EXPECT_EQ(sub.rec.pitch[0], 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(0, std::memcmp(row(sub.rec, 0, y) + 3 * x, bgr.px3(2 * x, 2 * y), 3));
    Record one;
    ASSERT_EQ(fra_bgr_subsample(nullptr, 1, &bgr.rec, &one.rec), 0);
    // Compares only the 21 pixel bytes of the last row, leaving any padding out.
    EXPECT_EQ(0, std::memcmp(row(one.rec, 0, 4), bgr.row(4), 21));
    fra_input none{};
    EXPECT_EQ(fra_bgr_subsample(nullptr, 0, &bgr.rec, &none), FRA_E_ARG);
    EXPECT_EQ(fra_bgr_subsample(nullptr, 2, nullptr, &none), FRA_E_NULL);

    // Image blocks: pitch x height bytes in both directions; a pitch mismatch is
    // refused.
    fratest::Image img(21, 5, 8, 1); // pitch 24
    Input rec(FRA_FORMAT_BGR24, 21, 5);
    // The pitch is overridden to match the image block. A row of 21 BGR pixels needs 63 bytes, so
    // the buffer has room for the 24 * 5 bytes used here.
    rec.rec.pitch[0] = 24;
    for (int i = 0; i < 24 * 5; ++i)
        rec.rec.plane[0][i] = uint8_t(i);
    ASSERT_EQ(fra_input_to_image(&rec.rec, img.img), 0);
    // Byte 119 is column 23 of the last row, beyond the 21 columns of the image, which shows that
    // padding is copied along with the pixels.
    EXPECT_EQ(img.img->data[24 * 5 - 1], uint8_t(24 * 5 - 1));
    // Clearing the record first ensures that the value found afterwards came from the image.
    std::memset(rec.rec.plane[0], 0, 24 * 5);
    ASSERT_EQ(fra_image_to_input(img.img, &rec.rec), 0);
    EXPECT_EQ(rec.rec.plane[0][100], 100);
    rec.rec.pitch[0] = 64;
    EXPECT_EQ(fra_input_to_image(&rec.rec, img.img), FRA_E_ARG);
    // The matching pitch is restored so that the null image is the only reason for the next
    // refusal.
    rec.rec.pitch[0] = 24;
    EXPECT_EQ(fra_image_to_input(nullptr, &rec.rec), FRA_E_NULL);

    // Rounds up to a multiple of 4, towards positive infinity: 5 becomes 8 and -3 becomes 0, not
    // -4.
    const int aligned[][2] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {7, 8}, {8, 8}, {-3, 0}};
    for (const auto &a : aligned)
        EXPECT_EQ(fra_align4(a[0]), a[1]) << a[0];

    std::vector<uint8_t> a(4 * 10), b(6 * 10, 7);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = uint8_t(i);
    // Destination and its pitch come first, then source and its pitch, row bytes and rows. Each
    // row moves 3 bytes, so row 9 puts source byte 38 at 56 and leaves the 7 at 57.
    fra_copy_plane(b.data(), 6, a.data(), 4, 3, 10);
    EXPECT_EQ(b[6 * 9 + 2], 4 * 9 + 2);
    EXPECT_EQ(b[6 * 9 + 3], 7) << "only the row bytes";
    std::vector<uint8_t> same(a);
    // The pitches differ on purpose. Copying row by row would put bytes 2 to 5 over bytes 4 to 7
    // in row 1, so the result stays equal only if identical pointers skip the copy.
    fra_copy_plane(same.data(), 4, same.data(), 2, 4, 10);
    EXPECT_EQ(same, a) << "a copy onto itself changes nothing";

    void *block = fra_malloc(nullptr, 16);
    ASSERT_NE(block, nullptr);
    fra_memset(block, 0xab, 16);
    uint8_t out[16];
    fra_memcpy(out, block, 16);
    EXPECT_EQ(out[15], 0xab);
    fra_free(nullptr, block);
    // A request for zero bytes gives null, so a null result means failure only when the size was
    // not zero.
    EXPECT_EQ(fra_malloc(nullptr, 0), nullptr);
}
