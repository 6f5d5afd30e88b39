// Opening a 24-megapixel image in the before/after pair: the two QImage to QPixmap
// conversions, setImages (with its deep copy of the before picture) and the first
// paint of both panes. Peak memory is the process's resident high-water mark, reset
// just before the measured runs (Linux).
#include "benchmemory.h"
#include "baimageviewerwidget.h"
#include "testchart.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize kWindow(1600, 1000);

struct PairWindow
{
    PairWindow()
    {
        window.resize(kWindow);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pair = new BAImageViewerWidget;
        layout->addWidget(pair);
        pair->setBeforeVisible(true);
        window.show();
        QApplication::processEvents();
        opened = makeTestChart(6000, 4000).convertToFormat(QImage::Format_ARGB32);
        result = opened.copy();
        target = QImage(kWindow, QImage::Format_ARGB32_Premultiplied);
    }

    QWidget window;
    BAImageViewerWidget *pair = nullptr;
    QImage opened;
    QImage result;
    QImage target;
};

PairWindow *theWindow = nullptr;

void BM_OpenPair24MP(benchmark::State &state)
{
    PairWindow &w = *theWindow;
    const double baseline = residentMiB("VmRSS:");
    resetPeak();
    for (auto _ : state) {
        auto before = std::make_unique<QPixmap>(QPixmap::fromImage(w.opened));
        auto after = std::make_unique<QPixmap>(QPixmap::fromImage(w.result));
        w.pair->setImages(std::move(before), std::move(after));
        QPainter painter(&w.target);
        w.pair->render(&painter);
        painter.end();
        state.PauseTiming();
        w.pair->closeImage();
        state.ResumeTiming();
    }
    state.counters["baselineMiB"] = baseline;
    state.counters["peakMiB"] = residentMiB("VmHWM:");
    state.counters["peakAboveBaselineMiB"] = residentMiB("VmHWM:") - baseline;
}
BENCHMARK(BM_OpenPair24MP)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<PairWindow>();
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    theWindow = nullptr;
    window.reset();
    benchmark::Shutdown();
    return 0;
}
