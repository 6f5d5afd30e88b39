#pragma once

#include "workerimagehandler.h"

class QIODevice;

// Reads a JPEG, PNG, TIFF, WebP or BMP file with Qt's own reader of its format, run by a
// decoding worker (QtReaderDecoding): the same size, scaled reads and pixels as that reader
// gives in the program, and the file's turns and flips as ImageTransformation, which
// QImageReader applies when it transforms automatically.
class QtReaderIOHandler : public WorkerImageHandler
{
public:
    explicit QtReaderIOHandler(ImageDecoding::Codec codec);

    // The codec of the device's first bytes, else of a format name Qt's readers know ("jpg",
    // "jpeg", "png", "tif", "tiff", "webp", "bmp"): a file named for another format is read as
    // what it is, as Qt's readers find it by its contents. False for neither.
    static bool codecOf(const QByteArray &format, QIODevice *device, ImageDecoding::Codec *codec);
};
