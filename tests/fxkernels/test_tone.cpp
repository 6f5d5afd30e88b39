/*
 * Exercises exposure, automatic brightness, contrast and sharpening on small images, in
 * whole-image and tile form, against worked values and against each other. Exposure and contrast
 * need just a context and an amount. Automatic brightness takes three steps on one context: the
 * image or its tiles fill the histograms, the analysis turns them into a gain, and the last call
 * applies that gain to pixels. The operations overwrite the pixels they are given, so tests that
 * compare before and after copy the image first.
 */
#include "fx_tone.h"

#include "fxtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Releases the context through fx_tone_destroy when a test ends, also when a failed ASSERT returns
// early.
struct ToneDeleter
{
    void operator()(fx_tone_context *ctx) const { fx_tone_destroy(ctx); }
};
using TonePtr = std::unique_ptr<fx_tone_context, ToneDeleter>;

// Uses EXPECT because ASSERT returns without a value and would not compile here. If creation
// leaves ctx null, the null goes to the caller and the deleter is not run for it.
TonePtr makeTone()
{
    fx_tone_context *ctx = nullptr;
    EXPECT_EQ(fx_tone_create(&ctx), FX_OK);
    return TonePtr(ctx);
}

// One row holding the given grey levels, as mode 2 and as mode 1 (B = G = R).
std::vector<uint8_t> levels(const std::vector<int> &values)
{
    // Each value is narrowed to a byte, so callers must stay within 0..255; 256 would wrap to 0.
    return std::vector<uint8_t>(values.begin(), values.end());
}

struct ExposureCase
{
    int amount;
    std::vector<int> out; // for inputs 0, 1, 16, 64, 128, 192, 254, 255
};

