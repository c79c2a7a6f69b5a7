#pragma once

#include "utils/row.h"
#include "widgets/paged_table_model.h"
#include "widgets/theme_palette.h"

#include <functional>
#include <memory>

namespace erp {

// A report's rows already read, shown a page at a time as the view scrolls
// (a year of bills holds tens of thousands), each cell's text given by its
// column's rule.
class ReportRowsModel : public PagedTableModel {
    Q_OBJECT

public:
    using Cell = std::function<QString(const QVariantMap &row)>;
    struct Column {
        QString title;
        Cell cell;
        // Amounts and counts sit to the right.
        bool number = false;
    };

    ReportRowsModel(const QList<Column> &columns, Rows rows, QObject *parent = nullptr);
    // A list of `total` rows kept in another form, each page made rows by
    // `page` only when the view reaches it.
    ReportRowsModel(const QList<Column> &columns, int total, FetchPage page, QObject *parent = nullptr);

    int totalRows() const { return m_total; }
    // The column's cells in bold, in the colour the rule gives each row.
    void setCellStyle(int column, std::function<ThemeColor(const QVariantMap &row)> color);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    QVariant displayValue(const QVariantMap &row, int column) const override;

private:
    ReportRowsModel(const QList<Column> &columns, std::shared_ptr<const Rows> rows, QObject *parent);

    QList<Cell> m_cells;
    int m_styledColumn = -1;
    std::function<ThemeColor(const QVariantMap &row)> m_color;
    int m_total = 0;
};

} // namespace erp
