#pragma once

#include "imagedecoding.h"

#include <QtGlobal>

#include <memory>

// The first image of an AVIF file, read with libavif and dav1d. The file's crop (clap),
// rotation (irot) and mirroring (imir) are applied here, in that order, so the size reported is
// the size after them. What decoding costs is bounded before it starts by what the file shows
// and how its samples are coded (see Limits); a file that goes past a bound is not read.
class AvifDecoding : public ImageDecoding
{
public:
    // What an AVIF file may make libavif 0.11 and dav1d 1.0 spend, beyond the budget of
    // pixels of decodebudget.h. Every frame must also fit the size its item states (ispe, a
    // tile's own, a track's tkhd) in bytes at the format av1C states.
    struct Limits
    {
        // libavif builds a record for every sample of a track at each parse, though one frame
        // is read; its imageCountLimit is set to the file's bytes over this. A real sample
        // has bytes of its own, at least an OBU header and a byte of frame header.
        static constexpr qint64 bytesPerSample = 2;
        // What libavif decodes is read first: of a picture's alpha items that libavif could
        // take, at most this many (a real picture has one).
        static constexpr int alphaItems = 16;
        // dav1d decodes every frame of a sample before the one libavif takes. A still picture
        // codes one frame in each spatial layer.
        static constexpr int framesPerLayer = 1;
        // libavif opens a dav1d decoder for every tile and keeps them all open until the
        // image is read. A grid may have this many tiles, or one for each tileArea pixels of
        // its canvas: phones and avifenc write tiles of 512 x 512 and larger.
        static constexpr int tilesFloor = 16;
        static constexpr qint64 tileArea = 512 * 256;
        // Worker threads of all the decoders together: dav1d 1.0 starts n_threads workers for
        // each, each with a task context of about 170 KiB and its own stack, and libavif gives
        // every decoder the same count. Twelve decoders of eight: a 3 x 2 grid with its alpha.
        static constexpr int workerThreads = 96;
        static constexpr int threadsPerDecoder = 8;
    };

    explicit AvifDecoding(const QByteArray &file);
    ~AvifDecoding() override;

    bool load() override;
    bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out) override;

    // Whether data (a file's first bytes) starts like an AVIF file.
    static bool canRead(const QByteArray &head);

private:
    class Private;
    std::unique_ptr<Private> d;
};
