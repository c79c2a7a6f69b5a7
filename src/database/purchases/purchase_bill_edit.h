#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

namespace erp {

// Rewriting a saved, active purchase bill: stock moves only by the net
// difference per stock owner, serial rows of units still on the bill are
// kept, and the single initial payment is rewritten in place. Bills with a
// return, later payments or a cancellation cannot be edited.
class PurchaseBillEdit {
public:
    explicit PurchaseBillEdit(Database &database) : m_database(database) {}

    // Answers 1; any failure leaves the bill exactly as it was.
    int updatePurchaseBill(qint64 purchaseBillId, const QVariantMap &bill, const Rows &items);

private:
    Database &m_database;
};

} // namespace erp
