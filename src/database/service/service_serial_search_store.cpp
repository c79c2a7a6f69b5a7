/*
 * Finds product serials for a picker one page at a time, with search, order and paging done in SQL
 * so that no more than the page's rows are built. Both queries use the same inner join, so
 * hasAny() counts just the serials that page() can return.
 */
#include "database/service/service_serial_search_store.h"

#include "database/sqlite/database.h"

namespace erp {

// LIMIT 1 ends the query at the first serial whose product exists.
bool ServiceSerialSearchStore::hasAny() const
{
    return !m_database
                .rawQuery(QStringLiteral("SELECT 1 FROM product_serials ps JOIN products p ON p.id = ps.product_id "
                                         "LIMIT 1"))
                .isEmpty();
}

Rows ServiceSerialSearchStore::page(const QString &search, int offset, int limit) const
{
    // A search of blanks trims to the empty needle, which the first condition tests. With limit
    // 50, offset 50 gives the 51st to 100th newest matches.
    const QString needle = search.trimmed().toLower();
    // instr, not LIKE: a typed "%" or "_" is looked for as it is.
    return m_database.rawQuery(QStringLiteral("SELECT ps.*, p.name AS product_name FROM product_serials ps "
                                              "JOIN products p ON p.id = ps.product_id "
                                              "WHERE ? = '' "
                                              "OR instr(lower(COALESCE(p.name, '')), ?) > 0 "
                                              "OR instr(lower(COALESCE(ps.serial_number, '')), ?) > 0 "
                                              "OR instr(lower(COALESCE(ps.barcode, '')), ?) > 0 "
                                              "OR instr(lower(COALESCE(ps.status, '')), ?) > 0 "
                                              "OR instr(lower(COALESCE(ps.customer_name, '')), ?) > 0 "
                                              "ORDER BY ps.id DESC LIMIT ? OFFSET ?"),
                               {needle, needle, needle, needle, needle, needle, limit, offset});
}

} // namespace erp
