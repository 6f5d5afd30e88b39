/*
 * Gives tests their file paths, waits and a synthetic image. Both waits process the calling
 * thread's events instead of blocking it, so timers and queued calls keep running; waitFor()
 * scales its limit, settle() does not.
 */
#include "testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <limits>

namespace testutil {

QString dataPath(const QString &name)
{
    return QStringLiteral(GLOSSMERE_TEST_DATA "/") + name;
}

QString outputPath(const QString &name)
{
    return QStringLiteral(GLOSSMERE_TEST_OUTPUT "/") + name;
}

double waitScale()
{
    // Read once, at the first call. Text that is no number, or a value below 1, gives 1, so the
    // factor can't shorten a wait.
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("GLOSSMERE_TEST_WAIT_SCALE").toDouble(&ok);
        return ok && value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

int waitBound(int ms)
{
    // Computed in double and capped, since a large factor could overflow int; 5000 ms at 2.5 gives
    // 12500.
    return int(std::min(double(ms) * waitScale(), double(std::numeric_limits<int>::max())));
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(waitBound(timeoutMs));
    while (!pred()) {
        // One last look, as pred() may have turned true since the loop tested it.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QImage patternImage(int width, int height, QImage::Format format)
{
    // Filled as ARGB32 so that a row can be written as QRgb; pixel (1, 0) gets 7, 53, 93.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba((x * 7 + y * 3) & 0xff, (x * 13 + y * 29 + 40) & 0xff,
                           (x * 3 + y * 17 + 90) & 0xff, 255);
    }
    return format == QImage::Format_ARGB32 ? image : image.convertToFormat(format);
}

} // namespace testutil
