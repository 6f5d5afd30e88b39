/*
 * Keeps the crop rectangle as the geometry of child handles and holds them together while one is
 * dragged. A proposed position passes through a moving slot, which limits it; once the handle has
 * moved, the moved slot places the others from it and finishLayout reports the result. Placing
 * handles triggers the same slots again, so layouting is raised meanwhile and makes them return at
 * once. The edges supply the limits during a drag, while the inside handle supplies the reported
 * and unshaded rectangle, so each layout must leave both in agreement.
 */
#include "iqcropitem.h"

#include "iqcenterrectitem.h"
#include "iqcornerrectitem.h"
#include "iqcroplineitem.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QColor kShade(49, 49, 49, 192);

// Towards zero, as a 32-bit integer.
double truncated(double v)
{
    return double(static_cast<std::int32_t>(v));
}

// Rounds to single precision and widens back. The ratio formulas apply it to intermediate results,
// so dropping one call can shift a handle by a small fraction.
double f32(double v)
{
    return double(float(v));
}

// A single-precision value rounded half away from zero.
double nearest(double v)
{
    return double(std::round(float(v)));
}

// Upper bound first, then lower bound: a range that is empty gives the lower bound.
double limited(double v, double lower, double upper)
{
    return std::max(std::min(v, upper), lower);
}

// Side length of the corner squares in item units, fixed by the first overlay built.
double cornerSize()
{
    // Cut to a whole number: a ratio of 2 gives 16, and 1.5 gives 21.
    static const int size = int(32.0 / qGuiApp->devicePixelRatio());
    return size;
}

bool isLeftCorner(int position)
{
    return position == IQCropItem::TopLeftCorner || position == IQCropItem::BottomLeftCorner;
}

bool isTopCorner(int position)
{
    return position == IQCropItem::TopLeftCorner || position == IQCropItem::TopRightCorner;
}

// The opposite corner is the one that stays put while a corner is dragged. The default case serves
// BottomRightCorner.
int oppositeCorner(int position)
{
    switch (position) {
    case IQCropItem::TopLeftCorner:
        return IQCropItem::BottomRightCorner;
    case IQCropItem::TopRightCorner:
        return IQCropItem::BottomLeftCorner;
    case IQCropItem::BottomLeftCorner:
        return IQCropItem::TopRightCorner;
    default:
        return IQCropItem::TopLeftCorner;
    }
}

} // namespace

IQCropItem::IQCropItem(QGraphicsPixmapItem *parent) : QGraphicsRectItem(parent)
{
    // The pixmap's bounding rectangle is in device-independent units: 4000 pixels at a device
    // pixel ratio of 2 are 2000 units wide, so unitsPerPixel becomes 0.5.
    bounds = parent ? parent->boundingRect() : QRectF();
    imageSize = parent ? parent->pixmap().size() : QSize();
    // Without a picture there is nothing to crop; any positive scale keeps the arithmetic
    // finite.
    if (imageSize.width() > 0 && bounds.width() > 0)
        unitsPerPixel = bounds.width() / imageSize.width();

    const double bx = bounds.x();
    const double by = bounds.y();
    const double bw = bounds.width();
    const double bh = bounds.height();
    const double s = unitsPerPixel;
    setRect(bx, by, imageSize.width() * s, imageSize.height() * s);
    setPen(Qt::NoPen);

    // layouting is still true from its initialiser, so the placements below are neither limited
    // nor reported. The slots look handles up in the map and would meet null pointers while it is
    // incomplete.
    auto *inside = new IQCenterRectItem(Inside, this);
    inside->setRect(0, 0, bw, bh);
    inside->setPos(bx, by);
    handles.insert(Inside, inside);

    const double c = cornerSize();
    // Listed in the enum's order, because the loop numbers the corners TopLeftCorner + i.
    const QPointF cornerPositions[] = {{bx, by}, {bx + bw, by}, {bx, by + bh}, {bx + bw, by + bh}};
    for (int i = 0; i < 4; ++i) {
        auto *corner = new IQCornerRectItem(TopLeftCorner + i, this);
        corner->setRect(0, 0, c, c);
        corner->setPos(cornerPositions[i]);
        handles.insert(TopLeftCorner + i, corner);
    }

    const struct
    {
        int position;
        QPointF pos;
        // In the edge's own coordinates: the line carries only the length, pos the place.
        QLineF line;
    } edges[] = {{LeftEdge, {bx, by}, {0, 0, 0, bh}},
                 {RightEdge, {bx + bw, by}, {0, 0, 0, bh}},
                 {TopEdge, {bx, by}, {0, 0, bw, 0}},
                 {BottomEdge, {bx, by + bh}, {0, 0, bw, 0}}};
    for (const auto &edge : edges) {
        auto *line = new IQCropLineItem(edge.position, this);
        line->setLine(edge.line);
        line->setPos(edge.pos);
        handles.insert(edge.position, line);
    }
    // All handles exist now, so the slots may work from here on.
    layouting = false;
}

