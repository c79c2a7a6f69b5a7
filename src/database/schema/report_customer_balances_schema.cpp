#include "database/schema/report_customer_balances_schema.h"

#include "database/accounts/money_ledger.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_customer_balances.h"
#include "database/reports/report_customer_sums_read.h"
#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QStringList>

namespace erp {

namespace {

struct Watch {
    const char *table;
    // Only these columns' updates change a balance.
    QStringList columns;
    // The stored customer id a row names (an SQL value of the row `%1`).
    const char *customer;
    // The bill id it names, when the kept tail may settle the write (an
    // integer id; NULL for money of no bill or anything else).
    const char *bill;
};

const QList<Watch> &watches()
{
    static const QList<Watch> list = {
        {"bills",
         {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("bill_status"),
          QStringLiteral("grand_total"), QStringLiteral("advance_paid"), QStringLiteral("received_amount")},
         "%1.customer_id",
         "%1.id"},
        {"customer_payments",
         {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("bill_id"), QStringLiteral("amount")},
         "%1.customer_id",
         "CASE WHEN typeof(%1.bill_id) = 'integer' THEN %1.bill_id END"},
        {"document_returns",
         {QStringLiteral("id"), QStringLiteral("party_id"), QStringLiteral("kind"), QStringLiteral("state"),
          QStringLiteral("refund_paise")},
         "CASE WHEN %1.kind = 'sale' THEN %1.party_id END",
         "NULL"},
    };
    return list;
}

// Marks the customer a row names (NULL marks none) with the smallest bill
// id named since (NULL once anything else was). Never a conflict clause:
// the writing statement's own rule would override it.
QString mark(const Watch &watch, const char *row)
{
    const QString customer = QString::fromLatin1(watch.customer).arg(QLatin1String(row));
    QString bill = QString::fromLatin1(watch.bill);
    if (bill.contains(QLatin1String("%1")))
        bill = bill.arg(QLatin1String(row));
    return QStringLiteral("UPDATE report_customer_pending SET since = min(since, %2) WHERE raw = %1 AND since IS NOT "
                          "NULL; INSERT INTO report_customer_pending (raw, since) SELECT m, b FROM (SELECT %1 AS m, %2 "
                          "AS b) WHERE m IS NOT NULL AND NOT EXISTS (SELECT 1 FROM report_customer_pending WHERE raw = "
                          "m);")
        .arg(customer, bill);
}

QString triggerName(const char *table, const char *event)
{
    return QStringLiteral("report_customer_balances_%1_%2").arg(QLatin1String(table), QLatin1String(event));
}

bool triggersPresent(const SqlReader &reader, const char *table)
{
    return reader
               .scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                       {triggerName(table, "del")})
               .toLongLong() > 0;
}

// The lookups a settle reads one customer's rows by, the odd ids (a party
// id stored otherwise than as an integer) by an index of their own.
void ensureIndexes(SqlExecutor &db, const char *table)
{
    const QString name = QLatin1String(table);
    if (name == QLatin1String("bills"))
        return; // The kept bill figures' lookup, made with every ensure.
    if (name == QLatin1String("customer_payments")) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_payments_customer ON "
                                  "customer_payments(customer_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_payments_odd_customer ON "
                                  "customer_payments(customer_id) WHERE ") +
                   ReportCustomerSumsRead::oddId(QStringLiteral("customer_id")));
        // A period's read finds the receipts naming a bill by an id the
        // kept receipt totals do not follow, and reads its days' receipts
        // from an index holding every column it reads.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_payments_odd_bill_id ON "
                                  "customer_payments(bill_id) WHERE ") +
                   ReportCustomerSumsRead::oddId(QStringLiteral("bill_id")));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_payments_day ON "
                                  "customer_payments(payment_date, customer_id, bill_id, amount, branch)"));
    } else {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_returns_party ON "
                                  "document_returns(party_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_returns_odd_party ON "
                                  "document_returns(party_id) WHERE ") +
                   ReportCustomerSumsRead::oddId(QStringLiteral("party_id")));
    }
}

void createTriggers(SqlExecutor &db, const Watch &watch)
{
    const QString table = SqlReader::quoteIdentifier(QLatin1String(watch.table));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                   .arg(triggerName(watch.table, "ins"), table, mark(watch, "NEW")));
    // An update that rewrites the watched columns with the values they hold
    // (a downloaded receipt whose note alone changed) leaves every sum as
    // it was: the same storage class and the same bytes read the same.
    const QSet<QString> &present = db.columnSet(QLatin1String(watch.table));
    QStringList same;
    for (const QString &column : watch.columns) {
        if (!present.contains(column))
            continue;
        const QString name = SqlReader::quoteIdentifier(column);
        same << QStringLiteral("(typeof(OLD.%1) = typeof(NEW.%1) AND OLD.%1 IS NEW.%1 COLLATE BINARY)").arg(name);
    }
    const QString changed =
        same.isEmpty() ? QString() : QStringLiteral(" WHEN NOT (%1)").arg(same.join(QStringLiteral(" AND ")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE%2 ON %3%4 BEGIN %5 %6 END")
                   .arg(triggerName(watch.table, "upd"), db.updateOfColumns(QLatin1String(watch.table), watch.columns),
                        table, changed, mark(watch, "OLD"), mark(watch, "NEW")));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                   .arg(triggerName(watch.table, "del"), table, mark(watch, "OLD")));
}

} // namespace

