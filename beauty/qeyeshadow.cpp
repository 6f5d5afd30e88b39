/*
 * Pairs each eye shadow look with its layer colours and derives one layer image path per colour.
 * The first templates() call walks a fixed table, builds an entry from each row, resolves its
 * paths and stores it. Later calls return the same list.
 */
#include "qeyeshadow.h"

#include <mutex>

namespace {

QString folder()
{
    return QStringLiteral(":/eyeShadow/");
}

} // namespace

QEyeShadow::QEyeShadow(const QString &name, const QList<QColor> &colors) : QTemplate(name), colors(colors) {}

void QEyeShadow::resolvePaths()
{
    const QString base = folder();
    resolveIn(base);
    // The colour count sets the number of layers: "gaga" has three colours and gets gaga_1.png to
    // gaga_3.png. This appends, so a second resolvePaths() on the same object would list its
    // layers twice.
    appendLayerPaths(base, int(colors.size()), layerPaths);
}

// Hands out a reference to the static list, not a copy.
const QList<QEyeShadow> &QEyeShadow::templates()
{
    static std::once_flag once;
    static QList<QEyeShadow> list;
    std::call_once(once, [] {
        // Repeated colours in a row must stay, since each one stands for a layer of its own.
        const std::pair<const char *, QList<QColor>> entries[] = {
        {"banyanyingzu", {QColor(63, 128, 171), QColor(193, 155, 129), QColor(63, 128, 171)}},
        {"bingyanglanlv", {QColor(221, 123, 2), QColor(8, 122, 75)}},
        {"eyeshadow12", {QColor(69, 39, 22), QColor(253, 182, 159)}},
        {"gaga", {QColor(254, 247, 231), QColor(203, 139, 72), QColor(54, 23, 8)}},
        {"lvse", {QColor(153, 81, 41), QColor(150, 224, 237), QColor(254, 247, 231)}},
        {"meizhuang8", {QColor(140, 192, 206), QColor(140, 192, 206)}},
        {"qingxinhaiyangzhuang", {QColor(11, 105, 203), QColor(0, 0, 0)}},
        {"shangxiashuangse", {QColor(233, 218, 103), QColor(82, 32, 177)}},
        {"sxyanxian", {QColor(12, 237, 44), QColor(205, 0, 0)}},
        {"taohuayanzhuang", {QColor(218, 198, 185), QColor(227, 89, 98), QColor(54, 23, 8)}},
        {"yanxunzuhe", {QColor(173, 200, 79), QColor(173, 200, 79), QColor(205, 123, 20)}},
        {"yaogunnvwang", {QColor(221, 123, 2), QColor(8, 122, 75), QColor(205, 0, 0)}},
        {"yuanjianbian", {QColor(205, 122, 112)}},
        {"zilv", {QColor(142, 57, 239), QColor(54, 119, 2)}},
        };
        for (const auto &[name, colors] : entries) {
            QEyeShadow entry(QString::fromLatin1(name), colors);
            entry.resolvePaths();
            list.append(entry);
        }
    });
    return list;
}
