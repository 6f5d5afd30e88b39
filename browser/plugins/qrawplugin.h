#pragma once

#include <QImageIOPlugin>

// Image-format plug-in for sixteen kinds of camera RAW file, read with LibRaw by a decoding
// worker (RawIOHandler). Compiled in as a static plug-in (see registerImagePlugins); reads only.
class QRawPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "rawplugin.json")

public:
    // CanRead for one of the sixteen suffixes (case-sensitive) and for "tif"/"tiff"; for an
    // empty format, CanRead when the device starts like a RAW file and the worker reads it.
    // Never CanWrite.
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
