#include "iqcroplineitem.h"

#include "iqcrophandle.h"

#include <QCursor>

IQCropLineItem::IQCropLineItem(int position, QGraphicsItem *parent)
    : QGraphicsLineItem(parent), m_position(position)
{
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
    setPen(cropHandlePen());
    setZValue(1);
    setCursor(position <= 1 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void IQCropLineItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    QGraphicsLineItem::paint(painter, option, widget);
}

QVariant IQCropLineItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (auto routed = routeCropHandleChange(this, m_position, "onLineMoving", "onLineMoved", change, value))
        return *routed;
    return QGraphicsLineItem::itemChange(change, value);
}
