#pragma once

#include <QSlider>

// Horizontal slider of the parameter rows. A press beside the handle jumps straight to
// the clicked position instead of paging; a drag reports each position through
// valueChanging. The wheel is ignored so that it scrolls the enclosing panel.
class QContinuesSlider : public QSlider
{
    Q_OBJECT
public:
    explicit QContinuesSlider(QWidget *parent = nullptr);

signals:
    void valueChanging(int value);

public slots:
    // Sets the value silently, then emits valueChanged(Value) (also when the value did not
    // change) unless BlockSignals is set or the slider's signals were blocked already.
    void setValue(int Value, bool BlockSignals);
    void setValue(int Value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The current press set the value by a jump; lives from a press to its release.
    bool clickJumped = false;
};
