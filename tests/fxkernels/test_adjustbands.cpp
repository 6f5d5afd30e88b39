// The Adjust engine, sharpening and vignetting run in row bands on several threads; their
// bytes must be those of the former one-pass, one-thread chain kept below as reference.
#include "iqadjustengine.h"

#include "fx_color.h"
#include "fx_radial.h"
#include "fx_tone.h"
#include "fx_whitebalance.h"
#include "fxtest.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The luminance unsharp mask as one pass over the image.
void referenceSharpenInPlace(uint8_t *bgr, int width, int height, int stride, int amount)
{
    // The 5 x 5 kernel needs two neighbours on every side, so an image under five pixels in either
    // direction has no pixel to sharpen.
    if (amount == 0 || width < 5 || height < 5)
        return;
    const size_t w = size_t(width);
    std::vector<uint8_t> luma(w * size_t(height));
    // A ring of five horizontally smoothed rows; image row y lives in slot y % 5.
    std::vector<uint8_t> rows(5 * w);
    for (int y = 0; y < height; ++y) {
        const uint8_t *p = bgr + ptrdiff_t(y) * stride;
        // The B, G, R weights add up to 1024, so the shift by 10 maps white to exactly 255. The
        // luma is taken before any pixel changes, so sharpened pixels never feed into their
        // neighbours.
        for (int x = 0; x < width; ++x, p += 3)
            luma[size_t(y) * w + size_t(x)] = uint8_t((117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10);
    }
    const auto smooth = [&](int y) {
        const uint8_t *l = luma.data() + size_t(y) * w;
        uint8_t *h = rows.data() + size_t(y % 5) * w;
        // Weights 1, 4, 6, 4, 1 add up to 16, hence the shift by 4. The two columns at each edge
        // stay unset and are not read below.
        for (int x = 2; x < width - 2; ++x)
            h[x] = uint8_t((l[x - 2] + 4 * l[x - 1] + 6 * l[x] + 4 * l[x + 1] + l[x + 2]) >> 4);
    };
    const auto smoothed = [&](int y) { return rows.data() + size_t(y % 5) * w; };
    // Rows 0 to 3 are primed here; the main loop adds row y + 2 first, so at y = 2 the ring holds
    // rows 0 to 4.
    for (int y = 0; y < 4; ++y)
        smooth(y);
    // Integer division makes steps: amounts 1 to 24 give 4, 25 gives 3, 99 gives 1 and 100 gives
    // 0.
    const int threshold = 4 - amount / 25;
    const int scale = amount * 10;
    for (int y = 2; y < height - 2; ++y) {
        // Overwrites the slot of row y - 3, which the vertical pass no longer needs. Doing this
        // after the inner loop would blur with a stale row.
        smooth(y + 2);
        const uint8_t *l = luma.data() + size_t(y) * w;
        uint8_t *p = bgr + ptrdiff_t(y) * stride;
        for (int x = 2; x < width - 2; ++x) {
            const int blur = (smoothed(y - 2)[x] + 4 * smoothed(y - 1)[x] + 6 * smoothed(y)[x] +
                              4 * smoothed(y + 1)[x] + smoothed(y + 2)[x]) >>
                             4;
            const int d = l[x] - blur;
            if (d > threshold || -d > threshold) {
                // The shift rounds down, so the two signs are not symmetric: at amount 100, d = 5
                // gives 5000 >> 8 = 19 and d = -5 gives -20. One offset goes to all three
                // channels, which keeps their differences until one of them clamps.
                const int m = (d * scale) >> 8;
                for (int c = 0; c < 3; ++c)
                    p[3 * x + c] = uint8_t(std::clamp(p[3 * x + c] + m, 0, 255));
            }
        }
    }
}

// Vignetting as one pass over the image.
void referenceVignette(uint8_t *bgr, int width, int height, int stride, int amount)
{
    if (amount == 0)
        return;
    const int64_t cx = (width + 1) >> 1;
    const int64_t cy = (height + 1) >> 1;
    // Squared distance from the centre to pixel (0, 0), the farthest one, so no pixel can index
    // past the end of the gain table.
    const int64_t r2 = cx * cx + cy * cy;
    int log2 = 0;
    while ((uint64_t(1) << (log2 + 1)) <= uint64_t(r2))
        ++log2;
    // Keeps the table to at most 4096 entries. For 301 x 517, r2 = 151 x 151 + 259 x 259 = 89882,
    // log2 is 16 and shift is 5, which gives 2808 + 1 entries.
    const int shift = std::max(0, log2 - 11);
    std::vector<uint16_t> gain(size_t(r2 >> shift) + 1);
    const double step = double(int64_t(1) << shift);
    for (size_t t = 0; t < gain.size(); ++t) {
        // The gain is fixed point with 1024 as 1.0. At amount 50 the corner gets 4 to the power
        // -1, stored as 256; a negative amount gives gains above 1024, capped to fit 16 bits.
        const double g = std::pow(4.0, (double(t) * step / double(r2)) * (-0.02 * amount)) * 1024 + 0.5;
        gain[t] = uint16_t(int(std::min(g, 65535.0)));
    }
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bgr + ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint32_t g = gain[size_t(((x - cx) * (x - cx) + (y - cy) * (y - cy)) >> shift)];
            for (int c = 0; c < 3; ++c) {
                uint32_t v = (p[c] * g) >> 10;
                // Only a negative amount brightens, so only then can the product exceed 255 and
                // wrap when stored. Positive amounts have gains of at most 1024.
                if (amount < 0)
                    v = std::min<uint32_t>(v, 255);
                p[c] = uint8_t(v);
            }
        }
    }
}

