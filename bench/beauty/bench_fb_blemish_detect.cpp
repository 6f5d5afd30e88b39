// Blemish detection of one face in a 24-megapixel YUYV image, for a face 300 and
// 2000 pixels wide: the work scale bounds both to about 300 pixels across.
#include "fb_blemish_detect.h"
#include "fb_imagebuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Times fb_blemish_detect on a synthetic picture that is painted before the timed loop starts.
// Scene derives the spots, key points and coarse mask from one centred square, so they agree in
// position, and it owns the memory that the image, the mask and the key-point entry refer to. Each
// round detects into a fresh map, counts the samples equal to 100 and frees the map; the last
// round's count becomes a counter.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kScale = 32; // the face mask of a 6000 × 4000 image: 187 × 125

// Skin with noise and 30 dark spots over the face, an elliptic face mask and the key
// points of an upright face, all scaled to a square face of side `side`.
struct Scene
{
    explicit Scene(int side)
    {
        image.allocate(FB_FMT_YUYV, kWidth, kHeight);
        fb_image r = image.record();
        std::mt19937 rng(5);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t *row = r.data + ptrdiff_t(y) * r.pitch[0];
            for (int x = 0; x < kWidth; ++x) {
                // Luma varies from 160 to 166; 128 in the second byte keeps the chroma neutral.
                row[2 * x] = uint8_t(160 + rng() % 7);
                row[2 * x + 1] = 128;
            }
        }
        const int left = (kWidth - side) / 2, top = (kHeight - side) / 2;
        face = fb_rect{left, top, left + side, top + side};
        // Turns fractions of the face square into pixels: for side 2000 the square starts at
        // (2000, 1000), so (0.5, 0.62) becomes (3000, 2240).
        auto at = [&](double fx, double fy) { return fk_point{left + int(fx * side), top + int(fy * side)}; };
        const double kp[16][2] = {{0.23, 0.37}, {0.38, 0.37}, {0.62, 0.37}, {0.77, 0.37},
                                  {0.22, 0.25}, {0.40, 0.23}, {0.60, 0.23}, {0.78, 0.25},
                                  {0.37, 0.77}, {0.50, 0.73}, {0.63, 0.77}, {0.50, 0.82},
                                  {0.50, 0.62}, {0.07, 0.60}, {0.93, 0.60}, {0.50, 0.97}};
        for (int i = 0; i < 16; ++i)
            points[i] = at(kp[i][0], kp[i][1]);
        for (int k = 0; k < 30; ++k) {
            // Centres stay within 15 to 85 % of the square across and 10 to 90 % down, so no spot
            // reaches the picture's edge.
            const fk_point c = at(0.15 + 0.7 * (rng() % 1000) / 1000.0, 0.1 + 0.8 * (rng() % 1000) / 1000.0);
            // 3 pixels for a 300-pixel face and 20 for a 2000-pixel one; the floor of 2 matters
            // only below 200.
            const int radius = std::max(2, side / 100);
            for (int y = c.y - radius; y <= c.y + radius; ++y)
                for (int x = c.x - radius; x <= c.x + radius; ++x)
                    if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= radius * radius)
                        r.data[ptrdiff_t(y) * r.pitch[0] + 2 * x] -= 40;
        }
        const int mw = kWidth / kScale, mh = kHeight / kScale;
        maskData.assign(size_t(mw) * mh, 0);
        for (int y = 0; y < mh; ++y)
            for (int x = 0; x < mw; ++x) {
                // A mask sample stands for the picture pixel at 32 times its position. The ellipse
                // reaches half a side across and 0.6 of a side up and down, so it extends above
                // and below the square.
                const double dx = (x * kScale - (left + side / 2.0)) / (side * 0.5);
                const double dy = (y * kScale - (top + side / 2.0)) / (side * 0.6);
                if (dx * dx + dy * dy <= 1)
                    maskData[size_t(y) * mw + x] = 255;
            }
        // The record borrows maskData, so the vector must not be resized after this.
        mask = fb_mask{maskData.data(), mw, mw, mh, 0, 0, mw, mh};
    }
    fb::ImageBuffer image;
    fb_rect face{};
    fk_point points[16]{};
    std::vector<uint8_t> maskData;
    fb_mask mask{};
};

void BM_BlemishDetect(benchmark::State &state)
{
    Scene scene(int(state.range(0)));
    const fb_blemish_points entry{scene.points, 16};
    int candidates = 0;
    for (auto _ : state) {
        // Zeroed in each round, because the previous round's map has been freed.
        fb_blemish_map map{};
        const int status =
            fb_blemish_detect(nullptr, &scene.image.record(), &scene.mask, &scene.face, &entry, 1, &map);
        if (status != 0) {
            state.SkipWithError("detection failed");
            fb_blemish_map_free(nullptr, &map);
            break;
        }
        // Reset per round, so that the counter holds one map's count and not a sum over the
        // rounds.
        candidates = 0;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x)
                candidates += map.map[y * map.map_pitch + x] == 100;
        benchmark::DoNotOptimize(map.map);
        fb_blemish_map_free(nullptr, &map);
    }
    state.counters["candidates"] = candidates;
}
BENCHMARK(BM_BlemishDetect)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
