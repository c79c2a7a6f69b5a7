#include "database/products/stock_movement_store.h"

#include "database/sqlite/database.h"
#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

namespace {

constexpr const char *kMatches = "erp_stock_movement_matches";
constexpr const char *kDay = "erp_stock_movement_day";
const QString kIndex = QStringLiteral("idx_stock_history_reference_product");

// The local calendar day of an ISO date or date-time text as a Julian day
// number (as text: the query casts it); none for any other text (SQLite's date() would also read numbers).
std::optional<QByteArray> isoDay(QByteArrayView utf8)
{
    const std::optional<QDate> day = IsoDate::parseDate(QString::fromUtf8(utf8));
    if (!day)
        return std::nullopt;
    return QByteArray::number(day->toJulianDay());
}

// The two selections of the movement list. The derived rows walk the bills by
// date (CROSS JOIN keeps that order; "+" keeps the product index out), so a
// page of the newest ones reads a page of bills, not every bill line.
const QString kHistory = QStringLiteral(
    "SELECT sh.id AS movement_id, sh.product_id, sh.entry_type, sh.quantity_change, sh.stock_before, "
    "sh.stock_after, sh.unit_cost, sh.reference_type, sh.reference_id, sh.reference_number, sh.entry_date, "
    "sh.notes, p.name AS product_name, p.category AS product_category, p.sku AS product_sku "
    "FROM stock_history sh LEFT JOIN products p ON p.id = sh.product_id");
const QString kDerived = QStringLiteral(
    "SELECT -bi.id AS movement_id, bi.product_id, 'SALE' AS entry_type, "
    "-ABS(COALESCE(bi.quantity, 0)) AS quantity_change, NULL AS stock_before, NULL AS stock_after, "
    "COALESCE(p.purchase_price, 0) AS unit_cost, 'SALES_BILL' AS reference_type, b.id AS reference_id, "
    "b.bill_number AS reference_number, b.bill_date AS entry_date, 'Sales Bill stock movement' AS notes, "
    "p.name AS product_name, p.category AS product_category, p.sku AS product_sku "
    "FROM bills b CROSS JOIN bill_items bi ON b.id = bi.bill_id LEFT JOIN products p ON p.id = bi.product_id "
    "WHERE +bi.product_id IS NOT NULL AND COALESCE(b.service_job_card_id, 0) = 0 "
    "AND NOT EXISTS (SELECT 1 FROM stock_history issued WHERE issued.reference_type = 'SALES_BILL' "
    "AND issued.reference_id = b.id AND issued.product_id = bi.product_id AND issued.quantity_change < 0 "
    "AND issued.notes = 'Sales Bill stock issued')");

// The list's order: entry_date descending as text (NULL last), then the
// higher movement id.
bool listedBefore(const Row &a, const Row &b)
{
    const QVariant dateA = a.value(QStringLiteral("entry_date"));
    const QVariant dateB = b.value(QStringLiteral("entry_date"));
    if (dateA.isNull() != dateB.isNull())
        return dateB.isNull();
    const int order = dateA.toString().toUtf8().compare(dateB.toString().toUtf8());
    if (order != 0)
        return order > 0;
    return a.value(QStringLiteral("movement_id")).toLongLong() > b.value(QStringLiteral("movement_id")).toLongLong();
}

const QString kQuantity = QStringLiteral("CAST(COALESCE(quantity_change, 0) AS INTEGER)");

} // namespace

StockMovementStore::StockMovementStore(const SqlReader &database) : m_database(database)
{
    SqlTextFunction::installPredicate(m_database, kMatches, 7, FoldedText::inAnyOther);
    SqlTextFunction::install(m_database, kDay, isoDay);
}

bool StockMovementStore::hasIndex(const SqlReader &database)
{
    return !database.tableExists(QStringLiteral("stock_history")) || database.indexExists(kIndex);
}

QString StockMovementStore::filtered(const QString &source, const StockMovementQuery &query, QVariantList &args) const
{
    QString sql = QStringLiteral("SELECT * FROM (") + source + QStringLiteral(") WHERE 1");
    const QString needle = query.search.trimmed().toLower();
    if (!needle.isEmpty()) {
        sql += QStringLiteral(" AND ") + QLatin1String(kMatches) +
               QStringLiteral("(?, product_name, product_category, product_sku, entry_type, reference_number, notes)");
        args << needle;
    }
    if (query.type != QLatin1String("ALL")) {
        sql += QStringLiteral(" AND lower(COALESCE(entry_type, '')) = ?");
        args << query.type.toLower();
    }
    if (query.from) {
        sql += QStringLiteral(" AND CAST(") + QLatin1String(kDay) + QStringLiteral("(entry_date) AS INTEGER) >= ?");
        args << query.from->toJulianDay();
    }
    if (query.to) {
        sql += QStringLiteral(" AND CAST(") + QLatin1String(kDay) + QStringLiteral("(entry_date) AS INTEGER) <= ?");
        args << query.to->toJulianDay();
    }
    return sql;
}

Rows StockMovementStore::page(const StockMovementQuery &query, int offset, int limit) const
{
    // The first offset + limit rows of each selection, merged: each one is
    // read in list order, so no page sorts the whole union.
    const qint64 wanted = static_cast<qint64>(offset) + limit;
    Rows merged;
    for (const QString &source : {kHistory, kDerived}) {
        QVariantList args;
        const QString sql =
            filtered(source, query, args) + QStringLiteral(" ORDER BY entry_date DESC, movement_id DESC LIMIT ?");
        args << wanted;
        merged.append(m_database.rawQuery(sql, args));
    }
    std::stable_sort(merged.begin(), merged.end(), listedBefore);
    return merged.mid(offset, limit);
}

StockMovementTotals StockMovementStore::totals(const StockMovementQuery &query) const
{
    // Summed per selection (no union to materialise), then added up.
    StockMovementTotals totals;
    qint64 valuePaise = 0;
    for (const QString &source : {kHistory, kDerived}) {
        QVariantList args;
        const QString rows = filtered(source, query, args);
        const Row row =
            m_database
                .rawQuery(
                    QStringLiteral("SELECT COUNT(*) AS rows_shown, "
                                   "COALESCE(SUM(CASE WHEN %1 > 0 THEN %1 ELSE 0 END), 0) AS stock_in, "
                                   "COALESCE(SUM(CASE WHEN %1 < 0 THEN -%1 ELSE 0 END), 0) AS stock_out, "
                                   "COALESCE(SUM(%1), 0) AS net, "
                                   "COALESCE(SUM(CAST(ROUND(ABS(%1) * CAST(COALESCE(unit_cost, 0) AS REAL) * 100) "
                                   "AS INTEGER)), 0) AS value_paise FROM (")
                            .arg(kQuantity) +
                        rows + QStringLiteral(")"),
                    args)
                .value(0);
        totals.transactions += row.value(QStringLiteral("rows_shown")).toLongLong();
        totals.stockIn += row.value(QStringLiteral("stock_in")).toLongLong();
        totals.stockOut += row.value(QStringLiteral("stock_out")).toLongLong();
        totals.net += row.value(QStringLiteral("net")).toLongLong();
        valuePaise += row.value(QStringLiteral("value_paise")).toLongLong();
    }
    totals.value = Money::fromPaise(valuePaise);
    return totals;
}

} // namespace erp
