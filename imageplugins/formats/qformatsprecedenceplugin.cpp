#include "qformatsprecedenceplugin.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPluginLoader>

namespace {

constexpr char workerClass[] = "QWorkerFormatsPlugin";
constexpr char imageIid[] = "org.qt-project.Qt.QImageIOHandlerFactoryInterface";

QByteArray canonical(const QByteArray &format)
{
    if (format == "jpg")
        return "jpeg";
    if (format == "tif")
        return "tiff";
    return format;
}

bool isResource(QIODevice *device)
{
    const auto *file = qobject_cast<QFile *>(device);
    if (!file)
        return false;
    const QString name = file->fileName();
    return name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

// Whether device is being written, as QImageWriter opens it.
bool isWritten(QIODevice *device)
{
    return device && (device->openMode() & QIODevice::WriteOnly) && !(device->openMode() & QIODevice::ReadOnly);
}

} // namespace

QImageIOPlugin *QFormatsPrecedencePlugin::workerPlugin() const
{
    QMutexLocker lock(&m_mutex);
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
    const QByteArray name = canonical(format);
    QMutexLocker lock(&m_mutex);
    const auto known = m_own.constFind(name);
    if (known != m_own.constEnd())
        return *known;
    QImageIOPlugin *found = nullptr;
    const QString self = QString::fromLatin1(metaObject()->className());
    const QStringList folders = QCoreApplication::libraryPaths();
    for (const QString &folder : folders) {
        const QDir formats(folder + QLatin1String("/imageformats"));
        for (const QString &entry : formats.entryList(QDir::Files, QDir::Name)) {
            QPluginLoader loader(formats.filePath(entry));
            const QJsonObject meta = loader.metaData();
            if (meta.value(QLatin1String("IID")).toString() != QLatin1String(imageIid) ||
                meta.value(QLatin1String("className")).toString() == self)
                continue;
            const QJsonArray keys = meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            if (!keys.contains(QString::fromLatin1(name)))
                continue;
            found = qobject_cast<QImageIOPlugin *>(loader.instance());
            if (found)
                break;
        }
        if (found)
            break;
    }
    m_own.insert(name, found);
    return found;
}

bool QFormatsPrecedencePlugin::readsInWorker(QIODevice *device) const
{
    return !isResource(device) && workerPlugin();
}

QImageIOPlugin::Capabilities QFormatsPrecedencePlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    Capabilities capabilities;
    QImageIOPlugin *own = format.isEmpty() ? nullptr : ownPlugin(format);
    if (own)
        capabilities |= own->capabilities(device, format) & CanWrite;
    if (isWritten(device))
        return capabilities;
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
