#pragma once

#include "database/sync/download_table_shape.h"
#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace erp {

class Transaction;

// How one download item ended.
struct DownloadItemResult {
    enum class Kind { Applied, Unchanged, Issue };
    Kind kind = Kind::Applied;
    // The issue recorded for the record, when there is one (also for an
    // applied product whose stock or serials need review).
    QString issue;
};

// Writes one server snapshot onto the local rows, or records why it may not.
// Local work the server has not received always wins; every reference is
// translated through proven mappings; the outbox triggers stay silent for
// the write. The item runs under a savepoint of the caller's transaction, so
// a refused item rolls back alone and its issue row is written after that.
class DownloadItemApplier {
public:
    // Applies the item; fails to the caller only when its server_id is not an
    // integer or when recording the outcome itself fails.
    DownloadItemResult apply(Transaction &txn, const QString &entity, const nlohmann::ordered_json &item);

    // The row reduced to the table's writable columns.
    Row columns(Transaction &txn, const QString &table, const Row &row);
    // Proves and remembers the line identities of an unchanged document.
    void rememberUnchangedDocument(Transaction &txn, const QString &entity, qint64 localId, qint64 serverId,
                                   const Row &data, const nlohmann::ordered_json &item,
                                   bool allowHistoricalProducts = false);

    // The local table of a download entity; empty for an unknown one.
    static QString tableOf(const QString &entity);

private:
    struct Run;
    DownloadItemResult applySteps(Transaction &txn, Run &run);

    DownloadTableShape m_shape;
};

} // namespace erp
