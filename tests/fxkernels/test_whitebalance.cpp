#include "fx_whitebalance.h"

#include "fx_srgb.h"
#include "fxtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct WbDeleter
{
    void operator()(fx_wb_context *ctx) const { fx_wb_destroy(ctx); }
};
using WbPtr = std::unique_ptr<fx_wb_context, WbDeleter>;

WbPtr makeWb()
{
    fx_wb_context *ctx = nullptr;
    EXPECT_EQ(fx_wb_create(&ctx), FX_OK);
    return WbPtr(ctx);
}

int balance(fx_wb_context *ctx, fxtest::Bgr &img, int mode, int temperature, int tint)
{
    const fx_wb_params params{mode, temperature, tint};
    const fx_image image = img.image();
    return fx_white_balance(ctx, &params, &image);
}

fxtest::Bgr balanced(fx_wb_context *ctx, const fxtest::Bgr &src, int mode, int temperature, int tint)
{
    fxtest::Bgr img = src;
    EXPECT_EQ(balance(ctx, img, mode, temperature, tint), FX_OK);
    return img;
}

TEST(WhiteBalance, ReferenceWhiteLeavesThePhotoByteIdentical)
{
    WbPtr wb = makeWb();
    const fxtest::Bgr photo = fxtest::photo(QStringLiteral("fruits.jpg"));
    EXPECT_EQ(fxtest::firstDifference(photo, balanced(wb.get(), photo, FX_WB_CUSTOM, 5000, 10),
                                      QStringLiteral("wb_reference")),
              "");
    EXPECT_EQ(fxtest::firstDifference(photo, balanced(wb.get(), photo, FX_WB_REFERENCE, 1234, -99),
                                      QStringLiteral("wb_mode0")),
              "");

    fx_wb_transform t;
    ASSERT_EQ(fx_wb_prepare(5000, 10, &t), FX_OK);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.clip.v[i], 1.0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t.matrix.m[i][j], i == j ? 1.0 : 0.0);
    }

    // Tint 0 is not neutral: the balance runs.
    EXPECT_NE(balanced(wb.get(), photo, FX_WB_CUSTOM, 5000, 0).pixels, photo.pixels);
}

TEST(WhiteBalance, TemperatureTintAndChromaticity)
{
    struct Case
    {
        int temperature, tint;
        double x, y;
    };
    const Case worked[] = {{5000, 10, 0.34575, 0.35884}, {6500, 10, 0.31274, 0.32919}};
    for (const Case &c : worked) {
        const fx_xy xy = fx_temp_tint_to_xy(c.temperature, c.tint);
        EXPECT_NEAR(xy.x, c.x, 1e-5) << c.temperature;
        EXPECT_NEAR(xy.y, c.y, 1e-5) << c.temperature;
    }

    // The inverse walk finds the pair again over the whole range of the control.
    const int pairs[][2] = {{2000, -150}, {2000, 150}, {2850, 0},  {3800, 21},   {5000, 10},
                            {5500, -40},  {6500, 10},  {7500, 90}, {9000, -120}, {12000, 150}};
    for (const auto &p : pairs) {
        double t = 0, n = 0;
        fx_xy_to_temp_tint(fx_temp_tint_to_xy(p[0], p[1]), &t, &n);
        EXPECT_NEAR(t, p[0], p[0] * 1e-3) << p[0] << "/" << p[1];
        EXPECT_NEAR(n, p[1], 0.05) << p[0] << "/" << p[1];
    }

    // Warmer light lies towards red (larger x); a positive tint names a greener light
    // (larger y), which the balance answers with magenta.
    EXPECT_GT(fx_temp_tint_to_xy(2850, 0).x, fx_temp_tint_to_xy(7500, 0).x);
    EXPECT_GT(fx_temp_tint_to_xy(5000, 50).y, fx_temp_tint_to_xy(5000, -50).y);
}

