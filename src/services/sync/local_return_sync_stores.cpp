/*
 * Forwards each call to one of three database stores, unpacking the identity into address, local
 * user and server user, in that order throughout. Preparing goes through static functions on the
 * caller's transaction, while acknowledging, review and downloads go through a store object made
 * for that one call. Exceptions from the stores are not caught here and reach the caller as they
 * are.
 */
#include "services/sync/local_return_sync_stores.h"

#include "database/sync/return_credit_sync_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"

#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

json LocalReturnSyncStores::prepareReturn(Transaction &txn, qint64 returnId, const ReturnSyncIdentity &identity)
{
    // Nothing is committed here: whatever prepare() writes through the transaction lasts or
    // vanishes with the caller's commit or rollback.
    return ReturnSyncStore::prepare(txn, returnId, identity.address, identity.localUserId, identity.serverUserId);
}

void LocalReturnSyncStores::acknowledgeReturn(Database &database, qint64 returnId, const json &answer,
                                              const ReturnSyncIdentity &identity)
{
    // The store object lives only for this statement, so nothing it holds carries over to the next
    // call.
    ReturnSyncStore(database).acknowledge(returnId, answer, identity.address, identity.localUserId,
                                          identity.serverUserId);
}

void LocalReturnSyncStores::requireReturnReview(Database &database, qint64 returnId, const QString &message,
                                                const ReturnSyncIdentity &identity)
{
    ReturnSyncStore(database).requireReview(returnId, message, identity.address, identity.localUserId,
                                            identity.serverUserId);
}

json LocalReturnSyncStores::prepareCredit(Transaction &txn, qint64 allocationId, const ReturnSyncIdentity &identity)
{
    return ReturnCreditSyncStore::prepare(txn, allocationId, identity.address, identity.localUserId,
                                          identity.serverUserId);
}

void LocalReturnSyncStores::acknowledgeCredit(Database &database, qint64 allocationId, const json &answer,
                                              const ReturnSyncIdentity &identity)
{
    ReturnCreditSyncStore(database).acknowledge(allocationId, answer, identity.address, identity.localUserId,
                                                identity.serverUserId);
}

void LocalReturnSyncStores::applyReturn(Database &database, const json &item, const ReturnSyncIdentity &identity)
{
    ReturnDownloadStore(database).apply(item, identity.address, identity.localUserId, identity.serverUserId);
}

void LocalReturnSyncStores::applyCredit(Database &database, const json &item, const ReturnSyncIdentity &identity)
{
    // Downloaded returns and credits share one store class, although preparing and acknowledging
    // use a class each; the method chosen here is what tells the store which kind of item it gets.
    ReturnDownloadStore(database).applyCredit(item, identity.address, identity.localUserId, identity.serverUserId);
}

} // namespace erp
