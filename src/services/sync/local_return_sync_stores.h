/*
 * Declares an adapter that adds no fields of its own, so the identity has to be passed anew with
 * every call. The two prepare methods take the caller's open Transaction, the other methods a
 * Database.
 */
#pragma once

#include "services/sync/return_sync_stores.h"

namespace erp {

// Return sync on this installation's own tables: the return, credit and
// download stores of src/database/sync behind the worker's interface.
class LocalReturnSyncStores final : public ReturnSyncStores {
public:
    // Runs inside the caller's transaction, so it sees what that transaction has already written.
    nlohmann::ordered_json prepareReturn(Transaction &txn, qint64 returnId,
                                         const ReturnSyncIdentity &identity) override;
    void acknowledgeReturn(Database &database, qint64 returnId, const nlohmann::ordered_json &answer,
                           const ReturnSyncIdentity &identity) override;
    void requireReturnReview(Database &database, qint64 returnId, const QString &message,
                             const ReturnSyncIdentity &identity) override;
    // Keyed by allocation, not by return: both ids are qint64, so the compiler does not catch one
    // passed for the other.
    nlohmann::ordered_json prepareCredit(Transaction &txn, qint64 allocationId,
                                         const ReturnSyncIdentity &identity) override;
    void acknowledgeCredit(Database &database, qint64 allocationId, const nlohmann::ordered_json &answer,
                           const ReturnSyncIdentity &identity) override;
    void applyReturn(Database &database, const nlohmann::ordered_json &item,
                     const ReturnSyncIdentity &identity) override;
    void applyCredit(Database &database, const nlohmann::ordered_json &item,
                     const ReturnSyncIdentity &identity) override;
};

} // namespace erp
