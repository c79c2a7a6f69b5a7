#pragma once

namespace erp {

class SqlExecutor;

// The product identity history: the aliases of merged products with the
// guards that keep them flat, immutable and stock-free, the stock
// reconciliations, and the index of free serials.
class ProductRecordSchema {
public:
    // Creates product_identity_aliases and its triggers, each only when
    // missing; the serial guards only once product_serials exists.
    static void ensureIdentityAliases(SqlExecutor &db);
    // The aliases, then product_reconciliations with the triggers that keep
    // it immutable; each only when missing.
    static void ensureConsolidation(SqlExecutor &db);
    // The serials still in stock, by product.
    static void ensureFreeSerialIndex(SqlExecutor &db);
};

} // namespace erp
