#pragma once

#include <QImageIOPlugin>

// Image-format plug-in for the program's reads of JPEG, PNG, TIFF, WebP and BMP files, each
// read by Qt's own reader in a decoding worker (QtReaderIOHandler). Compiled in as a static
// plug-in; it outranks Qt's built-in PNG and BMP readers, and Qt's JPEG, TIFF and WebP
// plug-ins give way to it through the formats plug-in beside the program (formats/). Reads
// only: images are written by Qt's own writers. The program's own resources (":/...") are left
// to Qt's readers in the program.
class QWorkerFormatsPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "workerformatsplugin.json")

public:
    // CanRead for the seven format names, and for an empty format when the device starts like
    // one of the five formats; nothing for a resource. Never CanWrite.
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
