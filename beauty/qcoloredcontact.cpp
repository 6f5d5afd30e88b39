/*
 * Builds the list of fourteen lens templates once, seven for each of two name patterns, and
 * resolves each entry's paths before storing it. contactlen_1 comes first and so becomes the
 * default lens in IQFaceParams.
 */
#include "qcoloredcontact.h"

#include <mutex>

QColoredContact::QColoredContact(const QString &name) : QTemplate(name) {}

void QColoredContact::resolvePaths()
{
    resolveIn(QStringLiteral(":/contactlen/"));
}

QList<QColoredContact> QColoredContact::templates()
{
    static std::once_flag once;
    static QList<QColoredContact> list;
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QColoredContact entry(name);
            entry.resolvePaths();
            list.append(entry);
        };
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("contactlen_%1").arg(i));
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("contactlen_actual_%1").arg(i));
    });
    return list;
}
