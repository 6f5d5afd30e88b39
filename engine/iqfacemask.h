#pragma once

#include <QRect>

#include <cstdint>

// Face Mosaic settings of one face.
struct IQFaceMask
{
    QRect rect;           // the face in the whole unrotated image, inclusive corners
    int32_t strength = 0; // 0, 1, 2: weak to strong
    int32_t type = 0;     // 0 off, 1 mosaic, 2 blur
    int32_t shape = 0;    // 0 rounded rectangle, 1 ellipse

    bool operator==(const IQFaceMask &other) const
    {
        return rect == other.rect && strength == other.strength && type == other.type && shape == other.shape;
    }
    bool operator!=(const IQFaceMask &other) const { return !(*this == other); }
};
