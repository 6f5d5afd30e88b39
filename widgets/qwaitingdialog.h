#pragma once

#include <QColor>
#include <QDialog>

#include <memory>

namespace Ui {
class QWaitingDialog;
}

// A small modal busy dialog: a white spinner on a rounded, half-transparent dark panel.
// Escape does not dismiss it; its owner closes or deletes it when the work ends. Owners
// replace its window flags by Qt::Dialog | Qt::FramelessWindowHint before exec().
class QWaitingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QWaitingDialog(QWidget *parent = nullptr);
    ~QWaitingDialog() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Ui::QWaitingDialog> ui;
    QColor backgroundColor{34, 34, 34, 128};
};
