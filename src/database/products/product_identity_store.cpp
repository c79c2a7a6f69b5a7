/*
 * Resolves a product id to the row that holds its stock, using the alias table as a one-step
 * lookup. combineStockDeltas sends each change through stockOwner and adds up those that meet on
 * the same row, while visibleProducts gives list queries the matching condition that leaves
 * aliases out. No result is cached, and a database without the alias table behaves as if nothing
 * had been merged.
 */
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

bool ProductIdentityStore::available(const SqlReader &db)
{
    return db.tableExists(QStringLiteral("product_identity_aliases"));
}

qint64 ProductIdentityStore::stockOwner(const SqlReader &db, qint64 productId)
{
    if (productId <= 0)
        throw StateError(QStringLiteral("Invalid product reference"));
    // Without the table, or without an alias row, the id comes back as given; it is not looked up
    // in products.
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

// The condition refers to the outer table as products, so a query that uses it must not rename
// that table. The 1=1 form lets callers join it with AND in either case.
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
        // A linear search over a list, rather than a map, keeps the owners in order of first
        // appearance.
        auto it = std::find_if(sums.begin(), sums.end(), [owner](const auto &entry) { return entry.first == owner; });
        if (it == sums.end())
            sums.append({owner, change});
        else
            it->second += change;
    }
    // Zero sums are dropped only after the loop, as a later change may move a sum away from 0.
    // With 9 an alias of 7, the changes 7:-3, 4:+2, 9:+3 give 7:0 and 4:+2, and only 4:+2 remains.
    sums.removeIf([](const auto &entry) { return entry.second == 0; });
    return sums;
}

} // namespace erp
