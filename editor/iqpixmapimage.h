#pragma once

#include <QImage>

// The format the raster pixmaps of opaque images keep on this screen. GUI thread.
QImage::Format opaquePixmapFormat();

// What QPixmap::fromImage(image) would convert image to, made ahead on any thread with
// several workers, for an opaque BGR888 or ARGB32 image when pixmapFormat (from
// opaquePixmapFormat) is RGB32: the same pixels, so a pixmap made from the result converts
// and copies nothing. For ARGB32 the result is an RGB32 view of image's own pixels that
// keeps them alive; BGR888 is converted into target when it is an RGB32 image of image's
// size that shares its pixels with no other image, else into a new image. A null image for
// anything else; then the pixmap is made from image.
QImage pixmapReadyImage(const QImage &image, QImage::Format pixmapFormat, QImage target = QImage());
