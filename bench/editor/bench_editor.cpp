// Every tool of the editor on a 24.6-megapixel photo (6400 × 3840, a multiple of 640 so
// that the stand-in face network finds the two painted faces), driven through the page and
// dock as a user does. For each tool: the attach (the click on its button) in the GUI
// thread, the preview rebuild after a transform change, one run from the click or entry
// until the page shows the result (and a second one after the neutral action), the GUI
// thread's longest gap during the run, and the resident peak. Then Super Nature, Painterly
// and Super B/W alone, a tool switch right after two Adjust entries, and every ordered pair
// of tools twice on one opened image with the resident size before opening and after
// closing. The network tools run the stand-in networks when the tests are configured.
// Run one benchmark per process for a peak of its own, e.g.
//   bench_editor --benchmark_filter='BM_Tool24MP/3/'
#include "benchmemory.h"
#include "benchpage.h"
#include "editortoolprobes.h"
#include "fk_backend.h"
#include "iqeditingframe.h"
#include "iqeffectframe.h"
#include "iqenginedatasource.h"
#include "iqtoolsframe.h"
#include "standinphoto.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QSize kPhotoSize(6400, 3840);

// The photo with two faces at 24.6 MP, as the image read thread delivers it.
const QImage &photo()
{
    static const QImage image = standInFacesPhoto(kPhotoSize);
    return image;
}

// The page and the application's dock in a shown window.
struct Editor : benchpage::PageWindow
{
    Editor() : PageWindow(QSize(1600, 1000)) {}

    ~Editor()
    {
        if (source)
            source->waitForDone();
        page->closeImage();
    }

    // The photo as the image read thread hands it over; face detection starts on the
    // pool thread.
    void load()
    {
        source = std::make_shared<IQEngineDataSource>();
        source->setImage(QStringLiteral("photo.jpg"), photo(), QImage());
    }

    void open()
    {
        load();
        page->setDataSource(source);
        settle();
    }

