#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

#include <optional>

namespace erp {

// The supplier master and its one rule: the credit term (days after the
// purchase date a bill falls due; blank for none) that new bills copy.
class SupplierStore {
public:
    explicit SupplierStore(Database &database) : m_database(database) {}

    // Active suppliers, names in case-blind order.
    Rows getSuppliers() const;
    // Keys that are not columns of suppliers are dropped. Answer the new id.
    qint64 insertSupplier(const QVariantMap &supplier);
    // Rows changed: 0 for an id without a row.
    int updateSupplier(qint64 supplierId, const QVariantMap &supplier);

    // Passes a missing value and whole numbers 0..3650; anything else
    // (30.0, the text "30") is refused with StateError.
    static void validateCreditDays(const QVariant &value);
    // The supplier's term inside the caller's transaction; none when the
    // supplier is missing or has no term.
    static std::optional<qint64> supplierCreditDays(const SqlReader &reader, qint64 supplierId);

private:
    Database &m_database;
};

} // namespace erp
