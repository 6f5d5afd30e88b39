// Per-face work areas: the analysis rectangle, the work scale, the work image and
// the paste of a work mask into the output plane.
#include "fra_crop.h"
#include "fra_image.h"
#include "fra_owners.h"
#include "fra_segfixtures.h"
#include "fra_workarea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fratest::Record;

// A plane of w x h (pitch w + 3) over its own bytes.
struct AreaPlane
{
    std::vector<uint8_t> bytes;
    fra_mask m{};
    AreaPlane(int w, int h, uint8_t fill = 0) : bytes(size_t(w + 3) * h, fill)
    {
        m.data = bytes.data();
        m.pitch = w + 3;
        m.width = w;
        m.height = h;
    }
    uint8_t at(int x, int y) const { return bytes[size_t(y) * m.pitch + x]; }
};

::testing::AssertionResult sameRect(const fra_rect &a, const fra_rect &b)
{
    if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.left << ", " << a.top << ")-(" << a.right << ", " << a.bottom << ") instead of ("
           << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

} // namespace

TEST(FraWorkArea, CropRectNearTheAxes)
{
    struct Case
    {
        fra_rect face;
        int roll;
        fra_rect out;
    } cases[] = {
        {{0, 0, 100, 120}, 0, {0, 0, 125, 240}},
        {{0, 0, 100, 120}, 90, {0, 0, 200, 150}},
        {{400, 400, 500, 520}, 0, {375, 328, 525, 640}},
        {{400, 400, 500, 520}, 14, {375, 328, 525, 640}},  // within 15 of the axis
        {{400, 400, 500, 520}, 350, {375, 328, 525, 640}}, // within 15 of 360
        {{400, 400, 500, 520}, 180, {375, 280, 525, 592}}, // chin up
        {{400, 400, 500, 520}, 90, {340, 370, 600, 550}},  // head top left
        {{400, 400, 500, 520}, 270, {300, 370, 560, 550}}, // head top right
        {{900, 900, 990, 995}, 0, {878, 843, 999, 999}},   // clamped to the last pixel
        {{900, 900, 990, 995}, 270, {810, 877, 999, 999}},
    };
    for (const Case &c : cases) {
        fra_rect out{};
        ASSERT_EQ(fra_face_crop_rect(&c.face, c.roll, 1000, 1000, 15, &out), 0);
        EXPECT_TRUE(sameRect(out, c.out)) << "roll " << c.roll;
    }
    EXPECT_EQ(fra_face_crop_rect(nullptr, 0, 10, 10, 15, nullptr), FRA_E_NULL);
}

TEST(FraWorkArea, CropRectAlongTheRoll)
{
    // Off the axes the rectangle grows by the face length r towards the chin and by
    // r / 3 towards the top of the head: r = h / |cos| while the roll stays within the
    // rectangle's diagonal angle (atan(100 / 120) = 39.8 degrees), else w / |sin|.
    const fra_rect face{400, 400, 500, 520};
    for (int roll : {15, 30, 45, 60, 120, 150, 200, 240, 300, 330}) {
        const double t = roll * M_PI / 180.0;
        const double t0 = std::atan(100.0 / 120.0);
        const bool across = (t0 < t && t < M_PI - t0) || (M_PI + t0 < t && t < 2 * M_PI - t0);
        const double r = across ? 100.0 / std::fabs(std::sin(t)) : 120.0 / std::fabs(std::cos(t));
        const double a = r * std::sin(t), b = r * std::cos(t);
        fra_rect out{};
        ASSERT_EQ(fra_face_crop_rect(&face, roll, 1000, 1000, 15, &out), 0);
        // The library's sine table is good to about 1 / 1024.
        const double tol = 2.0 + r / 200.0;
        EXPECT_NEAR(out.left, 400 + std::min(a, -a / 3), tol) << roll;
        EXPECT_NEAR(out.right, 500 + std::max(a, -a / 3), tol) << roll;
        EXPECT_NEAR(out.top, 400 + std::min(b, -b / 3), tol) << roll;
        EXPECT_NEAR(out.bottom, 520 + std::max(b, -b / 3), tol) << roll;
    }
    // Roll 30: r = 120 / cos 30 = 138.6, right by r sin 30 = 69, down by r cos 30 =
    // 120, left by 23 and up by 40.
    const fra_rect c30{400, 400, 500, 520};
    fra_rect out{};
    fra_face_crop_rect(&c30, 30, 1000, 1000, 15, &out);
    EXPECT_NEAR(out.right, 569, 1);
    EXPECT_NEAR(out.bottom, 640, 1);
    EXPECT_NEAR(out.left, 377, 1);
    EXPECT_NEAR(out.top, 360, 1);

    // A face of height 0 at roll 30 grows by nothing and divides by nothing.
    const fra_rect flat{100, 100, 160, 100};
    ASSERT_EQ(fra_face_crop_rect(&flat, 30, 1000, 1000, 15, &out), 0);
    EXPECT_TRUE(sameRect(out, flat));
    // Tolerance 0: the axis angles themselves take the general rule with r = h or w.
    ASSERT_EQ(fra_face_crop_rect(&c30, 0, 1000, 1000, 0, &out), 0);
    EXPECT_TRUE(sameRect(out, fra_rect{400, 360, 500, 640}));
    ASSERT_EQ(fra_face_crop_rect(&c30, 90, 1000, 1000, 0, &out), 0);
    EXPECT_TRUE(sameRect(out, fra_rect{367, 400, 600, 520}));
}

