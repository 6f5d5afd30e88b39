#pragma once

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>

class QFramelessWindowFilter;

// A main window without the system frame that still behaves like a framed one: a band
// along its edges resizes it and its title-bar areas move it, both handed to the window
// system (QWindow::startSystemResize / startSystemMove). Where the window system cannot
// do that (no window manager, offscreen), the window follows the mouse itself.
//
// A press inside a title-bar area moves the window when no child widget of the area lies
// under it, or when that child is a pass-through widget; every other child receives the
// mouse as usual. A double click there maximises or restores the window. GUI thread only.
class QFramelessWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit QFramelessWindow(QWidget *parent = nullptr);
    ~QFramelessWindow() override;

    void addTitleBarArea(QWidget *area);
    void addPassThroughWidget(QWidget *widget);

    // Width of the resize band in logical pixels; 8 by default.
    int resizeBorderWidth() const { return m_borderWidth; }
    void setResizeBorderWidth(int width);

    // The window edges the point (window coordinates) lies on: none inside the band,
    // outside the window, and while the window is maximised or full screen.
    Qt::Edges edgesAt(const QPoint &pos) const;
    // Whether a press at the point (window coordinates) moves the window.
    bool isMoveArea(const QPoint &pos) const;

signals:
    // A press began moving or resizing the window.
    void moveRequested();
    void resizeRequested(Qt::Edges edges);

private:
    friend class QFramelessWindowFilter;

    // The mouse events of this window's widgets, before they reach them; true consumes.
    bool handleMouse(QEvent *event);
    void beginMove(const QPoint &globalPos);
    void beginResize(Qt::Edges edges, const QPoint &globalPos);
    void followMouse(const QPoint &globalPos);
    void updateCursor(const QPoint &pos);

    enum class Drag
    {
        None,
        Move,
        Resize
    };

    std::unique_ptr<QFramelessWindowFilter> m_filter;
    QList<QPointer<QWidget>> m_titleAreas;
    QList<QPointer<QWidget>> m_passThrough;
    int m_borderWidth = 8;

    // Our own move or resize, when the window system declined.
    Drag m_drag = Drag::None;
    Qt::Edges m_dragEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_cursorSet = false;
};
