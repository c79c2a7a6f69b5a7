#pragma once

#include "database/sqlite/sql_reader.h"

#include <QDate>
#include <QString>

#include <optional>

namespace erp {

class Database;

// Which stock movements the movement report lists.
struct StockMovementQuery {
    QString search;
    // "ALL" passes every row; another code the rows whose entry_type equals
    // it in any letter case.
    QString type = QStringLiteral("ALL");
    // Inclusive calendar days; a row whose entry_date is not an ISO date is
    // hidden once either is set.
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// The cards over the listed movements; quantities cut toward zero.
struct StockMovementTotals {
    qint64 stockIn = 0;
    qint64 stockOut = 0;
    qint64 net = 0;
    double value = 0;
    qint64 transactions = 0;
};

// Every stock movement: the stock_history rows, plus one derived "SALE" row
// for each sales-bill line whose stock issue was never written ("Sales Bill
// stock issued" for that bill and product). Filtered, paged and summed in SQL,
// newest entry_date first (as text), then the higher movement id.
class StockMovementStore {
public:
    explicit StockMovementStore(const SqlReader &database);

    // Rows with movement_id, product_id, entry_type, quantity_change,
    // stock_before, stock_after, unit_cost, reference_type, reference_id,
    // reference_number, entry_date, notes, product_name, product_category,
    // product_sku.
    Rows page(const StockMovementQuery &query, int offset, int limit) const;
    StockMovementTotals totals(const StockMovementQuery &query) const;

    // The index the issue-row test reads by (the open-time pass builds it
    // with the report indexes); false when it is missing.
    static bool hasIndex(const SqlReader &database);

private:
    QString filtered(const QString &source, const StockMovementQuery &query, QVariantList &args) const;

    const SqlReader &m_database;
};

} // namespace erp
