#pragma once

#include <QImageIOPlugin>

// Image-format plug-in for AVIF files, read with libavif. Reads only.
class QAvifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "avifplugin.json")

public:
    // CanRead for "avif"; for an empty format, CanRead when the device starts like an AVIF
    // file.
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
