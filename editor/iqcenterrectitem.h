#pragma once

#include <QGraphicsRectItem>
#include <QObject>

// The inside handle of the crop overlay: the crop rectangle itself. Its position and size
// are the crop rectangle; dragging it moves the rectangle without resizing it.
class IQCenterRectItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    // parent is the overlay; position is the handle's number (8).
    IQCenterRectItem(int position, QGraphicsItem *parent);

    int position() const { return m_position; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int m_position = 0;
};
