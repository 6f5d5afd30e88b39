#pragma once

#include <QColor>
#include <QGraphicsRectItem>
#include <QObject>

// A face box of the editing viewer: a dashed rectangle, blue when selected and grey
// otherwise, that reports a double click with the left button.
class IQGraphicsRectItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    IQGraphicsRectItem(qreal x, qreal y, qreal width, qreal height, QGraphicsItem *parent = nullptr);

    void setFaceSelected(bool selected);
    bool isFaceSelected() const { return m_selected; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void doubleClick(IQGraphicsRectItem *item);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    // Takes the press, so that the scene hands this box the double click that follows.
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool m_selected = false;
    QColor selectedColor{67, 156, 243};
    QColor normalColor{191, 191, 191};
};
