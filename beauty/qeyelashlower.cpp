/*
 * Offers nine lower-lash looks, eyelash_lower1 to eyelash_lower9, from one list filled on the
 * first call.
 */
#include "qeyelashlower.h"

#include <mutex>

QEyelashLower::QEyelashLower(const QString &name) : QTemplate(name) {}

void QEyelashLower::resolvePaths()
{
    resolveIn(QStringLiteral(":/eyeLashLower/"));
}

QList<QEyelashLower> QEyelashLower::templates()
{
    static std::once_flag once;
    static QList<QEyelashLower> list;
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QEyelashLower entry(name);
            entry.resolvePaths();
            list.append(entry);
        };
    // No underscore precedes the number here, so i = 1 gives ":/eyeLashLower/eyelash_lower1.jpg"
    // as the preview.
    for (int i = 1; i <= 9; ++i)
        add(QStringLiteral("eyelash_lower%1").arg(i));
    });
    return list;
}
