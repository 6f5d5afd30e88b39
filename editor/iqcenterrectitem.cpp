/*
 * Lets the inside of the crop rectangle be dragged and routes its geometry changes to the
 * onCenterMoving and onCenterMoved callbacks.
 */
#include "iqcenterrectitem.h"

#include "iqcrophandle.h"

#include <QCursor>

IQCenterRectItem::IQCenterRectItem(int position, QGraphicsItem *parent)
    : QGraphicsRectItem(parent), m_position(position)
{
    // Without ItemSendsGeometryChanges, Qt would not report position changes to itemChange.
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
    setZValue(0);
    setCursor(Qt::OpenHandCursor);
}

void IQCenterRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsRectItem::paint(painter, option, widget);
}

QVariant IQCenterRectItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // An empty result leaves the change to the base class.
    if (auto routed =
            routeCropHandleChange(this, m_position, "onCenterMoving", "onCenterMoved", change, value))
        return *routed;
    return QGraphicsRectItem::itemChange(change, value);
}
