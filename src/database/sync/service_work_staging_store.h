#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class SqlExecutor;
class SqlReader;
class Transaction;

// Orders the upload of a job card and its service invoice when the server
// stages job work: the job card's complete parts and labour first, in a
// pre-invoice state, then the invoice that consumes them, then the job card
// once more as it really is. Every operation runs in the caller's
// transaction.
class ServiceWorkStagingStore {
public:
    // Leaves the record as it is, turns it into the staged form, or throws
    // (SyncDependencyPending to wait, StateError for review).
    static void stageJob(Transaction &txn, qint64 jobId, nlohmann::ordered_json &record);
    // Throws SyncDependencyPending unless the job card's current work was
    // staged for this invoice.
    static void beforeSale(Transaction &txn, qint64 jobId, qint64 saleId);
    // SHA-256 hex of the job card with its parts and labour as uploaded.
    static QString hash(const SqlReader &txn, qint64 jobId);
    // Records staged work the server accepted; called by the outbox's
    // acknowledgement inside its transaction.
    static void acknowledge(Transaction &txn, const nlohmann::ordered_json &envelope,
                            const nlohmann::ordered_json &answer);
};

} // namespace erp
