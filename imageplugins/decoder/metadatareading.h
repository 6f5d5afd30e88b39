#pragma once

#include "decoderprotocol.h"

#include <QByteArray>

#include <vector>

// The Exif rows the file-information panel shows, as display texts, read from a file's bytes
// in memory with Exiv2 (its reader of ISO base media files on). For a HEIF or AVIF file in
// which Exiv2 finds no Exif, the Exif block libheif or libavif finds is read instead. A file
// without Exif, or one Exiv2 cannot read, has no rows.
class MetadataReading
{
public:
    // Exiv2's settings, made once before the first read.
    static void setUp();
    static std::vector<DecoderProtocol::Row> exifRows(const QByteArray &file);
};
