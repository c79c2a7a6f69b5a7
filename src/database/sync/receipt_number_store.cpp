#include "database/sync/receipt_number_store.h"

#include "database/sqlite/sql_executor.h"

namespace erp {

void ReceiptNumberStore::ensureSchema(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS offline_receipt_numbers ("
                              "local_payment_id INTEGER PRIMARY KEY, "
                              "server_payment_id INTEGER NOT NULL UNIQUE, "
                              "local_number TEXT NOT NULL, "
                              "server_number TEXT NOT NULL)"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS receipt_number_identity_frozen "
                              "BEFORE UPDATE ON offline_receipt_numbers BEGIN "
                              "SELECT RAISE(ABORT, 'Receipt number identity cannot be rewritten'); END"));
    db.execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS receipt_number_identity_retained "
                              "BEFORE DELETE ON offline_receipt_numbers BEGIN "
                              "SELECT RAISE(ABORT, 'Receipt number identity cannot be discarded'); END"));
}

} // namespace erp
