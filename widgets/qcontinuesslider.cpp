/*
 * Extends a slider with jump-on-click and a separate signal for dragging. A press on the handle
 * goes to the base class as a normal drag; one beside it sets the value at once. clickJumped
 * carries that difference to the release, which reports the final value only if the press did not
 * jump.
 */
#include "qcontinuesslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

QContinuesSlider::QContinuesSlider(QWidget *parent) : QSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setSingleStep(1);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QSlider::sliderMoved, this, &QContinuesSlider::valueChanging);
}

void QContinuesSlider::setValue(int Value, bool BlockSignals)
{
    const bool wasBlocked = signalsBlocked();
    blockSignals(true);
    // Signals are blocked here so that a changed value is not reported twice, by the base class
    // and by the emit below.
    QAbstractSlider::setValue(Value);
    blockSignals(false);
    if (!BlockSignals && !wasBlocked)
        emit valueChanged(Value);
    blockSignals(wasBlocked);
}

void QContinuesSlider::setValue(int Value)
{
    setValue(Value, false);
}

void QContinuesSlider::mousePressEvent(QMouseEvent *event)
{
    clickJumped = false;
    const int max = maximum();
    const int min = minimum();

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (handle.contains(event->position().toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }

    // The whole width maps onto the range; the handle's own width is not taken off.
    const double x = event->position().x();
    // With a range of 0 to 100 and a width of 200, x 51 gives 25.5, truncated to 25.
    const int position = static_cast<int>(std::trunc(min + x / width() * (max - min)));
    event->accept();
    clickJumped = true;
    setValue(position, false);
}

void QContinuesSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    if (!clickJumped)
        emit valueChanged(value());
    clickJumped = false;
}

void QContinuesSlider::mouseMoveEvent(QMouseEvent *event)
{
    QSlider::mouseMoveEvent(event);
}

void QContinuesSlider::wheelEvent(QWheelEvent *event)
{
    QWidget::wheelEvent(event);
}
