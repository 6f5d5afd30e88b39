// Blemish removal of one face about 2000 pixels wide with 30 dark spots in a
// 24-megapixel YUYV picture: detection at the work scale and the full-resolution
// repairs, as one fb_deblemish call. Target: at most 250 ms.
#include "fb_deblemish.h"
#include "fb_formats.h"
#include "fb_worker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Times fb_deblemish working in place on a synthetic picture. Scene is built once and keeps the
// untouched pixels, a coarse elliptic mask and the outline points. The benchmark hands a worker
// the face, the mask and its scale before the loop, then restores the face's rows from Scene ahead
// of each timed call. Afterwards it compares the working copy with Scene's pixels, so the counters
// show whether the call succeeded and altered anything.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// At 16 the mask would have 375 × 250 = 93,750 samples; at 32 it has 23,375.
constexpr int kMaskScale = 32; // 187 × 125 samples: the smallest power of 2 below 32,768
constexpr int kFaceLeft = 2000, kFaceTop = 1000, kFaceSide = 2000;

// Positions on a 300-pixel face (left, top at 50), mapped to the picture's face.
double mapX(double x) { return kFaceLeft + (x - 50) * kFaceSide / 300.0; }
// One face unit is about 6.67 pixels: mapY(50) is 1000, the face's top, mapY(200) is 2000 and
// mapY(350) is 3000, its bottom.
double mapY(double y) { return kFaceTop + (y - 50) * kFaceSide / 300.0; }

struct Scene
{
    // Filling with 128 makes the chroma neutral; the loops below write luma bytes only.
    Scene() : pixels(size_t(kWidth) * 2 * kHeight, 128)
    {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 2.0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * 2 * kWidth + 2 * x] = uint8_t(std::lround(165 + noise(rng)));
        // Spots on the forehead and cheeks, radius 1.5 to 4 work pixels.
        const double spots[30][2] = {
            {150, 85},  {175, 82},  {200, 80},  {225, 84},  {250, 88},  {135, 95},  {265, 95},  {160, 100},
            {240, 100}, {125, 215}, {112, 230}, {100, 205}, {95, 190},  {110, 255}, {130, 245}, {140, 310},
            {120, 285}, {275, 215}, {288, 230}, {300, 205}, {305, 190}, {290, 255}, {270, 245}, {262, 312},
            {280, 285}, {175, 200}, {225, 200}, {180, 320}, {220, 320}, {150, 265},
        };
        // In picture pixels the radii run from 10 to about 27.
        std::uniform_real_distribution<double> radius(1.5, 4.0);
        for (const auto &s : spots)
            darken(mapX(s[0]), mapY(s[1]), radius(rng) * kFaceSide / 300.0, 35);

        maskWidth = kWidth / kMaskScale;
        maskHeight = kHeight / kMaskScale;
        mask.assign(size_t(maskWidth) * maskHeight, 0);
        for (int y = 0; y < maskHeight; ++y)
            for (int x = 0; x < maskWidth; ++x) {
                // Tests the centre of the 32-pixel cell that a sample covers, against an ellipse
                // around (3000, 2000) with half axes of about 967 and 1167 pixels.
                const double dx = ((x + 0.5) * kMaskScale - mapX(200)) / (145.0 * kFaceSide / 300.0);
                const double dy = ((y + 0.5) * kMaskScale - mapY(200)) / (175.0 * kFaceSide / 300.0);
                if (dx * dx + dy * dy <= 1.0)
                    mask[size_t(y) * maskWidth + x] = 255;
            }

