#pragma once

#include "database/sync/download_item_applier.h"
#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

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

    // Applies one downloaded snapshot in a transaction of its own; see
    // DownloadItemApplier for what it writes and what it refuses.
    DownloadItemResult apply(const QString &entity, const nlohmann::ordered_json &item);
    // The same as one item of the caller's batch transaction.
    DownloadItemResult apply(Transaction &txn, const QString &entity, const nlohmann::ordered_json &item);

    // The pieces of apply, for the stores that download beside it. Table and
    // foreign key lists are read once for the life of this store.
    Row columns(Transaction &txn, const QString &table, const Row &row);
    static std::optional<qint64> local(Transaction &txn, const QString &entity, std::optional<qint64> serverId);
    static void identityCollision(Transaction &txn, const QString &entity, const Row &data, qint64 serverId);
    void rememberUnchangedDocument(Transaction &txn, const QString &entity, qint64 localId, qint64 serverId,
                                   const Row &data, const nlohmann::ordered_json &item,
                                   bool allowHistoricalProducts = false);

    // Rows of offline_download_issues.
    qint64 issueCount() const;
    // The newest non-empty last_completed of all streams, "" when none.
    QString lastCompleted() const;

private:
    Database &m_database;
    DownloadItemApplier m_applier;
};

} // namespace erp
