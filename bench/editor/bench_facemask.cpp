// The Face Mosaic panel on a 24-megapixel photo with two faces, in the editor page and
// dock: the attach (controller copies, YUYV copy, face detection, histogram), and an
// option click until its result is shown, with the GUI thread's longest gap in that time.
// The faces are cells the stand-in detection network answers to; the network sits in the
// Models folder beside the program.
#include "benchpage.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqfaceenginecontroller.h"
#include "iqfacemaskframe.h"
#include "iqtoolsframe.h"
#include "standinkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

const QSize kPhotoSize(6400, 3840); // 24.6 MP; sides are multiples of 640
constexpr int kHeartbeatMs = 5;

// Grey noise (the stand-in network answers to bright red and green, which photographs
// are full of) with a red stride-32 cell and a green stride-16 cell painted where the
// network finds a face; as the image read thread delivers it.
const QImage &photo()
{
    static const QImage image = [] {
        cv::Mat grey(kPhotoSize.height(), kPhotoSize.width(), CV_8UC1);
        cv::RNG(11).fill(grey, cv::RNG::UNIFORM, 40, 150);
        QImage bgr(kPhotoSize, QImage::Format_BGR888);
        cv::Mat view(bgr.height(), bgr.width(), CV_8UC3, bgr.bits(), size_t(bgr.bytesPerLine()));
        cv::cvtColor(grey, view, cv::COLOR_GRAY2BGR);
        standin::paintFaceCell(view, 2, 8, 5);
        standin::paintFaceCell(view, 1, 20, 26);
        return bgr.convertToFormat(QImage::Format_ARGB32);
    }();
    return image;
}

struct Editor : benchpage::PageWindow
{
    Editor() : PageWindow(QSize(1400, 900))
    {
        source = std::make_shared<IQEngineDataSource>();
        source->setImage(QString(), photo(), QImage());
        page->setDataSource(source);
        source->waitForDone();
        QCoreApplication::processEvents();
    }
    ~Editor() { page->closeImage(); }

    // Chooses Face Mosaic; the time of the attach.
    double enterMs()
    {
        QElapsedTimer clock;
        clock.start();
        dock->toolButton(IQToolFaceMosaic)->click();
        const double ms = clock.nsecsElapsed() / 1e6;
        panel = qobject_cast<IQFaceMaskFrame *>(dock->frame(IQToolFaceMosaic));
        return ms;
    }

    IQFaceMaskFrame *panel = nullptr;
    std::shared_ptr<IQEngineDataSource> source;
};

void BM_FaceMaskAttach24MP(benchmark::State &state)
{
    Editor editor;
    for (auto _ : state) {
        state.SetIterationTime(editor.enterMs() / 1000.0);
        state.PauseTiming();
        editor.dock->toolButton(IQToolAdjust)->click();
        state.ResumeTiming();
    }
    editor.enterMs();
    state.counters["faces"] = double(editor.panel->faceMasks().size());
}
BENCHMARK(BM_FaceMaskAttach24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Clicks alternate between Mosaic and Blur (arg 0), or the first face's Mosaic with the
// second face's Blur already set (arg 1).
void BM_FaceMaskClick24MP(benchmark::State &state)
{
    Editor editor;
    editor.enterMs();
    if (editor.panel->faceMasks().size() != 2) {
        state.SkipWithError("the stand-in network did not find the two faces");
        return;
    }
    auto check = [&](const char *name) {
        editor.panel->findChild<QCheckBox *>(QLatin1String(name))->click();
    };
    if (state.range(0) == 1) {
        editor.panel->selectFace(1);
        check("glassChck");
        editor.source->waitForDone();
        QCoreApplication::processEvents();
        editor.panel->selectFace(0);
    }

    double longestGapMs = 0;
    int clicks = 0;
    for (auto _ : state) {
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
        const auto shown = QObject::connect(editor.page, &IQEditingFrame::imageProcessed, &loop, &QEventLoop::quit);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

        clock.start();
        heartbeat.start();
        check(clicks % 2 == 0 ? "mosaicChck" : (state.range(0) == 1 ? "nomaskChck" : "glassChck"));
        guard.start(60000);
        loop.exec();
        const qint64 elapsed = clock.nsecsElapsed();
        longestGap = std::max(longestGap, elapsed - lastTick);
        heartbeat.stop();
        QObject::disconnect(shown);
        state.SetIterationTime(elapsed / 1e9);
        longestGapMs = std::max(longestGapMs, longestGap / 1e6);
        ++clicks;
    }
    state.counters["longest_gui_gap_ms"] = longestGapMs;
}
BENCHMARK(BM_FaceMaskClick24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6)->Arg(0)->Arg(1);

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
