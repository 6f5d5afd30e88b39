#include "qheifplugin.h"

#include "heifiohandler.h"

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
    auto *handler = new HeifIOHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
