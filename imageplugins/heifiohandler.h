#pragma once

#include "workerimagehandler.h"

class QIODevice;

// Reads the primary image of an HEVC-coded HEIF/HEIC file (HeifDecoding, in a decoding
// worker); a scaled read decodes a stored thumbnail instead where one serves. The file's
// rotation, mirroring and crop are applied, so Size is the size after them.
class HeifIOHandler : public WorkerImageHandler
{
public:
    HeifIOHandler();

    using WorkerImageHandler::canRead;
    // The content test without a handler, from the first bytes of the device.
    static bool canRead(QIODevice *device);
};
