/*
 * Draws a ring of fading spokes and turns it with a timer whose timeout moves the brightest spoke
 * on and requests a repaint. With 12 spokes at 80 ms a turn takes 960 ms.
 */
#include "qbusyindicator.h"

#include <QPainter>

#include <algorithm>

QBusyIndicator::QBusyIndicator(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(frameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &QBusyIndicator::advance);
}

void QBusyIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void QBusyIndicator::startAnimation()
{
    m_timer.start();
}

void QBusyIndicator::stopAnimation()
{
    m_timer.stop();
    // paintEvent draws nothing once the timer is stopped, so this repaint clears the spokes.
    // m_step is kept, and a restart continues from it.
    update();
}

void QBusyIndicator::advance()
{
    m_step = (m_step + 1) % spokeCount;
    update();
}

void QBusyIndicator::paintEvent(QPaintEvent *)
{
    if (!isAnimated())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double outer = side / 2 - 2;
    const double inner = outer * 0.5;
    const double thickness = std::max(2.0, side / 16);
    painter.translate(width() / 2.0, height() / 2.0);
    // Adding spokeCount keeps the remainder from going negative: at m_step 0, spoke 11 is 1 behind
    // and gets 11/12 of the alpha.
    for (int i = 0; i < spokeCount; ++i) {
        // Spoke m_step is opaque; the ones behind it fade out.
        const int behind = (m_step - i + spokeCount) % spokeCount;
        QColor color = m_color;
        color.setAlphaF(m_color.alphaF() * (1.0 - behind / double(spokeCount)));
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        // Without save and restore the rotations would add up from spoke to spoke.
        painter.save();
        painter.rotate(i * 360.0 / spokeCount);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
