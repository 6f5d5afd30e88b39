/*
 * Hands wheel events to QWidget's handler, which ignores them, bypassing QSpinBox's stepping.
 */
#include "qnomousewheelspinbox.h"

QNoMouseWheelSpinbox::QNoMouseWheelSpinbox(QWidget *parent) : QSpinBox(parent) {}

void QNoMouseWheelSpinbox::wheelEvent(QWheelEvent *event)
{
    QWidget::wheelEvent(event);
}
