#pragma once

// Conversions between QImage, the BGR buffers and the offscreen records.
// Colour conversions use libyuv's BT.601 limited-range coefficients. The caller
// allocates every destination; a format or size a conversion does not handle
// leaves the destination untouched.

#include "iqoffscreenimage.h"

#include <QImage>

#include <memory>

class IQBGRData;

// RGB888, BGR888 and ARGB32 images of the buffer's size are copied; other formats
// and sizes are ignored.
void copyImageToBGR(const QImage &image, IQBGRData *buffer);

// YUYV or I420 record from an image at least as large as the record. Images that
// are not 32-bit B, G, R, A are converted first.
void imageToOffscreen(const QImage &image, IQOffscreenImage *record);

// Sets pitches and planes from format, width and height and allocates the one
// block. Returns false (record untouched) for another format or a failed allocation.
bool offscreenAllocate(IQOffscreenImage *record);

// Zero-filled record of the given format and size with its planes allocated;
// null when the format is unknown or memory runs out.
IQOffscreenImage *offscreenCreate(uint32_t format, int width, int height);

// Frees the planes' block, then the record. Null is accepted.
void offscreenRelease(IQOffscreenImage *record);

// Copies the pixels of YUYV and NV21 records into an allocated record of the same
// format and size.
void offscreenCopy(const IQOffscreenImage *src, IQOffscreenImage *dst);

// Fills a YUYV record of the buffer's size from the buffer.
void bgrToOffscreen(const IQBGRData *buffer, IQOffscreenImage *record);

// Writes a 32-bit B, G, R, A image of stride width * 4 from a YUYV, I420 or NV21 record.
void offscreenToARGB(uchar *dst, const IQOffscreenImage *record);

// Fills a buffer of the record's size from the record.
void offscreenToBGR(const IQOffscreenImage *record, IQBGRData *buffer);

// Fills buffer from record, a YUYV record that began as reference, the YUYV copy of
// original, and was then edited: a pixel whose luma and pair chroma are still those of
// reference keeps original's bytes, the others are converted from record. A picture
// edited in a few places thus keeps every other pixel byte for byte. All four of one
// size (original and buffer 3 bytes a pixel, may be the same buffer).
void offscreenToBGRKeeping(const IQOffscreenImage *record, const IQOffscreenImage *reference,
                           const IQBGRData *original, IQBGRData *buffer);

// Releases a record with offscreenRelease.
struct IQOffscreenImageDeleter
{
    void operator()(IQOffscreenImage *record) const { offscreenRelease(record); }
};
using IQOffscreenImagePtr = std::unique_ptr<IQOffscreenImage, IQOffscreenImageDeleter>;
