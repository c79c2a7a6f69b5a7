/*
 * Adds single-column indexes to the sales tables from a fixed list, passing over an entry whose
 * table or column the file lacks.
 */
#include "database/schema/sales_lookup_indexes.h"

namespace erp {

namespace {

struct LookupIndex {
    const char *name;
    const char *table;
    const char *column;
};

// IF NOT EXISTS goes by the index name alone: changing a column here under the same name leaves
// files that already have the index as they are.
constexpr LookupIndex kIndexes[] = {
    {"idx_customer_payments_bill", "customer_payments", "bill_id"},
    {"idx_bill_items_bill", "bill_items", "bill_id"},
    {"idx_product_serials_sale_bill", "product_serials", "sale_bill_id"},
    // A customer's complete history reads its job cards and quotations.
    {"idx_service_job_cards_customer", "service_job_cards", "customer_id"},
    {"idx_quotations_customer", "quotations", "customer_id"},
};

} // namespace

void SalesLookupIndexes::ensure(SqlExecutor &db)
{
    for (const LookupIndex &index : kIndexes) {
        const QString table = QString::fromLatin1(index.table);
        if (!db.tableExists(table) || !db.columnSet(table).contains(QString::fromLatin1(index.column)))
            continue;
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                       .arg(QString::fromLatin1(index.name), table, QString::fromLatin1(index.column)));
    }
}

} // namespace erp
