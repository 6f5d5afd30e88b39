/*
 * Builds the seven looks iris_gray_1 to iris_gray_7 on the first call and hands out copies of that
 * list.
 */
#include "qeyecolor.h"

#include <mutex>

QEyeColor::QEyeColor(const QString &name) : QTemplate(name) {}

void QEyeColor::resolvePaths()
{
    resolveIn(QStringLiteral(":/eyeColor/"));
}

QList<QEyeColor> QEyeColor::templates()
{
    static std::once_flag once;
    static QList<QEyeColor> list;
    std::call_once(once, [] {
        const auto add = [](const QString &name) {
            QEyeColor entry(name);
            // Must come before the append, because the list stores a copy of entry.
            entry.resolvePaths();
            list.append(entry);
        };
    for (int i = 1; i <= 7; ++i)
        add(QStringLiteral("iris_gray_%1").arg(i));
    });
    return list;
}
