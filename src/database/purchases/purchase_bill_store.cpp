#include "database/purchases/purchase_bill_store.h"

#include "database/accounts/money_ledger.h"
#include "database/numbers/document_numbers.h"

#include "database/returns/return_store.h"
#include "utils/row_value.h"

#include "database/sqlite/sql_text_function.h"
#include "models/purchases/purchase_period_rules.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>

namespace erp {

namespace {

constexpr const char *kInPeriod = "erp_purchase_in_period";

// The moments the period test compares with, as local ISO texts.
QString momentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString textOf(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8.data(), utf8.size());
}

// purchase_date within [start, end), as PurchasePeriodRules reads it. The
// stored form "yyyy-MM-dd" is local midnight of that day and periods start
// and end at local midnight, so that form is decided by comparing days as
// text; every other form goes through the rule's own reading.
bool inPeriod(const QByteArrayView *utf8, int count)
{
    if (count != 3)
        return false;
    const QByteArrayView date = utf8[0];
    const QByteArrayView start = utf8[1];
    const QByteArrayView end = utf8[2];
    constexpr QByteArrayView kMidnight("T00:00:00.000");
    if (IsoDate::isPlainDay(date) && start.size() == 23 && end.size() == 23 && start.endsWith(kMidnight) &&
        end.endsWith(kMidnight))
        return date.compare(start.first(10)) >= 0 && date.compare(end.first(10)) < 0;
    const std::optional<QDateTime> moment = PurchasePeriodRules::parse(textOf(date));
    const std::optional<QDateTime> from = IsoDate::parseDateTime(textOf(start));
    const std::optional<QDateTime> until = IsoDate::parseDateTime(textOf(end));
    return moment && from && until && PurchasePeriodRange(*from, *until).contains(*moment);
}

} // namespace

QString PurchaseBillStore::generatePurchaseNumber()
{
    return m_database.transaction(MoneyLedger::settledAfter(
        [](Transaction &txn) { return DocumentNumbers::next(txn, DocumentSeries::purchase); }));
}

Rows PurchaseBillStore::getPurchaseBills(qint64 limit, qint64 offset) const
{
    return billsWithFigures(
        QStringLiteral("SELECT * FROM purchase_bills ORDER BY purchase_date DESC, id DESC LIMIT ? OFFSET ?"),
        {limit, limit < 0 ? 0 : offset});
}

Rows PurchaseBillStore::getSupplierPurchaseBills(qint64 supplierId) const
{
    return billsWithFigures(
        QStringLiteral("SELECT * FROM purchase_bills WHERE supplier_id = ? ORDER BY purchase_date DESC, id DESC"),
        {supplierId});
}

Rows PurchaseBillStore::getPurchaseBillFiguresWhere(const QString &condition, const QVariantList &arguments) const
{
    const Rows rows = m_database.rawQuery(purchaseBillFiguresSql(condition), arguments);
    return ReturnStore(m_database).projectBills(ReturnKind::purchase, rows);
}

QString PurchaseBillStore::purchaseBillFiguresSql(const QString &condition)
{
    // The rule of billsWithFigures (linked payments when the bill has any,
    // else its own paid amount; the balance never below 0) as one indexed
    // sum per bill: five years of bills are read in a fraction of the time
    // the whole rows and the grouped payments of every bill take.
    return QStringLiteral("SELECT id, purchase_date, purchase_number, supplier_name, grand_total, paid_amount, "
                          "payment_mode, bill_status, branch, linked_paid_amount, "
                          "MAX(COALESCE(grand_total, 0) - linked_paid_amount, 0) AS linked_balance_amount FROM ("
                          "SELECT pb.*, (SELECT CASE WHEN COUNT(*) > 0 THEN SUM(amount) ELSE "
                          "COALESCE(pb.paid_amount, 0) END FROM supplier_payments p WHERE p.purchase_bill_id = pb.id) "
                          "AS linked_paid_amount FROM purchase_bills pb WHERE (%1)) "
                          "ORDER BY purchase_date DESC, id DESC")
        .arg(condition);
}

