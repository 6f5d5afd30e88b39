// The whole mask build as the beauty engine calls it: a 4000 x 3000 YUYV image, the
// engine's 125 x 93 plane, 1 or 8 faces of 130, 600 or 1,500 pixels with their
// 95-point outlines; create, build and destroy per iteration. The counter per_face
// is the wall time per face, marked the plane pixels of 128 or more.
#include "fra.h"
#include "syntheticface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 4000;
constexpr int kH = 3000;

struct Faces
{
    std::vector<uint8_t> yuyv;
    int pitch = 0;
    std::vector<fra_rect> rects;
    std::vector<int32_t> rolls;
    std::vector<std::vector<int32_t>> points;
    std::vector<fra_outline> outlines;
};

void addFace(Faces &s, const fratest::SyntheticFace &f, int dx, int dy)
{
    const fra_rect r = f.rect();
    s.rects.push_back(fra_rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    s.rolls.push_back(0);
    std::vector<int32_t> p(f.points95(), f.points95() + 190);
    for (size_t i = 0; i < p.size(); i += 2) {
        p[i] += dx;
        p[i + 1] += dy;
    }
    s.points.push_back(std::move(p));
}

// One face in the middle; eight faces on a 4 x 2 grid of their own scenes where
// they fit, else the one scene's face eight times with small shifts.
std::unique_ptr<Faces> makeScene(int count, int faceWidth)
{
    auto s = std::make_unique<Faces>();
    fratest::FaceOptions o;
    o.faceWidth = faceWidth;
    o.seed = unsigned(faceWidth + count);
    const fratest::SyntheticFace probe(o);
    const bool grid = count == 8 && probe.width() * 4 <= kW && probe.height() * 2 <= kH;
    if (!grid) {
        o.width = kW;
        o.height = kH;
        const fratest::SyntheticFace f(o);
        s->yuyv = f.yuyv();
        s->pitch = f.yuyvPitch();
        for (int i = 0; i < count; ++i)
            addFace(*s, f, 7 * i, 5 * i);
    } else {
        const fratest::SyntheticFace &f = probe;
        s->pitch = 2 * kW;
        s->yuyv.assign(size_t(s->pitch) * kH, 128);
        for (int i = 0; i < count; ++i) {
            const int x0 = (i % 4) * f.width(), y0 = (i / 4) * f.height();
            for (int y = 0; y < f.height(); ++y)
                std::memcpy(&s->yuyv[size_t(y0 + y) * s->pitch + 2 * x0],
                            &f.yuyv()[size_t(y) * f.yuyvPitch()], size_t(2 * f.width()));
            addFace(*s, f, x0, y0);
        }
    }
    for (const auto &p : s->points)
        s->outlines.push_back(fra_outline{p.data(), 95});
    return s;
}

const Faces &scene(int count, int faceWidth)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Faces>> cache;
    auto &slot = cache[{count, faceWidth}];
    if (!slot)
        slot = makeScene(count, faceWidth);
    return *slot;
}

void BM_BuildMask(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int faceWidth = int(state.range(1));
    const Faces &s = scene(count, faceWidth);
    fra_input image{};
    image.format = FRA_FORMAT_YUYV;
    image.width = kW;
    image.height = kH;
    image.plane[0] = const_cast<uint8_t *>(s.yuyv.data());
    image.pitch[0] = s.pitch;
    const fra_faces faces{s.rects.data(), s.rolls.data(), s.outlines.data(), count};
    std::vector<uint8_t> plane(128 * 93);
    fra_mask mask{};
    mask.data = plane.data();
    mask.pitch = 128;
    mask.width = 125;
    mask.height = 93;
    for (auto _ : state) {
        fra_context *ctx = nullptr;
        fra_create(nullptr, &ctx);
        const int status = fra_build_mask(ctx, &image, &faces, &mask);
        fra_destroy(ctx);
        if (status != 0) {
            state.SkipWithError("fra_build_mask failed");
            break;
        }
        benchmark::DoNotOptimize(plane.data());
    }
    state.counters["per_face"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    int marked = 0;
    for (uint8_t v : plane)
        marked += v >= 128;
    state.counters["marked"] = marked;
}

BENCHMARK(BM_BuildMask)
    ->ArgNames({"faces", "size"})
    ->ArgsProduct({{1, 8}, {130, 600, 1500}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
