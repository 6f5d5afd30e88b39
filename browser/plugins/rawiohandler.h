#pragma once

#include "workerimagehandler.h"

class QIODevice;

// Reads one camera RAW file (RawDecoding, in a decoding worker). When the caller asks for a
// picture smaller than the camera's embedded preview (ScaledSize), the preview is decoded
// instead of developing the sensor data, and keeps its aspect ratio inside the size asked
// for. The file is read from its start, wherever the device stands; sequential devices are
// not read.
class RawIOHandler : public WorkerImageHandler
{
public:
    RawIOHandler();

    // Whether the file starts like a RAW file and the worker reads it; sets the format "raw".
    // Leaves the device where it was.
    bool canRead() const override;
    bool read(QImage *image) override;
    // Size (the developed picture's size, oriented), ScaledSize, ImageFormat (RGB32).
    QVariant option(ImageOption option) const override;

    // The same test without a handler; false for a null or sequential device.
    static bool canRead(QIODevice *device);
};
