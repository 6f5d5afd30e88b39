#pragma once

#include "iqfaceparams.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>

// One detected face.
class IQFace
{
public:
    struct Point
    {
        int32_t x = 0;
        int32_t y = 0;
    };
    static constexpr int kOutlinePoints = 95;

    QRect rect;       // in image pixels; square when found by the detection network
    QRect box;        // the detector's raw box, where it gives one
    float roll = 0;   // in-plane rotation in degrees
    QImage thumbnail; // 120 x 120 picture of the face
    IQFaceParams params;
    std::array<Point, kOutlinePoints> outline{};
    std::array<Point, kOutlinePoints> outline2{};
    int32_t pointCount = kOutlinePoints;
    uint8_t outlineFlag = 0;
};