TEST(WhiteBalance, GreyCardLitByTheIlluminantComesBackNeutral)
{
    uint8_t encode[4096];
    fx_srgb_build_encode12(encode);
    WbPtr wb = makeWb();
    const int pairs[][2] = {{2000, 0},  {2850, 0},  {3800, 21}, {4500, -60}, {5000, 0},   {5500, 10},
                            {6500, 10}, {7500, 10}, {9000, 40}, {12000, 0},  {6000, 150}, {4000, -150}};
    for (const auto &p : pairs) {
        fx_wb_transform t;
        ASSERT_EQ(fx_wb_prepare(p[0], p[1], &t), FX_OK);
        // A ramp of grey cards in the illuminant's own colour, from dark to its full level.
        fxtest::Bgr ramp(64, 1);
        for (int i = 0; i < 64; ++i) {
            const double level = (i + 1) / 64.0;
            auto byte = [&](double c) { return encode[int(std::max(c, 0.0) * level * 4095 + 0.5)]; };
            ramp.set(i, 0, byte(t.clip.v[2]), byte(t.clip.v[1]), byte(t.clip.v[0]));
        }
        ASSERT_EQ(balance(wb.get(), ramp, FX_WB_CUSTOM, p[0], p[1]), FX_OK);
        // Every channel comes back to the card's own grey level.
        for (int i = 0; i < 64; ++i) {
            const uint8_t *q = ramp.at(i, 0);
            const int level = encode[int((i + 1) / 64.0 * 4095 + 0.5)];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(q[c], level, 2) << p[0] << "/" << p[1] << " card " << i << ": " << int(q[0])
                                            << "," << int(q[1]) << "," << int(q[2]);
        }
    }
}

