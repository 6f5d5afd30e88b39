#pragma once

#include <QImage>
#include <QSize>

// Whether Qt's smooth scaling brings a picture of size from to size to by averaging areas:
// when it shrinks to less than half along one side at least. Otherwise Qt scales an 8-bit RGB
// or RGBA picture by a filtered transform, and a 32-bit one still by averaging, which gives
// another result.
bool shrinksByAveraging(QSize from, QSize to);

// picture brought to size as Qt's smooth scaling does, in format. Qt averages 32-bit pixels
// (RGB32, premultiplied ARGB32 or RGBA8888, RGBX8888) without converting each one, and far
// slower from any other layout; when it would average, an 8-bit RGB picture is scaled across a
// band of rows at a time, converted to 32 bits with libyuv, then down the columns, and an
// unpremultiplied RGBA one is made premultiplied 32 bits first, in place when no other image
// shares its pixels (pass it moved): either within a level of Qt's result. Null when picture
// is null, size is empty or memory runs out.
QImage shrunkPicture(QImage picture, QSize size, QImage::Format format);
