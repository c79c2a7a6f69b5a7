#include "database/schema/report_indexes.h"

#include "database/reports/report_sql.h"
#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QString>

namespace erp {

namespace {

struct ReportIndex {
    const char *name;
    const char *table;
    QString definition;
};

const QList<ReportIndex> &reportIndexes()
{
    static const QList<ReportIndex> indexes = {
        {"idx_stock_history_report_reference", "stock_history", QStringLiteral("stock_history(reference_id)")},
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
    };
    return indexes;
}

} // namespace

void ReportIndexes::ensure(SqlExecutor &db)
{
    for (const ReportIndex &index : reportIndexes()) {
        if (!db.tableExists(QString::fromLatin1(index.table)))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                       .arg(QString::fromLatin1(index.name), index.definition));
    }
}

bool ReportIndexes::missing(const SqlReader &reader)
{
    for (const ReportIndex &index : reportIndexes()) {
        if (reader.tableExists(QString::fromLatin1(index.table)) &&
            !reader.indexExists(QString::fromLatin1(index.name)))
            return true;
    }
    return false;
}

} // namespace erp
