#pragma once

namespace erp {

class SqlExecutor;

// The dashboard's kept month totals (dashboard_month_totals, see
// DashboardMonthTotals) and the triggers on the sales bills and customer
// receipts that keep them as each row is written, by any connection.
class DashboardTotalsSchema {
public:
    // Creates what is missing; a table made here is filled from the rows at once.
    static void ensure(SqlExecutor &db);
};

} // namespace erp
