// Skin softening and whitening on a 24-megapixel YUYV image (mask scale 32): one
// face region of about 2000 × 2600 pixels, and a face about 400 pixels across, at
// softening 100 and whitening 50. Bars: 1.5 s and 100 ms.
#include "fb_imagebuffer.h"
#include "fb_mask.h"
#include "fb_soften.h"
#include "fb_worker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kScale = 32;

// Skin: Y about 150 with noise and dark pores, Cb 112, Cr 152.
void fillSkin(const fb_image &r)
{
    std::mt19937 rng(17);
    for (int y = 0; y < r.height; ++y) {
        uint8_t *row = r.data + ptrdiff_t(y) * r.pitch[0];
        for (int x = 0; x < r.width; x += 2) {
            row[2 * x] = uint8_t(140 + rng() % 21);
            row[2 * x + 1] = uint8_t(110 + rng() % 5);
            row[2 * x + 2] = uint8_t(140 + rng() % 21);
            row[2 * x + 3] = uint8_t(150 + rng() % 5);
        }
    }
    for (int k = 0; k < r.width * r.height / 300; ++k) {
        const int x = int(rng() % unsigned(r.width)), y = int(rng() % unsigned(r.height));
        r.data[ptrdiff_t(y) * r.pitch[0] + 2 * x] = uint8_t(110);
    }
}

// Elliptic face at mask scale: 254 inside 80 % of the radii, falling to 0.
void drawFace(fb_mask &m, int cx, int cy, int rx, int ry)
{
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const double dx = double(x - cx) / rx, dy = double(y - cy) / ry, d = std::sqrt(dx * dx + dy * dy);
            const int v = d <= 0.8 ? 254 : d >= 1.0 ? 0 : int(254 * (1.0 - d) / 0.2);
            m.data[ptrdiff_t(y) * m.pitch + x] = uint8_t(v & ~1);
        }
}

// Arg: face radius in mask cells across (31 × 41 cells is 2000 × 2600 pixels; 6 × 7
// is about 400 pixels).
void BM_SoftenWhiten(benchmark::State &state)
{
    const int rx = int(state.range(0)), ry = int(state.range(1));
    fb::ImageBuffer image, original;
    image.allocate(FB_FMT_YUYV, kWidth, kHeight);
    original.allocate(FB_FMT_YUYV, kWidth, kHeight);
    fillSkin(original.record());
    const size_t bytes = size_t(original.record().pitch[0]) * kHeight;

    fb_worker *worker = nullptr;
    fb_worker_create(nullptr, FB_WORKER_FLAG_REGIONS, &worker);
    fb_image_desc desc;
    std::memcpy(&desc, &image.record(), sizeof desc);
    desc.code = 2;
    const fb_rect face{2000, 700, 4000, 3300};
    fb_face_list faces{&face, nullptr, nullptr, 1, nullptr};
    fb_worker_set_faces(worker, &desc, &faces);
    fb_mask_alloc(nullptr, &worker->faceMask, kWidth / kScale, kHeight / kScale);
    worker->faceMask.right = worker->faceMask.width;
    worker->faceMask.bottom = worker->faceMask.height;
    worker->maskScale = kScale;
    drawFace(worker->faceMask, 94, 62, rx, ry);
    fb_soften_set_level(worker, 100);
    fb_whiten_set_level(worker, 50);

    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image.record().data, original.record().data, bytes);
        state.ResumeTiming();
        const int status = fb_soften_whiten(worker, &desc, &desc);
        benchmark::DoNotOptimize(status);
        if (status != 0)
            state.SkipWithError("fb_soften_whiten failed");
    }
    fb_worker_destroy(worker);
}
BENCHMARK(BM_SoftenWhiten)->Args({31, 41})->Args({6, 7})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