    void settle()
    {
        source->waitForDone();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        while (QApplication::activeModalWidget())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    // Milliseconds from act until the page has shown a result (or timeoutMs), with the
    // GUI thread's longest gap meanwhile in gapMs.
    double untilShown(const std::function<void()> &act, double *gapMs, int timeoutMs = 120000)
    {
        QEventLoop loop;
        bool shown = false;
        const auto connection = QObject::connect(page, &IQEditingFrame::imageProcessed, &loop, [&] {
            shown = true;
            loop.quit();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        const qint64 start = heartbeat.start();
        act();
        guard.start(timeoutMs);
        if (!shown)
            loop.exec();
        const qint64 end = heartbeat.stop();
        QObject::disconnect(connection);
        settle();
        if (gapMs)
            *gapMs = heartbeat.longestGapMs(end);
        return shown ? (end - start) / 1e6 : -1;
    }

    double timed(const std::function<void()> &act)
    {
        QElapsedTimer t;
        t.start();
        act();
        return t.nsecsElapsed() / 1e6;
    }

    void choose(int tool) { dock->toolButton(tool)->click(); }

    std::shared_ptr<IQEngineDataSource> source;
    benchpage::GuiHeartbeat heartbeat;
};

// The allocator's blocks in use, all arenas and mapped blocks.
double heapInUseMiB()
{
    const struct mallinfo2 heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

QSpinBox *exposureSpin(Editor &editor)
{
    return toolprobes::rowSpin(*editor.dock, IQToolAdjust, EXPOSURE_NAME);
}

// The probes and neutral actions of the tool-switch matrix; Filters probes Lomo.
using toolprobes::Tool;
using toolprobes::tools;

// What opening adds on the pool thread: the face kit's detection over the unedited photo,
// which setImage queues (the first one in the process loads the kit's model).
void BM_OpenFaceDetection24MP(benchmark::State &state)
{
    int iteration = 0;
    double laterMs = 0;
    for (auto _ : state) {
        IQEngineDataSource source;
        QElapsedTimer clock;
        clock.start();
        source.setImage(QStringLiteral("photo.jpg"), photo(), QImage());
        const double setImageMs = clock.nsecsElapsed() / 1e6;
        source.waitForDone();
        const double totalMs = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(totalMs / 1000.0);
        state.counters["set_image_ms"] = setImageMs;
        if (iteration++ == 0)
            state.counters["first_detection_ms"] = totalMs - setImageMs;
        else
            laterMs += totalMs - setImageMs;
        state.counters["faces"] = double(source.faces().size());
    }
    // Without the first one's model load.
    if (iteration > 1)
        state.counters["later_detection_ms"] = laterMs / (iteration - 1);
}
BENCHMARK(BM_OpenFaceDetection24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

// One tool on a freshly opened photo: the Adjust panel is current at open, so the others
// are attached by a click on their button.
void BM_Tool24MP(benchmark::State &state)
{
    const Tool &tool = tools()[size_t(state.range(0))];
    state.SetLabel(tool.name);
    for (auto _ : state) {
        Editor editor;
        resetPeak();
        double attachMs = 0;
        if (tool.index == IQToolAdjust) {
            editor.load();
            editor.source->waitForDone();
            attachMs = editor.timed([&] { editor.page->setDataSource(editor.source); });
        } else {
            editor.open();
            attachMs = editor.timed([&] { editor.choose(tool.index); });
        }
        editor.settle();
        if (!toolprobes::hasFaces(*editor.dock, tool.index)) {
            state.SkipWithError("the stand-in network did not find the painted faces");
            return;
        }
        // A transform change rebuilds the previews (and the crop panel's fields).
        const double rebuildMs =
            editor.timed([&] { editor.source->setTransform(editor.source->transform()); });
        double gapMs = 0;
        double runMs = 0;
        if (tool.runs) {
            runMs = editor.untilShown([&] { tool.probe(*editor.dock); }, &gapMs);
        } else {
            runMs = editor.timed([&] { tool.probe(*editor.dock); });
            editor.settle();
        }
        // The same probe again after the neutral action: what a first run loads once
        // (a network, the face outlines' model) is left out.
        double secondRunMs = 0;
        if (tool.runs) {
            tool.neutral(*editor.dock);
            editor.settle();
            secondRunMs = editor.untilShown([&] { tool.probe(*editor.dock); }, nullptr);
        }
        state.SetIterationTime(runMs / 1000.0);
        state.counters["attach_ms"] = attachMs;
        state.counters["second_run_ms"] = secondRunMs;
        if (tool.index == IQToolFaceMosaic)
            state.counters["faces"] = double(toolprobes::faceMosaic(*editor.dock)->faceMasks().size());
        state.counters["preview_rebuild_ms"] = rebuildMs;
        state.counters["run_ms"] = runMs;
        state.counters["longest_gui_gap_ms"] = gapMs;
        state.counters["peak_MiB"] = residentMiB("VmHWM:");
    }
}
BENCHMARK(BM_Tool24MP)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The three looks whose run is recorded rather than bound (Super Nature, Painterly, Super
// B/W), from the click until the page shows the result, with the resident peak from the
// size just before the click and the processor time of all threads. Run one look per
// process for a peak of its own, e.g.
//   bench_editor --benchmark_filter='BM_HeavyLook24MP/12$'
void BM_HeavyLook24MP(benchmark::State &state)
{
    const int look = int(state.range(0));
    state.SetLabel(IQEffectFrame::effectName(look).toStdString());
    for (auto _ : state) {
        Editor editor;
        editor.open();
        editor.choose(IQToolFilters);
        editor.settle();
        const double before = residentMiB("VmRSS:");
        resetPeak();
        const double cpuBefore = processCpuSeconds();
        double gapMs = 0;
        const double runMs = editor.untilShown(
            [&] { toolprobes::clickMode(*editor.dock, IQToolFilters, look); }, &gapMs, 600000);
        state.counters["cpu_s"] = processCpuSeconds() - cpuBefore;
        state.SetIterationTime(std::max(runMs, 0.0) / 1000.0);
        state.counters["run_ms"] = runMs;
        state.counters["longest_gui_gap_ms"] = gapMs;
        state.counters["rss_before_click_MiB"] = before;
        state.counters["peak_MiB"] = residentMiB("VmHWM:");
    }
}
BENCHMARK(BM_HeavyLook24MP)
    ->Arg(IQEffectEngineController::EffectSuperNature)
    ->Arg(IQEffectEngineController::EffectPainterly)
    ->Arg(IQEffectEngineController::EffectSuperBlackWhite)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// Two Adjust entries (one run running, one queued), then the click on AI Retouch: the
// click's stall, and its part until the queued Adjust result is shown, against the time
// of one Adjust run.
void BM_SwitchAfterAdjust24MP(benchmark::State &state)
{
    for (auto _ : state) {
        Editor editor;
        editor.open();
        QSpinBox *spin = exposureSpin(editor);
        // One Adjust run: the median of three entries.
        std::vector<double> runs;
        for (int value : {20, 30, 10})
            runs.push_back(editor.untilShown([&] { spin->setValue(value); }, nullptr));
        std::sort(runs.begin(), runs.end());
        const double oneRunMs = runs[1];
        state.counters["shortest_adjust_run_ms"] = runs[0];
        state.counters["longest_adjust_run_ms"] = runs[2];
        spin->setValue(40);
        spin->setValue(60);
        QElapsedTimer clock;
        double drainMs = -1;
        const auto connection = QObject::connect(editor.page, &IQEditingFrame::imageProcessed,
                                                 [&] { drainMs = clock.nsecsElapsed() / 1e6; });
        clock.start();
        const double switchMs = editor.timed([&] { editor.choose(IQToolAIRetouch); });
        QObject::disconnect(connection);
        editor.settle();
        state.SetIterationTime(switchMs / 1000.0);
        state.counters["one_adjust_run_ms"] = oneRunMs;
        state.counters["switch_stall_ms"] = switchMs;
        state.counters["until_last_adjust_result_ms"] = drainMs;
        // The rest is AI Retouch's attach.
        state.counters["after_last_adjust_result_ms"] = drainMs >= 0 ? switchMs - drainMs : -1;
    }
}
BENCHMARK(BM_SwitchAfterAdjust24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Every ordered pair of tools, twice, on one opened photo: a walk through the tools that
// takes each pair once per pass (A's probe, then B's probe and neutral action).
void BM_MatrixTwice24MP(benchmark::State &state)
{
    const int n = int(tools().size());
    // An Euler circuit of the complete directed graph (Hierholzer): every ordered pair once.
    std::vector<int> walk;
    {
        std::vector<std::vector<bool>> used(size_t(n), std::vector<bool>(size_t(n), false));
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const int from = stack.back();
            int to = 0;
            while (to < n && (to == from || used[size_t(from)][size_t(to)]))
                ++to;
            if (to < n) {
                used[size_t(from)][size_t(to)] = true;
                stack.push_back(to);
            } else {
                walk.push_back(from);
                stack.pop_back();
            }
        }
        std::reverse(walk.begin(), walk.end());
    }
    for (auto _ : state) {
        auto owned = std::make_unique<Editor>();
        Editor &editor = *owned;
        const double beforeOpen = residentMiB("VmRSS:");
        const double anonBeforeOpen = residentMiB("RssAnon:");
        const double heapBeforeOpen = heapInUseMiB();
        resetPeak();
        editor.open();
        QElapsedTimer total;
        total.start();
        double peaks[2] = {0, 0};
        for (int pass = 0; pass < 2; ++pass) {
            resetPeak();
            for (size_t step = 0; step < walk.size(); ++step) {
                const Tool &tool = tools()[size_t(walk[step])];
                if (editor.dock->currentFrame() != tool.index)
                    editor.choose(tool.index);
                editor.settle();
                tool.probe(*editor.dock);
                editor.settle();
                tool.neutral(*editor.dock);
                editor.settle();
            }
            peaks[pass] = residentMiB("VmHWM:");
        }
        const double seconds = total.nsecsElapsed() / 1e9;
        editor.page->closeImage();
        editor.source->waitForDone();
        editor.source.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.SetIterationTime(seconds);
        state.counters["pairs_per_pass"] = double(walk.size() - 1);
        state.counters["peak_pass1_MiB"] = peaks[0];
        state.counters["peak_pass2_MiB"] = peaks[1];
        state.counters["rss_before_open_MiB"] = beforeOpen;
        state.counters["anon_before_open_MiB"] = anonBeforeOpen;
        state.counters["heap_before_open_MiB"] = heapBeforeOpen;
        // After the close: resident (anonymous and file-backed), the allocator's blocks in
        // use, and what it holds freed without giving it back.
        state.counters["rss_after_close_MiB"] = residentMiB("VmRSS:");
        state.counters["anon_after_close_MiB"] = residentMiB("RssAnon:");
        state.counters["file_after_close_MiB"] = residentMiB("RssFile:");
        state.counters["heap_after_close_MiB"] = heapInUseMiB();
        state.counters["heap_free_kept_MiB"] = double(mallinfo2().fordblks) / (1024.0 * 1024.0);
        // What the page and the dock still hold.
        owned.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["heap_without_editor_MiB"] = heapInUseMiB();
        // The face kit's landmark model, loaded once for the process at the first outline.
        resetDlibLandmarkModel();
        state.counters["heap_without_landmarks_MiB"] = heapInUseMiB();
        malloc_trim(0);
        state.counters["rss_after_trim_MiB"] = residentMiB("VmRSS:");
        state.counters["anon_after_trim_MiB"] = residentMiB("RssAnon:");
    }
}
BENCHMARK(BM_MatrixTwice24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
