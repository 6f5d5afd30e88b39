/*
 * Claims HEIF by name, or by contents when no name is given, and makes the handler that reads it.
 */
#include "qheifplugin.h"

#include "heifiohandler.h"

#include <memory>

QImageIOPlugin::Capabilities QHeifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "heic" || format == "heif")
        return CanRead;
    if (!format.isEmpty())
        return {};
    if (device && device->isReadable() && HeifIOHandler::canRead(device))
        return CanRead;
    return {};
}

QImageIOHandler *QHeifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    // Qt reports a plug-in that makes no handler as an unsupported format.
    try {
        // Owned here until release(), so the handler is freed if setDevice or setFormat throws.
        auto handler = std::make_unique<HeifIOHandler>();
        handler->setDevice(device);
        handler->setFormat(format);
        return handler.release();
    } catch (...) {
        return nullptr;
    }
}
