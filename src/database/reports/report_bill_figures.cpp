#include "database/reports/report_bill_figures.h"

#include "database/accounts/money_ledger_check.h"
#include "database/products/inventory_figure_sql.h"
#include "database/reports/goods_cost_arrivals.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "models/reports/report_filter.h"
#include "utils/all_branches.h"

namespace erp {

const QString ReportBillFigures::kTable = QStringLiteral("report_bill_figures");
const QString ReportBillFigures::kPending = QStringLiteral("report_bill_pending");
const QString ReportBillFigures::kBeyondReceipts = QStringLiteral(
    "(typeof(advance_paid) NOT IN ('integer', 'real') OR typeof(received_amount) NOT IN ('integer', 'real') OR "
    "MAX(advance_paid, received_amount) - receipted > 0.0000005 - ABS(receipted) * 0.000000000001)");
const QString ReportBillFigures::kOddReceipts = QStringLiteral(
    "((bill_id IS NOT NULL AND typeof(bill_id) <> 'integer') OR typeof(amount) NOT IN ('integer', 'real'))");

namespace {

// Money compared to a millionth of a rupee: sums of the same values in
// another order differ in the last bits.
QString rounded(const QString &column)
{
    return QStringLiteral("ROUND(%1, 6)").arg(column);
}

// A kept bill's cost: a sales bill without sale movements (cost NULL) at its
// lines and today's purchase prices (as cost of goods); a line whose product
// is gone costs nothing.
QString keptCost()
{
    return QStringLiteral("CASE WHEN f.card <= 0 AND f.cost IS NULL THEN (SELECT TOTAL(%1 * %2) FROM bill_items i LEFT "
                          "JOIN products p ON p.id = %3 WHERE i.bill_id = f.id AND %3 >= 1) ELSE f.cost END")
        .arg(ReportSql::number(QStringLiteral("i.quantity")),
             InventoryFigureSql::goodsCost(QStringLiteral("p.id"),
                                           ReportSql::number(QStringLiteral("p.purchase_price"))),
             ReportSql::id(QStringLiteral("i.product_id")));
}

// Sales revenue and cost, service revenue and parts cost, then GST.
QString keptKindSums()
{
    return QStringLiteral("TOTAL(CASE WHEN f.card <= 0 THEN f.revenue END), TOTAL(CASE WHEN f.card <= 0 THEN %1 END), "
                          "TOTAL(CASE WHEN f.card > 0 THEN f.revenue END), TOTAL(CASE WHEN f.card > 0 THEN f.cost "
                          "END), TOTAL(f.gst)")
        .arg(keptCost());
}

} // namespace

namespace {

// "Where" of the period's counted kept bills `f` of the filter's branch.
ReportClause keptPeriod(const ReportFilter &filter)
{
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("f.branch"));
    const std::optional<ReportDayRange> range = ReportFilterRules::dayRange(filter);
    QVariantList args;
    if (range)
        args = {range->first.toString(Qt::ISODate), range->last.toString(Qt::ISODate)};
    return {QStringLiteral("f.active = 1%1 AND %2")
                .arg(range ? QStringLiteral(" AND f.day BETWEEN ? AND ?") : QString(), branch.sql),
            args + branch.args};
}

} // namespace

ReportClause ReportBillFigures::periodSums(const ReportFilter &filter, const QStringList &groups)
{
    const ReportClause period = keptPeriod(filter);
    QStringList positions;
    for (qsizetype i = 1; i <= groups.size(); ++i)
        positions << QString::number(i);
    // The day sums index holds every column read: the groups come in its order.
    const QString sql =
        QStringLiteral("SELECT %1, TOTAL(f.revenue) AS revenue, TOTAL(f.gst) AS gst, TOTAL(%2) AS cost "
                       "FROM report_bill_figures f WHERE %3 GROUP BY %4")
            .arg(groups.join(QStringLiteral(", ")), keptCost(), period.sql, positions.join(QStringLiteral(", ")));
    return {sql, period.args};
}

ReportClause ReportBillFigures::periodTotals(const ReportFilter &filter)
{
    const ReportClause period = keptPeriod(filter);
    // One walk of the day sums index: grouped by kind, every row would be
    // sorted first.
    const QString sql = QStringLiteral("SELECT %1 FROM report_bill_figures f WHERE %2").arg(keptKindSums(), period.sql);
    return {sql, period.args};
}

ReportClause ReportBillFigures::periodDaySums(const ReportFilter &filter)
{
    const ReportClause period = keptPeriod(filter);
    // Both kinds of bill in one group, so that the day index is walked
    // once and in its order.
    const QString sql = QStringLiteral("SELECT f.day, CAST(f.branch AS TEXT), %1 FROM report_bill_figures f WHERE %2 "
                                       "GROUP BY f.day, f.branch")
                            .arg(keptKindSums(), period.sql);
    return {sql, period.args};
}

