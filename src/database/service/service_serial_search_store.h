#pragma once

#include "utils/row.h"

#include <QString>

namespace erp {

class Database;

// The product serial records a job card may name, whatever their status:
// stock items and devices already sold both come in for service. Each row is
// the product_serials row with its product's name as product_name, newest
// first; a serial whose product is gone is left out. Read a page at a time so
// the picker opens at once on a shop with years of serials.
class ServiceSerialSearchStore {
public:
    explicit ServiceSerialSearchStore(Database &database) : m_database(database) {}

    // Whether any serial could be offered at all.
    bool hasAny() const;
    // At most `limit` rows from `offset` whose product name, serial number,
    // barcode, status or customer name contains the trimmed search in any
    // letter case; an empty search matches every row.
    Rows page(const QString &search, int offset, int limit) const;

private:
    Database &m_database;
};

} // namespace erp
