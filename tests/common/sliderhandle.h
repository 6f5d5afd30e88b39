#pragma once

#include <QRect>

class QSlider;

namespace testutil {

// Where the slider's style draws its handle, in the slider's coordinates.
QRect sliderHandle(QSlider *slider);

} // namespace testutil
