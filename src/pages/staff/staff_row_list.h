#pragma once

#include "utils/row.h"
#include "widgets/paged_table_model.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTableView;

namespace erp {

// One list of a staff tab: rows drawn from a paged read as the user scrolls,
// each with its text columns and, in the last column, the row's own buttons
// or status label. A message stands in for an empty list.
class StaffRowList : public QWidget {
    Q_OBJECT

public:
    using Text = std::function<QString(const QVariantMap &row)>;
    using Trailing = std::function<QWidget *(const QVariantMap &row, QWidget *parent)>;
    // Answers the rows kept for the list, `limit` at most from row `offset`
    // of the whole list; fewer means the list has ended.
    using Fetch = PagedTableModel::FetchPage;

    struct Column {
        QString title;
        Text text;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    StaffRowList(const QString &objectName, QList<Column> columns, Trailing trailing, const QString &emptyText,
                 int textLines, QWidget *parent = nullptr);

    // Starts the list again from its first row.
    void showRows(Fetch fetch);
    // The same over rows already read.
    void showRows(const Rows &rows);

    // What the user sees: the rows fetched so far.
    int shownRows() const;
    QVariantMap rowAt(int row) const;
    QString textAt(int row, int column) const;
    // The row's trailing widget; null before it is fetched.
    QWidget *trailingAt(int row) const;

    // A fetch over a long list read `page` rows at a time, keeping only the
    // rows `keep` accepts; a page of the result ends only with the list.
    static Fetch filtered(std::function<Rows(qint64 limit, qint64 offset)> read,
                          std::function<bool(const QVariantMap &row)> keep);

private:
    void addTrailing(int first, int last);
    void showEmpty();

    class Model;
    Model *m_model = nullptr;
    Trailing m_trailing;
    QTableView *m_view = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace erp
