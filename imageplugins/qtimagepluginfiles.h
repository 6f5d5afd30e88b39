#pragma once

// Qt's image plug-ins as files in the folders Qt looks in, and the devices of the program's
// resources: shared by the compiled-in plug-in and the module beside the program, which links
// none of the program's libraries.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <vector>

namespace qtimagepluginfiles {

struct PluginFile
{
    QString path;
    QString className;
    QStringList keys; // the format names it claims
};

// The image plug-ins in the imageformats folders Qt looks in, in its order, from their
// metadata: none is loaded.
inline std::vector<PluginFile> found()
{
    std::vector<PluginFile> files;
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QDir formats(folder + QLatin1String("/imageformats"));
        for (const QString &entry : formats.entryList(QDir::Files, QDir::Name)) {
            const QString path = formats.filePath(entry);
            const QJsonObject meta = QPluginLoader(path).metaData();
            if (meta.value(QLatin1String("IID")).toString() !=
                QLatin1String("org.qt-project.Qt.QImageIOHandlerFactoryInterface"))
                continue;
            QStringList keys;
            const QJsonArray named =
                meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            for (const QJsonValue &key : named)
                keys.append(key.toString());
            files.push_back({path, meta.value(QLatin1String("className")).toString(), keys});
        }
    }
    return files;
}

// Whether device reads one of the program's resources (":/...").
inline bool isResource(QIODevice *device)
{
    const auto *file = qobject_cast<QFile *>(device);
    if (!file)
        return false;
    const QString name = file->fileName();
    return name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive);
}

} // namespace qtimagepluginfiles
