/*
 * Checks the Adjust engine by running it on an image and comparing the bytes with those from
 * calling the kernels directly. Both sides use the same kernels, so what is tested is which steps
 * run, with which arguments and in which order. Later tests cover reuse of one engine, scratch
 * memory and empty input. The last two check the engine's static helpers against worked numbers.
 * The contexts the tone and white balance kernels need are held by one helper object for the
 * length of a test.
 */
#include "iqadjustengine.h"

#include "fx_color.h"
#include "fx_radial.h"
#include "fx_rand.h"
#include "fx_tone.h"
#include "fx_whitebalance.h"
#include "fxtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 160 x 120 piece of a photograph, with varied colours, edges and smooth areas.
fxtest::Bgr sample(int padding = 0)
{
    // The piece starts at (200, 150), so the photograph must be at least 360 x 270: at() does not
    // check its bounds.
    const fxtest::Bgr photo = fxtest::photo("fruits.jpg");
    fxtest::Bgr img(160, 120, padding);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint8_t *p = photo.at(x + 200, y + 150);
            img.set(x, y, p[0], p[1], p[2]);
        }
    return img;
}

// Takes the image by value, so the caller's source stays unchanged and can serve as the starting
// point for the expected result.
fxtest::Bgr applied(const IQAdjustParams &params, fxtest::Bgr img)
{
    IQAdjustEngine engine(img.width, img.height);
    engine.setParams(params);
    EXPECT_EQ(engine.apply(img.data(), img.width, img.height, img.stride), 1);
    return img;
}

// The kernels called directly on an image.
struct Kernels
{
    // Uses EXPECT rather than ASSERT because a fatal assertion returns from the function, which a
    // constructor does not allow.
    Kernels()
    {
        EXPECT_EQ(fx_tone_create(&tone), FX_OK);
        EXPECT_EQ(fx_wb_create(&wb), FX_OK);
    }
    ~Kernels()
    {
        fx_tone_destroy(tone);
        fx_wb_destroy(wb);
    }
    void exposure(fxtest::Bgr &img, int amount)
    {
        const fx_image image = img.image();
        fx_exposure(tone, amount, &image);
    }
    void whiteBalance(fxtest::Bgr &img, int temperature, int tint)
    {
        const fx_image image = img.image();
        const fx_wb_params params{FX_WB_CUSTOM, temperature, tint};
        fx_white_balance(wb, &params, &image);
    }
    // Gives the kernel a separate source and writes back into the buffer of img, so pointers a
    // caller holds to its pixels stay valid.
    static void blur(fxtest::Bgr &img, int levels)
    {
        const fxtest::Bgr src = img;
        fx_blur(src.pixels.data(), img.width, img.height, img.stride, img.data(), levels, 50);
    }

    fx_tone_context *tone = nullptr;
    fx_wb_context *wb = nullptr;
};

TEST(AdjustParams, DefaultsCopiesAndIsDefault)
{
    const IQAdjustParams p;
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.filterB, 255);
    EXPECT_EQ(p.filterG, 255);
    EXPECT_EQ(p.filterR, 255);
    EXPECT_EQ(p.filterOpacity, 50);
    EXPECT_TRUE(p.filterFlag);
    EXPECT_EQ(p.reserved, 50);
    EXPECT_EQ(p.temperature, 5000);
    EXPECT_EQ(p.tint, 10);
    EXPECT_TRUE(p.isDefault());

    // Every field counts, reserved and the flag included.
    const std::vector<std::function<void(IQAdjustParams &)>> changes = {
        [](IQAdjustParams &q) { q.mode = 1; },          [](IQAdjustParams &q) { q.filterB = 0; },
        [](IQAdjustParams &q) { q.filterG = 0; },       [](IQAdjustParams &q) { q.filterR = 0; },
        [](IQAdjustParams &q) { q.filterOpacity = 0; }, [](IQAdjustParams &q) { q.filterFlag = false; },
        [](IQAdjustParams &q) { q.contrast = 1; },      [](IQAdjustParams &q) { q.saturation = -1; },
        [](IQAdjustParams &q) { q.vignetting = 1; },    [](IQAdjustParams &q) { q.blur = 1; },
        [](IQAdjustParams &q) { q.reserved = 0; },      [](IQAdjustParams &q) { q.exposure = 1; },
        [](IQAdjustParams &q) { q.sharpness = 1; },     [](IQAdjustParams &q) { q.temperature = 5001; },
        [](IQAdjustParams &q) { q.tint = 0; },          [](IQAdjustParams &q) { q.gamma = 1; },
        [](IQAdjustParams &q) { q.vibrance = 1; },
    };
    // Each change is applied to fresh defaults, so a field left out of the comparison shows up by
    // its index in the list.
    for (size_t i = 0; i < changes.size(); ++i) {
        IQAdjustParams q;
        changes[i](q);
        EXPECT_FALSE(q.isDefault()) << "field " << i;
        IQAdjustParams copy;
        copy = q;
        EXPECT_EQ(copy, q) << "field " << i;
        // Self-assignment must leave the values intact.
        copy = copy;
        EXPECT_EQ(copy, q) << "field " << i;
    }
}

