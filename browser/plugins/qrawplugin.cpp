/*
 * Tells Qt whether a named format or an unnamed stream is camera RAW, and builds the handler that
 * reads it.
 */
#include "qrawplugin.h"

#include "rawiohandler.h"

#include <QList>

#include <memory>

namespace {

const QList<QByteArray> &capabilityKeys()
{
    static const QList<QByteArray> keys{"crw", "cr2", "cr3", "arw", "sr2", "srf", "nef", "nrw",
                                        "raf", "orf", "dng", "pef", "mrw", "x3f", "rw2", "raw"};
    return keys;
}

} // namespace

QImageIOPlugin::Capabilities QRawPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (capabilityKeys().contains(format) || format == "tif" || format == "tiff")
        return CanRead;
    // A format named by the caller settles the matter here, so the costlier look at the content
    // happens only for an empty format.
    if (!format.isEmpty())
        return {};
    if (device && device->isReadable() && RawIOHandler::canRead(device))
        return CanRead;
    return {};
}

QImageIOHandler *QRawPlugin::create(QIODevice *device, const QByteArray &format) const
{
    // Qt reports a plug-in that makes no handler as an unsupported format.
    try {
        auto handler = std::make_unique<RawIOHandler>();
        handler->setDevice(device);
        handler->setFormat(format);
        // The caller takes ownership; until this point the unique_ptr frees the handler if a
        // setter throws.
        return handler.release();
    } catch (...) {
        return nullptr;
    }
}
