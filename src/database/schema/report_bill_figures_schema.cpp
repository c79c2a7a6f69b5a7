#include "database/schema/report_bill_figures_schema.h"

#include "database/accounts/money_ledger.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_sql.h"
#include "database/schema/goods_cost_arrivals_schema.h"
#include "database/schema/report_indexes.h"
#include "database/sqlite/sql_executor.h"

#include <QStringList>

namespace erp {

namespace {

// Marks the bill `id` (an SQL value; NULL marks none). Never a conflict
// clause: the writing statement's own rule would override it.
QString markBill(const QString &id)
{
    return QStringLiteral("INSERT INTO report_bill_pending (id) SELECT m FROM (SELECT %1 AS m) WHERE m IS NOT NULL "
                          "AND NOT EXISTS (SELECT 1 FROM report_bill_pending WHERE id = m);")
        .arg(id);
}

// Marks the kept bills `where` picks.
QString markKept(const QString &where)
{
    return QStringLiteral("INSERT INTO report_bill_pending (id) SELECT f.id FROM report_bill_figures f WHERE %1 AND "
                          "NOT EXISTS (SELECT 1 FROM report_bill_pending p WHERE p.id = f.id);")
        .arg(where);
}

// A sale movement's bill.
QString saleBill(const char *row)
{
    return QStringLiteral("CASE WHEN UPPER(CAST(%1.entry_type AS TEXT)) = 'SALE' AND typeof(%1.reference_id) IN "
                          "('integer', 'real') THEN CAST(%1.reference_id AS INTEGER) END")
        .arg(QLatin1String(row));
}

// The bills that invoice a card by its number.
QString byInvoice(const char *row)
{
    return QStringLiteral("f.number <> '' AND f.number = %1")
        .arg(ReportSql::trimmedText(QStringLiteral("%1.invoice_number").arg(QLatin1String(row))));
}

QString byCard(const char *row)
{
    return QStringLiteral("f.card > 0 AND f.card = %1.job_card_id").arg(QLatin1String(row));
}

struct Watch {
    const char *table;
    // Only these columns' updates change a figure; empty: every column.
    QStringList columns;
    QString (*marks)(const char *row);
};

const QList<Watch> &watches()
{
    static const QList<Watch> list = {
        {"bills",
         {QStringLiteral("id"), QStringLiteral("bill_status"), QStringLiteral("branch"), QStringLiteral("bill_date"),
          QStringLiteral("bill_number"), QStringLiteral("service_job_card_id"), QStringLiteral("bill_type"),
          QStringLiteral("gst_total"), QStringLiteral("grand_total"), QStringLiteral("subtotal"),
          QStringLiteral("customer_id"), QStringLiteral("customer_name"), QStringLiteral("customer_mobile"),
          QStringLiteral("advance_paid"), QStringLiteral("received_amount"), QStringLiteral("payment_date")},
         [](const char *row) { return markBill(QStringLiteral("%1.id").arg(QLatin1String(row))); }},
        {"customer_payments",
         {QStringLiteral("bill_id"), QStringLiteral("amount")},
         [](const char *row) {
             return markBill(QStringLiteral("CAST(%1.bill_id AS INTEGER)").arg(QLatin1String(row)));
         }},
        {"stock_history",
         {QStringLiteral("entry_type"), QStringLiteral("reference_id"), QStringLiteral("reference_type"),
          QStringLiteral("quantity_change"), QStringLiteral("unit_cost"), QStringLiteral("product_id")},
         [](const char *row) { return markBill(saleBill(row)); }},
        {"service_job_cards",
         {QStringLiteral("id"), QStringLiteral("invoice_number")},
         [](const char *row) { return markKept(byInvoice(row)); }},
        {"service_job_card_parts",
         {QStringLiteral("job_card_id"), QStringLiteral("quantity"), QStringLiteral("cost_price")},
         [](const char *row) { return markKept(byCard(row)); }},
    };
    return list;
}

QString triggerName(const char *table, const char *event)
{
    return QStringLiteral("report_bill_figures_%1_%2").arg(QLatin1String(table), QLatin1String(event));
}

void installTriggers(SqlExecutor &db)
{
    for (const Watch &watch : watches()) {
        const QString table = SqlReader::quoteIdentifier(QLatin1String(watch.table));
        for (const char *event : {"ins", "upd", "del"})
            db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggerName(watch.table, event)));
        db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                       .arg(triggerName(watch.table, "ins"), table, watch.marks("NEW")));
        db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE%2 ON %3 BEGIN %4 %5 END")
                       .arg(triggerName(watch.table, "upd"),
                            db.updateOfColumns(QLatin1String(watch.table), watch.columns), table, watch.marks("OLD"),
                            watch.marks("NEW")));
        db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                       .arg(triggerName(watch.table, "del"), table, watch.marks("OLD")));
    }
}