TEST(Exposure, WorkedValuesInEightBitModes)
{
    // Expected values from the curve formulas evaluated independently in double precision.
    const std::vector<int> in = {0, 1, 16, 64, 128, 192, 254, 255};
    // Amounts 1 and -1 show the smallest step: 128 becomes 129 or 127, while 16 and 64 do not
    // move. Inputs 0 and 255 stay fixed at each amount.
    const ExposureCase cases[] = {
        {100, {0, 2, 29, 97, 177, 235, 255, 255}}, {50, {0, 2, 23, 83, 157, 221, 255, 255}},
        {1, {0, 1, 16, 64, 129, 193, 254, 255}},   {-1, {0, 1, 16, 64, 127, 191, 254, 255}},
        {-50, {0, 1, 10, 49, 102, 161, 250, 255}}, {-100, {0, 0, 7, 41, 88, 141, 244, 255}},
    };
    TonePtr tone = makeTone();
    for (const ExposureCase &c : cases) {
        std::vector<uint8_t> gray = levels(in);
        // The fields are width, height, mode, bytes per row and pixels. One grey byte per pixel
        // makes the row length equal to the width.
        fx_image g{int(gray.size()), 1, FX_MODE_GRAY8, int(gray.size()), gray.data()};
        ASSERT_EQ(fx_exposure(tone.get(), c.amount, &g), FX_OK);
        EXPECT_EQ(std::vector<int>(gray.begin(), gray.end()), c.out) << "amount " << c.amount;

        fxtest::Bgr bgr(int(in.size()), 1);
        for (size_t i = 0; i < in.size(); ++i)
            bgr.set(int(i), 0, in[i], in[i], in[i]);
        fx_image b = bgr.image();
        ASSERT_EQ(fx_exposure(tone.get(), c.amount, &b), FX_OK);
        for (size_t i = 0; i < in.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(bgr.at(int(i), 0)[k], c.out[i]) << "amount " << c.amount << " input " << in[i];
    }
}

TEST(Exposure, MonotoneInValueAndInAmount)
{
    TonePtr tone = makeTone();
    std::vector<std::vector<int>> results;
    for (int amount = -100; amount <= 100; amount += 25) {
        // Amount 0 would only return the ramp itself. The eight remaining results are stored from
        // -100 up to 100, so the loop after this one can compare each with the next lower amount.
        if (amount == 0)
            continue;
        std::vector<uint8_t> ramp(256);
        for (int i = 0; i < 256; ++i)
            ramp[i] = uint8_t(i);
        fx_image g{256, 1, FX_MODE_GRAY8, 256, ramp.data()};
        ASSERT_EQ(fx_exposure(tone.get(), amount, &g), FX_OK);
        EXPECT_EQ(ramp[0], 0);
        EXPECT_EQ(ramp[255], 255);
        for (int i = 1; i < 256; ++i)
            ASSERT_LE(ramp[i - 1], ramp[i]) << "amount " << amount << " at " << i;
        results.emplace_back(ramp.begin(), ramp.end());
    }
    // A larger amount never gives a darker value, and mid-grey moves strictly.
    for (size_t a = 1; a < results.size(); ++a) {
        for (int i = 0; i < 256; ++i)
            ASSERT_LE(results[a - 1][i], results[a][i]) << "step " << a << " at " << i;
        EXPECT_LT(results[a - 1][128], results[a][128]);
    }
}

TEST(Exposure, SixteenBitModes)
{
    TonePtr tone = makeTone();
    const std::vector<uint16_t> in = {0, 256, 32768, 60000, 65535};
    const std::vector<uint16_t> up = {0, 620, 45460, 65053, 65535};
    const std::vector<uint16_t> down = {0, 103, 22380, 48573, 65535};

    std::vector<uint16_t> gray = in;
    // The row length is in bytes, not samples: five 16-bit greys take 10, and the five BGR pixels
    // further down take 30.
    fx_image g{int(gray.size()), 1, FX_MODE_GRAY16, int(gray.size() * 2), gray.data()};
    ASSERT_EQ(fx_exposure(tone.get(), 100, &g), FX_OK);
    EXPECT_EQ(gray, up);

    std::vector<uint16_t> bgr;
    for (uint16_t v : in)
        bgr.insert(bgr.end(), {v, v, v});
    fx_image b{int(in.size()), 1, FX_MODE_BGR16, int(bgr.size() * 2), bgr.data()};
    ASSERT_EQ(fx_exposure(tone.get(), -100, &b), FX_OK);
    for (size_t i = 0; i < in.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bgr[3 * i + k], down[i]) << i;
}

TEST(Exposure, RejectsAndNoOps)
{
    TonePtr tone = makeTone();
    fxtest::Bgr img = fxtest::pattern(8, 4);
    const fxtest::Bgr original = img;
    fx_image image = img.image();

    EXPECT_EQ(fx_exposure(nullptr, 50, &image), FX_ERR_ARG);
    image.mode = 5;
    EXPECT_EQ(fx_exposure(tone.get(), 50, &image), FX_ERR_ARG);
    image.mode = 0;
    EXPECT_EQ(fx_exposure(tone.get(), 50, &image), FX_ERR_ARG);
    // One comparison covers the three refused calls above, since they all had the same image.
    EXPECT_EQ(img.pixels, original.pixels);

    // Amount 0 touches nothing, not even a null pixel pointer.
    fx_image empty{8, 4, FX_MODE_BGR8, 24, nullptr};
    EXPECT_EQ(fx_exposure(tone.get(), 0, &empty), FX_OK);
}

TEST(Exposure, TileWorksOnItsRectangleOnly)
{
    TonePtr tone = makeTone();
    fxtest::Bgr whole = fxtest::pattern(20, 12, 4);
    // Copied before the whole image is exposed, so both start from equal pixels and the
    // whole-image result can serve as the expected content of the tile.
    fxtest::Bgr tiled = whole;
    fx_image image = whole.image();
    ASSERT_EQ(fx_exposure(tone.get(), 40, &image), FX_OK);

    // Tile of 7 x 5 pixels at (3, 2).
    fx_tile tile{20, 12, FX_MODE_BGR8, 7, 5, {0, 0, 0}, tiled.stride, tiled.at(3, 2)};
    // The tile points at its own first pixel but keeps the row length of the full image, which is
    // what leads from one tile row to the next. It covers columns 3 to 9 and rows 2 to 6.
    const fxtest::Bgr before = tiled;
    ASSERT_EQ(fx_exposure_tile(tone.get(), 40, &tile), FX_OK);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
            const fxtest::Bgr &expected = inside ? whole : before;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(tiled.at(x, y)[k], expected.at(x, y)[k]) << x << "," << y;
        }
    }
}

