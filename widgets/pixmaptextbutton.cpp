/*
 * Replaces the base button's painting with a rounded box, a thumbnail and a caption, taking hover,
 * checked state and pixmap from the base class.
 */
#include "pixmaptextbutton.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

PixmapTextButton::PixmapTextButton(QWidget *parent) : PixmapButton(parent) {}

void PixmapTextButton::paintEvent(QPaintEvent *)
{
    static const QColor checkedColor(67, 156, 243);
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);

    painter.setBrush(QColor(isHovered() ? "#333333" : "#222222"));
    painter.drawRoundedRect(0, 0, w, h, 6, 6);
    painter.setPen(QPen(isChecked() ? checkedColor : QColor("#444444"), 1));
    painter.drawRoundedRect(0, 0, w, h, 6, 6);

    const QPixmap pix = pixmap();
    const int pw = pix.width();
    const int ph = pix.height();
    // The explicit target rectangle gives the same size whatever device pixel ratio setPixmap
    // stored. With h 56 and ph 96 the top is 28 - 24 = 4 and the height 48.
    if (!pix.isNull())
        painter.drawPixmap(QRect(14, h / 2 - ph / 4, pw / 2, ph / 2), pix);

    const QString caption = text();
    if (caption.isEmpty())
        return;
    // 26 is the left margin of 14 plus a gap of 12: a 96 pixel image puts the caption at 48 + 26 =
    // 74.
    const int left = hasPixmap() ? static_cast<int>(std::lround(pw * 0.5)) + 26 : 14;
    const QRect bounds = QFontMetrics(font()).boundingRect(caption);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(isChecked() ? checkedColor : QColor("#dcdcdc"));
    const int top = (h - bounds.height()) / 2;
    painter.drawText(QRect(left, top, bounds.width(), bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     caption);
}
