#include "database/schema/party_balance_schema.h"

#include "database/customers/customer_bill_parts.h"
#include "database/customers/party_balance_ledger.h"
#include "database/purchases/supplier_bill_dues.h"
#include "database/sqlite/sql_executor.h"

#include <QSet>
#include <QStringList>

namespace erp {

namespace {

// One source of changed parties: a table, and for a row of it (OLD or NEW)
// the SELECT that names the parties it touches.
struct ChangeSource {
    const char *table;
    // The columns whose update can move a figure; other updates (sync marks,
    // names) leave the figures alone.
    const char *watched;
    QString (*parties)(const QString &row);
};

QString customerColumn(const QString &row, const char *column)
{
    return QStringLiteral("SELECT %1, %2.%3 WHERE typeof(%2.%3) = 'integer'")
        .arg(PartyBalanceLedger::kCustomer)
        .arg(row, QLatin1String(column));
}

QString supplierColumn(const QString &row, const char *column)
{
    return QStringLiteral("SELECT %1, %2.%3 WHERE typeof(%2.%3) = 'integer'")
        .arg(PartyBalanceLedger::kSupplier)
        .arg(row, QLatin1String(column));
}

// The customer of a sales bill a row names.
QString billCustomer(const QString &row, const char *billColumn, const QString &condition)
{
    return QStringLiteral("SELECT %1, b.customer_id FROM bills b WHERE b.id = %2.%3 AND %4 "
                          "AND typeof(b.customer_id) = 'integer'")
        .arg(PartyBalanceLedger::kCustomer)
        .arg(row, QLatin1String(billColumn), condition);
}

// The sales bill whose kept part a row moves (a bill id a receipt may name
// is counted again whatever its stored form).
QString billPart(const QString &row, const char *column, const QString &condition = QStringLiteral("1"))
{
    return QStringLiteral(" UNION ALL SELECT %1, CAST(%2.%3 AS INTEGER) WHERE %2.%3 IS NOT NULL AND %4")
        .arg(PartyBalanceLedger::kBill)
        .arg(row, QLatin1String(column), condition);
}

// A counter bill or developer-desk sale, under the key its receipts name.
QString documentPart(const QString &row, qint64 offset)
{
    return QStringLiteral(" UNION ALL SELECT %1, -(%2.id + %3) WHERE %2.id IS NOT NULL")
        .arg(PartyBalanceLedger::kBill)
        .arg(row)
        .arg(offset);
}

const ChangeSource kSources[] = {
    {"bills",
     "id,customer_id,bill_status,grand_total,advance_paid,received_amount,bill_date,due_date,net_total,return_credit_"
     "applied",
     [](const QString &row) { return customerColumn(row, "customer_id") + billPart(row, "id"); }},
    // A receipt moves its customer's figures, and through the return figures
    // the figures of the customer whose bill it names.
    {"customer_payments", "id,customer_id,bill_id,amount,payment_date",
     [](const QString &row) {
         return customerColumn(row, "customer_id") + QStringLiteral(" UNION ALL ") +
                billCustomer(row, "bill_id", QStringLiteral("1")) + billPart(row, "bill_id");
     }},
    // The counter bills and developer-desk sales a customer's ledger counts
    // as its bills, kept under the keys their receipts name.
    {"esavai_bills", "id,customer_id,bill_status,grand_total,received_amount,bill_date",
     [](const QString &row) { return customerColumn(row, "customer_id") + documentPart(row, 1000000000); }},
    {"developer_sales", "id,customer_id,sale_status,amount,received_amount,sale_date",
     [](const QString &row) { return customerColumn(row, "customer_id") + documentPart(row, 2000000000); }},
    {"customers", "id,opening_balance,opening_balance_type,balance_type",
     [](const QString &row) { return customerColumn(row, "id"); }},
    {"document_returns", "kind,source_id,party_id,state,total_paise,refund_paise,return_date,branch",
     [](const QString &row) {
         return billCustomer(row, "source_id", row + QStringLiteral(".kind = 'sale'")) + QStringLiteral(" UNION ALL ") +
                supplierColumn(row, "party_id") + QStringLiteral(" AND %1.kind = 'purchase'").arg(row) +
                billPart(row, "source_id", row + QStringLiteral(".kind = 'sale'"));
     }},
    // Purchase allocations move the supplier's kept bill dues.
    {"return_credit_allocations", "kind,target_id,amount_paise,party_id,branch,allocation_date",
     [](const QString &row) {
         return billCustomer(row, "target_id", row + QStringLiteral(".kind = 'sale'")) + QStringLiteral(" UNION ALL ") +
                supplierColumn(row, "party_id") + QStringLiteral(" AND %1.kind = 'purchase'").arg(row) +
                billPart(row, "target_id", row + QStringLiteral(".kind = 'sale'"));
     }},
    {"purchase_bills", "id,supplier_id,grand_total,bill_status,purchase_date,paid_amount,branch",
     [](const QString &row) { return supplierColumn(row, "supplier_id"); }},
    {"supplier_payments", "id,supplier_id,amount,payment_date,purchase_bill_id,branch",
     [](const QString &row) { return supplierColumn(row, "supplier_id"); }},
    {"suppliers", "id,opening_balance", [](const QString &row) { return supplierColumn(row, "id"); }},
};

// The columns each named row must have for its trigger to be made.
bool hasColumns(SqlExecutor &db, const QString &table, const QString &sql)
{
    const QSet<QString> &columns = db.columnSet(table);
    for (const QString &row : {QStringLiteral("NEW."), QStringLiteral("OLD.")}) {
        qsizetype at = 0;
        while ((at = sql.indexOf(row, at)) >= 0) {
            at += row.size();
            qsizetype end = at;
            while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                ++end;
            if (!columns.contains(sql.mid(at, end - at)))
                return false;
        }
    }
    return true;
}

// True when a table whose rows the figures count got its triggers only now:
// the kept figures were counted without its rows.
bool ensureTriggers(SqlExecutor &db)
{
    bool newSource = false;
    for (const ChangeSource &source : kSources) {
        const QString table = QString::fromLatin1(source.table);
        if (!db.tableExists(table))
            continue;
        const QSet<QString> &columns = db.columnSet(table);
        QStringList watched;
        for (const QString &column : QString::fromLatin1(source.watched).split(QLatin1Char(','))) {
            if (columns.contains(column))
                watched.append(column);
        }
        auto record = [&source](const char *row) {
            return QStringLiteral("INSERT INTO party_balance_changes (kind, party_id) %1;")
                .arg(source.parties(QString::fromLatin1(row)));
        };
        const struct {
            const char *name;
            QString event;
            QString body;
        } events[] = {
            {"insert", QStringLiteral("INSERT"), record("NEW")},
            {"update", QStringLiteral("UPDATE OF ") + watched.join(QStringLiteral(", ")),
             record("OLD") + record("NEW")},
            {"delete", QStringLiteral("DELETE"), record("OLD")},
        };
        for (const auto &event : events) {
            if (!hasColumns(db, table, event.body))
                continue;
            const QString name = QStringLiteral("party_balance_%1_%2").arg(table, QLatin1String(event.name));
            const QString sql =
                QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN %4 END")
                    .arg(SqlReader::quoteIdentifier(name), event.event, SqlReader::quoteIdentifier(table), event.body);
            // A trigger made before a watched column was added is made again.
            const QString stored =
                db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {name})
                    .toString();
            if (stored == sql)
                continue;
            if (!stored.isEmpty())
                db.execute(QStringLiteral("DROP TRIGGER %1").arg(SqlReader::quoteIdentifier(name)));
            else
                newSource = true;
            db.execute(sql);
        }
    }
    return newSource;
}

// The supplier list reads a period's rows by their date text and every row
// whose date text is not plain; these hold the latter few.
void ensureIrregularDateIndexes(SqlExecutor &db)
{
    const struct {
        const char *table;
        const char *column;
    } dated[] = {{"purchase_bills", "purchase_date"}, {"supplier_payments", "payment_date"}};
    for (const auto &entry : dated) {
        const QString table = QString::fromLatin1(entry.table);
        const QString column = QString::fromLatin1(entry.column);
        if (!db.tableExists(table) || !db.columnSet(table).contains(column))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3) WHERE NOT (%3 GLOB "
                                  "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')")
                       .arg(SqlReader::quoteIdentifier(QStringLiteral("idx_%1_balance_irregular_date").arg(table)),
                            table, column));
    }
}

