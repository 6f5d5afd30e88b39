#pragma once

#include "workerimagehandler.h"

class QIODevice;

// Reads the first image of an AVIF file (AvifDecoding, in a decoding worker); its content
// test looks at the first bytes only. The file's crop
// (clap), rotation (irot) and mirroring (imir) are applied, so Size is the size after them.
class AvifIOHandler : public WorkerImageHandler
{
public:
    AvifIOHandler();

    using WorkerImageHandler::canRead;
    // The content test without a handler, from the first bytes of the device.
    static bool canRead(QIODevice *device);
};
