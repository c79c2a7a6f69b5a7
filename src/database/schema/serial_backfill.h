#pragma once

#include "database/sqlite/sql_executor.h"

namespace erp {

// Gives every serial number recorded on a purchase line its row in
// product_serials (available, at the purchase's branch); rows already there
// stay as they are.
class SerialBackfill {
public:
    static void run(SqlExecutor &db);
};

} // namespace erp
