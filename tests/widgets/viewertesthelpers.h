#pragma once

// Shared helpers of the viewer tests: a viewer with its protected state exposed, a
// shown host window, pictures and input sent through the viewport.
#include "graphicsimageviewer.h"
#include "testutil.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsPixmapItem>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace viewertest {

class ProbeViewer : public GraphicsImageViewer
{
public:
    using GraphicsImageViewer::fitScale;
    using GraphicsImageViewer::GraphicsImageViewer;
    using GraphicsImageViewer::pixmapItem;

    QPoint scroll() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }
    // The image pixel under a viewport point.
    QPointF imagePointAt(QPoint viewPos) const
    {
        return (pixmapItem->mapFromScene(mapToScene(viewPos)) - pixmapItem->offset()) * devicePixelRatioF();
    }
    // The viewport position of an image pixel.
    QPointF viewPointOf(QPointF imagePos) const
    {
        const QPointF item = imagePos / devicePixelRatioF() + pixmapItem->offset();
        return pixmapItem->mapToScene(item) - QPointF(mapToScene(QPoint(0, 0)));
    }
};

inline std::unique_ptr<QPixmap> picture(int width, int height)
{
    return std::make_unique<QPixmap>(QPixmap::fromImage(testutil::patternImage(width, height)));
}

inline std::unique_ptr<QPixmap> filled(int width, int height, QColor colour)
{
    auto pixmap = std::make_unique<QPixmap>(width, height);
    pixmap->fill(colour);
    return pixmap;
}

// A shown top-level window holding one viewer that covers it.
template <typename Viewer = ProbeViewer> struct Host
{
    explicit Host(QSize viewport)
    {
        window.resize(viewport);
        viewer = new Viewer(&window);
        viewer->setGeometry(QRect(QPoint(), viewport));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    }

    void resize(QSize viewport)
    {
        window.resize(viewport);
        viewer->resize(viewport);
    }

    QWidget window;
    Viewer *viewer = nullptr;
};

inline double pixelRatio(const QWidget *widget)
{
    return widget->devicePixelRatioF();
}

inline bool sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

inline void press(QWidget *target, QPoint pos, Qt::MouseButton button)
{
    sendMouse(target, QEvent::MouseButtonPress, pos, button, button);
}

inline void move(QWidget *target, QPoint pos, Qt::MouseButtons buttons)
{
    sendMouse(target, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void release(QWidget *target, QPoint pos, Qt::MouseButton button)
{
    sendMouse(target, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline bool sendWheel(QWidget *target, QPoint pos, QPoint angleDelta,
                      Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// Puts the mouse over a viewport point, as a user moving the mouse there would. At scale
// factors above 1 the offscreen cursor compares native positions with logical window
// geometry, so only points in the window's top-left quarter are reached.
inline void hover(QWidget *viewport, QPoint pos)
{
    QCursor::setPos(viewport->mapToGlobal(pos));
    testutil::waitFor([viewport] { return viewport->underMouse(); }, 1000);
}

} // namespace viewertest
