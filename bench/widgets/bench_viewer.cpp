// Painting the 6000 x 4000 chart in the image viewer: fitted (the per-frame cost of
// a reduced view before a smoother copy arrives) and at 1:1.
#include "graphicsimageviewer.h"
#include "testchart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QSize kViewport(1600, 1000);

struct ChartView
{
    ChartView()
    {
        window.resize(kViewport);
        viewer = new GraphicsImageViewer(&window);
        viewer->setGeometry(QRect(QPoint(), kViewport));
        window.show();
        // Delivers the pending show and resize events now, so that they are dealt with during
        // setup and not inside a timed loop.
        QApplication::processEvents();
        viewer->showImage(std::make_unique<QPixmap>(QPixmap::fromImage(makeTestChart(6000, 4000))));
        target = QImage(kViewport, QImage::Format_ARGB32_Premultiplied);
    }

    void paint()
    {
        // Painting goes into an image and not to the screen, so the time measured leaves out the
        // window system.
        QPainter painter(&target);
        viewer->viewport()->render(&painter);
    }

    QWidget window;
    GraphicsImageViewer *viewer = nullptr;
    QImage target;
};

// Made in main, so that it goes before the application object.
ChartView *theView = nullptr;

ChartView &chartView()
{
    return *theView;
}

void BM_PaintFitWindowSmooth(benchmark::State &state)
{
    ChartView &view = chartView();
    // The view is shared and keeps its settings between benchmarks, so filter and fit are set
    // here, ahead of the timed loop.
    view.viewer->setFilterBilinear();
    view.viewer->setFitWindow();
    for (auto _ : state)
        view.paint();
    // For the whole chart to fit, the height decides: 1000 / 4000 = 0.25, against 1600 / 6000 =
    // 0.27 for the width.
    state.counters["scale"] = view.viewer->currentScale();
}
BENCHMARK(BM_PaintFitWindowSmooth)->Unit(benchmark::kMillisecond);

void BM_PaintFitWindowNearest(benchmark::State &state)
{
    ChartView &view = chartView();
    view.viewer->setFilterNearest();
    view.viewer->setFitWindow();
    for (auto _ : state)
        view.paint();
    // BM_PaintOneToOne sets no filter of its own, so nearest would otherwise carry over into it.
    view.viewer->setFilterBilinear();
}
BENCHMARK(BM_PaintFitWindowNearest)->Unit(benchmark::kMillisecond);

void BM_PaintOneToOne(benchmark::State &state)
{
    ChartView &view = chartView();
    view.viewer->setFitOriginal();
    for (auto _ : state)
        view.paint();
}
BENCHMARK(BM_PaintOneToOne)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform when constructed; a platform set
    // by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto view = std::make_unique<ChartView>();
    // Must be set before the benchmarks run, since chartView dereferences it unchecked.
    theView = view.get();
    benchmark::RunSpecifiedBenchmarks();
    theView = nullptr;
    view.reset();
    benchmark::Shutdown();
    return 0;
}
