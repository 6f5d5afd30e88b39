/*
 * Sends synthetic input to widgets, renders them and records Qt messages for the widget tests. The
 * mouse helpers build their event in one place and deliver it directly, so no window system is
 * involved. WarningCatcher keeps its state in file-level variables, because a Qt message handler
 * is a plain function without an object; one catcher may therefore live at a time.
 */
#include "widgettest.h"
#include "testutil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace widgettest {

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, const QPointF &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position is derived from the local one, so code that reads either sees the same
    // point.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QtMessageHandler chained = nullptr;
bool catching = false;
QStringList caught;

void catchWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform reports each top-level window it cannot size by hints.
    if (catching && type >= QtWarningMsg && !message.contains(QLatin1String("propagateSizeHints")))
        caught.append(message);
    // Passing the message on keeps it visible in the test output.
    if (chained)
        chained(type, context, message);
}

} // namespace

void press(QWidget *widget, const QPointF &pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

void move(QWidget *widget, const QPointF &pos, Qt::MouseButtons buttons)
{
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void release(QWidget *widget, const QPointF &pos, Qt::MouseButton button)
{
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

void spontaneousWheel(QWidget *widget, const QPoint &pos, int angleDeltaY)
{
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent would clear the flag again; Qt's own test input goes through notify too.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and places the widget does not paint must read as
    // transparent.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The tolerance is inclusive and applies to each channel, alpha too: with 2, an expected 100
// accepts 98 to 102.
bool near(QRgb actual, const QColor &expected, int tolerance)
{
    return qAbs(qRed(actual) - expected.red()) <= tolerance &&
           qAbs(qGreen(actual) - expected.green()) <= tolerance &&
           qAbs(qBlue(actual) - expected.blue()) <= tolerance &&
           qAbs(qAlpha(actual) - expected.alpha()) <= tolerance;
}

bool showAndWait(QWidget *widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget, testutil::waitBound(5000));
}

WarningCatcher::WarningCatcher()
{
    caught.clear();
    catching = true;
    // Installing returns the previous handler, which the destructor puts back.
    chained = qInstallMessageHandler(catchWarnings);
}

WarningCatcher::~WarningCatcher()
{
    qInstallMessageHandler(chained);
    chained = nullptr;
    catching = false;
}

QStringList WarningCatcher::warnings() const
{
    return caught;
}

} // namespace widgettest
