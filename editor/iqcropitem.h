#pragma once

#include <QGraphicsRectItem>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

class QGraphicsPixmapItem;

// The crop overlay: a child of the viewer's pixmap item that darkens the image outside
// the crop rectangle and carries nine handles (four edges, four corners, the inside).
// Dragging a handle resizes or moves the rectangle inside the image, at least 200 × 200
// image pixels, keeping a fixed ratio when one is set; every drag step reports the
// rectangle in image pixels. Works in the pixmap item's coordinates ("item units"):
// image pixel (u, v) lies at (bx + u·s, by + v·s), B = the pixmap item's bounding
// rectangle and s = its width over the pixmap's width in pixels. GUI thread only.
class IQCropItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    enum HandlePosition : int
    {
        LeftEdge = 0,
        RightEdge = 1,
        TopEdge = 2,
        BottomEdge = 3,
        TopLeftCorner = 4,
        TopRightCorner = 5,
        BottomLeftCorner = 6,
        BottomRightCorner = 7,
        Inside = 8
    };

    // Covers the whole pixmap, free ratio; reports nothing.
    explicit IQCropItem(QGraphicsPixmapItem *parent);
    ~IQCropItem() override;

    // Places the rectangle (image pixels), moved inside the image but kept at its size,
    // and fixes its ratio or frees it; reports the result.
    void setCropRect(const QRectF &imageRect, bool fixedRatio);
    // The crop rectangle in image pixels, clamped at the image's top-left and to its size.
    QRectF imageCropRect() const;

    QGraphicsItem *handle(int position) const { return handles.value(position); }
    // Whether the overlay was built over this pixmap item as it now stands (same bounds,
    // same pixel size).
    bool isBuiltFor(const QGraphicsPixmapItem *item) const;
    bool isRatioFixed() const { return fixedRatio; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void cropChanged(QRect cropRect);

protected slots:
    // Called by the handles by name: a moving slot corrects a proposed position, a moved
    // slot lays out the other handles and reports; both return at once while the overlay
    // places handles itself.
    QPointF onLineMoving(int position, QPointF movingPos);
    QPointF onLineMoved(int position, QPointF movingPos);
    QPointF onCenterMoving(int position, QPointF movingPos);
    QPointF onCenterMoved(int position, QPointF movingPos);
    QPointF onCornerMoving(int position, QPointF movingPos);
    QPointF onCornerMoved(int position, QPointF movingPos);

private:
    double left() const;
    double right() const;
    double top() const;
    double bottom() const;
    bool ratioApplies() const;
    void layoutFromEdges();
    void layoutFromInside();
    void finishLayout();
    void report();

    bool layouting = true;
    QMap<int, QGraphicsItem *> handles;
    const QSize minimumSize{200, 200};
    double ratioWidth = 0;
    double ratioHeight = 0;
    bool fixedRatio = false;

    // The pixmap item's bounding rectangle, the pixmap's pixel size and item units per
    // image pixel, taken at construction.
    QRectF bounds;
    QSize imageSize;
    double unitsPerPixel = 1.0;
};