TEST(AdjustEngine, DefaultsChangeNoByte)
{
    const fxtest::Bgr src = sample(2);
    const fxtest::Bgr out = applied(IQAdjustParams(), src);
    // Compares padding bytes as well, unlike firstDifference below.
    EXPECT_EQ(out.pixels, src.pixels);
    // Values a step ignores: a white filter whatever its opacity and flag, the
    // reference white, modes outside 1..3, blurs of fewer than two levels.
    std::vector<IQAdjustParams> inert(7);
    inert[0].filterOpacity = 100;
    inert[0].filterFlag = false;
    // A coloured filter with opacity 0 also leaves the image as it was.
    inert[1].filterB = 10;
    inert[1].filterOpacity = 0;
    inert[2].mode = 4;
    inert[3].mode = -1;
    // Blur amounts turn into levels by x 0.07, truncated: 1 gives 0 levels, and 28 gives 1.96, so
    // 1 level.
    inert[4].blur = 1;
    inert[5].blur = 28;
    // This field makes isDefault() false, yet no step acts on it.
    inert[6].reserved = 7;
    for (size_t i = 0; i < inert.size(); ++i)
        EXPECT_EQ(fxtest::firstDifference(src, applied(inert[i], src), "inert"), "") << "case " << i;
}

TEST(AdjustEngine, EachStepRunsItsKernel)
{
    // Declared before the cases because some of their lambdas hold a reference to it.
    Kernels k;
    struct Case
    {
        std::string name;
        std::function<void(IQAdjustParams &)> set;
        std::function<void(fxtest::Bgr &)> direct;
    };
    const std::vector<Case> cases = {
        {"vibrance", [](IQAdjustParams &p) { p.vibrance = 60; },
         [](fxtest::Bgr &i) {
             IQAdjustEngine::vibrance(i.data(), i.data(), i.width, i.height, i.stride, 60);
         }},
        {"contrast", [](IQAdjustParams &p) { p.contrast = -35; },
         [](fxtest::Bgr &i) { fx_contrast_saturation(i.data(), i.width, i.height, i.stride, -35, 0); }},
        {"saturation", [](IQAdjustParams &p) { p.saturation = 45; },
         [](fxtest::Bgr &i) { fx_contrast_saturation(i.data(), i.width, i.height, i.stride, 0, 45); }},
        {"exposure", [](IQAdjustParams &p) { p.exposure = 40; }, [&](fxtest::Bgr &i) { k.exposure(i, 40); }},
        // Sharpening alone: the tone context is made, and no exposure is applied.
        {"sharpness", [](IQAdjustParams &p) { p.sharpness = 70; },
         [](fxtest::Bgr &i) { fx_sharpen(i.data(), i.width, i.height, i.stride, 70); }},
        {"gamma", [](IQAdjustParams &p) { p.gamma = 40; },
         [](fxtest::Bgr &i) {
             IQAdjustEngine::gamma(i.data(), i.data(), i.width, i.height, i.stride,
                                   2.55f); // 60 / 120 x 4.9 + 0.1
         }},
        // Tint 0 is not neutral: with 5000 K the white balance runs.
        {"tint 0", [](IQAdjustParams &p) { p.tint = 0; },
         [&](fxtest::Bgr &i) { k.whiteBalance(i, 5000, 0); }},
        {"temperature", [](IQAdjustParams &p) { p.temperature = 3200; },
         [&](fxtest::Bgr &i) { k.whiteBalance(i, 3200, 10); }},
        {"preset", [](IQAdjustParams &p) { p.mode = 1; },
         [](fxtest::Bgr &i) { fx_color_preset(i.data(), i.width, i.height, i.stride); }},
        {"greyscale", [](IQAdjustParams &p) { p.mode = 2; },
         [](fxtest::Bgr &i) { fx_grayscale(i.data(), i.width, i.height, i.stride); }},
        {"sepia", [](IQAdjustParams &p) { p.mode = 3; },
         [](fxtest::Bgr &i) { IQAdjustEngine::sepia(i.data(), i.width, i.height, i.stride); }},
        // Fields B, G, R go to the kernel's r, g, b arguments as R, G, B.
        {"filter",
         [](IQAdjustParams &p) { p.filterB = 30, p.filterG = 140, p.filterR = 250, p.filterOpacity = 70; },
         [](fxtest::Bgr &i) { fx_color_filter(i.data(), i.width, i.height, i.stride, 250, 140, 30, 70, 1); }},
        {"filter, luminance too",
         [](IQAdjustParams &p) { p.filterB = 200, p.filterG = 60, p.filterFlag = false; },
         [](fxtest::Bgr &i) { fx_color_filter(i.data(), i.width, i.height, i.stride, 255, 60, 200, 50, 0); }},
        {"blur 29", [](IQAdjustParams &p) { p.blur = 29; }, [](fxtest::Bgr &i) { Kernels::blur(i, 2); }},
        // Either side of 3 levels: 42 x 0.07 = 2.94, 43 x 0.07 = 3.01.
        {"blur 42", [](IQAdjustParams &p) { p.blur = 42; }, [](fxtest::Bgr &i) { Kernels::blur(i, 2); }},
        {"blur 43", [](IQAdjustParams &p) { p.blur = 43; }, [](fxtest::Bgr &i) { Kernels::blur(i, 3); }},
        {"blur 100", [](IQAdjustParams &p) { p.blur = 100; }, [](fxtest::Bgr &i) { Kernels::blur(i, 7); }},
        {"vignetting", [](IQAdjustParams &p) { p.vignetting = 55; },
         [](fxtest::Bgr &i) { fx_vignette(i.data(), i.width, i.height, i.stride, 55); }},
    };
    // One padding byte makes the stride 481, so a step that assumes packed rows drifts sideways
    // and fails.
    const fxtest::Bgr src = sample(1);
    for (const Case &c : cases) {
        IQAdjustParams p;
        c.set(p);
        fxtest::Bgr expected = src;
        c.direct(expected);
        // Guards against an empty test: if the kernel left this image alone, an engine that
        // skipped the step would pass as well.
        EXPECT_NE(expected.pixels, src.pixels) << c.name << " changes nothing here";
        // The case name goes into the file name, so the saved images of several failing steps do
        // not overwrite each other.
        EXPECT_EQ(
            fxtest::firstDifference(expected, applied(p, src), QString::fromStdString("step-" + c.name)), "")
            << c.name;
    }
}

