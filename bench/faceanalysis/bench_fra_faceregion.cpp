// The region of one face in its work image: synthetic faces 55 pixels across in an
// 80 x 130 YUYV work image (about 10,000 pixels), upright and at 30 degrees, for
// each outline kind; and the larger work image of a face 65 pixels across.
#include "fra_faceregion.h"
#include "syntheticface.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FaceRegionBuild(benchmark::State &state)
{
    fratest::FaceOptions o;
    o.faceWidth = int(state.range(2));
    o.roll = int(state.range(1));
    o.seed = 7;
    const fratest::SyntheticFace face(o);
    const fra_input in = face.yuyvInput();
    const fra_face_rec rec = face.record(int(state.range(0)));
    fra_image *mask = fra_image_create(nullptr, face.width(), face.height(), 8, 1);
    for (auto _ : state) {
        if (fra_face_region_build(nullptr, &in, &rec, mask, 0) != 0) {
            state.SkipWithError("build failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(face.width()) * face.height();
    state.counters["iou"] = face.iou(mask->data, mask->pitch);
    fra_image_free(nullptr, &mask);
}
BENCHMARK(BM_FaceRegionBuild)
    ->ArgNames({"points", "roll", "face"})
    ->ArgsProduct({{95, 16, 4, 0}, {0, 30}, {55}})
    ->Args({95, 0, 65})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
