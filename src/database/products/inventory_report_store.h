#pragma once

#include "database/sqlite/sql_reader.h"

#include <QString>

namespace erp {

// Which products the stock report and the valuation report list: a search
// over name, category, SKU and HSN code, and one filter code.
struct InventoryReportQuery {
    // The stock report's "ALL", "LOW", "IN_STOCK", "OUT_OF_STOCK" and the
    // valuation report's "PROFIT", "NO_PROFIT", "STOCK"; any other code
    // passes every product.
    QString filter = QStringLiteral("ALL");
    QString search;
    // Whether the totals value the stock at its cost of goods too (the
    // valuation report): it asks each product's purchase, so only when shown.
    bool costOfGoods = false;
};

// Sums over a set of products, each product's value rounded to paise first.
struct InventoryReportTotals {
    qint64 products = 0;
    qint64 units = 0;
    double purchaseValue = 0;
    // The stock at its cost of goods: without the GST claimed as input
    // credit (`InventoryFigureSql::goodsCost`); 0 unless the query asks for it.
    double costValue = 0;
    double saleValue = 0;
    // Low-stock products (1 up to the minimum, as the dashboard counts them),
    // and those at exactly 0.
    qint64 lowCount = 0;
    qint64 outOfStockCount = 0;

    double potentialProfit() const { return saleValue - costValue; }
};

// The stock and valuation reports over the visible products, newest first,
// filtered, counted and summed in SQL so the page holds one page of rows.
class InventoryReportStore {
public:
    explicit InventoryReportStore(const SqlReader &database);

    // Product rows (the columns of Product::toMap, and `cost_of_goods`: the
    // unit's cost without claimed GST) from `offset`, at most `limit`.
    Rows page(const InventoryReportQuery &query, int offset, int limit) const;
    // Totals over the products the query lists.
    InventoryReportTotals totals(const InventoryReportQuery &query) const;
    // Totals over every visible product.
    InventoryReportTotals totals() const;

private:
    QString where(const InventoryReportQuery &query, QVariantList &args) const;
    InventoryReportTotals sum(const QString &where, const QVariantList &args, bool withCost) const;

    const SqlReader &m_database;
};

} // namespace erp
