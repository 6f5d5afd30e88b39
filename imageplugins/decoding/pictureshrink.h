#pragma once

#include "pixelbuffer.h"

#include <QSize>

// Whether Qt's smooth scaling brings a picture of size from to size to by averaging areas:
// when it shrinks to less than half along one side at least. Otherwise Qt scales an 8-bit RGB
// or RGBA picture by a filtered transform, and a 32-bit one still by averaging, which gives
// another result.
bool shrinksByAveraging(QSize from, QSize to);

// picture brought to size as Qt's smooth scaling would, then to format, as far as that is
// done here: where Qt averages, the picture is shrunk to size in 32 bits (RGB32, or
// premultiplied ARGB32 or RGBA8888, whose pixels Qt averages without converting each one):
// an RGB888 picture across a band of rows at a time, converted to RGB32 with libyuv, then
// down the columns, an unpremultiplied RGBA8888 one made premultiplied ARGB32 first, in place,
// and the small picture unpremultiplied again when format is RGBA8888 (unpremultiply.h).
// Either is within a level of Qt's result. The last steps (a filtered scale where Qt does not
// average, any other conversion to format) are left to the reader (finishedImage).
// The shrunk picture's memory comes from allocator. Null pixels when picture is null, size is
// empty or memory runs out.
DecodedPicture shrunkPicture(PixelBuffer picture, QSize size, PixelFormat format,
                             const PixelBuffer::Allocator &allocator);
