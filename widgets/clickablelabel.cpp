/*
 * Reports a release without passing it on to QLabel's own handler.
 */
#include "clickablelabel.h"

ClickableLabel::ClickableLabel(QWidget *parent, Qt::WindowFlags f) : QLabel(parent, f) {}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}