// Every parameter away from its default (mode 3 for the steps in the middle).
IQAdjustParams everything()
{
    IQAdjustParams p;
    p.vibrance = 35;
    p.contrast = 20;
    p.saturation = -15;
    p.exposure = -25;
    p.sharpness = 40;
    p.gamma = 10;
    p.temperature = 7000;
    p.tint = -20;
    p.mode = 3;
    p.filterB = 40;
    p.filterG = 160;
    // Red stays at 255; blue and green are enough to make the filter run.
    p.filterR = 255;
    p.filterOpacity = 35;
    p.blur = 45;
    p.vignetting = 30;
    return p;
}

// Runs the expected chain by hand with the numbers from everything(). The steps round and clamp,
// so swapping two of them generally changes bytes; a change to everything() must be repeated here.
TEST(AdjustEngine, StepsRunInTheirOrder)
{
    Kernels k;
    const fxtest::Bgr src = sample();
    fxtest::Bgr expected = src;
    // Stays valid through the whole chain, since the helpers taking the image also write in place
    // and do not reallocate it.
    uint8_t *d = expected.data();
    const int w = expected.width, h = expected.height, s = expected.stride;
    IQAdjustEngine::vibrance(d, d, w, h, s, 35);
    fx_contrast_saturation(d, w, h, s, 20, -15);
    k.exposure(expected, -25);
    fx_sharpen(d, w, h, s, 40);
    IQAdjustEngine::gamma(d, d, w, h, s, 1.325f); // (10 + 20) / 120 x 4.9 + 0.1
    k.whiteBalance(expected, 7000, -20);
    IQAdjustEngine::sepia(d, w, h, s);
    // The kernel takes red, green, blue, so the fields 40, 160, 255 for B, G, R appear in reverse.
    fx_color_filter(d, w, h, s, 255, 160, 40, 35, 1);
    Kernels::blur(expected, 3); // 45 x 0.07 = 3.15
    fx_vignette(d, w, h, s, 30);
    EXPECT_EQ(fxtest::firstDifference(expected, applied(everything(), src), "order"), "");
}

