// The Adjust panel on a 24-megapixel photo. One Adjust run through an image source (the
// pool thread's share of a slider step), and a 3-second drag of a slider row with
// real mouse events in the editor page and dock, reporting the longest gap of the GUI
// thread's event loop, the time from the release until the last result is shown, and the
// process's resident peak (Linux; reset just before the image is attached).
#include "benchmemory.h"
#include "benchpage.h"
#include "benchsliderdrag.h"
#include "iqadjustingframe.h"
#include "iqcvenginecontroller.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqtoolsframe.h"
#include "qsliderwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using benchdrag::DragSource;

const QSize kPhotoSize(6000, 4000);

// The sample photo enlarged to 24 MP, as the image read thread delivers it.
const QImage &photo()
{
    static const QImage image =
        benchpage::enlargedPhoto(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"), kPhotoSize);
    return image;
}

// The dragged rows: 0 Exposure, 1 Luminance (noise reduction, the slowest step).
const char *draggedKey(int64_t arg)
{
    return arg == 0 ? EXPOSURE_NAME : LUMINANCE_NAME;
}

// Through an image source of its own: 0 exposure +60 with a warmer white balance,
// 1 luminance noise reduction 50 as well.
void BM_AdjustRun24MP(benchmark::State &state)
{
    auto source = std::make_shared<IQEngineDataSource>();
    source->setImage(QString(), photo(), QImage());
    auto controller = std::make_shared<IQCVEngineController>();
    controller->setData(source->working(), source->mask());
    IQAdjustParams params;
    params.exposure = 60;
    params.temperature = 6500;
    controller->setAdjustParams(params);
    if (state.range(0) == 1) {
        IQDenoiseParams denoise;
        denoise.luminance = 50;
        controller->setDenoiseParams(denoise);
        source->runSync(controller); // the noise profile is estimated once, at the first run
    }
    for (auto _ : state)
        source->runSync(controller);
    state.counters["MP"] = double(kPhotoSize.width()) * kPhotoSize.height() / 1e6;
}
BENCHMARK(BM_AdjustRun24MP)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

void BM_AdjustDrag24MP(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new IQEditingFrame();
        auto *dock = new IQToolsFrame();
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(1400, 900);
        window.show();
        QCoreApplication::processEvents();

        auto source = std::make_shared<DragSource>();
        source->setImage(QString(), photo(), QImage());
        const double before = residentMiB("VmRSS:");
        resetPeak();
        QElapsedTimer attachClock;
        attachClock.start();
        page->setDataSource(source);
        const double attachMs = attachClock.nsecsElapsed() / 1e6;

        auto *panel = qobject_cast<IQAdjustingFrame *>(dock->frame(IQToolAdjust));
        QSlider *slider = nullptr;
        for (QSliderWidget *row : panel->findChildren<QSliderWidget *>()) {
            if (row->propertyName == QLatin1String(draggedKey(state.range(0))))
                slider = row->findChild<QSlider *>(QStringLiteral("valueSlider"));
        }
        if (!slider) {
            state.SkipWithError("no row to drag");
            return;
        }

        const benchdrag::DragFigures figures = benchdrag::dragSlider(page, *source, slider);

        state.SetIterationTime(figures.seconds);
        state.counters["attach_ms"] = attachMs;
        state.counters["longest_gui_gap_ms"] = figures.longestGapMs;
        state.counters["release_to_final_ms"] = figures.releaseToFinalMs;
        state.counters["runs_asked"] = source->asked.load();
        state.counters["results_shown"] = figures.shown;
        state.counters["rss_before_MiB"] = before;
        state.counters["peak_MiB"] = residentMiB("VmHWM:");
        page->closeImage();
    }
}
BENCHMARK(BM_AdjustDrag24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    photo();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