Rows PurchaseBillStore::billsWithFigures(const QString &pageSql, QVariantList arguments) const
{
    // The page is chosen first; the fund and payment figures are grouped over
    // that page's bills only, so a page costs the same however many bills
    // the file holds.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("WITH page AS MATERIALIZED (") + pageSql +
            QStringLiteral(
                "), "
                "fund_entries AS (SELECT purchase_bill_id, "
                "  SUM(CASE WHEN entry_status = 'ACTIVE' THEN amount ELSE 0 END) AS paid, MAX(id) AS last_id "
                "  FROM staff_site_fund_expenses WHERE entry_type = 'PURCHASE' "
                "  AND purchase_bill_id IN (SELECT id FROM page) GROUP BY purchase_bill_id), "
                "payments AS (SELECT purchase_bill_id, SUM(amount) AS total FROM supplier_payments "
                "  WHERE purchase_bill_id IN (SELECT id FROM page) GROUP BY purchase_bill_id) "
                "SELECT pb.*, "
                "CASE WHEN sf.id IS NULL THEN NULL "
                "  WHEN TRIM(COALESCE(sf.reference_number, '')) <> '' THEN TRIM(sf.reference_number) "
                "  ELSE 'Site Fund #' || sf.id END AS site_fund_reference, "
                "CASE WHEN sf.id IS NULL THEN NULL "
                "  WHEN TRIM(COALESCE(sf.site_name, '')) <> '' THEN COALESCE(sf.staff_name, '') || ' - ' || "
                "sf.site_name "
                "  ELSE sf.staff_name END AS site_fund_label, "
                "COALESCE(fe.paid, 0) AS site_fund_paid_amount, "
                "last_entry.entry_status AS site_fund_payment_status, "
                "CASE WHEN pay.purchase_bill_id IS NOT NULL THEN pay.total ELSE COALESCE(pb.paid_amount, 0) END "
                "  AS linked_paid_amount, "
                "MAX(COALESCE(pb.grand_total, 0) - CASE WHEN pay.purchase_bill_id IS NOT NULL THEN pay.total "
                "  ELSE COALESCE(pb.paid_amount, 0) END, 0) AS linked_balance_amount "
                "FROM page pb "
                "LEFT JOIN staff_site_funds sf ON sf.id = pb.site_fund_id "
                "LEFT JOIN fund_entries fe ON fe.purchase_bill_id = pb.id "
                "LEFT JOIN staff_site_fund_expenses last_entry ON last_entry.id = fe.last_id "
                "LEFT JOIN payments pay ON pay.purchase_bill_id = pb.id "
                "ORDER BY pb.purchase_date DESC, pb.id DESC"),
        arguments);
    return ReturnStore(m_database).projectBills(ReturnKind::purchase, rows);
}

QString PurchaseBillStore::periodCondition(const PurchaseBillPeriodFilter &filter, QVariantList &arguments,
                                           bool withCandidates) const
{
    SqlTextFunction::installPredicate(m_database, kInPeriod, 3, inPeriod);
    const PurchasePeriodRange range = PurchasePeriodRules::range(filter.period, filter.now);
    // Candidates by text keep the date index in use: every text that can
    // read as a moment of the period starts with a year from the one before
    // the period to the one after it (a zone moves a moment by less than a
    // day), or sorts before "1" (leading blanks, signs, zero-padded years).
    // The rule itself then decides on each candidate.
    QString sql;
    if (withCandidates) {
        sql = QStringLiteral("(purchase_date < '1' OR (purchase_date >= ? AND purchase_date < ?)) AND ");
        arguments << QString::number(std::max(range.start().date().addDays(-1).year(), 1000))
                  << QString::number(range.end().date().addDays(1).year() + 1);
    }
    sql += QStringLiteral("%1(purchase_date, ?, ?)").arg(QLatin1String(kInPeriod));
    arguments << momentText(range.start()) << momentText(range.end());
    if (!AllBranches::is(filter.branchScope)) {
        sql += QStringLiteral(" AND COALESCE(NULLIF(branch, ''), ?) = ?");
        arguments << filter.defaultBranch << filter.branchScope;
    }
    return sql;
}

QString PurchaseBillStore::periodCandidates(const PurchaseBillPeriodFilter &filter, const QString &columns,
                                            QVariantList &arguments)
{
    const PurchasePeriodRange range = PurchasePeriodRules::range(filter.period, filter.now);
    const QString from = IsoDate::toIsoDate(range.start().date().addDays(-1));
    const QString until = IsoDate::toIsoDate(range.end().date().addDays(1));
    // The stored form of the period's days (a day either side for zones),
    // then the texts before "1", then the compact forms ("20260318") of the
    // years around the period that the first range does not hold.
    const QString select = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM purchase_bills WHERE ");
    QString sql = select + QStringLiteral("purchase_date >= ? AND purchase_date < ? UNION ALL ") + select +
                  QStringLiteral("purchase_date < '1'");
    arguments << from << until;
    for (int year = std::max(range.start().date().addDays(-1).year(), 1000);
         year <= range.end().date().addDays(1).year(); ++year) {
        sql += QStringLiteral(" UNION ALL ") + select +
               QStringLiteral("purchase_date >= ? AND purchase_date < ? AND NOT (purchase_date >= ? AND "
                              "purchase_date < ?)");
        arguments << QString::number(year) + QLatin1Char('0') << QString::number(year) + QLatin1Char(':') << from
                  << until;
    }
    return sql;
}

