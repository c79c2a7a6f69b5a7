#pragma once

#include "utils/row.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Transaction;

// One server product's serial inventory, checked: every serial a map of its
// fields (JSON null kept as a present null), ids and numbers unique.
struct SerialSnapshot {
    qint64 serverProductId = 0;
    QString productVersion;
    QString version;
    QString proof;
    qint64 stock = 0;
    int protocol = 0;
    bool desktopAuthority = false;
    Rows serials;
};

// The sync identity a page was checked against.
struct SerialInventoryBinding {
    QString address;
    qint64 localUserId = 0;
    qint64 serverUserId = 0;
};

// Applies one product of a serial inventory page: the checks of the
// snapshot, then, inside the caller's transaction, the product's proven
// identity, the target product, the local changes since the last apply, the
// serial set, the mapping of every serial and the write. Every refusal is a
// StateError; the caller rolls back and records it.
class SerialInventoryApply {
public:
    static SerialSnapshot check(const nlohmann::ordered_json &snapshot, qint64 serverProductId, int protocol);
    static void write(Transaction &txn, const SerialSnapshot &snapshot, const SerialInventoryBinding &binding);
};

} // namespace erp
