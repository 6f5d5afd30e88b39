// glossmere-decoder: decodes the image files the program reads for its image plug-ins, one
// request at a time, in a process of its own that the system limits.

#include "decoderprotocol.h"
#include "decoderworker.h"
#include "qtreaderdecoding.h"
#include "workerprocess.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    long long parent = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--parent") == 0)
            parent = std::atoll(argv[i + 1]);
    }
    if (parent <= 0) {
        std::fprintf(stderr, "glossmere-decoder is started by Glossmere's image plug-ins\n");
        return 2;
    }
    // Qt's readers are loaded while files can still be opened.
    QtReaderDecoding::loadReaders();
    QString why;
    if (!WorkerProcess::restrictWorker(parent, &why)) {
        std::fprintf(stderr, "glossmere-decoder: %s\n", why.toLocal8Bit().constData());
        _exit(2);
    }
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
    if (!WorkerProcess::send(WorkerProcess::workerChannel, DecoderProtocol::ready(sanitized)))
        _exit(0);
    // Ends without running destructors or leak checks: nothing is left to save.
    _exit(DecoderWorker(WorkerProcess::workerChannel).run());
}
