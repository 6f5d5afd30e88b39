#pragma once

#include <QSpinBox>

// Spin box of the slider rows; the wheel is ignored so that it scrolls the enclosing panel.
class QNoMouseWheelSpinbox : public QSpinBox
{
    Q_OBJECT
public:
    explicit QNoMouseWheelSpinbox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