IQCropItem::~IQCropItem()
{
    // The handles call back into this object; they go while it is still whole.
    layouting = true;
    // Deleting a child item also removes it from its parent's child list, so the base destructor
    // does not delete it again.
    const auto owned = handles;
    handles.clear();
    qDeleteAll(owned);
}

bool IQCropItem::isBuiltFor(const QGraphicsPixmapItem *item) const
{
    // Both are compared because a changed device pixel ratio alters the bounds even when the pixel
    // size is equal.
    return item && item->boundingRect() == bounds && item->pixmap().size() == imageSize;
}

// This and the three accessors below read the live edge handle, so their results change in the
// middle of a layout. Code that needs the rectangle from before a change copies the values first,
// as onCornerMoved does.
double IQCropItem::left() const
{
    return handles.value(LeftEdge)->pos().x();
}

double IQCropItem::right() const
{
    return handles.value(RightEdge)->pos().x();
}

double IQCropItem::top() const
{
    return handles.value(TopEdge)->pos().y();
}

double IQCropItem::bottom() const
{
    return handles.value(BottomEdge)->pos().y();
}

// A ratio fixed from an empty rectangle would divide by zero; it keeps nothing.
bool IQCropItem::ratioApplies() const
{
    return fixedRatio && ratioWidth > 0 && ratioHeight > 0;
}

// Pins the edge along its own direction and limits the other axis in three steps: to the picture,
// to the minimum size, then to what the ratio leaves room for. A later step overrides an earlier
// one. With one unit per pixel and the right edge at 800, dragging the left edge to 700 would
// leave 100, so it is put at 600.
QPointF IQCropItem::onLineMoving(int position, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    const double bx = bounds.x();
    const double by = bounds.y();
    const double bw = bounds.width();
    const double bh = bounds.height();
    const double mw = minimumSize.width() * unitsPerPixel;
    const double mh = minimumSize.height() * unitsPerPixel;
    const double rw = ratioWidth;
    const double rh = ratioHeight;
    const bool ratio = ratioApplies();
    const double L = left();
    const double R = right();
    const double T = top();
    const double Bo = bottom();
    double x = movingPos.x();
    double y = movingPos.y();

    switch (position) {
    case LeftEdge:
        y = T;
        x = limited(movingPos.x(), bx, bx + bw);
        if (truncated(R - x) < mw)
            x = R - truncated(mw);
        // A sideways drag keeps the top and lets the bottom follow, so the picture's bottom limits
        // the width. At 3:2 with the top at 200, the picture's bottom at 800 and the right edge at
        // 1200, x = 100 would need a height of 733; the 600 available allow a width of 900, so x
        // becomes 300.
        if (ratio && T + f32(f32(R - x) * rh / rw) >= by + bh)
            x = R - f32(f32(by + bh - T) * rw / rh);
        break;
    case RightEdge:
        y = T;
        x = limited(movingPos.x(), bx, bx + bw);
        if (truncated(x - L) < mw)
            x = L + truncated(mw);
        if (ratio && T + f32(f32(x - L) * rh / rw) >= by + bh)
            x = L + f32(f32(by + bh - T) * rw / rh);
        break;
    case TopEdge:
        x = L;
        y = limited(movingPos.y(), by, by + bh);
        if (truncated(Bo - y) < mh)
            y = Bo - truncated(mh);
        // A vertical drag keeps the left edge and lets the right one follow, so here the picture's
        // right side is the limit.
        if (ratio && L + f32(f32(Bo - y) * rw / rh) >= bx + bw)
            y = Bo - f32(f32(bx + bw - L) * rh / rw);
        break;
    case BottomEdge:
        x = L;
        y = limited(movingPos.y(), by, by + bh);
        if (truncated(y - T) < mh)
            y = T + truncated(mh);
        if (ratio && L + f32(f32(y - T) * rw / rh) >= bx + bw)
            y = T + f32(f32(bx + bw - L) * rh / rw);
        break;
    default:
        break;
    }
    return QPointF(x, y);
}