// Made here also for a file whose figures were kept before them.
void ensureReadIndexes(SqlExecutor &db)
{
    // Every column the sums per day and branch read (`ReportBillFigures::periodSums`),
    // in that order: the sums walk this index alone and need no sort, where the
    // table's rows would be read and sorted whole.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_day_sums ON report_bill_figures(active, "
                              "day, branch, card, revenue, gst, cost)"));
    // The few bills whose money may show beyond their receipts (ACCOUNTS reads
    // only those in full).
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_beyond ON report_bill_figures(id) WHERE %1")
            .arg(ReportBillFigures::kBeyondReceipts));
    // The few receipts those bills' kept totals do not follow (ACCOUNTS reads
    // them apart when it reads only a period's receipts); holding the columns
    // read, so the planner takes it over a scan of the bill index.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_payments_odd_bill ON "
                              "customer_payments(bill_id, amount) WHERE %1")
                   .arg(ReportBillFigures::kOddReceipts));
}

} // namespace

void ReportBillFiguresSchema::ensure(SqlExecutor &db)
{
    // The figures read every watched column: a file of an older layout gets
    // some only later in its open, and the figures then.
    for (const Watch &watch : watches()) {
        if (!db.tableExists(QLatin1String(watch.table)))
            return;
        const QSet<QString> &present = db.columnSet(QLatin1String(watch.table));
        for (const QString &column : watch.columns) {
            if (!present.contains(column))
                return;
        }
    }
    // The cost of goods the bills' costs read; made new, the bills kept
    // before it counted their stock at the price paid, and count it again.
    const bool newCosts = GoodsCostArrivalsSchema::ensure(db);
    MoneyLedger::keepAlso(ReportBillFigures::ledgerFigures());
    if (ReportBillFigures::kept(db)) {
        if (newCosts) {
            ReportIndexes::ensure(db);
            installTriggers(db);
            ReportBillFigures::rebuild(db);
        }
        // Marks a program that never made the schema left (it settles none).
        ReportBillFigures::settle(db);
        ensureReadIndexes(db);
        return;
    }
    // The lookups the figures are derived by.
    ReportIndexes::ensure(db);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS report_bill_figures (id INTEGER PRIMARY KEY, active "
                              "INTEGER NOT NULL, branch, day TEXT NOT NULL, number TEXT, card INTEGER NOT NULL, gst "
                              "REAL NOT NULL, revenue REAL NOT NULL, grand REAL NOT NULL, customer_id INTEGER, "
                              "customer_name, customer_mobile, bill_date, bill_number, stored_customer, grand_total, "
                              "advance_paid, received_amount, payment_date, receipted REAL NOT NULL, cost REAL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS report_bill_pending (id INTEGER PRIMARY KEY)"));
    ReportBillFigures::rebuild(db);
    // After the rows: far faster than kept up row by row.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_day ON report_bill_figures(active, day)"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS report_bill_figures_number ON report_bill_figures(number) WHERE number <> ''"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS report_bill_figures_card ON report_bill_figures(card) WHERE card > 0"));
    ensureReadIndexes(db);
    installTriggers(db);
}

} // namespace erp