// The engine's steps one after the other, each over the whole image on one thread.
void referenceApply(const IQAdjustParams &p, fxtest::Bgr &img)
{
    uint8_t *bgr = img.data();
    const int width = img.width;
    const int height = img.height;
    const int stride = img.stride;
    // A view of the same pixels as bgr, so the steps taking a pointer and those taking an image
    // work on one buffer in turn.
    const fx_image image = img.image();
    fx_tone_context *tone = nullptr;
    fx_wb_context *wb = nullptr;
    ASSERT_EQ(fx_tone_create(&tone), FX_OK);
    ASSERT_EQ(fx_wb_create(&wb), FX_OK);
    if (p.vibrance != 0)
        IQAdjustEngine::vibrance(bgr, bgr, width, height, stride, p.vibrance);
    if (p.contrast != 0 || p.saturation != 0)
        fx_contrast_saturation(bgr, width, height, stride, p.contrast, p.saturation);
    if (p.exposure != 0)
        fx_exposure(tone, p.exposure, &image);
    // Called without a test because it returns at once for amount 0; the vignette below does the
    // same.
    referenceSharpenInPlace(bgr, width, height, stride, p.sharpness);
    if (p.gamma != 0)
        IQAdjustEngine::gamma(bgr, bgr, width, height, stride, IQAdjustEngine::gammaExponent(p.gamma));
    // The neutral values are 5000 and 10, not zero.
    if (p.temperature != 5000 || p.tint != 10) {
        const fx_wb_params params{FX_WB_CUSTOM, p.temperature, p.tint};
        fx_white_balance(wb, &params, &image);
    }
    if (p.mode == 1)
        fx_color_preset(bgr, width, height, stride);
    else if (p.mode == 2)
        fx_grayscale(bgr, width, height, stride);
    else if (p.mode == 3)
        IQAdjustEngine::sepia(bgr, width, height, stride);
    if (p.filterR != 255 || p.filterB != 255 || p.filterG != 255)
        fx_color_filter(bgr, width, height, stride, uint8_t(p.filterR), uint8_t(p.filterG), uint8_t(p.filterB),
                        p.filterOpacity, p.filterFlag ? 1 : 0);
    if (p.blur > 0) {
        // The blur reads its source while writing the result, so it gets an unchanged copy.
        const std::vector<uint8_t> copy(img.pixels);
        fx_blur(copy.data(), width, height, stride, bgr, IQAdjustEngine::blurLevels(p.blur), 50);
    }
    referenceVignette(bgr, width, height, stride, p.vignetting);
    fx_tone_destroy(tone);
    fx_wb_destroy(wb);
}

// Grain over colour ramps, with flat patches where the sharpening threshold matters.
fxtest::Bgr pattern(int width, int height, int padding)
{
    fxtest::Bgr img(width, height, padding);
    // The fixed seed makes the pattern the same on every run, so a failure can be reproduced.
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top four bits give a grain of -8 to 7; the low bits of such a generator repeat
            // after short periods.
            const int grain = int(state >> 28) - 8;
            // Blocks of 37 x 29 pixels, flat along every third diagonal. Neither side divides the
            // usual band heights or widths evenly, so block edges fall at varied places.
            const bool flat = ((x / 37) + (y / 29)) % 3 == 0;
            const int b = flat ? 90 : (x * 255) / width + grain;
            const int g = flat ? 140 : (y * 255) / height - grain;
            const int r = flat ? 200 : ((x + y) * 127) / (width + height) + 2 * grain + 64;
            img.set(x, y, std::clamp(b, 0, 255), std::clamp(g, 0, 255), std::clamp(r, 0, 255));
        }
    return img;
}

struct BandCase
{
    const char *name;
    IQAdjustParams params;
};

