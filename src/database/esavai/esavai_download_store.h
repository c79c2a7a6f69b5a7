#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace erp {

class Database;
class SqlExecutor;
class SqlReader;

// Downloaded E-Sevai bills and their proven local identities: one page of the
// server's bills applied bill by bill, never over unsynced local work, never
// twice for one income, with the server-to-local map kept in
// esavai_download_map.
class EsavaiDownloadStore {
public:
    // Applies a page: each bill in a transaction of its own. A bill that
    // cannot be applied is recorded as a download issue and the page goes
    // on; a page of another binding or a bill with a bad identity fails the
    // call. Stops quietly once `stillCurrent` answers false.
    static void apply(Database &db, const nlohmann::ordered_json &page, const std::function<bool()> &stillCurrent,
                      const QString &address, qint64 localUserId, qint64 serverUserId);

    // Throws StateError unless the page passes its rules and belongs to this
    // server address, device and user binding.
    static void _bound(const SqlReader &db, const nlohmann::ordered_json &page, const QString &address,
                       qint64 serverUserId, qint64 localUserId);

    // SHA-256 over the bill's header fields and lines as stored.
    static QString _localHash(const SqlReader &db, qint64 localBillId);

    // Translates a server internal-bill reference (a customer receipt of an
    // E-Sevai bill: -(server bill id + 1000000000)) into the local one, when
    // the bill's mapping is proven and the bill belongs to that customer.
    static qint64 localLedger(const SqlReader &txn, qint64 serverReference, qint64 localCustomerId);
};

} // namespace erp
