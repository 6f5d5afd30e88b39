#pragma once

// What decoding a file may cost in the image plug-ins, by what it delivers.

#include <QtGlobal>

// Decoding may touch this many pixels for each pixel delivered (a grid's tiles overhang its
// canvas a little, a crop delivers less than is decoded), and a small image at least this
// many. The HEIF plug-in counts coded pictures and canvases, the AVIF plug-in AV1 frames.
constexpr qint64 decodedPerDelivered = 4;
constexpr qint64 decodedFloor = qint64(1) << 20;
