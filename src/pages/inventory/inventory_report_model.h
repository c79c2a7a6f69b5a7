#pragma once

#include "widgets/paged_table_model.h"

#include <QColor>

#include <functional>
#include <optional>

namespace erp {

// A report's table: rows from the report's store a page at a time, each
// cell's text, colour and weight from the report's own cell function. The
// "#" column is the row's position in the shown rows, from 1.
class InventoryReportModel : public PagedTableModel {
    Q_OBJECT

public:
    struct Cell {
        Cell(QString shown, std::optional<QColor> marked = std::nullopt, bool strong = false)
            : text(std::move(shown)), color(std::move(marked)), bold(strong)
        {}

        QString text;
        // Green, red or orange where the report marks a state.
        std::optional<QColor> color;
        bool bold = false;
    };
    // The cell of `column` (counted without "#") for one row.
    using CellOf = std::function<Cell(const QVariantMap &row, int column)>;

    InventoryReportModel(const QStringList &titles, FetchPage fetch, CellOf cellOf, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    CellOf m_cellOf;
};

} // namespace erp
