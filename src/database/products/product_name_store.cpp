/*
 * Changes a product's name only if it is still the one the user saw, and writes a history row in
 * the same transaction. The name and the actor are checked before the transaction starts, the
 * product and its stored name inside it.
 */
#include "database/products/product_name_store.h"

#include "database/products/product_identity_store.h"
#include "database/sqlite/database.h"
#include "models/users/actor.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

namespace erp {

void ProductNameStore::rename(Database &db, const Actor &actor, const QString &seenName, qint64 productId,
                              const QString &newName)
{
    const QString name = newName.trimmed();
    // Counted in code points: an emoji outside the basic plane counts as 1 here, while
    // QString::size() would give 2.
    const qsizetype length = name.toUcs4().size();
    if (length < 1 || length > 200 || actor.userId <= 0)
        throw ArgumentError(QStringLiteral("Enter a product name (1–200 characters)."));

    db.transaction([&](Transaction &txn) {
        // This call also refuses an id of 0 or below.
        if (ProductIdentityStore::stockOwner(txn, productId) != productId)
            throw StateError(QStringLiteral("Open the current merged product before renaming."));
        const Rows rows = txn.rawQuery(QStringLiteral("SELECT name FROM products WHERE id = ?"), {productId});
        const QString changed = QStringLiteral("Product changed. Refresh and try again.");
        if (rows.isEmpty())
            throw StateError(changed);
        const QVariant stored = rows.first().value(QStringLiteral("name"));
        const QString oldName = stored.toString();
        // The null test is separate because a null name reads as an empty text and would match an
        // empty seenName.
        if (stored.isNull() || oldName != seenName)
            throw StateError(changed);
        if (oldName == name)
            return;

        // The old name is part of the condition, so the history row below is written only when
        // exactly that name was replaced.
        if (txn.rawUpdate(QStringLiteral("UPDATE products SET name = ? WHERE id = ? AND name = ?"),
                          {name, productId, oldName}) != 1)
            throw StateError(changed);
        txn.execute(QStringLiteral("INSERT INTO product_name_history (product_id, old_name, new_name, actor_id, "
                                   "changed_at) VALUES (?, ?, ?, ?, ?)"),
                    {productId, oldName, name, actor.userId, Timestamp::now()});
    });
}

} // namespace erp
