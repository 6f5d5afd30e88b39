#pragma once

// A mask record as the face panel hands it to the mosaic engine.
#include "iqfacemask.h"

#include <QRect>

namespace facetest {

inline IQFaceMask mask(QRect rect, int type, int strength, int shape)
{
    IQFaceMask m;
    m.rect = rect;
    m.type = type;
    m.strength = strength;
    m.shape = shape;
    return m;
}

} // namespace facetest
