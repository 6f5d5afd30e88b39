// The face panels on a 24-megapixel portrait (tests/data/messi5.jpg enlarged to 6000 ×
// 4000) whose face the face kit finds, with no detection network beside the program, as
// in a release; through the editor page and the dock as a user clicks them.
// - BM_FirstFaceCleanRun24MP/<after a run>: the first Face Clean run of the process (Skin
//   Soften 60, from the spin box until the page shows the result) against a later one;
//   then the same in a visit after an Exposure change. The landmark model is read ahead
//   at start-up, as the application's main does. Target: the first at most 1.3 times a
//   later one.
// - BM_ChooseFaceTool24MP/<tool>/<changed>: the click on Face Clean (1), Face Mosaic (2)
//   or Filters (3): how long it blocks the GUI thread, the time until the panel knows the
//   faces and until its buttons show their previews (Filters renders them on worker
//   threads), and the event loop's longest gap until both; for the picture as opened, whose
//   faces were searched while it opened (changed 0; target: a click blocks at most
//   100 ms), and for a picture an Exposure change has just changed (changed 1; target:
//   no gap over 150 ms).
// Each figure is the median of the iterations.
#include "benchpage.h"
#include "editortoolprobes.h"
#include "fk_outline.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqfaceframe.h"
#include "iqpreviewframe.h"
#include "iqtoolsframe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QSize kPhotoSize(6000, 4000);

