// A face larger than a band: the row bands of a region give what one window over the
// whole region gives, however the rows are split, in place or into another image.

#include "fb_soften.h"
#include "fb_softenplan.h"
#include "fb_softenregion.h"
#include "softenfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace seams {

using softenfx::Face;
using softenfx::recordBytes;

// The runs work in place, so each starts by putting the saved bytes back. Those hold 2 · width
// bytes per row without padding, while the image steps by its own pitch.
void restore(const fb_image &im, const std::vector<uint8_t> &bytes)
{
    for (int y = 0; y < im.height; ++y)
        std::memcpy(im.data + ptrdiff_t(y) * im.pitch[0], bytes.data() + size_t(y) * 2 * im.width,
                    size_t(2 * im.width));
}

// Broad shading over the skin, as a lit face has: the coarse pyramid levels carry it.
void shade(const fb_image &im)
{
    // One sine per column and one cosine per row, so the pixel loop needs no trigonometry.
    std::vector<double> across(size_t(im.width)), down(size_t(im.height));
    for (int x = 0; x < im.width; ++x)
        across[size_t(x)] = std::sin(x / 310.0);
    for (int y = 0; y < im.height; ++y)
        down[size_t(y)] = std::cos(y / 270.0);
    for (int y = 0; y < im.height; ++y) {
        uint8_t *row = im.data + ptrdiff_t(y) * im.pitch[0];
        for (int x = 0; x < im.width; ++x) {
            // Only the even bytes, the luma, are shaded. The sum is an int so that it can leave
            // 0..255 before the clamp. At x = 487, y = 0 the sine and cosine are about 1 and the
            // rise is 25 + 1.948, rounded to 27.
            const int v =
                row[2 * x] + int(std::lround(25 * across[size_t(x)] * down[size_t(y)] + 0.004 * (x - y)));
            row[2 * x] = uint8_t(std::clamp(v, 0, 255));
        }
    }
}

struct Picture
{
    int width, height, scale;
    int cx, cy, rx, ry; // the face's ellipse in mask cells
};

// 24 megapixels with a face of 2944 × 3712 pixels (six bands), and a smaller picture.
constexpr Picture kCamera{6000, 4000, 32, 94, 62, 46, 58};
// The ellipse is 2 · 45 · 16 = 1440 by 2 · 50 · 16 = 1600 pixels.
constexpr Picture kSmall{2400, 1800, 16, 75, 56, 45, 50};

// A large face with its region view and plan, as the mask pass makes them.
struct Scene
{
    Picture picture;
    Face face;
    fb_soften_plan plan{};
    // A copy of the mask record with a narrower rectangle; its cells still belong to the face.
    fb_mask view{};
    std::vector<fb_rect> bands;
    // The shaded picture before any softening: the runs start from it, and the tests measure
    // change against it.
    std::vector<uint8_t> input;

    Scene(const Picture &p, int soften, int whiten) : picture(p), face(p.width, p.height, p.scale, 7)
    {
        shade(face.image().record());
        softenfx::drawFace(face.mask(), p.cx, p.cy, p.rx, p.ry);
        const fb_mask &mask = face.mask();
        // The edges start crossed, so the first marked cell sets all four. Right and bottom are
        // exclusive, hence the + 1 below. A mask without a marked cell would leave them crossed.
        int l = mask.width, t = mask.height, r = 0, b = 0;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (mask.data[ptrdiff_t(y) * mask.pitch + x]) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x + 1);
                    b = std::max(b, y + 1);
                }
        view = mask;
        // The clamps keep the one-cell margin inside the mask when the face touches its border.
        view.left = std::max(0, l - 1);
        view.top = std::max(0, t - 1);
        view.right = std::min(mask.width, r + 1);
        view.bottom = std::min(mask.height, b + 1);
        // The cast comes first so that the whole product is 64 bits wide. A view of 94 × 118 cells
        // at scale 32 is 11358208 pixels, between the 8388864 and 33554495 that the plan test
        // lists with 6 levels.
        const int64_t area = int64_t(p.scale) * p.scale * (view.right - view.left) * (view.bottom - view.top);
        const int L = fb_soften_level_count(area);
        fb_soften_params(&plan, L, soften, FB_SOFTEN_MODE);
        plan.whitenAmount = fb_whiten_amount(whiten);
        plan.lumaLevels = L;
        plan.chromaLevels = L - 1;
        // Room for one band per row, the most that a split into whole rows can need; the second
        // resize cuts the list to the count returned.
        bands.resize(size_t(view.bottom - view.top));
        const fb_image &im = image();
        bands.resize(size_t(fb_soften_band_rects(&view, p.scale, &plan, im.format, im.width, im.height,
                                                 bands.data(), int(bands.size()))));
        input = recordBytes(im);
    }

    const fb_image &image() { return face.image().record(); }

    // The bands' union: the one window.
    fb_mask oneWindow() const
    {
        fb_mask one = view;
        one.top = bands.front().top;
        one.bottom = bands.back().bottom;
        // Left starts at the view's right edge and right at its left, so the first band replaces
        // both. The band list must not be empty, as front and back are read before the loop.
        one.left = view.right;
        one.right = view.left;
        for (const fb_rect &r : bands) {
            one.left = std::min(one.left, r.left);
            one.right = std::max(one.right, r.right);
        }
        return one;
    }

    // Passes no rectangles: fb_soften_bands gets the view and the plan, with one image as source
    // and destination.
    std::vector<uint8_t> inBands()
    {
        restore(image(), input);
        fb_image im = image();
        EXPECT_EQ(fb_soften_bands(nullptr, &im, &view, picture.scale, &plan, &im), 0);
        return recordBytes(im);
    }

    // The reference result: a single fb_soften_band call over the union, so there is no seam in
    // it.
    std::vector<uint8_t> inOneWindow()
    {
        restore(image(), input);
        fb_image im = image();
        const fb_mask one = oneWindow();
        EXPECT_EQ(fb_soften_band(nullptr, &im, &im, &one, picture.scale, 0, &plan), 0);
        return recordBytes(im);
    }

    std::vector<uint8_t> inSplit(const std::vector<fb_rect> &split)
    {
        restore(image(), input);
        fb_image im = image();
        EXPECT_EQ(
            fb_soften_region(nullptr, &im, &im, &view, split.data(), int(split.size()), picture.scale, &plan),
            0);
        return recordBytes(im);
    }
};

