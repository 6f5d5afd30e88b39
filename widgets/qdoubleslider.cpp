/*
 * Presents an integer slider as one for doubles by storing values as whole ten-thousandths.
 * Incoming doubles go through toPosition, and integer signals are divided back and sent on as
 * doubles. Presses either drag the handle or jump, as clickJumped records for the release.
 */
#include "qdoubleslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

QDoubleSlider::QDoubleSlider(QWidget *parent) : QSlider(parent)
{
    connect(this, qOverload<int>(&QAbstractSlider::valueChanged), this,
            qOverload<int>(&QDoubleSlider::setValue));
    setSingleStep(1);
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractSlider::sliderMoved, this,
            [this](int position) { emit valueChanging(position / multiplier); });
}

int QDoubleSlider::toPosition(double value)
{
    // Truncates toward zero: 0.12345 becomes 1234. The result must fit an int, which limits values
    // to about ±214748.
    return static_cast<int>(std::trunc(value * 10000.0));
}

void QDoubleSlider::setRange(double min, double max)
{
    QAbstractSlider::setRange(toPosition(min), toPosition(max));
    emit rangeChanged(min, max);
}

void QDoubleSlider::setMinimum(double min)
{
    QAbstractSlider::setMinimum(toPosition(min));
    // Both ends are read back because the base class moves the maximum up when the new minimum
    // exceeds it.
    emit rangeChanged(minimum() / multiplier, maximum() / multiplier);
}

void QDoubleSlider::setMaximum(double max)
{
    QAbstractSlider::setMaximum(toPosition(max));
    emit rangeChanged(minimum() / multiplier, maximum() / multiplier);
}

void QDoubleSlider::setValue(int value)
{
    // Stores nothing despite its name: it is the slot for the base class's integer valueChanged
    // and passes the position on as a double.
    emit valueChanged(value / multiplier);
}

void QDoubleSlider::setValue(double Value, bool BlockSignals)
{
    applyPosition(toPosition(Value), Value, BlockSignals);
}

void QDoubleSlider::setValue(double Value)
{
    setValue(Value, false);
}

void QDoubleSlider::applyPosition(int position, double value, bool blockSignals)
{
    this->blockSignals(blockSignals);
    QAbstractSlider::setValue(position);
    // Reports the value as given, which may be finer than the stored position, and does so even
    // when the position did not change.
    if (!blockSignals)
        emit valueChanged(value);
    this->blockSignals(false);
}

void QDoubleSlider::mousePressEvent(QMouseEvent *event)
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

    const double x = event->position().x();
    // With positions 0 to 10000 and a width of 200, x 50 gives 2500.
    const int position = static_cast<int>(std::trunc(min + x / width() * (max - min)));
    event->accept();
    clickJumped = true;
    // The clicked position itself: going through the double value and back could
    // lose a step (3 / 10000 × 10000 truncates to 2).
    applyPosition(position, position / multiplier, false);
}

void QDoubleSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    // A jump has already reported its value; a press on the handle reports here, even if it was
    // not moved.
    if (!clickJumped)
        emit valueChanged(value() / multiplier);
    clickJumped = false;
}

void QDoubleSlider::mouseMoveEvent(QMouseEvent *event)
{
    QSlider::mouseMoveEvent(event);
}

void QDoubleSlider::wheelEvent(QWheelEvent *event)
{
    // The base QWidget handler ignores the event, so the wheel leaves the value alone and goes on
    // to the parent.
    QWidget::wheelEvent(event);
}
