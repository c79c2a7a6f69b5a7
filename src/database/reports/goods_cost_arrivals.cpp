/*
 * Keeps a table with the cost and the share left without GST of each stock arrival from a
 * purchase. derived() holds the single rule for these rows: settle() applies it to the marked
 * purchases, rebuild() to all of them, and differences() compares its result with what is kept.
 * When purchases change, settle() first queues the sale bills whose cost may move, then replaces
 * the rows and clears the marks last.
 */
#include "database/reports/goods_cost_arrivals.h"

#include "database/accounts/money_ledger_check.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_sql.h"

namespace erp {

const QString GoodsCostArrivals::kTable = QStringLiteral("goods_cost_arrivals");
const QString GoodsCostArrivals::kPending = QStringLiteral("goods_cost_pending");

namespace {

// The order must match the SELECT in derived(): the inserts fill columns by position, and EXCEPT
// compares them by position.
const QString kColumns = QStringLiteral("id, purchase_id, product_id, cost, share");

// The kept arrivals of the marked purchases.
QString keptMarked()
{
    return QStringLiteral("SELECT %1 FROM goods_cost_arrivals WHERE purchase_id IN (SELECT id FROM "
                          "goods_cost_pending)")
        .arg(kColumns);
}

} // namespace

// `purchases` goes into the WHERE as raw SQL over the alias pb; "1" accepts every purchase. The
// inner join drops stock entries whose bill does not exist.
QString GoodsCostArrivals::derived(const QString &purchases)
{
    const auto n = [](const char *column) { return ReportSql::number(QLatin1String(column)); };
    // The outer parentheses matter: they keep the subtraction in `share` right, and serve as the
    // call's own in TOTAL%1 below.
    const QString lineTax = QStringLiteral("(%1 + %2 + %3)").arg(n("pi.cgst"), n("pi.sgst"), n("pi.igst"));
    // The priced line's share without its GST: one line of the purchase at
    // the arrival's rate, the product's own first (an ORDER BY of a
    // subquery cannot name the outer row, so two lookups).
    const auto share = [&](const QString &which) {
        // A line total of 118 with 18 of GST gives (118 - 18) / 118, about 0.847. The result is
        // held between 0 and 1, and a total of zero or less gives 1.0 instead of a division. Rates
        // match at two decimals, and of several matching lines the one with the highest id wins.
        return QStringLiteral("(SELECT CASE WHEN %1 > 0 THEN MIN(1.0, MAX(0.0, (%1 - %2) / %1)) ELSE 1.0 END FROM "
                              "purchase_items pi WHERE pi.purchase_bill_id = pb.id AND ROUND(%3, 2) = ROUND(%4, 2)%5 "
                              "ORDER BY pi.id DESC LIMIT 1)")
            .arg(n("pi.total"), lineTax, n("pi.purchase_rate"), n("ph.unit_cost"), which);
    };
    // A lookup that finds no line yields NULL, so COALESCE falls from the product's own line to
    // any line at that rate, then to the full cost.
    const QString lineShare = QStringLiteral("COALESCE(%1, %2, 1.0)")
                                  .arg(share(QStringLiteral(" AND pi.product_id = ph.product_id")), share(QString()));
    // TOTAL returns 0.0 for a bill without lines, where SUM would return NULL.
    const QString claimed = ReportSql::claimsInputCredit(
        QStringLiteral("pb.bill_status"), QStringLiteral("pb.gst_total"), QStringLiteral("pb.supplier_gstin"),
        QStringLiteral("(SELECT TOTAL%1 FROM purchase_items pi WHERE pi.purchase_bill_id = pb.id)").arg(lineTax));
    return QStringLiteral(
               "SELECT ph.id AS id, pb.id AS purchase_id, ph.product_id AS product_id, ROUND(%1, 2) AS cost, CASE "
               "WHEN %2 THEN %3 ELSE 1.0 END AS share FROM "
               "stock_history ph JOIN purchase_bills pb ON pb.id = ph.reference_id WHERE ph.entry_type = "
               "'PURCHASE' AND ph.reference_type = 'PURCHASE_BILL' AND ph.quantity_change > 0 AND %4")
        .arg(n("ph.unit_cost"), claimed, lineShare, purchases);
}

bool GoodsCostArrivals::kept(const SqlReader &reader)
{
    return reader.tableExists(kTable) && reader.tableExists(kPending);
}

void GoodsCostArrivals::settle(SqlExecutor &db)
{
    if (!kept(db) || db.rawQuery(QStringLiteral("SELECT 1 FROM goods_cost_pending LIMIT 1")).isEmpty())
        return;
    ReportSql::install(db);
    const QString fresh = derived(QStringLiteral("pb.id IN (SELECT id FROM goods_cost_pending)"));
    // Must run before the rows are replaced, since it compares the kept rows with the fresh ones
    // in both directions. If arrival 7 goes from cost 40 to 42, `first` is 7 for its product, and
    // bills of its sales with a higher stock history id are queued, unless they already are.
    if (ReportBillFigures::kept(db)) {
        // A sale asks the newest arrival of its product at its cost before
        // it: the bills of the product's sales after the first arrival that
        // came, went or changed are priced again (a purchase saved anew as
        // it was changes none).
        db.execute(
            QStringLiteral(
                "INSERT INTO report_bill_pending (id) SELECT f.id FROM report_bill_figures f WHERE f.id IN (SELECT "
                "CAST(s.reference_id AS INTEGER) FROM (SELECT product_id, MIN(id) AS first FROM (SELECT * FROM (%1 "
                "EXCEPT %2) UNION ALL SELECT * FROM (%2 EXCEPT %1)) GROUP BY product_id) c JOIN stock_history s ON "
                "s.product_id = c.product_id AND s.id > c.first WHERE UPPER(CAST(s.entry_type AS TEXT)) = 'SALE') "
                "AND NOT EXISTS (SELECT 1 FROM report_bill_pending p WHERE p.id = f.id)")
                .arg(keptMarked(), fresh));
    }
    // Deleting by purchase also removes arrivals whose stock entry is gone, which the fresh rows
    // could not overwrite.
    db.execute(QStringLiteral("DELETE FROM goods_cost_arrivals WHERE purchase_id IN (SELECT id FROM "
                              "goods_cost_pending)"));
    db.execute(QStringLiteral("INSERT INTO goods_cost_arrivals (%1) %2").arg(kColumns, fresh));
    // Cleared last, because the statements above read the marks to find their purchases.
    db.execute(QStringLiteral("DELETE FROM goods_cost_pending"));
}

// Replaces every row and drops all marks, but unlike settle() queues no sale bills for pricing.
void GoodsCostArrivals::rebuild(SqlExecutor &db)
{
    if (!kept(db))
        return;
    ReportSql::install(db);
    db.execute(QStringLiteral("DELETE FROM goods_cost_arrivals"));
    db.execute(QStringLiteral("INSERT INTO goods_cost_arrivals (%1) %2").arg(kColumns, derived(QStringLiteral("1"))));
    db.execute(QStringLiteral("DELETE FROM goods_cost_pending"));
}

QStringList GoodsCostArrivals::differences(SqlExecutor &db)
{
    // Checked first because derived() reads stock_history and could not run without it.
    if (!db.tableExists(QStringLiteral("stock_history")))
        return {};
    if (!kept(db))
        return {QStringLiteral("The kept cost of goods arrivals are missing")};
    QStringList found;
    const qint64 pending = db.scalar(QStringLiteral("SELECT COUNT(*) FROM goods_cost_pending")).toLongLong();
    if (pending > 0)
        found << QStringLiteral("%1 purchases changed without the ledger: %2")
                     .arg(pending)
                     .arg(MoneyLedgerCheck::sample(db, QStringLiteral("SELECT id FROM goods_cost_pending")));
    ReportSql::install(db);
    MoneyLedgerCheck::compare(db, QStringLiteral("Cost of goods arrivals"),
                              QStringLiteral("SELECT %1 FROM goods_cost_arrivals").arg(kColumns),
                              derived(QStringLiteral("1")), found);
    return found;
}

} // namespace erp
