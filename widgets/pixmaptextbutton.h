#pragma once

#include "pixmapbutton.h"

// A wide, rounded button with a thumbnail at the left and a caption beside it: the
// choices of the preview panels (210 × 56, 96 × 96 previews drawn at half size).
class PixmapTextButton : public PixmapButton
{
    Q_OBJECT
public:
    explicit PixmapTextButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
