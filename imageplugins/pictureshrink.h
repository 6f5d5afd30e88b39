#pragma once

#include <QImage>
#include <QSize>

// picture brought to size with Qt's smooth (area-averaging) scaling, in format. Qt scales
// 32-bit pixels (RGB32, premultiplied ARGB32 or RGBA8888, RGBX8888) without converting each
// one, and far slower from any other layout, so a picture in 8-bit RGB or unpremultiplied
// RGBA is first copied to 32 bits with libyuv's row converters. Null when picture is null,
// size is empty or memory runs out.
QImage shrunkPicture(const QImage &picture, QSize size, QImage::Format format);
