#include "database/schema/core_schema.h"
#include "database/schema/migration_steps.h"

namespace erp {

void migrateBillItemType(SqlExecutor &db)
{
    // Sales once added the column themselves on a file that lacked it; the
    // layout is the schema's alone, so the upgrade adds it.
    CoreSchema::addColumnIfTableExists(db, QStringLiteral("bill_items"), QStringLiteral("item_type"),
                                       QStringLiteral("TEXT NOT NULL DEFAULT 'Product'"));
}

} // namespace erp
