// Face detection of the face tools on a 24-megapixel enlargement of messi5.jpg
// (6028 x 3762): through the face kit when the network's model is missing, and
// through the stand-in network (the tests' Models/Face/facev5s.onnx beside this
// program). "Attach" adds the controller's copy of the source, as a face panel does.
// Target: an attach at most 1 s.
#include "iqbaseenginecontroller.h"
#include "iqbgrdata.h"
#include "iqface.h"
#include "iqmodelcipher.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Chooses the detector through the model path alone: with network false, every model asked for
// resolves to a path that does not exist, which leaves detection to the kit.
class Controller : public IQBaseEngineController
{
public:
    explicit Controller(bool network) : m_network(network) {}
    QString modelPath(const QString &relative) override
    {
        return m_network ? IQBaseEngineController::modelPath(relative)
                         : QStringLiteral("/nonexistent/face.onnx");
    }

private:
    bool m_network;
};

const IQBGRData &photo()
{
    // Built on the first call and kept until the program ends, so the controllers can be given its
    // address.
    static const std::unique_ptr<IQBGRData> buffer = [] {
        const QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg"))
                                 .convertToFormat(QImage::Format_BGR888);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read messi5.jpg\n");
            std::exit(1);
        }
        // Wraps the image's pixels without a copy; the const_cast only satisfies the constructor,
        // as small is just read. The step is needed because QImage pads its lines to 4 bytes.
        const cv::Mat small(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                            size_t(image.bytesPerLine()));
        cv::Mat big;
        cv::resize(small, big, cv::Size(), 11, 11, cv::INTER_CUBIC);
        auto out = IQBGRData::create(big.cols, big.rows);
        // The temporary header has the size and type of big, so copyTo writes straight into out.
        // With a mismatch it would allocate new memory and leave out unfilled.
        big.copyTo(cv::Mat(big.rows, big.cols, CV_8UC3, out->data, size_t(out->stride)));
        return out;
    }();
    return *buffer;
}

IQImageTransform wholeImage()
{
    IQImageTransform t;
    t.crop = QRect(0, 0, photo().width, photo().height);
    return t;
}

// faces < 0: any count (the stand-in network answers to bright grass).
void detect(benchmark::State &state, bool network, bool attach, const IQImageTransform &transform, int faces)
{
    Controller controller(network);
    controller.setData(&photo(), QImage());
    // This untimed call keeps the one-time construction out of the loop's figures.
    controller.detectFacesInCrop(transform); // the kit's detector is built once per process
    for (auto _ : state) {
        if (attach)
            controller.setData(&photo(), QImage());
        controller.detectFacesInCrop(transform);
        // A wrong count turns the result into an error, so a fast search that missed the face
        // cannot pass for a good time.
        if (faces >= 0 && int(controller.faces().size()) != faces)
            state.SkipWithError("unexpected face count");
        benchmark::DoNotOptimize(controller.faces());
    }
    state.counters["faces"] = double(controller.faces().size());
}

void BM_FirstKitDetectionInTheProcess(benchmark::State &state)
{
    Controller controller(false);
    controller.setData(&photo(), QImage());
    for (auto _ : state)
        controller.detectFacesInCrop(wholeImage());
}
// A single iteration, since a second would find the detector already built. It is registered ahead
// of the other kit benchmarks for the same reason; run after one of them, it would time a warm
// detection. The photo is already built by setData before the loop.
BENCHMARK(BM_FirstKitDetectionInTheProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DetectFacesInCropKit(benchmark::State &state)
{
    detect(state, false, false, wholeImage(), 1);
}
// Wall time, because the calling thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_DetectFacesInCropKit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectFacesInCropKitQuarterCrop(benchmark::State &state)
{
    IQImageTransform t;
    // 3000 × 2000 is 6 of the photo's 22.7 million pixels, about a quarter. The crop must contain
    // the face, as one is expected.
    t.crop = QRect(1500, 200, 3000, 2000);
    detect(state, false, false, t, 1);
}
BENCHMARK(BM_DetectFacesInCropKitQuarterCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttachKit(benchmark::State &state)
{
    // The same search as BM_DetectFacesInCropKit plus setData in each iteration, so the difference
    // between the two is the cost of the copy.
    detect(state, false, true, wholeImage(), 1);
}
BENCHMARK(BM_AttachKit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectFacesInCropNetwork(benchmark::State &state)
{
    Controller probe(true);
    // Without the model the kit would run and its time would appear under the network's name; the
    // face count of -1 below would not reveal it. The probe is made with true to get the real
    // path.
    if (!QFile::exists(probe.modelPath(QStringLiteral("/Models/Face/facev5s.onnx")))) {
        state.SkipWithError("no stand-in network beside the program (configure with the tests)");
        return;
    }
    detect(state, true, false, wholeImage(), -1);
}
BENCHMARK(BM_DetectFacesInCropNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttachNetwork(benchmark::State &state)
{
    Controller probe(true);
    if (!QFile::exists(probe.modelPath(QStringLiteral("/Models/Face/facev5s.onnx")))) {
        state.SkipWithError("no stand-in network beside the program (configure with the tests)");
        return;
    }
    detect(state, true, true, wholeImage(), -1);
}
BENCHMARK(BM_AttachNetwork)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // modelPath reads the program's folder
    // Comes before the benchmarks, so it is done by the time a controller asks for a model.
    IQModelCipher::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