// The dragged edge is already in place. This realigns the two edges at right angles to it and,
// with a fixed ratio, moves one of them: the bottom after a sideways drag, the right after a
// vertical one. At 3:2 a width of 450 puts the bottom 300 below the top.
QPointF IQCropItem::onLineMoved(int position, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    layouting = true;
    QGraphicsItem *leftEdge = handles.value(LeftEdge);
    QGraphicsItem *rightEdge = handles.value(RightEdge);
    QGraphicsItem *topEdge = handles.value(TopEdge);
    QGraphicsItem *bottomEdge = handles.value(BottomEdge);
    const bool ratio = ratioApplies();
    if (position == LeftEdge || position == RightEdge) {
        topEdge->setPos(left(), top());
        bottomEdge->setPos(left(), bottom());
        if (ratio)
            bottomEdge->setPos(left(), top() + f32(f32(right() - left()) * ratioHeight / ratioWidth));
    } else {
        leftEdge->setPos(left(), top());
        rightEdge->setPos(right(), top());
        // The width is rounded to a whole unit: at 3:2 a height of 301 gives 451.5, hence 452.
        if (ratio)
            rightEdge->setPos(left() + nearest(f32(f32(bottom() - top()) * ratioWidth / ratioHeight)), top());
    }
    layoutFromEdges();
    finishLayout();
    return movingPos;
}

// Takes x from the left and right edges and y from the top and bottom ones, then places the
// corners, line lengths and inside to match. The caller must have raised layouting, or each setPos
// would start another layout.
void IQCropItem::layoutFromEdges()
{
    const double L = left();
    const double R = right();
    const double T = top();
    const double Bo = bottom();
    handles.value(TopLeftCorner)->setPos(L, T);
    handles.value(TopRightCorner)->setPos(R, T);
    handles.value(BottomLeftCorner)->setPos(L, Bo);
    handles.value(BottomRightCorner)->setPos(R, Bo);
    static_cast<IQCropLineItem *>(handles.value(TopEdge))->setLine(0, 0, R - L, 0);
    static_cast<IQCropLineItem *>(handles.value(BottomEdge))->setLine(0, 0, R - L, 0);
    static_cast<IQCropLineItem *>(handles.value(LeftEdge))->setLine(0, 0, 0, Bo - T);
    static_cast<IQCropLineItem *>(handles.value(RightEdge))->setLine(0, 0, 0, Bo - T);
    auto *inside = static_cast<IQCenterRectItem *>(handles.value(Inside));
    inside->setPos(L, T);
    inside->setRect(0, 0, R - L, Bo - T);
}

// Limits the position only, so a drag stops at the border without resizing: a crop 300 wide in a
// picture 1000 wide, starting at 0, may have x from 0 to 700. A crop larger than the picture
// empties the range, and limited then gives the picture's left or top.
QPointF IQCropItem::onCenterMoving(int, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    const QSizeF size = static_cast<IQCenterRectItem *>(handles.value(Inside))->rect().size();
    const double x = limited(movingPos.x(), bounds.x(), bounds.x() + bounds.width() - size.width());
    const double y = limited(movingPos.y(), bounds.y(), bounds.y() + bounds.height() - size.height());
    return QPointF(x, y);
}

QPointF IQCropItem::onCenterMoved(int, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    layouting = true;
    layoutFromInside();
    finishLayout();
    return movingPos;
}

// The counterpart of layoutFromEdges: the inside handle's position and size are the source, and
// edges and corners follow. It too needs layouting raised.
void IQCropItem::layoutFromInside()
{
    auto *inside = static_cast<IQCenterRectItem *>(handles.value(Inside));
    const double x = inside->pos().x();
    const double y = inside->pos().y();
    const double w = inside->rect().width();
    const double h = inside->rect().height();
    handles.value(LeftEdge)->setPos(x, y);
    handles.value(RightEdge)->setPos(x + w, y);
    handles.value(TopEdge)->setPos(x, y);
    handles.value(BottomEdge)->setPos(x, y + h);
    static_cast<IQCropLineItem *>(handles.value(LeftEdge))->setLine(0, 0, 0, h);
    static_cast<IQCropLineItem *>(handles.value(RightEdge))->setLine(0, 0, 0, h);
    static_cast<IQCropLineItem *>(handles.value(TopEdge))->setLine(0, 0, w, 0);
    static_cast<IQCropLineItem *>(handles.value(BottomEdge))->setLine(0, 0, w, 0);
    handles.value(TopLeftCorner)->setPos(x, y);
    handles.value(TopRightCorner)->setPos(x + w, y);
    handles.value(BottomLeftCorner)->setPos(x, y + h);
    handles.value(BottomRightCorner)->setPos(x + w, y + h);
}

