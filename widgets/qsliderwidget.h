#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class QSliderWidget;
}

// A parameter row: caption, spin box and slider, reporting its value with a key.
// Each drag step emits propertyValueChanging then propertyValueChanged; the release
// emits propertyValueChanged once more; a click beside the handle or a finished
// spin-box entry emits propertyValueChanged once. Values set from code emit nothing.
class QSliderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QSliderWidget(QWidget *parent = nullptr);
    ~QSliderWidget() override;

    void setDescription(const QString &text);
    // Both set slider and spin box without any signal, then leave the row and all its
    // child widgets unblocked.
    void setRange(int min, int max);
    void setValue(int value);
    int value() const;

    // The key sent with both signals; assigned by the owning panel.
    QString propertyName;

signals:
    void propertyValueChanged(QString propertyName, int value);
    void propertyValueChanging(QString propertyName, int value);

private slots:
    void on_valueSlider_valueChanged(int value);
    void on_valueSlider_valueChanging(int value);
    void on_valueSpinBox_valueChanged(int arg1);

private:
    void blockAll(bool block);

    std::unique_ptr<Ui::QSliderWidget> ui;
};
