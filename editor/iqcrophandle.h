#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QPen>
#include <QVariant>

#include <optional>

// Shared by the crop handles: routes a handle's position notifications to the overlay
// (its parent item) by slot name. movingSlot returns the corrected position for a proposed
// one; movedSlot lays out the other handles after a move. Returns no value for changes it
// does not handle (other kinds, a handle outside a scene, a parent that is no QObject),
// which go to the base class.
std::optional<QVariant> routeCropHandleChange(QGraphicsItem *handle, int position, const char *movingSlot,
                                              const char *movedSlot, QGraphicsItem::GraphicsItemChange change,
                                              const QVariant &value);

// Pen of the edge and corner handles: light grey, 4 device pixels.
QPen cropHandlePen();
QColor cropHandleColour();
