#pragma once

#include <QRect>
#include <QStyleOptionSlider>

class QSlider;

namespace testutil {

// The style option the slider paints itself with.
QStyleOptionSlider sliderStyleOption(QSlider *slider);

// Where the slider's style draws its handle, in the slider's coordinates.
QRect sliderHandle(QSlider *slider);

} // namespace testutil