// A file whose kept parts have no tails yet: the columns are added (none
// known, so each customer's next write reads it whole), its marks read as
// naming everything, and the triggers made again to name the bills.
void ReportCustomerBalancesSchema::ensureTails(SqlExecutor &db)
{
    if (!ReportCustomerBalances::kept(db) ||
        db.columnSet(QStringLiteral("report_customer_pending")).contains(QStringLiteral("since")))
        return;
    db.execute(QStringLiteral("ALTER TABLE report_customer_pending ADD COLUMN since INTEGER"));
    db.execute(QStringLiteral("ALTER TABLE report_customer_balances ADD COLUMN last_bill INTEGER"));
    db.execute(QStringLiteral("ALTER TABLE report_customer_balances ADD COLUMN grand_before REAL"));
    db.execute(QStringLiteral("ALTER TABLE report_customer_balances ADD COLUMN received_before REAL"));
    for (const Watch &watch : watches()) {
        if (!triggersPresent(db, watch.table))
            continue;
        for (const char *event : {"ins", "upd", "del"})
            db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggerName(watch.table, event)));
        createTriggers(db, watch);
    }
}

void ReportCustomerBalancesSchema::ensure(SqlExecutor &db)
{
    if (!ReportBillFigures::kept(db) || !db.tableExists(QStringLiteral("customer_payments")))
        return;
    for (const Watch &watch : watches()) {
        if (!db.tableExists(QLatin1String(watch.table)))
            continue;
        const QSet<QString> &present = db.columnSet(QLatin1String(watch.table));
        for (const QString &column : watch.columns) {
            if (!present.contains(column))
                return;
        }
    }
    // The schema step is the ledger's late-trigger check: the reports folder
    // cannot name it itself.
    MoneyLedger::KeptFigures figures = ReportCustomerBalances::ledgerFigures();
    figures.ensure = &ReportCustomerBalancesSchema::ensure;
    MoneyLedger::keepAlso(figures);
    // The bills are read from their kept figures, which may have been made
    // again without this lookup.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_customer ON "
                              "report_bill_figures(customer_id)"));
    // A period's reads (CUSTOMERS, CUSTOMER PROFIT) take their days' bills
    // from an index holding every column they read.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_day_customers ON "
                              "report_bill_figures(active, day, customer_id, grand, card, revenue, cost)"));
    // Both party tabs sum the sale return lines and refunds by customer
    // beside the kept balances: from indexes holding every column read, as a
    // note's own row holds its whole request.
    if (db.tableExists(QStringLiteral("document_returns")) && db.tableExists(QStringLiteral("document_return_lines"))) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_return_notes ON "
                                  "document_returns(kind, state, party_id, branch, return_date, refund_paise)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_customer_return_line_totals ON "
                                  "document_return_lines(return_id, total_paise)"));
    }
    // CUSTOMER PROFIT under "All" reads the texts of the kept bills of no
    // customer alone.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS report_bill_figures_walk_in ON report_bill_figures(id) "
                              "WHERE NOT (typeof(customer_id) = 'integer' AND customer_id > 0)"));
    const bool made = ReportCustomerBalances::kept(db);
    bool late = false;
    if (!made) {
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS report_customer_balances (customer_id INTEGER PRIMARY "
                                  "KEY, own_grand REAL NOT NULL, received REAL NOT NULL, last_bill INTEGER, "
                                  "grand_before REAL, received_before REAL)"));
        // The id as stored: no type, so that the rules read it as written.
        db.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS report_customer_pending (raw PRIMARY KEY, since INTEGER)"));
    } else {
        ensureTails(db);
    }
    for (const Watch &watch : watches()) {
        if (!db.tableExists(QLatin1String(watch.table)))
            continue;
        // A settle reads by them: made again whenever one is missing.
        ensureIndexes(db, watch.table);
        if (triggersPresent(db, watch.table))
            continue;
        late = made;
        createTriggers(db, watch);
    }
    // A new table, or a watched table made since (its rows never marked).
    if (!made || late)
        ReportCustomerBalances::rebuild(db);
    else
        ReportCustomerBalances::settle(db);
}

} // namespace erp
