/*
 * Offers seven lower-liner looks, eyeline_lower_1 to eyeline_lower_7, from one list filled on the
 * first call.
 */
#include "qeyelinelower.h"

#include <mutex>

QEyelineLower::QEyelineLower(const QString &name) : QTemplate(name) {}

void QEyelineLower::resolvePaths()
{
    resolveIn(QStringLiteral(":/eyeLineLower/"));
}

QList<QEyelineLower> QEyelineLower::templates()
{
    static std::once_flag once;
    static QList<QEyelineLower> list;
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QEyelineLower entry(name);
            entry.resolvePaths();
            list.append(entry);
        };
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("eyeline_lower_%1").arg(i));
    });
    // The returned copy shares its data until modified, so a caller's edits do not reach the
    // static list.
    return list;
}
