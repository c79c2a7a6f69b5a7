/*
 * Answers the stock and valuation reports with one SQL condition that both the page of rows and
 * the totals are built on, so the two agree on which products are listed. where() joins
 * visibility, filter code and search into that condition and collects its bound values in the
 * order of their placeholders. page() adds the limits to those values, while sum() wraps the
 * condition in aggregates. The search calls an SQL function that the constructor registers, so it
 * works only on a reader that has been through it.
 */
#include "database/products/inventory_report_store.h"

#include "database/products/inventory_figure_sql.h"
#include "database/products/product_identity_store.h"
#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "models/products/product.h"
#include "utils/money.h"

namespace erp {

namespace {

constexpr const char *kMatches = "erp_inventory_report_matches";

// The unit's cost of goods; its columns named by table, since the kept
// arrivals it asks have an id of their own.
QString costOfGoods()
{
    return InventoryFigureSql::goodsCost(QStringLiteral("products.id"),
                                         QStringLiteral("CAST(COALESCE(products.purchase_price, 0) AS REAL)"));
}

// Each fragment starts with AND because it is appended to the visibility condition. Negative stock
// falls under neither IN_STOCK nor OUT_OF_STOCK. The profit codes can differ from a look at the
// purchase price: price 100 with a share of 0.8 costs 80, so a sale price of 90 counts as PROFIT.
QString filterCondition(const QString &code)
{
    using F = InventoryFigureSql;
    if (code == QLatin1String("LOW"))
        return QStringLiteral(" AND ") + F::lowStock();
    if (code == QLatin1String("IN_STOCK") || code == QLatin1String("STOCK"))
        return QStringLiteral(" AND %1 > 0").arg(F::stock());
    if (code == QLatin1String("OUT_OF_STOCK"))
        return QStringLiteral(" AND %1 = 0").arg(F::stock());
    // Profit as the valuation report shows it: over the cost of goods.
    if (code == QLatin1String("PROFIT"))
        return QStringLiteral(" AND %1 - %2 > 0").arg(F::sale(), costOfGoods());
    if (code == QLatin1String("NO_PROFIT"))
        return QStringLiteral(" AND %1 - %2 <= 0").arg(F::sale(), costOfGoods());
    return {};
}

} // namespace

InventoryReportStore::InventoryReportStore(const SqlReader &database) : m_database(database)
{
    // The 5 is the needle plus the four columns that where() passes; searching another column
    // means changing both places.
    SqlTextFunction::installPredicate(m_database, kMatches, 5, FoldedText::inAnyOther);
}

QString InventoryReportStore::where(const InventoryReportQuery &query, QVariantList &args) const
{
    // The parentheses keep the appended AND parts applying to the whole visibility condition,
    // whatever operators it holds.
    QString sql = QStringLiteral("(") + ProductIdentityStore::visibleProducts(m_database) + QStringLiteral(")") +
                  filterCondition(query.filter);
    const QString needle = query.search.trimmed().toLower();
    if (!needle.isEmpty()) {
        // Supplier and barcode are not searched.
        sql += QStringLiteral(" AND ") + QLatin1String(kMatches) + QStringLiteral("(?, name, category, sku, hsn_code)");
        args << needle;
    }
    return sql;
}

Rows InventoryReportStore::page(const InventoryReportQuery &query, int offset, int limit) const
{
    QVariantList args;
    const QString sql = QStringLiteral("SELECT *, %1 AS cost_of_goods FROM products WHERE ").arg(costOfGoods()) +
                        where(query, args) + QStringLiteral(" ORDER BY id DESC LIMIT ? OFFSET ?");
    // where() has already put the needle in args, and these two follow because their placeholders
    // stand last: search "oil", limit 25 and offset 50 bind as oil, 25, 50.
    args << limit << offset;
    Rows rows = m_database.rawQuery(sql, args);
    for (Row &row : rows) {
        // The cost is set aside first because the trip through Product rebuilds the row from the
        // product's own fields, which do not include it.
        const QVariant cost = row.value(QStringLiteral("cost_of_goods"));
        row = Product::fromMap(row).toMap();
        row.insert(QStringLiteral("cost_of_goods"), cost);
    }
    return rows;
}

// Without withCost a literal 0 takes the place of the cost sum, so the arrivals lookup is not run
// for each product. The condition is added after arg() has filled the markers, so its text is not
// searched for them.
InventoryReportTotals InventoryReportStore::sum(const QString &where, const QVariantList &args, bool withCost) const
{
    using F = InventoryFigureSql;
    const Row row =
        m_database
            .rawQuery(QStringLiteral("SELECT COUNT(*) AS products, COALESCE(SUM(%1), 0) AS units, "
                                     "%3 AS purchase_paise, %4 AS sale_paise, %5 AS cost_paise, "
                                     "COALESCE(SUM(%2), 0) AS low, "
                                     "COALESCE(SUM(%1 = 0), 0) AS out_of_stock FROM products WHERE ")
                              .arg(F::stock(), F::lowStock(), F::valuePaise(F::purchase()), F::valuePaise(F::sale()),
                                   withCost ? F::valuePaise(costOfGoods()) : QStringLiteral("0")) +
                          where,
                      args)
            .value(0);
    InventoryReportTotals totals;
    totals.products = row.value(QStringLiteral("products")).toLongLong();
    totals.units = row.value(QStringLiteral("units")).toLongLong();
    totals.purchaseValue = Money::fromPaise(row.value(QStringLiteral("purchase_paise")).toLongLong());
    totals.saleValue = Money::fromPaise(row.value(QStringLiteral("sale_paise")).toLongLong());
    totals.costValue = Money::fromPaise(row.value(QStringLiteral("cost_paise")).toLongLong());
    // The two counts can overlap: stock 0 with minimum 5 is both low and out of stock.
    totals.lowCount = row.value(QStringLiteral("low")).toLongLong();
    totals.outOfStockCount = row.value(QStringLiteral("out_of_stock")).toLongLong();
    return totals;
}

InventoryReportTotals InventoryReportStore::totals(const InventoryReportQuery &query) const
{
    QVariantList args;
    const QString condition = where(query, args);
    return sum(condition, args, query.costOfGoods);
}

InventoryReportTotals InventoryReportStore::totals() const
{
    // The default query has no search, the filter ALL and no cost of goods, so costValue stays 0
    // and potentialProfit() equals the whole sale value.
    return totals(InventoryReportQuery{});
}

} // namespace erp
