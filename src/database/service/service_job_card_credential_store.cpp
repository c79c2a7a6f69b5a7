#include "database/service/service_job_card_credential_store.h"

#include <QSet>

namespace erp {

namespace {

// Sealed columns that tables from before the CCTV fields lack, in the order
// they are appended.
const QLatin1String kLateColumns[] = {
    QLatin1String("video_encryption_password_encrypted"),
    QLatin1String("cctv_mobile_login_id_encrypted"),
    QLatin1String("cctv_mobile_login_password_encrypted"),
};

} // namespace

void ServiceJobCardCredentialStore::ensureSchemaFor(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS service_job_card_credentials ("
                              "job_card_id INTEGER PRIMARY KEY, "
                              "job_card_number TEXT NOT NULL DEFAULT '', "
                              "category TEXT NOT NULL DEFAULT '', "
                              "credential_label TEXT NOT NULL DEFAULT '', "
                              "username_encrypted TEXT NOT NULL DEFAULT '', "
                              "password_encrypted TEXT NOT NULL DEFAULT '', "
                              "pattern_encrypted TEXT NOT NULL DEFAULT '', "
                              "video_encryption_password_encrypted TEXT NOT NULL DEFAULT '', "
                              "cctv_mobile_login_id_encrypted TEXT NOT NULL DEFAULT '', "
                              "cctv_mobile_login_password_encrypted TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id) ON DELETE CASCADE)"));

    const QStringList names = db.tableColumns(QStringLiteral("service_job_card_credentials"));
    const QSet<QString> present(names.cbegin(), names.cend());
    for (const QLatin1String column : kLateColumns) {
        if (present.contains(column))
            continue;
        // The name comes from the list above, never from input.
        db.execute(QStringLiteral("ALTER TABLE service_job_card_credentials ADD COLUMN %1 TEXT NOT NULL DEFAULT ''")
                       .arg(SqlReader::quoteIdentifier(column)));
    }

    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_service_job_card_credentials_category "
                              "ON service_job_card_credentials(category)"));
}

} // namespace erp
