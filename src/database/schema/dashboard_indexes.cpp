#include "database/schema/dashboard_indexes.h"

#include "database/dashboard/dashboard_date_sql.h"
#include "database/sqlite/database.h"
#include "utils/erp_error.h"

#include <QList>

namespace erp {

namespace {

struct DashboardIndex {
    const char *name;
    const char *table;
    QString definition;
};

const QList<DashboardIndex> &dashboardIndexes()
{
    static const QList<DashboardIndex> indexes = {
        {"idx_bills_dashboard_date", "bills", QStringLiteral("bills(bill_date, branch, bill_status, grand_total)")},
        // Covering, so the planner takes them over a full index scan.
        {"idx_bills_dashboard_irregular_date", "bills",
         QStringLiteral("bills(bill_date, branch, bill_status, grand_total) WHERE %1")
             .arg(DashboardDateSql::irregularDate(QStringLiteral("bill_date")))},
        {"idx_customer_payments_dashboard_irregular_date", "customer_payments",
         QStringLiteral("customer_payments(payment_date, branch, amount) WHERE %1")
             .arg(DashboardDateSql::irregularDate(QStringLiteral("payment_date")))},
        // The period reads of purchases (GST filing) find the few irregular
        // dates here instead of scanning every purchase.
        {"idx_purchase_bills_irregular_date", "purchase_bills",
         QStringLiteral("purchase_bills(purchase_date, branch) WHERE %1")
             .arg(DashboardDateSql::irregularDate(QStringLiteral("purchase_date")))},
        {"idx_service_job_cards_dashboard_status", "service_job_cards",
         QStringLiteral("service_job_cards(job_status, delivery_date)")},
    };
    return indexes;
}

} // namespace

void DashboardIndexes::ensureDashboardIndexes(SqlExecutor &db)
{
    for (const DashboardIndex &index : dashboardIndexes()) {
        if (!db.tableExists(QString::fromLatin1(index.table)))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2")
                       .arg(QString::fromLatin1(index.name), index.definition));
    }
}

void DashboardIndexes::ensureOnce(Database &db)
{
    QVariantList names;
    QStringList marks;
    for (const DashboardIndex &index : dashboardIndexes()) {
        names.append(QString::fromLatin1(index.name));
        marks.append(QStringLiteral("?"));
    }
    const qint64 present =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN (%1)")
                      .arg(marks.join(QStringLiteral(", "))),
                  names)
            .toLongLong();
    if (present == names.size())
        return;
    try {
        db.transaction([](Transaction &txn) { ensureDashboardIndexes(txn); });
    } catch (const ErpError &) {
        // A file that cannot be written (read-only, busy) still answers every
        // figure, only more slowly; the next load tries again.
    }
}

} // namespace erp
