#pragma once

#include <QImageIOHandler>

#include <memory>

// Reads the primary image of a HEIF/HEIC file with libheif; a scaled read decodes the
// smallest of its stored thumbnails that is at least the scaled size both ways, and at most
// a quarter of the image's area, instead, when there is one. The file's rotation, mirroring
// and crop are applied while decoding (by the handler as it delivers an opaque picture, by
// libheif to one with alpha), so the handler offers no transformation for Qt to apply again,
// and Size is the size after them. A scaled read to an eighth or less of the picture both
// ways decodes without libde265's loop filters. The whole file is held in memory from the
// first opening until the handler is destroyed; it is parsed once, by the context of a
// decoder that the handler holds from the first opening until it has read the image.
class HeifIOHandler : public QImageIOHandler
{
public:
    HeifIOHandler();
    ~HeifIOHandler() override;

    // Whether the device starts like an HEVC-coded HEIF file; sets the format "heif".
    bool canRead() const override;
    // 8-bit RGBA8888 (unpremultiplied or premultiplied as stored) when the image has alpha,
    // RGB888 otherwise; scaled to exactly the ScaledSize when one is set.
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // The content test without a handler, from the first bytes of the device.
    static bool canRead(QIODevice *device);

private:
    class Private;
    std::unique_ptr<Private> d;
};