bool ReportBillFigures::kept(const SqlReader &reader)
{
    return reader.tableExists(kTable) && reader.tableExists(kPending);
}

void ReportBillFigures::derive(SqlExecutor &db, const QString &bills)
{
    ReportSql::install(db);
    const auto number = [](const char *column) { return ReportSql::number(QLatin1String(column)); };
    const QString billNumber = ReportSql::trimmedText(QStringLiteral("b.bill_number"));
    const QString cardId = ReportSql::id(QStringLiteral("b.service_job_card_id"));
    // A bill invoices a job card by its card id, else the newest card whose
    // invoice number is the bill's number (by the report index on it).
    const QString card =
        QStringLiteral("CASE WHEN %1 > 0 THEN %1 WHEN %2 <> '' THEN COALESCE((SELECT MAX(id) FROM service_job_cards "
                       "WHERE %3 = %2), 0) ELSE 0 END")
            .arg(cardId, billNumber, ReportSql::trimmedText(QStringLiteral("invoice_number")));
    const QString sql =
        QStringLiteral(
            "INSERT INTO report_bill_figures (id, active, branch, day, number, card, gst, revenue, grand, "
            "customer_id, customer_name, customer_mobile, bill_date, bill_number, stored_customer, grand_total, "
            "advance_paid, received_amount, payment_date, receipted, cost) "
            "SELECT id, active, branch, day, number, card, gst, CASE WHEN grand - gst >= 0 THEN grand - gst ELSE "
            "subtotal END, grand, customer_id, customer_name, customer_mobile, bill_date, bill_number, "
            "stored_customer, grand_total, advance_paid, received_amount, payment_date, COALESCE((SELECT TOTAL(%15) "
            "FROM "
            "customer_payments p WHERE p.bill_id = kb.id), 0.0), "
            // Parts cost of a service invoice; the stock a sales bill's sale
            // movements took, at the cost of goods it left at.
            "CASE WHEN card > 0 THEN (SELECT TOTAL(%1 * %2) FROM service_job_card_parts WHERE job_card_id = card) "
            "ELSE (SELECT CASE WHEN COUNT(*) > 0 THEN MAX(0.0, TOTAL(-%3 * %4)) END FROM stock_history s WHERE "
            "s.reference_id = kb.id AND UPPER(CAST(s.entry_type AS TEXT)) = 'SALE' AND "
            "UPPER(COALESCE(CAST(s.reference_type AS TEXT), '')) IN ('SALES_BILL', 'BILL', 'OFFLINE_SALE')) END "
            "FROM (SELECT b.id, CASE WHEN %5 THEN 1 ELSE 0 END AS active, b.branch, COALESCE(%6, '') AS day, "
            "%7 AS number, %8 AS card, CASE WHEN UPPER(%9) = 'GST' THEN %10 ELSE 0.0 END AS gst, %11 AS grand, "
            "%12 AS subtotal, %13 AS customer_id, b.customer_name, b.customer_mobile, b.bill_date, b.bill_number, "
            "b.customer_id AS stored_customer, b.grand_total, b.advance_paid, b.received_amount, b.payment_date "
            "FROM bills b WHERE "
            "%14) kb")
            .arg(number("quantity"), number("cost_price"), number("s.quantity_change"),
                 InventoryFigureSql::goodsCost(QStringLiteral("s.product_id"), number("s.unit_cost"),
                                               QStringLiteral("s.id")),
                 ReportSql::active(QStringLiteral("b.bill_status")), ReportSql::day(QStringLiteral("b.bill_date")),
                 billNumber, card, ReportSql::trimmedText(QStringLiteral("b.bill_type")), number("b.gst_total"),
                 number("b.grand_total"), number("b.subtotal"), ReportSql::id(QStringLiteral("b.customer_id")), bills,
                 number("p.amount"));
    db.execute(sql);
}

void ReportBillFigures::settle(SqlExecutor &db)
{
    if (!kept(db)) {
        GoodsCostArrivals::settle(db);
        return;
    }
    // Both marks in one read, with whether a marked bill is kept already (a
    // bill just written is not, and has no row to take out). First the
    // arrivals the bills' costs read; they mark the bills they price, so the
    // bills' marks are read again after.
    const bool arrivalsKept = GoodsCostArrivals::kept(db);
    const Row marks =
        db.rawQuery(QStringLiteral("SELECT %1 AS arrivals, EXISTS (SELECT 1 FROM report_bill_pending) AS bills, EXISTS "
                                   "(SELECT 1 FROM report_bill_figures WHERE id IN (SELECT id FROM "
                                   "report_bill_pending)) AS kept")
                        .arg(arrivalsKept ? QStringLiteral("EXISTS (SELECT 1 FROM goods_cost_pending)")
                                          : QStringLiteral("0")))
            .value(0);
    bool billsMarked = marks.value(QStringLiteral("bills")).toLongLong() != 0;
    bool keptBefore = marks.value(QStringLiteral("kept")).toLongLong() != 0;
    if (marks.value(QStringLiteral("arrivals")).toLongLong() != 0) {
        GoodsCostArrivals::settle(db);
        billsMarked = !db.rawQuery(QStringLiteral("SELECT 1 FROM report_bill_pending LIMIT 1")).isEmpty();
        keptBefore = true;
    }
    if (!billsMarked)
        return;
    if (keptBefore)
        db.execute(QStringLiteral("DELETE FROM report_bill_figures WHERE id IN (SELECT id FROM report_bill_pending)"));
    derive(db, QStringLiteral("b.id IN (SELECT id FROM report_bill_pending)"));
    db.execute(QStringLiteral("DELETE FROM report_bill_pending"));
}

