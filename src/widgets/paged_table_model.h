#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace erp {

// The base of every list: rows come from a fetch function a page at a time,
// as the view asks for more (canFetchMore/fetchMore), so a list of 250,000
// bills opens as fast as one of ten. Rows are QVariantMaps keyed by column
// name, as the stores answer them.
class PagedTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Answers at most `limit` rows starting at row `offset` of the whole list,
    // in a stable order; fewer than `limit` means the list has ended.
    using FetchPage = std::function<QList<QVariantMap>(int offset, int limit)>;

    struct Column {
        // The row key this column shows.
        QString key;
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    enum Role {
        // The stored value of the cell, with its storage type.
        ValueRole = Qt::UserRole + 1,
        // The whole row as a QVariantMap (any column).
        RowRole,
    };

    static constexpr int kDefaultPageSize = 200;

    PagedTableModel(QList<Column> columns, FetchPage fetch, int pageSize = kDefaultPageSize, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Drops every row; the view fetches the first page again.
    void reload();

    int pageSize() const { return m_pageSize; }
    const QVariantMap &rowAt(int row) const { return m_rows.at(row); }
    // The last fetch's failure text; empty after a fetch that worked.
    const QString &lastError() const { return m_lastError; }

Q_SIGNALS:
    // A fetch failed; the list keeps the rows it has and stops asking for more
    // until reload().
    void fetchFailed(const QString &text);

protected:
    // The list has grown past the page that ended it: the view may fetch
    // again (not after a failed fetch, which waits for reload()).
    void resumeFetching();

    // Replaces a fetched row in place (views keep their cell widgets).
    void replaceRow(int row, QVariantMap values);

    // The text shown for a cell; by default the stored value as it is.
    virtual QVariant displayValue(const QVariantMap &row, int column) const;

    const QList<Column> &columns() const { return m_columns; }

private:
    QList<Column> m_columns;
    FetchPage m_fetch;
    int m_pageSize;
    QList<QVariantMap> m_rows;
    bool m_atEnd = false;
    bool m_announcing = false;
    QString m_lastError;
};

} // namespace erp
