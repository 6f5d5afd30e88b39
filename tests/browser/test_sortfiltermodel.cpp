/*
 * Drives a SortFilterModel over small in-memory item models and checks two decisions: which source
 * rows its filter text lets through, and how it orders pairs of values held in the sort role. A
 * thin subclass makes the protected hooks public, so they can be asked directly with source rows
 * and indexes.
 */
#include "sortfiltermodel.h"

#include <QDateTime>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Exposes the two protected overrides.
class OpenSortFilterModel : public SortFilterModel
{
public:
    using SortFilterModel::filterAcceptsRow;
    using SortFilterModel::lessThan;
    using SortFilterModel::SortFilterModel;
};

QStandardItemModel *namesModel(QObject *parent, const QStringList &names)
{
    auto *model = new QStandardItemModel(parent);
    for (const QString &name : names)
        model->appendRow(new QStandardItem(name));
    return model;
}

TEST(SortFilterModel, FilterMatchesAnyPartIgnoringCase)
{
    QObject owner;
    OpenSortFilterModel proxy(&owner);
    proxy.setSourceModel(namesModel(&owner, {"a.jpg", "b.png", "HOLIDAY.Jpg2"}));
    proxy.setFilterRole(Qt::DisplayRole);

    struct Case
    {
        const char *filter;
        bool accepts[3];
    };
    // Each bool is the verdict for the row of the same number. JPG accepts rows 0 and 2, because
    // case is ignored and the match may sit before the trailing 2 of HOLIDAY.Jpg2.
    const Case cases[] = {
        {"", {true, true, true}},        {"JPG", {true, false, true}},   {".pn", {false, true, false}},
        {"day.j", {false, false, true}}, {"gif", {false, false, false}},
    };
    for (const Case &c : cases) {
        proxy.setFilterText(QString::fromUtf8(c.filter));
        proxy.invalidate();
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(proxy.filterAcceptsRow(row, QModelIndex()), c.accepts[row])
                << c.filter << " row " << row;
        // The direct answers take source rows, whereas rowCount tells what the proxy shows; for
        // JPG that is 1 + 0 + 1 = 2.
        EXPECT_EQ(proxy.rowCount(), int(c.accepts[0]) + int(c.accepts[1]) + int(c.accepts[2])) << c.filter;
    }
}

TEST(SortFilterModel, OrdersTimesByTimeAndNamesCaseSensitively)
{
    QObject owner;
    auto *model = new QStandardItemModel(&owner);
    const QDateTime early(QDate(2021, 5, 1), QTime(8, 0));
    const QDateTime late = early.addSecs(1);
    const QVariant values[][2] = {
        {QStringLiteral("B"), QStringLiteral("a")}, // 'B' (66) before 'a' (97)
        {QStringLiteral("a"), QStringLiteral("b")},
        {early, late},
        {5, 7}, // neither: the base class compares the numbers
    };
    for (const auto &pair : values) {
        auto *left = new QStandardItem;
        auto *right = new QStandardItem;
        left->setData(pair[0], Qt::UserRole + 2);
        right->setData(pair[1], Qt::UserRole + 2);
        model->appendRow(left);
        model->appendRow(right);
    }
    OpenSortFilterModel proxy(&owner);
    proxy.setSourceModel(model);
    proxy.setSortRole(Qt::UserRole + 2);
    for (int i = 0; i < 4; ++i) {
        // Pair i lies in source rows 2i and 2i + 1, so the two times, pair 2, are rows 4 and 5. A
        // strict order must hold one way only and fail for a value against itself.
        const QModelIndex left = model->index(2 * i, 0);
        const QModelIndex right = model->index(2 * i + 1, 0);
        EXPECT_TRUE(proxy.lessThan(left, right)) << "pair " << i;
        EXPECT_FALSE(proxy.lessThan(right, left)) << "pair " << i;
        EXPECT_FALSE(proxy.lessThan(left, left)) << "pair " << i;
    }
}

} // namespace