TEST(AdjustEngine, RunsAreRepeatable)
{
    // The same engine twice and a second engine: the same bytes, since no step keeps
    // image-dependent state.
    const fxtest::Bgr src = sample();
    IQAdjustEngine engine(src.width, src.height);
    engine.setParams(everything());
    // Both copies are made before the first run, so the second run starts from the source and not
    // from an adjusted image.
    fxtest::Bgr first = src, second = src;
    engine.apply(first.data(), first.width, first.height, first.stride);
    engine.apply(second.data(), second.width, second.height, second.stride);
    EXPECT_EQ(first.pixels, second.pixels);
    // A second engine built from the same parameters must agree too, which shows the first run
    // left nothing behind that the result depends on.
    EXPECT_EQ(applied(everything(), src).pixels, first.pixels);
}

TEST(AdjustEngine, BlurScratchFollowsTheImage)
{
    // Made for 8 x 8, given 160 x 120: the scratch copy grows instead of overflowing.
    const fxtest::Bgr src = sample(3);
    IQAdjustEngine engine(8, 8);
    IQAdjustParams p;
    p.blur = 80;
    engine.setParams(p);
    fxtest::Bgr out = src;
    EXPECT_EQ(engine.apply(out.data(), out.width, out.height, out.stride), 1);
    fxtest::Bgr expected = src;
    // 80 x 0.07 = 5.6, truncated to 5 levels.
    Kernels::blur(expected, 5);
    EXPECT_EQ(fxtest::firstDifference(expected, out, "scratch"), "");
    // A smaller image afterwards reuses the larger copy.
    fxtest::Bgr small = fxtest::pattern(20, 10);
    // The small image has its own width and stride, so leftovers from the larger one or a stale
    // row length would show in the bytes.
    fxtest::Bgr smallExpected = small;
    Kernels::blur(smallExpected, 5);
    EXPECT_EQ(engine.apply(small.data(), 20, 10, small.stride), 1);
    EXPECT_EQ(small.pixels, smallExpected.pixels);
}