// The supplier dues of a month read the bills still open at its start, the
// few bills whose supplier id is no integer, and the payments that name no
// bill (credits) besides those of the bills read.
void ensureCustomerBillParts(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS customer_bill_balances (bill_id INTEGER PRIMARY KEY, "
                              "customer_id INTEGER NOT NULL, balance_paise INTEGER NOT NULL, unreadable INTEGER NOT "
                              "NULL, owing INTEGER NOT NULL, age_date TEXT)"));
    // A customer's figures add up its bills' parts from the index alone, and
    // read only its receipts on account (or of a loose amount).
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_bill_balances_customer ON "
                              "customer_bill_balances(customer_id, balance_paise, unreadable, owing, age_date)"));
    if (db.tableExists(QStringLiteral("customer_payments"))) {
        const QSet<QString> &columns = db.columnSet(QStringLiteral("customer_payments"));
        if (columns.contains(QStringLiteral("customer_id")) && columns.contains(QStringLiteral("bill_id")) &&
            columns.contains(QStringLiteral("amount")))
            db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_customer_payments_account ON "
                                      "customer_payments(customer_id, bill_id, amount) WHERE ") +
                       CustomerBillParts::receiptOnAccountOrLoose());
    }
}

void ensureSupplierBillDues(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS supplier_bill_dues (bill_id INTEGER PRIMARY KEY, "
                              "supplier_id INTEGER NOT NULL, open_from TEXT)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_bill_dues_open ON supplier_bill_dues(open_from)"));
    db.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_supplier_bill_dues_supplier ON supplier_bill_dues(supplier_id)"));
    if (db.tableExists(QStringLiteral("purchase_bills")) &&
        db.columnSet(QStringLiteral("purchase_bills")).contains(QStringLiteral("supplier_id")))
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_bills_untyped_supplier ON "
                                  "purchase_bills(id) WHERE ") +
                   SupplierBillDues::untypedSupplierBill());
    if (db.tableExists(QStringLiteral("supplier_payments")) &&
        db.columnSet(QStringLiteral("supplier_payments")).contains(QStringLiteral("purchase_bill_id")))
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_no_bill ON "
                                  "supplier_payments(id) WHERE ") +
                   SupplierBillDues::paymentWithoutBill());
}

} // namespace

void PartyBalanceSchema::ensure(SqlExecutor &db)
{
    const bool fresh =
        !db.tableExists(QStringLiteral("customer_balances")) || !db.tableExists(QStringLiteral("supplier_balances"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS party_balance_changes (kind INTEGER NOT NULL, "
                              "party_id INTEGER NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS customer_balances (customer_id INTEGER PRIMARY KEY, "
                              "balance_paise INTEGER NOT NULL, oldest_due_date TEXT, unpaid_bills INTEGER NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS supplier_balances (supplier_id INTEGER PRIMARY KEY, "
                              "opening_balance REAL NOT NULL, purchases REAL NOT NULL, paid REAL NOT NULL, "
                              "balance_paise INTEGER NOT NULL)"));
    const bool freshDues = !db.tableExists(QStringLiteral("supplier_bill_dues"));
    const bool freshParts = !db.tableExists(QStringLiteral("customer_bill_balances"));
    ensureSupplierBillDues(db);
    ensureCustomerBillParts(db);
    const bool newSource = ensureTriggers(db);
    ensureIrregularDateIndexes(db);
    if (fresh || freshDues || freshParts || newSource)
        PartyBalanceLedger::rebuild(db);
}

} // namespace erp
