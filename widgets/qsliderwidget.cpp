/*
 * Keeps a slider and a spin box on the same value and reports changes from either under one key.
 * Whichever control the user moves writes to the other with that one's signals blocked, then its
 * slot emits the row's signal. The slots are connected by name in setupUi.
 */
#include "qsliderwidget.h"

#include "ui_qsliderwidget.h"

#include <QSignalBlocker>

QSliderWidget::QSliderWidget(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::QSliderWidget>())
{
    ui->setupUi(this);
    ui->valueSlider->setSingleStep(0);
    ui->valueSlider->setPageStep(0);
    ui->valueSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A typed number is taken only when editing finishes (Enter or leaving the field).
    ui->valueSpinBox->setKeyboardTracking(false);
}

QSliderWidget::~QSliderWidget() = default;

void QSliderWidget::setDescription(const QString &text)
{
    ui->valueDescLabel->setText(text);
}

void QSliderWidget::blockAll(bool block)
{
    blockSignals(block);
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->blockSignals(block);
}

void QSliderWidget::setRange(int min, int max)
{
    blockAll(true);
    ui->valueSlider->setMinimum(min);
    ui->valueSlider->setMaximum(max);
    // Minimum goes first: moving from 0..100 to 200..300, setMinimum(200) lifts the maximum to 200
    // and setMaximum(300) then widens the range.
    ui->valueSpinBox->setMinimum(min);
    ui->valueSpinBox->setMaximum(max);
    blockAll(false);
}

void QSliderWidget::setValue(int value)
{
    blockAll(true);
    ui->valueSpinBox->setValue(value);
    ui->valueSlider->setValue(value, true);
    blockAll(false);
}

int QSliderWidget::value() const
{
    return ui->valueSlider->value();
}

void QSliderWidget::on_valueSlider_valueChanged(int value)
{
    {
        // Unblocked, the spin box would answer through on_valueSpinBox_valueChanged and report the
        // same change twice.
        const QSignalBlocker blocker(ui->valueSpinBox);
        ui->valueSpinBox->setValue(value);
    }
    emit propertyValueChanged(propertyName, value);
}

void QSliderWidget::on_valueSlider_valueChanging(int value)
{
    {
        const QSignalBlocker blocker(ui->valueSpinBox);
        ui->valueSpinBox->setValue(value);
    }
    emit propertyValueChanging(propertyName, value);
}

void QSliderWidget::on_valueSpinBox_valueChanged(int arg1)
{
    // Stops the slider from reporting back through on_valueSlider_valueChanged; the emit below is
    // the single report.
    ui->valueSlider->blockSignals(true);
    ui->valueSlider->setValue(arg1, false);
    ui->valueSlider->blockSignals(false);
    emit propertyValueChanged(propertyName, arg1);
}
