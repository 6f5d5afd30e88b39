#pragma once

// A slider drag with real mouse events for the editor benchmarks: an image source that
// counts the runs asked for and begun, and a drag of a panel's slider that reports the
// GUI thread's longest stall and the time from the release until the last result is
// shown.
#include "iqeditingframe.h"
#include "iqenginedatasource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QMutex>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>

namespace benchdrag {

constexpr int kDragMs = 3000;
constexpr int kMoveEveryMs = 16; // one move a display frame
constexpr int kHeartbeatMs = 5;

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

inline void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline QRect handleRect(QSlider *slider)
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

struct DragFigures
{
    double seconds = 0;           // press until the last result is shown
    double longestGapMs = 0;      // the GUI thread's longest stall
    double releaseToFinalMs = -1; // -1: the last asked run's result never came
    int shown = 0;                // results the page showed
};

// Drags slider on page, whose image source is source: press on the handle, a sweep of the
// track once a second for kDragMs, release; then waits for the last asked run's result.
inline DragFigures dragSlider(IQEditingFrame *page, DragSource &source, QSlider *slider)
{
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
        const int number = source.takeBegun();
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
            finalAsk = source.asked.load();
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
    source.waitForDone();
    DragFigures figures;
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.longestGapMs = longestGap / 1e6;
    figures.releaseToFinalMs = finalShownAt > 0 ? (finalShownAt - releasedAt) / 1e6 : -1;
    figures.shown = shown;
    return figures;
}

} // namespace benchdrag
