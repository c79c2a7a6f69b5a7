#pragma once

#include "database/sqlite/sql_reader.h"

#include <QList>
#include <QString>

namespace erp {

// The figures of the inventory dashboard over every visible product, read
// with a few aggregates once per load instead of walking the product master
// at every draw.
struct InventoryDashboardFigures {
    struct Entry {
        QString name;
        // A unit margin (top five) or a number of units.
        double value = 0;
    };

    qint64 productCount = 0;
    qint64 inStockCount = 0;
    qint64 lowStockCount = 0;
    qint64 outOfStockCount = 0;
    // Distinct trimmed categories, blank ones left out, compared exactly.
    qint64 categoryCount = 0;
    qint64 totalUnits = 0;
    double purchaseValue = 0;
    double saleValue = 0;
    // The five products of highest unit margin.
    QList<Entry> topProfitable;
    // The first five low-stock products, newest first, with their stock.
    QList<Entry> lowStockProducts;
    // Up to six categories ("Uncategorized" for blank) with the most units.
    QList<Entry> categorySummary;
    // The eight latest stock movements: entry_date, entry_type,
    // quantity_change, reference_number, product_name.
    Rows recentMovements;

    double potentialProfit() const { return saleValue - purchaseValue; }
    double profitMargin() const;
};

class InventoryDashboardStore {
public:
    explicit InventoryDashboardStore(const SqlReader &database);

    InventoryDashboardFigures load() const;
    // Every category name ("Uncategorized" for blank), sorted by character
    // code, each with its number of products.
    QList<InventoryDashboardFigures::Entry> categoryNames() const;

private:
    QList<InventoryDashboardFigures::Entry> entries(const QString &sql) const;

    const SqlReader &m_database;
};

} // namespace erp
