/*
 * Passes a crop handle's position changes to the overlay and supplies the handles' shared look.
 * The moving slot's answer replaces the proposed position, so the call must be direct: Qt needs
 * the result before it places the handle.
 */
#include "iqcrophandle.h"

#include <QMetaObject>
#include <QPen>
#include <QPointF>
#include <QtGlobal>

namespace {

const QColor kHandleColour(Qt::lightGray);

} // namespace

std::optional<QVariant> routeCropHandleChange(QGraphicsItem *handle, int position, const char *movingSlot,
                                              const char *movedSlot, QGraphicsItem::GraphicsItemChange change,
                                              const QVariant &value)
{
    // A handle placed outside a scene therefore keeps its position uncorrected.
    if (!handle->scene())
        return std::nullopt;
    if (change != QGraphicsItem::ItemPositionChange && change != QGraphicsItem::ItemPositionHasChanged)
        return std::nullopt;
    // A cross-cast: QGraphicsItem is no QObject, but the overlay derives from both.
    QObject *overlay = dynamic_cast<QObject *>(handle->parentItem());
    if (!overlay)
        return std::nullopt;

    const char *slot = change == QGraphicsItem::ItemPositionChange ? movingSlot : movedSlot;
    QPointF result = value.toPointF();
    const bool invoked =
        QMetaObject::invokeMethod(overlay, slot, Qt::DirectConnection, Q_RETURN_ARG(QPointF, result),
                                  Q_ARG(int, position), Q_ARG(QPointF, value.toPointF()));
    // Debug builds stop at the assertion; otherwise the proposed position is accepted unchanged.
    if (!invoked) {
        qWarning("Crop handle %d: the overlay has no slot %s(int,QPointF)", position, slot);
        Q_ASSERT_X(invoked, "routeCropHandleChange", slot);
        return value;
    }
    return QVariant::fromValue(result);
}

QColor cropHandleColour()
{
    return kHandleColour;
}

QPen cropHandlePen()
{
    QPen pen(QBrush(kHandleColour), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}
