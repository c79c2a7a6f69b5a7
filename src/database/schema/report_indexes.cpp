#include "database/schema/report_indexes.h"

#include "database/reports/report_sql.h"
#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace erp {

namespace {

struct ReportIndex {
    const char *name;
    const char *table;
    QString definition;
    // Columns an older layout may lack: the index waits for them.
    QStringList needs = {};
};

const QList<ReportIndex> &reportIndexes()
{
    static const QList<ReportIndex> indexes = {
        // The stock movement report's issue-row test.
        {"idx_stock_history_reference_product", "stock_history",
         QStringLiteral("stock_history(reference_type, reference_id, product_id)")},
        // A bill's lines at today's purchase price read from the index alone.
        {"idx_bill_items_report_cost", "bill_items", QStringLiteral("bill_items(bill_id, product_id, quantity)")},
        // A bill's receipts summed from the index alone.
        {"idx_customer_payments_report_bill", "customer_payments",
         QStringLiteral("customer_payments(bill_id, amount)")},
        {"idx_service_job_cards_report_invoice", "service_job_cards",
         QStringLiteral("service_job_cards(%1, id)").arg(ReportSql::trimmedText(QStringLiteral("invoice_number")))},
        // ACCOUNTS lists supplier payments newest first from the index alone
        // (through the date index every row was looked up in the table).
        {"idx_supplier_payments_report_accounts",
         "supplier_payments",
         QStringLiteral("supplier_payments(payment_date, id, purchase_bill_id, amount, branch, payment_mode, "
                        "reference_number)"),
         {QStringLiteral("payment_date"), QStringLiteral("purchase_bill_id"), QStringLiteral("amount"),
          QStringLiteral("branch"), QStringLiteral("payment_mode"), QStringLiteral("reference_number")}},
    };
    return indexes;
}

// Indexes an older layout made that another index of the same columns now
// serves (stock_history(reference_id) is idx_stock_history_reference's):
// each copy was checked, backed up and written on every change for nothing.
constexpr const char *kRetiredIndexes[] = {"idx_stock_history_report_reference"};

bool applies(const SqlReader &reader, const ReportIndex &index)
{
    if (!reader.tableExists(QString::fromLatin1(index.table)))
        return false;
    const QSet<QString> &present = reader.columnSet(QString::fromLatin1(index.table));
    for (const QString &column : index.needs) {
        if (!present.contains(column))
            return false;
    }
    return true;
}

} // namespace

void ReportIndexes::ensure(SqlExecutor &db)
{
    for (const char *retired : kRetiredIndexes)
        db.execute(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QString::fromLatin1(retired)));
    for (const ReportIndex &index : reportIndexes()) {
        if (!applies(db, index))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                       .arg(QString::fromLatin1(index.name), index.definition));
    }
}

bool ReportIndexes::missing(const SqlReader &reader)
{
    for (const ReportIndex &index : reportIndexes()) {
        if (applies(reader, index) && !reader.indexExists(QString::fromLatin1(index.name)))
            return true;
    }
    return false;
}

} // namespace erp
