#pragma once

#include "utils/row.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

class Database;
class Transaction;

// The download side of the sync outbox: which server and local user the
// downloads of this file belong to, and where each download stream stands
// (offline_download_state: entity, cursor, upper_id, last_completed).
class OfflineDownloadStore {
public:
    explicit OfflineDownloadStore(Database &db) : m_database(db) {}

    // Binds downloads to the server user and the local user, or confirms the
    // binding, in a transaction of its own. A file bound to another pair
    // fails with "Download identity belongs to another ERP/server user;
    // Review required"; the binding is never cleared.
    void bindUser(qint64 serverUserId, qint64 localUserId);

    // The stream's row, or {cursor 0, upper_id null} before its first page.
    Row state(const QString &name) const;

    // Records the stream position after a page was applied: a page whose
    // "complete" is exactly true restarts the stream (cursor 0, no upper
    // bound) and stamps last_completed with the local time; any other page
    // moves the cursor to its "next_id" under its "upper_id" and clears
    // last_completed. A page without a whole-number "next_id" (or with an
    // "upper_id" that is neither null nor a whole number) is refused, so a
    // damaged page never rewinds a stream.
    void pageCommitted(const QString &name, const nlohmann::ordered_json &page);
    // The same inside the caller's transaction (the last batch of a page).
    static void pageCommitted(Transaction &txn, const QString &name, const nlohmann::ordered_json &page);

    // Rows of offline_download_issues.
    qint64 issueCount() const;
    // The newest non-empty last_completed of all streams, "" when none.
    QString lastCompleted() const;

private:
    Database &m_database;
};

} // namespace erp
