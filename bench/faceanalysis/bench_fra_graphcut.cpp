// The face-region segmentation on a 141 x 141 face-like YUYV work image (19,881
// graph nodes): one maximum flow on the graph the segmentation builds, the whole
// segmentation, and OpenCV's grabCut with one iteration on the same scene for scale.
#include "fra_graph.h"
#include "fra_graphcut.h"
#include "fra_image.h"
#include "fra_input.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int kSide = 141;

// Skin-like ellipse on a darker, bluer surround, noise of 10 in every channel.
struct FaceScene
{
    // The fields describe one scene: work, weights and penalty feed the project's segmentation,
    // bgr and mask feed grabCut.
    fra_input work{};
    fra_image *weights = nullptr;
    fra_image *penalty = nullptr;
    cv::Mat bgr, mask;

    FaceScene()
    {
        fra_input_alloc(nullptr, &work, FRA_FORMAT_YUYV, kSide, kSide);
        weights = fra_image_create(nullptr, kSide, kSide, 8, 1);
        penalty = fra_image_create(nullptr, kSide, kSide, 32, 1);
        bgr.create(kSide, kSide, CV_8UC3);
        mask.create(kSide, kSide, CV_8UC1);
        std::mt19937 rng(141);
        std::normal_distribution<double> noise(0.0, 10.0);
        // Draws one noise value per call and clamps before the cast, since converting an
        // out-of-range double to uint8_t is undefined.
        auto byte = [&](double v) {
            v += noise(rng);
            return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        };
        for (int y = 0; y < kSide; ++y) {
            uint8_t *row = work.plane[0] + y * work.pitch[0];
            for (int x = 0; x < kSide; ++x) {
                const double dx = (x - 70) / 44.0, dy = (y - 74) / 56.0;
                const double r = dx * dx + dy * dy;
                const bool in = r <= 1.0;
                // Negative inside the ellipse, 0 on its outline and positive outside; the centre
                // gives about -22.
                const double d = (r - 1.0) * 22.0;
                // All three are drawn for every pixel, though odd columns drop U and V. Drawing
                // them only when needed would shift the random sequence and change the scene.
                const uint8_t Y = byte(in ? 165 : 90), U = byte(in ? 110 : 140), V = byte(in ? 155 : 120);
                row[2 * x] = Y;
                // Two pixels share one U and one V, taken here from the even column. The last
                // column, 140, writes bytes 281 and 283, so a row needs at least 284 bytes
                // although 141 pixels fill only 282.
                if (x % 2 == 0) {
                    row[2 * x + 1] = U;
                    row[2 * x + 3] = V;
                }
                cv::Vec3b &p = bgr.at<cv::Vec3b>(y, x);
                p = cv::Vec3b(byte(in ? 120 : 110), byte(in ? 150 : 90), byte(in ? 200 : 70));
                // The band within 7 of the outline is left uncertain, at 170 inside and 90
                // outside. With d = (r - 1) * 22 it runs from r of about 0.68 to 1.32.
                const uint8_t wt = d < -7 ? 255 : d > 7 ? 0 : d < 0 ? 170 : 90;
                weights->data[y * weights->pitch + x] = wt;
                // The pitch counts bytes, so the row offset is added before the cast to int32_t.
                reinterpret_cast<int32_t *>(penalty->data + y * penalty->pitch)[x] = int32_t(std::lround(d));
                // Derived from the same weights, so grabCut starts from the same certain and
                // uncertain areas.
                mask.at<uint8_t>(y, x) = wt == 255 ? cv::GC_FGD : wt == 0 ? cv::GC_BGD
                                                    : wt > 128        ? cv::GC_PR_FGD
                                                                      : cv::GC_PR_BGD;
            }
        }
    }
    // The fra images are released by hand; the two cv::Mat members free themselves.
    ~FaceScene()
    {
        fra_input_free(nullptr, &work);
        fra_image_free(nullptr, &weights);
        fra_image_free(nullptr, &penalty);
    }
};

void BM_MaxFlowSegmentGraph(benchmark::State &state)
{
    FaceScene scene;
    fra_graph built{};
    if (fra_graphcut_segment_graph(nullptr, &scene.work, scene.weights, scene.penalty, &built) != 0) {
        state.SkipWithError("graph not built");
        return;
    }
    const size_t nodeBytes = size_t(built.node_limit - 1) * sizeof(fra_graph_node);
    const size_t arcBytes = size_t(built.arc_limit) * sizeof(fra_graph_arc);
    for (auto _ : state) {
        // Only the flow itself is timed. The prepared graph is copied afresh for every iteration,
        // with the counts set directly because no nodes or arcs are added one by one.
        state.PauseTiming();
        fra_graph g;
        fra_graph_init(nullptr, &g, built.node_limit - 1, built.arc_limit);
        g.node_count = built.node_count;
        g.arc_count = built.arc_count;
        std::memcpy(g.nodes, built.nodes, nodeBytes);
        std::memcpy(g.arcs, built.arcs, arcBytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fra_graph_maxflow(nullptr, &g));
        state.PauseTiming();
        fra_graph_free(nullptr, &g);
        state.ResumeTiming();
    }
    // Read before the graph is freed on the next line.
    state.counters["nodes"] = built.node_count;
    fra_graph_free(nullptr, &built);
}
BENCHMARK(BM_MaxFlowSegmentGraph)->Unit(benchmark::kMillisecond);

void BM_GraphCutSegment(benchmark::State &state)
{
    FaceScene scene;
    fra_image *out = fra_image_create(nullptr, kSide, kSide, 8, 1);
    // Covers the whole work image.
    const fra_rect r{0, 0, kSide, kSide};
    for (auto _ : state)
        benchmark::DoNotOptimize(fra_graphcut_segment(nullptr, &scene.work, scene.weights, &r, out, scene.penalty));
    fra_image_free(nullptr, &out);
}
BENCHMARK(BM_GraphCutSegment)->Unit(benchmark::kMillisecond);

void BM_OpenCvGrabCutOneIteration(benchmark::State &state)
{
    // Keeps OpenCV to one thread for the comparison. The setting is process-wide and stays in
    // force after this benchmark.
    cv::setNumThreads(1);
    FaceScene scene;
    for (auto _ : state) {
        state.PauseTiming();
        // grabCut writes its labels back into the mask, so each iteration needs a new copy. The
        // empty models likewise make it learn the colours afresh.
        cv::Mat mask = scene.mask.clone();
        cv::Mat bgModel, fgModel;
        state.ResumeTiming();
        // The rectangle is ignored when the mask supplies the starting labels.
        cv::grabCut(scene.bgr, mask, cv::Rect(), bgModel, fgModel, 1, cv::GC_INIT_WITH_MASK);
        benchmark::DoNotOptimize(mask.data);
    }
}
BENCHMARK(BM_OpenCvGrabCutOneIteration)->Unit(benchmark::kMillisecond);

// The same after one large block has been freed, as the application's image
// buffers do: glibc then serves the remaining fresh arrays from its heap.
// Registered last, since the allocator keeps that state.
void BM_GraphCutSegmentWarmHeap(benchmark::State &state)
{
    // Freeing a block this large, once it was served by mmap, makes glibc raise its mmap
    // threshold. Smaller arrays requested later then come from the heap. Passing the pointer to
    // DoNotOptimize and filling the block keep the compiler from dropping the allocation.
    void *block = std::malloc(size_t(16) << 20);
    benchmark::DoNotOptimize(block);
    std::memset(block, 1, size_t(16) << 20);
    std::free(block);
    BM_GraphCutSegment(state);
}
BENCHMARK(BM_GraphCutSegmentWarmHeap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
