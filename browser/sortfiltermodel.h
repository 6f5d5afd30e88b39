#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The proxy between a thumbnail list and its rows: a case-insensitive text filter on
// filterRole() and an ordering of times and names on sortRole().
class SortFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit SortFilterModel(QObject *parent = nullptr);

    // The caller invalidates the proxy afterwards.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }
    // True for an empty filter, or when text contains the filter ignoring case.
    bool acceptsText(const QString &text) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Times by time, names case-sensitively, anything else as the base class does.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString m_filterText;
};
