// The Filters panel on a 24-megapixel photo in the editor page and dock: the attach in the
// GUI thread (controller copy, histogram, the start of the face search and of the preview
// job) and the time until the buttons show the 23 previews, and for each look a
// real click until the page shows the result, with the GUI thread's longest event-loop gap
// during the run (the waiting dialog's loop) and the process's resident peak (Linux; reset
// just before the click). Photo 0 is building.jpg (no faces), photo 1 messi5.jpg (one face).
// The heavy looks (5, 8, 12) take tens of seconds each; run them on purpose, e.g.
//   bench_effectpanel --benchmark_filter='BM_EffectLook24MP/(5|8|12)/'
#include "benchmemory.h"
#include "benchpage.h"
#include "iqeditingframe.h"
#include "iqeffectframe.h"
#include "iqenginedatasource.h"
#include "iqtoolsframe.h"
#include "pixmaptextbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QSize kPhotoSize(6000, 4000);
constexpr int kHeartbeatMs = 5;

// The sample photo enlarged to 24 MP, as the image read thread delivers it.
const QImage &photo(int which)
{
    static const auto read = [](const char *name) {
        return benchpage::enlargedPhoto(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + QLatin1String(name),
                                        kPhotoSize);
    };
    static const QImage building = read("building.jpg");
    static const QImage messi = read("messi5.jpg");
    return which == 0 ? building : messi;
}

// The page and the dock in a shown window with Filters chosen.
struct Rig : benchpage::PageWindow
{
    Rig() : PageWindow(QSize(1400, 900))
    {
        dock->toolButton(IQToolFilters)->click();
        panel = qobject_cast<IQEffectFrame *>(dock->frame(IQToolFilters));
    }

    // The attach in the GUI thread, in ms; in previewsMs, when given, the time from its
    // start until the buttons show the previews.
    double open(int which, double *previewsMs = nullptr)
    {
        source = std::make_shared<IQEngineDataSource>();
        source->setImage(QString(), photo(which), QImage());
        source->waitForDone();
        QElapsedTimer clock;
        clock.start();
        page->setDataSource(source);
        const double ms = clock.nsecsElapsed() / 1e6;
        waitForPreviews();
        if (previewsMs)
            *previewsMs = clock.nsecsElapsed() / 1e6;
        return ms;
    }

    void waitForPreviews()
    {
        if (!panel->previewsPending())
            return;
        QEventLoop loop;
        QObject::connect(panel, &IQPreviewFrame::previewsShown, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    ~Rig()
    {
        if (source)
            source->waitForDone();
        page->closeImage();
    }

    IQEffectFrame *panel = nullptr;
    std::shared_ptr<IQEngineDataSource> source;
};

void BM_EffectAttach24MP(benchmark::State &state)
{
    for (auto _ : state) {
        Rig rig;
        double previewsMs = 0;
        const double ms = rig.open(int(state.range(0)), &previewsMs);
        state.SetIterationTime(ms / 1e3);
        state.counters["attach_ms"] = ms;
        state.counters["previews_shown_ms"] = previewsMs;
    }
}
BENCHMARK(BM_EffectAttach24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(0)->Arg(1);

// The panel's share alone: its attach to an image the page already shows.
void BM_EffectPanelAttach24MP(benchmark::State &state)
{
    Rig rig;
    rig.open(int(state.range(0)));
    std::vector<double> previews;
    for (auto _ : state) {
        rig.panel->detachDataSource();
        QElapsedTimer clock;
        clock.start();
        rig.panel->attachDataSource(rig.source);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rig.waitForPreviews();
        previews.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(previews.begin(), previews.end());
    state.counters["previews_shown_ms"] = previews[previews.size() / 2];
}
BENCHMARK(BM_EffectPanelAttach24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(0)->Arg(1);

// Arguments: look id, photo.
void BM_EffectLook24MP(benchmark::State &state)
{
    const int id = int(state.range(0));
    for (auto _ : state) {
        Rig rig;
        rig.open(int(state.range(1)));
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(kHeartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        qint64 shownAt = 0;
        QObject::connect(rig.page, &IQEditingFrame::imageProcessed, [&] {
            shownAt = clock.nsecsElapsed();
            // The dialog closes in the same delivery; leave its loop first.
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

        resetPeak();
        clock.start();
        heartbeat.start();
        guard.start(300000);
        // A real click, delivered from the loop so that the dialog's exec runs inside it.
        QTimer::singleShot(0, [&] {
            PixmapTextButton *button = rig.panel->button(id);
            const QPoint centre = button->rect().center();
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), QPointF(button->mapToGlobal(centre)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(centre),
                                QPointF(button->mapToGlobal(centre)), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(button, &press);
            QCoreApplication::sendEvent(button, &release);
        });
        loop.exec();
        heartbeat.stop();
        rig.source->waitForDone();

        state.SetIterationTime((shownAt > 0 ? shownAt : clock.nsecsElapsed()) / 1e9);
        state.counters["click_to_shown_ms"] = shownAt > 0 ? shownAt / 1e6 : -1;
        state.counters["longest_gui_gap_ms"] = longestGap / 1e6;
        state.counters["peak_MiB"] = residentMiB("VmHWM:");
        // Painterly's size: 12 rather than 18 when faces were found.
        state.counters["value"] = rig.panel->effectParams().value;
    }
}

void lookArgs(benchmark::internal::Benchmark *b)
{
    for (int id : {1, 4, 2, 3, 5, 14, 15, 7, 6, 8, 13, 12, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24})
        b->Args({id, 0});
    for (int id : {5, 8, 12})
        b->Args({id, 1});
}
BENCHMARK(BM_EffectLook24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply(lookArgs);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    photo(0);
    photo(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
