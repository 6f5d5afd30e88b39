#pragma once

#include "decoderprotocol.h"
#include "pixelbuffer.h"
#include "workerprocess.h"

#include <QByteArray>

#include <vector>

// The request loop of a decoding worker: reads one request at a time from its channel, with
// the file as a descriptor, decodes it and answers, the pixels of a read in sealed shared
// memory. Ends when the channel closes or a request is not one of this protocol. One worker
// runs in a process.
class DecoderWorker
{
public:
    explicit DecoderWorker(int channel);

    // Serves requests until the channel closes; the exit code.
    int run();

private:
    // The answer to a request on the file's bytes, and the shared memory of its pixels.
    DecoderProtocol::Answer answer(const DecoderProtocol::Request &request, const QByteArray &file,
                                   WorkerProcess::SharedMemory *pixels);
    // The answer sent should the request end the process for want of memory.
    void prepareLastWords(DecoderProtocol::Kind kind);
    PixelBuffer::Allocator sharedAllocator();
    // The shared memory that holds data, taken from those made for the request.
    bool takeShared(const uint8_t *data, WorkerProcess::SharedMemory *memory);

    int m_channel;
    QByteArray m_lastWords;
    std::vector<WorkerProcess::SharedMemory> m_shared; // made for the request being served
};
