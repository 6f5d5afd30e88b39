#pragma once

#include "decoderprotocol.h"

#include <QString>

#include <vector>

// The metadata rows the file-information panel shows for a file, read by a decoding worker
// (DecoderPool) under limits from the file's size, so that no metadata block can hang, bloat or
// crash the program. A file whose metadata passes a limit is logged once, with the reason, and
// has no rows; that verdict is kept for the program's run (ReadVerdicts).
class WorkerMetadata
{
public:
    struct Rows
    {
        bool read = false;
        std::vector<DecoderProtocol::Row> rows; // label, display text, in the panel's order
        QString reason;                         // why not read
    };
    static Rows exifRows(const QString &path);
};
