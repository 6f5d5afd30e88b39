#pragma once

#include "imagedecoding.h"

#include <QImageIOHandler>

#include <memory>

class QIODevice;

// A Qt image handler whose files a decoding worker reads (DecoderPool): the content test is
// made here on the file's first bytes; what the file shows (its size and format, which come
// after the file's own crop and turns, so Qt is offered no transformation to apply again) and
// its pixels come from the worker. The handler hands the worker the file it reads from as a
// descriptor, or the device's bytes in shared memory; a file the worker refuses is logged,
// with the reason, once (pluginlog.h).
class WorkerImageHandler : public QImageIOHandler
{
public:
    ~WorkerImageHandler() override;

    // Whether the device starts like a file of the handler's format, and, for a handler that
    // judges the whole file here, whether the worker can read it; sets the handler's format.
    // The device is left where it was.
    bool canRead() const override;
    // RGBA8888 (unpremultiplied or premultiplied as stored) when the image has alpha,
    // RGB888 (or RGB32, as the decoder says) otherwise; scaled to exactly the ScaledSize when
    // one is set, or to fit inside it for a handler whose reads keep their aspect ratio.
    bool read(QImage *image) override;

    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

protected:
    using ContentTest = bool (*)(const QByteArray &head);
    enum class Judging
    {
        ContentOnly,
        WholeFile
    };
    // Whether a scaled read gives exactly the size asked for, or may keep the aspect ratio of
    // what it decodes inside it (one side as asked, the other no longer).
    enum class Scaling
    {
        Exact,
        WithinBox
    };
    WorkerImageHandler(ImageDecoding::Codec codec, const char *format, ContentTest test, Judging judging,
                       Scaling scaling = Scaling::Exact);

    // The content test on the device's first bytes.
    static bool deviceStartsLike(QIODevice *device, ContentTest test);

private:
    class Private;
    std::unique_ptr<Private> d;
};
