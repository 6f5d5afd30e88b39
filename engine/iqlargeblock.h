#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

// Heap blocks for full-size pixel buffers. A block of several megabytes is aligned to
// 2 MiB and marked for transparent huge pages, so that touching it for the first time
// costs a few hundred page faults instead of tens of thousands. Freed with std::free;
// null when out of memory.
void *allocateLargeBlock(size_t bytes);

// Writes a zero byte to every 4 KiB page of the block, on several threads, so that the
// page faults of its first use are taken here (a job ahead of the run that needs it).
void touchLargeBlock(void *block, size_t bytes);

// An image of the given size and format, laid out as QImage(size, format) lays it out,
// over such a block; its pixels are not initialised. Null when out of memory.
QImage largeImage(QSize size, QImage::Format format);