Rows PurchaseBillStore::getPurchaseBillsInPeriod(const PurchaseBillPeriodFilter &filter, qint64 limit,
                                                 qint64 offset) const
{
    QVariantList arguments;
    const QString condition = periodCondition(filter, arguments, true);
    arguments << limit << (limit < 0 ? 0 : offset);
    return billsWithFigures(QStringLiteral("SELECT * FROM purchase_bills WHERE ") + condition +
                                QStringLiteral(" ORDER BY purchase_date DESC, id DESC LIMIT ? OFFSET ?"),
                            arguments);
}

PurchasePeriodFigures PurchaseBillStore::getPurchasePeriodFigures(const PurchaseBillPeriodFilter &filter) const
{
    // Every column read here is in idx_purchase_bills_period_figures, and
    // quantity and sale price in idx_purchase_items_bill_figures.
    QVariantList arguments;
    const QString candidates =
        periodCandidates(filter, QStringLiteral("id, purchase_date, bill_status, branch, grand_total"), arguments);
    const QString condition = periodCondition(filter, arguments, false);
    const Rows rows = m_database.rawQuery(
        QStringLiteral("WITH candidates AS (") + candidates +
            QStringLiteral("), bills AS MATERIALIZED (SELECT id, grand_total FROM candidates WHERE ") + condition +
            QStringLiteral(" AND UPPER(TRIM(COALESCE(bill_status, 'ACTIVE'))) <> 'CANCELLED') "
                           "SELECT (SELECT COALESCE(SUM(CAST(ROUND(COALESCE(grand_total, 0) * 100) AS INTEGER)), 0) "
                           "FROM bills) AS purchase_paise, "
                           "COALESCE(SUM(CAST(COALESCE(pi.quantity, 0) AS INTEGER)), 0) AS product_count, "
                           "COALESCE(SUM(CAST(ROUND(COALESCE(pi.quantity, 0) * COALESCE(pi.sale_price, 0) * 100) "
                           "AS INTEGER)), 0) AS sale_paise "
                           "FROM bills JOIN purchase_items pi ON pi.purchase_bill_id = bills.id"),
        arguments);
    PurchasePeriodFigures figures;
    if (rows.isEmpty())
        return figures;
    figures.productCount = Lenient::toInt(rows.first().value(QStringLiteral("product_count")));
    figures.purchasePaise = Lenient::toInt(rows.first().value(QStringLiteral("purchase_paise")));
    figures.salePaise = Lenient::toInt(rows.first().value(QStringLiteral("sale_paise")));
    return figures;
}

QString PurchaseBillStore::purchaseNumberOf(qint64 purchaseBillId) const
{
    return m_database
        .scalar(QStringLiteral("SELECT purchase_number FROM purchase_bills WHERE id = ?"), {purchaseBillId})
        .toString();
}

Rows PurchaseBillStore::getPurchaseBillItems(qint64 purchaseBillId) const
{
    return m_database.transaction(
        [&](Transaction &txn) {
            const Rows lines =
                txn.rawQuery(QStringLiteral("SELECT * FROM purchase_items WHERE purchase_bill_id = ? ORDER BY id ASC"),
                             {purchaseBillId});
            const Rows serials = txn.rawQuery(QStringLiteral("SELECT id, purchase_item_id, serial_number, barcode "
                                                             "FROM product_serials WHERE purchase_bill_id = ? "
                                                             "ORDER BY id ASC"),
                                              {purchaseBillId});
            QHash<qint64, QVariantList> byLine;
            for (const QVariantMap &serial : serials) {
                QVariantMap entry;
                entry.insert(QStringLiteral("serial_number"), RowValue::text(serial, QStringLiteral("serial_number")));
                entry.insert(QStringLiteral("barcode"), RowValue::text(serial, QStringLiteral("barcode")));
                byLine[RowValue::integer(serial, QStringLiteral("purchase_item_id"))].append(entry);
            }
            Rows result;
            result.reserve(lines.size());
            for (QVariantMap line : lines) {
                line.insert(QStringLiteral("serial_entries"),
                            byLine.value(RowValue::integer(line, QStringLiteral("id"))));
                result.append(line);
            }
            return result;
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
