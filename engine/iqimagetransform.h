#pragma once

#include <QRect>

// The edit transform of an opened image, applied to each result on its way out.
struct IQImageTransform
{
    int rotation = 0;              // clockwise degrees: 0, 90, 180 or 270
    bool mirrorHorizontal = false; // left-right, after rotating
    bool mirrorVertical = false;   // top-bottom, after rotating
    QRect crop;                    // in unrotated image coordinates; the whole image when not cropped

    bool operator==(const IQImageTransform &o) const
    {
        return rotation == o.rotation && mirrorHorizontal == o.mirrorHorizontal &&
               mirrorVertical == o.mirrorVertical && crop == o.crop;
    }
    bool operator!=(const IQImageTransform &o) const { return !(*this == o); }
};
