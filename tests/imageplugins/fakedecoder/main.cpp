// A decoding worker that answers as a worker taken over by a file might: it says it is ready,
// then, as GLOSSMERE_FAKE_DECODER says, answers each request with
//   garbled-taken: bytes that are not "taken";
//   wide-pixels:   a probe of 400 x 300, and a read whose pixels are wider than that;
//   full-for-scaled: the same probe, and a scaled read whose pixels are the full picture's;
//   refused-read:  the same probe, and a refusal of every read.
// For the tests of what the program accepts of a worker.

#include "decoderprotocol.h"
#include "workerprocess.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int channel = WorkerProcess::workerChannel;
const QSize shown(400, 300);

// A read's answer with pixels of size, their memory made and sealed.
bool answerPixels(const DecoderProtocol::Request &request, QSize pixels)
{
    DecoderProtocol::Answer answer;
    answer.kind = request.kind;
    answer.refused = false;
    answer.properties.size = shown;
    answer.pixelsSize = pixels;
    answer.pixelsFormat = PixelFormat::Rgb888;
    answer.stride = qint64(pixels.width()) * 3;
    answer.size = request.scaled.isValid() ? request.scaled : shown;
    answer.format = PixelFormat::Rgb888;
    WorkerProcess::SharedMemory memory;
    if (!WorkerProcess::createShared(size_t(answer.stride) * size_t(pixels.height()), &memory) ||
        !WorkerProcess::seal(&memory))
        return false;
    return WorkerProcess::send(channel, DecoderProtocol::encoded(answer), memory.descriptor.get());
}

} // namespace

int main()
{
    const char *mode = std::getenv("GLOSSMERE_FAKE_DECODER");
    const QByteArray how = mode ? QByteArray(mode) : QByteArray();
    if (!WorkerProcess::send(channel, DecoderProtocol::ready(false)))
        return 1;
    for (;;) {
        QByteArray message;
        WorkerProcess::Descriptor file;
        if (WorkerProcess::receive(channel, -1, &message, &file) != WorkerProcess::Received::Message)
            return 0;
        DecoderProtocol::Request request;
        if (!DecoderProtocol::decoded(message, &request))
            return 2;
        if (how == "garbled-taken") {
            WorkerProcess::send(channel, QByteArray("garbled"));
            continue;
        }
        WorkerProcess::send(channel, DecoderProtocol::taken(request.kind));
        if (request.kind == DecoderProtocol::Kind::Probe) {
            DecoderProtocol::Answer answer;
            answer.kind = request.kind;
            answer.refused = false;
            answer.properties.size = shown;
            WorkerProcess::send(channel, DecoderProtocol::encoded(answer));
        } else if (how == "wide-pixels") {
            answerPixels(request, QSize(shown.width() * 2, shown.height()));
        } else if (how == "full-for-scaled") {
            answerPixels(request, shown);
        } else if (how == "refused-read") {
            DecoderProtocol::Answer answer;
            answer.kind = request.kind;
            answer.reason = QStringLiteral("The picture is damaged");
            WorkerProcess::send(channel, DecoderProtocol::encoded(answer));
        } else {
            return 3;
        }
    }
}