TEST(AutoBrightness, GainFromTheHistograms)
{
    struct Case
    {
        int level;     // uniform grey level of the image
        double gain;   // expected gain
        int outFor[3]; // outputs for inputs 20, 100, 250
    };
    // A grey 100 decodes to 522, bin 32: the top level is 31 and the gain 8 * 0.9.
    // A grey 40 decodes to bin 5, top level 4: 63 * 0.9 capped at 16.
    // A grey 250 lies in bin 244: 255 div 243 is 1, and 0.9 below 1 gives its root.
    const Case cases[] = {
        {100, 7.2, {64, 236, 255}},
        {40, 16.0, {95, 255, 255}},
        {250, std::sqrt(0.9), {19, 97, 250}},
    };
    for (const Case &c : cases) {
        // A new context for each level keeps counts and gain of the previous case out of this one.
        TonePtr tone = makeTone();
        fxtest::Bgr img(200, 10);
        std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(c.level));
        fx_image image = img.image();
        ASSERT_EQ(fx_tone_set_image(tone.get(), &image), FX_OK);
        ASSERT_EQ(fx_tone_analyse(tone.get()), FX_OK);
        EXPECT_DOUBLE_EQ(tone->gain, c.gain) << "level " << c.level;

        // The probe is not the analysed image: the gain stays in the context and is applied to
        // whatever image is passed next.
        fxtest::Bgr probe(3, 1);
        const int in[3] = {20, 100, 250};
        for (int i = 0; i < 3; ++i)
            probe.set(i, 0, in[i], in[i], in[i]);
        fx_image p = probe.image();
        ASSERT_EQ(fx_auto_brightness(tone.get(), &p), FX_OK);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(probe.at(i, 0)[1], c.outFor[i]) << "level " << c.level << " input " << in[i];
    }
}

TEST(AutoBrightness, DarkPhotoGetsBrighterInBothModes)
{
    TonePtr tone = makeTone();
    fxtest::Bgr img = fxtest::photo(QStringLiteral("fruits.jpg"));
    // Dividing by 4 leaves no byte above 63, so there is room to brighten.
    for (uint8_t &v : img.pixels)
        v = uint8_t(v / 4);
    const fxtest::Bgr dark = img;
    fx_image image = img.image();
    ASSERT_EQ(fx_tone_set_image(tone.get(), &image), FX_OK);
    ASSERT_EQ(fx_tone_analyse(tone.get()), FX_OK);
    EXPECT_GT(tone->gain, 1.0);
    ASSERT_EQ(fx_auto_brightness(tone.get(), &image), FX_OK);
    long sumBefore = 0, sumAfter = 0;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        sumBefore += dark.pixels[i];
        sumAfter += img.pixels[i];
        ASSERT_GE(img.pixels[i], dark.pixels[i]);
    }
    EXPECT_GT(sumAfter, sumBefore * 3 / 2);

    // Mode 2 maps each byte like one channel of mode 1.
    std::vector<uint8_t> gray(dark.pixels.begin(), dark.pixels.begin() + 300);
    fx_image g{300, 1, FX_MODE_GRAY8, 300, gray.data()};
    ASSERT_EQ(fx_auto_brightness(tone.get(), &g), FX_OK);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(gray[i], img.pixels[i]) << i;
}

TEST(AutoBrightness, TilesCountTogetherLikeTheWholeImage)
{
    fxtest::Bgr img = fxtest::photo(QStringLiteral("butterfly.jpg"));
    for (uint8_t &v : img.pixels)
        v = uint8_t(v / 3);
    TonePtr whole = makeTone();
    TonePtr tiles = makeTone();
    fx_image image = img.image();
    ASSERT_EQ(fx_tone_set_image(whole.get(), &image), FX_OK);

    // Stale counts are cleared by the first tile only.
    ASSERT_EQ(fx_tone_set_image(tiles.get(), &image), FX_OK);
    // The lower tile takes height - top rows, so an odd height loses none: 5 rows split into 2 and
    // 3.
    const int top = img.height / 2;
    fx_tile upper{img.width, img.height, FX_MODE_BGR8, img.width, top, {0, 0, 0}, img.stride, img.at(0, 0)};
    fx_tile lower{img.width,        img.height, FX_MODE_BGR8, img.width,
                  img.height - top, {0, 0, 0},  img.stride,   img.at(0, top)};
    // The context already holds the counts of the full image from the call above. If true did not
    // clear them, they would be added to and the bins would no longer match; if false cleared
    // them, the upper half would be missing.
    ASSERT_EQ(fx_tone_set_tile(tiles.get(), &upper, true), FX_OK);
    ASSERT_EQ(fx_tone_set_tile(tiles.get(), &lower, false), FX_OK);
    for (int h = 0; h < 4; ++h)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(tiles->histogram[h][i], whole->histogram[h][i]) << h << "/" << i;
    EXPECT_EQ(tiles->width, img.width);
    EXPECT_EQ(tiles->height, img.height);

    ASSERT_EQ(fx_tone_analyse(whole.get()), FX_OK);
    ASSERT_EQ(fx_tone_analyse(tiles.get()), FX_OK);
    // Exact equality of the doubles is fair here, because both gains come from equal histograms
    // and equal image sizes.
    EXPECT_EQ(whole->gain, tiles->gain);

    fxtest::Bgr a = img, b = img;
    fx_image ia = a.image();
    ASSERT_EQ(fx_auto_brightness(whole.get(), &ia), FX_OK);
    fx_tile ta{b.width, b.height, FX_MODE_BGR8, b.width, b.height, {0, 0, 0}, b.stride, b.data()};
    ASSERT_EQ(fx_auto_brightness_tile(tiles.get(), &ta), FX_OK);
    EXPECT_EQ(fxtest::firstDifference(a, b, QStringLiteral("autobrightness_tile")), "");
}

