#pragma once

namespace erp {

class SqlExecutor;

// Receipt numbers under which the server knows a local customer receipt.
// A pair, once written, is history: triggers refuse its update and delete.
class ReceiptNumberStore {
public:
    static void ensureSchema(SqlExecutor &db);
};

} // namespace erp