// Each case starts from default parameters, so all but the last isolate one kernel and a failure
// names the step at fault. The last one runs the whole chain, where an error in one step reaches
// the next.
std::vector<BandCase> bandCases()
{
    std::vector<BandCase> cases;
    const auto add = [&cases](const char *name, auto change) {
        IQAdjustParams p;
        change(p);
        cases.push_back({name, p});
    };
    add("vibrance", [](IQAdjustParams &p) { p.vibrance = 70; });
    add("contrast and saturation", [](IQAdjustParams &p) {
        p.contrast = -40;
        p.saturation = 55;
    });
    add("exposure up", [](IQAdjustParams &p) { p.exposure = 60; });
    add("exposure down", [](IQAdjustParams &p) { p.exposure = -85; });
    add("sharpness", [](IQAdjustParams &p) { p.sharpness = 100; });
    add("gamma", [](IQAdjustParams &p) { p.gamma = 35; });
    add("white balance", [](IQAdjustParams &p) {
        p.temperature = 8200;
        p.tint = -60;
    });
    add("preset", [](IQAdjustParams &p) { p.mode = 1; });
    add("greyscale", [](IQAdjustParams &p) { p.mode = 2; });
    add("sepia", [](IQAdjustParams &p) { p.mode = 3; });
    add("colour filter", [](IQAdjustParams &p) {
        p.filterR = 30;
        p.filterG = 200;
        // Blue keeps its default of 255; one channel below that is enough to run the filter.
        p.filterOpacity = 70;
    });
    add("blur", [](IQAdjustParams &p) { p.blur = 60; });
    add("vignetting", [](IQAdjustParams &p) { p.vignetting = 80; });
    add("every step", [](IQAdjustParams &p) {
        p.vibrance = -30;
        p.contrast = 25;
        p.saturation = -20;
        p.exposure = 40;
        p.sharpness = 65;
        p.gamma = -10;
        p.temperature = 3500;
        p.tint = 45;
        p.mode = 3;
        p.filterB = 120;
        p.filterOpacity = 40;
        p.filterFlag = false;
        p.blur = 30;
        p.vignetting = 50;
    });
    return cases;
}

// Sets OpenCV's process-wide thread count for one scope and puts the earlier value back, so later
// tests are unaffected even when a check fails.
class ThreadCount
{
public:
    explicit ThreadCount(int threads) : m_saved(cv::getNumThreads()) { cv::setNumThreads(threads); }
    ~ThreadCount() { cv::setNumThreads(m_saved); }

private:
    int m_saved;
};

} // namespace

TEST(AdjustBands, EveryStepGivesTheOnePassBytesOnAnyThreadCount)
{
    // Heights that leave a short last band, a padded stride and a tall image of many bands.
    const struct
    {
        int width, height, padding;
    } sizes[] = {{97, 7, 0}, {259, 203, 5}, {640, 1031, 0}};
    for (const auto &size : sizes) {
        const fxtest::Bgr source = pattern(size.width, size.height, size.padding);
        for (const BandCase &c : bandCases()) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            // The reference is computed once per case and serves both thread counts.
            fxtest::Bgr expected = source;
            referenceApply(c.params, expected);
            for (const int threads : {1, 8}) {
                ThreadCount count(threads);
                fxtest::Bgr actual = source;
                // A new engine for each run, so nothing carries over from the previous thread
                // count.
                IQAdjustEngine engine(actual.width, actual.height);
                engine.setParams(c.params);
                engine.apply(actual.data(), actual.width, actual.height, actual.stride);
                // Compares the whole buffers, so a write into the row padding fails too.
                EXPECT_TRUE(actual.pixels == expected.pixels) << threads << " threads";
            }
        }
    }
}

TEST(AdjustBands, SharpenAndVignetteAloneGiveTheOnePassBytes)
{
    ThreadCount count(8);
    const fxtest::Bgr source = pattern(301, 517, 3);
    // Both sides of a threshold step (24 and 25), the weakest amount, and the top two, whose
    // thresholds are 1 and 0.
    for (const int amount : {1, 24, 25, 99, 100}) {
        fxtest::Bgr expected = source;
        referenceSharpenInPlace(expected.data(), expected.width, expected.height, expected.stride, amount);
        fxtest::Bgr actual = source;
        EXPECT_EQ(fx_sharpen(actual.data(), actual.width, actual.height, actual.stride, amount), FX_OK);
        EXPECT_TRUE(actual.pixels == expected.pixels) << "sharpen " << amount;
    }
    // -60 brightens and so reaches the clamp at 255; 1 and 100 are the weakest and a strong
    // darkening.
    for (const int amount : {-60, 1, 100}) {
        fxtest::Bgr expected = source;
        referenceVignette(expected.data(), expected.width, expected.height, expected.stride, amount);
        fxtest::Bgr actual = source;
        fx_vignette(actual.data(), actual.width, actual.height, actual.stride, amount);
        EXPECT_TRUE(actual.pixels == expected.pixels) << "vignette " << amount;
    }
}