void ReportBillFigures::rebuild(SqlExecutor &db)
{
    if (!kept(db))
        return;
    GoodsCostArrivals::rebuild(db);
    db.execute(QStringLiteral("DELETE FROM report_bill_figures"));
    derive(db, QStringLiteral("1"));
    db.execute(QStringLiteral("DELETE FROM report_bill_pending"));
}

QStringList ReportBillFigures::differences(SqlExecutor &db)
{
    if (!db.tableExists(QStringLiteral("bills")))
        return {};
    if (!kept(db))
        return {QStringLiteral("The kept report bill figures are missing")};
    // The arrivals first: the bills' costs below are recomputed from them.
    QStringList found = GoodsCostArrivals::differences(db);
    const qint64 pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM report_bill_pending")).toLongLong();
    if (pending > 0)
        found << QStringLiteral("%1 bills changed without the ledger: %2")
                     .arg(pending)
                     .arg(MoneyLedgerCheck::sample(db, QStringLiteral("SELECT id FROM report_bill_pending")));
    ReportSql::install(db);
    // Which bills count, by the plain status rule.
    MoneyLedgerCheck::compare(db, QStringLiteral("Bills"), QStringLiteral("SELECT id, active FROM report_bill_figures"),
                              QStringLiteral("SELECT id, CASE WHEN %1 THEN 1 ELSE 0 END FROM bills")
                                  .arg(ReportSql::active(QStringLiteral("bill_status"))),
                              found);
    // The stored columns the bill tables show, with the receipts naming
    // each bill added up.
    MoneyLedgerCheck::compare(
        db, QStringLiteral("Bill columns"),
        QStringLiteral("SELECT id, bill_date, bill_number, stored_customer, grand_total, advance_paid, "
                       "received_amount, payment_date, %1 FROM report_bill_figures")
            .arg(rounded(QStringLiteral("receipted"))),
        QStringLiteral("SELECT b.id, bill_date, bill_number, customer_id, grand_total, advance_paid, "
                       "received_amount, payment_date, %1 FROM bills b")
            .arg(rounded(QStringLiteral("COALESCE((SELECT TOTAL(%1) FROM customer_payments p WHERE p.bill_id = "
                                        "b.id), 0.0)")
                             .arg(ReportSql::number(QStringLiteral("p.amount"))))),
        found);
    // The figures of the counted ones as the plain period read gives them
    // under "All" for every branch; a sales bill kept without movements is
    // priced by its lines there as the kept read prices it.
    ReportFilter every;
    every.branch = AllBranches::kName;
    every.period = QStringLiteral("All");
    const ReportClause plain = ReportStore::billRows(every);
    MoneyLedgerCheck::compare(
        db, QStringLiteral("Bill figures"),
        QStringLiteral("SELECT id, card, %1, %2, %3, %4, customer_id, customer_name, customer_mobile, day, "
                       "CAST(branch AS TEXT) FROM report_bill_figures f WHERE active = 1")
            .arg(rounded(QStringLiteral("gst")), rounded(QStringLiteral("revenue")), rounded(QStringLiteral("grand")),
                 rounded(keptCost())),
        QStringLiteral("SELECT id, jid, %1, %2, %3, %4, %5, customer_name, customer_mobile, COALESCE(%6, ''), "
                       "CAST(branch AS TEXT) FROM (%7)")
            .arg(rounded(QStringLiteral("gst")), rounded(QStringLiteral("revenue")), rounded(QStringLiteral("grand")),
                 rounded(QStringLiteral("cost")), ReportSql::id(QStringLiteral("customer_id")),
                 ReportSql::day(QStringLiteral("bill_date")), plain.sql),
        found);
    return found;
}

MoneyLedger::KeptFigures ReportBillFigures::ledgerFigures()
{
    return {kTable, &ReportBillFigures::settle, &ReportBillFigures::rebuild, &ReportBillFigures::differences};
}

} // namespace erp