// Limits each axis to the picture and then to the minimum distance from the opposite corner. With
// a fixed ratio the width leads and only x is corrected further; onCornerMoved derives the final y
// from it.
QPointF IQCropItem::onCornerMoving(int position, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    const double bx = bounds.x();
    const double by = bounds.y();
    const double mw = minimumSize.width() * unitsPerPixel;
    const double mh = minimumSize.height() * unitsPerPixel;
    const double rw = ratioWidth;
    const double rh = ratioHeight;
    const bool leftCorner = isLeftCorner(position);
    const bool topCorner = isTopCorner(position);
    const QPointF opposite = handles.value(oppositeCorner(position))->pos();

    double y = limited(movingPos.y(), by, by + bounds.height());
    double x = limited(movingPos.x(), bx, bx + bounds.width());
    if (leftCorner) {
        if (truncated(opposite.x() - x) < mw)
            x = opposite.x() - truncated(mw);
    } else if (truncated(x - opposite.x()) < mw) {
        x = opposite.x() + truncated(mw);
    }
    if (topCorner) {
        if (truncated(opposite.y() - y) < mh)
            y = opposite.y() - truncated(mh);
    } else if (truncated(y - opposite.y()) < mh) {
        y = opposite.y() + truncated(mh);
    }

    if (ratioApplies()) {
        const double L = left();
        const double R = right();
        const double T = top();
        const double Bo = bottom();
        const double w = leftCorner ? R - x : x - L;
        const double h = f32(f32(w) * rh / rw);
        // The derived height would reach past the picture's top, so the width is cut to what fits.
        // At 3:2 with the bottom at 600, the picture's top at 0 and the right edge at 1000, x = 0
        // would need a height of 667; the width becomes 900 and x 100. The branch below does the
        // same at the picture's bottom.
        if (topCorner && Bo - h <= by) {
            const double fitted = f32(f32(Bo - by) * rw / rh);
            x = leftCorner ? R - fitted : L + fitted;
        } else if (!topCorner && T + h >= by + bounds.height()) {
            const double fitted = f32(f32(by + bounds.height() - T) * rw / rh);
            x = leftCorner ? R - fitted : L + fitted;
        }
    }
    return QPointF(x, y);
}

// Works outwards from the dragged corner: its ratio position, the two neighbouring corners, the
// edges, then the inside. The order matters because each step reads what the one before has
// placed.
QPointF IQCropItem::onCornerMoved(int position, QPointF movingPos)
{
    if (layouting)
        return movingPos;
    layouting = true;
    const bool leftCorner = isLeftCorner(position);
    const bool topCorner = isTopCorner(position);
    QGraphicsItem *corner = handles.value(position);

    if (ratioApplies()) {
        // The edges have not moved yet, so these are the sides from before this step; the ones
        // opposite the dragged corner anchor the new size.
        const double L = left();
        const double R = right();
        const double T = top();
        const double Bo = bottom();
        const double x = corner->pos().x();
        const double w = leftCorner ? R - x : x - L;
        // At 300:200 a width of 451 gives 300.67, rounded to 301.
        const double h = nearest(f32(ratioHeight * f32(w) / ratioWidth));
        corner->setPos(leftCorner ? R - f32(w) : L + f32(w), topCorner ? Bo - h : T + h);
    }

    // The corner in the same column takes its x, the one in the same row its y.
    static const int sameColumn[] = {BottomLeftCorner, BottomRightCorner, TopLeftCorner, TopRightCorner};
    static const int sameRow[] = {TopRightCorner, TopLeftCorner, BottomRightCorner, BottomLeftCorner};
    // position must be 4 to 7 to stay inside the tables. Dragging the top-left corner gives its x
    // to the bottom-left one and its y to the top-right one.
    QGraphicsItem *column = handles.value(sameColumn[position - TopLeftCorner]);
    QGraphicsItem *row = handles.value(sameRow[position - TopLeftCorner]);
    column->setPos(corner->pos().x(), column->pos().y());
    row->setPos(row->pos().x(), corner->pos().y());

    const QPointF p4 = handles.value(TopLeftCorner)->pos();
    const QPointF p5 = handles.value(TopRightCorner)->pos();
    const QPointF p6 = handles.value(BottomLeftCorner)->pos();
    const QPointF p7 = handles.value(BottomRightCorner)->pos();
    auto *topEdge = static_cast<IQCropLineItem *>(handles.value(TopEdge));
    auto *leftEdge = static_cast<IQCropLineItem *>(handles.value(LeftEdge));
    auto *bottomEdge = static_cast<IQCropLineItem *>(handles.value(BottomEdge));
    auto *rightEdge = static_cast<IQCropLineItem *>(handles.value(RightEdge));
    topEdge->setPos(p4);
    topEdge->setLine(0, 0, p5.x() - p4.x(), 0);
    leftEdge->setPos(p4);
    leftEdge->setLine(0, 0, 0, p6.y() - p4.y());
    bottomEdge->setPos(p4.x(), p6.y());
    bottomEdge->setLine(0, 0, p7.x() - p6.x(), 0);
    rightEdge->setPos(p7.x(), p5.y());
    rightEdge->setLine(0, 0, 0, p7.y() - p5.y());
    auto *inside = static_cast<IQCenterRectItem *>(handles.value(Inside));
    inside->setPos(leftEdge->pos());
    // right(), left(), bottom() and top() read the edges, so this must come after they are placed.
    inside->setRect(0, 0, right() - left(), bottom() - top());

    finishLayout();
    return movingPos;
}

