/*
 * Offers eleven upper-lash looks, eyelash_upper1 to eyelash_upper11, from one list filled on the
 * first call.
 */
#include "qeyelashupper.h"

#include <mutex>

QEyelashUpper::QEyelashUpper(const QString &name) : QTemplate(name) {}

void QEyelashUpper::resolvePaths()
{
    resolveIn(QStringLiteral(":/eyeLashUpper/"));
}

QList<QEyelashUpper> QEyelashUpper::templates()
{
    static std::once_flag once;
    static QList<QEyelashUpper> list;
    // A thread that arrives during the build waits here, so it cannot return a half-filled list.
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QEyelashUpper entry(name);
            entry.resolvePaths();
            list.append(entry);
        };
    for (int i = 1; i <= 11; ++i)
        add(QStringLiteral("eyelash_upper%1").arg(i));
    });
    return list;
}
