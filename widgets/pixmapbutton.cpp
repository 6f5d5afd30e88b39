/*
 * Paints a push button by hand from its state: checked outline, hover fill, pixmap, then focus
 * frame. setPixmap settles how the image is scaled for the screen, and paintEvent uses that choice
 * for centring. The mouse handlers keep the hover flag that both the highlight and the fading
 * depend on, and setters request a repaint.
 */
#include "pixmapbutton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PixmapButton::PixmapButton(QWidget *parent) : QPushButton(parent)
{
    screenRatio = devicePixelRatioF();
    // Matches the initial m_fixedSize, so the fixedSize property is right before any setter runs.
    QWidget::setFixedSize(32, 32);
}

void PixmapButton::setFixedSize(const QSize &size)
{
    // QWidget::setFixedSize is not virtual: a call through a QWidget pointer resizes the button
    // but leaves this copy unchanged.
    m_fixedSize = size;
    QWidget::setFixedSize(size);
}

void PixmapButton::setFixedSize(int w, int h)
{
    setFixedSize(QSize(w, h));
}

void PixmapButton::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    if (screenRatio >= 1.001) {
        highDpi = true;
        // A 64 pixel wide image at ratio 1.25 gets 2.0 and shows 32 units wide; a 96 pixel one at
        // ratio 3 gets 3.0 and also shows 32.
        pixmapRatio = screenRatio >= 1.999 ? screenRatio : 2.0;
        m_pixmap->setDevicePixelRatio(pixmapRatio);
    } else {
        highDpi = false;
        pixmapRatio = screenRatio;
    }
    update();
}

QPixmap PixmapButton::pixmap() const
{
    return m_pixmap.value_or(QPixmap());
}

void PixmapButton::setFadeInactive(bool fade)
{
    if (fade == m_fadeInactive)
        return;
    m_fadeInactive = fade;
    update();
}

void PixmapButton::enterEvent(QEnterEvent *event)
{
    hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void PixmapButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void PixmapButton::mousePressEvent(QMouseEvent *event)
{
    // The menu takes the mouse away without a leave event.
    if (menu())
        hovered = false;
    // Comes after the flag is cleared because this call can open the menu.
    QAbstractButton::mousePressEvent(event);
}

void PixmapButton::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const bool enabled = isEnabled();
    QPainter painter(this);

    if (isChecked()) {
        painter.setPen(QPen(Qt::lightGray, 1));
        painter.drawRoundedRect(1, 1, w - 2, h - 2, 2, 2);
        if (hovered && enabled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::darkGray);
            painter.drawRoundedRect(0, 0, w, h, 2, 2);
        }
    } else if (hovered && enabled) {
        if (isCheckable()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::darkGray);
            painter.drawRoundedRect(0, 0, w, h, 2, 2);
        } else {
            painter.fillRect(0, 0, w, h, Qt::darkGray);
        }
    }

    if (m_pixmap && !m_pixmap->isNull()) {
        const bool faded = m_fadeInactive && !isDown() && !hovered && !hasFocus();
        if (faded)
            painter.setOpacity(0.4);
        // Shifts the image one unit right and down while the button is pressed.
        const int d = isDown() ? 1 : 0;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int pw = m_pixmap->width();
        const int ph = m_pixmap->height();
        if (highDpi) {
            // pw counts image pixels, so dividing by the ratio gives the shown width and by twice
            // that its half: w 40, pw 64, ratio 2 gives 20 - 16 = 4.
            const double x = w / 2 + d - pw / (2 * pixmapRatio);
            const double y = h / 2 + d - ph / (2 * pixmapRatio);
            painter.drawPixmap(QPointF(x, y), *m_pixmap);
        } else {
            // Drawn at half size, so a quarter of the pixels is half the shown width: w 40, pw 64
            // gives x 4 and a width of 32.
            const int x = w / 2 + d - pw / 4;
            const int y = h / 2 + d - ph / 4;
            painter.drawPixmap(QRect(x, y, pw / 2, ph / 2), *m_pixmap);
        }
        // Restored so that the focus frame below is not faded too.
        if (faded)
            painter.setOpacity(1.0);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
