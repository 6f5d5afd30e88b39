#include "pluginlog.h"

#include <QMutex>
#include <QSet>

Q_LOGGING_CATEGORY(imagePluginsLog, "glossmere.imageplugins", QtWarningMsg)

void logRefusal(const QString &file, const QString &reason)
{
    // A file is read by several readers (its thumbnail, the preview, the editor); one line
    // says it. The names said are kept for the program's life, as few as the files it shows.
    static QMutex mutex;
    static QSet<QString> said;
    {
        QMutexLocker lock(&mutex);
        if (said.contains(file))
            return;
        said.insert(file);
    }
    qCWarning(imagePluginsLog).noquote() << QStringLiteral("%1 is not read: %2").arg(file, reason);
}
