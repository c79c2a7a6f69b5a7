/*
 * Lists and stores licence records. A save builds the whole row from the License first, then
 * inserts it or updates the row with the given id inside one transaction, so an edit overwrites
 * each listed column, blank fields included.
 */
#include "database/developer/developer_license_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/timestamp.h"

namespace erp {

Rows DeveloperLicenseStore::developerLicenses()
{
    // SQLite sorts nulls, then empty texts, before other text, so licences without an expiry date
    // come first.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM developer_licenses ORDER BY expiry_date ASC, id DESC"));
}

qint64 DeveloperLicenseStore::saveDeveloperLicense(const License &license)
{
    const QString table = QStringLiteral("developer_licenses");
    const QVariantMap values{
        {QStringLiteral("customer_id"), QVariant()},
        {QStringLiteral("customer_name"), license.customerName},
        {QStringLiteral("product_id"), license.productId ? QVariant(*license.productId) : QVariant()},
        {QStringLiteral("product_name"), license.productName},
        {QStringLiteral("license_key"), license.licenseKey},
        {QStringLiteral("activation_date"), license.activationDate},
        {QStringLiteral("expiry_date"), license.expiryDate},
        {QStringLiteral("status"), license.status},
        {QStringLiteral("notes"), license.notes},
        {QStringLiteral("updated_at"), Timestamp::now()},
    };
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        if (!license.id)
            return txn.insert(table, values);
        txn.update(table, values, QStringLiteral("id = ?"), {*license.id});
        return *license.id;
    }));
}

} // namespace erp
