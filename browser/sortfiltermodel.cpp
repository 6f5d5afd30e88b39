/*
 * Keeps the rows whose column 0 contains the filter text, and orders rows by a comparison chosen
 * from the type of the sort value.
 */
#include "sortfiltermodel.h"

#include <QDateTime>

SortFilterModel::SortFilterModel(QObject *parent) : QSortFilterProxyModel(parent) {}

void SortFilterModel::setFilterText(const QString &text)
{
    m_filterText = text;
}

bool SortFilterModel::acceptsText(const QString &text) const
{
    return m_filterText.isEmpty() || text.indexOf(m_filterText, 0, Qt::CaseInsensitive) >= 0;
}

bool SortFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // A match in another column does not keep the row, because only column 0 is asked for its
    // text.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return acceptsText(sourceModel()->data(index, filterRole()).toString());
}

bool SortFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant l = sourceModel()->data(left, sortRole());
    const QVariant r = sourceModel()->data(right, sortRole());
    // The left value's type alone picks the comparison; the right value is converted to that type.
    if (l.metaType().id() == QMetaType::QDateTime)
        return l.toDateTime() < r.toDateTime();
    if (l.metaType().id() == QMetaType::QString)
        return QString::compare(l.toString(), r.toString(), Qt::CaseSensitive) < 0;
    return QSortFilterProxyModel::lessThan(left, right);
}
