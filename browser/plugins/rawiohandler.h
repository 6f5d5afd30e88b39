#pragma once

#include <QImageIOHandler>

#include <cstddef>
#include <memory>

class RawIOHandlerPrivate;

// Reads one camera RAW file with LibRaw. When the caller asks for a picture smaller than the
// camera's embedded preview (ScaledSize), the preview is decoded instead of developing the
// sensor data. The whole file is held in memory from the first opening until the handler is
// destroyed. A handler belongs to the thread that reads with it; handlers share nothing.
class RawIOHandler : public QImageIOHandler
{
public:
    RawIOHandler();
    ~RawIOHandler() override;

    // Whether LibRaw recognises the device's content; sets the format "raw" when it does.
    // Leaves the device where it was.
    bool canRead() const override;
    bool read(QImage *image) override;

    // Size (the developed picture's size, oriented; opens the file), ScaledSize, ImageFormat.
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    // The content test without a handler; false for a null or sequential device.
    static bool canRead(QIODevice *device);

    // The check of a file's TIFF structure that runs before LibRaw sees it: true when the
    // file is refused. work, when given, receives the steps the walk took (at most the
    // file's size plus 1024).
    static bool isRefusedStructure(const QByteArray &file, size_t *work = nullptr);

private:
    std::unique_ptr<RawIOHandlerPrivate> d;
};
