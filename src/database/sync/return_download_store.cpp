#include "database/sync/return_download_store.h"

namespace erp {

void ReturnDownloadStore::ensureSchema(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_map (server_return_id INTEGER PRIMARY KEY, "
                              "local_return_id INTEGER NOT NULL UNIQUE, receipt_version TEXT NOT NULL, "
                              "receipt_json TEXT NOT NULL)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_issues (kind TEXT NOT NULL, "
                              "server_id INTEGER NOT NULL, message TEXT NOT NULL, PRIMARY KEY(kind, server_id))"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_download_state (stream TEXT PRIMARY KEY, "
                              "cursor INTEGER NOT NULL DEFAULT 0)"));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS return_credit_download_map ("
                              "server_allocation_id INTEGER PRIMARY KEY, local_allocation_id INTEGER NOT NULL UNIQUE, "
                              "receipt_version TEXT NOT NULL, receipt_json TEXT NOT NULL)"));
}

qint64 ReturnDownloadStore::issueCount(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM return_download_issues")).toLongLong();
}

} // namespace erp
