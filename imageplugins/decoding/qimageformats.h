#pragma once

#include "pixelbuffer.h"

#include <QImage>

// The QImage format of a pixel layout, and back: Format_Invalid, or no layout (0), for one
// that has no counterpart.
QImage::Format qImageFormatOf(PixelFormat format);
PixelFormat pixelFormatOf(QImage::Format format);
