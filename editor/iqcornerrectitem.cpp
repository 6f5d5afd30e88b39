/*
 * Draws one draggable corner of the crop overlay and passes its position changes on. Qt calls
 * itemChange around each move, and the routed call lets the parent overlay answer, so the handle
 * holds no crop limits of its own.
 */
#include "iqcornerrectitem.h"

#include "iqcrophandle.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

IQCornerRectItem::IQCornerRectItem(int position, QGraphicsItem *parent)
    : QGraphicsRectItem(parent), m_position(position)
{
    // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and
    // drags would escape the overlay's limits.
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
    setPen(cropHandlePen());
    setZValue(2);
    // Positions 4 and 7 share the falling diagonal, 5 and 6 the rising one.
    setCursor(position == 4 || position == 7 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
}

void IQCornerRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget)
{
    // Measured once, on the first widget painted; the square's size likewise follows the
    // application's ratio. The outline is whatever pen the painter holds.
    static const int discSize =
        int(32.0 / (widget ? widget->devicePixelRatioF() : painter->device()->devicePixelRatioF()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(cropHandleColour());
    painter->drawEllipse(boundingRect().translated(-(discSize / 2), -(discSize / 2)));
    painter->restore();
}

QVariant IQCornerRectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (auto routed =
            routeCropHandleChange(this, m_position, "onCornerMoving", "onCornerMoved", change, value))
        return *routed;
    return QGraphicsRectItem::itemChange(change, value);
}
