#pragma once

#include "database/sqlite/sql_executor.h"
#include "utils/row.h"

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;
class Transaction;

// Frozen upload requests of local return notes: one guarded outbox row per
// note, and the latest upload message per document. A request is built once
// from the posted note and its proven line identities, stored as text and
// sent unchanged on every retry; the server's receipt is bound to it once.
// Every refusal is a StateError with one sentence and writes nothing.
class ReturnSyncStore {
public:
    explicit ReturnSyncStore(Database &db) : m_db(db) {}

    // The offline_sync_meta row when the sync identity is the one given and
    // the device id is well formed.
    static Row _binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId);

    // Whether an outbox row (of either outbox) was frozen under this sync identity.
    static bool frozenUnder(const Row &outbox, const Row &meta, const QString &address, qint64 localUserId,
                            qint64 serverUserId);
    // Whether a receipt of the sales bill still waits for its upload.
    static bool receiptUploadPending(const SqlReader &db, qint64 billId);

    // The note's frozen request, inside the caller's transaction: built and
    // stored on the first call, the stored request on every later one.
    static nlohmann::ordered_json prepare(Transaction &txn, qint64 returnId, const QString &address, qint64 localUserId,
                                          qint64 serverUserId);
    // The same in a transaction of its own.
    nlohmann::ordered_json prepare(qint64 returnId, const QString &address, qint64 localUserId, qint64 serverUserId);
    // The server refused the note for good.
    void requireReview(qint64 returnId, const QString &message, const QString &address, qint64 localUserId,
                       qint64 serverUserId);
    // Binds the server's receipt to the frozen request, with the server's
    // cost figures of the returned lines.
    void acknowledge(qint64 returnId, const nlohmann::ordered_json &receipt, const QString &address, qint64 localUserId,
                     qint64 serverUserId);

private:
    Database &m_db;
};

} // namespace erp
