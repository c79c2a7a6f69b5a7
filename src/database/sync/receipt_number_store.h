#pragma once

#include "utils/row.h"

#include <QString>

#include <optional>

namespace erp {

class SqlExecutor;
class SqlReader;
class Transaction;

// Receipt numbers under which the server knows a local customer receipt.
// A pair, once written, is history: triggers refuse its update and delete.
class ReceiptNumberStore {
public:
    // The one local payment of that kind ("payment" or "supplier-payment")
    // whose receipt number equals this one (trimmed, ASCII case ignored) and
    // that is acknowledged under another server id; none otherwise.
    static std::optional<qint64> acknowledgedCollision(const SqlReader &txn, const QString &entity,
                                                       qint64 serverPaymentId, const QString &receiptNumber);

    // Whether the already mapped local receipt keeps its row (and number)
    // against a downloaded copy whose references are already local ids:
    // true records the pair of numbers once; false lets the download write.
    static bool preserveOriginal(Transaction &txn, qint64 localPaymentId, qint64 serverPaymentId,
                                 const Row &serverData);
};

} // namespace erp