// The largest difference, and where it first reaches it.
std::string compare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width, int *worst)
{
    *worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(int(a[i]) - int(b[i]));
        // A strict comparison keeps the first place where the largest difference occurs.
        if (d > *worst) {
            *worst = d;
            at = i;
        }
    }
    // At width 6000, byte 24003 lies in row 24003 / 12000 = 2, pixel 3 / 2 = 1, and is odd, so
    // chroma.
    const size_t row = at / (2 * size_t(width)), column = at % (2 * size_t(width)) / 2;
    return "worst " + std::to_string(*worst) + " at pixel " + std::to_string(column) + ", " +
           std::to_string(row) + (at % 2 ? " (chroma)" : " (luma)");
}

// Counts bytes, so a pixel whose luma and chroma both change counts twice.
long changedSamples(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

struct Levels
{
    int soften;
    int whiten;
};

class FbSoftenBands : public ::testing::TestWithParam<Levels>
{};

TEST_P(FbSoftenBands, GiveTheOneWindowResult)
{
    Scene scene(kCamera, GetParam().soften, GetParam().whiten);
    ASSERT_GT(scene.bands.size(), 3u) << "the face must span several bands";
    const std::vector<uint8_t> banded = scene.inBands();
    const std::vector<uint8_t> whole = scene.inOneWindow();
    // Without this, two runs that changed nothing would agree and pass.
    EXPECT_GT(changedSamples(scene.input, banded), 1000000);
    int worst = 0;
    const std::string where = compare(banded, whole, kCamera.width, &worst);
    EXPECT_LE(worst, 1) << where;
}

// Whitening alone, softening alone, then both, so a failure names the step that causes it.
INSTANTIATE_TEST_SUITE_P(Levels, FbSoftenBands,
                         ::testing::Values(Levels{0, 71}, Levels{83, 0}, Levels{83, 71}),
                         [](const ::testing::TestParamInfo<Levels> &info) {
                             return "Soften" + std::to_string(info.param.soften) + "Whiten" +
                                    std::to_string(info.param.whiten);
                         });

TEST(FbSoftenRegion, AnySplitOfTheRowsGivesOneResult)
{
    Scene scene(kSmall, 83, 71);
    const std::vector<uint8_t> whole = scene.inOneWindow();
    const fb_mask one = scene.oneWindow();
    // Each band has the full width of the one window, so the splits differ from it in rows alone.
    auto band = [&](int top, int bottom) { return fb_rect{one.left, top, one.right, bottom}; };
    const int t = one.top, b = one.bottom;
    // Bands of one cell (shorter than what a band reads above itself), uneven bands, and
    // a band on its own at the bottom.
    const std::vector<std::vector<fb_rect>> splits = {
        {band(t, t + 1), band(t + 1, t + 2), band(t + 2, t + 3), band(t + 3, t + 40), band(t + 40, b)},
        {band(t, t + 57), band(t + 57, t + 58), band(t + 58, b - 1), band(b - 1, b)},
    };
    for (size_t k = 0; k < splits.size(); ++k) {
        int worst = 0;
        const std::string where = compare(scene.inSplit(splits[k]), whole, kSmall.width, &worst);
        EXPECT_LE(worst, 1) << "split " << k << ": " << where;
    }

    // Into another image: the source stays as it was.
    restore(scene.image(), scene.input);
    fb::ImageBuffer target;
    ASSERT_EQ(target.allocate(FB_FMT_YUYV, kSmall.width, kSmall.height), 0);
    fb_image dst = target.record();
    // The comparison covers the whole picture, so the target needs the input's pixels where no
    // band writes.
    ASSERT_EQ(fb_image_copy(&scene.image(), &dst), 0);
    fb_image src = scene.image();
    ASSERT_EQ(fb_soften_bands(nullptr, &src, &scene.view, kSmall.scale, &scene.plan, &dst), 0);
    int worst = 0;
    const std::string where = compare(recordBytes(dst), whole, kSmall.width, &worst);
    EXPECT_LE(worst, 1) << where;
    EXPECT_TRUE(recordBytes(scene.image()) == scene.input);
}

} // namespace seams
} // namespace
