#pragma once

#include "database/sqlite/database.h"
#include "models/purchases/supplier_due_requirement.h"

#include <QDate>
#include <QString>

namespace erp {

// The supplier dues of a month as the monthly requirement shows them: the
// suppliers, purchase bills, supplier payments with purchase-return refunds,
// posted purchase returns and their credit allocations, read at one point in
// time with only the columns SupplierDueRequirement uses (a busy file holds
// fifty thousand bills and as many payments).
class SupplierDueReads {
public:
    explicit SupplierDueReads(Database &database) : m_database(database) {}

    SupplierDueRequirement dueRequirement(const QString &branch, const QDate &month) const;

private:
    Database &m_database;
};

} // namespace erp