TEST(AdjustEngine, IgnoresEmptyBuffers)
{
    IQAdjustEngine engine(4, 4);
    // With every kind of step switched on, one that ran in spite of the empty size would have
    // something to change.
    engine.setParams(everything());
    // Empty input returns 1, the same as a normal run, so callers cannot tell the two apart by the
    // result.
    EXPECT_EQ(engine.apply(nullptr, 4, 4, 12), 1);
    fxtest::Bgr img = fxtest::pattern(4, 4);
    const fxtest::Bgr src = img;
    EXPECT_EQ(engine.apply(img.data(), 0, 4, 12), 1);
    EXPECT_EQ(engine.apply(img.data(), 4, -1, 12), 1);
    EXPECT_EQ(img.pixels, src.pixels);
    // The ahead-of-time tone context changes nothing in the results.
    EXPECT_EQ(engine.prepareToneContext(img.data(), 4, 4, 12), 0);
    // Preparing a second time is allowed and returns 0 again.
    EXPECT_EQ(engine.prepareToneContext(img.data(), 4, 4, 12), 0);
    fxtest::Bgr a = sample(), b = sample();
    IQAdjustEngine prepared(a.width, a.height);
    // Prepared before the parameters are set, then compared with an engine that was not prepared.
    prepared.prepareToneContext(a.data(), a.width, a.height, a.stride);
    prepared.setParams(everything());
    prepared.apply(a.data(), a.width, a.height, a.stride);
    EXPECT_EQ(a.pixels, applied(everything(), b).pixels);
}

