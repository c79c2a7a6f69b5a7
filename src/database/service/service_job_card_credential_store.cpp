/*
 * Keeps one row of sealed login details per job card, replacing it as a whole on each save. save
 * reduces the input to what the category shows, seals the six values and writes them; load opens
 * them and puts them back into their fields. Both depend on one shared order: position i in the
 * plain, sealed and opened arrays must mean the same field. Reordering one list alone would return
 * values under the wrong field.
 */
#include "database/service/service_job_card_credential_store.h"

#include "database/accounts/money_ledger.h"

#include "database/service/credential_sealer.h"
#include "models/service/job_card_credential_rules.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace erp {

namespace {

const QString kTable = QStringLiteral("service_job_card_credentials");

// The sealed columns in the order their values are sealed and opened.
const std::array<QString, 6> kSealedColumns = {
    QStringLiteral("username_encrypted"),
    QStringLiteral("password_encrypted"),
    QStringLiteral("video_encryption_password_encrypted"),
    QStringLiteral("cctv_mobile_login_id_encrypted"),
    QStringLiteral("cctv_mobile_login_password_encrypted"),
    QStringLiteral("pattern_encrypted"),
};

} // namespace

void ServiceJobCardCredentialStore::save(qint64 jobCardId, const QString &jobCardNumber, const QString &category,
                                         const ServiceJobCardCredential &details)
{
    if (jobCardId <= 0)
        throw ArgumentError(QStringLiteral("jobCardId must be above 0: %1").arg(jobCardId));
    // Details saved under an earlier category must not outlive a change to one without login
    // details, so the old row is deleted.
    if (!JobCardCredentialRules::supports(category)) {
        remove(jobCardId);
        return;
    }
    // The pattern is checked whatever the category shows, so a bad one is refused even where it
    // would not be stored.
    const QList<int> pattern = JobCardCredentialRules::normalizePattern(details.pattern);
    if (const std::optional<QString> error = JobCardCredentialRules::patternError(pattern))
        throw ArgumentError(*error);

    const bool username = JobCardCredentialRules::showsUsername(category);
    const bool cctv = JobCardCredentialRules::showsCctvExtendedFields(category);
    // In the order of kSealedColumns. Passwords are kept exactly as typed.
    const std::array<QString, 6> plain = {
        username ? details.username.trimmed() : QString(),
        details.password,
        cctv ? details.videoEncryptionPassword : QString(),
        cctv ? details.cctvMobileLoginId.trimmed() : QString(),
        cctv ? details.cctvMobileLoginPassword : QString(),
        JobCardCredentialRules::showsPattern(category) ? JobCardCredentialRules::encodePattern(pattern) : QString(),
    };
    // Tests the values left after the category filter: if only a user id was typed and the
    // category does not show one, all six are empty and the row is removed.
    if (std::all_of(plain.cbegin(), plain.cend(), [](const QString &value) { return value.isEmpty(); })) {
        remove(jobCardId);
        return;
    }

    // Sealing may wait on the secure store; it finishes before the write starts.
    QVariantMap row;
    for (std::size_t i = 0; i < plain.size(); ++i)
        row.insert(kSealedColumns.at(i), m_sealer.encrypt(plain.at(i)));
    row.insert(QStringLiteral("job_card_id"), jobCardId);
    row.insert(QStringLiteral("job_card_number"), jobCardNumber.trimmed());
    row.insert(QStringLiteral("category"), category.trimmed());
    row.insert(QStringLiteral("credential_label"), JobCardCredentialRules::defaultLabel(category));

    const QString now = Timestamp::now();
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Replace discards the old row with its created_at, so the time is read first, in the same
        // transaction. A first save finds none and uses the current time for both columns.
        const QVariant created = txn.scalar(
            QStringLiteral("SELECT created_at FROM service_job_card_credentials WHERE job_card_id = ? LIMIT 1"),
            {jobCardId});
        row.insert(QStringLiteral("created_at"), created.isNull() ? QVariant(now) : created);
        row.insert(QStringLiteral("updated_at"), now);
        txn.insert(kTable, row, ConflictAlgorithm::Replace);
    }));
}

std::optional<ServiceJobCardCredential> ServiceJobCardCredentialStore::load(qint64 jobCardId)
{
    QueryOptions options;
    options.where = QStringLiteral("job_card_id = ?");
    options.whereArgs = {jobCardId};
    options.limit = 1;
    const std::optional<Row> row = RowValue::first(m_database.query(kTable, options));
    if (!row)
        return std::nullopt;
    std::array<QString, 6> opened;
    // Opens the values by column name, then the fields below take them by position, from the user
    // id at 0 to the pattern at 5.
    for (std::size_t i = 0; i < kSealedColumns.size(); ++i)
        opened.at(i) = m_sealer.decrypt(RowValue::text(*row, kSealedColumns.at(i)));
    ServiceJobCardCredential details;
    details.username = opened.at(0);
    details.password = opened.at(1);
    details.videoEncryptionPassword = opened.at(2);
    details.cctvMobileLoginId = opened.at(3);
    details.cctvMobileLoginPassword = opened.at(4);
    details.pattern = JobCardCredentialRules::decodePattern(opened.at(5));
    return details;
}

// Deleting a row that does not exist changes nothing, so save can call this without looking first.
void ServiceJobCardCredentialStore::remove(qint64 jobCardId)
{
    m_database.transaction(MoneyLedger::settledAfter(
        [&](Transaction &txn) { txn.remove(kTable, QStringLiteral("job_card_id = ?"), {jobCardId}); }));
}

} // namespace erp
