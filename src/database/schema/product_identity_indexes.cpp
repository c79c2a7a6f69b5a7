/*
 * Walks a fixed list of index definitions and creates each one whose table is present, so a single
 * call also works on a database that holds only some of these tables.
 */
#include "database/schema/product_identity_indexes.h"

namespace erp {

namespace {

struct IdentityIndex {
    const char *name;
    const char *table;
    const char *columns;
};

constexpr IdentityIndex kIndexes[] = {
    // With the document id, so the check reads its lines from the index alone.
    {"idx_bill_items_product", "bill_items", "product_id, bill_id"},
    {"idx_purchase_items_product", "purchase_items", "product_id, purchase_bill_id"},
    {"idx_service_job_card_parts_product", "service_job_card_parts", "product_id, job_card_id"},
    {"idx_document_return_lines_product", "document_return_lines", "product_id, return_id"},
    {"idx_offline_sync_server", "offline_sync_queue", "entity, server_id"},
};

} // namespace

void ProductIdentityIndexes::ensure(SqlExecutor &db)
{
    for (const IdentityIndex &index : kIndexes) {
        const QString table = QString::fromLatin1(index.table);
        if (!db.tableExists(table))
            continue;
        // IF NOT EXISTS goes by the index name alone: new columns for an entry that keeps its name
        // leave an index already in the database as it was.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                       .arg(QString::fromLatin1(index.name), table, QString::fromLatin1(index.columns)));
    }
}

} // namespace erp