TEST(FraWorkArea, WorkScale)
{
    struct Case
    {
        fra_rect crop;
        int size, roll;
        float ratio, scale;
    } cases[] = {
        // 130 pixels in 4000 x 3000 with a 125 x 93 plane: min(32, 130 / 45).
        {{935, 922, 1097, 1190}, 130, 0, 32.0f, 130.0f / 45.0f},
        // A small face is analysed at full resolution.
        {{0, 0, 50, 90}, 40, 0, 1.0f, 1.0f},
        // The work image holds about 20,000 pixels: sqrt(400 * 400 / 20000) = 2.83,
        // limited by 100 / 45.
        {{0, 0, 400, 400}, 100, 0, 1.0f, 100.0f / 45.0f},
        {{0, 0, 400, 400}, 150, 0, 1.0f, std::sqrt(8.0f)},
        // Never wider than 65 work pixels: 600 / 65 = 9.23 over sqrt(750 * 1320 /
        // 20000) = 7.04.
        {{0, 0, 750, 1320}, 600, 0, 1.0f, 600.0f / 65.0f},
        // The plane's ratio where the face still keeps 45 work pixels.
        {{0, 0, 750, 1320}, 600, 0, 12.0f, 12.0f},
        {{0, 0, 750, 1320}, 600, 0, 20.0f, 600.0f / 45.0f},
    };
    for (const Case &c : cases) {
        float s = 0.0f;
        ASSERT_EQ(fra_work_scale(&c.crop, c.size, c.roll, c.ratio, &s, 0), 0);
        EXPECT_NEAR(s, c.scale, 0.01f) << c.size << " ratio " << c.ratio;
    }
    // Turned rectangles count with the box that holds them: at 45 degrees 4000 x 4000
    // needs 5655 x 5655, sqrt(5655^2 / 20000) = 40 instead of sqrt(800).
    const fra_rect big{0, 0, 4000, 4000};
    float upright = 0.0f, turned = 0.0f;
    fra_work_scale(&big, 1820, 0, 1.0f, &upright, 0);
    fra_work_scale(&big, 1820, 45, 1.0f, &turned, 0);
    EXPECT_NEAR(upright, std::sqrt(800.0f), 0.05f);
    EXPECT_NEAR(turned, 40.0f, 0.05f);
    // The turned box counts from 20 to 340 degrees, both included.
    for (int roll : {19, 20, 90, 340, 341}) {
        const bool counts = roll >= 20 && roll <= 340;
        int w = 4000, h = 4000;
        if (counts)
            fra_rotated_size(4000, 4000, roll, &w, &h);
        fra_work_scale(&big, 1820, roll, 1.0f, &turned, 0);
        EXPECT_NEAR(turned, std::sqrt(float(w) * float(h) / 20000.0f), 0.05f) << roll;
    }
    EXPECT_EQ(fra_work_scale(nullptr, 10, 0, 1.0f, &turned, 0), FRA_E_NULL);
}

