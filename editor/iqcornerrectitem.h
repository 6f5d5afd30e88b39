#pragma once

#include <QGraphicsRectItem>
#include <QObject>

// A corner handle of the crop overlay: a small square whose top-left corner sits on a
// corner of the crop rectangle, painted as a disc centred on that corner.
class IQCornerRectItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    // parent is the overlay; position is the handle's number (4 top-left, 5 top-right,
    // 6 bottom-left, 7 bottom-right).
    IQCornerRectItem(int position, QGraphicsItem *parent);

    int position() const { return m_position; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int m_position = 0;
};