TEST(AutoBrightness, RejectsSixteenBitAndNullContext)
{
    TonePtr tone = makeTone();
    std::vector<uint16_t> px(12, 1000);
    fx_image image{4, 1, FX_MODE_BGR16, 24, px.data()};
    EXPECT_EQ(fx_tone_set_image(tone.get(), &image), FX_ERR_ARG);
    EXPECT_EQ(fx_auto_brightness(tone.get(), &image), FX_ERR_ARG);
    EXPECT_EQ(fx_tone_analyse(nullptr), FX_ERR_ARG);
    EXPECT_EQ(px, std::vector<uint16_t>(12, 1000));
}

TEST(ContrastCurve, TentCurveInBothDepths)
{
    TonePtr tone = makeTone();
    // Amount 200 is x = 1: a quarter goes to 0 and three quarters to full scale.
    std::vector<uint8_t> gray = levels({0, 32, 64, 128, 160, 192, 255});
    fx_image g{int(gray.size()), 1, FX_MODE_GRAY8, int(gray.size()), gray.data()};
    // At amount 100, x is 0.5, so each level moves half as far as at 200. There 64 would fall by
    // 64 to 0; here it falls by 32 to 32, and 192 rises by 32 to 224. The levels 0, 128 and 255
    // stay put.
    ASSERT_EQ(fx_contrast(tone.get(), 100, &g), FX_OK);
    EXPECT_EQ(std::vector<int>(gray.begin(), gray.end()), (std::vector<int>{0, 16, 32, 128, 176, 224, 255}));

    std::vector<uint16_t> deep = {0, 8192, 16384, 32768, 40960, 49152, 65535};
    fx_image d{int(deep.size()), 1, FX_MODE_GRAY16, int(deep.size() * 2), deep.data()};
    // A negative amount pulls levels towards the middle by the same rule: 16384 rises by 8192 to
    // 24576, and 49152 falls by 8192 to 40960.
    ASSERT_EQ(fx_contrast(tone.get(), -100, &d), FX_OK);
    EXPECT_EQ(deep, (std::vector<uint16_t>{0, 12288, 24576, 32768, 36864, 40960, 65535}));

    // Amount 0 changes nothing; an unknown mode is refused.
    fx_image none{4, 1, FX_MODE_BGR8, 12, nullptr};
    EXPECT_EQ(fx_contrast(tone.get(), 0, &none), FX_OK);
    // The pixel pointer is still null, so the mode has to be refused before any pixel is read.
    none.mode = 7;
    EXPECT_EQ(fx_contrast(tone.get(), 10, &none), FX_ERR_ARG);
    EXPECT_EQ(fx_contrast(nullptr, 10, &g), FX_ERR_ARG);

    // The tile twin maps only its tile.
    std::vector<uint8_t> row = levels({64, 64, 64, 64});
    // The tile starts at the second byte and is two wide, so the outer bytes must keep their 64.
    fx_tile t{4, 1, FX_MODE_GRAY8, 2, 1, {0, 0, 0}, 4, row.data() + 1};
    ASSERT_EQ(fx_contrast_tile(tone.get(), 200, &t), FX_OK);
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), (std::vector<int>{64, 0, 0, 64}));
}

TEST(ToneSharpen, RunsWithoutAContext)
{
    fxtest::Bgr img = fxtest::pattern(16, 16);
    fxtest::Bgr expected = img;
    fx_sharpen(expected.data(), expected.width, expected.height, expected.stride, 60);
    fx_image image = img.image();
    // Unlike exposure and contrast, which refuse a null context, sharpening accepts one.
    EXPECT_EQ(fx_tone_sharpen(nullptr, 60, &image), FX_OK);
    EXPECT_EQ(img.pixels, expected.pixels);
    // The equality above would also hold if neither call changed anything. This check rules that
    // out, and relies on pattern giving the same pixels for the same arguments.
    EXPECT_NE(img.pixels, fxtest::pattern(16, 16).pixels);
}

} // namespace