TEST(AdjustEngine, Vibrance)
{
    struct Case
    {
        int value;
        std::array<int, 3> in, out; // B, G, R
    };
    // The first row's figures fit c + ((m - c) x f >> 14), where m is the largest channel: blue is
    // 100 + (100 x -6400 >> 14) = 100 - 40 = 60. The shift rounds down, so the opposite value adds
    // only 39 and gives 139. The largest channel itself never moves.
    const Case cases[] = {
        // k = -128, m = 200, luma 150, f = -6400: the smaller channels fall.
        {100, {100, 150, 200}, {60, 130, 200}},   {150, {100, 150, 200}, {60, 130, 200}}, // clamped to 100
        {-100, {100, 150, 200}, {139, 169, 200}}, {0, {100, 150, 200}, {100, 150, 200}},
        {100, {90, 90, 90}, {90, 90, 90}},    // grey: m equals the luma
        {100, {0, 255, 10}, {0, 255, 0}},     // clamped at 0
        {-100, {0, 255, 0}, {255, 255, 255}}, // f = 128 x 128 lifts them all the way
    };
    for (const Case &c : cases) {
        fxtest::Bgr img = fxtest::pixel(c.in[0], c.in[1], c.in[2]);
        IQAdjustEngine::vibrance(img.data(), img.data(), 1, 1, 3, c.value);
        EXPECT_EQ((std::array<int, 3>{img.at(0, 0)[0], img.at(0, 0)[1], img.at(0, 0)[2]}), c.out)
            << c.value << " on " << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
    // Source and destination apart; rows checked by stride / width.
    const fxtest::Bgr src = fxtest::pattern(10, 4, 2);
    fxtest::Bgr dst(10, 4, 2);
    // Output written to a separate buffer must match an in-place run, so a pixel's result may not
    // depend on pixels already written.
    IQAdjustEngine::vibrance(src.pixels.data(), dst.data(), 10, 4, src.stride, 50);
    fxtest::Bgr inPlace = src;
    IQAdjustEngine::vibrance(inPlace.data(), inPlace.data(), 10, 4, src.stride, 50);
    EXPECT_EQ(fxtest::firstDifference(inPlace, dst, "vibrance"), "");
    EXPECT_NE(inPlace.pixels, src.pixels);
    fxtest::Bgr wide = fxtest::pattern(10, 4, 10); // stride 40 = 4 x width
    const fxtest::Bgr wideSrc = wide;
    // 40 / 10 is 4 and the image is left alone, while the stride of 32 above gives 3 and is
    // processed. Padding must therefore stay below the width wherever a test expects vibrance to
    // act.
    IQAdjustEngine::vibrance(wide.data(), wide.data(), 10, 4, wide.stride, 50);
    EXPECT_EQ(wide.pixels, wideSrc.pixels);
}

TEST(AdjustEngine, GammaSepiaAndHelpers)
{
    struct Exponent
    {
        int gamma;
        float e;
    };
    // The exponent is (gamma + 20) / 120 x 4.9 + 0.1, so -20 gives the lowest value here, 0.1, and
    // 100 gives 5. Gamma 0 gives 0.91667 and not 1, so it is not the identity curve.
    for (const Exponent &c : {Exponent{0, 0.91667f}, Exponent{100, 5.0f}, Exponent{-20, 0.1f}})
        EXPECT_NEAR(IQAdjustEngine::gammaExponent(c.gamma), c.e, 1e-5) << c.gamma;

    // Table entries through one row of every byte value.
    fxtest::Bgr ramp(256, 1);
    for (int i = 0; i < 256; ++i)
        ramp.set(i, 0, i, i, i);
    // Pixel i of the ramp holds the value i, so reading pixel i of the result gives entry i of the
    // table.
    auto through = [&](float e) {
        fxtest::Bgr out(256, 1);
        IQAdjustEngine::gamma(ramp.pixels.data(), out.data(), 256, 1, ramp.stride, e);
        return out;
    };
    EXPECT_EQ(through(1.0f).pixels, ramp.pixels);
    // The figures fit ((i + 0.5) / 256) ^ e x 256 - 0.5, truncated: for i = 128 and e = 2 that is
    // 64.5 - 0.5 = 64. For 255 it is 255.0 - 0.5 = 254.5, so white drops to 254.
    EXPECT_EQ(through(2.0f).at(128, 0)[0], 64);
    EXPECT_EQ(through(2.0f).at(255, 0)[0], 254);
    EXPECT_EQ(through(0.5f).at(64, 0)[1], 127); // 128.499 - 0.5 truncates
    // Exponents of 0 or less saturate instead of wrapping past 255.
    EXPECT_EQ(through(0.0f).pixels, std::vector<uint8_t>(768, 255));
    EXPECT_EQ(through(-1.0f).pixels, std::vector<uint8_t>(768, 255));

    fxtest::Bgr img(2, 1);
    img.set(0, 0, 10, 20, 30);
    img.set(1, 0, 255, 255, 255);
    IQAdjustEngine::sepia(img.data(), 2, 1, img.stride);
    // The results fit the common sepia weights, truncated: red is 0.393 x 30 + 0.769 x 20 + 0.189
    // x 10 = 29.06, so 29.
    EXPECT_EQ((std::vector<int>{img.at(0, 0)[0], img.at(0, 0)[1], img.at(0, 0)[2]}),
              (std::vector<int>{20, 25, 29}));
    // For white, green and red go past 255 and clamp, while blue is 0.937 x 255 = 238.9, so 238.
    EXPECT_EQ((std::vector<int>{img.at(1, 0)[0], img.at(1, 0)[1], img.at(1, 0)[2]}),
              (std::vector<int>{238, 255, 255}));

    struct Levels
    {
        int blur, levels;
    };
    // The pairs sit on either side of a step, as the product with 0.07 is truncated and not
    // rounded: 14 gives 0.98 and so 0, 15 gives 1.05 and so 1, and 57 gives 3.99 and so 3.
    for (const Levels &c : {Levels{0, 0}, Levels{1, 0}, Levels{14, 0}, Levels{15, 1}, Levels{28, 1},
                            Levels{29, 2}, Levels{57, 3}, Levels{100, 7}})
        EXPECT_EQ(IQAdjustEngine::blurLevels(c.blur), c.levels) << c.blur;

    // The first argument weighs the second: 0.25 x 8 + 0.75 x 4 = 5.
    EXPECT_FLOAT_EQ(IQAdjustEngine::blend(0.25f, 8.0f, 4.0f), 5.0f);
    fx_srand(3);
    const float first = IQAdjustEngine::randomFactor();
    // The same seed again must give the same factor, which ties randomFactor to the fx_srand
    // generator.
    fx_srand(3);
    EXPECT_EQ(IQAdjustEngine::randomFactor(), first);
    // Both ends of the range are accepted; the draws continue from the seed above, so they are the
    // same on each run.
    for (int i = 0; i < 200; ++i) {
        const float f = IQAdjustEngine::randomFactor();
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.0f);
    }
}

} // namespace
