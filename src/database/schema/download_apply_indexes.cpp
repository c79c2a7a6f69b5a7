#include "database/schema/download_apply_indexes.h"

#include "database/sqlite/sql_executor.h"
#include "database/sync/identity_collision_check.h"

#include <QDebug>

namespace erp {

namespace {

void createIndex(SqlExecutor &db, const QString &name, const QString &table, const QString &column,
                 const QString &expression)
{
    if (!db.columnSet(table).contains(column))
        return;
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)")
                   .arg(SqlReader::quoteIdentifier(name), SqlReader::quoteIdentifier(table), expression));
}

} // namespace

void DownloadApplyIndexes::ensure(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_offline_sync_server ON offline_sync_queue(entity, "
                              "server_id)"));
    // Natural identities (receipt numbers among them) are compared trimmed
    // and lower-cased, each column on its own index.
    for (const auto &identity : IdentityCollisionCheck::naturalIdentities()) {
        for (const QString &column : identity.columns) {
            createIndex(db, QStringLiteral("idx_download_identity_%1_%2").arg(identity.table, column), identity.table,
                        column, QStringLiteral("lower(trim(%1))").arg(SqlReader::quoteIdentifier(column)));
        }
    }
    createIndex(db, QStringLiteral("idx_download_expenses_day"), QStringLiteral("expenses"),
                QStringLiteral("expense_date"), QStringLiteral("substr(\"expense_date\", 1, 10)"));
    createIndex(db, QStringLiteral("idx_download_journal_day"), QStringLiteral("account_journal"),
                QStringLiteral("entry_date"), QStringLiteral("substr(\"entry_date\", 1, 10)"));
    createIndex(db, QStringLiteral("idx_download_payroll_links_advance"), QStringLiteral("staff_payroll_advance_links"),
                QStringLiteral("advance_id"), QStringLiteral("\"advance_id\""));

    // The flag only silences the change triggers inside one download write;
    // left at 1 by a defect it would keep every later local edit from ever
    // being uploaded.
    if (db.columnSet(QStringLiteral("offline_sync_meta")).contains(QStringLiteral("applying_download")) &&
        db.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 "
                                    "WHERE applying_download <> 0")) > 0) {
        qWarning().noquote() << "The download flag of the sync outbox was left raised; it was put back to 0";
    }
}

} // namespace erp
