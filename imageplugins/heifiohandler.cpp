#include "heifiohandler.h"

#include "heifdecoding.h"

HeifIOHandler::HeifIOHandler()
    : WorkerImageHandler(ImageDecoding::Codec::Heif, "heif", &HeifDecoding::canRead, Judging::WholeFile)
{}

bool HeifIOHandler::canRead(QIODevice *device)
{
    try {
        return deviceStartsLike(device, &HeifDecoding::canRead);
    } catch (...) {
        return false;
    }
}
