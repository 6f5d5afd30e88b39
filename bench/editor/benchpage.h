#pragma once

// Pieces shared by the editor benchmarks: sample photos enlarged to camera size, and the
// editor page beside the application's dock in a shown window.
#include "iqeditingframe.h"
#include "iqtoolsframe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace benchpage {

// The picture at path enlarged to size, in the format the image read thread delivers.
inline QImage enlargedPhoto(const QString &path, QSize size)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read()
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// The page and the dock side by side in a shown window of the given size.
struct PageWindow
{
    explicit PageWindow(QSize size)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new IQEditingFrame();
        dock = new IQToolsFrame();
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(size);
        window.show();
        QCoreApplication::processEvents();
    }

    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
};

// A precise 5 ms timer on the GUI thread: the longest gap between its ticks is the
// longest time the thread was blocked.
class GuiHeartbeat
{
public:
    GuiHeartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
    }

    // Starts the ticks; the clock's time.
    qint64 start()
    {
        longest = 0;
        last = clock.nsecsElapsed();
        timer.start();
        return last;
    }
    // Stops the ticks; the clock's time.
    qint64 stop()
    {
        const qint64 end = clock.nsecsElapsed();
        timer.stop();
        return end;
    }
    qint64 now() const { return clock.nsecsElapsed(); }
    // The longest gap from start until end (a time of the clock), in ms.
    double longestGapMs(qint64 end) const { return std::max(longest, end - last) / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

} // namespace benchpage
