#pragma once

#include "workerimagehandler.h"

class QIODevice;

// Reads a JPEG, PNG, TIFF, WebP or BMP file with Qt's own reader of its format, or a file of
// another format with the Qt reader its contents call for, run by a decoding worker
// (QtReaderDecoding): the same size, scaled reads and pixels as that reader
// gives in the program, and the file's turns and flips as ImageTransformation, which
// QImageReader applies when it transforms automatically.
class QtReaderIOHandler : public WorkerImageHandler
{
public:
    explicit QtReaderIOHandler(ImageDecoding::Codec codec);

    // The codec of a format name Qt's readers know ("jpg", "jpeg", "png", "tif", "tiff", "webp",
    // "bmp") without a device; with one, of the device's first bytes whatever the name, as Qt's
    // readers find a misnamed file by its contents: one of the five, or Other for a format one
    // of Qt's other readers takes it for. A HEIF, AVIF or camera RAW file is left to its own
    // plug-in (false), as is a file no reader takes.
    static bool codecOf(const QByteArray &format, QIODevice *device, ImageDecoding::Codec *codec);
};
