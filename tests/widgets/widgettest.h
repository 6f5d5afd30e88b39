#pragma once

// Helpers shared by the widget tests: synthetic input, rendering and warning capture.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <ostream>

class QEvent;
class QWidget;

// Readable gtest output for Qt strings (found by argument-dependent lookup).
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace widgettest {

// Mouse events sent straight to the widget, at fractional positions.
void press(QWidget *widget, const QPointF &pos, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget *widget, const QPointF &pos, Qt::MouseButtons buttons = Qt::LeftButton);
void release(QWidget *widget, const QPointF &pos, Qt::MouseButton button = Qt::LeftButton);

// A wheel turn delivered the way the window system delivers it, so that Qt passes an
// ignored event on to the parents.
void spontaneousWheel(QWidget *widget, const QPoint &pos, int angleDeltaY);

// Paints the widget and its children on a transparent image, without the window
// background; the image has device pixel ratio 1, so it holds logical pixels.
QImage render(QWidget *widget);

bool near(QRgb actual, const QColor &expected, int tolerance);

template <typename Pred> bool allOf(const QImage &image, Pred pred)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!pred(image.pixel(x, y)))
                return false;
    return true;
}

template <typename Pred> bool anyOf(const QImage &image, Pred pred)
{
    return !allOf(image, [&pred](QRgb p) { return !pred(p); });
}

// Shows the widget and waits until it is exposed.
bool showAndWait(QWidget *widget);

// Collects the warnings issued while it lives (and passes them on).
class WarningCatcher
{
public:
    WarningCatcher();
    ~WarningCatcher();
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    QStringList warnings() const;
};

} // namespace widgettest
