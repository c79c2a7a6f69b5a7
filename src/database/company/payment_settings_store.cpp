/*
 * Keeps the payment details as a single record, the row with the lowest id in payment_settings.
 * Reading turns that row into a PaymentSettings; saving checks the actor, trims the texts, then
 * updates the same row or inserts the first one, with an audit entry in the same transaction.
 */
#include "database/company/payment_settings_store.h"

#include "database/users/user_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"

namespace erp {

namespace {

const QString kTable = QStringLiteral("payment_settings");

// The keys are the column names that read() asks for, so a field added to the settings has to be
// added in both places.
QVariantMap columnsOf(const PaymentSettings &settings)
{
    return {{QStringLiteral("upi_id"), settings.upiId.trimmed()},
            {QStringLiteral("bank_name"), settings.bankName.trimmed()},
            {QStringLiteral("account_holder_name"), settings.accountHolderName.trimmed()},
            {QStringLiteral("account_number"), settings.accountNumber.trimmed()},
            {QStringLiteral("ifsc_code"), settings.ifscCode.trimmed()},
            {QStringLiteral("upi_qr_path"), settings.qrImagePath.trimmed()}};
}

} // namespace

PaymentSettings PaymentSettingsStore::read(const SqlReader &db)
{
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM payment_settings ORDER BY id ASC LIMIT 1"));
    PaymentSettings settings;
    // With no row the default settings go back, so a caller needs no separate test for a first
    // run.
    if (rows.isEmpty())
        return settings;
    const Row &row = rows.first();
    auto column = [&row](const char *name) { return Lenient::toText(row.value(QLatin1String(name))); };
    settings.upiId = column("upi_id");
    settings.bankName = column("bank_name");
    settings.accountHolderName = column("account_holder_name");
    settings.accountNumber = column("account_number");
    settings.ifscCode = column("ifsc_code");
    settings.qrImagePath = column("upi_qr_path");
    return settings;
}

bool PaymentSettingsStore::canChange(const Actor &actor)
{
    // All three must hold: the permission alone does not help an actor who is signed out or whose
    // access is off.
    return actor.isSignedIn() && actor.accessAllowed && actor.holds(QStringLiteral("settings"));
}

void PaymentSettingsStore::save(const Actor &actor, const PaymentSettings &settings)
{
    // Tested before the transaction opens, so a refused save writes neither details nor an audit
    // row.
    if (!canChange(actor))
        throw StateError(QStringLiteral("Only a user with Settings access can change payment details."));
    const QVariantMap values = columnsOf(settings);
    m_database.transaction([&](Transaction &txn) {
        // The same order as in read(), so the row written is the row that is read back.
        const QVariant firstId = txn.scalar(QStringLiteral("SELECT id FROM payment_settings ORDER BY id ASC LIMIT 1"));
        if (firstId.isValid() && !firstId.isNull())
            txn.update(kTable, values, QStringLiteral("id = ?"), {firstId});
        else
            txn.insert(kTable, values);
        // Which values changed stays out of the log: they are bank details.
        UserStore::recordAppSecurityAudit(txn, QString::fromLatin1(kAuditAction), actor.userId, actor.username,
                                          QString::fromLatin1(kAuditDetails));
    });
}

} // namespace erp