        // A 16-point outline (its own order) of the face's key points.
        const double kp[16][2] = {{120, 160}, {115, 125}, {170, 120}, {165, 160}, {235, 160}, {230, 120},
                                  {285, 125}, {280, 160}, {160, 280}, {200, 268}, {240, 280}, {200, 295},
                                  {70, 230},  {330, 230}, {200, 340}, {200, 235}};
        for (const auto &p : kp)
            outline.push_back(fk_point{int32_t(mapX(p[0])), int32_t(mapY(p[1]))});
    }

    // Lowers the luma in a disc with a soft rim. There is no bounds check, so the disc and its
    // margin must lie inside the picture.
    void darken(double cx, double cy, double r, int contrast)
    {
        // The centre is truncated to a whole pixel, so the extra pixel keeps the far rim inside
        // the loops.
        const int reach = int(std::ceil(r)) + 1;
        for (int y = int(cy) - reach; y <= int(cy) + reach; ++y)
            for (int x = int(cx) - reach; x <= int(cx) + reach; ++x) {
                // Full contrast up to half a pixel inside the radius, none from half a pixel
                // outside it. With r = 10 and contrast 35, distance 9.5 takes off 35, distance 10
                // takes off 18 and distance 10.5 nothing.
                const double cover = std::clamp(r + 0.5 - std::hypot(x - cx, y - cy), 0.0, 1.0);
                uint8_t &v = pixels[size_t(y) * 2 * kWidth + 2 * x];
                v = uint8_t(std::max(0, v - int(std::lround(contrast * cover))));
            }
    }

    std::vector<uint8_t> pixels;
    std::vector<uint8_t> mask;
    int maskWidth = 0, maskHeight = 0;
    std::vector<fk_point> outline;
};

void BM_DeblemishOneFace(benchmark::State &state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the scene stays const as the reference for restoring and comparing.
    static const Scene scene;
    std::vector<uint8_t> work = scene.pixels;
    fb_image_desc desc{};
    desc.width = kWidth;
    desc.height = kHeight;
    desc.code = uint32_t(fb_format_internal_from_word(FB_FMT_YUYV));
    desc.pitch[0] = 2 * kWidth;
    // The descriptor borrows work's memory, so work must keep its size until the last call.
    desc.data = work.data();

    fb_worker *worker = nullptr;
    fb_worker_create(nullptr, 0, &worker);
    const fb_rect face{kFaceLeft, kFaceTop, kFaceLeft + kFaceSide, kFaceTop + kFaceSide};
    // The outline record wants a writable pointer, hence the cast; 16 must match the number of
    // points in Scene.
    fb_face_outline outline{const_cast<fk_point *>(scene.outline.data()), 16};
    const fb_face_list list{&face, nullptr, &outline, 1, nullptr};
    fb_worker_set_faces(worker, &desc, &list);
    fb_mask_alloc(nullptr, &worker->faceMask, scene.maskWidth, scene.maskHeight);
    // Copied row by row, since the allocated mask's pitch may differ from the width of Scene's
    // tightly packed mask.
    for (int y = 0; y < scene.maskHeight; ++y)
        std::memcpy(worker->faceMask.data + y * worker->faceMask.pitch, &scene.mask[size_t(y) * scene.maskWidth],
                    size_t(scene.maskWidth));
    worker->maskScale = kMaskScale;

    int status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Only the face's rows change: restore them.
        const size_t first = size_t(kFaceTop - 300) * 2 * kWidth, count = size_t(kFaceSide + 600) * 2 * kWidth;
        // Rows 700 to 3299, which contain the whole mask ellipse (about 833 to 3167). This copies
        // 31.2 MB instead of the full 48 MB, and without it later rounds would find spots already
        // repaired.
        std::memcpy(work.data() + first, scene.pixels.data() + first, count);
        state.ResumeTiming();
        // Source and destination are the same descriptor, so the repair runs in place. The status
        // is kept for the counter and does not stop the loop.
        status = fb_deblemish(worker, &desc, &desc, nullptr, nullptr);
        benchmark::DoNotOptimize(work.data());
    }
    size_t changed = 0;
    // A step of 2 visits the luma bytes only, one per pixel, so a change in chroma alone is not
    // counted.
    for (size_t i = 0; i < work.size(); i += 2)
        changed += work[i] != scene.pixels[i];
    state.counters["status"] = status;
    state.counters["changed_pixels"] = double(changed);
    fb_worker_destroy(worker);
}
BENCHMARK(BM_DeblemishOneFace)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
