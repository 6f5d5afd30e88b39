#include "iqgraphicsrectitem.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

IQGraphicsRectItem::IQGraphicsRectItem(qreal x, qreal y, qreal width, qreal height, QGraphicsItem *parent)
    : QGraphicsRectItem(x, y, width, height, parent)
{
    setAcceptHoverEvents(true);
    // The item's own pen only sizes the bounding rectangle to the painted line.
    setPen(QPen(normalColor, 2, Qt::DashDotLine));
}

void IQGraphicsRectItem::setFaceSelected(bool selected)
{
    m_selected = selected;
    update();
}

void IQGraphicsRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setPen(QPen(m_selected ? selectedColor : normalColor, 2, Qt::DashDotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(rect(), 0, 0);
    painter->restore();
}

void IQGraphicsRectItem::hoverEnterEvent(QGraphicsSceneHoverEvent *) {}

void IQGraphicsRectItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setCursor(Qt::ArrowCursor);
}

void IQGraphicsRectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // An item that ignores the press is not the scene's last mouse grabber, and the scene
    // turns a double click on such an item into a second press.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void IQGraphicsRectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    emit doubleClick(this);
}
