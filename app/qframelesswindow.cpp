/*
 * Turns mouse input on a window without a system frame into moving, resizing, maximising and
 * resize cursors. An application-wide filter picks out the mouse events of the window's own
 * widgets and passes them to handleMouse, which tests the position against the resize band first
 * and the title areas second. A press that matches starts a drag through the window system or, if
 * that declines, one of our own. Our own drag is kept in m_drag with the position and geometry at
 * the press, and followMouse computes the new geometry from those until the button is released.
 */
#include "qframelesswindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

// Sees every mouse event of the application before its receiver; the window keeps those of
// its own widgets.
class QFramelessWindowFilter : public QObject
{
public:
    explicit QFramelessWindowFilter(QFramelessWindow *window) : m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        // Qt delivers a mouse event to the native QWindow before the widget. Skipping receivers
        // that are not widgets avoids handling it twice.
        if (!watched->isWidgetType())
            return false;
        // Dialogs and popup menus are windows of their own, so their events pass through even when
        // this window is their parent.
        if (static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        return m_window->handleMouse(event);
    }

private:
    QFramelessWindow *m_window;
};

namespace {

// Expects at least one edge: whatever is neither a corner nor a left or right edge ends up with
// the vertical cursor.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// Walks up the parent chain starting with the widget itself, so a widget counts as inside itself.
// A null widget gives false.
bool isInside(const QWidget *widget, const QWidget *ancestor)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

} // namespace

QFramelessWindow::QFramelessWindow(QWidget *parent)
    : QMainWindow(parent), m_filter(std::make_unique<QFramelessWindowFilter>(this))
{
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    // Without tracking, Qt sends moves only while a button is down, and the resize cursor could
    // not appear on hovering.
    setMouseTracking(true);
    qApp->installEventFilter(m_filter.get());
}

QFramelessWindow::~QFramelessWindow()
{
    // The application object must still exist here, so the window has to be destroyed before it.
    qApp->removeEventFilter(m_filter.get());
}

void QFramelessWindow::addTitleBarArea(QWidget *area)
{
    if (area && !m_titleAreas.contains(area))
        m_titleAreas.append(area);
}

void QFramelessWindow::addPassThroughWidget(QWidget *widget)
{
    if (widget && !m_passThrough.contains(widget))
        m_passThrough.append(widget);
}

void QFramelessWindow::setResizeBorderWidth(int width)
{
    // A width of 0 turns edge resizing off, since no point inside the window then satisfies the
    // tests in edgesAt.
    m_borderWidth = qMax(0, width);
}

