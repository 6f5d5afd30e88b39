/*
 * Splits each image request between two plug-ins found at run time: one compiled into the program,
 * which reads, and one loaded from a file, which writes and covers the remaining reads. Both
 * lookups are lazy and cache their result under one mutex, which each takes for itself, so neither
 * may be called with it held. Capabilities and handler creation test the device alike, so the
 * plug-in that claimed a read also serves it.
 */
#include "qformatsprecedenceplugin.h"

#include "qtimagepluginfiles.h"

#include <QMutexLocker>
#include <QPluginLoader>

namespace {

constexpr char workerClass[] = "QWorkerFormatsPlugin";

QByteArray canonical(const QByteArray &format)
{
    if (format == "jpg")
        return "jpeg";
    if (format == "tif")
        return "tiff";
    return format;
}

// Whether device is being written, as QImageWriter opens it.
bool isWritten(QIODevice *device)
{
    // A device open for both reading and writing counts as read.
    return device && (device->openMode() & QIODevice::WriteOnly) &&
           !(device->openMode() & QIODevice::ReadOnly);
}

} // namespace

QImageIOPlugin *QFormatsPrecedencePlugin::workerPlugin() const
{
    QMutexLocker lock(&m_mutex);
    // A failed search is not remembered, so the next call looks again.
    if (!m_worker) {
        const QObjectList statics = QPluginLoader::staticInstances();
        for (QObject *instance : statics) {
            if (qstrcmp(instance->metaObject()->className(), workerClass) == 0)
                m_worker = qobject_cast<QImageIOPlugin *>(instance);
        }
    }
    return m_worker;
}

QImageIOPlugin *QFormatsPrecedencePlugin::ownPlugin(const QByteArray &format) const
{
    // "jpg" and "jpeg" share one cache entry and one key to match.
    const QByteArray name = canonical(format);
    QMutexLocker lock(&m_mutex);
    const auto known = m_own.constFind(name);
    if (known != m_own.constEnd())
        return *known;
    QImageIOPlugin *found = nullptr;
    const QString self = QString::fromLatin1(metaObject()->className());
    for (const qtimagepluginfiles::PluginFile &file : qtimagepluginfiles::found()) {
        // Skipping this class's own file keeps requests from being forwarded back to itself.
        if (file.className == self || !file.keys.contains(QString::fromLatin1(name)))
            continue;
        // The plug-in outlives this temporary loader, whose destructor does not unload the
        // library.
        found = qobject_cast<QImageIOPlugin *>(QPluginLoader(file.path).instance());
        if (found)
            break;
    }
    // Null is stored too, so a format without a plug-in is searched for once.
    m_own.insert(name, found);
    return found;
}

bool QFormatsPrecedencePlugin::readsInWorker(QIODevice *device) const
{
    return !qtimagepluginfiles::isResource(device) && workerPlugin();
}

QImageIOPlugin::Capabilities QFormatsPrecedencePlugin::capabilities(QIODevice *device,
                                                                    const QByteArray &format) const
{
    Capabilities capabilities;
    QImageIOPlugin *own = format.isEmpty() ? nullptr : ownPlugin(format);
    if (own)
        capabilities |= own->capabilities(device, format) & CanWrite;
    if (isWritten(device))
        return capabilities;
    // The write bit gathered above stays, so one answer can combine both plug-ins.
    if (readsInWorker(device))
        return capabilities | (workerPlugin()->capabilities(device, format) & CanRead);
    if (own)
        capabilities |= own->capabilities(device, format) & CanRead;
    return capabilities;
}

QImageIOHandler *QFormatsPrecedencePlugin::create(QIODevice *device, const QByteArray &format) const
{
    if (!isWritten(device) && readsInWorker(device))
        return workerPlugin()->create(device, format);
    QImageIOPlugin *own = ownPlugin(format);
    return own ? own->create(device, format) : nullptr;
}
