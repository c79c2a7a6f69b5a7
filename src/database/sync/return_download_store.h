#pragma once

#include "database/sqlite/sql_executor.h"
#include "utils/row.h"

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;
class Transaction;

// Where other devices' return notes and credit allocations land locally:
// each downloaded item is either this device's own document (bound to its
// frozen request and mapped), an item already mapped (its version is
// compared), or another device's document, imported as an immutable,
// already synced copy once the bill, party, lines and local history prove
// it. Every refusal is a StateError with one sentence and writes nothing.
class ReturnDownloadStore {
public:
    explicit ReturnDownloadStore(Database &db) : m_db(db) {}

    // Downloaded notes and allocations refused locally (return_download_issues).
    static qint64 issueCount(const SqlReader &db);

    static Row _binding(Transaction &txn, const QString &address, qint64 serverUserId, qint64 localUserId);
    // The local id of a synced outbox row of the entity with that server id.
    static qint64 _local(Transaction &txn, const QString &entity, qint64 serverId);
    // The value when it is a JSON integer at or above the minimum.
    static qint64 integer(const nlohmann::ordered_json &value, qint64 minimum = 0);

    void apply(const nlohmann::ordered_json &item, const QString &address, qint64 localUserId, qint64 serverUserId);
    void applyCredit(const nlohmann::ordered_json &item, const QString &address, qint64 localUserId,
                     qint64 serverUserId);

private:
    // Another device's note, inside the item's transaction.
    static void importNote(Transaction &txn, const nlohmann::ordered_json &item);
    static void importCredit(Transaction &txn, const nlohmann::ordered_json &item);

    Database &m_db;
};

} // namespace erp
