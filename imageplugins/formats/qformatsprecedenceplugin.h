#pragma once

#include <QHash>
#include <QImageIOPlugin>
#include <QMutex>

// The image-format plug-in beside the program, in its imageformats folder, which comes first
// among the folders Qt looks in: Qt gives each format's name to the first plug-in that claims
// it, so Qt's own JPEG, TIFF and WebP plug-ins are left out and the program's reads of these
// formats go to the program's compiled-in plug-in, whose decoding workers run those same
// plug-ins. Writing, and reading the program's resources, go to Qt's own plug-in of the
// format, loaded here; so does reading in a program that compiled in no such plug-in.
class QFormatsPrecedencePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "formatsprecedence.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;

private:
    // The program's compiled-in plug-in of the worker's reads, or null.
    QImageIOPlugin *workerPlugin() const;
    // Qt's own plug-in of format, from the folders Qt looks in, or null.
    QImageIOPlugin *ownPlugin(const QByteArray &format) const;
    bool readsInWorker(QIODevice *device) const;

    mutable QMutex m_mutex;
    mutable QImageIOPlugin *m_worker = nullptr;
    mutable QHash<QByteArray, QImageIOPlugin *> m_own;
};
