#pragma once

#include "imagedecoding.h"

#include <cstddef>
#include <memory>

// A camera RAW file read with LibRaw. The size reported is the developed picture's, turned as
// the camera says. A scaled read smaller than the embedded preview one way at least decodes
// the preview instead (turned like the developed picture, kept to its aspect ratio inside the
// scaled size); otherwise the sensor data is developed and brought to exactly the scaled
// size. Pixels are delivered as RGB32.
class RawDecoding : public ImageDecoding
{
public:
    explicit RawDecoding(const QByteArray &file);
    ~RawDecoding() override;

    bool load() override;
    bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out) override;

    // The sensor's size as LibRaw states it after opening (of the raw data, margins included).
    QSize sensorSize() const;

    // Whether data (a file's first bytes) starts like a file LibRaw reads.
    static bool canRead(const QByteArray &head);

    // The check of a file's TIFF structure that runs before LibRaw sees it: true when the
    // file is refused. work, when given, receives the steps the walk took (at most the
    // file's size plus 1024).
    static bool isRefusedStructure(const QByteArray &file, size_t *work = nullptr);

private:
    class Private;
    std::unique_ptr<Private> d;
};
