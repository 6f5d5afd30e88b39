/*
 * Offers eight upper-liner looks, eyeline_upper_1 to eyeline_upper_8, from one list filled on the
 * first call.
 */
#include "qeyelineupper.h"

#include <mutex>

QEyelineUpper::QEyelineUpper(const QString &name) : QTemplate(name) {}

void QEyelineUpper::resolvePaths()
{
    resolveIn(QStringLiteral(":/eyeLineUpper/"));
}

QList<QEyelineUpper> QEyelineUpper::templates()
{
    // Flag and list are static, so they outlive the call and the lambdas reach them without a
    // capture.
    static std::once_flag once;
    static QList<QEyelineUpper> list;
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QEyelineUpper entry(name);
            entry.resolvePaths();
            list.append(entry);
        };
    for (int i = 1; i <= 8; ++i)
        add(QStringLiteral("eyeline_upper_%1").arg(i));
    });
    return list;
}
