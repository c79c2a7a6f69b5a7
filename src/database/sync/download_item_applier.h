#pragma once

#include "database/sync/download_table_shape.h"
#include "utils/row.h"

#include <QList>
#include <QString>
#include <QVariant>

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
    struct ChildRows;
    DownloadItemResult applySteps(Transaction &txn, Run &run);

    // The steps of an item, in their order; one that answers ends the item.
    static void readSnapshot(Run &run);
    static void readMapping(Transaction &txn, Run &run);
    static std::optional<DownloadItemResult> unchangedRecord(Transaction &txn, const Run &run);
    static void readOutboxRow(Transaction &txn, Run &run);
    static std::optional<DownloadItemResult> acknowledgedJob(Transaction &txn, const Run &run);
    static void refuseSerializedPurchaseRevision(Transaction &txn, const Run &run);
    std::optional<DownloadItemResult> historicalPurchase(Transaction &txn, const Run &run);
    std::optional<DownloadItemResult> unchangedDocument(Transaction &txn, const Run &run);
    static void checkNewRecordIdentity(Transaction &txn, Run &run);
    std::optional<DownloadItemResult> provenLockedDocument(Transaction &txn, const Run &run);
    bool lockedDocumentProven(Transaction &txn, const Run &run);
    void refuseUnmappedReferences(Transaction &txn, const Run &run);
    static void translateReferences(Transaction &txn, Run &run);
    static QList<ChildRows> childRows(Transaction &txn, const Run &run);
    static QVariant productStock(Transaction &txn, Run &run, bool &retained);
    void writeSnapshot(Transaction &txn, const Run &run, const QList<ChildRows> &children,
                       const QVariant &stockSnapshot);
    static qint64 writeRecord(Transaction &txn, const Run &run, const Row &row, bool keepLocal);
    void writeChildRows(Transaction &txn, const Run &run, const QList<ChildRows> &children, qint64 writtenId);
    static void writeOutboxRow(Transaction &txn, const Run &run, qint64 writtenId);
    static DownloadItemResult reviewIssue(Transaction &txn, const Run &run, bool stockRetained);

    // What several steps write for the record.
    static void recordProofs(Transaction &txn, const Run &run, qint64 localId);
    static void upsertMap(Transaction &txn, const Run &run, qint64 localId, const QVariant &stockSnapshot);
    static void deleteIssue(Transaction &txn, const Run &run);

    DownloadTableShape m_shape;
};

} // namespace erp
