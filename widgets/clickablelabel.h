#pragma once

#include <QLabel>

// A label that emits clicked() on every mouse-button release, wherever the release
// happens: the release goes to the label that received the press.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr, Qt::WindowFlags f = {});

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