TEST(FraWorkArea, WorkImageIsPackedYuyvFromEveryInputFormat)
{
    const int formats[] = {FRA_FORMAT_YUYV, FRA_FORMAT_NV21, FRA_FORMAT_NV12,
                           FRA_FORMAT_I420, FRA_FORMAT_NV16, FRA_FORMAT_I422};
    const fra_rect crop{10, 8, 70, 52};
    for (int format : formats) {
        fratest::Input src(format, 80, 60);
        const bool half = format == FRA_FORMAT_NV21 || format == FRA_FORMAT_NV12 || format == FRA_FORMAT_I420;
        for (int p = 0; p < fra_input_plane_count(format); ++p)
            std::memset(src.rec.plane[p], 100 + 20 * p,
                        size_t(src.rec.pitch[p > 1 ? 1 : p]) * (p && half ? 30 : 60));
        Record work;
        ASSERT_EQ(fra_face_work_image(nullptr, &src.rec, 2.0f, &crop, &work.rec), 0) << format;
        EXPECT_EQ(work.rec.format, FRA_FORMAT_YUYV) << format;
        EXPECT_EQ(work.rec.width, 30) << format;
        EXPECT_EQ(work.rec.height, 22) << format;
        EXPECT_EQ(work.rec.plane[0][0], 100) << format;
    }
    fratest::Input bgr(FRA_FORMAT_BGR24, 80, 60);
    Record w16;
    ASSERT_EQ(fra_face_work_image(nullptr, &bgr.rec, 2.0f, &crop, &w16.rec), 0);
    EXPECT_EQ(w16.rec.format, FRA_FORMAT_BGR24);
    fratest::Input ycc(FRA_FORMAT_YCBCR24, 80, 60);
    Record w32;
    ASSERT_EQ(fra_face_work_image(nullptr, &ycc.rec, 2.0f, &crop, &w32.rec), 0);
    EXPECT_EQ(w32.rec.plane[0], nullptr) << "format 32 leaves the work image empty";
    Record bad;
    EXPECT_EQ(fra_face_work_image(nullptr, &bgr.rec, 0.0f, &crop, &bad.rec), FRA_E_ARG);
    EXPECT_EQ(fra_face_work_image(nullptr, nullptr, 2.0f, &crop, &bad.rec), FRA_E_NULL);
}

// Which work sample each plane pixel takes: the work mask holds column + 1 (or row
// + 1), so every pasted pixel names its source.
TEST(FraWorkArea, PasteProbe)
{
    // size entries of -1 (untouched) with the work samples from start on.
    const auto run = [](int start, std::vector<int> samples, int size) {
        std::vector<int> v(size_t(size), -1);
        for (size_t i = 0; i < samples.size(); ++i)
            v[size_t(start) + i] = samples[i];
        return v;
    };
    struct Case
    {
        const char *what;
        fra_rect area;
        int ww, wh, pw, ph;
        std::vector<int> cols; // expected work column (-1 untouched) per plane column
        std::vector<int> rows; // the same per plane row
    } cases[] = {
        // clang-format off
        // 4000 x 3000, 125 x 93 plane, a 130-pixel upright face: 6 plane columns over
        // 67 work columns, q = trunc(1024 / (6 / 67)) = 11,434.
        {"4000 x 3000 face of 130", {29, 29, 35, 37}, 67, 87, 40, 40,
         run(29, {0, 11, 22, 33, 45, 56}, 40), run(29, {0, 11, 22, 33, 45, 56, 67, 78}, 40)},
        {"same size", {2, 1, 7, 4}, 5, 3, 10, 6, run(2, {0, 1, 2, 3, 4}, 10), run(1, {0, 1, 2}, 6)},
        {"upscaled twice", {0, 0, 8, 6}, 4, 3, 8, 6, run(0, {0, 1, 1, 2, 2, 3, 3}, 8), run(0, {0, 1, 1, 2, 2}, 6)},
        // Columns past the work width are skipped; rows end with the work rows.
        {"plane reaches past the work", {0, 0, 8, 8}, 4, 2, 8, 8,
         run(0, {0, 1, 1, 2, 2, 3, 3}, 8), run(0, {0, 1, 1}, 8)},
        {"clipped at the plane's right and bottom", {6, 4, 12, 9}, 6, 5, 9, 6,
         run(6, {0, 1, 2}, 9), run(4, {0, 1}, 6)},
        {"starts left of the plane", {-3, 0, 3, 2}, 6, 2, 5, 2, run(0, {0, 1, 2}, 5), run(0, {0, 1}, 2)},
        {"starts at the plane's last column", {9, 0, 12, 2}, 3, 2, 10, 2, run(9, {0}, 10), run(0, {0, 1}, 2)},
        {"R at L pastes nothing", {3, 0, 3, 4}, 6, 4, 8, 4, run(0, {}, 8), run(0, {}, 4)},
        {"R below L pastes nothing", {5, 0, 2, 4}, 6, 4, 8, 4, run(0, {}, 8), run(0, {}, 4)},
        // clang-format on
    };
    for (const Case &c : cases) {
        for (int axis = 0; axis < 2; ++axis) {
            fratest::Image work(c.ww, c.wh);
            for (int y = 0; y < c.wh; ++y)
                for (int x = 0; x < c.ww; ++x)
                    work.at(x, y) = uint8_t(1 + (axis == 0 ? x : y));
            AreaPlane plane(c.pw, c.ph);
            ASSERT_EQ(fra_mask_paste_max10(work.img, &c.area, &plane.m), 0);
            for (int y = 0; y < c.ph; ++y)
                for (int x = 0; x < c.pw; ++x) {
                    const bool in = c.cols[x] >= 0 && c.rows[y] >= 0;
                    const int want = !in ? 0 : 1 + (axis == 0 ? c.cols[x] : c.rows[y]);
                    ASSERT_EQ(plane.at(x, y), want) << c.what << ": plane pixel " << x << "," << y;
                }
            for (int y = 0; y < c.ph; ++y)
                for (int x = c.pw; x < c.pw + 3; ++x)
                    ASSERT_EQ(plane.at(x, y), 0) << c.what << ": pitch padding written";
        }
    }
}

