#pragma once

#include "database/sqlite/sql_executor.h"
#include "utils/row.h"

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;
class Transaction;

// Frozen upload requests of local return credit allocations, built once
// with the target bill's proven server identity and due, and the server's
// receipt bound to them once.
class ReturnCreditSyncStore {
public:
    explicit ReturnCreditSyncStore(Database &db) : m_db(db) {}

    // The offline_sync_meta row when the sync identity is the one given.
    static Row _binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId);

    // Inside the caller's transaction: built and stored on the first call,
    // the stored request on every later one.
    static nlohmann::ordered_json prepare(Transaction &txn, qint64 allocationId, const QString &address,
                                          qint64 localUserId, qint64 serverUserId);
    nlohmann::ordered_json prepare(qint64 allocationId, const QString &address, qint64 localUserId,
                                   qint64 serverUserId);
    void acknowledge(qint64 allocationId, const nlohmann::ordered_json &receipt, const QString &address,
                     qint64 localUserId, qint64 serverUserId);

private:
    Database &m_db;
};

} // namespace erp