TEST(WhiteBalance, DirectionAndHighlightClipping)
{
    WbPtr wb = makeWb();
    // Warm light assumed: a grey turns blue; cool light assumed: it turns yellow.
    const fxtest::Bgr grey = fxtest::pixel(128, 128, 128);
    const fxtest::Bgr warm = balanced(wb.get(), grey, FX_WB_CUSTOM, 2850, 0);
    EXPECT_GT(warm.at(0, 0)[0], warm.at(0, 0)[2] + 40);
    const fxtest::Bgr cool = balanced(wb.get(), grey, FX_WB_CUSTOM, 9000, 10);
    EXPECT_LT(cool.at(0, 0)[0] + 10, cool.at(0, 0)[2]);
    EXPECT_LT(cool.at(0, 0)[0] + 10, cool.at(0, 0)[1]);
    // A greener light assumed: the grey turns magenta.
    const fxtest::Bgr green = balanced(wb.get(), grey, FX_WB_CUSTOM, 5000, 80);
    EXPECT_LT(green.at(0, 0)[1] + 10, green.at(0, 0)[0]);
    EXPECT_LT(green.at(0, 0)[1] + 10, green.at(0, 0)[2]);

    // White is brighter than the illuminant in every channel but its largest: clipped
    // to the illuminant's colour first, it stays white instead of turning blue.
    for (int temperature : {2000, 2850, 3800, 7500, 12000}) {
        const fxtest::Bgr white =
            balanced(wb.get(), fxtest::pixel(255, 255, 255), FX_WB_CUSTOM, temperature, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_GE(white.at(0, 0)[c], 253) << temperature << " channel " << c;
    }
}

TEST(WhiteBalance, ModesPickTheirTemperatureAndTint)
{
    WbPtr wb = makeWb();
    const fxtest::Bgr img = fxtest::pattern(40, 30);
    // Presets 2..7 equal the custom mode with their own pair.
    const int presets[][3] = {{2, 5500, 10}, {3, 6500, 10}, {4, 7500, 10},
                              {5, 2850, 0},  {6, 3800, 21}, {7, 5500, 0}};
    for (const auto &p : presets)
        EXPECT_EQ(balanced(wb.get(), img, p[0], 1, 2).pixels,
                  balanced(wb.get(), img, FX_WB_CUSTOM, p[1], p[2]).pixels)
            << "mode " << p[0];

    // The custom mode clamps temperature to 2000..12000 and tint to -150..150.
    EXPECT_EQ(balanced(wb.get(), img, FX_WB_CUSTOM, 1000, 400).pixels,
              balanced(wb.get(), img, FX_WB_CUSTOM, 2000, 150).pixels);
    EXPECT_EQ(balanced(wb.get(), img, FX_WB_CUSTOM, 50000, -400).pixels,
              balanced(wb.get(), img, FX_WB_CUSTOM, 12000, -150).pixels);
}

TEST(WhiteBalance, RefusesUnknownModesAndNullArguments)
{
    WbPtr wb = makeWb();
    fxtest::Bgr img = fxtest::pattern(16, 8);
    const fxtest::Bgr original = img;
    for (int mode : {-1, 9, 100})
        EXPECT_EQ(balance(wb.get(), img, mode, 3000, 0), FX_ERR_ARG) << mode;
    fx_wb_transform t;
    EXPECT_EQ(fx_wb_select(9, 3000, 0, img.data(), 16, 8, img.stride, wb->decode, &t), FX_ERR_ARG);
    EXPECT_EQ(img.pixels, original.pixels);

    const fx_wb_params params{FX_WB_CUSTOM, 3000, 0};
    const fx_image image = img.image();
    EXPECT_EQ(fx_white_balance(nullptr, &params, &image), FX_ERR_ARG);
    EXPECT_EQ(fx_white_balance(wb.get(), nullptr, &image), FX_ERR_ARG);
    EXPECT_EQ(fx_white_balance(wb.get(), &params, nullptr), FX_ERR_ARG);
    const fx_image noPixels{16, 8, FX_MODE_BGR8, 48, nullptr};
    EXPECT_EQ(fx_white_balance(wb.get(), &params, &noPixels), FX_ERR_ARG);
    EXPECT_EQ(fx_wb_destroy(nullptr), FX_OK);
}

TEST(WhiteBalance, AutomaticGainsFromGreyBlocks)
{
    WbPtr wb = makeWb();
    const uint16_t *dec = wb->decode;
    struct Case
    {
        const char *what;
        int left[3], right[3]; // (B, G, R) of the two 128 x 128 blocks
        double gr, gg, gb;     // expected gains
    };
    const double g160 = double(dec[200]) / dec[160], b150 = double(dec[200]) / dec[150];
    const Case cases[] = {
        // A warm grey and a saturated red block: only the grey one counts.
        {"grey and red", {150, 160, 200}, {40, 40, 250}, 1, g160, b150},
        // Green over blue 2.5 times: no grey block, the wider bounds take it.
        {"wider bounds", {100, 160, 160}, {100, 160, 160}, 1, 1, double(dec[160]) / dec[100]},
        // Ratios beyond 3: every block with blue and red counts.
        {"every block", {60, 200, 200}, {60, 200, 200}, 1, 1, double(dec[200]) / dec[60]},
        // No blue at all: no block qualifies, every mean is 1.
        {"no blue", {0, 100, 100}, {0, 100, 100}, 1, 1, 1},
    };
    for (const Case &c : cases) {
        fxtest::Bgr img(256 + 50, 128 + 50); // the remainder beyond whole blocks is ignored
        std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(255));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 256; ++x) {
                const int *p = x < 128 ? c.left : c.right;
                img.set(x, y, p[0], p[1], p[2]);
            }
        const fx_wb_gains g = fx_wb_auto_gains(img.data(), img.width, img.height, img.stride, dec);
        EXPECT_NEAR(g.r, c.gr, 1e-12) << c.what;
        EXPECT_NEAR(g.g, c.gg, 1e-12) << c.what;
        EXPECT_NEAR(g.b, c.gb, 1e-12) << c.what;
    }

    // Smaller than one block: gains 1.
    fxtest::Bgr small = fxtest::pattern(127, 300);
    const fx_wb_gains g = fx_wb_auto_gains(small.data(), 127, 300, small.stride, dec);
    EXPECT_EQ(g.r, 1.0);
    EXPECT_EQ(g.g, 1.0);
    EXPECT_EQ(g.b, 1.0);
}

