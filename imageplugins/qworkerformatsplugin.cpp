/*
 * Offers Qt a worker-backed reader for names or contents that QtReaderIOHandler::codecOf
 * recognises, and builds the handler for the codec found.
 */
#include "qworkerformatsplugin.h"

#include "qtimagepluginfiles.h"
#include "qtreaderiohandler.h"

#include <memory>

QImageIOPlugin::Capabilities QWorkerFormatsPlugin::capabilities(QIODevice *device,
                                                                const QByteArray &format) const
{
    if (qtimagepluginfiles::isResource(device))
        return {};
    ImageDecoding::Codec codec;
    // Passing no device makes codecOf judge the name; given one, it would judge the contents
    // instead.
    if (!format.isEmpty())
        return QtReaderIOHandler::codecOf(format, nullptr, &codec) ? CanRead : Capabilities();
    return device && QtReaderIOHandler::codecOf(QByteArray(), device, &codec) ? CanRead : Capabilities();
}

QImageIOHandler *QWorkerFormatsPlugin::create(QIODevice *device, const QByteArray &format) const
{
    ImageDecoding::Codec codec;
    // With a device the contents decide: PNG data named "jpg" gets the PNG codec.
    if (!QtReaderIOHandler::codecOf(format, device, &codec))
        return nullptr;
    // Qt reports a plug-in that makes no handler as an unsupported format.
    try {
        auto handler = std::make_unique<QtReaderIOHandler>(codec);
        handler->setDevice(device);
        handler->setFormat(format);
        return handler.release();
    } catch (...) {
        return nullptr;
    }
}
