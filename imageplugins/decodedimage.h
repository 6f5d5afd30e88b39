#pragma once

#include "pixelbuffer.h"
#include "qimageformats.h"

#include <QImage>
#include <QSize>

// The program's side of a decoded picture (DecodedPicture): its pixels as a QImage, then
// scaled to the delivered size with Qt's smooth scaling and brought to the delivered format,
// the steps the decoder leaves to Qt. Plain alpha is scaled premultiplied as Qt scales it and
// made plain again in integers, so that every processor gives the same pixels.
QImage finishedImage(QImage pixels, QSize size, PixelFormat format);
// A picture decoded in this process, its pixels kept by the image.
QImage imageOf(DecodedPicture picture);