void IQCropItem::finishLayout()
{
    // Lowered before report(), so a receiver of cropChanged that moves the overlay in turn gets
    // the normal limits.
    layouting = false;
    // The whole scene is repainted because the corner discs reach beyond their items' bounding
    // rectangles and the shade follows the inside handle.
    if (scene())
        scene()->update();
    report();
}

QRectF IQCropItem::imageCropRect() const
{
    const auto *inside = static_cast<const IQCenterRectItem *>(handles.value(Inside));
    const QPointF pos = inside->pos();
    const QSizeF size = inside->rect().size();
    const double s = unitsPerPixel;
    // Subtracting the bounds' origin and dividing by the scale undoes the mapping to item units:
    // at 0.5 units per pixel an offset of 50 is image pixel 100, and a size of 150.2 becomes
    // 300.4, rounded to 300.
    const double x = std::max((pos.x() - bounds.x()) / s, 0.0);
    const double y = std::max((pos.y() - bounds.y()) / s, 0.0);
    // Rounded in image pixels: with a device pixel ratio an item unit is not one pixel,
    // and rounding item units would make odd sizes even at a ratio of 2.
    const double w = std::min(nearest(size.width() / s), double(imageSize.width()));
    const double h = std::min(nearest(size.height() / s), double(imageSize.height()));
    return QRectF(x, y, w, h);
}

void IQCropItem::report()
{
    // x and y may still carry fractions here; toRect rounds them to whole pixels.
    emit cropChanged(imageCropRect().toRect());
}

void IQCropItem::setCropRect(const QRectF &imageRect, bool fixed)
{
    const double s = unitsPerPixel;
    auto *inside = static_cast<IQCenterRectItem *>(handles.value(Inside));
    // The size goes first, because onCenterMoving limits the position by the inside handle's
    // current size.
    inside->setRect(0, 0, imageRect.width() * s, imageRect.height() * s);
    // Through onCenterMoving, and onCenterMoved when the position changes.
    inside->setPos(imageRect.x() * s + bounds.x(), imageRect.y() * s + bounds.y());
    // Called directly because setPos sends no notification when the position is unchanged, though
    // the size may differ. It reports as well, so one call of setCropRect emits cropChanged more
    // than once.
    onCenterMoved(Inside, inside->pos());
    if (scene())
        scene()->update();
    // Only the quotient of the two is used, so image pixels serve as well as item units. When the
    // ratio is freed the old values remain, but ratioApplies ignores them.
    if (fixed) {
        ratioWidth = imageRect.width();
        ratioHeight = imageRect.height();
    }
    fixedRatio = fixed;
    report();
}

void IQCropItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto *inside = static_cast<const IQCenterRectItem *>(handles.value(Inside));
    QPainterPath shaded;
    shaded.addRect(rect());
    QPainterPath crop;
    // The handle's position is in this item's coordinates, the same as rect(), so the two paths
    // can be subtracted directly to leave the crop unshaded.
    crop.addRect(QRectF(inside->pos(), inside->rect().size()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kShade);
    painter->drawPath(shaded.subtracted(crop));
    painter->restore();
}
