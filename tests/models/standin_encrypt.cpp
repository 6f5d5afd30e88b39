// Encrypts stand-in networks for the tests: standin_encrypt <in> <out> [<in> <out>...]
#include "standincipher.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // With the program name counted, whole pairs make argc odd: two pairs give 5, while 4 means an
    // input without its output.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: standin_encrypt <in> <out> [<in> <out>...]\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString in = QString::fromLocal8Bit(argv[i]);
        const QString out = QString::fromLocal8Bit(argv[i + 1]);
        QFile file(in);
        // The run stops at the first pair that fails; outputs of earlier pairs stay on disk.
        if (!file.open(QIODevice::ReadOnly) ||
            !standin::writeFile(out, standin::encryptModel(file.readAll()))) {
            std::fprintf(stderr, "standin_encrypt: cannot encrypt %s into %s\n", argv[i], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
