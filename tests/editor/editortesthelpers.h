#pragma once

// Shared helpers of the editor's viewer tests: the result pane with its pixmap item
// exposed, a shown host window, and mouse input sent through the viewport.
#include "editinggraphicsimageviewer.h"
#include "testutil.h"

#include <QCoreApplication>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace editortest {

class ProbeViewer : public EditingGraphicsImageViewer
{
public:
    using EditingGraphicsImageViewer::EditingGraphicsImageViewer;
    using GraphicsImageViewer::pixmapItem;

    // Item units of the pixmap item per image pixel.
    double unitsPerPixel() const { return pixmapItem->boundingRect().width() / pixmapItem->pixmap().width(); }
    // Where a point of an item lies in the viewport, in fractional viewport pixels.
    QPointF viewPointOf(const QGraphicsItem *item, QPointF local) const
    {
        return viewportTransform().map(item->mapToScene(local));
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
struct Host
{
    explicit Host(QSize viewport)
    {
        window.resize(viewport);
        viewer = new ProbeViewer(&window);
        viewer->setGeometry(QRect(QPoint(), viewport));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    }

    // Face boxes taken off are deleted later; they go with the test.
    ~Host() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget window;
    ProbeViewer *viewer = nullptr;
};

// The viewport pixel nearest to `ideal` at which a press reaches `item` (the topmost item
// there), within a few pixels; none when the item cannot be hit there.
inline std::optional<QPoint> pressPointFor(const ProbeViewer *viewer, const QGraphicsItem *item,
                                           QPointF ideal)
{
    const QRect area = viewer->viewport()->rect();
    const QPoint centre(int(std::floor(ideal.x())), int(std::floor(ideal.y())));
    std::optional<QPoint> best;
    double bestDistance = 0;
    for (int dy = -8; dy <= 8; ++dy) {
        for (int dx = -8; dx <= 8; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            if (!area.contains(p) || viewer->itemAt(p) != item)
                continue;
            const double distance = std::hypot(p.x() + 0.5 - ideal.x(), p.y() + 0.5 - ideal.y());
            if (!best || distance < bestDistance) {
                best = p;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// A left-button drag with real mouse events on the viewport, in `steps` equal moves.
inline void drag(QWidget *viewport, QPoint from, QPoint by, int steps = 3)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(viewport, from + QPoint(by.x() * i / steps, by.y() * i / steps));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + by);
}

} // namespace editortest
