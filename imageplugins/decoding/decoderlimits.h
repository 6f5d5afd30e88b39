#pragma once

#include "imagedecoding.h"

#include <QtGlobal>

// What a decoding worker may spend on one request, which the system enforces on it: processor
// time and address space beyond what it has used and holds when the request is sent, and a
// deadline after which the program stops it for a worker that waits instead of working.
// A read's limits come from the size the file shows: an honest file of that size, at the
// dearest quality an encoder writes, measured by bench/browser/bench_decoderlimits (the
// worker's own processor time and address-space rise), times two, plus a fixed allowance.
// Pictures coded at 4:4:4 or above 8 bits have their own measured memory figure, and five
// times the processor time (a 10-bit 4:4:4 HEIC costs 2.2-2.5 times an 8-bit 4:2:0 one).
class DecoderLimits
{
public:
    struct Allowance
    {
        double seconds = 0; // processor time
        qint64 bytes = 0;   // address space
        int deadlineMs = 0; // wall-clock time, from the request's taking
    };

    // Reading a file's headers, before its size is known: an honest parse takes milliseconds
    // and, besides the file the worker maps, a copy of it that libheif makes of each image
    // item as it looks at them (bench_decoderlimits: the probe of an honest HEIC rises by
    // twice its file, an AVIF's by once), times two.
    static constexpr double probeSeconds = 1.0;
    static constexpr qint64 probeBytes = qint64(96) << 20;
    static constexpr double probeBytesPerFileByte = 4;

    // A worker's processor time for each million pixels shown, and address space for each
    // pixel, of an honest file at the dearest quality: x265 at heif-enc -q 100 and aom at
    // avifenc -q 100, 8-bit 4:2:0 with alpha (measured figures in decoderlimits.cpp).
    static const double heifSecondsPerMegapixel;
    static const double avifSecondsPerMegapixel;
    static const double heifBytesPerPixel;
    static const double avifBytesPerPixel;
    // The same of 10-bit 4:4:4 pictures with alpha.
    static const double heifDeepBytesPerPixel;
    static const double avifDeepBytesPerPixel;
    // Camera RAW, of the sensor's size: LibRaw's development of the raw data, or the decoding
    // of its embedded preview, whichever costs more (measured figures in decoderlimits.cpp).
    static const double rawSecondsPerMegapixel;
    static const double rawBytesPerPixel;
    // What decoding an honest picture costs: processor time a megapixel, address space a pixel.
    struct Cost
    {
        double secondsPerMegapixel;
        double bytesPerPixel;
    };
    // Qt's readers, of the size the file shows: the dearest honest file of each format
    // (measured figures in decoderlimits.cpp).
    static Cost qtReaderCost(ImageDecoding::Codec codec);
    static constexpr double honestFactor = 2;
    static constexpr double deepTimeFactor = 5;
    // For the decoders' threads, their stacks and arenas, the pictures of a small file.
    static constexpr double fixedSeconds = 1.0;
    static constexpr qint64 fixedBytes = qint64(160) << 20;

    // The deadline, a last resort: a worker that works is held by its processor time and one
    // that waits is stopped when it stalls (DecoderPool), so only a machine too busy to give
    // the worker time reaches it.
    static constexpr double deadlineFactor = 10;
    static constexpr int deadlineFloorMs = 30000;

    // A worker built with the address sanitizer (the tests' build) spends more of both on the
    // project's own code and on the sanitizer's bookkeeping.
    static constexpr double sanitizedSlowdown = 4;
    static constexpr double sanitizedBloat = 2;

    // Reading a file's metadata with Exiv2: a fixed allowance and a term for each megabyte of
    // the file, which bounds the metadata it holds; measured on honest files with metadata
    // blocks of up to several megabytes (bench_exifreads), times two.
    static constexpr double metadataSeconds = 1.0;
    static const double metadataSecondsPerMegabyte;
    static constexpr qint64 metadataBytes = qint64(96) << 20;
    static const double metadataBytesPerFileByte;

    static Allowance probe(qint64 fileBytes);
    static Allowance metadata(qint64 fileBytes);
    static Allowance read(ImageDecoding::Codec codec, const ImageDecoding::Properties &properties,
                          qint64 fileBytes);
    static Allowance forSanitizedWorker(const Allowance &allowance);
};