TEST(WhiteBalance, GainsToTemperatureRoundAndClamp)
{
    int t = 0, n = 0;
    // Equal gains are D50, which rounds to the reference white.
    fx_gains_to_temp_tint(fx_wb_gains{1, 1, 1}, &t, &n);
    EXPECT_EQ(t, 5000);
    EXPECT_EQ(n, 10);
    fx_gains_to_temp_tint(fx_wb_gains{1, 1.3, 2.2}, &t, &n);
    EXPECT_EQ(t % 50, 0);
    EXPECT_LT(t, 4000);
    // Beyond the range: a deep orange light, a magenta one and a green one.
    fx_gains_to_temp_tint(fx_wb_gains{1, 6, 60}, &t, &n);
    EXPECT_EQ(t, 2000);
    fx_gains_to_temp_tint(fx_wb_gains{1, 40, 1}, &t, &n);
    EXPECT_EQ(n, -150);
    fx_gains_to_temp_tint(fx_wb_gains{40, 1, 40}, &t, &n);
    EXPECT_EQ(n, 150);

    // The estimate's light is the one that a grey shows: a grey of that colour turns neutral.
    fx_vec3 neutral = {{1, 1, 1}};
    const fx_xy xy = fx_neutral_to_xy(&neutral);
    EXPECT_NEAR(xy.x, 0.3457, 1e-4);
    EXPECT_NEAR(xy.y, 0.3585, 1e-4);
}

