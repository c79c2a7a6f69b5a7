#pragma once

#include <QtGlobal>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class SqlExecutor;
class SqlReader;

// E-Sevai / Xerox bills as one outbox entity ("esavai"): nine triggers of its
// own watch the bill, its lines and its receipts (receipts pay bill n under
// bill_id -(n + 1000000000)), and the upload data is the whole bill.
class EsavaiUploadStore {
public:
    static constexpr qint64 kReceiptOffset = 1000000000;

    // The bill's row, its lines under "items" and its receipts under
    // "_payments", all columns as stored. A bill with a customer whose
    // receipts do not yet add up to its received amount waits.
    static nlohmann::ordered_json contents(const SqlReader &txn, qint64 billId);
};

} // namespace erp
