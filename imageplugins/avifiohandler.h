#pragma once

#include <QImageIOHandler>

#include <memory>

// Reads the first image of an AVIF file with libavif and dav1d. The file's crop (clap),
// rotation (irot) and mirroring (imir) are applied here, in that order, so the handler offers
// no transformation for Qt to apply again, and Size is the size after them. The whole file is
// held in memory from the first opening until the handler is destroyed. The AV1 frames decoded
// for the image share a budget of pixels set by the size it shows; a file that goes past it
// is not read.
class AvifIOHandler : public QImageIOHandler
{
public:
    AvifIOHandler();
    ~AvifIOHandler() override;

    // Whether the device starts like an AVIF file; sets the format "avif".
    bool canRead() const override;
    // 8-bit RGBA8888 when the image has alpha, RGB888 otherwise; scaled to exactly the
    // ScaledSize when one is set.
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
