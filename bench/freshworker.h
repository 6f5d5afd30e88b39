#pragma once

// A decoding worker of the benchmark's own, outside the pool and its limits, for measuring
// what a request costs.

#include "decoderpool.h"
#include "decoderprotocol.h"
#include "workerprocess.h"

#include <memory>

namespace freshworker {

// A worker started afresh that has said it is ready; null when it did not start.
inline std::unique_ptr<WorkerProcess> started()
{
    QString why;
    std::unique_ptr<WorkerProcess> worker = WorkerProcess::start(DecoderPool::findProgram(), &why);
    QByteArray hello;
    bool sanitized = false;
    if (!worker || worker->receive(10000, &hello, nullptr) != WorkerProcess::Received::Message ||
        !DecoderProtocol::decodedReady(hello, &sanitized))
        return nullptr;
    return worker;
}

// Sends the request with the file's descriptor and waits for the worker to take it and answer;
// false when it failed or refused.
inline bool ask(WorkerProcess &worker, const DecoderProtocol::Request &request, int file,
                DecoderProtocol::Answer *answer)
{
    QByteArray message;
    WorkerProcess::Descriptor pixels;
    return worker.send(DecoderProtocol::encoded(request), file) &&
           worker.receive(-1, &message, nullptr) == WorkerProcess::Received::Message &&
           DecoderProtocol::decodedTaken(message, request.kind) &&
           worker.receive(-1, &message, &pixels) == WorkerProcess::Received::Message &&
           DecoderProtocol::decoded(message, answer) && !answer->refused;
}

} // namespace freshworker