// The paste never reads below the work mask's last row or right of its last column:
// the mask here is a view of the upper left of a larger block whose other samples
// hold 99.
TEST(FraWorkArea, PasteReadsOnlyTheWorkMask)
{
    struct Case
    {
        fra_rect area;
        int ww, wh;
    } cases[] = {{{0, 0, 8, 8}, 4, 2}, {{0, 0, 8, 8}, 2, 4}, {{1, 2, 9, 7}, 3, 3}};
    for (const Case &c : cases) {
        fratest::Image block(c.ww + 4, c.wh + 4);
        block.fill(99);
        for (int y = 0; y < c.wh; ++y)
            for (int x = 0; x < c.ww; ++x)
                block.at(x, y) = 7;
        fra_image view = *block.img;
        view.width = c.ww;
        view.height = c.wh;
        view.size = view.pitch * c.wh;
        view.rows = nullptr;
        AreaPlane plane(10, 10);
        ASSERT_EQ(fra_mask_paste_max10(&view, &c.area, &plane.m), 0);
        int pasted = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                ASSERT_NE(plane.at(x, y), 99) << c.ww << " x " << c.wh << ": plane pixel " << x << "," << y;
                pasted += plane.at(x, y) == 7;
            }
        EXPECT_GT(pasted, 0);
    }
}

TEST(FraWorkArea, PasteKeepsTheLargerValue)
{
    fratest::Image work(4, 4);
    work.fill(100);
    work.at(1, 1) = 0;
    work.at(2, 2) = 250;
    AreaPlane plane(4, 4, 120);
    plane.bytes[size_t(1) * plane.m.pitch + 1] = 7;
    const fra_rect area{0, 0, 4, 4};
    ASSERT_EQ(fra_mask_paste_max10(work.img, &area, &plane.m), 0);
    EXPECT_EQ(plane.at(0, 0), 120);
    EXPECT_EQ(plane.at(1, 1), 7);
    EXPECT_EQ(plane.at(2, 2), 250);
    EXPECT_EQ(fra_mask_paste_max10(nullptr, &area, &plane.m), FRA_E_NULL);
    EXPECT_EQ(fra_mask_paste_max10(work.img, nullptr, &plane.m), FRA_E_NULL);
    EXPECT_EQ(fra_mask_paste_max10(work.img, &area, nullptr), FRA_E_NULL);
}

TEST(FraWorkArea, AxisSize)
{
    const fra_rect r{10, 20, 110, 170};
    const int cases[][2] = {{0, 100},   {45, 100},  {46, 150},  {134, 150}, {135, 100},
                            {225, 100}, {226, 150}, {314, 150}, {315, 100}, {359, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(fra_face_axis_size(&r, c[0]), c[1]) << c[0];
}
