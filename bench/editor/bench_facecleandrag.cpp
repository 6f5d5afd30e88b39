// The Face Clean panel on a 24-megapixel portrait whose face the face kit finds. One
// Face Clean run through an image source, with every row at 0 (the controller's share:
// the copies and the YUYV conversions) and with Skin Soften at 50 (the beauty engine's
// share is the difference), and a 3-second drag of the Skin Soften row with real mouse
// events in the editor page and dock, reporting the longest gap of the GUI thread's
// event loop, the time from the release until the last result is shown, and the
// process's resident peak (Linux; reset just before the image is attached).
#include "benchmemory.h"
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
#include <QImageReader>
#include <QMouseEvent>
#include <QMutex>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>

namespace {

const QSize kPhotoSize(6000, 4000);
constexpr int kDragMs = 3000;
constexpr int kMoveEveryMs = 16; // one move a display frame
constexpr int kHeartbeatMs = 5;

// The sample portrait enlarged to 24 MP, as the image read thread delivers it.
const QImage &photo()
{
    static const QImage image = [] {
        QImageReader reader(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg"));
        reader.setAutoTransform(true);
        return reader.read()
            .scaled(kPhotoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32);
    }();
    return image;
}

// Counts the runs asked for and notes, for each run that begins, how many had been
// asked by then: the queue keeps only the newest, so that is the run beginning.
class DragSource : public IQEngineDataSource
{
public:
    DragSource()
    {
        connect(
            this, &IQEngineDataSource::runBegan, this,
            [this] {
                QMutexLocker locker(&lock);
                begun.push_back(asked.load());
            },
            Qt::DirectConnection);
    }

    void run(std::shared_ptr<IQBaseEngineController> controller) override
    {
        ++asked;
        IQEngineDataSource::run(std::move(controller));
    }

    // The ask number of the oldest begun run not yet taken.
    int takeBegun()
    {
        QMutexLocker locker(&lock);
        if (begun.empty())
            return -1;
        const int number = begun.front();
        begun.pop_front();
        return number;
    }

    std::atomic<int> asked{0};

private:
    QMutex lock;
    std::deque<int> begun;
};

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

QRect handleRect(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// Through an image source of its own, on the face the kit finds: 0 every row at 0 (a
// plain copy through YUYV), 1 Skin Soften at 50.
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

        QEventLoop loop;
        QElapsedTimer clock;
        // Heartbeat: the longest gap between two ticks is the longest stall.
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

        // The last asked run's result, once shown by the page.
        int finalAsk = -1;
        qint64 releasedAt = 0;
        qint64 finalShownAt = 0;
        int shown = 0;
        int lastShown = -1;
        QObject::connect(page, &IQEditingFrame::imageProcessed, [&] {
            ++shown;
            const int number = source->takeBegun();
            lastShown = number;
            if (finalAsk > 0 && number == finalAsk) {
                finalShownAt = clock.nsecsElapsed();
                loop.quit();
            }
        });

        // The drag: press on the handle, a sweep of the track once a second, release.
        const QRect handle = handleRect(slider);
        const QPoint pressAt(handle.center().x(), slider->height() / 2);
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        mover.setInterval(kMoveEveryMs);
        QPoint pos = pressAt;
        QObject::connect(&mover, &QTimer::timeout, [&] {
            const qint64 elapsedMs = clock.elapsed();
            if (elapsedMs >= kDragMs) {
                mover.stop();
                releasedAt = clock.nsecsElapsed();
                sendMouse(slider, QEvent::MouseButtonRelease, pos, Qt::NoButton);
                finalAsk = source->asked.load();
                if (lastShown == finalAsk) {
                    finalShownAt = releasedAt;
                    loop.quit();
                }
                return;
            }
            // Triangle wave over the middle 80 % of the track.
            const double phase = std::fmod(elapsedMs / 1000.0, 1.0);
            const double t = phase < 0.5 ? phase * 2 : 2 - phase * 2;
            const int span = slider->width();
            pos.setX(int(span * (0.1 + 0.8 * t)));
            sendMouse(slider, QEvent::MouseMove, pos, Qt::LeftButton);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);

        clock.start();
        sendMouse(slider, QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
        heartbeat.start();
        mover.start();
        guard.start(kDragMs + 60000);
        loop.exec();
        heartbeat.stop();
        source->waitForDone();

        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["attach_ms"] = attachMs;
        state.counters["longest_gui_gap_ms"] = longestGap / 1e6;
        state.counters["release_to_final_ms"] = finalShownAt > 0 ? (finalShownAt - releasedAt) / 1e6 : -1;
        state.counters["runs_asked"] = source->asked.load();
        state.counters["results_shown"] = shown;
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
