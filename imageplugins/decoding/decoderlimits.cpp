#include "decoderlimits.h"

#include <algorithm>
#include <cmath>

namespace {

DecoderLimits::Allowance allowance(double seconds, qint64 bytes)
{
    DecoderLimits::Allowance result;
    result.seconds = seconds;
    result.bytes = bytes;
    result.deadlineMs = std::max(DecoderLimits::deadlineFloorMs,
                                 int(std::ceil(result.seconds * DecoderLimits::deadlineFactor * 1000)));
    return result;
}

} // namespace

// bench_decoderlimits, a 6000 x 4000 photo with alpha on 8 cores: HEIC 0.157-0.18 s a
// megapixel and 11.5-14.6 bytes a pixel (the more in a worker reused after such a read;
// 10-bit 4:4:4: 0.34-0.39 s, 19.5-21 bytes), AVIF 0.055-0.067 s and 8.5 bytes (10-bit 4:4:4:
// 0.12-0.13 s, 14.7 bytes; 16.2 bytes for an opaque 16384 x 12000 grid).
const double DecoderLimits::heifSecondsPerMegapixel = 0.18;
const double DecoderLimits::avifSecondsPerMegapixel = 0.07;
const double DecoderLimits::heifBytesPerPixel = 15;
const double DecoderLimits::avifBytesPerPixel = 9;
const double DecoderLimits::heifDeepBytesPerPixel = 21;
const double DecoderLimits::avifDeepBytesPerPixel = 16.5;

// bench_decoderlimits, DNGs of 12-bit RGGB mosaics with a JPEG preview as large as the sensor:
// developed, 0.151 s a megapixel and 19.4 bytes a pixel at 6000 x 4000, 0.140 s and 18.2 bytes
// at 16384 x 12000; the preview read 0.006 s and 4.1 bytes; the probe a few milliseconds and
// the file's mapping (1.0 times the file: LibRaw reads the mapped file and copies none of it).
const double DecoderLimits::rawSecondsPerMegapixel = 0.16;
const double DecoderLimits::rawBytesPerPixel = 20;

// bench_decoderlimits, the dearest honest file of each format, colour ramps under a photo's
// finest grain, in a fresh worker, at 6000 x 4000 and at 16384 x 12000 (9000 x 6000 at 16 bits,
// 16383 x 12000 for WebP): a JPEG of full-resolution colour at quality 100, progressive, 0.055 s a
// megapixel and 13.1 (10.4) bytes a pixel, Qt's own at quality 100 0.013 s and 9.9 (4.7) bytes;
// a 16-bit RGBA PNG 0.015 s and 13.9 (10.6) bytes, an interlaced one 0.023 s and 9.9 (4.7) bytes;
// a 16-bit RGBA TIFF, LZW, 0.033 s and 13.9 (10.6) bytes; a lossless WebP with alpha 0.028 s and
// 16.7 bytes, a lossy one at quality 99 0.043 s and 14.6 bytes; a 32-bit BMP 0.005 s (0.006 s on
// a busy machine) and 9.9 bytes. A probe takes a few milliseconds and the file's mapping.
DecoderLimits::Cost DecoderLimits::qtReaderCost(ImageDecoding::Codec codec)
{
    switch (codec) {
    case ImageDecoding::Codec::Jpeg:
        return {0.06, 14};
    case ImageDecoding::Codec::Png:
        return {0.025, 14};
    case ImageDecoding::Codec::Tiff:
        return {0.035, 14};
    case ImageDecoding::Codec::Webp:
        return {0.045, 17};
    case ImageDecoding::Codec::Bmp:
        return {0.008, 10};
    default:
        // A file of another format, unmeasured: the dearest of the formats above.
        return {0.06, 17};
    }
}

// bench_exifreads, a fresh worker over honest files of 1 and 4 MB of metadata: a Lightroom XMP
// packet (in a TIFF, a PNG's iTXt, a WebP) 0.087-0.105 s a megabyte and 26.7-27.8 bytes of
// address space a file byte (the mapped file included), an agency's IPTC block of distinct
// keywords 0.048-0.055 s and 18.2 bytes; camera files (a phone's JPEG, DNG, NEF, CR2 and CR3
// shapes, a HEIC of a 190 KB Exif block) 1-5 ms and less than 2 MiB, a DNG of a 24 MB strip its
// mapping.
const double DecoderLimits::metadataSecondsPerMegabyte = 0.21;
const double DecoderLimits::metadataBytesPerFileByte = 56;

DecoderLimits::Allowance DecoderLimits::metadata(qint64 fileBytes)
{
    const double file = double(std::max<qint64>(fileBytes, 0));
    return allowance(metadataSeconds + metadataSecondsPerMegabyte * file / double(1 << 20),
                     metadataBytes + qint64(metadataBytesPerFileByte * file));
}

DecoderLimits::Allowance DecoderLimits::probe(qint64 fileBytes)
{
    return allowance(probeSeconds,
                     probeBytes + qint64(probeBytesPerFileByte * double(std::max<qint64>(fileBytes, 0))));
}

DecoderLimits::Allowance DecoderLimits::read(ImageDecoding::Codec codec,
                                             const ImageDecoding::Properties &properties, qint64 fileBytes)
{
    const double pixels = std::max(0.0, double(properties.size.width()) * double(properties.size.height()));
    double timeFactor = honestFactor;
    Cost cost{};
    if (ImageDecoding::isQtReader(codec)) {
        cost = qtReaderCost(codec);
    } else if (codec == ImageDecoding::Codec::Raw) {
        cost = {rawSecondsPerMegapixel, rawBytesPerPixel};
    } else {
        const bool heif = codec == ImageDecoding::Codec::Heif;
        if (properties.deep)
            timeFactor = deepTimeFactor;
        cost.secondsPerMegapixel = heif ? heifSecondsPerMegapixel : avifSecondsPerMegapixel;
        cost.bytesPerPixel = properties.deep ? (heif ? heifDeepBytesPerPixel : avifDeepBytesPerPixel)
                                             : (heif ? heifBytesPerPixel : avifBytesPerPixel);
    }
    return allowance(fixedSeconds + timeFactor * cost.secondsPerMegapixel * pixels / 1e6,
                     fixedBytes + qint64(honestFactor * cost.bytesPerPixel * pixels) +
                         std::max<qint64>(fileBytes, 0));
}

DecoderLimits::Allowance DecoderLimits::forSanitizedWorker(const Allowance &allowance)
{
    return ::allowance(allowance.seconds * sanitizedSlowdown,
                       qint64(double(allowance.bytes) * sanitizedBloat));
}
