#pragma once

#include "database/products/product_identity_store.h"
#include "database/sqlite/sql_executor.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <tuple>

namespace erp {

class Transaction;

// The stock effect of editing a saved purchase bill, worked out as the net
// difference between the bill as stored and the bill as edited: one stock
// movement and one stock_history row per stock-owning product, never a
// reversal followed by a fresh posting. Edits that would take back units
// already sold or used in service are refused.
//
// One plan per edit, all inside the caller's transaction: prepare (checks the
// edit and drops the serial rows the edit no longer holds), saveSerial for
// each serial entry of the edited bill, then apply.
class PurchaseEditStock {
public:
    // editedItems: product_id (already resolved), quantity and optionally
    // serial_entries (maps with serial_number and barcode). storedItems: the
    // bill's purchase_items rows; storedSerials: its product_serials rows.
    // Throws StateError with the user's sentence when the edit is refused.
    static PurchaseEditStock prepare(Transaction &txn, const Rows &editedItems, const QString &newBranch,
                                     const QString &oldBranch, const Rows &storedItems, const Rows &storedSerials);

    // Writes one serial row of the edited bill: a unit the edit keeps gets
    // only its new purchase_item_id, purchase_date and branch (status and
    // sale or job card links stay); any other row is inserted as a new unit
    // once no other unit holds its serial number or barcode.
    void saveSerial(Transaction &txn, const QVariantMap &serialRow) const;

    // Moves stock by the planned net changes and writes their history.
    void apply(Transaction &txn, qint64 purchaseBillId, const QString &purchaseNumber) const;

    // The planned net change per stock owner (for callers that show it).
    const ProductIdentityStore::StockDeltas &netChanges() const { return m_changes; }

private:
    // (product id, trimmed serial number, trimmed barcode).
    using SerialKey = std::tuple<qint64, QString, QString>;
    static SerialKey serialKey(const QVariantMap &row);

    PurchaseEditStock() = default;

    ProductIdentityStore::StockDeltas m_changes;
    QHash<qint64, qint64> m_stockBefore;
    std::map<SerialKey, Row> m_keptSerials;
    QSet<qint64> m_keptIds;
};

} // namespace erp
