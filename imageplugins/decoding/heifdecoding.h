#pragma once

#include "imagedecoding.h"

#include <memory>

// The primary image of an HEVC-coded HEIF/HEIC file, read with libheif and the project's HEVC
// decoder; a scaled read decodes the smallest of its stored thumbnails that is at least the
// scaled size both ways, and at most a quarter of the image's area, instead, when there is
// one. The file's rotation, mirroring and crop are applied while decoding (here as an opaque
// picture is delivered, by libheif to one with alpha), so the size reported is the size after
// them. A scaled read to an eighth or less of the picture both ways decodes without
// libde265's loop filters. The file is parsed once for a read, by the context of a decoder
// held from loading until the image has been read.
class HeifDecoding : public ImageDecoding
{
public:
    explicit HeifDecoding(const QByteArray &file);
    ~HeifDecoding() override;

    bool load() override;
    bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out) override;

    // Whether data (a file's first bytes) starts like an HEVC-coded HEIF file.
    static bool canRead(const QByteArray &head);

private:
    class Private;
    std::unique_ptr<Private> d;
};
