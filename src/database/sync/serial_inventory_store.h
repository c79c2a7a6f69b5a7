#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace erp {

class Database;
class SqlExecutor;

// Brings the company server's serial inventory into product_serials and the
// product's stock, one product per transaction, and only where the product,
// every purchase line, every issuing bill or job card and every serial
// already known here are proven. Local history that differs is never
// overwritten or removed: the product gets one "Serial inventory: " issue in
// offline_download_issues instead and the page goes on.
class SerialInventoryStore {
public:
    using StillCurrent = std::function<bool()>;

    // Applies one "offline-sync/serial-inventory" page for the sign-in the
    // cycle runs for. Fails, recording nothing, with "Serial inventory belongs
    // to another company/device/user" for a page of another binding (or a
    // malformed one), and with "Invalid serial snapshot" at a snapshot without
    // a positive integer product_id; products before it stay applied. Stops
    // without error once stillCurrent answers false. Moves no cursor.
    static void apply(Database &db, const nlohmann::ordered_json &page, const StillCurrent &stillCurrent,
                      const QString &address, qint64 localUserId, qint64 serverUserId);

    // The pieces of apply for a caller that returns to the event loop
    // between products: the page check (answers the protocol) and one
    // snapshot in its own transaction, recording its failure. applySnapshot
    // answers false when stillCurrent stopped it.
    static int checkPage(Database &db, const nlohmann::ordered_json &page, const QString &address, qint64 localUserId,
                         qint64 serverUserId);
    static bool applySnapshot(Database &db, int protocol, const nlohmann::ordered_json &snapshot,
                              const StillCurrent &stillCurrent, const QString &address, qint64 localUserId,
                              qint64 serverUserId);

    // Records the failure of one product as its serial issue, unless the
    // product carries an issue of another kind, which stands.
    static void recordFailure(Database &db, qint64 serverProductId, const QString &failure);
};

} // namespace erp
