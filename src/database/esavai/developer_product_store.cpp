/*
 * Lists the developer products by name, calling InternalModuleStore::ensureTables before each
 * read; NOCASE ignores case for ASCII letters only.
 */
#include "database/esavai/developer_product_store.h"

#include "database/esavai/internal_module_store.h"

namespace erp {

Rows DeveloperProductStore::developerProducts(bool activeOnly)
{
    InternalModuleStore::ensureTables(m_database);
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM developer_products %1 ORDER BY product_name COLLATE NOCASE")
            .arg(activeOnly ? QStringLiteral("WHERE active = 1") : QString()));
}

} // namespace erp
