#pragma once

#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QString>

#include <utility>

namespace erp {

class Transaction;

// Which product row holds the physical stock of a product. A product merged
// into another (an alias) keeps its row and history, but its stock lives on
// the canonical product from then on; stock reads, changes and history rows
// that name the alias land on the canonical product.
class ProductIdentityStore {
public:
    // (product id, signed quantity change) in the order the caller met them.
    using StockDeltas = QList<std::pair<qint64, qint64>>;

    // The id of the product row that owns the stock of productId: the id
    // itself, or the canonical product of an alias. Reads the tables anew on
    // every call so that a merge made earlier in the same transaction counts.
    // Throws StateError "Invalid product reference" for an id of 0 or below and
    // "Invalid product identity mapping; review required" for a broken alias.
    static qint64 stockOwner(const SqlReader &db, qint64 productId);

    // A where-clause condition on products that hides alias products.
    static QString visibleProducts(const SqlReader &db);

    // The changes summed per stock owner, owners in order of first appearance,
    // without the owners whose changes cancel out. Fails as stockOwner does.
    static StockDeltas combineStockDeltas(Transaction &txn, const StockDeltas &deltas);

private:
    static bool available(const SqlReader &db);
};

} // namespace erp
