/*
 * Puts the rules for merged products into the database itself, as table checks and triggers, so a
 * statement that breaks one is aborted whichever code runs it. An alias row ties a source product
 * to its canonical one; triggers on the alias table check the state at the moment of insert, and
 * triggers on products and product_serials hold that state afterwards. The statements run again
 * without effect once their objects exist, so a changed trigger body under an old name does not
 * reach an existing database.
 */
#include "database/schema/product_record_schema.h"

#include "database/products/serial_stock_selection.h"
#include "database/sqlite/sql_executor.h"

namespace erp {

void ProductRecordSchema::ensureIdentityAliases(SqlExecutor &db)
{
    // The primary key lets a product be the source of one alias at most, while many sources may
    // share a canonical product.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS product_identity_aliases ("
                              "source_product_id INTEGER PRIMARY KEY REFERENCES products(id), "
                              "canonical_product_id INTEGER NOT NULL REFERENCES products(id), "
                              "reconciliation_key TEXT NOT NULL, "
                              "identity_evidence_hash TEXT NOT NULL, "
                              "created_at TEXT NOT NULL, "
                              "CHECK(source_product_id <> canonical_product_id), "
                              "CHECK(length(identity_evidence_hash) = 64))"));
    // The serial guards ask whether a product is canonical on every serial
    // insert; without this they would read the whole alias table.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_identity_aliases_canonical "
                              "ON product_identity_aliases(canonical_product_id)"));

    // Alias rows are history: never rewritten, never removed, never chained,
    // and only made while the alias holds no stock.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_immutable_update "
                              "BEFORE UPDATE ON product_identity_aliases "
                              "BEGIN SELECT RAISE(ABORT, 'Product identity history is immutable'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_immutable_delete "
                              "BEFORE DELETE ON product_identity_aliases "
                              "BEGIN SELECT RAISE(ABORT, 'Product identity history is immutable'); END"));
    // With 7 -> 3 stored, 9 -> 3 passes this first check, but 9 -> 7 is refused because 7 is
    // already a source, and 3 -> 1 because 3 is already canonical. One lookup therefore always
    // reaches the final product. In the stock check a missing product or a NULL stock counts as -1
    // and is refused too; only a stored 0 passes.
    db.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS product_alias_flat_insert BEFORE INSERT ON product_identity_aliases "
        "BEGIN "
        "SELECT RAISE(ABORT, 'Canonical product cannot be an alias') WHERE EXISTS ("
        "SELECT 1 FROM product_identity_aliases WHERE source_product_id = NEW.canonical_product_id "
        "OR canonical_product_id = NEW.source_product_id); "
        "SELECT RAISE(ABORT, 'Reconcile source stock before alias activation') "
        "WHERE COALESCE((SELECT stock FROM products WHERE id = NEW.source_product_id), -1) <> 0; "
        "END"));
    if (db.tableExists(QStringLiteral("products"))) {
        // Keeps the zero stock the insert check demanded. IS NOT also compares NULLs, and an
        // update that writes the same stock again goes through.
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_stock_guard "
                                  "BEFORE UPDATE OF stock ON products "
                                  "WHEN NEW.stock IS NOT OLD.stock AND EXISTS ("
                                  "SELECT 1 FROM product_identity_aliases WHERE source_product_id = OLD.id) "
                                  "BEGIN SELECT RAISE(ABORT, 'Use canonical product stock'); END"));
    }
    // The guard below sits on the alias table but reads product_serials; made without that table,
    // it would make every alias insert fail. A later call adds the serial triggers once the table
    // is there.
    if (!db.tableExists(QStringLiteral("product_serials")))
        return;
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_guard "
                              "BEFORE INSERT ON product_identity_aliases "
                              "WHEN EXISTS (SELECT 1 FROM product_serials "
                              "WHERE product_id IN (NEW.source_product_id, NEW.canonical_product_id)) "
                              "BEGIN SELECT RAISE(ABORT, 'Serialized product requires separate reconciliation'); END"));
    // Covers both ends of an alias. It names only NEW.product_id, which insert and update triggers
    // both have, so the two below can share it.
    const QString aliasedProduct = QStringLiteral("EXISTS (SELECT 1 FROM product_identity_aliases "
                                                  "WHERE source_product_id = NEW.product_id "
                                                  "OR canonical_product_id = NEW.product_id)");
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_insert "
                              "BEFORE INSERT ON product_serials WHEN %1 "
                              "BEGIN SELECT RAISE(ABORT, 'Consolidated stock cannot add unreviewed serial "
                              "identities'); END")
                   .arg(aliasedProduct));
    // Closes the other way in: moving an existing serial onto a merged product. Updates that leave
    // product_id unchanged pass.
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_update "
                              "BEFORE UPDATE OF product_id ON product_serials "
                              "WHEN NEW.product_id IS NOT OLD.product_id AND %1 "
                              "BEGIN SELECT RAISE(ABORT, 'Consolidated stock cannot add unreviewed serial "
                              "identities'); END")
                   .arg(aliasedProduct));
}

void ProductRecordSchema::ensureConsolidation(SqlExecutor &db)
{
    ensureIdentityAliases(db);
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS product_reconciliations ("
                              "reconciliation_key TEXT PRIMARY KEY, "
                              "request_hash TEXT NOT NULL, "
                              "canonical_product_id INTEGER NOT NULL REFERENCES products(id), "
                              "physical_quantity INTEGER NOT NULL, "
                              "combined_ledger_quantity INTEGER NOT NULL, "
                              "count_variance INTEGER NOT NULL, "
                              "cost_basis TEXT NOT NULL CHECK(cost_basis = 'UNKNOWN'), "
                              "reason TEXT NOT NULL, "
                              "actor_id INTEGER NOT NULL, "
                              "created_at TEXT NOT NULL, "
                              "before_quantities TEXT NOT NULL, "
                              "evidence_hash TEXT NOT NULL)"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_reconciliation_immutable_update "
                              "BEFORE UPDATE ON product_reconciliations "
                              "BEGIN SELECT RAISE(ABORT, 'Stock reconciliation history is immutable'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_reconciliation_immutable_delete "
                              "BEFORE DELETE ON product_reconciliations "
                              "BEGIN SELECT RAISE(ABORT, 'Stock reconciliation history is immutable'); END"));
}

void ProductRecordSchema::ensureFreeSerialIndex(SqlExecutor &db)
{
    // SQLite uses a partial index only for queries whose WHERE clause implies the index's own
    // condition, so the text comes from the shared constant. The table is not checked for here:
    // product_serials must exist before this call.
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_product_serials_free ON product_serials(product_id) WHERE ") +
        QLatin1String(SerialStockSelection::kFreeCondition));
}

} // namespace erp
