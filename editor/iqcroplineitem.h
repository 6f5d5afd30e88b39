#pragma once

#include <QGraphicsLineItem>
#include <QObject>

// An edge handle of the crop overlay: a line from its position along one side of the crop
// rectangle. Dragging it asks the overlay where it may go and then lets the overlay lay out
// the other handles.
class IQCropLineItem : public QObject, public QGraphicsLineItem
{
    Q_OBJECT

public:
    // parent is the overlay; position is the handle's number (0 left, 1 right, 2 top, 3 bottom).
    IQCropLineItem(int position, QGraphicsItem *parent);

    int position() const { return m_position; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int m_position = 0;
};
