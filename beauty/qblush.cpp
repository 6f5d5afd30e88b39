/*
 * Builds the fixed list of blush looks, each with its colours and picture paths. The list is
 * filled once under call_once, and callers share it by reference.
 */
#include "qblush.h"

#include <mutex>

namespace {

QString folder()
{
    return QStringLiteral(":/blush/");
}

} // namespace

QBlush::QBlush(const QString &name, const QList<QColor> &colors) : QTemplate(name), colors(colors) {}

void QBlush::resolvePaths()
{
    const QString base = folder();
    resolveIn(base);
    // The layer count comes from colors, which must be set first: two colours for dual_gaowei give
    // layers _1 and _2.
    appendLayerPaths(base, int(colors.size()), layerPaths);
}

const QList<QBlush> &QBlush::templates()
{
    static std::once_flag once;
    static QList<QBlush> list;
    std::call_once(once, [] {
        // Order matters: IQFaceParams takes the first entry as its default.
        const std::pair<const char *, QList<QColor>> entries[] = {
        {"blush_default", {QColor(254, 61, 91)}},
        {"dual_gaowei", {QColor(255, 155, 155), QColor(255, 191, 139)}},
        {"dual_jiace", {QColor(248, 173, 196), QColor(247, 132, 105)}},
        {"dual_shanxing", {QColor(247, 132, 105), QColor(248, 173, 196)}},
        {"gaowei", {QColor(248, 173, 196)}},
        {"jiace", {QColor(248, 173, 196)}},
        {"shanxing", {QColor(248, 173, 196)}},
        };
        for (const auto &[name, colors] : entries) {
            QBlush entry(QString::fromLatin1(name), colors);
            entry.resolvePaths();
            list.append(entry);
        }
    });
    return list;
}
