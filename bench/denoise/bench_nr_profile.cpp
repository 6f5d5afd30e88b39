// Noise profile estimation on a 24-megapixel YUYV image, and the level filter on
// one 24-megapixel luminance level; both on the calling thread.
#include "nr_context.h"
#include "nr_filter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A smooth scene with hash noise of a few levels in every byte.
std::vector<uint8_t> noisyYuyv(int w, int h)
{
    std::vector<uint8_t> bytes(size_t(w) * 2 * h);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = bytes.data() + size_t(y) * w * 2;
        for (int x = 0; x < 2 * w; ++x) {
            // The unsigned factors make the products wrap modulo 2^32, so the pattern is the same
            // in each run. x counts bytes, not pixels, so the luminance and chrominance bytes of a
            // pixel get noise of their own.
            const uint32_t hash = uint32_t(x * 73856093u ^ y * 19349663u) * 2654435761u;
            // The top hash byte modulo 13, less 6, gives -6 to 6: a top byte of 200 leaves 5 and
            // so -1.
            const int noise = int((hash >> 24) % 13) - 6;
            // Even bytes are luminance, a ramp from 40 at the left edge to 219 at pixel 5999 of
            // 6000. Odd bytes are chrominance, within 20 of 128 and varying only by row. With the
            // noise added, values stay inside 34 to 225, clear of the clamp.
            const int base = (x & 1) ? 128 + int(20 * std::sin(y * 0.001)) : 40 + (x / 2) * 180 / w;
            row[x] = uint8_t(std::min(255, std::max(0, base + noise)));
        }
    }
    return bytes;
}

void BM_ProfileEstimate(benchmark::State &state)
{
    std::vector<uint8_t> pixels = noisyYuyv(kWidth, kHeight);
    nr_image img{};
    img.width = kWidth;
    img.height = kHeight;
    img.format = NR_INDEX_YUYV;
    img.buffer = pixels.data();
    img.pitches[0] = kWidth * 2;
    nr_context ctx{};
    // The context is set up once, outside the timed loop, so only the estimation is measured.
    if (nr_context_init(nullptr, &ctx) != 0) {
        state.SkipWithError("context");
        return;
    }
    for (auto _ : state) {
        if (nr_profile_estimate(&ctx, &img) != 0) {
            state.SkipWithError("estimate");
            break;
        }
        benchmark::DoNotOptimize(ctx.profile.tables);
    }
    nr_context_release(&ctx);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ProfileEstimate)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Mode bytes: 0x22 (front's luminance level 0, 15 candidates), 0x12 (49
// candidates), 0x26 on chrominance (flat test only).
void BM_LevelFilter(benchmark::State &state)
{
    const int mode = int(state.range(0)), kind = mode == 0x26 ? 1 : 0;
    // The plane carries 8 extra samples on each side, giving a pitch of 6016 and 4016 rows around
    // the 6000 by 4000 interior.
    const int margin = 8, pitch = kWidth + 2 * margin;
    std::vector<uint8_t> samples(size_t(pitch) * (kHeight + 2 * margin));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(100 + ((i * 2654435761u) >> 28));
    std::vector<uint8_t> work = samples;
    nr_plane plane{};
    plane.data = work.data();
    plane.layout = NR_PLANE_U8;
    plane.width = pitch;
    plane.height = kHeight + 2 * margin;
    plane.pitch = pitch;
    plane.left = plane.top = plane.right = plane.bottom = margin;
    std::vector<uint8_t> noise(samples.size(), 20);
    nr_noise_map map{};
    // Copying the plane gives the noise map the same size, pitch and margins; only the data
    // pointer then differs.
    map.plane = plane;
    map.plane.data = noise.data();
    nr_level_params lp{};
    lp.keep = 51;
    lp.plane = kind;
    lp.mode = mode;
    for (auto _ : state) {
        state.PauseTiming();
        // The filter writes over its input, so the samples are restored with the clock stopped.
        // Both vectors have the same size, so the copy reuses the storage that plane.data points
        // to.
        work = samples;
        state.ResumeTiming();
        if (nr_level_filter(nullptr, &plane, &map, &lp, &plane) != 0) {
            state.SkipWithError("filter");
            break;
        }
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_LevelFilter)->Arg(0x22)->Arg(0x12)->Arg(0x26)->ArgName("mode")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
