/*
 * Runs the base class's probe, read and size query from the first byte of the device and then puts
 * the device back. A scoped Rewound does both seeks, so the position is restored on each return
 * path and when an exception passes through.
 */
#include "rawiohandler.h"

#include "rawdecoding.h"

#include <QIODevice>
#include <QImage>
#include <QVariant>

namespace {

// The device at its start while it lives, then back where it was.
class Rewound
{
public:
    // A null, closed or sequential device is kept as null, which skips both seeks and makes
    // usable() false.
    explicit Rewound(QIODevice *device)
        : m_device(device && device->isOpen() && !device->isSequential() ? device : nullptr),
          m_position(m_device ? m_device->pos() : 0)
    {
        if (m_device)
            m_device->seek(0);
    }
    ~Rewound()
    {
        if (m_device)
            m_device->seek(m_position);
    }
    bool usable() const { return m_device != nullptr; }

private:
    QIODevice *m_device;
    qint64 m_position;
};

} // namespace

RawIOHandler::RawIOHandler()
    : WorkerImageHandler(ImageDecoding::Codec::Raw, "raw", &RawDecoding::canRead, Judging::WholeFile,
                         Scaling::WithinBox)
{}

bool RawIOHandler::canRead() const
{
    const Rewound rewound(device());
    return rewound.usable() && WorkerImageHandler::canRead();
}

bool RawIOHandler::read(QImage *image)
{
    const Rewound rewound(device());
    return rewound.usable() && WorkerImageHandler::read(image);
}

QVariant RawIOHandler::option(ImageOption option) const
{
    if (option == Size || option == ImageFormat) {
        const Rewound rewound(device());
        if (!rewound.usable())
            return option == Size ? QVariant(QSize(-1, -1)) : QVariant(QImage::Format_Invalid);
        return WorkerImageHandler::option(option);
    }
    return WorkerImageHandler::option(option);
}

bool RawIOHandler::canRead(QIODevice *device)
{
    try {
        // The handler's own canRead() nests a second Rewound inside this one; the outer is
        // destroyed last, so the caller's position wins.
        const Rewound rewound(device);
        if (!rewound.usable() || !deviceStartsLike(device, &RawDecoding::canRead))
            return false;
        RawIOHandler handler;
        handler.setDevice(device);
        return handler.canRead();
    } catch (...) {
        return false;
    }
}
