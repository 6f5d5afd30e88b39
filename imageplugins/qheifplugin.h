#pragma once

#include <QImageIOPlugin>

// Image-format plug-in for HEIF/HEIC files with HEVC-coded images, read with libheif.
// Reads only: no HEVC encoder is available.
class QHeifPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "heifplugin.json")

public:
    // CanRead for "heic" and "heif"; for an empty format, CanRead when the device starts
    // like an HEVC-coded HEIF file.
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