Qt::Edges QFramelessWindow::edgesAt(const QPoint &pos) const
{
    Qt::Edges edges;
    if (isMaximized() || isFullScreen() || !rect().contains(pos))
        return edges;
    // With a width of 800 and a band of 8, x from 0 to 7 is the left edge and 792 to 799 the
    // right. A horizontal and a vertical edge together make a corner.
    if (pos.x() < m_borderWidth)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= width() - m_borderWidth)
        edges |= Qt::RightEdge;
    if (pos.y() < m_borderWidth)
        edges |= Qt::TopEdge;
    else if (pos.y() >= height() - m_borderWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

bool QFramelessWindow::isMoveArea(const QPoint &pos) const
{
    // The first visible area containing the point decides; later ones are not consulted. Areas
    // deleted meanwhile have become null pointers and are skipped.
    for (const QPointer<QWidget> &area : m_titleAreas) {
        if (!area || !area->isVisible() || area->window() != this)
            continue;
        const QPoint local = area->mapFrom(this, pos);
        if (!area->rect().contains(local))
            continue;
        const QWidget *child = area->childAt(local);
        if (!child)
            return true;
        // The child may be nested deep inside a pass-through widget, hence the test against its
        // ancestors.
        for (const QPointer<QWidget> &through : m_passThrough) {
            if (through && isInside(child, through))
                return true;
        }
        return false;
    }
    return false;
}

bool QFramelessWindow::handleMouse(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint globalPos = mouse->globalPosition().toPoint();
    // The event's local position is relative to the receiving widget, so window coordinates are
    // derived from the global one.
    const QPoint pos = mapFromGlobal(globalPos);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Edges come before title areas, so the top band of a title bar resizes instead of moving.
        if (const Qt::Edges edges = edgesAt(pos)) {
            beginResize(edges, globalPos);
            return true;
        }
        if (isMoveArea(pos)) {
            beginMove(globalPos);
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton || edgesAt(pos) || !isMoveArea(pos))
            return false;
        m_drag = Drag::None;
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        return true;
    case QEvent::MouseMove:
        if (m_drag != Drag::None) {
            if (mouse->buttons() & Qt::LeftButton) {
                followMouse(globalPos);
                return true;
            }
            // The left button is up although no release arrived here, so the drag ends instead of
            // sticking to the mouse.
            m_drag = Drag::None;
        }
        if (mouse->buttons() == Qt::NoButton)
            updateCursor(pos);
        return false;
    case QEvent::MouseButtonRelease:
        // The press that began the drag was consumed, so its release is too; a widget would
        // otherwise get a release without a press.
        if (m_drag != Drag::None && mouse->button() == Qt::LeftButton) {
            m_drag = Drag::None;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void QFramelessWindow::beginMove(const QPoint &globalPos)
{
    emit moveRequested();
    QWindow *handle = windowHandle();
    // Once the window system takes over, m_drag stays None and handleMouse does not move the
    // window as well.
    if (handle && handle->startSystemMove())
        return;
    m_drag = Drag::Move;
    m_pressGlobal = globalPos;
    m_pressGeometry = geometry();
}

void QFramelessWindow::beginResize(Qt::Edges edges, const QPoint &globalPos)
{
    emit resizeRequested(edges);
    QWindow *handle = windowHandle();
    if (handle && handle->startSystemResize(edges))
        return;
    m_drag = Drag::Resize;
    m_dragEdges = edges;
    m_pressGlobal = globalPos;
    m_pressGeometry = geometry();
}

void QFramelessWindow::followMouse(const QPoint &globalPos)
{
    // Measured from the press, not the previous event, so limits reached on the way do not add up
    // to an offset.
    const QPoint delta = globalPos - m_pressGlobal;
    if (m_drag == Drag::Move) {
        move(m_pressGeometry.topLeft() + delta);
        return;
    }
    // Resize from the dragged edges; the opposite edges stay where they were.
    QRect target = m_pressGeometry;
    const QSize least = minimumSize().expandedTo(minimumSizeHint()).expandedTo(QSize(1, 1));
    const QSize most = maximumSize();
    if (m_dragEdges & Qt::LeftEdge) {
        // QRect::right() is left + width - 1, hence the + 1 below. Left 100 and width 400 give
        // right 499; dragging by 50 makes w 350 and the new left 150, with right still 499.
        // Clamping the width rather than the position keeps the right edge fixed at the size
        // limits too.
        const int w = qBound(least.width(), m_pressGeometry.width() - delta.x(), most.width());
        target.setLeft(m_pressGeometry.right() + 1 - w);
    } else if (m_dragEdges & Qt::RightEdge) {
        target.setWidth(qBound(least.width(), m_pressGeometry.width() + delta.x(), most.width()));
    }
    if (m_dragEdges & Qt::TopEdge) {
        const int h = qBound(least.height(), m_pressGeometry.height() - delta.y(), most.height());
        target.setTop(m_pressGeometry.bottom() + 1 - h);
    } else if (m_dragEdges & Qt::BottomEdge) {
        target.setHeight(qBound(least.height(), m_pressGeometry.height() + delta.y(), most.height()));
    }
    setGeometry(target);
}

void QFramelessWindow::updateCursor(const QPoint &pos)
{
    const Qt::Edges edges = edgesAt(pos);
    if (edges) {
        setCursor(cursorFor(edges));
        // Remembers that the cursor is ours, so unsetCursor runs once on leaving the band and not
        // on every move.
        m_cursorSet = true;
    } else if (m_cursorSet) {
        unsetCursor();
        m_cursorSet = false;
    }
}
