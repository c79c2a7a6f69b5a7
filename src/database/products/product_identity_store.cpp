#include "database/products/product_identity_store.h"

#include "database/sqlite/database.h"
#include "utils/erp_error.h"

#include <algorithm>

namespace erp {

namespace {

QString brokenMapping()
{
    return QStringLiteral("Invalid product identity mapping; review required");
}

} // namespace

void ProductIdentityStore::ensureSchema(SqlExecutor &db)
{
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
        db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_stock_guard "
                                  "BEFORE UPDATE OF stock ON products "
                                  "WHEN NEW.stock IS NOT OLD.stock AND EXISTS ("
                                  "SELECT 1 FROM product_identity_aliases WHERE source_product_id = OLD.id) "
                                  "BEGIN SELECT RAISE(ABORT, 'Use canonical product stock'); END"));
    }
    if (!db.tableExists(QStringLiteral("product_serials")))
        return;
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_guard "
                              "BEFORE INSERT ON product_identity_aliases "
                              "WHEN EXISTS (SELECT 1 FROM product_serials "
                              "WHERE product_id IN (NEW.source_product_id, NEW.canonical_product_id)) "
                              "BEGIN SELECT RAISE(ABORT, 'Serialized product requires separate reconciliation'); END"));
    const QString aliasedProduct = QStringLiteral("EXISTS (SELECT 1 FROM product_identity_aliases "
                                                  "WHERE source_product_id = NEW.product_id "
                                                  "OR canonical_product_id = NEW.product_id)");
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_insert "
                              "BEFORE INSERT ON product_serials WHEN %1 "
                              "BEGIN SELECT RAISE(ABORT, 'Consolidated stock cannot add unreviewed serial "
                              "identities'); END")
                   .arg(aliasedProduct));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS product_alias_serial_update "
                              "BEFORE UPDATE OF product_id ON product_serials "
                              "WHEN NEW.product_id IS NOT OLD.product_id AND %1 "
                              "BEGIN SELECT RAISE(ABORT, 'Consolidated stock cannot add unreviewed serial "
                              "identities'); END")
                   .arg(aliasedProduct));
}

bool ProductIdentityStore::available(const SqlReader &db)
{
    return db.tableExists(QStringLiteral("product_identity_aliases"));
}

qint64 ProductIdentityStore::stockOwner(const SqlReader &db, qint64 productId)
{
    if (productId <= 0)
        throw StateError(QStringLiteral("Invalid product reference"));
    if (!available(db))
        return productId;

    const Rows alias = db.rawQuery(
        QStringLiteral("SELECT canonical_product_id FROM product_identity_aliases WHERE source_product_id = ? LIMIT 1"),
        {productId});
    if (alias.isEmpty())
        return productId;

    const QVariant canonicalValue = alias.first().value(QStringLiteral("canonical_product_id"));
    if (canonicalValue.isNull())
        throw StateError(brokenMapping());
    const qint64 canonical = canonicalValue.toLongLong();

    // The alias relation is flat: the canonical product is never itself an
    // alias, and it must still exist exactly once.
    const bool chained = !db.rawQuery(QStringLiteral("SELECT 1 FROM product_identity_aliases "
                                                     "WHERE source_product_id = ? LIMIT 1"),
                                      {canonical})
                              .isEmpty();
    const qint64 rows =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ?"), {canonical}).toLongLong();
    if (chained || rows != 1)
        throw StateError(brokenMapping());
    return canonical;
}

QString ProductIdentityStore::visibleProducts(const SqlReader &db)
{
    if (available(db))
        return QStringLiteral(
            "NOT EXISTS (SELECT 1 FROM product_identity_aliases a WHERE a.source_product_id=products.id)");
    return QStringLiteral("1=1");
}

ProductIdentityStore::StockDeltas ProductIdentityStore::combineStockDeltas(Transaction &txn, const StockDeltas &deltas)
{
    StockDeltas sums;
    for (const auto &[productId, change] : deltas) {
        const qint64 owner = stockOwner(txn, productId);
        auto it = std::find_if(sums.begin(), sums.end(), [owner](const auto &entry) { return entry.first == owner; });
        if (it == sums.end())
            sums.append({owner, change});
        else
            it->second += change;
    }
    sums.removeIf([](const auto &entry) { return entry.second == 0; });
    return sums;
}

} // namespace erp
