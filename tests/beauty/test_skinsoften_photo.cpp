// Skin softening and whitening on a real face: tests/data/messi5.jpg upscaled four
// times, the face found and fitted by the face kit, its mask built by the
// face-region library.

#include "facekitfixtures.h"
#include "fb_engine.h"
#include "fb_locate.h"
#include "fb_prepare.h"
#include "fb_soften.h"
#include "fb_softenplan.h"
#include "fb_softenregion.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kitfixture;

std::vector<uint8_t> bytesOf(const IQOffscreenImage &r)
{
    return std::vector<uint8_t>(r.plane[0], r.plane[0] + size_t(r.pitch[0]) * r.height);
}

uint8_t maskAt(const fb_mask &m, int x, int y)
{
    return m.data[ptrdiff_t(y) * m.pitch + x];
}

// Detail (against the 9 × 9 mean) and mean luma over the pixels of the cells of
// mask 200 and more.
struct SkinFigures
{
    double energy = 0;
    double meanLuma = 0;
    int pixels = 0;
};

SkinFigures skinFigures(const std::vector<uint8_t> &px, int pitch, int width, int height, const fb_mask &mask,
                        int s)
{
    auto Y = [&](int x, int y) { return double(px[size_t(y) * pitch + 2 * x]); };
    SkinFigures f;
    double sum = 0;
    for (int cy = 0; cy < mask.height; ++cy)
        for (int cx = 0; cx < mask.width; ++cx) {
            if (maskAt(mask, cx, cy) < 200)
                continue;
            for (int y = cy * s; y < (cy + 1) * s; ++y)
                for (int x = cx * s; x < (cx + 1) * s; ++x) {
                    double window = 0;
                    for (int dy = -4; dy <= 4; ++dy)
                        for (int dx = -4; dx <= 4; ++dx)
                            window += Y(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1));
                    const double d = Y(x, y) - window / 81;
                    f.energy += d * d;
                    sum += Y(x, y);
                    ++f.pixels;
                }
        }
    f.meanLuma = f.pixels ? sum / f.pixels : 0;
    return f;
}

// The mask's non-zero cells grown by one cell and by the border in which the change
// fades out, in pixels; the first changed pixel outside it as "x,y", or "".
std::string changeOutsideMask(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int pitch,
                              int width, int height, const fb_mask &mask, int s)
{
    int left = mask.width, top = mask.height, right = 0, bottom = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (maskAt(mask, x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    const int64_t area = int64_t(s) * s * (right - left + 2) * (bottom - top + 2);
    const int fade = fb_soften_fade_width(s, fb_soften_level_count(area));
    const int x0 = (left - 1) * s - fade, y0 = (top - 1) * s - fade, x1 = (right + 1) * s + fade,
              y1 = (bottom + 1) * s + fade;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 2 * width; ++x)
            if ((x / 2 < x0 || x / 2 >= x1 || y < y0 || y >= y1) &&
                a[size_t(y) * pitch + x] != b[size_t(y) * pitch + x])
                return std::to_string(x / 2) + "," + std::to_string(y);
    return "";
}

// The picture carries its own chroma: the face-region library tells skin from
// hair, collar and shirt by colour (with neutral chroma it grows the region over
// all of them by luma alone, down to the bottom of the face's analysis area).
TEST(SkinSoftenPhoto, SoftensAndWhitensTheFittedFace)
{
    requireLandmarkModel();
    const cv::Mat native = photo("messi5.jpg");
    const Detection found = detect(Yuyv(native).record(), 2);
    ASSERT_EQ(found.rects.size(), 1u);
    cv::Mat big;
    cv::resize(native, big, cv::Size(native.cols * 4, native.rows * 4), 0, 0, cv::INTER_CUBIC);
    Yuyv image(big, true);
    fk_face_set faces{};
    faces.count = 1;
    for (int k = 0; k < 4; ++k)
        faces.rects[0][k] = found.rects[0][size_t(k)] * 4;

    fb_engine *engine = nullptr;
    ASSERT_EQ(fb_create(nullptr, nullptr, &engine), 0);
    const std::unique_ptr<fb_engine, int (*)(fb_engine *)> holder(engine, fb_destroy);
    ASSERT_EQ(fk_outline_locate(engine, image.record(), &faces, nullptr, nullptr, nullptr, 0x100000), 0);
    ASSERT_EQ(engine->faceCount, 1);
    fb_worker *worker = engine->workers[0];
    fb_image_desc desc;
    fb_image_to_planes(&desc, image.record());
    ASSERT_EQ(fb_prepare_face(worker, engine->makeup[0], &desc, nullptr), 0);
    const fb_mask &mask = worker->faceMask;
    const int s = worker->maskScale;
    ASSERT_EQ(s, 16); // 2192 × 1368
    ASSERT_NE(mask.data, nullptr);
    // The pass leaves the mask's values even (bit 0 is its visited mark).
    std::vector<uint8_t> maskAfter(mask.data, mask.data + size_t(mask.pitch) * mask.height);
    for (uint8_t &m : maskAfter)
        m &= 0xFE;

    const int pitch = image.record()->pitch[0], width = image.width(), height = image.height();
    const std::vector<uint8_t> original = bytesOf(*image.record());
    const SkinFigures before = skinFigures(original, pitch, width, height, mask, s);
    if (before.pixels == 0)
        GTEST_SKIP() << "the face-region library built no skin region for the face";
    ASSERT_GT(before.pixels, 1000);

    // Each run starts from the original picture; the worker keeps its mask.
    auto run = [&](int soften, int whiten) {
        std::memcpy(image.record()->plane[0], original.data(), original.size());
        fb_soften_set_level(worker, soften);
        fb_whiten_set_level(worker, whiten);
        EXPECT_EQ(fb_soften_whiten(worker, &desc, &desc), 0);
        const std::vector<uint8_t> after = bytesOf(*image.record());
        EXPECT_EQ(changeOutsideMask(original, after, pitch, width, height, mask, s), "")
            << "softening " << soften << ", whitening " << whiten;
        EXPECT_TRUE(std::equal(maskAfter.begin(), maskAfter.end(), mask.data));
        return skinFigures(after, pitch, width, height, mask, s);
    };

    // Softening alone: less detail, the same brightness.
    const SkinFigures softened = run(100, 0);
    EXPECT_LT(softened.energy, 0.95 * before.energy);
    EXPECT_NEAR(softened.meanLuma, before.meanLuma, 1.0);

    // Whitening alone brightens the skin (and, on this dark face, lifts the contrast
    // of the coarse level a little).
    const SkinFigures whitened = run(0, 50);
    EXPECT_GT(whitened.meanLuma, before.meanLuma + 5);

    // Both: as bright as whitening alone, with less detail than it.
    const SkinFigures both = run(100, 50);
    EXPECT_GT(both.meanLuma, before.meanLuma + 5);
    EXPECT_LT(both.energy, 0.95 * whitened.energy);
}

} // namespace
