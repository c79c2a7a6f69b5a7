#pragma once

#include "services/sync/return_sync_identity.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;
class Transaction;

// The local side of return sync as ReturnSyncWorker uses it: freezing,
// acknowledging and refusing the upload requests of return notes and credit
// allocations, and applying the notes and allocations other devices made.
// Until one is registered with the sync cycle, return sync is reported as
// unavailable and no return traffic happens.
//
// Refusals: a rule that refuses one document or one downloaded item throws
// StateError (SyncDependencyPending included) with one sentence; the worker
// stores the sentence and goes on with the next one. Any other exception
// ends the worker's upload or download and reaches the cycle.
class ReturnSyncStores {
public:
    virtual ~ReturnSyncStores() = default;

    // The frozen request of a posted return note, inside the caller's
    // transaction: built and stored on the first call, the stored request
    // unchanged on every later one, so a retry sends the same JSON text.
    virtual nlohmann::ordered_json prepareReturn(Transaction &txn, qint64 returnId,
                                                 const ReturnSyncIdentity &identity) = 0;
    // Records the server's receipt of a return note, in a transaction of its own.
    virtual void acknowledgeReturn(Database &database, qint64 returnId, const nlohmann::ordered_json &answer,
                                   const ReturnSyncIdentity &identity) = 0;
    // The server refused the note for good: its outbox row and the note go
    // to "review" with the message, in a transaction of its own.
    virtual void requireReturnReview(Database &database, qint64 returnId, const QString &message,
                                     const ReturnSyncIdentity &identity) = 0;

    // The same three for a return credit allocation. A refused allocation
    // needs no operation here: the worker marks its outbox row itself.
    virtual nlohmann::ordered_json prepareCredit(Transaction &txn, qint64 allocationId,
                                                 const ReturnSyncIdentity &identity) = 0;
    virtual void acknowledgeCredit(Database &database, qint64 allocationId, const nlohmann::ordered_json &answer,
                                   const ReturnSyncIdentity &identity) = 0;

    // Applies one downloaded return note / credit allocation item, in a
    // transaction of its own. The worker has checked that its server id is
    // a whole number of at least 1.
    virtual void applyReturn(Database &database, const nlohmann::ordered_json &item,
                             const ReturnSyncIdentity &identity) = 0;
    virtual void applyCredit(Database &database, const nlohmann::ordered_json &item,
                             const ReturnSyncIdentity &identity) = 0;

protected:
    ReturnSyncStores() = default;
    ReturnSyncStores(const ReturnSyncStores &) = default;
    ReturnSyncStores &operator=(const ReturnSyncStores &) = default;
};

} // namespace erp
