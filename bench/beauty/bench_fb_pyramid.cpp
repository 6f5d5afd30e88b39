// Beauty image library on a 24-megapixel YUYV image: the pyramid round trip of a
// face-sized rectangle, the whole-image copy and the 2x kernels.
#include "fb_image.h"
#include "fb_imagebuffer.h"
#include "fb_pyramid.h"
#include "fb_resample.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the beauty image library on synthetic data that each benchmark fills in before its loop.
// The round trip loads an image rectangle into a pyramid, builds and collapses it and stores it
// back; the others time a whole-image copy and three 2x kernels, which pair a 6000 × 4000 plane
// with one of 3000 × 2000. Inputs are not refilled between rounds, so the timings hold the library
// calls alone. ClobberMemory after each round keeps the compiler from dropping the writes.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Fills with a repeatable pattern computed from the position, so no random source is needed. At x
// = 10, y = 20 it is (70 + 60) ^ (200 >> 7) = 131. Bytes between the row's end and the pitch are
// left alone.
void fillPhoto(uint8_t *p, int pitch, int bytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bytes; ++x)
            p[ptrdiff_t(y) * pitch + x] = uint8_t((x * 7 + y * 3) ^ (x * y >> 7));
}

fb::ImageBuffer photo()
{
    fb::ImageBuffer image;
    image.allocate(FB_FMT_YUYV, kWidth, kHeight);
    // The width is given in bytes, two per YUYV pixel, so chroma gets the pattern too.
    fillPhoto(image.record().data, image.record().pitch[0], 2 * kWidth, kHeight);
    return image;
}

// Load, build, collapse and store of a 2000 × 2600 rectangle, 5 luma and 4 chroma
// levels, shared details, margins 8. Arg 1 also creates and frees the pyramid in
// every run (what a feature call pays: fresh, page-faulting buffers).
void BM_PyramidRoundTrip(benchmark::State &state)
{
    const bool withCreate = state.range(0) != 0;
    fb::ImageBuffer image = photo();
    fb_image *record = const_cast<fb_image *>(&image.record());
    const int32_t window[2] = {2000, 2600};
    int32_t margins[4], detail[4];
    fb_fill4(margins, 8);
    fb_fill4(detail, 8);
    fb_pyramid pyramid{};
    // The window has the same 2000 × 2600 size as the rectangle set here, which spans x 2000 to
    // 4000 and y 700 to 3300, well inside the image.
    auto create = [&] {
        fb_pyramid_create(nullptr, &pyramid, FB_FMT_YUYV, kWidth, kHeight, window, margins, detail, 5, 4, 1);
        fb_pyramid_set_roi(&pyramid, 2000, 700, 2000, 2600, kWidth, kHeight);
    };
    // With Arg 0 the pyramid is made once, outside the timing, and its buffers are reused by every
    // round.
    if (!withCreate)
        create();
    for (auto _ : state) {
        if (withCreate)
            create();
        // The last argument gives the direction: 1 reads the image into the pyramid, 0 below
        // writes the result back. The store goes to the same image, so the next round starts from
        // this round's output.
        fb_pyramid_load_image(&pyramid, record, 1);
        fb_pyramid_build_all(nullptr, &pyramid);
        for (int p = 0; p < pyramid.planes; ++p)
            fb_pyramid_collapse(nullptr, &pyramid.plane[p]);
        fb_pyramid_load_image(&pyramid, record, 0);
        if (withCreate)
            fb_pyramid_free(nullptr, &pyramid);
        benchmark::ClobberMemory();
    }
    fb_pyramid_free(nullptr, &pyramid);
}
BENCHMARK(BM_PyramidRoundTrip)->Arg(0)->Arg(1)->ArgName("create")->Unit(benchmark::kMillisecond);

void BM_ImageCopy(benchmark::State &state)
{
    fb::ImageBuffer a = photo();
    fb::ImageBuffer b;
    // Allocated before the loop, so the figure covers the copy and not the allocation.
    b.allocate(FB_FMT_YUYV, kWidth, kHeight);
    for (auto _ : state) {
        fb_image_copy(&a.record(), const_cast<fb_image *>(&b.record()));
        benchmark::ClobberMemory();
    }
    // 48,000,000 bytes per round: the size of one image, not source and destination together.
    state.SetBytesProcessed(state.iterations() * int64_t(2) * kWidth * kHeight);
}
BENCHMARK(BM_ImageCopy)->Unit(benchmark::kMillisecond);

// Items: full-resolution samples (6000 × 4000).
void BM_Reduce3x3(benchmark::State &state)
{
    std::vector<uint8_t> fine(size_t(kWidth) * kHeight);
    fillPhoto(fine.data(), kWidth, kWidth, kHeight);
    const int cw = kWidth / 2, ch = kHeight / 2;
    std::vector<uint8_t> coarse(size_t(cw) * ch);
    for (auto _ : state) {
        fb_reduce2x(fine.data(), kWidth, kWidth, kHeight, 0, cw, 0, ch, coarse.data(), cw);
        benchmark::ClobberMemory();
    }
    // Counts the 24 million input samples per round, not the 6 million written, which makes the
    // rate comparable with the expand benchmarks.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_Reduce3x3)->Unit(benchmark::kMillisecond);

void BM_ExpandAdd(benchmark::State &state)
{
    std::vector<uint8_t> detail(size_t(kWidth) * kHeight);
    fillPhoto(detail.data(), kWidth, kWidth, kHeight);
    const int cw = kWidth / 2, ch = kHeight / 2;
    std::vector<uint8_t> coarse(size_t(cw) * ch);
    fillPhoto(coarse.data(), cw, cw, ch);
    // The rectangle covers the whole full-resolution plane, so the kernel handles the borders as
    // well as the interior.
    const int32_t rect[4] = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        fb_expand_add(detail.data(), kWidth, rect, coarse.data(), cw, cw, ch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ExpandAdd)->Unit(benchmark::kMillisecond);

void BM_ExpandDiff(benchmark::State &state)
{
    std::vector<uint8_t> full(size_t(kWidth) * kHeight);
    fillPhoto(full.data(), kWidth, kWidth, kHeight);
    const int cw = kWidth / 2, ch = kHeight / 2;
    std::vector<uint8_t> coarse(size_t(cw) * ch);
    fillPhoto(coarse.data(), cw, cw, ch);
    // The same full-plane rectangle as in BM_ExpandAdd, so the two rates can be compared directly.
    const int32_t rect[4] = {0, 0, kWidth, kHeight};
    for (auto _ : state) {
        fb_expand_diff(full.data(), kWidth, rect, coarse.data(), cw, cw, ch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_ExpandDiff)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
