/*
 * Lists and stores the desk's products. A save normalises the texts before its transaction opens,
 * then inserts a row or rewrites the one with the given id, so blank or default fields replace
 * what was stored.
 */
#include "database/developer/developer_product_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/timestamp.h"

namespace erp {

Rows DeveloperProductStore::developerProducts(bool activeOnly)
{
    // The marker becomes empty text when inactive products are wanted too. NOCASE folds ASCII
    // letters only.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM developer_products %1 ORDER BY product_name COLLATE NOCASE")
            .arg(activeOnly ? QStringLiteral("WHERE active = 1") : QString()));
}

qint64 DeveloperProductStore::saveDeveloperProduct(const Product &product)
{
    // Trimmed before the emptiness test, so a category of spaces also becomes "Software".
    const QString category = product.category.trimmed();
    const QVariantMap values{
        {QStringLiteral("product_name"), product.name.trimmed()},
        {QStringLiteral("category"), category.isEmpty() ? QStringLiteral("Software") : category},
        {QStringLiteral("default_price"), product.defaultPrice},
        {QStringLiteral("active"), product.active ? 1 : 0},
        {QStringLiteral("notes"), product.notes.trimmed()},
        {QStringLiteral("updated_at"), Timestamp::now()},
    };
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        if (!product.id)
            return txn.insert(QStringLiteral("developer_products"), values);
        txn.update(QStringLiteral("developer_products"), values, QStringLiteral("id = ?"), {*product.id});
        return *product.id;
    }));
}

} // namespace erp
