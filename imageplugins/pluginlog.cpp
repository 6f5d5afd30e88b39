#include "pluginlog.h"

#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(imagePluginsLog, "glossmere.imageplugins", QtWarningMsg)

namespace {

// A file is read by several readers (its thumbnail, the preview, the editor); one line says
// it. The names said are kept for the program's life, as few as the files it shows.
bool firstTime(const QString &said)
{
    static QMutex mutex;
    static QSet<QString> names;
    QMutexLocker lock(&mutex);
    if (names.contains(said))
        return false;
    names.insert(said);
    return true;
}

} // namespace

void logRefusal(const QString &file, const QString &reason)
{
    if (firstTime(file))
        qCWarning(imagePluginsLog).noquote() << QStringLiteral("%1 is not read: %2").arg(file, reason);
}

void logMetadataRefusal(const QString &file, const QString &reason)
{
    const QString what = QStringLiteral("%1's metadata").arg(file);
    if (firstTime(what))
        qCWarning(imagePluginsLog).noquote() << QStringLiteral("%1 is not read: %2").arg(what, reason);
}
