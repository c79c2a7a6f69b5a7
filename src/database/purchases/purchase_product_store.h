#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

namespace erp {

// Finds or creates the product of a purchase line inside the purchase
// save's transaction: by product id, barcode, name or SKU, else a new row.
class PurchaseProductStore {
public:
    // Throws GeneralError "Every purchase item needs a product name." for a
    // line that names no product, and ArgumentError for a unit that cannot
    // be made canonical.
    static qint64 resolveProductId(Transaction &txn, const QVariantMap &line, const QVariantMap &bill);

private:
    static qint64 integer(const QVariant &value);
};

} // namespace erp
