#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace erp {

// The rows of a GST report table, shown one page at a time: the model holds
// every row, or makes each row of the list only when its page is shown, and
// answers only those of the current page. No row is selectable.
class GstTableSource : public QAbstractTableModel {
    Q_OBJECT

public:
    // Row `index` of the list, made when it is shown.
    using RowMaker = std::function<QVariantList(int index)>;

    GstTableSource(QStringList columns, QList<QVariantList> rows, int pageSize, QObject *parent = nullptr);
    // A list of `count` rows that `make` gives.
    GstTableSource(QStringList columns, int count, RowMaker make, int pageSize, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The cell texts of the whole list's row `index` (a null value gives an
    // empty text); empty for an index outside the list.
    QStringList getRow(int index) const;

    // A new rows list starts again at the first page; the page size stays.
    void replaceRows(QList<QVariantList> rows);
    void setPageSize(int pageSize);
    void setPage(int page);

    int totalRows() const { return m_count; }
    int pageSize() const { return m_pageSize; }
    int page() const { return m_page; }
    int pageCount() const;
    int firstRowOfPage() const { return m_page * m_pageSize; }

Q_SIGNALS:
    void pageChanged();

private:
    static QString cellText(const QVariant &value);
    static RowMaker maker(QList<QVariantList> rows);
    // Makes the current page's rows.
    void fillPage();

    QStringList m_columns;
    int m_count = 0;
    RowMaker m_make;
    QList<QVariantList> m_shown;
    int m_pageSize;
    int m_page = 0;
};

} // namespace erp
