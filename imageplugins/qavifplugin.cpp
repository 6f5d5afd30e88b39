/*
 * Claims AVIF by name alone, or by the device's contents when Qt passes no name, and hands out an
 * AvifIOHandler already given its device and format.
 */
#include "qavifplugin.h"

#include "avifiohandler.h"

QImageIOPlugin::Capabilities QAvifPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "avif")
        return CanRead;
    if (!format.isEmpty())
        return {};
    if (device && device->isReadable() && AvifIOHandler::canRead(device))
        return CanRead;
    return {};
}

QImageIOHandler *QAvifPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new AvifIOHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}
