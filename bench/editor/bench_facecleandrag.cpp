// The Face Clean panel on a 24-megapixel portrait whose face the face kit finds. One
// Face Clean run through an image source, with every row at 0 (the controller's share:
// the copies) and with Skin Soften at 50 (the beauty engine's and the conversions'
// share is the difference), and a 3-second drag of the Skin Soften row with real mouse
// events in the editor page and dock, reporting the longest gap of the GUI thread's
// event loop, the time from the release until the last result is shown, and the
// process's resident peak (Linux; reset just before the image is attached).
#include "benchmemory.h"
#include "benchpage.h"
#include "benchsliderdrag.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqfaceenginecontroller.h"
#include "iqfaceframe.h"
#include "iqtoolsframe.h"
#include "qsliderwidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using benchdrag::DragSource;

const QSize kPhotoSize(6000, 4000);

// The sample portrait enlarged to 24 MP, as the image read thread delivers it.
const QImage &photo()
{
    static const QImage image =
        benchpage::enlargedPhoto(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg"), kPhotoSize);
    return image;
}

// Through an image source of its own, on the face the kit finds: 0 every row at 0 (a
// plain copy of the source), 1 Skin Soften at 50.
void BM_FaceCleanRun24MP(benchmark::State &state)
{
    auto source = std::make_shared<IQEngineDataSource>();
    source->setImage(QString(), photo(), QImage());
    auto controller = std::make_shared<IQFaceEngineController>();
    controller->setData(source->working(), source->mask());
    controller->detectFacesInCrop(source->transform());
    if (controller->faces().empty()) {
        state.SkipWithError("the face kit found no face");
        return;
    }
    IQFaceParams params;
    if (state.range(0) == 1) {
        params.softenLevel = 50;
        params.softenEnable = 1;
    }
    controller->setFaceParams(params);
    source->runSync(controller); // the outlines are located at the first run
    for (auto _ : state)
        source->runSync(controller);
    state.counters["MP"] = double(kPhotoSize.width()) * kPhotoSize.height() / 1e6;
    state.counters["faces"] = double(controller->faces().size());
}
BENCHMARK(BM_FaceCleanRun24MP)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

void BM_FaceCleanDrag24MP(benchmark::State &state)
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
        dock->toolButton(IQToolFaceClean)->click(); // current before the image arrives

        auto source = std::make_shared<DragSource>();
        source->setImage(QString(), photo(), QImage());
        const double before = residentMiB("VmRSS:");
        resetPeak();
        // The attach of Face Clean: the controller's copies, the face detection and the
        // histogram.
        QElapsedTimer attachClock;
        attachClock.start();
        page->setDataSource(source);
        const double attachMs = attachClock.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();

        auto *panel = qobject_cast<IQFaceFrame *>(dock->frame(IQToolFaceClean));
        QSlider *slider = nullptr;
        for (QSliderWidget *row : panel->findChildren<QSliderWidget *>()) {
            if (row->propertyName == QLatin1String(SKINSOFTEN_NAME) && row->isEnabled())
                slider = row->findChild<QSlider *>(QStringLiteral("valueSlider"));
        }
        if (!slider) {
            state.SkipWithError("no face found, or no row to drag");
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
BENCHMARK(BM_FaceCleanDrag24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
