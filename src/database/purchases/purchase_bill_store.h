#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

// Purchase numbers and the reads of saved purchase bills.
class PurchaseBillStore {
public:
    explicit PurchaseBillStore(Database &database) : m_database(database) {}

    // "PUR-" and one above the highest number in use, at least five digits;
    // brings purchase_counters row 1 to that highest. Only a preview: the
    // save takes its number inside its own transaction.
    QString generatePurchaseNumber();
    // The same rule inside the caller's transaction.
    static QString nextPurchaseNumber(Transaction &txn);

    // Newest first, with the site-fund and payment figures and the return
    // projection. A limit of -1 lists every bill.
    Rows getPurchaseBills(qint64 limit = -1, qint64 offset = 0) const;
    // The stored number of one bill; empty when there is no such bill.
    QString purchaseNumberOf(qint64 purchaseBillId) const;
    // The bill's lines in entry order, each with serial_entries.
    Rows getPurchaseBillItems(qint64 purchaseBillId) const;

private:
    Database &m_database;
};

} // namespace erp
