// Eye-circle removal and shine removal of one face of about 2000 pixels on a
// 24-megapixel YUYV picture, both at level 100 (shine second level 45), in place as
// the beauty pass runs them. The picture is restored outside the timing before each
// run, so every run sees the same dark circles and highlights.
#include "fb_depouch.h"
#include "fb_image.h"
#include "fb_shine.h"
#include "fb_worker.h"
#include "fk_records.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kScale = 32; // the face-mask scale of a 24-megapixel picture
const fb_rect kFace{2000, 1000, 4000, 3000};

struct Scene
{
    std::vector<uint8_t> source, work;
    fb_image image{};
    fb_worker *worker = nullptr;

    Scene() : source(size_t(2) * kWidth * kHeight)
    {
        for (int y = 0; y < kHeight; ++y) {
            uint8_t *row = source.data() + size_t(y) * 2 * kWidth;
            for (int x = 0; x < kWidth; ++x) {
                // Skin shaded towards the face's rim, with fine pore noise.
                const int dx = x - 3000, dy = y - 2000;
                const uint32_t hash = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
                int luma = 160 - (dx * dx + dy * dy) / 40000 + int((hash >> 13) % 7) - 3;
                // Dark circles under both eyes.
                if (y >= 1850 && y < 1990 && ((x >= 2380 && x < 2720) || (x >= 3280 && x < 3620)))
                    luma -= 30;
                // Highlights: a forehead band of spots and the nose tip.
                const int fx = (x - 2600) % 160, fy = y - 1300;
                if (x >= 2600 && x < 3400 && fy >= 0 && fy < 60 && fx < 40)
                    luma = 235;
                const int nx = x - 3000, ny = y - 2300;
                if (nx * nx + ny * ny < 90 * 90)
                    luma = 245 - (nx * nx + ny * ny) / 400;
                row[2 * x] = uint8_t(luma);
                row[2 * x + 1] = uint8_t(x & 1 ? 138 : 118);
            }
        }
        work = source;
        image.width = kWidth;
        image.height = kHeight;
        image.format = FB_FMT_YUYV;
        image.pitch[0] = 2 * kWidth;
        image.data = work.data();

        fb_worker_create(nullptr, FB_WORKER_FLAG_REGIONS, &worker);
        std::vector<fk_point> points(FK_OUTLINE_POINTS, fk_point{3000, 2000});
        points[39] = {2350, 1800};
        points[45] = {2750, 1800};
        points[51] = {3250, 1800};
        points[57] = {3650, 1800};
        points[75] = {2750, 2600};
        points[78] = {3000, 2520};
        points[81] = {3250, 2600};
        points[84] = {3000, 2700};
        fb_face_outline outline{points.data(), FK_OUTLINE_POINTS};
        fb_face_list faces{&kFace, nullptr, &outline, 1, nullptr};
        fb_image_desc desc{};
        std::memcpy(&desc, &image, sizeof(desc));
        desc.code = 2;
        fb_worker_set_faces(worker, &desc, &faces);
        // A ready face mask: an ellipse in the face rectangle, so the preparation
        // returns at once.
        fb_mask &m = worker->faceMask;
        fb_mask_alloc(nullptr, &m, kWidth / kScale, kHeight / kScale);
        const double cx = (kFace.left + kFace.right) / 2.0 / kScale,
                     cy = (kFace.top + kFace.bottom) / 2.0 / kScale;
        const double rx = (kFace.right - kFace.left) / 2.0 / kScale,
                     ry = (kFace.bottom - kFace.top) / 2.0 / kScale;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) {
                const double d = ((x - cx) * (x - cx)) / (rx * rx) + ((y - cy) * (y - cy)) / (ry * ry);
                m.data[y * m.pitch + x] = d < 0.8 ? 255 : (d < 1.0 ? uint8_t((1.0 - d) * 5 * 255) : 0);
            }
        m.right = m.width;
        m.bottom = m.height;
        worker->maskScale = kScale;
    }
    ~Scene() { fb_worker_destroy(worker); }
    void restore() { std::memcpy(work.data(), source.data(), source.size()); }
};

Scene &scene()
{
    static Scene s;
    return s;
}

void BM_EyeCircleRemoval(benchmark::State &state)
{
    Scene &s = scene();
    fb_depouch_set_strength(s.worker, 100);
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fb_depouch(s.worker, &s.image, &s.image, nullptr, 0));
    }
}
BENCHMARK(BM_EyeCircleRemoval)->Unit(benchmark::kMillisecond);

void BM_ShineRemoval(benchmark::State &state)
{
    Scene &s = scene();
    fb_shine_set_strength(s.worker, 100);
    fb_shine_set_strength2(s.worker, 45);
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fb_shine_remove(s.worker, &s.image, &s.image));
    }
}
BENCHMARK(BM_ShineRemoval)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