TEST(WhiteBalance, AutomaticModeNeutralisesACastWithinItsLimits)
{
    WbPtr wb = makeWb();
    auto spread = [](const fxtest::Bgr &img) {
        const uint8_t *p = img.at(10, 10);
        return int(p[2]) - int(p[0]);
    };
    // A mild warm cast: the estimate lies inside 3800..8500 and the cast shrinks.
    fxtest::Bgr mild(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            mild.set(x, y, 120, 128, 140);
    int t = 0, n = 0;
    fx_gains_to_temp_tint(fx_wb_auto_gains(mild.data(), 256, 256, mild.stride, wb->decode), &t, &n);
    ASSERT_GT(t, 3800);
    ASSERT_LT(t, 5000);
    const fxtest::Bgr out = balanced(wb.get(), mild, FX_WB_AUTO, 0, 0);
    EXPECT_EQ(out.pixels, balanced(wb.get(), mild, FX_WB_CUSTOM, t, std::max(n, 0)).pixels);
    EXPECT_LT(std::abs(spread(out)), 4);

    // A strong cast estimates below 3800 and is clamped there.
    fxtest::Bgr strong(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            strong.set(x, y, 70, 110, 160);
    fx_gains_to_temp_tint(fx_wb_auto_gains(strong.data(), 256, 256, strong.stride, wb->decode), &t, &n);
    ASSERT_LT(t, 3800);
    EXPECT_EQ(balanced(wb.get(), strong, FX_WB_AUTO, 0, 0).pixels,
              balanced(wb.get(), strong, FX_WB_CUSTOM, 3800, std::max(n, 0)).pixels);
}

TEST(WhiteBalance, MatrixEntriesStayWithinSixteenBitsOverTheControlRange)
{
    // The pixel pass runs on 16-bit lanes when every entry in 1/1024 fits.
    int largest = 0;
    for (int temperature = 2000; temperature <= 12000; temperature += 100)
        for (int tint = -150; tint <= 150; tint += 10) {
            fx_wb_transform t;
            fx_wb_prepare(temperature, tint, &t);
            for (const auto &row : t.matrix.m)
                for (double w : row)
                    largest = std::max(largest, std::abs(int(w * 1024 + 0.5)));
        }
    EXPECT_LT(largest, 32768);
    EXPECT_GT(largest, 1024 * 10); // the far corners of the range are strong corrections
}

TEST(WhiteBalance, ConcurrentRunsWithDifferentSettingsDoNotMix)
{
    // The matrix is prepared per call: two threads sharing one context stay independent.
    WbPtr wb = makeWb();
    const fxtest::Bgr photo = fxtest::photo(QStringLiteral("messi5.jpg"));
    const fxtest::Bgr warm = balanced(wb.get(), photo, FX_WB_CUSTOM, 2850, 0);
    const fxtest::Bgr cool = balanced(wb.get(), photo, FX_WB_CUSTOM, 9500, -60);
    ASSERT_NE(warm.pixels, cool.pixels);
    auto run = [&](int temperature, int tint, const fxtest::Bgr *expected, int *mismatches) {
        for (int i = 0; i < 20; ++i) {
            fxtest::Bgr img = photo;
            balance(wb.get(), img, FX_WB_CUSTOM, temperature, tint);
            *mismatches += img.pixels != expected->pixels;
        }
    };
    int warmBad = 0, coolBad = 0;
    std::thread a(run, 2850, 0, &warm, &warmBad);
    std::thread b(run, 9500, -60, &cool, &coolBad);
    a.join();
    b.join();
    EXPECT_EQ(warmBad, 0);
    EXPECT_EQ(coolBad, 0);
}

TEST(Mat3, InverseAndHelpers)
{
    const fx_mat3 m = {{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}};
    fx_mat3 inv;
    ASSERT_EQ(fx_mat3_inverse(&m, &inv), 0);
    const fx_mat3 id = fx_mat3_mul(&m, &inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(id.m[i][j], i == j ? 1.0 : 0.0, 1e-12);

    // A singular matrix leaves the output as it was.
    const fx_mat3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
    fx_mat3 out = fx_mat3_scale(&m, 7);
    EXPECT_EQ(fx_mat3_inverse(&singular, &out), -2);
    EXPECT_EQ(out.m[0][0], 14);

    const fx_mat3 blend = fx_mat3_blend(0.25, &m, &id);
    EXPECT_NEAR(blend.m[0][0], 0.25 * 2 + 0.75, 1e-12);
    EXPECT_EQ(fx_mat3_max(&m), 4);
    fx_mat3 rows = {{{1, 1, 2}, {0, 0, 0}, {3, 0, 1}}};
    fx_mat3_normalize_rows(&rows);
    EXPECT_DOUBLE_EQ(rows.m[0][2], 0.5);
    EXPECT_EQ(rows.m[1][0], 0);
    EXPECT_DOUBLE_EQ(rows.m[2][0], 0.75);

    // xy <-> XYZ with the guards at the edges of the diagram.
    const fx_vec3 d50 = fx_xy_to_xyz(fx_xy{0.3457, 0.3585});
    EXPECT_NEAR(d50.v[0], 0.9643, 1e-4);
    EXPECT_EQ(d50.v[1], 1);
    EXPECT_NEAR(d50.v[2], 0.8251, 1e-4);
    const fx_vec3 corner = fx_xy_to_xyz(fx_xy{0.0, 0.0});
    EXPECT_EQ(corner.v[2], 98);
    const fx_vec3 rim = fx_xy_to_xyz(fx_xy{0.7, 0.5}); // scaled back to x + y = 0.99
    EXPECT_NEAR(rim.v[0], 1.4, 1e-12);
    const fx_vec3 zero = {{0, 0, 0}};
    EXPECT_EQ(fx_xyz_to_xy(&zero).x, 0.3457);
}

} // namespace
