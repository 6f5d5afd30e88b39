#pragma once

#include <QSlider>

// Horizontal slider over a double value, held as integer positions of 1/10000
// (position = trunc(value × 10000)). The main window's zoom slider.
//
// The double signals and setters overload the inherited integer ones: connect them with
// qOverload<double>. setValue(int) is the relay that turns every integer change into
// valueChanged(double); it does not move the slider.
class QDoubleSlider : public QSlider
{
    Q_OBJECT
public:
    explicit QDoubleSlider(QWidget *parent = nullptr);

    // Each emits rangeChanged(double, double): setRange with the values as passed, the
    // other two with the range as it now stands.
    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);

signals:
    void valueChanged(double value);
    void valueChanging(double value);
    void rangeChanged(double Min, double Max);

public slots:
    void setValue(int value);
    // BlockSignals true moves the slider silently; false emits valueChanged(Value) as
    // passed after the relay's own emission. The slider's signals are unblocked afterwards
    // in either case.
    void setValue(double Value, bool BlockSignals);
    void setValue(double Value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    static int toPosition(double value);
    void applyPosition(int position, double value, bool blockSignals);

    const double multiplier = 10000.0;
    bool clickJumped = false;
};
