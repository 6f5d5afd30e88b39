// One maximum flow on a 141 x 141 pixel grid with segmentation-like terms: a
// noisy bright ellipse on a darker surround, luma-difference smoothness.
#include "fra_graph.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 141;

std::vector<int> lumaScene()
{
    // A fixed seed gives the same noise, and so the same graph, on every run with the same
    // standard library.
    std::mt19937 rng(141);
    std::normal_distribution<double> noise(0.0, 6.0);
    std::vector<int> y(kSide * kSide);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const double dx = (c - 70) / 45.0, dy = (r - 75) / 58.0;
            const double v = (dx * dx + dy * dy <= 1.0 ? 170 : 90) + noise(rng);
            // Clamped while still a double, because the noise can push a value past either end of
            // 0 to 255.
            y[r * kSide + c] = v < 0 ? 0 : v > 255 ? 255 : int(v);
        }
    }
    return y;
}

void buildGrid(const std::vector<int> &y, fra_graph &g)
{
    const int n = kSide * kSide;
    // The grid has 2 * 141 * 140 = 39,480 edges. With a capacity in each direction that makes
    // 78,960, within the 4 * 19,881 = 79,524 asked for.
    fra_graph_init(nullptr, &g, n + 10, 4 * n);
    // The nodes come first because the loops below use the pixel index k as the node id.
    for (int k = 0; k < n; ++k)
        fra_graph_add_node(&g);
    for (int k = 0; k < n; ++k) {
        const int d = y[k] - 130;
        // Only one side gets a weight: luma 170 gives source 10 and sink 0. Within 3 of 130 the
        // integer division leaves both at 0.
        const int source = d > 0 ? d / 4 : 0, sink = d < 0 ? -d / 4 : 0;
        fra_graph_add_tweights(&g, k, source << 16, sink << 16);
    }
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const int k = r * kSide + c;
            if (r + 1 < kSide) {
                const int d = y[k] - y[k + kSide];
                // Equal neighbours get the full 29,491,200, while a step of 80 gets 29,491,200 /
                // 6,401 = 4,607, so a cut is cheapest along strong edges. The + 1 avoids division
                // by zero.
                const int w = 29491200 / (d * d + 1);
                fra_graph_add_edge(&g, k, k + kSide, w, w);
            }
            if (c + 1 < kSide) {
                const int d = y[k] - y[k + 1];
                const int w = 29491200 / (d * d + 1);
                fra_graph_add_edge(&g, k, k + 1, w, w);
            }
        }
    }
}

void BM_MaxFlowGrid141(benchmark::State &state)
{
    const std::vector<int> y = lumaScene();
    fra_graph built;
    buildGrid(y, built);
    const size_t nodeBytes = size_t(built.node_limit - 1) * sizeof(fra_graph_node);
    const size_t arcBytes = size_t(built.arc_limit) * sizeof(fra_graph_arc);
    for (auto _ : state) {
        // Each flow runs on a fresh copy, so none starts from what an earlier one left behind.
        // Copying and freeing stay off the clock.
        state.PauseTiming();
        fra_graph g;
        fra_graph_init(nullptr, &g, built.node_limit - 1, built.arc_limit);
        g.node_count = built.node_count;
        g.arc_count = built.arc_count;
        // A byte copy works only while nodes and arcs hold no pointers into their own arrays; such
        // pointers would lead back into built.
        std::memcpy(g.nodes, built.nodes, nodeBytes);
        std::memcpy(g.arcs, built.arcs, arcBytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(fra_graph_maxflow(nullptr, &g));
        state.PauseTiming();
        fra_graph_free(nullptr, &g);
        state.ResumeTiming();
    }
    fra_graph_free(nullptr, &built);
}
BENCHMARK(BM_MaxFlowGrid141)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
