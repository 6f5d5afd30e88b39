#pragma once

#include <QImage>

// The image turned clockwise by quarterTurns * 90 degrees, pixel for pixel as
// QImage::transformed gives it, but tiled and on several threads for 24- and 32-bit
// images (other formats go through QImage::transformed).
QImage rotatedQuarterTurns(const QImage &image, int quarterTurns);

// A deep copy made on several threads.
QImage parallelCopy(const QImage &image);

// memcpy on several threads, for buffers of tens of megabytes.
void parallelMemcpy(void *dst, const void *src, size_t bytes);
