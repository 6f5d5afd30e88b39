// Pyramid kernels and the tile pyramid round trip on a 24-megapixel image.
#include "nr_kernels.h"
#include "nr_pyramid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Rows are packed without padding, so callers pass the width as the pitch.
std::vector<uint8_t> photoPlane(int w, int h)
{
    std::vector<uint8_t> plane(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            plane[size_t(y) * w + x] = uint8_t((x * 7 + y * 3) ^ (x * y >> 5));
    return plane;
}

// Times one halving of the whole plane, with the argument choosing the plain (0) or fast (1)
// kernel on identical input.
void BM_Reduce(benchmark::State &state)
{
    const bool fast = state.range(0) != 0;
    const std::vector<uint8_t> src = photoPlane(kWidth, kHeight);
    // Halving rounds up, so an odd size keeps its last column or row: 5 would give 3, while 6000
    // gives 3000.
    const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
    std::vector<uint8_t> dst(size_t(cw) * ch);
    for (auto _ : state) {
        if (fast)
            nr_reduce_fast(src.data(), kWidth, kWidth, kHeight, 0, cw, 0, ch, dst.data(), cw);
        else
            nr_reduce_plain(src.data(), kWidth, kWidth, kHeight, 0, cw, 0, ch, dst.data(), cw);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_Reduce)->Arg(0)->Arg(1)->ArgName("fast")->Unit(benchmark::kMillisecond);

void BM_ExpandSubAdd(benchmark::State &state)
{
    const bool fast = state.range(0) != 0;
    std::vector<uint8_t> fine = photoPlane(kWidth, kHeight);
    const int cw = (kWidth + 1) / 2, ch = (kHeight + 1) / 2;
    std::vector<uint8_t> coarse(size_t(cw) * ch);
    // The coarse level is made once, before timing, and stays fixed while fine is changed in place
    // by both operations below.
    nr_reduce(fine.data(), kWidth, kWidth, kHeight, 0, cw, 0, ch, coarse.data(), cw);
    for (auto _ : state) {
        for (int op : {NR_EXPAND_SUB, NR_EXPAND_ADD}) {
            if (fast)
                nr_expand_fast(op, fine.data(), kWidth, 0, kWidth, 0, kHeight, coarse.data(), cw, cw, ch);
            else
                nr_expand_plain(op, fine.data(), kWidth, 0, kWidth, 0, kHeight, coarse.data(), cw, cw, ch);
        }
        benchmark::DoNotOptimize(fine.data());
    }
    // Subtracting and adding both cover the full plane, so an iteration counts 48 million pixels.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight * 2);
}
BENCHMARK(BM_ExpandSubAdd)->Arg(0)->Arg(1)->ArgName("fast")->Unit(benchmark::kMillisecond);

// Every tile of a YUYV image read, decomposed into four luminance and three
// chrominance levels, rebuilt and written back, on one thread.
void BM_TilePyramidRoundTrip(benchmark::State &state)
{
    // The margin is 8 samples at the coarsest luminance level, scaled to full resolution: with L =
    // 4 it is 8 << 3 = 64 pixels. A change of L moves it along, for example to 128 for 5 levels.
    const int tile = int(state.range(0)), L = 4, C = 3, margin = 8 << (L - 1);
    std::vector<uint8_t> pixels(size_t(kWidth) * 2 * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 2654435761u >> 13);
    nr_image img{};
    img.width = kWidth;
    img.height = kHeight;
    img.format = NR_LAYOUT_YUYV;
    img.buffer = pixels.data();
    img.pitches[0] = kWidth * 2;
    const int32_t margins[4] = {margin, margin, margin, margin};
    nr_tile_pyramid pyr{};
    // One pyramid is allocated for the largest tile and reused at each position, which keeps
    // allocation out of the timing.
    if (nr_pyramid_create(nullptr, &pyr, NR_LAYOUT_YUYV, kWidth, kHeight, tile, tile, margins, 8, L, C, 1) !=
        0) {
        state.SkipWithError("pyramid");
        return;
    }
    for (auto _ : state) {
        // The image is not a multiple of the tile size, so the last column and row of tiles reach
        // past its edge: with 256, the last column starts at 5888 and would end at 6144. The image
        // size is therefore passed along with the tile position.
        for (int y = 0; y < kHeight; y += tile) {
            for (int x = 0; x < kWidth; x += tile) {
                nr_pyramid_set_tile(&pyr, x, y, tile, tile, kWidth, kHeight);
                // The steps depend on their order: the tile must be placed before it is read, and
                // the planes rebuilt from their levels before the write. The image is both source
                // and destination, so an iteration starts from what the one before it wrote.
                nr_pyramid_read(&pyr, &img);
                nr_pyramid_decompose(&pyr);
                for (int p = 0; p < pyr.plane_count; ++p)
                    nr_pyramid_rebuild_plane(&pyr, p);
                nr_pyramid_write(&pyr, &img);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    nr_pyramid_free(nullptr, &pyr);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
// Size 256 takes 24 by 16 = 384 tiles per iteration and size 512 takes 12 by 8 = 96. The 64-pixel
// margin weighs more on the smaller tile.
BENCHMARK(BM_TilePyramidRoundTrip)->Arg(256)->Arg(512)->ArgName("tile")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
