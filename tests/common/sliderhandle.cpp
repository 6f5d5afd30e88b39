/*
 * Rebuilds a slider's style option from its public properties and asks the slider's own style for
 * the handle rectangle, so the result follows the current range and position.
 */
#include "sliderhandle.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace testutil {

QStyleOptionSlider sliderStyleOption(QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // Position and value differ while the handle is dragged with tracking off.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.upsideDown = slider->invertedAppearance();
    return option;
}

QRect sliderHandle(QSlider *slider)
{
    const QStyleOptionSlider option = sliderStyleOption(slider);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

} // namespace testutil
