/*
 * Hands the AVIF codec and its content test to the worker-backed base handler.
 */
#include "avifiohandler.h"

#include "avifdecoding.h"

AvifIOHandler::AvifIOHandler()
    : WorkerImageHandler(ImageDecoding::Codec::Avif, "avif", &AvifDecoding::canRead, Judging::ContentOnly)
{}

bool AvifIOHandler::canRead(QIODevice *device)
{
    try {
        return deviceStartsLike(device, &AvifDecoding::canRead);
    } catch (...) {
        // A test that throws counts as no match.
        return false;
    }
}