const QImage &photo()
{
    static const QImage image =
        benchpage::enlargedPhoto(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg"), kPhotoSize);
    return image;
}

// The controller a panel holds (null while none).
struct ControllerOf : IQProcessingFrame
{
    using IQProcessingFrame::controller;
};
std::shared_ptr<IQBaseEngineController> controllerOf(IQProcessingFrame *panel)
{
    return panel->*(&ControllerOf::controller);
}

struct Editor : benchpage::PageWindow
{
    Editor() : PageWindow(QSize(1600, 1000))
    {
        // As the image read thread hands it over; the faces are searched on the pool.
        source = std::make_shared<IQEngineDataSource>();
        source->setImage(QStringLiteral("portrait.jpg"), photo(), QImage());
        page->setDataSource(source);
        settle();
    }

    ~Editor()
    {
        source->waitForDone();
        page->closeImage();
    }

    void settle()
    {
        source->waitForDone();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void choose(int tool) { dock->toolButton(tool)->click(); }

    // Runs the event loop until done() holds (or timeoutMs); the longest gap of the GUI
    // thread from start until then in gapMs; the milliseconds from start.
    double until(const std::function<bool()> &done, qint64 start, double *gapMs, int timeoutMs = 60000)
    {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (!done()) {
            poll.start();
            guard.start(timeoutMs);
            loop.exec();
        }
        const qint64 end = heartbeat.stop();
        if (gapMs)
            *gapMs = heartbeat.longestGapMs(end);
        return done() ? (end - start) / 1e6 : -1;
    }

    // Starts the heartbeat; the clock's time.
    qint64 beat() { return heartbeat.start(); }

    // Milliseconds from act until the page has shown a result.
    double untilShown(const std::function<void()> &act)
    {
        bool shown = false;
        const auto connection = QObject::connect(page, &IQEditingFrame::imageProcessed, [&] { shown = true; });
        const qint64 start = beat();
        act();
        const double ms = until([&] { return shown; }, start, nullptr);
        QObject::disconnect(connection);
        settle();
        return ms;
    }

    // Whether a preview panel's buttons show the previews of its last request.
    bool previewsShown(int tool) const
    {
        const auto *panel = qobject_cast<const IQPreviewFrame *>(dock->frame(tool));
        return !panel || !panel->previewsPending();
    }

    double since(qint64 start) const { return (heartbeat.now() - start) / 1e6; }

    // Whether the current panel's controller has its faces.
    bool facesKnown(int tool) const
    {
        const auto held = controllerOf(dock->frame(tool));
        return held && held->faceDetection() != IQBaseEngineController::FaceDetection::NotRun;
    }

    std::shared_ptr<IQEngineDataSource> source;
    benchpage::GuiHeartbeat heartbeat;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void softenTo(IQToolsFrame &dock, int value)
{
    if (QSpinBox *spin = toolprobes::rowSpin(dock, IQToolFaceClean, SKINSOFTEN_NAME))
        spin->setValue(value);
}

// First in the program: the first Face Clean run of the process, on a picture no tool has
// run on yet (0), then the first run of a new visit after an Exposure change (1).
void BM_FirstFaceCleanRun24MP(benchmark::State &state)
{
    for (auto _ : state) {
        Editor editor;
        if (state.range(0) == 1)
            editor.untilShown([&] { toolprobes::rowSpin(*editor.dock, IQToolAdjust, EXPOSURE_NAME)->setValue(20); });
        editor.choose(IQToolFaceClean);
        editor.settle();
        if (!toolprobes::hasFaces(*editor.dock, IQToolFaceClean)) {
            state.SkipWithError("the face kit found no face");
            return;
        }
        const double first = editor.untilShown([&] { softenTo(*editor.dock, 60); });
        toolprobes::clickRestore(*editor.dock, IQToolFaceClean, "beauty");
        editor.settle();
        const double second = editor.untilShown([&] { softenTo(*editor.dock, 60); });
        toolprobes::clickRestore(*editor.dock, IQToolFaceClean, "beauty");
        editor.settle();
        const double third = editor.untilShown([&] { softenTo(*editor.dock, 60); });
        const double later = std::min(second, third);
        state.SetIterationTime(first / 1000.0);
        state.counters["first_run_ms"] = first;
        state.counters["later_run_ms"] = later;
        state.counters["first_per_later"] = later > 0 ? first / later : 0;
    }
}
BENCHMARK(BM_FirstFaceCleanRun24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ChooseFaceTool24MP(benchmark::State &state)
{
    const int tool = int(state.range(0));
    const bool changed = state.range(1) != 0;
    state.SetLabel(tool == IQToolFaceClean ? "FaceClean" : tool == IQToolFaceMosaic ? "FaceMosaic" : "Filters");
    Editor editor;
    QSpinBox *exposure = toolprobes::rowSpin(*editor.dock, IQToolAdjust, EXPOSURE_NAME);
    int step = 0;
    double faces = 0;
    std::vector<double> clicks, known, previews, gaps;
    for (auto _ : state) {
        if (editor.dock->currentFrame() != IQToolAdjust)
            editor.choose(IQToolAdjust);
        editor.settle();
        if (changed)
            editor.untilShown([&] { exposure->setValue(++step % 2 ? 20 : 10); });
        editor.settle();
        const qint64 start = editor.beat();
        QElapsedTimer click;
        click.start();
        editor.choose(tool);
        const double clickMs = click.nsecsElapsed() / 1e6;
        double gapMs = 0;
        double knownMs = -1;
        double previewsMs = -1;
        editor.until(
            [&] {
                if (knownMs < 0 && editor.facesKnown(tool))
                    knownMs = editor.since(start);
                if (previewsMs < 0 && editor.previewsShown(tool))
                    previewsMs = editor.since(start);
                return knownMs >= 0 && previewsMs >= 0;
            },
            start, &gapMs);
        editor.settle();
        faces = double(controllerOf(editor.dock->frame(tool))->faces().size());
        state.SetIterationTime(clickMs / 1000.0);
        clicks.push_back(clickMs);
        known.push_back(knownMs);
        previews.push_back(previewsMs);
        gaps.push_back(gapMs);
    }
    state.counters["click_ms"] = median(clicks);
    state.counters["faces_known_ms"] = median(known);
    state.counters["previews_shown_ms"] = median(previews);
    state.counters["longest_gui_gap_ms"] = median(gaps);
    state.counters["worst_gui_gap_ms"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["faces"] = faces;
}
BENCHMARK(BM_ChooseFaceTool24MP)
    ->ArgsProduct({{IQToolFaceClean, IQToolFaceMosaic, IQToolFilters}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application starts.
    fk_landmark_model_preload();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    photo();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
